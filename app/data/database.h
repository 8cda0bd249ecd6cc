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
    // Folder of the copy kept before a file is brought to a newer schema
    // (the backups' folder); none, or one that fails, means the data folder.
    std::function<QString()> upgradeCopyFolder = {};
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
// `adminPassword` first; cancelling creates nothing. A file of an older
// version is first copied whole (upgradeCopyName, in the configured
// upgrade-copy folder); no copy, no upgrade. A file of a newer version, a
// foreign file or a failing step leaves the file as it was.
// Throws DatabaseError; these carry their key and detail:
// "base_err_version_recente" ("<file's version> / <program's>"),
// "base_err_copie_mise_a_jour" (the copy's error), "base_err_mise_a_jour"
// ("<from> → <to> : " and SQLite's text).
std::unique_ptr<Connection> openDatabaseFile(const QString &folder,
                                             const AdminPasswordSource &adminPassword);

// "avant_mise_a_jour_v<version>_<yyyy-MM-dd_HHmmss>.db" at the application
// clock's now.
QString upgradeCopyName(int version);

// Full path of the file, known once it has been opened in this process.
std::optional<QString> databasePath();

// The name pattern of the temporary copy that a restore writes beside
// `databaseFile` before renaming it over the file (QTemporaryFile's
// template).
QString restoreCopyTemplate(const QString &databaseFile);

// Marks the open temporary copy `handle` as in use for as long as it stays
// open (an advisory lock, released by the system when the process ends).
void holdRestoreCopy(int handle);

// Removes from `folder` the temporary copies of restores, and their
// journals, that no running program holds: left by a restore that was
// killed half-way. Only names of that pattern are touched. Returns how many
// files went.
int removeLeftoverRestoreCopies(const QString &folder);

// On Linux, the data folder is the user's alone (0700) and so are the
// database and its backups (0600): they hold the password hashes. Both
// return false when the mode could not be set; elsewhere they do nothing.
bool keepFolderPrivate(const QString &folder);
bool keepFilePrivate(const QString &file);

} // namespace inv
