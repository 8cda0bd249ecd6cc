// The login page's recovery panel driven through its element keys in the
// application root, on the database worker and a backup folder in temporary
// folders: a database file that cannot be read is named with the backup
// folder, the backups a restore accepts are offered, the chosen one is put
// in place and the next login reads it; a readable file offers nothing.
// Also writes pictures of the panel when INVENTAIRE_SCREENSHOTS names a
// folder.

#include "support/backupfixture.h"
#include "support/scopedclock.h"
#include "support/textfit.h"
#include "support/workerhold.h"

#include "accounts/loginpage.h"
#include "backup/recoverypanel.h"
#include "core/appstate.h"
#include "core/translations.h"
#include "core/formatting.h"
#include "data/connection.h"
#include "data/schema.h"
#include "frame/fittedlabel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>

#include <optional>

using namespace inv;
using invtest::kAdminPassword;

namespace {

constexpr int kWait = 20000; // bcrypt and integrity checks on a loaded machine

// The database file overwritten after its header: SQLite opens it, and the
// first real read answers that the image is malformed.
void damageDatabaseFile()
{
    closeDatabase();
    DatabaseWorker::instance().drain();
    QFile file(databaseFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    file.seek(100);
    file.write(QByteArray(size - 100, '\x5A'));
}

class LoginRecovery : public invtest::BackupFixture
{
protected:
    LoginPage *attemptLogin(const QString &password)
    {
        auto *login = qobject_cast<LoginPage *>(shown.page());
        EXPECT_TRUE(login);
        if (!login)
            return nullptr;
        typeInto(QStringLiteral("login_username"), QStringLiteral("admin"));
        typeInto(QStringLiteral("login_password"), password);
        click(QStringLiteral("login_bouton"));
        // A successful login ends the page while it is still busy.
        QPointer<LoginPage> guard(login);
        EXPECT_TRUE(waitFor([guard] { return !guard || !guard->isBusy(); }, kWait));
        return guard;
    }
    // A backup of the seeded base with one category, a file that a restore
    // refuses, then the database damaged; the root on the login page.
    QString prepare()
    {
        addCategory(QStringLiteral("AAA"));
        const QString backup = backupNow();
        QFile refused(QDir(backupDir()).filePath(QStringLiteral("abimee.db")));
        EXPECT_TRUE(refused.open(QIODevice::WriteOnly));
        refused.write(QByteArray(4096, 'x'));
        refused.close();
        damageDatabaseFile();
        shown.open(QSize(1100, 820));
        return backup;
    }
};

TEST_F(LoginRecovery, UnreadableDatabaseNamesTheFilesAndPutsTheChosenBackupInPlace)
{
    const QString backup = prepare();
    LoginPage *login = attemptLogin(kAdminPassword);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->errorKey() == u"erreur_db");
    RecoveryPanel *panel = login->recoveryPanel();
    ASSERT_TRUE(waitFor([panel] { return panel->isVisible() && !panel->isBusy(); }, kWait));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("sauv_chemin_base"))->text(), QDir::toNativeSeparators(databaseFilePath()));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("sauv_chemin_dossier"))->text(), QDir::toNativeSeparators(backupDir()));
    // Once checked, only the backups a restore accepts keep their button.
    ASSERT_TRUE(waitFor([panel] { return !panel->isChecking(); }, kWait));
    EXPECT_TRUE(find(QStringLiteral("sauv_restaurer_") + QFileInfo(backup).fileName()));
    EXPECT_FALSE(find(QStringLiteral("sauv_restaurer_abimee.db")));

    const QByteArray damaged = [] {
        QFile file(databaseFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Nobody is logged in: the backup's own administrator must vouch for
    // it. A wrong password replaces nothing and says why.
    const auto outcomeText = [] {
        const QLabel *label = find<QLabel>(QStringLiteral("sauv_resultat"));
        return label && label->isVisible() ? label->text() : QString();
    };
    confirmRestoreOf(QFileInfo(backup).fileName(), BackupAdministrator{QStringLiteral("admin"), QStringLiteral("faux")});
    ASSERT_TRUE(waitFor([&] { return !outcomeText().isEmpty() && !panel->isBusy(); }, kWait));
    EXPECT_TRUE(outcomeText().startsWith(trIn(u"fr", u"sauv_err_admin_sauvegarde"))) << outcomeText().toStdString();
    EXPECT_EQ([] {
        QFile file(databaseFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }(), damaged);

    confirmRestoreOf(QFileInfo(backup).fileName(), BackupAdministrator{QStringLiteral("admin"), kAdminPassword});
    ASSERT_TRUE(waitFor([&] { return outcomeText().startsWith(trIn(u"fr", u"sauv_base_remplacee")); }, kWait));
    EXPECT_FALSE(panel->isBusy());
    const QString outcome = find<QLabel>(QStringLiteral("sauv_resultat"))->text();
    ASSERT_TRUE(outcome.startsWith(trIn(u"fr", u"sauv_base_remplacee"))) << outcome.toStdString();
    EXPECT_TRUE(login->errorKey().isEmpty());
    // The damaged file is kept aside, as it was; its path is isolated from
    // the sentence so that it keeps its own order in Arabic.
    const QString isolated = outcome.mid(trIn(u"fr", u"sauv_base_remplacee").size());
    ASSERT_TRUE(isolated.startsWith(QChar(0x2066)) && isolated.endsWith(QStringLiteral("\u200E\u2069")))
        << isolated.toStdString();
    const QString aside = QDir::fromNativeSeparators(isolated.mid(1, isolated.size() - 3));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << aside.toStdString();
    EXPECT_EQ(kept.readAll(), damaged);

    // The next login reads the backup.
    attemptLogin(kAdminPassword);
    ASSERT_TRUE(waitFor([this] { return shown.page()->objectName() == u"page_profil_force"; }, kWait));
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
}

TEST_F(LoginRecovery, WrongPasswordOrReadableDatabaseOffersNothing)
{
    shown.open(QSize(1100, 820));
    LoginPage *login = attemptLogin(QStringLiteral("faux"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->errorKey(), QStringLiteral("login_incorrect"));
    // A readable file: even when asked, the panel stays hidden.
    login->recoveryPanel()->inspect();
    ASSERT_TRUE(waitFor([login] { return !login->recoveryPanel()->isBusy(); }));
    EXPECT_FALSE(login->recoveryPanel()->isVisible());
    EXPECT_FALSE(login->recoveryPanel()->state().damaged);
}

// A database file that SQLite cannot read is named in the interface
// language, SQLite's own text kept after it as the detail: a file that is
// not a database at all, and one whose pages are damaged.
TEST_F(LoginRecovery, AFileOfANewerVersionIsRefusedNamingBothVersions)
{
    addCategory(QStringLiteral("AAA"));
    closeDatabase();
    DatabaseWorker::instance().drain();
    {
        const auto connection = Connection::open(databaseFilePath());
        AppDatabase(*connection, Session{}).execute(QStringLiteral("PRAGMA user_version = ") + QString::number(schemaVersion() + 3));
    }
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        shown.close();
        AppState::instance().setCurrentLanguage(language);
        shown.open(QSize(1100, 820));
        LoginPage *login = attemptLogin(kAdminPassword);
        ASSERT_TRUE(login);
        EXPECT_EQ(login->errorKey(), QStringLiteral("base_err_version_recente"));
        const QString text = find<QLabel>(QStringLiteral("login_erreur"))->text();
        EXPECT_EQ(text, trIn(language, u"base_err_version_recente")
                            + isolateText(QString::number(schemaVersion() + 3) + QStringLiteral(" / ")
                                          + QString::number(schemaVersion())));
    }
}

TEST_F(LoginRecovery, UnreadableDatabaseIsToldInTheInterfaceLanguage)
{
    struct Case
    {
        bool wholeFile; // overwritten from its first byte, header included
        const char *key;
        const char *sqliteText;
    };
    const Case cases[] = {
        {true, "err_base_pas_une_base", "file is not a database"},
        {false, "err_base_endommagee", "malformed"},
    };
    for (const Case &c : cases) {
        for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            SCOPED_TRACE(std::string(c.key) + " " + language.toStdString());
            shown.close();
            closeDatabase();
            DatabaseWorker::instance().drain();
            QFile::remove(databaseFilePath());
            addCategory(QStringLiteral("AAA")); // a new file, readable
            if (c.wholeFile) {
                closeDatabase();
                DatabaseWorker::instance().drain();
                QFile file(databaseFilePath());
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write(QByteArray(file.size(), 'x'));
            } else {
                damageDatabaseFile();
            }
            AppState::instance().setCurrentLanguage(language);
            shown.open(QSize(1100, 820));
            LoginPage *login = attemptLogin(kAdminPassword);
            ASSERT_TRUE(login);
            EXPECT_EQ(login->errorKey(), QStringLiteral("erreur_db"));
            const QString shownText = find<QLabel>(QStringLiteral("login_erreur"))->text();
            const QString own = trIn(language, QString::fromUtf8(c.key));
            EXPECT_TRUE(shownText.startsWith(trIn(language, u"erreur_db"))) << shownText.toStdString();
            EXPECT_TRUE(shownText.contains(own)) << shownText.toStdString();
            EXPECT_GT(shownText.indexOf(QString::fromUtf8(c.sqliteText)), shownText.indexOf(own))
                << shownText.toStdString();
            RecoveryPanel *panel = login->recoveryPanel();
            EXPECT_TRUE(waitFor([panel] { return panel->isVisible() && !panel->isBusy(); }, kWait));
        }
    }
}

// Several backups, one of them another program's file: those that pass are
// listed newest first, the other never; the checks' progress goes once they
// are done. Leaving the page while checks remain gives them up.
TEST_F(LoginRecovery, BackupsAreListedNewestFirstAsTheyPassAndTheChecksEndWithThePage)
{
    addCategory(QStringLiteral("AAA"));
    const QDir dir(backupDir());
    const QString older = backupNow(u"ancienne");
    const QString newer = backupNow(u"recente");
    QFile foreign(dir.filePath(QStringLiteral("etrangere.db")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray("SQLite format 3").leftJustified(8192, '\0'));
    foreign.close();
    // Modification times: the foreign file newest, then "recente", then "ancienne".
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<QString, int> ages[] = {{foreign.fileName(), 0}, {newer, 60}, {older, 120}};
    for (const auto &[path, seconds] : ages) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    damageDatabaseFile();
    shown.open(QSize(1100, 820));
    LoginPage *login = attemptLogin(kAdminPassword);
    ASSERT_TRUE(login);
    RecoveryPanel *panel = login->recoveryPanel();
    ASSERT_TRUE(waitFor([panel] { return panel->isVisible() && !panel->isBusy() && !panel->isChecking(); }, kWait));
    QStringList listed;
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (button->objectName().startsWith(u"sauv_restaurer_"))
            listed.append(button->objectName().mid(15));
    }
    EXPECT_EQ(listed, (QStringList{QFileInfo(newer).fileName(), QFileInfo(older).fileName()}));
    ASSERT_TRUE(panel->findChild<QWidget *>(QStringLiteral("sauv_verification")));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("sauv_verification"))->isVisible());
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("sauv_aucune_utilisable"))->isVisible());

    // Again, and the page left while the checks may still run.
    login->recoveryPanel()->inspect();
    ASSERT_TRUE(waitFor([panel] { return !panel->isBusy(); }, kWait));
    shown.close();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Every backup is listed at once, its state "checking" and its button
