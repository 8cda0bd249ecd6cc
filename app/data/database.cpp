/*
 * Finds the folder of the database file, opens the file and brings its schema to the program's
 * version. openDatabaseFile drives this: it obtains a password for a new file, prepares the
 * folder, opens the connection, reads user_version, then copies an existing older file and runs
 * the missing migration steps. The settings and the path are shared behind one mutex, and callers
 * get copies. The restore copy functions must agree on the name pattern and on the lock that marks
 * a copy in use.
 */
#include "data/database.h"

#include "core/formatting.h"
#include "core/passwords.h"
#include "core/translations.h"
#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace inv {

namespace {

QMutex g_mutex;
DatabaseSettings g_settings;
std::optional<QString> g_path;

void setDatabasePath(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_path = path;
}

QString platformDataFolder()
{
    // The per-application folder of the platform (roaming AppData on
    // Windows, ~/.local/share on Linux) with our organisation and name.
#ifdef Q_OS_WIN
    const QString base = qEnvironmentVariable("APPDATA");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    if (base.isEmpty())
        return QString();
    return QDir::cleanPath(base + u'/' + QString::fromUtf16(kOrganisationName) + u'/'
                           + QString::fromUtf16(kApplicationName));
}

// No administrator password was given for a new file: nothing is created.
// The user reads the message in the interface language.
[[noreturn]] void throwCreationCancelled()
{
    static constexpr QStringView kKey = u"init_admin_annule";
    throw DatabaseError(trIn(u"fr", kKey), 0, kKey.toString());
}

int readUserVersion(AppDatabase &db)
{
    return db.queryScalar(u"PRAGMA user_version").value_or(QStringLiteral("0")).toInt();
}

// Step i takes the schema from version i to i + 1: a file at version 2, with five steps known,
// runs steps 2, 3 and 4 and ends at version 5. One transaction holds them all, so either every
// step and the new version are kept, or none.
void migrate(AppDatabase &db, int from, const AdminPasswordSource &adminPassword)
{
    const auto steps = migrationSteps();
    SqlParams params;
    // The password is asked for and hashed before the transaction begins, so the file is not
    // locked while the user types or the hash is computed.
    if (from == 0) {
        const std::optional<QString> password = adminPassword ? adminPassword() : std::nullopt;
        if (!password)
            throwCreationCancelled();
        const std::optional<QString> hash = hashPasswordSync(*password);
        if (!hash)
            throw DatabaseError(QStringLiteral(
                "Le mot de passe administrateur initial ne peut pas être chiffré."));
        params.insert(kAdminHashParameter.toString(), *hash);
    }
    db.execute(u"BEGIN EXCLUSIVE");
    try {
        for (int step = from; step < int(steps.size()); ++step) {
            for (QStringView statement : steps[step])
                db.execute(statement, params);
        }
        db.execute(QStringLiteral("PRAGMA user_version = ") + QString::number(steps.size()));
        db.execute(u"COMMIT");
    } catch (...) {
        // After some errors, such as a full disk, SQLite may have rolled back by itself;
        // autocommit is then on again and a ROLLBACK would fail. An error of the ROLLBACK is
        // dropped so that the caller gets the first one.
        if (!sqlite3_get_autocommit(db.connection().handle())) {
            try {
                db.execute(u"ROLLBACK");
            } catch (...) {
            }
        }
        throw;
    }
}

// A whole copy of the file, as it is before its upgrade from `version`,
// in the configured folder (the data folder when none is configured or it
// cannot be had). Throws "base_err_copie_mise_a_jour" when the copy cannot
// be written: no upgrade without it.
void keepCopyBeforeUpgrade(AppDatabase &db, const QString &dataFolder, int version)
{
    QString folder = dataFolder;
    // databaseSettings returns a copy, so the callback runs without g_mutex held and may itself
    // call dataFolder; the mutex is not recursive.
    if (const auto source = databaseSettings().upgradeCopyFolder) {
        try {
            folder = source();
        } catch (const DataLayerError &) {
        }
    }
    const QString path = QDir(folder).filePath(upgradeCopyName(version));
    try {
        QFile file(path);
        if (file.exists() || !file.open(QIODevice::WriteOnly))
            throw DatabaseError(file.exists() ? path : file.errorString() + QStringLiteral(" : ") + path);
        // Closed while still empty, so that its mode is set before the content is written. VACUUM
        // INTO accepts an existing file only if it is empty, and cannot run inside a transaction:
        // the copy has to come before migrate.
        file.close();
        keepFilePrivate(path);
        db.execute(u"VACUUM INTO :fichier", {{QStringLiteral("fichier"), path}});
    } catch (const DatabaseError &e) {
        QFile::remove(path);
        throw DatabaseError(e.message(), e.sqliteCode(), QStringLiteral("base_err_copie_mise_a_jour"), e.message());
    }
}

} // namespace

QString upgradeCopyName(int version)
{
    return QStringLiteral("avant_mise_a_jour_v") + QString::number(version) + u'_'
           + appNow().toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".db");
}

void configureDatabase(DatabaseSettings settings)
{
    QMutexLocker lock(&g_mutex);
    g_settings = std::move(settings);
}

