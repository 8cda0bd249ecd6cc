// The login page and the password change driven through their element keys
// in the application root, on the database worker pointed at a temporary
// folder: the seeded administrator's first login, failures, the language
// switch, the voluntary change. Also writes pictures of the pages when
// INVENTAIRE_SCREENSHOTS names a folder.

#include "support/rootwindow.h"
#include "support/scopedclock.h"
#include "support/typing.h"
#include "support/testsupport.h"

#include "accounts/loginpage.h"
#include "accounts/profilepage.h"
#include "frame/messagebar.h"
#include "common/busyindicator.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "shell/approot.h"
#include "frame/navigation.h"
#include "core/session.h"
#include "core/translations.h"
#include "data/database.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>

using namespace inv;
using invtest::kAdminPassword;

namespace {

constexpr int kWait = 20000; // generous bound for bcrypt on a loaded machine

// Fixture around process-wide state: the database configuration, the session, the message bar and
// the interface language. SetUp only names the folder and the password callback; the database file
// is created by the first job that needs it. A test may therefore prepare rows with runSync or
// start a session before open() shows the root.
class AccountPages : public testing::Test
{
protected:
    void SetUp() override { pointAt(dir.path()); }

    // The database's folder; the password dialog is cancelled while
    // refuseOpening is set.
    void pointAt(const QString &folder)
    {
        // The callback reaches the fixture through this, so it must not outlive the test; TearDown
        // replaces the configuration for that reason. It is consulted when a database is created,
        // and the password it returns becomes the administrator's.
        configureDatabase({folder, [this]() -> std::optional<QString> {
                               if (refuseOpening)
                                   return std::nullopt;
                               return kAdminPassword;
                           }});
    }
    void TearDown() override
    {
        // The order matters. The window goes first, so no page is left to react when the message,
        // the session and the database go away.
        shown.close();
        clearMessage();
        endSession();
        closeDatabase();
        // Queued database work is finished before the events it may have posted to this thread are
        // delivered, so nothing from this test arrives during the next one.
        DatabaseWorker::instance().drain();
        QCoreApplication::processEvents();
        // Drops the callback that captured this fixture.
        configureDatabase({});
        // AppState is shared by the whole process and several tests leave it in Arabic, while most
        // expectations are written for French.
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }

    // The root in a window, showing the login page.
    void open(int width = 1100, int height = 760)
    {
        // root is null until this has run, and page() and the helpers built on it dereference it,
        // so open() comes before any of them.
        shown.open(QSize(width, height));
        root = shown.root();
        shown.window()->activateWindow();
        // Keyboard focus exists only in an active window; without this wait the checks on
        // QApplication::focusWidget() would depend on the window system's timing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown.window()));
    }

    // Asked of the root at every call, because navigation can replace the page; a kept pointer
    // could refer to a page already gone.
    QWidget *page() const { return root->currentPage(); }
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        // The search goes through all descendants by object name. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value: a missing element is logged with its
        // name and null is returned. To check that an element is absent, call findChild directly,
        // as this would record a failure.
        T *w = page()->findChild<T *>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QLineEdit *field(const QString &name) const { return find<QLineEdit>(name); }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    QString shownText(const QString &labelName) const
    {
        // isVisibleTo also takes hidden parents below the page into account, without needing the
        // window itself on screen. A missing label, a hidden one and an empty one all give an
        // empty string, so an empty result means that the user sees no such text.
        auto *label = page()->findChild<QLabel *>(labelName);
        return label && label->isVisibleTo(page()) ? label->text() : QString();
    }

    void type(const QString &name, const QString &text)
    {
        invtest::typeInto(field(name), text);
    }
    // Returns right after the click, while the attempt may still be running. Follow it with
    // loginAnswered() when the login should fail, or pageIs() when it should succeed.
    void attemptLogin(const QString &username, const QString &password)
    {
        type(QStringLiteral("login_username"), username);
        type(QStringLiteral("login_password"), password);
        QTest::mouseClick(button(QStringLiteral("login_bouton")), Qt::LeftButton);
    }
    // Waits until the login page is idle again.
    bool loginAnswered() const
    {
        // Only for attempts that stay on the login page: on another page type the cast gives null.
        // A successful login is awaited with pageIs() instead.
        return QTest::qWaitFor([this] { return !qobject_cast<LoginPage *>(page())->isBusy(); }, kWait);
    }
    bool pageIs(const QString &objectName) const
    {
        // qWaitFor runs the event loop between polls, which lets the worker's answer arrive, and
        // the page is looked up afresh at each poll.
        return QTest::qWaitFor([&] { return page()->objectName() == objectName; }, kWait);
    }
    QString changerMdp() const
    {
        // Reads the stored flag rather than the session's copy. A null or absent value becomes an
        // empty string and a failed query its error text, so a comparison with "0" or "1" fails
        // with the cause in its output.
        const auto value = runSync([](AppDatabase &db) {
            return db.queryScalar(u"SELECT changer_mdp FROM utilisateurs WHERE id = 1");
        });
        return value.ok() ? value.value().value_or(QString()) : value.errorText();
    }

