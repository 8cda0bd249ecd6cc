// Backups and restores on files in temporary folders: the backup's name from
// the application clock, the listing rules, the check that refuses what is
// not a complete database of the application, a restore that keeps a
// safety copy and never leaves a broken database behind, and the
// replacement of a database file that cannot be read.

#include "support/backupfixture.h"
#include "support/scopedclock.h"
#include "support/versiononefile.h"

#include "accounts/users.h"
#include "backup/backup.h"
#include "backup/backupscreening.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/journal.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

using namespace inv;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QStringList namesOf(const QList<BackupFile> &files)
{
    QStringList names;
    for (const BackupFile &file : files)
        names.append(file.name);
    return names;
}

// The fixture, with the file of the database and a restore on the worker.
class Backups : public invtest::BackupFixture
{
protected:
    static QString databaseFile() { return databaseFilePath(); }
    static DbOutcome<QString> restore(const QString &file)
    {
        return runFileSync([file](HeldConnection &held) { return restoreBackup(held, file); });
    }
};

TEST(BackupNames, FollowTheApplicationClockAndSizesRoundUp)
{
    // 22:05:09 UTC is 23:05:09 on the application clock; 23:30 UTC is
    // already the next day there.
    invtest::ScopedClock clock(QDate(2025, 3, 4), QTime(22, 5, 9));
    EXPECT_EQ(backupFileName(kUserBackupPrefix), QStringLiteral("inventaire_2025-03-04_230509.db"));
    clock.set(QDateTime(QDate(2025, 12, 31), QTime(23, 30, 0), Qt::UTC));
    EXPECT_EQ(backupFileName(kSafetyBackupPrefix), QStringLiteral("avant_restauration_2026-01-01_003000.db"));

    const std::pair<qint64, qint64> sizes[] = {{0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {1048576, 1024}};
    for (const auto &[bytes, ko] : sizes)
        EXPECT_EQ(sizeInKo(bytes), ko) << bytes;
}

TEST_F(Backups, BackupIsACompleteDatabaseAndASecondInTheSameSecondFailsLeavingTheFirst)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    addCategory(QStringLiteral("AAA"));
    const QString first = backupNow();
    EXPECT_EQ(first, QDir(backupDir()).filePath(QStringLiteral("inventaire_2025-06-01_090000.db")));
    EXPECT_EQ(checkDatabaseFile(first), DatabaseFileCheck::Usable);
    const QByteArray firstBytes = invtest::fileBytes(first);

    addCategory(QStringLiteral("BBB"));
    const auto second = runSync([](AppDatabase &db) { return makeBackup(db); });
    ASSERT_FALSE(second.ok());
    EXPECT_FALSE(second.errorText().isEmpty());
    EXPECT_EQ(invtest::fileBytes(first), firstBytes);
    EXPECT_EQ(namesOf(listBackups()),
              QStringList{QStringLiteral("inventaire_2025-06-01_090000.db")});
}

TEST_F(Backups, ListingKeepsDbFilesNewestFirstWithLocalTimesAndSizes)
{
    const QDateTime base(QDate(2024, 1, 10), QTime(9, 30, 0)); // local time
    const struct
    {
        const char *name;
        QByteArray bytes;
        int minutesLater;
    } files[] = {
        {"un_octet.db", QByteArray(1, 'x'), 20},
        {"vide.db", QByteArray(), 10},
        {"grand.db", QByteArray(1025, 'x'), 30},
        {"notes.txt", QByteArray("texte"), 40},
        {"grand.db-journal", QByteArray(10, 'x'), 50},
    };
    for (const auto &f : files) {
        const QString path = QDir(backupDir()).filePath(QString::fromLatin1(f.name));
        writeFile(path, f.bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(60 * f.minutesLater), QFileDevice::FileModificationTime));
    }
    const QList<BackupFile> listed = listBackups();
    EXPECT_EQ(namesOf(listed), (QStringList{QStringLiteral("grand.db"), QStringLiteral("un_octet.db"),
                                            QStringLiteral("vide.db")}));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].modified, base.addSecs(30 * 60)); // the computer's time, not UTC+1
    EXPECT_EQ(listed[0].modified.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(sizeInKo(listed[0].bytes), 2);
    EXPECT_EQ(sizeInKo(listed[1].bytes), 1);
    EXPECT_EQ(sizeInKo(listed[2].bytes), 0);
}

