// The session's access checks and its process-wide writers.

#include "core/appstate.h"
#include "core/pagetable.h"
#include "core/session.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inv;

namespace {

TEST(Session, AccessChecks)
{
    // Each right is a pair: see first, then modify. "categories" is left out on purpose, to check
    // that a page without an entry is refused.
    Session s;
    s.userId = 3;
    s.rank = QStringLiteral("user");
    s.rights.insert(QStringLiteral("produits"), {true, true});
    s.rights.insert(QStringLiteral("bureaux"), {true, false});
    s.rights.insert(QStringLiteral("unites"), {false, true}); // modify without see grants nothing

    EXPECT_FALSE(s.isAdmin());
    EXPECT_TRUE(s.canSee(u"produits"));
    EXPECT_TRUE(s.canModify(u"produits"));
    EXPECT_TRUE(s.canSee(u"bureaux"));
    EXPECT_FALSE(s.canModify(u"bureaux"));
    EXPECT_FALSE(s.canSee(u"unites"));
    EXPECT_FALSE(s.canModify(u"unites"));
    EXPECT_FALSE(s.canSee(u"categories"));

    // The rank is case-sensitive. An administrator needs no entry in the rights: "categories"
    // still has none, yet it can be modified.
    s.rank = QStringLiteral("Admin"); // exact comparison
    EXPECT_FALSE(s.isAdmin());
    s.rank = QStringLiteral("admin");
    EXPECT_TRUE(s.canModify(u"categories"));
}

TEST(Session, StartAndEndNotify)
{
    // The spy must exist before the session starts, as it counts only later signals: one for the
    // start and one for the end. The session is process-wide, so ending it here also keeps it from
    // reaching other tests.
    QSignalSpy changed(&AppState::instance(), &AppState::sessionChanged);
    startSession(true, {{QStringLiteral("produits"), {true, false}}}, 5, QStringLiteral("user"),
                 QStringLiteral("Karim"));
    EXPECT_EQ(currentSession().userId, std::optional<qint64>(5));
    EXPECT_TRUE(currentSession().mustChangePassword);
    EXPECT_TRUE(canSee(u"produits"));
    EXPECT_FALSE(canModify(u"produits"));
    endSession();
    EXPECT_FALSE(currentSession().loggedIn());
    EXPECT_EQ(currentSession().username, QString());
    EXPECT_TRUE(currentSession().rights.isEmpty());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(currentLanguage(), QStringLiteral("fr"));
}

TEST(PageTable, RoutesAndWrittenTables)
{
    EXPECT_EQ(pageTable().size(), 28u); // 3 always available, 21 group pages, 4 administration pages
    ASSERT_NE(pageForRoute(u"/historique_retour_detail"), nullptr);
    // A detail route leads to the page that owns it, whose own route is /historique_retour.
    EXPECT_EQ(pageForRoute(u"/historique_retour_detail")->key, u"historique_retour");
    EXPECT_EQ(pageForRoute(u"/inconnue"), nullptr);
    EXPECT_FALSE(pageByKey(u"inventorier")->inMenu);
    int writers = 0;
    // Three pages declare that they write inventaire_etat. A new page that writes this table
    // changes the count.
    for (const PageDescriptor &p : pageTable())
        writers += p.writes(u"inventaire_etat") ? 1 : 0;
    EXPECT_EQ(writers, 3);
    for (const PageDescriptor &p : pageTable())
        EXPECT_EQ(p.route, QString(u'/' + p.key.toString())) << p.key.toString().toStdString();
}

} // namespace
