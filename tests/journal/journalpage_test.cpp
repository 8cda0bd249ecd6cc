// The journal as its page reads it and the page itself: the filters by
// user, page, kind, period and words (a table of cases over a small
// journal), the screens read one after the other without losing or
// repeating an entry, every read refused to anyone but an administrator,
// the values before and after side by side, and the page driven through
// its element keys: filters, details, "show more", and the verification
// naming the entry changed behind the program's back. Also writes pictures
// of the page when INVENTAIRE_SCREENSHOTS names a folder.

#include "support/pagetesting.h"
#include "support/scopedclock.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "core/translations.h"
#include "data/accesschecks.h"
#include "data/journal.h"
#include "journal/journalentries.h"
#include "journal/journalpage.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>

#include <sqlite3.h>

using namespace inv;

namespace {

// The source text is UTF-8, so accents and Arabic come through unchanged.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// A null pointer becomes a field without a value, the NULL of the database, which differs from an
// empty text. The order given is kept.
JournalFields fields(std::initializer_list<std::pair<const char *, const char *>> values)
{
    JournalFields list;
    for (const auto &[name, value] : values)
        list.append({q(name), value ? std::optional<QString>(q(value)) : std::nullopt});
    return list;
}

// An ordinary user with rights on two pages. The name is what the entries carry, so the filter by
// user and the searches for "karim" depend on it.
Session agent()
{
    Session s = invtest::userSession({{q("bon_decharge"), true, true}, {q("bon_reforme"), true, true}});
    s.username = q("karim");
    return s;
}

// Gives each test a journal with five known entries written after those the new file already
// holds. They cover an entry with values only after, one with none, one with both, a failed login
// and a deletion with values only before.
class JournalEntriesTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The entries the file starts with (its creation) come before these.
        m_first = sync([](AppDatabase &db) { return db.queryScalar(u"SELECT COALESCE(MAX(id), 0) FROM journal"); })
                      .value_or(QString())
                      .toLongLong();
        // Entries take their time from this clock, which only moves forward, so the order of the
        // ids is also the order of the times.
        invtest::ScopedClock clock(QDate(2025, 1, 10), QTime(9, 0));
        add(invtest::adminSession(), "categories",
            {q("creation"), q("categories"), 1, q("Fournitures"), std::nullopt, fields({{"code", "FOU"}, {"nom", "Fournitures"}})});
        clock.set(QDateTime(QDate(2025, 2, 5), QTime(10, 30), Qt::UTC));
        // No values before or after, so this entry can be found only by its other fields.
        add(agent(), "bon_decharge", {q("creation"), q("decharges"), 7, q("DEC-2025-00007")});
        // Two entries in the same second: the newer id comes first.
        clock.set(QDateTime(QDate(2025, 3, 1), QTime(11, 0), Qt::UTC));
        add(invtest::adminSession(), "categories",
            {q("modification"), q("categories"), 1, q("Fournitures"), fields({{"nom", "Fournitures"}}),
             fields({{"nom", "Fournitures de bureau"}})});
        // Nobody is logged in at a failed login, so the name typed goes into the note. The label
        // is empty, which is why listed() shows this entry by its user name.
        JournalNote failed{q("connexion_echec"), QString()};
        failed.actor = q("intrus");
        add(Session{}, "", failed);
        clock.set(QDateTime(QDate(2025, 3, 2), QTime(8, 15), Qt::UTC));
        // A deletion keeps the values before it and has none after; the search for "PV 12" depends
        // on them.
        add(agent(), "bon_reforme",
            {q("suppression"), q("reformes"), 3, q("REF-2025-00003"), fields({{"motif", "perte"}, {"num_pv", "PV 12"}})});
    }
    // The current page outlives a test, so it is cleared to keep it from reaching the entries of
    // the next one.
    void TearDown() override
    {
        setJournalPage(QString());
        PageTest::TearDown();
    }

    // The page is set before the write because it is not part of the note: the journal takes it
    // from the current page, and the author from the session. An ASSERT here leaves only this
    // helper, not the test that called it.
    static void add(const Session &session, const char *page, JournalNote note)
    {
        setJournalPage(q(page));
        const auto outcome = runSync([note](AppDatabase &db) { journalEvent(db, note); }, session);
        ASSERT_TRUE(outcome.ok()) << outcome.errorText().toStdString();
    }

    // The labels (or user names, for entries without one) listed by
    // `filter`, newest first, leaving out the file's own first entries.
    QStringList listed(const JournalFilter &filter, int limit = kJournalScreen)
    {
        const qint64 first = m_first;
        QStringList names;
        std::optional<JournalCursor> cursor;
        // The limit ends the loop if the cursor ever stopped moving forward.
        for (int screens = 0; screens < 50; ++screens) {
            const auto outcome = runSync(
                [filter, cursor, limit](AppDatabase &db) { return listJournal(db, filter, cursor, limit); },
                invtest::adminSession());
            EXPECT_TRUE(outcome.ok()) << outcome.errorText().toStdString();
            if (!outcome.ok() || outcome.value().isEmpty())
                break;
            for (const TextRow &row : outcome.value()) {
                // Entries up to m_first were written when the file was created and would change
                // the expected lists.
                if (row[u"id"].toLongLong() > first)
                    names << (row[u"libelle"].isEmpty() ? row[u"utilisateur"] : row[u"libelle"]);
            }
            // The time alone would not do: two entries share a second, and a cut between them
            // would lose or repeat one. The id settles their order.
            cursor = JournalCursor{outcome.value().last()[u"horodatage"], outcome.value().last()[u"id"].toLongLong()};
            // A short screen is the last. When the last one is exactly full, one more read comes
            // back empty and ends the loop above.
            if (outcome.value().size() < limit)
                break;
        }
        return names;
    }

    // The highest id before the five entries, so entry n has the id m_first + n, which the screen
    // tests use to reach the third and the fifth.
    qint64 m_first = 0;
};

