// The module's entry point and the first creation of the database: the
// initial administrator password comes from the installation's setting, or
// from the dialog that asks for it once.

#include "support/testsupport.h"

#include "accounts/loginpage.h"
#include "backup/recoverypanel.h"
#include "core/appstate.h"
#include "core/passwords.h"
#include "shell/adminpassworddialog.h"
#include "shell/approot.h"
#include "core/session.h"
#include "data/databaseworker.h"
#include "inventaire/app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inv;

namespace {

class EntryPointTest : public testing::Test
{
protected:
    void TearDown() override
    {
        closeDatabase();
        DatabaseWorker::instance().drain();
        configureDatabase({});
    }

    // Mounts the module into a fresh window, then points the database at a
    // temporary folder, keeping the password source the module installed.
    void mount(std::optional<QString> password)
    {
        host.window = &window;
        host.dataDirectory = QStringLiteral(INVENTAIRE_TEST_DATA_DIR);
        host.initialAdminPassword = password;
        ASSERT_EQ(inventaireAppEntry(&host), 0);
        DatabaseSettings settings = databaseSettings();
        settings.folder = dir.path();
        configureDatabase(settings);
    }

    std::optional<QString> storedHash()
    {
        std::optional<QString> hash;
        bool done = false;
        dbCall(
            &window, [](AppDatabase &db) { return db.queryScalar(u"SELECT password FROM utilisateurs"); },
            [&](const DbOutcome<std::optional<QString>> &outcome) {
                hash = outcome.ok() ? outcome.value() : std::nullopt;
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return hash;
    }

    QTemporaryDir dir;
    QWidget window;
    AppHost host;
};

TEST_F(EntryPointTest, MountsTheRootAndUsesTheInstallationPassword)
{
    EXPECT_EQ(inventaireAppEntry(nullptr), 1);
    mount(QStringLiteral("installation"));
    EXPECT_NE(window.findChild<AppRoot *>(), nullptr);
    const auto hash = storedHash();
    ASSERT_TRUE(hash.has_value());
    EXPECT_TRUE(checkPasswordSync(QStringLiteral("installation"), *hash));
}

// The first page is the login page, built with what it shows: the panel
// offering the backups is made only when the database proves unreadable.
TEST_F(EntryPointTest, TheLoginPageIsBuiltWithoutItsRecoveryPanel)
{
    mount(QStringLiteral("installation"));
    auto *login = window.findChild<LoginPage *>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->findChild<RecoveryPanel *>(), nullptr);
}

// --data=DIR puts the database in that folder instead of the user's.
TEST_F(EntryPointTest, TheDataOptionNamesTheDatabaseFolder)
{
    host.window = &window;
    host.dataDirectory = QStringLiteral(INVENTAIRE_TEST_DATA_DIR);
    host.initialAdminPassword = QStringLiteral("installation");
    const QString folder = dir.filePath(QStringLiteral("donnees"));
    host.arguments = {QStringLiteral("--check-start"), QStringLiteral("--data=") + folder};
    ASSERT_EQ(inventaireAppEntry(&host), 0);
    EXPECT_EQ(databaseSettings().folder, folder);
    EXPECT_TRUE(storedHash().has_value());
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("database.db"))));
}

// The caption a platform shows: the window's title followed by the
// application's display name unless the title already ends with it (the
// rule of Qt's platform windows; xcb and Windows both apply it).
QString shownCaption(const QWidget &window)
{
    const QString title = window.windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() || title.endsWith(name) ? title : title + QStringLiteral(" \u2014 ") + name;
}

// The host names its window and the program; the module, whatever the
// language, leaves both alone.
TEST_F(EntryPointTest, TheHostsCaptionIsShownAsItIs)
{
    const QString caption = QStringLiteral("Inventaire NORDAVEL");
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(caption);
    window.setWindowTitle(caption);
    mount(QStringLiteral("installation"));
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("fr")}) {
        AppState::instance().setCurrentLanguage(language);
        EXPECT_EQ(shownCaption(window), caption) << language.toStdString();
    }
    QGuiApplication::setApplicationDisplayName(before);
}

TEST_F(EntryPointTest, AsksForThePasswordOnceWhenCreatingTheFile)
{
    mount(std::nullopt);
    int asked = 0;
    // Answers the dialog when it shows: first too short, then mismatched,
    // then right.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &window, [&] {
        auto *dialog = qobject_cast<AdminPasswordDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ++asked;
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("init_admin_mdp"));
        auto *confirmation = dialog->findChild<QLineEdit *>(QStringLiteral("init_admin_confirmation"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("init_admin_valider"));
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("init_admin_erreur"));
        password->setText(QStringLiteral("abc"));
        confirmation->setText(QStringLiteral("abc"));
        ok->click();
        EXPECT_EQ(error->text(), QStringLiteral("Le mot de passe doit contenir au moins 4 caractères."));
        password->setText(QStringLiteral("abcd"));
        ok->click();
        EXPECT_EQ(error->text(), QStringLiteral("Les deux mots de passe ne correspondent pas."));
        confirmation->setText(QStringLiteral("abcd"));
        ok->click();
    });
    answer.start(20);
    const auto hash = storedHash();
    answer.stop();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(hash.has_value());
    EXPECT_TRUE(checkPasswordSync(QStringLiteral("abcd"), *hash));

    // The file exists now: reopening asks nothing.
    closeDatabase();
    answer.start(20);
    EXPECT_TRUE(storedHash().has_value());
    answer.stop();
    EXPECT_EQ(asked, 1);
}

TEST_F(EntryPointTest, CancellingTheDialogCreatesNothing)
{
    mount(std::nullopt);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, &window, [] {
        if (auto *dialog = qobject_cast<AdminPasswordDialog *>(QApplication::activeModalWidget()))
            dialog->findChild<QPushButton *>(QStringLiteral("init_admin_annuler"))->click();
    });
    cancel.start(20);
    EXPECT_FALSE(storedHash().has_value());
    cancel.stop();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("database.db"))));
}

} // namespace