    // Declared first and so destroyed last: the folder is removed only after the window member is
    // gone.
    QTemporaryDir dir;
    // Atomic because the test writes it while the password callback may read it on the database
    // worker's thread.
    std::atomic<bool> refuseOpening = false;
    invtest::RootWindow shown;
    AppRoot *root = nullptr;
};

TEST_F(AccountPages, SeededAdministratorInAnyCaseIsHeldOnTheForcedChangeThenReachesTheDashboard)
{
    open();
    ASSERT_EQ(page()->objectName(), QStringLiteral("page_login"));
    EXPECT_EQ(QApplication::focusWidget(), field(QStringLiteral("login_username")));

    // Surrounding spaces and mixed case must both be ignored: this input has to match the stored
    // name admin, which is also the spelling the session reports after the login.
    QTest::keyClicks(field(QStringLiteral("login_username")), QStringLiteral("  AdMiN "));
    // Return in the user name field moves on to the password; it does not submit the form.
    QTest::keyClick(field(QStringLiteral("login_username")), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), field(QStringLiteral("login_password")));
    QTest::keyClicks(field(QStringLiteral("login_password")), kAdminPassword);

    // The eye shows and masks the password again.
    auto *eye = find<QToolButton>(QStringLiteral("login_voir_mdp"));
    ASSERT_TRUE(eye);
    EXPECT_EQ(field(QStringLiteral("login_password"))->echoMode(), QLineEdit::Password);
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(field(QStringLiteral("login_password"))->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(field(QStringLiteral("login_password"))->echoMode(), QLineEdit::Password);

    // Enter logs in; meanwhile the button shows the ring instead of its label.
    QTest::keyClick(field(QStringLiteral("login_password")), Qt::Key_Return);
    QPushButton *login = button(QStringLiteral("login_bouton"));
    // These checks follow the key press without any wait, since they describe the page while the
    // attempt is still running.
    EXPECT_FALSE(login->isEnabled());
    EXPECT_TRUE(login->text().isEmpty());
    EXPECT_TRUE(login->findChild<BusyIndicator *>()->isVisible());

    ASSERT_TRUE(pageIs(QStringLiteral("page_profil_force")));
    // The forced and the voluntary change share the route /profil; only the page's object name
    // tells them apart.
    EXPECT_EQ(currentRoute(), QStringLiteral("/profil"));
    EXPECT_EQ(currentSession().username, QStringLiteral("admin"));
    // The forced form has no field for the current password, as the user has just logged in with
    // it.
    EXPECT_FALSE(page()->findChild<QLineEdit *>(QStringLiteral("profil_ancien")));
    EXPECT_TRUE(find(QStringLiteral("profil_deconnexion")));
    EXPECT_EQ(shownText(QStringLiteral("profil_obligatoire")), trIn(u"fr", u"profil_obligatoire"));

    // Every other route shows the same page until the change succeeds.
    navigateTo(root, QStringLiteral("/produits"));
    ASSERT_EQ(page()->objectName(), QStringLiteral("page_profil_force"));

    // The new password must still differ from the old one.
    type(QStringLiteral("profil_nouveau"), kAdminPassword);
    type(QStringLiteral("profil_confirmation"), kAdminPassword);
    QTest::mouseClick(button(QStringLiteral("profil_valider")), Qt::LeftButton);
    EXPECT_FALSE(button(QStringLiteral("profil_valider"))->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownText(QStringLiteral("profil_erreur")).isEmpty(); }, kWait));
    EXPECT_EQ(shownText(QStringLiteral("profil_erreur")), trIn(u"fr", u"profil_err_identique"));
    EXPECT_TRUE(button(QStringLiteral("profil_valider"))->isEnabled());
    // A refused change must leave the stored flag set, otherwise the next login would skip the
    // forced page.
    EXPECT_EQ(changerMdp(), QStringLiteral("1"));

    type(QStringLiteral("profil_nouveau"), QStringLiteral("nouveau-1"));
    type(QStringLiteral("profil_confirmation"), QStringLiteral("nouveau-1"));
    QTest::keyClick(field(QStringLiteral("profil_confirmation")), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return currentRoute() == u"/home"; }, kWait));
    EXPECT_EQ(page()->objectName(), QStringLiteral("page_home"));
    // A depth of 1 means that the dashboard replaced the history, so there is no way back to the
    // forced page.
    EXPECT_EQ(historyDepth(), 1);
    // The obligation is held twice, in the session and in the user's row. Both must be cleared:
    // the first frees the current navigation, the second the next login.
    EXPECT_FALSE(currentSession().mustChangePassword);
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"profil_ok"));
    EXPECT_EQ(changerMdp(), QStringLiteral("0"));
}

