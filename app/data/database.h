#pragma once

// The database file: where it lives, how a connection to it is opened
// (creating the file and its schema when needed) and the shared path.
// openDatabaseFile runs on the thread that will own the connection.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inv {

class Connection;

// Supplies the initial administrator password when a new file must be
// created; none cancels the creation. Called on the opening thread.
using AdminPasswordSource = std::function<std::optional<QString>()>;

inline constexpr char16_t kDatabaseFileName[] = u"database.db";
inline constexpr char16_t kOrganisationName[] = u"com.nordavel";
inline constexpr char16_t kApplicationName[] = u"inventaire";

// Where the database lives and who supplies the first password. Set once at
// start (the entry point, or a test) before the first statement.
struct DatabaseSettings
{
    // Folder of database.db; empty means the platform's per-application data
    // folder (com.nordavel/inventaire).
    QString folder;
    AdminPasswordSource adminPassword;
};

void configureDatabase(DatabaseSettings settings);
DatabaseSettings databaseSettings();

// The data folder: the configured one, else the platform's. Throws
// DatabaseError "Unable to get application support directory" when the
// platform gives none.
QString dataFolder();

// The path of database.db in the data folder, whether it was opened or not.
// Throws DatabaseError as dataFolder does.
QString databaseFilePath();

// Opens database.db in `folder` (created with its parents), switches foreign
// keys on and brings the schema to the program's version. A new file asks
// `adminPassword` first; cancelling creates nothing. A file of a newer
// version, a foreign file or a failing step leaves the file as it was.
// Throws DatabaseError.
std::unique_ptr<Connection> openDatabaseFile(const QString &folder,
                                             const AdminPasswordSource &adminPassword);

// Full path of the file, known once it has been opened in this process.
std::optional<QString> databasePath();

} // namespace inv