TEST_F(JournalEntriesTest, FiltersKeepTheEntriesTheyNameNewestFirst)
{
    // Both ends are the same day and both are included.
    Period day{q("choisie"), QDate(2025, 3, 1), QDate(2025, 3, 1)};
    struct Case
    {
        const char *what;
        JournalFilter filter;
        QStringList expected;
    };
    // The words of a search may stand in different fields and in any case, but all must be found:
    // "fournitures" and "bureau" together leave only the change of name. If "_" were a wildcard,
    // "PV_12" would find "PV 12".
    const Case cases[] = {
        {"everything", {}, {q("REF-2025-00003"), q("intrus"), q("Fournitures"), q("DEC-2025-00007"), q("Fournitures")}},
        {"user, any case", {.user = q("KARIM")}, {q("REF-2025-00003"), q("DEC-2025-00007")}},
        {"user typed at a failed login", {.user = q("intrus")}, {q("intrus")}},
        {"page", {.page = q("categories")}, {q("Fournitures"), q("Fournitures")}},
        {"kind", {.action = q("modification")}, {q("Fournitures")}},
        {"a value after the change", {.search = q("bureau")}, {q("Fournitures")}},
        {"a value before the deletion", {.search = q("PV 12")}, {q("REF-2025-00003")}},
        {"part of a number", {.search = q("2025-0000")}, {q("REF-2025-00003"), q("DEC-2025-00007")}},
        {"every word, anywhere", {.search = q("  fournitures   BUREAU ")}, {q("Fournitures")}},
        {"a table", {.search = q("reformes")}, {q("REF-2025-00003")}},
        {"% is a character, not a wildcard", {.search = q("%")}, {}},
        {"_ is a character, not a wildcard", {.search = q("PV_12")}, {}},
        {"one day, two entries in one second", {.period = day}, {q("intrus"), q("Fournitures")}},
        {"day and kind", {.period = day, .action = q("connexion_echec")}, {q("intrus")}},
        {"nothing matches", {.user = q("karim"), .page = q("categories")}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(listed(c.filter), c.expected) << c.what;
        // One entry a screen walks the same entries, none twice.
        EXPECT_EQ(listed(c.filter, 1), c.expected) << c.what << " (a screen of one)";
        // The count goes through the same filter as the list, and the two must agree.
        const auto count = runSync([filter = c.filter](AppDatabase &db) { return countJournal(db, filter); },
                                   invtest::adminSession());
        ASSERT_TRUE(count.ok());
        // Without any filter the count includes the entries of the file's creation, so m_first is
        // taken off. With a filter none of those match and the count is compared as it is.
        if (c.filter.user.isEmpty() && c.filter.page.isEmpty() && c.filter.action.isEmpty()
            && c.filter.search.isEmpty() && c.filter.period.key == u"tout")
            EXPECT_EQ(count.value() - m_first, c.expected.size()) << c.what;
        else
            EXPECT_EQ(count.value(), c.expected.size()) << c.what;
    }
}

TEST_F(JournalEntriesTest, OnlyAnAdministratorReadsTheJournal)
{
    // Full rights on the journal page itself, to show that rights do not replace the rank of
    // administrator.
    const Session everyRight = invtest::userSession({{q("journal"), true, true}, {q("sauvegarde"), true, true}});
    // Every way of reading the journal goes through the same two checks below; a new reader
    // belongs in this list.
    const std::function<void(AppDatabase &)> reads[] = {
        [](AppDatabase &db) { listJournal(db, {}, std::nullopt); },
        [](AppDatabase &db) { countJournal(db, {}); },
        [](AppDatabase &db) { journalUsers(db); },
        [](AppDatabase &db) { loadJournalEntry(db, 1); },
        [](AppDatabase &db) { checkJournalChain(db, {}); },
    };
    for (const auto &read : reads) {
        const auto refused = runSync([read](AppDatabase &db) { read(db); }, everyRight);
        ASSERT_FALSE(refused.ok());
        // The refusal must be the one checkAdministrator gives, so that another error cannot pass
        // for it.
        EXPECT_EQ(refused.errorText(), runSync([](AppDatabase &db) { checkAdministrator(db.session()); }, everyRight).errorText());
        // The same call succeeds for an administrator, so its arguments were not the reason for
        // the refusal.
        EXPECT_TRUE(runSync([read](AppDatabase &db) { read(db); }, invtest::adminSession()).ok());
    }
    Session user = everyRight;
    // Routes are checked against the session of the application, not the one given to runSync, so
    // it has to be opened here.
    startSession(false, user.rights, *user.userId, user.rank, user.username);
    EXPECT_FALSE(canAccessRoute(q("/journal")));
    login(invtest::adminSession());
    EXPECT_TRUE(canAccessRoute(q("/journal")));
}

TEST_F(JournalEntriesTest, UsersToChooseIncludeNamesNoAccountBears)
{
    const QStringList users = sync([](AppDatabase &db) {
        // The same connection under an administrator's session, since journalUsers refuses anyone
        // else.
        AppDatabase admin(db.connection(), invtest::adminSession());
        return journalUsers(admin);
    });
    EXPECT_TRUE(users.contains(q("admin")));
    EXPECT_TRUE(users.contains(q("karim")));
    // This name comes only from the failed login.
    EXPECT_TRUE(users.contains(q("intrus")));
    // The administrator wrote two entries but must be offered once.
    EXPECT_EQ(users.count(q("admin")), 1);
}

TEST(JournalChanges, BeforeAndAfterSideBySide)
{
    // The two sides share only "nom". The result lists the fields of the first by name (adresse,
    // code, nom), not as the text has them, then "tel", found only in the second.
    const QList<JournalFieldChange> changes =
        journalChanges(q(R"({"nom":"A","code":"X","adresse":null})"), q(R"({"nom":"B","tel":"05"})"));
    ASSERT_EQ(changes.size(), 4);
    // The fields before in their order, then those only after has.
    EXPECT_EQ(changes[0].field, q("adresse"));
    // The field is there but holds null: inBefore tells this apart from a field that is missing,
    // as "tel" is before the change.
    EXPECT_TRUE(changes[0].inBefore);
    EXPECT_FALSE(changes[0].before.has_value()); // NULL stays NULL, not ""
    EXPECT_FALSE(changes[0].inAfter);
    EXPECT_EQ(changes[1].field, q("code"));
    EXPECT_EQ(changes[2].field, q("nom"));
    EXPECT_EQ(changes[2].before, q("A"));
    EXPECT_EQ(changes[2].after, q("B"));
    EXPECT_EQ(changes[3].field, q("tel"));
    EXPECT_FALSE(changes[3].inBefore);
    EXPECT_EQ(changes[3].after, q("05"));
    EXPECT_TRUE(journalChanges(std::nullopt, std::nullopt).isEmpty());
}

// Runs plain SQL on the database file, as a tool outside the program would.
void tamper(const QString &path, const char *sql)
{
    // A connection of its own, outside the program, so the entry changes without its chain being
    // brought up to date.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// Adds the page itself to the five entries, with helpers that work through element keys, so that
// they do not depend on the language shown.
class JournalScreen : public JournalEntriesTest
{
protected:
    // The login comes first because the page starts reading as it opens and only an administrator
    // may read. The result is null when the page is not found, so callers check it before use.
    JournalPage *open()
    {
        login(invtest::adminSession());
        QWidget *frame = show(JournalPage::create());
        auto *page = frame->findChild<JournalPage *>();
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(waitFor([page] { return !page->isLoading(); }));
        }
        return page;
    }
    static void choose(const QString &box, const QString &value)
    {
        auto *combo = find<QComboBox>(box);
        ASSERT_NE(combo, nullptr) << box.toStdString();
        // Searched by the value behind the text, with an empty value for "no filter". A missing
        // value gives -1 and stops here instead of clearing the box.
        const int index = combo->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        combo->setCurrentIndex(index);
    }
    static QString database() { return QDir(databaseSettings().folder).filePath(q("database.db")); }

    // Does nothing unless the variable names a folder. The main window and an open details window
    // are saved apart, as "journal-fr.png" and "journal-fr-detail.png".
    void picture(const char *name)
    {
        const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && (top == window() || top->objectName() == u"journal_detail"))
                top->grab().save(QDir(folder).filePath(
                    q(name) + (top == window() ? QString() : q("-detail")) + q(".png")));
        }
    }
};

