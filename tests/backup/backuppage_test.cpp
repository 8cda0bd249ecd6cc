// The backup page driven through its element keys in the application root,
// on the database worker and a backup folder in temporary folders: a backup
// made and listed, a second one in the same second refused, a restore that
// ends with a logout, a refused file. Also writes pictures of the page when
// INVENTAIRE_SCREENSHOTS names a folder.

#include "support/backupfixture.h"
#include "support/scopedclock.h"
#include "support/workerhold.h"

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

#include <optional>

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

    // The backup page of the administrator with its list read and the
    // worker held right behind the listing: no check answers until `hold`
    // is released.
    BackupPage *openBackupPageHeld(std::optional<invtest::WorkerHold> &hold, int width = 1280)
    {
        login(invtest::adminSession());
        shown.open(QSize(width, 720));
        navigateTo(shown.root(), QStringLiteral("/sauvegarde"));
        hold.emplace();
        auto *page = shown.page() ? shown.page()->findChild<BackupPage *>() : nullptr;
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(waitFor([page] { return !page->isLoading(); }));
        }
        return page;
    }

    // The row of a file in the page's table, -1 when it is not listed.
    static int rowOf(BackupPage *page, const QString &name)
    {
        for (int row = 0; row < page->table()->visibleRowCount(); ++row) {
            if (page->table()->cellText(row, 0) == name)
                return row;
        }
        return -1;
    }

    static bool allChecked(BackupPage *page)
    {
        return !page->isChecking()
               && std::all_of(page->checks().cbegin(), page->checks().cend(),
                              [](const std::optional<DatabaseFileCheck> &check) { return check.has_value(); });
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

// The files are listed before any of them is checked, each with its
// restore button and the state "checking"; the restore of a damaged file
// whose check has not answered is refused all the same, with why, and the
// user stays with the data. Then the checks fill in the states and the
// damaged file loses its button.
TEST_F(BackupScreens, ListShowsAtOnceAndARestoreNeverTrustsAMissingCheck)
{
    addCategory(QStringLiteral("AAA"));
    const QString good = QFileInfo(backupNow()).fileName();
    QFile foreign(QDir(backupDir()).filePath(QStringLiteral("clé.db")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray("pas une base").repeated(500));
    foreign.close();
    std::optional<invtest::WorkerHold> hold;
    BackupPage *page = openBackupPageHeld(hold);
    ASSERT_TRUE(page);

    ASSERT_EQ(page->table()->visibleRowCount(), 2);
    EXPECT_EQ(page->table()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString().toUpper(),
              trIn(u"fr", u"sauv_etat").toUpper());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(page->table()->cellText(row, 3), trIn(u"fr", u"sauv_verification_en_cours"));
    EXPECT_TRUE(page->isChecking());
    EXPECT_TRUE(find(QStringLiteral("sauv_restaurer_clé.db")));
    EXPECT_TRUE(find(QStringLiteral("sauv_restaurer_") + good));

    confirmRestoreOf(QStringLiteral("clé.db"));
    ASSERT_TRUE(page->isBusy());
    hold->release();
    ASSERT_TRUE(waitFor([page] { return !page->isBusy() && !page->isLoading(); }, kWait));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"sauv_err_illisible") + QStringLiteral(" (clé.db)"));
    EXPECT_TRUE(currentSession().loggedIn());
    EXPECT_EQ(currentRoute(), QStringLiteral("/sauvegarde"));
    EXPECT_EQ(page->backups().size(), 2); // no safety copy was made
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});

    ASSERT_TRUE(waitFor([page] { return allChecked(page); }, kWait));
    EXPECT_EQ(page->table()->cellText(rowOf(page, good), 3), trIn(u"fr", u"sauv_etat_utilisable"));
    EXPECT_EQ(page->table()->cellText(rowOf(page, QStringLiteral("clé.db")), 3), trIn(u"fr", u"sauv_etat_illisible"));
    EXPECT_FALSE(find(QStringLiteral("sauv_restaurer_clé.db")));
    EXPECT_TRUE(find(QStringLiteral("sauv_restaurer_") + good));
}

// A backup made on the page is listed with the others at once; the files
// already checked keep their state, the new one is checked in its turn.
TEST_F(BackupScreens, ANewBackupIsCheckedInItsTurnAndTheOthersKeepTheirState)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QString first = QFileInfo(backupNow()).fileName();
    BackupPage *page = openBackupPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([page] { return allChecked(page); }, kWait));
    EXPECT_EQ(page->table()->cellText(0, 3), trIn(u"fr", u"sauv_etat_utilisable"));

    clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 5, 0), Qt::UTC));
    click(QStringLiteral("sauv_sauvegarder"));
    ASSERT_TRUE(waitFor([page] { return !page->isBusy() && !page->isLoading(); }, kWait));
    ASSERT_EQ(page->table()->visibleRowCount(), 2);
    const int kept = rowOf(page, first);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(page->checks()[kept], DatabaseFileCheck::Usable);
    ASSERT_TRUE(waitFor([page] { return allChecked(page); }, kWait));
    EXPECT_EQ(page->table()->cellText(1 - kept, 3), trIn(u"fr", u"sauv_etat_utilisable"));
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
    // A copy damaged half-way, between the second and the third.
    {
        QFile source(QDir(backupDir()).filePath(QStringLiteral("inventaire_2025-06-01_093000.db")));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile damaged(QDir(backupDir()).filePath(QStringLiteral("copie_usb.db")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(source.read(source.size() / 2));
        damaged.close();
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        damaged.setFileTime(QDateTime(QDate(2025, 6, 2), QTime(9, 0, 0), Qt::UTC).toLocalTime(),
                            QFileDevice::FileModificationTime);
    }
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        AppState::instance().setCurrentLanguage(lang);
        std::optional<invtest::WorkerHold> hold;
        BackupPage *page = openBackupPageHeld(hold);
        ASSERT_TRUE(page);
        QTest::qWait(50);
        EXPECT_TRUE(shown.window()->grab().save(
            QDir(dir).filePath(QStringLiteral("sauvegarde_verification_%1.png").arg(lang))));
        hold->release();
        ASSERT_TRUE(waitFor([page] { return allChecked(page); }, kWait));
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
