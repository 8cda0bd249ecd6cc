// The rights editor screen: the switches and their rules, the read-only
// pages, the presets, the save, a failed save that leaves both the stored
// rights and the switches, and the accounts that have nothing to edit.

#include "support/pagetesting.h"
#include "support/rootwindow.h"

#include "accounts/login.h"
#include "accounts/rights.h"
#include "accounts/rightseditorpage.h"
#include "accounts/users.h"
#include "common/toggleswitch.h"
#include "core/translations.h"
#include "frame/navigation.h"

#include <QLabel>
#include <QPushButton>

using namespace inv;

namespace {

// Drives the rights editor through its visible controls and checks the outcome from two sides: the
// switches on screen and the rows read back from the database. SetUp creates the account to edit
// and then logs in an administrator; open loads the editor for an account and keeps it in the
// member that later steps query. The helpers switches and expectedSwitches describe a screen as
// the same kind of string list, so one comparison covers every grantable page. The last test does
// without open and mounts a root window, because it needs a navigation history.
class RightsPageTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The seeded administrator has id 1, so this account gets id 2. The tests count on that
        // number in open(2), in stored and in the button droits_2.
        sync([](AppDatabase &db) {
            return createUser(db, QStringLiteral("agent"), QStringLiteral("1234"), QStringLiteral("user"), false);
        });
        login(invtest::adminSession());
    }

    void open(qint64 userId)
    {
        // create hands back an outer frame that carries the object name; the editor is a
        // descendant of it and has to be looked up.
        QWidget *frame = show(RightsEditorPage::create(userId));
        EXPECT_EQ(frame->objectName(), QStringLiteral("page_droits"));
        page = frame->findChild<RightsEditorPage *>();
        // The page loads asynchronously, and a test that looked for switches too early would find
        // none. A failed ASSERT here leaves open only, not the test that called it.
        ASSERT_TRUE(waitFor([this] { return !page->isLoading(); }));
    }

    // Gives null when no such switch is on screen, which is how switches() recognises a page
    // without a modifier switch.
    static ToggleSwitch *toggle(const QString &name) { return find<ToggleSwitch>(name); }

    // "voir/modifier" of every switch shown, by page key ("-" for a page
    // without a modifier switch).
    static QStringList switches()
    {
        QStringList out;
        for (const PageDescriptor *page : grantablePages()) {
            const QString key = page->key.toString();
            ToggleSwitch *modifier = toggle(QStringLiteral("modifier_") + key);
            // A page seen but not modifiable reads "categories=10", a read-only page that is seen
            // reads "peremptions=1-". The voir switch is dereferenced unchecked, so the editor
            // must be loaded and show its switches.
            out.append(key + u'=' + (toggle(QStringLiteral("voir_") + key)->isChecked() ? u'1' : u'0')
                       + (modifier ? (modifier->isChecked() ? u'1' : u'0') : u'-'));
        }
        return out;
    }

    // Builds what switches() must return when all pages share one state. A read-only page keeps
    // its "-" whatever modifier says: (true, true) gives "categories=11" but "peremptions=1-".
    static QStringList expectedSwitches(bool voir, bool modifier)
    {
        QStringList out;
        for (const PageDescriptor *page : grantablePages()) {
            const bool readOnly = isReadOnlyPage(*page);
            out.append(page->key.toString() + u'=' + (voir ? u'1' : u'0')
                       + (readOnly ? u'-' : (modifier ? u'1' : u'0')));
        }
        return out;
    }

    // Reads the database and not the page, so it tells what was saved, never what is merely being
    // edited. The id is fixed to the account made in SetUp.
    static RightsMap stored()
    {
        return sync([](AppDatabase &db) { return loadRights(db, 2); });
    }

    // Null until open runs, and replaced by each further call of open.
    RightsEditorPage *page = nullptr;
};

TEST_F(RightsPageTest, SwitchRulesAndReadOnlyPages)
{
    open(2);
    EXPECT_EQ(find<QLabel>(QStringLiteral("page_titre"))->text(), QStringLiteral("Droits de l'utilisateur : agent"));
    // A new account has no rights rows, so the editor starts with everything off.
    EXPECT_EQ(switches(), expectedSwitches(false, false));
    for (const char16_t *key : {u"fiche_inventaire", u"produits_non_inventories", u"inventaire_bureau", u"peremptions"}) {
        const QString k = QString::fromUtf16(key);
        EXPECT_EQ(toggle(QStringLiteral("modifier_") + k), nullptr);
        // ASSERT, because the next line dereferences the label that stands where the modifier
        // switch would be.
        ASSERT_NE(find<QLabel>(QStringLiteral("lecture_") + k), nullptr);
        EXPECT_EQ(find<QLabel>(QStringLiteral("lecture_") + k)->text(), QStringLiteral("consultation seule"));
    }

    click(QStringLiteral("modifier_categories")); // modifier on switches voir on
    EXPECT_TRUE(toggle(QStringLiteral("voir_categories"))->isChecked());
    EXPECT_TRUE(toggle(QStringLiteral("modifier_categories"))->isChecked());
    click(QStringLiteral("voir_categories")); // voir off switches modifier off
    EXPECT_FALSE(toggle(QStringLiteral("voir_categories"))->isChecked());
    EXPECT_FALSE(toggle(QStringLiteral("modifier_categories"))->isChecked());
    click(QStringLiteral("voir_peremptions"));
    // Asked of the page's own map, since a read-only page has no modifier switch to look at.
    EXPECT_EQ(page->rights().value(QStringLiteral("peremptions")), (PageRights{true, false}));
    // Nothing is written before the save.
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(RightsPageTest, PresetsAndTheirSave)
{
    open(2);
    struct Case
    {
        const char *button;
        bool voir;
        bool modifier;
    };
    // The three presets run on one open page, so each must override what the one before left. The
    // last must also remove the 21 rows the earlier saves wrote.
    for (const Case &c : {Case{"droits_tous", true, true}, Case{"droits_consultation", true, false},
                          Case{"droits_aucun", false, false}}) {
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(switches(), expectedSwitches(c.voir, c.modifier)) << c.button;
        // Without this the message of the previous round would end the wait below at once, before
        // the new save has finished.
        clearMessage();
        click(QStringLiteral("droits_enregistrer"));
        ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); })) << c.button;
        EXPECT_EQ(currentMessage(), QStringLiteral("Droits enregistrés."));
        // The next round saves from the same page, so the button must have come back.
        EXPECT_TRUE(find(QStringLiteral("droits_enregistrer"))->isEnabled());
        const RightsMap rights = stored();
        EXPECT_EQ(rights.size(), c.voir ? 21 : 0) << c.button; // "aucun": no row at all
        // After "droits_tous" the read-only pages must still be stored without modifier. After
        // "droits_aucun" the map is empty and the loop checks nothing.
        for (auto it = rights.cbegin(); it != rights.cend(); ++it)
            EXPECT_EQ(it->modifier, c.modifier && !isReadOnlyPage(it.key())) << it.key().toStdString();
    }
}