TEST_F(Backups, FolderThatCannotBeCreatedGivesTheErrorAndNoFile)
{
    // A plain file where the folder should be: it cannot be created.
    const QString blocked = QDir(backupDir()).filePath(QStringLiteral("fichier"));
    writeFile(blocked, "x");
    setBackupFolder(blocked + QStringLiteral("/sauvegardes"));
    const auto made = runSync([](AppDatabase &db) { return makeBackup(db); });
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.errorText().contains(QStringLiteral("sauvegardes"))) << made.errorText().toStdString();
    EXPECT_THROW(listBackups(), DatabaseError);
}

TEST_F(Backups, RestoreKeepsASafetyCopyRemovesStaleJournalsAndTheNextReadSeesTheBackup)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QString backup = backupThenChange(clock);
    clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 0, 5), Qt::UTC));
    // Journal files of the replaced database: SQLite must never apply them
    // to the restored file.
    writeFile(databaseFile() + QStringLiteral("-journal"), QByteArray(512, '\0'));
    writeFile(databaseFile() + QStringLiteral("-shm"), QByteArray(64, 's'));

    const DbOutcome<QString> restored = restore(backup);
    ASSERT_TRUE(restored.ok()) << restored.errorText().toStdString();
    EXPECT_EQ(QFileInfo(restored.value()).fileName(), QStringLiteral("avant_restauration_2025-06-01_090005.db"));
    EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-shm")));
    EXPECT_EQ(QDir(QFileInfo(databaseFile()).path()).entryList(QDir::Files), QStringList{QStringLiteral("database.db")});

    // The next statement opens the restored file.
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
    const QStringList listed = namesOf(listBackups());
    EXPECT_TRUE(listed.contains(QStringLiteral("avant_restauration_2025-06-01_090005.db"))) << listed.join(u' ').toStdString();
    EXPECT_TRUE(listed.contains(QFileInfo(backup).fileName())); // the backup stays
    // The safety copy holds the data the restore replaced.
    EXPECT_EQ(checkDatabaseFile(restored.value()), DatabaseFileCheck::Usable);
    const DbOutcome<QString> back = restore(restored.value());
    ASSERT_FALSE(back.ok()); // a second safety copy in the same second
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
}

TEST_F(Backups, AFirstVersionBackupRestoresAndIsUpgradedAfterItsOwnCopy)
{
    if (schemaVersion() < 2)
        GTEST_SKIP() << "the schema has a single step";
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    addCategory(QStringLiteral("AAA"));
    const QString old = QDir(backupDir()).filePath(QStringLiteral("ancienne.db"));
    ASSERT_TRUE(QFile::copy(invtest::versionOneFixture(), old));
    const auto rows = invtest::versionOneRows(old);
    EXPECT_EQ(checkDatabaseFile(old), DatabaseFileCheck::Usable);

    const DbOutcome<QString> restored = restore(old);
    ASSERT_TRUE(restored.ok()) << restored.errorText().toStdString();
    // The next statement opens the restored file and brings it up to date,
    // after a copy of it as it came.
    EXPECT_EQ(sync([](AppDatabase &db) { return db.queryScalar(u"PRAGMA user_version"); }),
              std::optional<QString>(QString::number(schemaVersion())));
    EXPECT_EQ(invtest::versionOneRows(databaseFile()), rows);
    const QString copy = QDir(backupDir()).filePath(QStringLiteral("avant_mise_a_jour_v1_2025-06-01_090000.db"));
    ASSERT_TRUE(QFileInfo::exists(copy)) << namesOf(listBackups()).join(u' ').toStdString();
    EXPECT_EQ(invtest::versionOneRows(copy), rows);
    EXPECT_EQ(invtest::fileBytes(old), invtest::fileBytes(invtest::versionOneFixture())); // the backup itself untouched
}