// there, before any check answers; putting in place a damaged one not
// checked yet is refused all the same and leaves the database file as it
// was. Then the checks fill in the states and the damaged one loses its
// button.
TEST_F(LoginRecovery, BackupsAreListedAtOnceAndAReplacementNeverTrustsAMissingCheck)
{
    const QString backup = QFileInfo(prepare()).fileName();
    LoginPage *login = attemptLogin(kAdminPassword);
    ASSERT_TRUE(login);
    RecoveryPanel *panel = login->recoveryPanel();
    ASSERT_TRUE(waitFor([panel] { return panel->isVisible() && !panel->isBusy() && !panel->isChecking(); }, kWait));
    const auto stateOf = [](const QString &name) {
        const auto *label = find<FittedLabel>(QStringLiteral("sauv_etat_") + name);
        return label ? label->fullText() : QStringLiteral("?");
    };
    const auto outcomeText = [] {
        const QLabel *label = find<QLabel>(QStringLiteral("sauv_resultat"));
        return label && label->isVisible() ? label->text() : QString();
    };
    const auto databaseBytes = [] {
        QFile file(databaseFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray damaged = databaseBytes();

    // Looked at again, the checks held behind the look at the files.
    panel->inspect();
    std::optional<invtest::WorkerHold> hold(std::in_place);
    ASSERT_TRUE(waitFor([panel] { return !panel->isBusy(); }, kWait));
    ASSERT_TRUE(waitForWidget(QStringLiteral("sauv_restaurer_abimee.db"))); // rows are shown by the event loop
    EXPECT_TRUE(panel->isChecking());
    EXPECT_TRUE(find(QStringLiteral("sauv_verification")));
    for (const QString &name : {backup, QStringLiteral("abimee.db")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(stateOf(name), trIn(u"fr", u"sauv_verification_en_cours"));
        EXPECT_TRUE(find(QStringLiteral("sauv_restaurer_") + name));
    }
    EXPECT_FALSE(find(QStringLiteral("sauv_aucune_utilisable")));

    confirmRestoreOf(QStringLiteral("abimee.db"), BackupAdministrator{QStringLiteral("admin"), kAdminPassword});
    EXPECT_TRUE(panel->isBusy());
    hold.reset();
    ASSERT_TRUE(waitFor([&] { return !outcomeText().isEmpty() && !panel->isBusy(); }, kWait));
    EXPECT_TRUE(outcomeText().startsWith(trIn(u"fr", u"sauv_err_illisible"))) << outcomeText().toStdString();
    EXPECT_EQ(databaseBytes(), damaged);

    // The checks given up for the replacement start again.
    ASSERT_TRUE(waitFor([panel] { return !panel->isChecking(); }, kWait));
    EXPECT_EQ(stateOf(backup), trIn(u"fr", u"sauv_etat_utilisable"));
    EXPECT_EQ(stateOf(QStringLiteral("abimee.db")), trIn(u"fr", u"sauv_etat_illisible"));
    EXPECT_TRUE(find(QStringLiteral("sauv_restaurer_") + backup));
    EXPECT_FALSE(find(QStringLiteral("sauv_restaurer_abimee.db")));
    EXPECT_FALSE(find(QStringLiteral("sauv_verification")));
}

// In a window of 1280 by 720 the offered backups show whole: no sideways
// scrolling, every restore button at its full width, and three rows in
// view at once, in both languages.
TEST_F(LoginRecovery, TheBackupListShowsWholeRowsInASmallWindow)
{
    invtest::ScopedClock clock(QDate(2025, 6, 2), QTime(16, 45, 12));
    const QString backup = prepare();
    for (int day : {3, 4, 5})
        ASSERT_TRUE(QFile::copy(backup, QDir(backupDir()).filePath(QStringLiteral("inventaire_2025-05-0%1_101500.db").arg(day))));
    for (QStringView language : {u"fr", u"ar"}) {
        SCOPED_TRACE(language.toString().toStdString());
        AppState::instance().setCurrentLanguage(language.toString());
        shown.close();
        shown.open(QSize(1280, 720));
        LoginPage *login = attemptLogin(kAdminPassword);
        ASSERT_TRUE(login);
        RecoveryPanel *panel = login->recoveryPanel();
        ASSERT_TRUE(waitFor([panel] { return panel->isVisible() && !panel->isBusy() && !panel->isChecking(); }, kWait));
        QTest::qWait(50);
        auto *scroll = find<QScrollArea>(QStringLiteral("sauv_liste_defilement"));
        ASSERT_TRUE(scroll);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        const QList<QPushButton *> buttons = scroll->widget()->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 4);
        int whole = 0;
        for (QPushButton *button : buttons) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            const QRect row(button->parentWidget()->mapTo(scroll->viewport(), QPoint()), button->parentWidget()->size());
            EXPECT_TRUE(row.left() >= 0 && row.right() < scroll->viewport()->width());
            whole += scroll->viewport()->rect().contains(row) ? 1 : 0;
        }
        EXPECT_GE(whole, 3);
        EXPECT_EQ(invtest::cutLabels(scroll->widget()), QStringList());
        if (const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS"); !dir.isEmpty())
            shown.window()->grab().save(QDir(dir).filePath(QStringLiteral("recuperation_1280x720_%1.png").arg(language)));
    }
}

// Pictures of the login page offering a backup, in French and in Arabic.
TEST_F(LoginRecovery, Screenshots)
{
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    invtest::ScopedClock clock(QDate(2025, 6, 2), QTime(16, 45, 12));
    prepare();
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        AppState::instance().setCurrentLanguage(lang);
        shown.close();
        shown.open(QSize(1100, 900));
        LoginPage *login = attemptLogin(kAdminPassword);
        ASSERT_TRUE(login);
        ASSERT_TRUE(waitFor([login] { return login->recoveryPanel()->isVisible() && !login->recoveryPanel()->isBusy(); },
                            kWait));
        // Looked at again with the checks held: the list while the backups
        // are being checked.
        ASSERT_TRUE(waitFor([login] { return !login->recoveryPanel()->isChecking(); }, kWait));
        {
            login->recoveryPanel()->inspect();
            invtest::WorkerHold hold;
            ASSERT_TRUE(waitFor([login] { return !login->recoveryPanel()->isBusy(); }, kWait));
            QTest::qWait(50);
            EXPECT_TRUE(shown.window()->grab().save(
                QDir(dir).filePath(QStringLiteral("connexion_base_illisible_verification_%1.png").arg(lang))));
        }
        ASSERT_TRUE(waitFor([login] { return !login->recoveryPanel()->isChecking(); }, kWait));
        QTest::qWait(50);
        EXPECT_TRUE(shown.window()->grab().save(QDir(dir).filePath(QStringLiteral("connexion_base_illisible_%1.png").arg(lang))));
        // The confirmation asking for an administrator of the backup.
        QPushButton *restore = login->recoveryPanel()->findChild<QPushButton *>();
        ASSERT_TRUE(restore);
        restore->click();
        ASSERT_TRUE(waitForWidget(QStringLiteral("sauv_admin_utilisateur")));
        QWidget *dialog = find(QStringLiteral("sauv_admin_utilisateur"))->window();
        QTest::qWait(50);
        EXPECT_TRUE(dialog->grab().save(QDir(dir).filePath(QStringLiteral("connexion_restaurer_admin_%1.png").arg(lang))));
        dialog->close();
        ASSERT_TRUE(waitUntilGone(QStringLiteral("sauv_admin_utilisateur")));
    }
}

} // namespace