DatabaseSettings databaseSettings()
{
    QMutexLocker lock(&g_mutex);
    return g_settings;
}

QString dataFolder()
{
    const QString configured = databaseSettings().folder;
    const QString folder = configured.isEmpty() ? platformDataFolder() : configured;
    if (folder.isEmpty())
        throw DatabaseError(QStringLiteral("Unable to get application support directory"));
    return folder;
}

QString databaseFilePath()
{
    return QDir(dataFolder()).filePath(QString::fromUtf16(kDatabaseFileName));
}

std::unique_ptr<Connection> openDatabaseFile(const QString &folder,
                                             const AdminPasswordSource &adminPassword)
{
    sqlite3_initialize();
    const QString path = QDir(folder).filePath(QString::fromUtf16(kDatabaseFileName));
    const QFileInfo info(path);

    // A new file needs the administrator's password before anything is
    // created, so that cancelling leaves no trace.
    std::optional<QString> password;
    // SQLite takes an empty file for a new database, so a file of zero bytes needs the password
    // just as a missing one does.
    if (!info.exists() || info.size() == 0) {
        password = adminPassword ? adminPassword() : std::nullopt;
        if (!password)
            throwCreationCancelled();
    }
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Impossible de créer le dossier ") + folder);
    keepFolderPrivate(folder);
    removeLeftoverRestoreCopies(folder);

    // Stored before the opening, so databasePath gives the path even when a step below throws.
    setDatabasePath(path);
    qDebug().noquote() << QStringLiteral("SQLite : ") + path;

    std::unique_ptr<Connection> connection = Connection::open(path);
    const Session nobody;
    AppDatabase db(*connection, nobody);
    const int version = readUserVersion(db);
    const int target = schemaVersion();
    if (version > target) {
        // Not even its mode is changed: the newer program keeps its file.
        throw DatabaseError(QStringLiteral("La base de données est d'une version plus récente (")
                                + QString::number(version)
                                + QStringLiteral(") que celle que ce programme connaît (")
                                + QString::number(target) + QStringLiteral(")."),
                            0, QStringLiteral("base_err_version_recente"),
                            QString::number(version) + QStringLiteral(" / ") + QString::number(target));
    }
    keepFilePrivate(path);
    // This is a setting of the connection, not of the file, and SQLite ignores it inside a
    // transaction: it has to come before migrate.
    db.execute(u"PRAGMA foreign_keys = ON");
    if (version < target) {
        AdminPasswordSource source = adminPassword;
        // The password already given is handed on, so the user is not asked twice. A file with
        // content but at version 0 has none yet, and migrate then asks the original source.
        if (password)
            source = [password] { return password; };
        if (version >= 1)
            keepCopyBeforeUpgrade(db, folder, version);
        try {
            migrate(db, version, source);
        } catch (const DatabaseError &e) {
            // A failed creation keeps its own error, such as the key of a cancelled password. A
            // failed upgrade gets the upgrade key, with a detail such as "2 → 5 : " before the
            // message.
            if (version < 1)
                throw;
            throw DatabaseError(e.message(), e.sqliteCode(), QStringLiteral("base_err_mise_a_jour"),
                                QString::number(version) + QStringLiteral(" → ") + QString::number(target)
                                    + QStringLiteral(" : ") + e.message());
        }
    }
    return connection;
}

std::optional<QString> databasePath()
{
    QMutexLocker lock(&g_mutex);
    return g_path;
}

QString restoreCopyTemplate(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".XXXXXX");
}

// flock ties the lock to this opening of the file, not to the process, so
// removeLeftoverRestoreCopies finds it held even within the same program.
void holdRestoreCopy(int handle)
{
#ifdef Q_OS_UNIX
    ::flock(handle, LOCK_EX | LOCK_NB);
#else
    Q_UNUSED(handle);
#endif
}

int removeLeftoverRestoreCopies(const QString &folder)
{
    // QTemporaryFile puts six letters or digits in place of the X's; SQLite
    // may have left a journal beside a copy it checked.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(QString::fromUtf16(kDatabaseFileName))
                                            + QStringLiteral("\\.[A-Za-z0-9]{6}(-journal|-wal|-shm)?")));
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        // The dot and the six characters are required, so database.db and its own
        // database.db-journal do not match.
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = dir.filePath(name);
#ifdef Q_OS_UNIX
        // A copy that a restore under way holds (another program on the
        // same file), and its journal, are left alone.
        const QString copy = dir.filePath(name.chopped(match.capturedLength(1)));
        // For "database.db.a1B2c3-journal" the captured suffix has 8 characters; cutting them
        // gives "database.db.a1B2c3", whose lock decides for both files. Without a suffix the
        // length is 0. If the copy cannot be opened, for example because this loop has just
        // removed it, its journal is removed further down.
        const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (!held && QFile::remove(path))
                ++removed;
            ::close(fd);
            continue;
        }
#endif
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

bool keepFolderPrivate(const QString &folder)
{
#ifdef Q_OS_LINUX
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

bool keepFilePrivate(const QString &file)
{
#ifdef Q_OS_LINUX
    return ::chmod(QFile::encodeName(file).constData(), S_IRUSR | S_IWUSR) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace inv
