#include "data/database.h"

#include "core/passwords.h"
#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <sqlite3.h>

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

int readUserVersion(AppDatabase &db)
{
    return db.queryScalar(u"PRAGMA user_version").value_or(QStringLiteral("0")).toInt();
}

void migrate(AppDatabase &db, int from, const AdminPasswordSource &adminPassword)
{
    const auto steps = migrationSteps();
    SqlParams params;
    if (from == 0) {
        const std::optional<QString> password = adminPassword ? adminPassword() : std::nullopt;
        if (!password)
            throw DatabaseError(QStringLiteral(
                "Création de la base annulée : aucun mot de passe administrateur n'a été fourni."));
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
        if (!sqlite3_get_autocommit(db.connection().handle())) {
            try {
                db.execute(u"ROLLBACK");
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace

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
    if (!info.exists() || info.size() == 0) {
        password = adminPassword ? adminPassword() : std::nullopt;
        if (!password)
            throw DatabaseError(QStringLiteral(
                "Création de la base annulée : aucun mot de passe administrateur n'a été fourni."));
    }
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Impossible de créer le dossier ") + folder);

    setDatabasePath(path);
    qDebug().noquote() << QStringLiteral("SQLite : ") + path;

    std::unique_ptr<Connection> connection = Connection::open(path);
    const Session nobody;
    AppDatabase db(*connection, nobody);
    db.execute(u"PRAGMA foreign_keys = ON");
    const int version = readUserVersion(db);
    const int target = schemaVersion();
    if (version > target) {
        throw DatabaseError(QStringLiteral("La base de données est d'une version plus récente (")
                            + QString::number(version)
                            + QStringLiteral(") que celle que ce programme connaît (")
                            + QString::number(target) + QStringLiteral(")."));
    }
    if (version < target) {
        AdminPasswordSource source = adminPassword;
        if (password)
            source = [password] { return password; };
        migrate(db, version, source);
    }
    return connection;
}

std::optional<QString> databasePath()
{
    QMutexLocker lock(&g_mutex);
    return g_path;
}

} // namespace inv