TEST_F(JournalScreen, FiltersDetailsAndAChainBrokenBehindTheProgramsBack)
{
    JournalPage *page = open();
    ASSERT_TRUE(page);
    // At least five, as the entries of the file's creation are listed too. The deletion is the
    // newest, so it is in row 0.
    ASSERT_GE(page->rows().size(), 5);
    EXPECT_EQ(page->table()->cellText(0, 5), q("REF-2025-00003"));
    EXPECT_EQ(page->table()->cellText(0, 4), inv::tr(u"journal_action_suppression"));
    // The summary holds an ellipsis until the count has arrived.
    EXPECT_TRUE(waitFor([page] { return !page->summary().contains(u'…'); }));

    choose(q("journal_filtre_action"), q("modification"));
    // Waiting for the number of rows as well keeps the test from going on with the old list.
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->rows().size() == 1; }));
    // The details of the change: the name before and after side by side.
    click(q("details_") + page->rows()[0][u"id"]);
    ASSERT_TRUE(waitForWidget(q("journal_detail_valeurs")));
    auto *values = find<QTableWidget>(q("journal_detail_valeurs"));
    // Only the name was recorded for this change, so there is one row: the field, then its value
    // before and after.
    ASSERT_EQ(values->rowCount(), 1);
    EXPECT_EQ(values->item(0, 0)->text(), q("nom"));
    EXPECT_EQ(values->item(0, 1)->text(), q("Fournitures"));
    EXPECT_EQ(values->item(0, 2)->text(), q("Fournitures de bureau"));
    picture("journal-fr");
    click(q("journal_detail_fermer"));
    ASSERT_TRUE(waitUntilGone(q("journal_detail")));

    // The kind is cleared first, as filters add up. The search also covers the user name, so
    // "karim" finds his two entries.
    choose(q("journal_filtre_action"), QString());
    typeInto(q("journal_recherche"), q("karim"));
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->rows().size() == 2; }));
    // The search for "karim" is still on, and no entry fits both; clearing it next leaves the
    // single failed login.
    choose(q("journal_filtre_utilisateur"), q("intrus"));
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->rows().isEmpty(); }));
    typeInto(q("journal_recherche"), QString());
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->rows().size() == 1; }));

    // Checked once before the change, to show that the break found later comes from it.
    click(q("journal_verifier"));
    ASSERT_TRUE(waitFor([page] { return page->verification().startsWith(inv::tr(u"journal_chaine_intacte")); }));

    // Someone changes the deletion's label with plain SQL: the check names it.
    const qint64 changed = m_first + 5;
    tamper(database(), QStringLiteral("UPDATE journal SET libelle = 'REF-2025-00004' WHERE id = %1").arg(changed).toUtf8().constData());
    click(q("journal_verifier"));
    ASSERT_TRUE(waitFor([page] { return page->verification().startsWith(inv::tr(u"journal_chaine_rompue")); }));
    EXPECT_TRUE(page->verification().contains(QString::number(changed))) << page->verification().toStdString();

    // The page is already open, so its rows and the result of the check shown earlier must both
    // change language.
    AppState::instance().setCurrentLanguage(q("ar"));
    choose(q("journal_filtre_utilisateur"), QString());
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->rows().size() >= 5; }));
    EXPECT_EQ(page->table()->cellText(0, 4), trIn(u"ar", u"journal_action_suppression"));
    EXPECT_TRUE(page->verification().startsWith(trIn(u"ar", u"journal_chaine_rompue")));
    // The third entry, the change of name, which has values on both sides to show.
    click(q("details_") + QString::number(m_first + 3));
    ASSERT_TRUE(waitForWidget(q("journal_detail_valeurs")));
    picture("journal-ar");
}

