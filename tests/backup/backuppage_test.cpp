// The backup page driven through its element keys in the application root,
// on the database worker and a backup folder in temporary folders: a backup
// made and listed, a second one in the same second refused, a restore that
// ends with a logout, a refused file. Also writes pictures of the page when
// INVENTAIRE_SCREENSHOTS names a folder.

#include "support/backupfixture.h"
#include "support/scopedclock.h"

#include "backup/backup.h"
#include "backup/backuppage.h"
#include "common/datatablecard.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "frame/navigation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace inv;

namespace {

constexpr int kWait = 20000; // bcrypt and integrity checks on a loaded machine

class BackupScreens : public invtest::BackupFixture
{
protected:
    // The backup page of the administrator, once its list is read.
    BackupPage *openBackupPage(int width = 1280)
    {
        login(invtest::adminSession());
        shown.open(QSize(width, 720));
        navigateTo(shown.root(), QStringLiteral("/sauvegarde"));
        auto *page = shown.page() ? shown.page()->findChild<BackupPage *>() : nullptr;
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(waitFor([page] { return !page->isLoading(); }));
        }
        return page;
    }
};

TEST_F(BackupScreens, BackupIsMadeOnTheWorkerListedAndASecondInTheSameSecondIsRefused)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    BackupPage *page = openBackupPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->table()->visibleRowCount(), 0);
    EXPECT_EQ(find<QLabel>(QStringLiteral("sauv_aide"))->text(), trIn(u"fr", u"sauv_aide"));
    EXPECT_EQ(page->backupButton()->text(), trIn(u"fr", u"sauv_sauvegarder").toUpper());

    click(QStringLiteral("sauv_sauvegarder"));
    // While the job runs: the button is disabled and the progress shown.
    EXPECT_TRUE(page->isBusy());
    EXPECT_FALSE(page->backupButton()->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("sauv_progression")));
    ASSERT_TRUE(waitFor([page] { return !page->isBusy() && !page->isLoading(); }));
    const QString path = QDir(backupDir()).filePath(QStringLiteral("inventaire_2025-06-01_090000.db"));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"sauv_ok") + QStringLiteral(" : ") + QDir::toNativeSeparators(path));
    EXPECT_TRUE(page->backupButton()->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("sauv_progression")));
    ASSERT_EQ(page->table()->visibleRowCount(), 1);
    EXPECT_EQ(page->table()->cellText(0, 0), QStringLiteral("inventaire_2025-06-01_090000.db"));
    EXPECT_EQ(page->table()->cellText(0, 2), isolateLtr(QString::number(sizeInKo(QFileInfo(path).size())) + QStringLiteral(" Ko")));

    click(QStringLiteral("sauv_sauvegarder"));
    ASSERT_TRUE(waitFor([page] { return !page->isBusy(); }));
    EXPECT_TRUE(currentMessage().startsWith(trIn(u"fr", u"erreur_db"))) << currentMessage().toStdString();
    EXPECT_GT(currentMessage().size(), trIn(u"fr", u"erreur_db").size());
    EXPECT_EQ(page->table()->visibleRowCount(), 1);
}

TEST_F(BackupScreens, ConfirmedRestoreLogsOutAndTheNextLoginReadsTheBackup)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QString backup = backupThenChange(clock);
    clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 1, 0), Qt::UTC));
    BackupPage *page = openBackupPage();
    ASSERT_TRUE(page);

    // Cancelled: nothing happens.
    click(QStringLiteral("sauv_restaurer_") + QFileInfo(backup).fileName());
    ASSERT_TRUE(waitForWidget(QStringLiteral("dialogue_confirmation")));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("confirmation_texte"))->text().contains(QFileInfo(backup).fileName()));
    click(QStringLiteral("annuler_suppression"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_confirmation")));
    EXPECT_EQ(listBackups().size(), 1);

    confirmRestoreOf(QFileInfo(backup).fileName());
    ASSERT_TRUE(waitFor([this] { return shown.page() && shown.page()->objectName() == u"page_login"; }, kWait));
    EXPECT_FALSE(currentSession().loggedIn());
    EXPECT_EQ(historyDepth(), 1);
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"sauv_restauree"));
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
    EXPECT_TRUE(QFileInfo::exists(QDir(backupDir()).filePath(QStringLiteral("avant_restauration_2025-06-01_090100.db"))));
}

TEST_F(BackupScreens, RefusedFileShowsWhyAndTheUserStaysWithTheData)
{
    addCategory(QStringLiteral("AAA"));
    QFile foreign(QDir(backupDir()).filePath(QStringLiteral("clé.db")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray("pas une base").repeated(500));
    foreign.close();
    BackupPage *page = openBackupPage();
    ASSERT_TRUE(page);

    confirmRestoreOf(QStringLiteral("clé.db"));
    ASSERT_TRUE(waitFor([page] { return !page->isBusy() && !page->isLoading(); }, kWait));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"sauv_err_illisible") + QStringLiteral(" (clé.db)"));
    EXPECT_TRUE(currentSession().loggedIn());
    EXPECT_EQ(currentRoute(), QStringLiteral("/sauvegarde"));
    EXPECT_EQ(page->backups().size(), 1); // no safety copy was made
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
}

// Pictures of the backup page and of its confirmation, in French and in
// Arabic.
TEST_F(BackupScreens, Screenshots)
{
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    for (const QDateTime &when : {QDateTime(QDate(2025, 6, 1), QTime(8, 0, 0), Qt::UTC),
                                  QDateTime(QDate(2025, 6, 1), QTime(8, 30, 0), Qt::UTC),
                                  QDateTime(QDate(2025, 6, 2), QTime(16, 45, 12), Qt::UTC)}) {
        clock.set(when);
        QFile file(backupNow());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when.toLocalTime(), QFileDevice::FileModificationTime);
    }
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        AppState::instance().setCurrentLanguage(lang);
        ASSERT_TRUE(openBackupPage());
        QTest::qWait(50);
        EXPECT_TRUE(shown.window()->grab().save(QDir(dir).filePath(QStringLiteral("sauvegarde_%1.png").arg(lang))));
        click(QStringLiteral("sauv_restaurer_inventaire_2025-06-02_174512.db"));
        ASSERT_TRUE(waitForWidget(QStringLiteral("dialogue_confirmation")));
        QTest::qWait(50);
        EXPECT_TRUE(find(QStringLiteral("dialogue_confirmation"))
                        ->grab()
                        .save(QDir(dir).filePath(QStringLiteral("sauvegarde_confirmation_%1.png").arg(lang))));
        click(QStringLiteral("annuler_suppression"));
        waitUntilGone(QStringLiteral("dialogue_confirmation"));
        shown.close();
        endSession();
    }
}

} // namespace