TEST_F(Backups, FilesThatAreNotCompleteDatabasesOfTheApplicationAreRefusedBeforeAnythingChanges)
{
    addCategory(QStringLiteral("AAA"));
    const QString good = backupNow();
    const QByteArray goodBytes = invtest::fileBytes(good);
    const QDir dir(backupDir());

    writeFile(dir.filePath(QStringLiteral("texte.db")), QByteArray("Ceci n'est pas une base de données.").repeated(200));
    writeFile(dir.filePath(QStringLiteral("tronquee.db")), goodBytes.left(goodBytes.size() / 2));
    writeFile(dir.filePath(QStringLiteral("entete.db")), goodBytes.left(100));
    writeFile(dir.filePath(QStringLiteral("vide.db")), QByteArray());
    {
        // Another program's SQLite file, and a file of a newer version.
        QFile::copy(good, dir.filePath(QStringLiteral("recente.db")));
        auto newer = Connection::open(dir.filePath(QStringLiteral("recente.db")), false);
        AppDatabase(*newer, Session{}).execute(QStringLiteral("PRAGMA user_version = ") + QString::number(schemaVersion() + 1));
        auto foreign = Connection::open(dir.filePath(QStringLiteral("etrangere.db")));
        AppDatabase(*foreign, Session{}).execute(u"CREATE TABLE notes (id INTEGER PRIMARY KEY, texte TEXT)");
        auto partial = Connection::open(dir.filePath(QStringLiteral("partielle.db")));
        AppDatabase(*partial, Session{}).execute(u"CREATE TABLE categories (id INTEGER PRIMARY KEY)");
        AppDatabase(*partial, Session{}).execute(u"PRAGMA user_version = 1");
    }
    const struct
    {
        const char *name;
        DatabaseFileCheck check;
        const char *key;
    } cases[] = {
        {"texte.db", DatabaseFileCheck::Unreadable, "sauv_err_illisible"},
        {"tronquee.db", DatabaseFileCheck::Unreadable, "sauv_err_illisible"},
        {"entete.db", DatabaseFileCheck::Unreadable, "sauv_err_illisible"},
        {"vide.db", DatabaseFileCheck::Foreign, "sauv_err_etrangere"},
        {"etrangere.db", DatabaseFileCheck::Foreign, "sauv_err_etrangere"},
        {"partielle.db", DatabaseFileCheck::Foreign, "sauv_err_etrangere"},
        {"recente.db", DatabaseFileCheck::Newer, "sauv_err_version"},
        {"absente.db", DatabaseFileCheck::Missing, "sauv_err_introuvable"},
    };
    const QByteArray current = invtest::fileBytes(databaseFile());
    const QStringList before = namesOf(listBackups());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(checkDatabaseFile(path), c.check);
        const DbOutcome<QString> refused = restore(path);
        ASSERT_FALSE(refused.ok());
        ASSERT_EQ(refused.failure().kind, DbFailure::Kind::Refused);
        EXPECT_EQ(refused.failure().refusal.messageKey, QString::fromLatin1(c.key));
        EXPECT_EQ(namesOf(listBackups()), before); // not even a safety copy
        EXPECT_EQ(invtest::fileBytes(databaseFile()), current);
        EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
    }
}