TEST_F(JournalScreen, ShowMoreReadsTheNextScreenWithoutRepeatingAnEntry)
{
    // Later than the five entries, so the new ones fill the first screen.
    invtest::ScopedClock clock(QDate(2025, 4, 1), QTime(9, 0));
    sync([](AppDatabase &db) {
        AppDatabase admin(db.connection(), invtest::adminSession());
        // Three more than one screen holds, so a second screen is needed.
        for (int i = 0; i < kJournalScreen + 3; ++i)
            journalEvent(admin, {q("connexion"), QString()});
    });
    JournalPage *page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rows().size(), kJournalScreen);
    ASSERT_TRUE(waitForWidget(q("journal_plus")));
    click(q("journal_plus"));
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->rows().size() > kJournalScreen; }));
    // Repeated entries would fall together in the set and make it smaller than the list.
    QSet<QString> ids;
    for (const TextRow &row : page->rows())
        ids.insert(row[u"id"]);
    EXPECT_EQ(ids.size(), page->rows().size());
    // No entry lost either: those of the file, the five of SetUp and the ones added here.
    EXPECT_EQ(page->rows().size(), m_first + 5 + kJournalScreen + 3);
    // Nothing is left to read, so the button must be gone.
    EXPECT_EQ(find(q("journal_plus")), nullptr);
}

} // namespace
