#pragma once

// Fixture of the backup tests: the database worker on a fresh file (as the
// screen tests have it), the backups in a temporary folder of their own and
// a root window for the screens, with helpers that write and read a
// category (the smallest visible change of the data), make a backup, and
// confirm the restore of a listed file.

#include "support/pagetesting.h"
#include "support/rootwindow.h"
#include "support/scopedclock.h"

#include "backup/backup.h"
#include "data/database.h"

#include <QTemporaryDir>

namespace invtest {

class BackupFixture : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        inv::setBackupFolder(m_backups.path());
        // As the program has it: the copy before an upgrade beside the backups.
        inv::DatabaseSettings settings = inv::databaseSettings();
        settings.upgradeCopyFolder = [] { return inv::backupFolder(); };
        inv::configureDatabase(std::move(settings));
    }
    void TearDown() override
    {
        shown.close();
        inv::setCopyStep({});
        inv::setBackupFolder({});
        PageTest::TearDown();
    }

    QString backupDir() const { return m_backups.path(); }

    static void addCategory(const QString &code)
    {
        sync([code](inv::AppDatabase &db) {
            db.execute(u"INSERT INTO categories (nom, code) VALUES (:nom, :code)",
                       {{QStringLiteral("nom"), code}, {QStringLiteral("code"), code}});
        });
    }
    // The codes of the categories, in order.
    static QStringList categories()
    {
        return sync([](inv::AppDatabase &db) {
            QStringList codes;
            for (const inv::TextRow &row : db.queryAll(u"SELECT code FROM categories ORDER BY code"))
                codes.append(row[u"code"]);
            return codes;
        });
    }
    static QString backupNow(QStringView prefix = inv::kUserBackupPrefix)
    {
        const QString name = prefix.toString();
        return sync([name](inv::AppDatabase &db) { return inv::makeBackup(db, name); });
    }

    // A backup holding the category AAA at 09:00:00 (application clock) of
    // 1 June 2025, then BBB added to the current data; the clock stays set
    // while `clock` lives.
    static QString backupThenChange(ScopedClock &clock)
    {
        clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 0, 0), Qt::UTC));
        addCategory(QStringLiteral("AAA"));
        const QString backup = backupNow();
        addCategory(QStringLiteral("BBB"));
        return backup;
    }

    // Clicks the restore button of `fileName`, then the confirmation's;
    // with `administrator`, first types its user name and password into the
    // confirmation (a restore before anyone logs in).
    static void confirmRestoreOf(const QString &fileName,
                                 const std::optional<inv::BackupAdministrator> &administrator = std::nullopt)
    {
        ASSERT_TRUE(waitForWidget(QStringLiteral("sauv_restaurer_") + fileName));
        click(QStringLiteral("sauv_restaurer_") + fileName);
        ASSERT_TRUE(waitForWidget(QStringLiteral("sauv_confirmer")));
        if (administrator) {
            typeInto(QStringLiteral("sauv_admin_utilisateur"), administrator->username);
            typeInto(QStringLiteral("sauv_admin_mot_de_passe"), administrator->password);
        }
        click(QStringLiteral("sauv_confirmer"));
    }

    RootWindow shown;

private:
    QTemporaryDir m_backups;
};

} // namespace invtest