// Files SQLite reads when opened read-only but refuses to use as the
// database: a CHECK that names no column (refused in a file opened
// read-write) and a header naming a newer way of writing the file (read
// only, every save would fail). The restore checks its copy as the database
// is opened, before anything changes.
TEST_F(Backups, FilesThatCannotBeTheDatabaseAreRefusedFromTheirCopyBeforeAnythingChanges)
{
    addCategory(QStringLiteral("AAA"));
    const QString good = backupNow();
    const QDir dir(backupDir());
    const QString unknownColumn = dir.filePath(QStringLiteral("contrainte.db"));
    ASSERT_TRUE(QFile::copy(good, unknownColumn));
    {
        auto file = Connection::open(unknownColumn, false);
        AppDatabase db(*file, Session{});
        db.execute(u"PRAGMA writable_schema = ON");
        db.execute(u"UPDATE sqlite_master SET sql = replace(sql, 'CHECK (quantite > 0)', 'CHECK (quantiue > 0)') "
                   u"WHERE name = 'achats_details'");
        ASSERT_EQ(db.queryScalar(u"SELECT instr(sql, 'quantiue') > 0 FROM sqlite_master WHERE name = 'achats_details'"),
                  QStringLiteral("1"));
    }
    const QString readOnlyFormat = dir.filePath(QStringLiteral("lecture_seule.db"));
    {
        QByteArray bytes = invtest::fileBytes(good);
        bytes[18] = 3; // the file format's write version
        writeFile(readOnlyFormat, bytes);
    }

    const QByteArray current = invtest::fileBytes(databaseFile());
    const QStringList before = namesOf(listBackups());
    for (const QString &file : {unknownColumn, readOnlyFormat}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(checkDatabaseCopy(file), DatabaseFileCheck::Unreadable);
        const DbOutcome<QString> refused = restore(file);
        ASSERT_FALSE(refused.ok());
        ASSERT_EQ(refused.failure().kind, DbFailure::Kind::Refused);
        EXPECT_EQ(refused.failure().refusal.messageKey, QStringLiteral("sauv_err_illisible"));
        EXPECT_EQ(namesOf(listBackups()), before); // not even a safety copy
        EXPECT_EQ(invtest::fileBytes(databaseFile()), current);
        EXPECT_EQ(QDir(QFileInfo(databaseFile()).path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("database.db")});
        EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
    }
}

TEST_F(Backups, CopyThatFailsHalfWayLeavesTheCurrentDatabaseWhole)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QString backup = backupThenChange(clock);
    const QByteArray current = invtest::fileBytes(databaseFile());

    const struct
    {
        const char *name;
        CopyStep step;
    } failures[] = {
        {"the copy reports a failure", [](QIODevice &from, QIODevice &to) {
             to.write(from.read(from.size() / 2));
             return false;
         }},
        {"the copy stops short without saying so", [](QIODevice &from, QIODevice &to) {
             to.write(from.read(from.size() / 2));
             return true;
         }},
    };
    int second = 1;
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 0, second++), Qt::UTC));
        setCopyStep(f.step);
        const DbOutcome<QString> failed = restore(backup);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.failure().kind, DbFailure::Kind::Database);
        EXPECT_EQ(invtest::fileBytes(databaseFile()), current);
        // No half-written temporary file is left beside the database.
        EXPECT_EQ(QDir(QFileInfo(databaseFile()).path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("database.db")});
        EXPECT_EQ(categories(), (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB")}));
    }
}

// Backups checked off the interface thread: those that pass are reported in
// the order given, each file counts in the progress, and once stopped
// nothing more is reported, whatever the thread still had under way.
TEST_F(Backups, ScreeningReportsThePassingFilesInOrderAndNothingOnceStopped)
{
    addCategory(QStringLiteral("AAA"));
    const QString newest = backupNow(u"recente");
    const QString oldest = backupNow(u"ancienne");
    const QByteArray goodBytes = invtest::fileBytes(newest);
    const QDir dir(backupDir());
    writeFile(dir.filePath(QStringLiteral("texte.db")), QByteArray("pas une base").repeated(300));
    writeFile(dir.filePath(QStringLiteral("tronquee.db")), goodBytes.left(goodBytes.size() / 2));
    const auto file = [&](const QString &path) {
        return BackupFile{QFileInfo(path).fileName(), path, QFileInfo(path).lastModified(), QFileInfo(path).size()};
    };
    const QList<BackupFile> files{file(newest), file(dir.filePath(QStringLiteral("texte.db"))),
                                  file(dir.filePath(QStringLiteral("tronquee.db"))), file(oldest)};

    {
        BackupScreening screening(files);
        QStringList passed;
        QList<std::pair<int, int>> progress;
        int finished = 0;
        QObject::connect(&screening, &BackupScreening::passed, [&](const BackupFile &f) { passed.append(f.name); });
        QObject::connect(&screening, &BackupScreening::progressed,
                         [&](int checked, int total) { progress.append({checked, total}); });
        QObject::connect(&screening, &BackupScreening::finished, [&] { ++finished; });
        screening.start();
        ASSERT_TRUE(waitFor([&] { return finished > 0; }, 20000));
        EXPECT_EQ(passed, (QStringList{QFileInfo(newest).fileName(), QFileInfo(oldest).fileName()}));
        EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(screening.isRunning());
        EXPECT_TRUE(screening.remaining().isEmpty());
    }
    {
        BackupScreening screening(files);
        QStringList passed;
        int finished = 0;
        QObject::connect(&screening, &BackupScreening::passed, [&](const BackupFile &f) { passed.append(f.name); });
        QObject::connect(&screening, &BackupScreening::finished, [&] { ++finished; });
        screening.start();
        screening.stop();
        EXPECT_FALSE(screening.isRunning());
        EXPECT_EQ(finished, 1);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(passed.isEmpty());
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(screening.remaining().size(), 4);
    }
    // A check given up before it starts reads nothing and says so.
    const std::atomic<bool> stopped{true};
    EXPECT_FALSE(checkDatabaseFile(newest, stopped).has_value());
    const std::atomic<bool> going{false};
    EXPECT_EQ(checkDatabaseFile(newest, going), DatabaseFileCheck::Usable);
}

