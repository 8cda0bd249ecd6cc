// The users page as the administrator uses it: which row buttons each
// account gets, the dialog's rules as the screen shows them, the session's
// name after a self-rename, the delete that leaves the list without reading
// it again, and the rights button that opens the rights editor.

#include "support/pagetesting.h"

#include "core/passwords.h"
#include "accounts/users.h"
#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "shell/approot.h"
#include "frame/navigation.h"
#include "core/translations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace inv;

namespace {

// Runs the users page inside a real application root, so that row buttons, dialogs, the header and
// navigation work together as they do for an administrator. SetUp adds two accounts to the seeded
// one and logs in; open then mounts the root, goes to the users route and waits for the list. The
// tests click by object name and wait for the widget or message that follows, because loading and
// saving finish later than the click. Results are read from the screen, and from the database
// where the screen cannot show them.
class UsersPageTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Accounts 2 (a user) and 3 (a second administrator).
        sync([](AppDatabase &db) { return createUser(db, QStringLiteral("agent"), QStringLiteral("1234"), QStringLiteral("user"), false); });
        sync([](AppDatabase &db) { return createUser(db, QStringLiteral("chef"), QStringLiteral("1234"), QStringLiteral("admin"), false); });
        login(invtest::adminSession());
    }

    // The users page inside the application root, as the menu opens it.
    void open()
    {
        // The root sits in a plain widget whose layout has no margins, so it fills the whole area.
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new AppRoot(holder);
        layout->addWidget(root);
        show(holder);
        navigateTo(root, QStringLiteral("/users"));
        // The routed page wraps the list, so the list is searched for below it. Rows and buttons
        // can be relied on only after the load has ended.
        page = root->currentPage()->findChild<EntityListPage *>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitFor([this] { return !page->isLoading(); }));
    }

    // Reads the names in column 1 from top to bottom. Only visible rows count, so the result
    // follows the search box.
    QStringList shownUsers() const
    {
        QStringList out;
        for (int r = 0; r < page->table()->visibleRowCount(); ++r)
            out.append(page->table()->cellText(r, 1));
        return out;
    }

    // The dialog counts as open once its name field exists. A failed wait leaves this helper only,
    // and the calling test goes on.
    void openDialogOf(const QString &button)
    {
        click(button);
        ASSERT_TRUE(waitForWidget(QStringLiteral("user_username")));
    }

    // Both pointers are null until open has run.
    AppRoot *root = nullptr;
    EntityListPage *page = nullptr;
};

TEST_F(UsersPageTest, RowButtonsFollowTheAccount)
{
    open();
    // The newest account comes first, so ids 3, 2 and 1 appear in that order and row 2 is the
    // seeded administrator.
    EXPECT_EQ(shownUsers(), (QStringList{QStringLiteral("chef"), QStringLiteral("agent"), QStringLiteral("admin")}));
    EXPECT_EQ(page->table()->cellText(2, 2), QStringLiteral("Administrateur"));
    // The row buttons are waited for apart from the rows, which are already there.
    ASSERT_TRUE(waitForWidget(QStringLiteral("modifier_1")));
    struct Expected
    {
        int id;
        bool rights;
        bool remove;
    };
    // Own account (1): no delete; administrators (1, 3): no rights button.
    for (const Expected &e : {Expected{1, false, false}, Expected{2, true, true}, Expected{3, false, true}}) {
        const QString id = QString::number(e.id);
        EXPECT_TRUE(find(QStringLiteral("modifier_") + id)) << e.id;
        EXPECT_EQ(find(QStringLiteral("droits_") + id) != nullptr, e.rights) << e.id;
        EXPECT_EQ(find(QStringLiteral("supprimer_") + id) != nullptr, e.remove) << e.id;
    }

    // Search by rank, raw or translated.
    auto *search = find<QLineEdit>(QStringLiteral("gestion_recherche"));
    // The name "agent" does not contain this word, so the row can only be found through the French
    // label of its rank. The list is compared without a wait, as the filter works on rows already
    // loaded.
    search->setText(QStringLiteral("utilisateur"));
    EXPECT_EQ(shownUsers(), QStringList(QStringLiteral("agent")));
    // Spaces around the text and its case are ignored. "chef" does not contain the word, so its
    // row shows that the rank is searched as well as the name.
    search->setText(QStringLiteral(" ADMIN "));
    EXPECT_EQ(shownUsers(), (QStringList{QStringLiteral("chef"), QStringLiteral("admin")}));
}