TEST_F(RightsPageTest, FailedSaveLeavesStoredRightsAndSwitches)
{
    sync([](AppDatabase &db) {
        // Has to come before the trigger, which would make this save fail too.
        saveRights(db, 2, presetRights(RightsPreset::Consultation));
        // Any insert of the editor's save now fails half-way.
        db.execute(u"CREATE TRIGGER panne BEFORE INSERT ON droits WHEN NEW.page = 'peremptions' "
                   u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    });
    const RightsMap before = stored();
    // Makes sure there is something to lose: with an empty map the comparison after the failed
    // save would prove nothing.
    ASSERT_EQ(before.size(), 21);
    open(2);
    EXPECT_EQ(switches(), expectedSwitches(true, false));

    click(QStringLiteral("droits_tous"));
    // Turning one page off after the preset gives a state that equals no preset and not the stored
    // rights either. A page that reloaded or applied a preset again after the failure would
    // therefore show up in the comparison with edited.
    click(QStringLiteral("voir_unites"));
    const QStringList edited = switches();
    click(QStringLiteral("droits_enregistrer"));
    ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
    EXPECT_TRUE(currentMessage().startsWith(QStringLiteral("Erreur de base de données : ")));
    // The text raised by the trigger must reach the user behind the French prefix.
    EXPECT_TRUE(currentMessage().contains(QStringLiteral("disque plein")));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(switches(), edited);
    EXPECT_TRUE(find(QStringLiteral("droits_enregistrer"))->isEnabled()); // the save can be tried again
}

TEST_F(RightsPageTest, NothingToEditForAnAdministratorOrAMissingAccount)
{
    struct Case
    {
        qint64 id;
        const char16_t *text;
    };
    // Account 1 is the seeded administrator and no account has id 99. Each opens as a normal page
    // that shows a message in place of the editor.
    for (const Case &c : {Case{1, u"droits_admin"}, Case{99, u"users_err_introuvable"}}) {
        open(c.id);
        ASSERT_NE(find<QLabel>(QStringLiteral("droits_message")), nullptr);
        EXPECT_EQ(find<QLabel>(QStringLiteral("droits_message"))->text(), trIn(u"fr", c.text));
        // The controls are absent, not just disabled; only the way back remains.
        EXPECT_EQ(find(QStringLiteral("droits_enregistrer")), nullptr);
        EXPECT_EQ(find(QStringLiteral("droits_tous")), nullptr);
        EXPECT_EQ(find(QStringLiteral("voir_categories")), nullptr);
        EXPECT_NE(find(QStringLiteral("droits_retour")), nullptr);
    }
}

// The back button leaves the editor for the users page: back to the one it
// was opened from (again and again, the history never grows), or in its
// place when the editor was reached alone.
TEST_F(RightsPageTest, BackReturnsToTheUsersPageWithoutGrowingTheHistory)
{
    invtest::RootWindow shown;
    shown.open();
    navigateTo(shown.root(), QStringLiteral("/users"));
    // Kept to compare pointers later: going back must show this very widget, not a new users page.
    QWidget *users = shown.page();
    // The depth goes from 1 to 2 and back to 1 in each round. A back button that pushed the users
    // page would already give 3 in the first.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitForWidget(QStringLiteral("droits_2")));
        click(QStringLiteral("droits_2"));
        ASSERT_EQ(currentRoute(), QStringLiteral("/droits"));
        EXPECT_EQ(historyDepth(), 2);
        ASSERT_TRUE(waitForWidget(QStringLiteral("droits_retour")));
        click(QStringLiteral("droits_retour"));
        EXPECT_EQ(historyDepth(), 1);
        EXPECT_EQ(currentRoute(), QStringLiteral("/users"));
        EXPECT_EQ(shown.page(), users);
    }

    navigateTo(shown.root(), QStringLiteral("/droits"), 2);
    ASSERT_TRUE(waitForWidget(QStringLiteral("droits_retour")));
    click(QStringLiteral("droits_retour"));
    EXPECT_EQ(historyDepth(), 1);
    // Compared by name and not with the earlier pointer, because here a users page takes the
    // editor's place instead of being returned to.
    EXPECT_EQ(shown.page()->objectName(), QStringLiteral("page_users"));
}

} // namespace