// The journal's actions and labels in order, and whether its chain holds.
std::pair<QStringList, bool> journalOf(AppDatabase &db)
{
    QStringList entries;
    for (const TextRow &row : db.queryAll(u"SELECT action, libelle FROM journal ORDER BY id"))
        entries.append(row[u"action"] + u' ' + row[u"libelle"]);
    return {entries, verifyJournal(db).intact()};
}

TEST_F(Backups, ABackupHoldsTheJournalAndARestoreAppendsItselfToTheRestoredOne)
{
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QString first = QFileInfo(backupNow()).fileName();
    clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 0, 1), Qt::UTC));
    const QString second = backupNow(); // holds the first backup's entry
    clock.set(QDateTime(QDate(2025, 6, 1), QTime(8, 0, 2), Qt::UTC));
    const QString third = QFileInfo(backupNow()).fileName();
    const QString secondName = QFileInfo(second).fileName();

    const DbOutcome<QString> restored = restore(second);
    ASSERT_TRUE(restored.ok()) << restored.errorText().toStdString();
    const auto [entries, intact] = sync([](AppDatabase &db) { return journalOf(db); });
    EXPECT_EQ(entries, (QStringList{QStringLiteral("sauvegarde ") + first, QStringLiteral("restauration ") + secondName}));
    EXPECT_TRUE(intact);
    // The safety copy holds the journal the restore replaced.
    const std::unique_ptr<Connection> safety = Connection::openReadOnly(restored.value());
    AppDatabase replaced(*safety, Session{});
    EXPECT_EQ(journalOf(replaced).first,
              (QStringList{QStringLiteral("sauvegarde ") + first, QStringLiteral("sauvegarde ") + secondName,
                           QStringLiteral("sauvegarde ") + third}));
}

