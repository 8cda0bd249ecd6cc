#include "backup/backup.h"

#include "core/formatting.h"
#include "data/accesschecks.h"
#include "data/connection.h"
#include "data/credentials.h"
#include "data/database.h"
#include "data/journal.h"
#include "data/schema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inv {

namespace {

constexpr QStringView kBackupSubfolder = u"Inventaire NORDAVEL/sauvegardes";
const QString kBackupSuffix = QStringLiteral(".db");
const QString kDamagedPrefix = QStringLiteral("database_endommagee");
const std::array<QString, 3> kJournalSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
constexpr qint64 kCopyChunk = 1 << 20;

QMutex g_mutex;
QString g_folder;  // set by tests; empty: the Documents folder
CopyStep g_copyStep; // set by tests; empty: plainCopy

bool plainCopy(QIODevice &from, QIODevice &to)
{
    QByteArray chunk;
    while (!from.atEnd()) {
        chunk = from.read(kCopyChunk);
        if (chunk.isEmpty() || to.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

CopyStep copyStep()
{
    QMutexLocker lock(&g_mutex);
    return g_copyStep ? g_copyStep : CopyStep(plainCopy);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void refuse(DatabaseFileCheck check, const QString &file)
{
    if (check != DatabaseFileCheck::Usable)
        throw ActionRefused(ActionResult::failure(refusalKey(check), QStringLiteral(" (") + QFileInfo(file).fileName() + u')'));
}

// Refuses a file that cannot replace the database, before anything changes.
void refuseUnusable(const QString &file)
{
    refuse(checkDatabaseFile(file), file);
}

// Renames `from` over `to` in one step, runs `renamed`, then makes the new
// name durable (the folder flushed).
void renameDurably(const QString &from, const QString &to, const std::function<void()> &renamed)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DatabaseError(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" : ") + shown(to));
    renamed();
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The file of a restore, copied into a temporary file beside the database,
// flushed to disk and checked again there as the database will be opened,
// before anything changes. The copy is removed unless it is put in place.
class PreparedCopy
{
public:
    PreparedCopy(const QString &source, const QString &target)
        : m_target(target), m_file(restoreCopyTemplate(target))
    {
        QFile from(source);
        if (!from.open(QIODevice::ReadOnly))
            throw DatabaseError(from.errorString() + QStringLiteral(" : ") + shown(source));
        if (!m_file.open())
            throw DatabaseError(m_file.errorString() + QStringLiteral(" : ") + shown(m_file.fileName()));
        // Left alone by a program starting meanwhile; removed at the next
        // start when this one is killed before the copy is in place.
        holdRestoreCopy(m_file.handle());
        if (QFileInfo::exists(target))
            m_file.setPermissions(QFile::permissions(target));
        const bool copied = copyStep()(from, m_file);
        if (!copied || !m_file.flush() || m_file.pos() != from.size() || ::fsync(m_file.handle()) != 0) {
            const QString reason = m_file.error() != QFileDevice::NoError ? m_file.errorString() : from.errorString();
            throw DatabaseError(QStringLiteral("Copie interrompue de ") + shown(source)
                                + (reason.isEmpty() ? QString() : QStringLiteral(" : ") + reason));
        }
        const DatabaseFileCheck check = checkDatabaseCopy(m_file.fileName());
        for (const QString &suffix : kJournalSuffixes)
            QFile::remove(m_file.fileName() + suffix);
        refuse(check, source);
    }

    QString path() const { return m_file.fileName(); }

    // Renames the copy over the database file, in one step, and makes the
    // new name durable.
    void placeOver()
    {
        renameDurably(m_file.fileName(), m_target, [this] { m_file.setAutoRemove(false); });
    }

private:
    QString m_target;
    QTemporaryFile m_file;
};

// Creates the empty file `path` for VACUUM INTO to fill, readable and
// writable by its owner alone (on Linux): SQLite would make it readable by
// everybody, and a backup holds the password hashes.
void createPrivateFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

// Removes the journals left beside `databaseFile` by the file it held
// before, so that SQLite cannot apply them to the restored file.
void removeStaleJournals(const QString &databaseFile)
{
    for (const QString &suffix : kJournalSuffixes) {
        const QString journal = databaseFile + suffix;
        if (QFileInfo::exists(journal) && !QFile::remove(journal))
            throw DatabaseError(QStringLiteral("Impossible de supprimer ") + shown(journal));
    }
}

// A free name beside `databaseFile` for the damaged file.
QString asideName(const QString &databaseFile)
{
    const QDir dir = QFileInfo(databaseFile).dir();
    const QString stem = kDamagedPrefix + u'_' + appNow().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString candidate = dir.filePath(stem + kBackupSuffix);
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(candidate + kJournalSuffixes[0]); ++n)
        candidate = dir.filePath(stem + u'_' + QString::number(n) + kBackupSuffix);
    return candidate;
}

// Moves the damaged file and its journals (which belong to it) aside.
void moveAside(const QString &databaseFile, const QString &aside)
{
    for (const QString &suffix : kJournalSuffixes) {
        const QString journal = databaseFile + suffix;
        if (QFileInfo::exists(journal) && !QFile::rename(journal, aside + suffix))
            throw DatabaseError(QStringLiteral("Impossible de déplacer ") + shown(journal));
    }
    if (QFileInfo::exists(databaseFile) && !QFile::rename(databaseFile, aside))
        throw DatabaseError(QStringLiteral("Impossible de déplacer ") + shown(databaseFile));
}

} // namespace

QString backupFolder()
{
    QString folder;
    {
        QMutexLocker lock(&g_mutex);
        folder = g_folder;
    }
    if (folder.isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            throw DatabaseError(QStringLiteral("Dossier Documents introuvable"));
        folder = QDir(documents).filePath(kBackupSubfolder.toString());
    }
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw DatabaseError(QStringLiteral("Impossible de créer le dossier ") + shown(folder));
    return folder;
}

void setBackupFolder(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_folder = folder;
}

QString backupFileName(QStringView prefix)
{
    return prefix.toString() + u'_' + appNow().toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + kBackupSuffix;
}

QString makeBackup(AppDatabase &db, QStringView prefix)
{
    checkAdministrator(db.session());
    const QString path = QDir(backupFolder()).filePath(backupFileName(prefix));
    const bool existed = QFileInfo::exists(path);
    if (!existed)
        createPrivateFile(path);
    try {
        // SQLite writes into the empty file made for it, keeping its mode.
        db.execute(u"VACUUM INTO :fichier", {{QStringLiteral("fichier"), path}});
        // A backup the journal does not name is no backup either.
        if (prefix == kUserBackupPrefix)
            journalEvent(db, {journal::kBackup.toString(), QString(), std::nullopt, QFileInfo(path).fileName()});
    } catch (...) {
        // A copy that stopped half-way is no backup; a file that was
        // already there is not ours to remove.
        if (!existed)
            QFile::remove(path);
        throw;
    }
    return path;
}

qint64 sizeInKo(qint64 bytes)
{
    return (bytes + 1023) / 1024;
}

QList<BackupFile> listBackups()
{
    const QDir dir(backupFolder());
    QList<BackupFile> files;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.fileName().endsWith(kBackupSuffix))
            files.append(BackupFile{info.fileName(), info.filePath(), info.lastModified(), info.size()});
    }
    std::sort(files.begin(), files.end(), [](const BackupFile &a, const BackupFile &b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
    });
    return files;
}

