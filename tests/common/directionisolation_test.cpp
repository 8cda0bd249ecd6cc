// Names that carry direction controls (an override typed or pasted into a
// user or category name) keep them to themselves wherever the interface
// puts them beside other text: the header's user and rank, the welcome
// line, the cells of a list, an office and its service, the detail of a
// message.

#include "support/pagetesting.h"
#include "support/rootwindow.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "frame/navigation.h"
#include "reference/offices.h"

#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace inv;

namespace {

const QString kOverride(QChar(0x202E)); // right-to-left override

TEST(DirectionIsolation, DataTextsAreIsolatedWhenTheirControlsWouldRunOn)
{
    const QString lri(QChar(0x2066)), rli(QChar(0x2067)), pdi(QChar(0x2069)), lrm(QChar(0x200E));
    const struct
    {
        QString text;
        QString isolated;
    } cases[] = {
        {QStringLiteral("Caisse"), QStringLiteral("Caisse")},
        {QString(), QString()},
        {isolateLtr(QStringLiteral("BA-12")), isolateLtr(QStringLiteral("BA-12"))}, // its isolate is closed
        {QStringLiteral("<b>x</b>") + kOverride + QStringLiteral("nimda"),
         lri + QStringLiteral("<b>x</b>") + kOverride + QStringLiteral("nimda") + lrm + pdi},
        // A closing isolate that the name did not open would end the
        // isolation early: it is left out.
        {pdi + kOverride + QStringLiteral("nimda"), lri + kOverride + QStringLiteral("nimda") + lrm + pdi},
        // An isolate left open is closed inside.
        {rli + QStringLiteral("abc"), lri + rli + QStringLiteral("abc") + pdi + lrm + pdi},
        // Each line on its own.
        {QStringLiteral("a") + kOverride + QStringLiteral("b\nc"),
         lri + QStringLiteral("a") + kOverride + QStringLiteral("b") + lrm + pdi + u'\n' + lri + u'c' + lrm + pdi},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isolateData(c.text), c.isolated);
    }
    EXPECT_EQ(nameDetail(QStringLiteral("Stylo")), QStringLiteral(" (Stylo)"));
}

// What a reader sees, left to right, of a French line holding the name.
QString seen(const QString &text)
{
    return invtest::visualOrder(text, Qt::LeftToRight);
}

class DirectionIsolationPages : public invtest::PageTest
{
protected:
    void TearDown() override
    {
        shown.close();
        PageTest::TearDown();
    }

    invtest::RootWindow shown;
};

TEST_F(DirectionIsolationPages, NamesWithAnOverrideKeepItToThemselves)
{
    const QString category = QStringLiteral("Mobilier ") + kOverride + QStringLiteral("uaerub");
    sync([category](AppDatabase &db) {
        db.execute(u"INSERT INTO categories (nom, code) VALUES (:nom, 'MOB')", {{QStringLiteral("nom"), category}});
    });
    Session session = invtest::userSession({{QStringLiteral("categories"), true, false}});
    session.username = QStringLiteral("<b>x</b>") + kOverride + QStringLiteral("nimda");
    login(session);
    shown.open(QSize(1280, 800));
    navigateTo(shown.root(), QStringLiteral("/home"));
    ASSERT_TRUE(waitFor([this] { return shown.find<QLabel>(QStringLiteral("home_bienvenue")) != nullptr; }));

    // The header: the user's name as typed, then the rank in reading order.
    const QString header = shown.find<QLabel>(QStringLiteral("entete_utilisateur"))->text();
    EXPECT_EQ(header, isolateText(session.username) + QStringLiteral(" (Utilisateur)"));
    EXPECT_TRUE(seen(header).endsWith(QStringLiteral("admin (Utilisateur)"))) << seen(header).toStdString();
    // The welcome line.
    ASSERT_TRUE(waitFor([this] { return !shown.find<QLabel>(QStringLiteral("home_bienvenue"))->text().isEmpty(); }));
    const QString welcome = shown.find<QLabel>(QStringLiteral("home_bienvenue"))->text();
    EXPECT_EQ(welcome, trIn(u"fr", u"home_bienvenue") + isolateText(session.username));

    if (const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            AppState::instance().setCurrentLanguage(language);
            QTest::qWait(50);
            shown.window()->grab().save(QStringLiteral("%1/isolation_accueil_%2.png").arg(folder, language));
        }
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }

    // A list's cell.
    navigateTo(shown.root(), QStringLiteral("/categories"));
    DataTableCard *table = nullptr;
    ASSERT_TRUE(waitFor([&] {
        table = shown.find<DataTableCard>(QStringLiteral("tableau"));
        return table && table->visibleRowCount() == 1;
    }));
    QStringList cells;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        cells.append(table->cellText(0, column));
    EXPECT_TRUE(cells.contains(isolateText(category))) << cells.join(u'|').toStdString();
    if (const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS"); !folder.isEmpty()) {
        for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            AppState::instance().setCurrentLanguage(language);
            QTest::qWait(50);
            shown.window()->grab().save(QStringLiteral("%1/isolation_categories_%2.png").arg(folder, language));
        }
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }

    // An office and its service; the detail of a message.
    const QString office = officeLabel(QStringLiteral("Caisse ") + kOverride + QStringLiteral("A"), QStringLiteral("Finances"));
    EXPECT_TRUE(seen(office).endsWith(QStringLiteral(" - Finances"))) << seen(office).toStdString();
    const QString message = trIn(u"fr", u"achats_err_quantite") + nameDetail(category) + QStringLiteral(" !");
    EXPECT_TRUE(seen(message).endsWith(QStringLiteral("bureau) !"))) << seen(message).toStdString();
}

} // namespace