TEST_F(Backups, OnlyADatabaseThatCannotBeReadIsReplacedAndOnlyForAnAdministratorOfTheBackup)
{
    addCategory(QStringLiteral("AAA"));
    sync([](AppDatabase &db) { createUser(db, QStringLiteral("agent"), QStringLiteral("1234"), QStringLiteral("user"), false); });
    const QString backup = backupNow();
    const auto replace = [&](const QString &username, const QString &password) {
        return runFileSync([backup, username, password](HeldConnection &held) {
            return replaceDamagedDatabase(held, backup, BackupAdministrator{username, password});
        });
    };

    // A readable database is never replaced this way.
    addCategory(QStringLiteral("BBB"));
    EXPECT_FALSE(sync([](AppDatabase &) { return inspectDatabaseFile(); }).damaged);
    const DbOutcome<QString> refused = replace(QStringLiteral("admin"), invtest::kAdminPassword);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().refusal.messageKey, QStringLiteral("sauv_err_base_lisible"));
    EXPECT_EQ(categories(), (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB")}));

    // Damaged: its pages overwritten after the header.
    closeDatabase();
    DatabaseWorker::instance().drain();
    QByteArray damaged = invtest::fileBytes(databaseFile());
    damaged.replace(100, damaged.size() - 100, QByteArray(damaged.size() - 100, '\x5A'));
    writeFile(databaseFile(), damaged);
    const auto failedRead = runSync([](AppDatabase &db) { return db.queryAll(u"SELECT * FROM categories"); });
    ASSERT_FALSE(failedRead.ok());

    const DamagedDatabase seen = runFileSync([](HeldConnection &) { return inspectDatabaseFile(); }).value();
    EXPECT_TRUE(seen.damaged);
    EXPECT_EQ(seen.databasePath, databaseFile());
    EXPECT_EQ(seen.backupFolder, backupDir());
    EXPECT_EQ(namesOf(seen.usableBackups), QStringList{QFileInfo(backup).fileName()});

    // Nobody is logged in: only an administrator's account of the backup,
    // with its password, lets it replace the file. Anything else changes
    // nothing and leaves no copy behind.
    const struct
    {
        const char *username;
        QString password;
    } strangers[] = {
        {"admin", QStringLiteral("faux")},
        {"inconnu", invtest::kAdminPassword},
        {"agent", QStringLiteral("1234")}, // right password, not an administrator
        {"", QString()},
    };
    const QStringList before = QDir(QFileInfo(databaseFile()).path()).entryList(QDir::Files);
    for (const auto &stranger : strangers) {
        const DbOutcome<QString> outcome = replace(QString::fromUtf8(stranger.username), stranger.password);
        ASSERT_FALSE(outcome.ok()) << stranger.username;
        EXPECT_EQ(outcome.failure().refusal.messageKey, QStringLiteral("sauv_err_admin_sauvegarde")) << stranger.username;
        EXPECT_EQ(invtest::fileBytes(databaseFile()), damaged) << stranger.username;
        EXPECT_EQ(QDir(QFileInfo(databaseFile()).path()).entryList(QDir::Files), before) << stranger.username;
    }

    // A journal of the damaged file (zeroed: not one SQLite would apply)
    // goes aside with it. The user name is matched as at the login.
    writeFile(databaseFile() + QStringLiteral("-journal"), QByteArray(512, '\0'));
    const DbOutcome<QString> replaced = replace(QStringLiteral(" ADMIN "), invtest::kAdminPassword);
    ASSERT_TRUE(replaced.ok()) << replaced.errorText().toStdString();
    // The damaged file and its journal are kept aside, untouched.
    EXPECT_EQ(invtest::fileBytes(replaced.value()), damaged);
    EXPECT_EQ(invtest::fileBytes(replaced.value() + QStringLiteral("-journal")), QByteArray(512, '\0'));
    EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-journal")));
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
    EXPECT_TRUE(QFileInfo::exists(backup));
    // The restore from the login page is journaled under the name typed.
    const TextRow entry = *sync([](AppDatabase &db) {
        return db.queryOne(u"SELECT action, utilisateur, libelle FROM journal ORDER BY id DESC LIMIT 1");
    });
    EXPECT_EQ(entry[u"action"], QStringLiteral("restauration"));
    EXPECT_EQ(entry[u"utilisateur"], QStringLiteral("ADMIN"));
    EXPECT_EQ(entry[u"libelle"], QFileInfo(backup).fileName());
}

// The administrator named to replace a damaged file is held to the same
// wait as a login after repeated failures: the damaged file cannot count
// them, the running program does.
TEST_F(Backups, NamingTheAdministratorOfABackupIsSlowedDownAsTheLoginIs)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    invtest::ScopedClock clock(start);
    const QString backup = backupNow();
    closeDatabase();
    DatabaseWorker::instance().drain();
    QByteArray damaged = invtest::fileBytes(databaseFile());
    damaged.replace(100, damaged.size() - 100, QByteArray(damaged.size() - 100, '\x5A'));
    writeFile(databaseFile(), damaged);

    struct Case
    {
        int at; // seconds after the start
        QString password;
        const char *key; // "" for the replacement done
    };
    const QString wrong = QStringLiteral("faux");
    const Case cases[] = {
        {0, wrong, "sauv_err_admin_sauvegarde"}, {0, wrong, "sauv_err_admin_sauvegarde"},
        {0, wrong, "sauv_err_admin_sauvegarde"}, {0, wrong, "sauv_err_admin_sauvegarde"},
        {0, wrong, "sauv_err_admin_sauvegarde"}, // the fifth: 2 s to wait
        {1, invtest::kAdminPassword, "login_bloque"},
        {2, invtest::kAdminPassword, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        clock.set(start.addSecs(c.at));
        const DbOutcome<QString> outcome = runFileSync([backup, password = c.password](HeldConnection &held) {
            return replaceDamagedDatabase(held, backup, BackupAdministrator{QStringLiteral("admin"), password});
        });
        if (!*c.key) {
            EXPECT_TRUE(outcome.ok()) << outcome.errorText().toStdString();
            continue;
        }
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.failure().refusal.messageKey, QString::fromLatin1(c.key));
        EXPECT_EQ(invtest::fileBytes(databaseFile()), damaged);
    }
}