TEST_F(AccountPages, FailedLoginsShowTheirMessageAndLeaveThePageIdle)
{
    open();
    struct Case
    {
        const char *name;
        QString username;
        QString password;
        // Key of the expected message, looked up in French when the case runs. The view points at
        // a string literal, which outlives the table.
        QStringView key;
    };
    // The user name is trimmed, so three spaces count as empty, but the password is not: a
    // trailing space makes it wrong. An unknown user gets the same message as a wrong password.
    // Four rows name admin, so that name stays below the fifth failure, which would start a wait
    // and change the message.
    const Case cases[] = {
        {"empty user name", QStringLiteral("   "), kAdminPassword, u"login_champs_vides"},
        {"empty password", QStringLiteral("admin"), QString(), u"login_champs_vides"},
        {"wrong password", QStringLiteral("admin"), QStringLiteral("faux"), u"login_incorrect"},
        {"trailing space", QStringLiteral("admin"), kAdminPassword + u' ', u"login_incorrect"},
        {"unknown user", QStringLiteral("personne"), kAdminPassword, u"login_incorrect"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attemptLogin(c.username, c.password);
        // Each case starts from the page the previous one left, so a missing answer ends the test
        // instead of upsetting the cases after it.
        ASSERT_TRUE(loginAnswered());
        EXPECT_EQ(shownText(QStringLiteral("login_erreur")), trIn(u"fr", c.key));
        EXPECT_TRUE(button(QStringLiteral("login_bouton"))->isEnabled());
        EXPECT_EQ(button(QStringLiteral("login_bouton"))->text(), trIn(u"fr", u"login_bouton"));
        EXPECT_EQ(page()->objectName(), QStringLiteral("page_login"));
        EXPECT_FALSE(currentSession().loggedIn());
    }
}

// After the fifth failure for a name the page counts the wait down, once a
// second, in the interface language, and hides the countdown once it is
// over; a success afterwards still logs in.
TEST_F(AccountPages, RepeatedFailuresShowACountdownUntilTheNextAttempt)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // The remaining wait is computed from this clock, which moves only when the test sets it, so
    // the expected seconds are exact however slow the machine is.
    invtest::ScopedClock clock(start);
    ASSERT_TRUE(runSync([](AppDatabase &db) {
                    // Four failures are stored beforehand, so a single wrong password is the
                    // fifth.
                    db.execute(u"INSERT INTO tentatives_connexion (username, echecs) VALUES ('admin', 4)");
                }).ok());
    open();
    const auto countdown = [this] { return shownText(QStringLiteral("login_attente")); };
    const auto expected = [](QStringView language, const char *left) {
        // The time is isolated as left-to-right text so that its digits and colon keep their order
        // inside the Arabic sentence.
        return trIn(language, u"login_attente") + u' ' + isolateLtr(QString::fromLatin1(left));
    };
    // Stored failures alone show nothing; the countdown appears only after an attempt has been
    // answered.
    EXPECT_EQ(countdown(), QString());

    attemptLogin(QStringLiteral("admin"), QStringLiteral("faux")); // the fifth: wait 2 s
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(shownText(QStringLiteral("login_erreur")), trIn(u"fr", u"login_incorrect"));
    // The clock still stands at 9:00:00, so the whole wait of two seconds remains.
    EXPECT_EQ(countdown(), expected(u"fr", "0:02"));
    EXPECT_EQ(qobject_cast<LoginPage *>(page())->waitSecondsShown(), 2);

    // Refused during the wait, whatever the password.
    clock.set(start.addSecs(1));
    attemptLogin(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(shownText(QStringLiteral("login_erreur")), trIn(u"fr", u"login_bloque"));
    // At 9:00:01 one of the two seconds is left. The refused attempt did not start the wait again,
    // or this would show 0:02 or more.
    EXPECT_EQ(countdown(), expected(u"fr", "0:01"));
    EXPECT_FALSE(currentSession().loggedIn());

    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    EXPECT_EQ(countdown(), expected(u"ar", "0:01"));
    // The next tick of the countdown finds the wait over.
    clock.set(start.addSecs(2));
    // The label is refreshed by a timer running in real time, although the seconds come from the
    // test's clock. Three real seconds leave room for more than one tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return countdown().isEmpty(); }, 3000)) << countdown().toStdString();

    // The clock reads exactly 9:00:02, so an attempt made at the very end of the wait is already
    // accepted.
    attemptLogin(QStringLiteral("admin"), kAdminPassword);
    EXPECT_TRUE(pageIs(QStringLiteral("page_profil_force")));
}

// A creation cancelled at the password dialog is told in the interface
// language (and follows a language switch); a folder that cannot be created
// shows erreur_db with the error's own text; the next attempt opens again.
TEST_F(AccountPages, FailedOpeningIsShownAndTheNextAttemptOpensAgain)
{
    refuseOpening = true;
    open();
    for (const QString &lang : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        // The language is set before the attempt, so each pass checks a message produced in that
        // language. The switch after the loop checks the other path, where a message already on
        // screen is translated again.
        AppState::instance().setCurrentLanguage(lang);
        attemptLogin(QStringLiteral("admin"), kAdminPassword);
        ASSERT_TRUE(loginAnswered());
        EXPECT_EQ(shownText(QStringLiteral("login_erreur")), trIn(lang, u"init_admin_annule"));
    }
    // The loop ends in Arabic, so this click goes back to French, and the error must follow
    // without a new attempt.
    QTest::mouseClick(button(QStringLiteral("login_langue")), Qt::LeftButton);
    EXPECT_EQ(shownText(QStringLiteral("login_erreur")), trIn(u"fr", u"init_admin_annule"));

    refuseOpening = false;
    QFile blocker(dir.filePath(QStringLiteral("un_fichier")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this path is an ordinary file, so the folder cannot be created on any
    // platform. The user name and password typed in the loop are still in their fields, which is
    // why a click is enough from here on.
    pointAt(blocker.fileName() + QStringLiteral("/dossier"));
    QTest::mouseClick(button(QStringLiteral("login_bouton")), Qt::LeftButton);
    ASSERT_TRUE(loginAnswered());
    const QString banner = shownText(QStringLiteral("login_erreur"));
    EXPECT_TRUE(banner.startsWith(trIn(u"fr", u"erreur_db"))) << banner.toStdString();
    // The error's own text depends on the system, so only its presence is checked: the banner must
    // be longer than its translated prefix.
    EXPECT_GT(banner.size(), trIn(u"fr", u"erreur_db").size());

    pointAt(dir.path());
    QTest::mouseClick(button(QStringLiteral("login_bouton")), Qt::LeftButton);
    EXPECT_TRUE(shownText(QStringLiteral("login_erreur")).isEmpty()); // cleared at the start
    EXPECT_TRUE(pageIs(QStringLiteral("page_profil_force")));
}

TEST_F(AccountPages, LanguageSwitchRelabelsTheLoginPageAndKeepsWhatWasTyped)
{
    open();
    // Kept to prove later that the switch re-labels this same page instead of building a new one,
    // which would lose what was typed.
    LoginPage *login = qobject_cast<LoginPage *>(page());
    ASSERT_TRUE(login);
    attemptLogin(QStringLiteral("agent"), QString()); // leaves login_champs_vides shown
    // Typing must not remove the error either: it is expected again below, in Arabic.
    type(QStringLiteral("login_password"), QStringLiteral("secret"));

    QTest::mouseClick(button(QStringLiteral("login_langue")), Qt::LeftButton);
    EXPECT_EQ(currentLanguage(), QStringLiteral("ar"));
    EXPECT_EQ(page(), login);
    EXPECT_EQ(login->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(field(QStringLiteral("login_username"))->text(), QStringLiteral("agent"));
    EXPECT_EQ(field(QStringLiteral("login_password"))->text(), QStringLiteral("secret"));
    EXPECT_EQ(button(QStringLiteral("login_bouton"))->text(), trIn(u"ar", u"login_bouton"));
    // The button names the language it leads to, in that language, so it reads Français while the
    // interface is in Arabic.
    EXPECT_EQ(button(QStringLiteral("login_langue"))->text(), QStringLiteral("Français"));
    EXPECT_EQ(shownText(QStringLiteral("login_titre")), trIn(u"ar", u"login_titre"));
    EXPECT_EQ(shownText(QStringLiteral("login_erreur")), trIn(u"ar", u"login_champs_vides"));

    QTest::mouseClick(button(QStringLiteral("login_langue")), Qt::LeftButton);
    EXPECT_EQ(currentLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(login->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(button(QStringLiteral("login_bouton"))->text(), trIn(u"fr", u"login_bouton"));
}

// The change from the menu: the current password is asked, the user stays.
TEST_F(AccountPages, VoluntaryChangeAsksTheCurrentPasswordAndStays)
{
    // The seeded administrator starts with the flag set; clearing it makes the row agree with the
    // session started next.
    ASSERT_TRUE(runSync([](AppDatabase &db) { db.execute(u"UPDATE utilisateurs SET changer_mdp = 0"); }).ok());
    // The first argument tells whether the password must be changed: false leads to page_profil,
    // true to page_profil_force. The session exists before open(), so the root does not start on
    // the login page.
    startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    open();
    navigateTo(root, QStringLiteral("/profil"));
    ASSERT_EQ(page()->objectName(), QStringLiteral("page_profil"));
    EXPECT_FALSE(page()->findChild<QWidget *>(QStringLiteral("profil_deconnexion")));
    EXPECT_FALSE(page()->findChild<QWidget *>(QStringLiteral("profil_obligatoire")));
    EXPECT_EQ(shownText(QStringLiteral("profil_username")), QStringLiteral("admin"));
    EXPECT_EQ(shownText(QStringLiteral("profil_rang")), trIn(u"fr", u"role_admin"));

    auto submit = [&](const QString &current, const QString &next) {
        type(QStringLiteral("profil_ancien"), current);
        type(QStringLiteral("profil_nouveau"), next);
        type(QStringLiteral("profil_confirmation"), next);
        QTest::mouseClick(button(QStringLiteral("profil_valider")), Qt::LeftButton);
        // The button is enabled again after a success as well as after a refusal, so true only
        // means that the form was answered. The caller reads profil_erreur to tell which.
        return QTest::qWaitFor([&] { return button(QStringLiteral("profil_valider"))->isEnabled(); }, kWait);
    };
    ASSERT_TRUE(submit(QStringLiteral("faux"), QStringLiteral("nouveau-1")));
    EXPECT_EQ(shownText(QStringLiteral("profil_erreur")), trIn(u"fr", u"profil_err_ancien"));
    // 73 ASCII letters take 73 bytes, one more than the 72 that bcrypt can use.
    ASSERT_TRUE(submit(kAdminPassword, QString(73, u'x')));
    EXPECT_EQ(shownText(QStringLiteral("profil_erreur")), trIn(u"fr", u"mdp_trop_long"));

    // Switching the language keeps what was typed and re-labels the error.
    type(QStringLiteral("profil_ancien"), QStringLiteral("garde"));
    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    EXPECT_EQ(field(QStringLiteral("profil_ancien"))->text(), QStringLiteral("garde"));
    EXPECT_EQ(shownText(QStringLiteral("profil_erreur")), trIn(u"ar", u"mdp_trop_long"));
    EXPECT_EQ(shownText(QStringLiteral("profil_rang")), trIn(u"ar", u"role_admin"));
    AppState::instance().setCurrentLanguage(QStringLiteral("fr"));

    // Remembers the page for the comparison after the change. In the rest of this test the name
    // hides the fixture's window member.
    QWidget *shown = page();
    ASSERT_TRUE(submit(kAdminPassword, QStringLiteral("nouveau-1")));
    // The error left by the refused attempt must go once a change succeeds.
    EXPECT_TRUE(shownText(QStringLiteral("profil_erreur")).isEmpty());
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"profil_ok"));
    EXPECT_EQ(page(), shown);
    EXPECT_EQ(currentRoute(), QStringLiteral("/profil"));
    // No password may stay in the form after a success, the current one included.
    for (const char *name : {"profil_ancien", "profil_nouveau", "profil_confirmation"})
        EXPECT_TRUE(field(QString::fromLatin1(name))->text().isEmpty()) << name;
}

TEST_F(AccountPages, ForcedChangeCanOnlyLogOut)
{
    // The flag in the session is enough to hold the user on the forced page; no login is needed
    // first.
    startSession(true, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    open();
    ASSERT_EQ(page()->objectName(), QStringLiteral("page_profil_force"));
    QTest::mouseClick(button(QStringLiteral("profil_deconnexion")), Qt::LeftButton);
    EXPECT_FALSE(currentSession().loggedIn());
    EXPECT_EQ(page()->objectName(), QStringLiteral("page_login"));
    // Logging out restarts the history, so Back cannot return to the account page.
    EXPECT_EQ(historyDepth(), 1);
}

// Pictures of the pages for looking at: written only when
// INVENTAIRE_SCREENSHOTS names a folder.
TEST_F(AccountPages, Screenshots)
{
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    // An unset variable and an empty one both skip the test, which leaves the function here.
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    ASSERT_TRUE(runSync([](AppDatabase &) {}).ok()); // creates the database
    auto save = [&](const QString &name) {
        // Lets pending layout and repainting happen before the window is grabbed, for instance
        // after a resize.
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.window()->grab().save(folder + u'/' + name + QStringLiteral(".png")));
    };
    for (const QString &lang : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        AppState::instance().setCurrentLanguage(lang);
        open();
        save(QStringLiteral("login_") + lang);
        attemptLogin(QStringLiteral("admin"), QStringLiteral("faux"));
        // Taken without waiting for the answer, to catch the page while it is busy.
        save(QStringLiteral("login_occupe_") + lang);
        ASSERT_TRUE(loginAnswered());
        // Unmasks the password, so the error picture also shows the field in its readable state.
        QTest::mouseClick(find<QToolButton>(QStringLiteral("login_voir_mdp")), Qt::LeftButton);
        save(QStringLiteral("login_erreur_") + lang);
        {
            // The countdown after repeated failures, refused during the wait.
            invtest::ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
            ASSERT_TRUE(runSync([](AppDatabase &db) {
                            // REPLACE because the wrong password above has already been counted
                            // for admin. With 11 failures stored, the next attempt is the twelfth
                            // and starts a wait.
                            db.execute(u"REPLACE INTO tentatives_connexion (username, echecs) VALUES ('admin', 11)");
                        }).ok());
            attemptLogin(QStringLiteral("admin"), QStringLiteral("faux"));
            ASSERT_TRUE(loginAnswered());
            // The clock has not moved since the previous attempt, so this one falls within the
            // wait whatever its length and shows the refusal beside the countdown.
            attemptLogin(QStringLiteral("admin"), QStringLiteral("faux"));
            ASSERT_TRUE(loginAnswered());
            save(QStringLiteral("login_attente_") + lang);
            // Without this the second language would begin with admin still blocked, and its first
            // pictures would show the wrong state.
            ASSERT_TRUE(runSync([](AppDatabase &db) { db.execute(u"DELETE FROM tentatives_connexion"); }).ok());
        }
        shown.window()->resize(420, 640);
        save(QStringLiteral("login_etroit_") + lang);
        // Closed before the session changes, so that the next open() builds a root that starts
        // from the new session.
        shown.close();

        startSession(true, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
        open();
        type(QStringLiteral("profil_nouveau"), QStringLiteral("abc"));
        type(QStringLiteral("profil_confirmation"), QStringLiteral("abc"));
        QTest::mouseClick(button(QStringLiteral("profil_valider")), Qt::LeftButton);
        // Either outcome will do: the picture only needs the form to be idle again. A timeout is
        // recorded without stopping the remaining pictures.
        EXPECT_TRUE(QTest::qWaitFor([&] { return button(QStringLiteral("profil_valider"))->isEnabled(); }, kWait));
        save(QStringLiteral("profil_force_") + lang);
        shown.close();

        startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
        open(1280, 760);
        navigateTo(root, QStringLiteral("/profil"));
        save(QStringLiteral("profil_") + lang);
        shown.window()->resize(800, 700);
        save(QStringLiteral("profil_etroit_") + lang);
        shown.close();
        // The next language must open on the login page, which needs the session to be over.
        endSession();
    }
}

} // namespace