namespace {

// Asks SQLite to give up the statement under way once the flag is set.
int stopRequested(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

enum class Opening { ReadOnly, AsTheDatabase };

std::optional<DatabaseFileCheck> checkFile(const QString &file, const std::atomic<bool> *stop, Opening opening)
{
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        return DatabaseFileCheck::Missing;
    if (info.size() == 0) // SQLite reads an empty file as an empty database
        return DatabaseFileCheck::Foreign;
    try {
        const std::unique_ptr<Connection> connection =
            opening == Opening::ReadOnly ? Connection::openReadOnly(file) : Connection::openQueryOnly(file);
        if (stop)
            sqlite3_progress_handler(connection->handle(), 1000, stopRequested, const_cast<std::atomic<bool> *>(stop));
        AppDatabase db(*connection, Session{});
        if (db.queryScalar(u"PRAGMA integrity_check").value_or(QString()) != QLatin1String("ok"))
            return DatabaseFileCheck::Unreadable;
        // A file SQLite will only read (its header names a newer way of
        // writing it) cannot be the database: every save would fail.
        if (opening == Opening::AsTheDatabase && sqlite3_db_readonly(connection->handle(), "main") == 1)
            return DatabaseFileCheck::Unreadable;
        const int version = db.queryScalar(u"PRAGMA user_version").value_or(QString()).toInt();
        if (version > schemaVersion())
            return DatabaseFileCheck::Newer;
        if (version < 1)
            return DatabaseFileCheck::Foreign;
        QStringList present;
        for (const TextRow &row : db.queryAll(u"SELECT name FROM sqlite_master WHERE type = 'table'"))
            present.append(row[u"name"]);
        for (const QString &table : tablesOfVersion(version)) {
            if (!present.contains(table))
                return DatabaseFileCheck::Foreign;
        }
        if (stop && stop->load())
            return std::nullopt;
        return DatabaseFileCheck::Usable;
    } catch (const DatabaseError &e) {
        if (stop && stop->load())
            return std::nullopt;
        return isDamagedFileError(e) ? DatabaseFileCheck::Unreadable : DatabaseFileCheck::Inaccessible;
    }
}

} // namespace

DatabaseFileCheck checkDatabaseFile(const QString &file)
{
    return *checkFile(file, nullptr, Opening::ReadOnly);
}

DatabaseFileCheck checkDatabaseCopy(const QString &file)
{
    return *checkFile(file, nullptr, Opening::AsTheDatabase);
}

std::optional<DatabaseFileCheck> checkDatabaseFile(const QString &file, const std::atomic<bool> &stop)
{
    if (stop.load())
        return std::nullopt;
    return checkFile(file, &stop, Opening::ReadOnly);
}

namespace {

// What each check found, as the end of its keys: "sauv_etat_" + word in a
// backup list, "sauv_err_" + word for a refusal.
struct CheckWords
{
    DatabaseFileCheck check;
    QStringView word;
};
constexpr CheckWords kCheckWords[] = {
    {DatabaseFileCheck::Usable, u"utilisable"},   {DatabaseFileCheck::Missing, u"introuvable"},
    {DatabaseFileCheck::Unreadable, u"illisible"}, {DatabaseFileCheck::Newer, u"version"},
    {DatabaseFileCheck::Foreign, u"etrangere"},    {DatabaseFileCheck::Inaccessible, u"inaccessible"},
};

QString checkWord(DatabaseFileCheck check)
{
    for (const CheckWords &words : kCheckWords) {
        if (words.check == check)
            return words.word.toString();
    }
    return QStringLiteral("illisible");
}

} // namespace

QString refusalKey(DatabaseFileCheck check)
{
    return check == DatabaseFileCheck::Usable ? QString() : QStringLiteral("sauv_err_") + checkWord(check);
}

QString checkStateKey(DatabaseFileCheck check)
{
    return QStringLiteral("sauv_etat_") + checkWord(check);
}

void setCopyStep(CopyStep step)
{
    QMutexLocker lock(&g_mutex);
    g_copyStep = std::move(step);
}

namespace {

// Appends the restore to the journal that the restored file `target`
// brings with it.
void journalRestore(const QString &target, const Session &session, const QString &file,
                    const std::optional<QString> &actor)
{
    const std::unique_ptr<Connection> connection = openDatabaseFile(QFileInfo(target).absolutePath(), {});
    AppDatabase db(*connection, session);
    JournalNote note{journal::kRestore.toString(), QString(), std::nullopt, QFileInfo(file).fileName()};
    note.actor = actor;
    journalEvent(db, std::move(note));
}

} // namespace

namespace {

// The file in force, kept under a second name (a hard link of the
// restore copies' pattern, held like them) while a restore puts another
// in its place: a restore that fails once the new file is in place puts
// it back, so that a failure leaves the database as it was. The second
// name goes when the restore is done, or at the next start after a kill.
class KeptDatabase
{
public:
    explicit KeptDatabase(const QString &databaseFile) : m_target(databaseFile)
    {
        QTemporaryFile name(restoreCopyTemplate(databaseFile));
        if (!name.open())
            throw DatabaseError(name.errorString() + QStringLiteral(" : ") + shown(name.fileName()));
        m_kept = name.fileName();
        name.close();
        name.remove();
        if (::link(QFile::encodeName(m_target).constData(), QFile::encodeName(m_kept).constData()) != 0) {
            throw DatabaseError(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" : ")
                                + shown(m_kept));
        }
        m_handle = ::open(QFile::encodeName(m_kept).constData(), O_RDONLY | O_CLOEXEC);
        if (m_handle >= 0)
            holdRestoreCopy(m_handle);
    }
    ~KeptDatabase()
    {
        if (!m_putBack)
            QFile::remove(m_kept);
        if (m_handle >= 0)
            ::close(m_handle);
    }
    KeptDatabase(const KeptDatabase &) = delete;
    KeptDatabase &operator=(const KeptDatabase &) = delete;