TEST_F(Backups, CopiesLeftByAKilledRestoreGoAtTheNextOpeningAndOnlyThey)
{
    const QDir folder = QFileInfo(databaseFile()).dir();
    const QString held = folder.filePath(QStringLiteral("database.db.HeLd42"));
    const QStringList leftovers = {QStringLiteral("database.db.AbCdEf"), QStringLiteral("database.db.AbCdEf-journal"),
                                   QStringLiteral("database.db.x1Y2z3-wal"), QStringLiteral("database.db.x1Y2z3-shm")};
    const QStringList others = {QStringLiteral("database.db.AbCdE"),       QStringLiteral("database.db.AbCdEfG"),
                                QStringLiteral("database.db.Ab-dEf"),      QStringLiteral("inventaire.db.AbCdEf"),
                                QStringLiteral("database_endommagee_2025-06-01_090000.db"),
                                QStringLiteral("notes.txt"),               QStringLiteral("database.db.HeLd42-journal")};
    closeDatabase();
    DatabaseWorker::instance().drain();
    for (const QString &name : leftovers + others)
        writeFile(folder.filePath(name), QByteArray(64, 'x'));
    // A restore under way in another program holds its copy (and the
    // copy's journal) until it is renamed over the database.
    QFile copy(held);
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    holdRestoreCopy(copy.handle());

    addCategory(QStringLiteral("AAA")); // opens the database again
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
    for (const QString &name : others + QStringList{QFileInfo(held).fileName()})
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});

    // Once its program is gone, the copy goes at the next opening too.
    copy.close();
    closeDatabase();
    DatabaseWorker::instance().drain();
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_FALSE(QFileInfo::exists(held + QStringLiteral("-journal")));
}

#ifdef Q_OS_LINUX
TEST_F(Backups, DataFolderDatabaseAndBackupsAreTheUsersAlone)
{
    const QString folder = QFileInfo(databaseFile()).path();
    // An older installation left them readable by everybody: the next
    // opening closes them.
    closeDatabase();
    DatabaseWorker::instance().drain();
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                      | QFile::ExeGroup);
    QFile::setPermissions(databaseFile(), QFile::permissions(databaseFile()) | QFile::ReadOther | QFile::ReadGroup);
    invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(8, 0, 0));
    const QString backup = backupThenChange(clock);
    const DbOutcome<QString> restored = restore(backup);
    ASSERT_TRUE(restored.ok()) << restored.errorText().toStdString();
    EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});

    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const struct
    {
        QString path;
        QFile::Permissions mode;
    } files[] = {
        {folder, owner | QFile::ExeOwner | QFile::ExeUser},
        {databaseFile(), owner}, // the restored file, as the one it replaced
        {backup, owner},
        {restored.value(), owner}, // the safety backup
    };
    for (const auto &file : files)
        EXPECT_EQ(QFile::permissions(file.path), file.mode) << file.path.toStdString();
}
#endif

} // namespace