TEST_F(UsersPageTest, RightsButtonOpensTheRightsEditorOfThatAccount)
{
    open();
    ASSERT_TRUE(waitForWidget(QStringLiteral("droits_2")));
    click(QStringLiteral("droits_2"));
    ASSERT_TRUE(waitFor([this] { return root->currentPage()->objectName() == u"page_droits"; }));
    EXPECT_EQ(root->depth(), 2); // pushed: going back returns to the users page
    // The switch exists only once the rights are loaded, so the title is read after that.
    ASSERT_TRUE(waitForWidget(QStringLiteral("voir_categories")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("page_titre"))->text(), QStringLiteral("Droits de l'utilisateur : agent"));
}

TEST_F(UsersPageTest, DialogKeepsWhatWasTypedOnARefusal)
{
    open();
    click(QStringLiteral("users_ajouter"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("user_username")));
    // Asks the dialog which child would get the focus, which works even when the test window is
    // not the active one.
    EXPECT_EQ(find(QStringLiteral("dialogue_utilisateur"))->focusWidget(), find(QStringLiteral("user_username")));
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("user_changer_mdp"))->isChecked());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("user_rang"))->currentData().toString(), QStringLiteral("user"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("user_password"))->echoMode(), QLineEdit::Password);

    struct Case
    {
        QString username;
        QString password;
        const char16_t *error;
    };
    // All cases go through one open dialog, so each refusal must leave it usable for the next.
    // "Admin" clashes with the seeded "admin" because case is ignored, and "abc" is one character
    // short.
    const Case cases[] = {
        {QStringLiteral("Admin"), QStringLiteral("abcd"), u"users_err_existe"},
        {QStringLiteral("nouveau"), QStringLiteral("abc"), u"users_err_mdp_court"},
        {QStringLiteral("   "), QStringLiteral("abcd"), u"users_err_obligatoires"},
        // More than bcrypt's 72 bytes: refused, and the dialog can be used again.
        {QStringLiteral("nouveau"), QString(73, u'x'), u"mdp_trop_long"},
    };
    for (const Case &c : cases) {
        typeInto(QStringLiteral("user_username"), c.username);
        typeInto(QStringLiteral("user_password"), c.password);
        click(QStringLiteral("user_enregistrer"));
        // From the second round on an error label may still be there from the refusal before. The
        // wait therefore also asks for the save button to be enabled again, the sign that the
        // attempt is over.
        ASSERT_TRUE(waitFor([] {
            auto *error = find<QLabel>(QStringLiteral("formulaire_erreur"));
            return error && find(QStringLiteral("user_enregistrer"))->isEnabled();
        })) << c.username.toStdString();
        EXPECT_EQ(find<QLabel>(QStringLiteral("formulaire_erreur"))->text(), trIn(u"fr", c.error));
        // The password stays in its field exactly as typed, so the user corrects only what was
        // refused.
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("user_password"))->text(), c.password);
        EXPECT_TRUE(find(QStringLiteral("user_annuler"))->isEnabled());
    }
    // Still the three accounts from the start: no refused attempt left a row.
    EXPECT_EQ(rowsOf(u"utilisateurs").size(), 3u);

    typeInto(QStringLiteral("user_username"), QStringLiteral("nouveau"));
    // Four characters with the spaces counted. Trimmed it would have two and be refused as too
    // short, so the success shows that passwords are taken as typed.
    typeInto(QStringLiteral("user_password"), QStringLiteral(" ab "));
    click(QStringLiteral("user_enregistrer"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_utilisateur")));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"users_ok_ajoute"));
    // The list is refreshed after the dialog has closed, hence the wait. value(0) gives an empty
    // string on an empty list, where at(0) would stop the test.
    ASSERT_TRUE(waitFor([this] { return shownUsers().value(0) == u"nouveau"; }));
}

TEST_F(UsersPageTest, SelfRenameUpdatesTheSessionAndOwnRankCannotBeLowered)
{
    open();
    ASSERT_TRUE(waitForWidget(QStringLiteral("modifier_1")));
    openDialogOf(QStringLiteral("modifier_1"));
    // The field starts empty, since a stored hash cannot be turned back into a password. Leaving
    // it empty means that the password is kept.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("user_password"))->text(), QString());
    auto *rank = find<QComboBox>(QStringLiteral("user_rang"));
    EXPECT_EQ(rank->currentData().toString(), QStringLiteral("admin"));

    // The entry is looked up by its raw rank, so the test depends neither on the translated label
    // nor on the order of the box.
    rank->setCurrentIndex(rank->findData(QStringLiteral("user")));
    click(QStringLiteral("user_enregistrer"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("formulaire_erreur")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("formulaire_erreur"))->text(), trIn(u"fr", u"users_err_propre_rang"));

    // The same dialog is still open after the refusal, so the pointer to the rank box remains
    // valid.
    rank->setCurrentIndex(rank->findData(QStringLiteral("admin")));
    typeInto(QStringLiteral("user_username"), QStringLiteral("patron"));
    click(QStringLiteral("user_enregistrer"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_utilisateur")));
    // The rename must reach the running session without a new login, and the header that shows its
    // name as well.
    EXPECT_EQ(currentSession().username, QStringLiteral("patron"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("entete_utilisateur"))->text(), QStringLiteral("patron (Administrateur)"));
    EXPECT_EQ(currentMessage(), QStringLiteral("Utilisateur modifié."));
    // The password was left empty: the stored hash is unchanged and still works.
    const QString hash = sync([](AppDatabase &db) {
        return db.queryScalar(u"SELECT password FROM utilisateurs WHERE id = 1").value_or(QString());
    });
    EXPECT_TRUE(checkPasswordSync(invtest::kAdminPassword, hash));
}

TEST_F(UsersPageTest, DeleteLeavesTheListWithoutReading)
{
    open();
    ASSERT_TRUE(waitForWidget(QStringLiteral("supprimer_2")));
    click(QStringLiteral("supprimer_2"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmation_texte")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("confirmation_texte"))->text(),
              QStringLiteral("Voulez-vous vraiment supprimer l'utilisateur <b>agent</b> ?"));
    // An account added meanwhile by someone else stays unseen: no reload.
    sync([](AppDatabase &db) { return createUser(db, QStringLiteral("autre"), QStringLiteral("1234"), QStringLiteral("user"), false); });
    click(QStringLiteral("confirmer_suppression"));
    ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Utilisateur supprimé."));
    // "autre" is the newest account and would head the list after a reload; its absence shows that
    // only the deleted row was taken out.
    EXPECT_EQ(shownUsers(), (QStringList{QStringLiteral("chef"), QStringLiteral("admin")}));
    // No load is under way either, so the missing name is not just late.
    EXPECT_FALSE(page->isLoading());
}

TEST_F(UsersPageTest, AMarkupNameShowsAsTyped)
{
    const QString name = QStringLiteral("<b>x</b>");
    sync([name](AppDatabase &db) { return createUser(db, name, QStringLiteral("1234"), QStringLiteral("user"), false); });
    open();
    EXPECT_EQ(shownUsers().value(0), name);
    // Three accounts exist before this one, so it has id 4.
    click(QStringLiteral("droits_4"));
    ASSERT_TRUE(waitFor([this] { return root->currentPage()->objectName() == u"page_droits"; }));
    ASSERT_TRUE(waitForWidget(QStringLiteral("voir_categories")));
    auto *title = find<QLabel>(QStringLiteral("page_titre"));
    EXPECT_EQ(title->text(), QStringLiteral("Droits de l'utilisateur : ") + name);
    // By default a label guesses the format and would draw this name as a bold x. Plain text shows
    // the tags as characters, and text() alone could not tell the two apart.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    // The header shows a username too, so it needs the same format, even though the name there is
    // now the administrator's.
    EXPECT_EQ(find<QLabel>(QStringLiteral("entete_utilisateur"))->textFormat(), Qt::PlainText);
}

} // namespace