    // Puts the kept file back in place: the journals the new file left
    // first (they are not the kept file's), then the rename, made durable.
    void putBack()
    {
        removeStaleJournals(m_target);
        renameDurably(m_kept, m_target, [this] { m_putBack = true; });
    }

private:
    QString m_target;
    QString m_kept;
    int m_handle = -1;
    bool m_putBack = false;
};

} // namespace

QString restoreBackup(HeldConnection &held, const QString &file)
{
    checkAdministrator(held.session());
    refuseUnusable(file);
    const std::optional<QString> target = databasePath();
    if (!target)
        throw DatabaseError(QStringLiteral("Base introuvable"));
    PreparedCopy copy(file, *target);
    QString safety;
    {
        AppDatabase db = held.database();
        safety = makeBackup(db, kSafetyBackupPrefix);
    }
    held.close();
    removeStaleJournals(*target);
    KeptDatabase kept(*target);
    copy.placeOver();
    try {
        journalRestore(*target, held.session(), file, std::nullopt);
    } catch (...) {
        kept.putBack();
        throw;
    }
    return safety;
}

bool isDamagedDatabaseFile(const QString &path)
{
    return checkDatabaseFile(path) == DatabaseFileCheck::Unreadable;
}

DamagedDatabase inspectDatabaseFileOnly()
{
    DamagedDatabase result;
    result.databasePath = databaseFilePath();
    result.damaged = isDamagedDatabaseFile(result.databasePath);
    if (!result.damaged)
        return result;
    try {
        result.backupFolder = backupFolder();
        result.candidates = listBackups();
    } catch (const DatabaseError &) {
        // No backup folder: nothing to offer, the path is still worth showing.
    }
    return result;
}

DamagedDatabase inspectDatabaseFile()
{
    DamagedDatabase result = inspectDatabaseFileOnly();
    for (const BackupFile &file : std::as_const(result.candidates)) {
        if (checkDatabaseFile(file.path) == DatabaseFileCheck::Usable)
            result.usableBackups.append(file);
    }
    return result;
}

// Refuses the copy `copy` unless `administrator` names an administrator's
// account of it with its password. An unknown name costs the same bcrypt
// computation as a wrong password. Failures slow the next attempts down as
// at the login; the damaged file cannot keep them, so they are counted in
// memory.
void refuseUnlessAdministratorOf(const QString &copy, const BackupAdministrator &administrator)
{
    const std::unique_ptr<Connection> connection = Connection::openReadOnly(copy);
    AppDatabase db(*connection, Session{});
    const ThrottledCheck check = accountForCountedInMemory(db, administrator.username, administrator.password);
    if (check.refused)
        throw ActionRefused(ActionResult::failure(QStringLiteral("login_bloque"),
                                                  QStringLiteral(" (") + isolateLtr(formatWait(check.waitSeconds)) + u')'));
    if (!check.account || check.account->rank != u"admin")
        throw ActionRefused(ActionResult::failure(QStringLiteral("sauv_err_admin_sauvegarde")));
}

QString replaceDamagedDatabase(HeldConnection &held, const QString &file, const BackupAdministrator &administrator)
{
    checkAdministrator(held.session());
    const QString target = databaseFilePath();
    // Only a file that cannot be read may be replaced without an
    // administrator: checked here, in the job that replaces it.
    held.close();
    if (!isDamagedDatabaseFile(target))
        throw ActionRefused(ActionResult::failure(QStringLiteral("sauv_err_base_lisible")));
    refuseUnusable(file);
    PreparedCopy copy(file, target);
    // Checked on the copy that is put in place, not on the file it came
    // from, which could change in between.
    refuseUnlessAdministratorOf(copy.path(), administrator);
    const QString aside = asideName(target);
    bool moved = false;
    try {
        moveAside(target, aside);
        moved = true;
        copy.placeOver();
    } catch (...) {
        // The rename failed after the damaged file had been moved: put it
        // back rather than leave no database file at all.
        if (moved && !QFileInfo::exists(target))
            QFile::rename(aside, target);
        throw;
    }
    journalRestore(target, held.session(), file, administrator.username.trimmed());
    return aside;
}

} // namespace inv
