#pragma once

// Backups of the database and their restore. A backup is a complete copy
// made by SQLite itself (VACUUM INTO) in the backup folder of the user's
// Documents. A restore only takes a file that is a complete database of this
// application, keeps a safety backup of the current data first, and puts
// the chosen copy in place through a temporary file renamed over the
// database, so that a copy that fails leaves the current database whole.
// A database file that cannot be read at all may be replaced by a backup
// with nobody logged in; the damaged file is moved aside, never deleted.
//
// Every function runs on the database worker (they touch files and the
// connection) and reports failures as DatabaseError, refusals as
// ActionRefused carrying the message key.

#include "data/appdatabase.h"
#include "data/databaseworker.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>
#include <functional>

class QIODevice;

namespace inv {

inline constexpr QStringView kUserBackupPrefix = u"inventaire";
inline constexpr QStringView kSafetyBackupPrefix = u"avant_restauration";

// Documents/Inventaire NORDAVEL/sauvegardes (or the folder set by
// setBackupFolder), created with its parents when missing. Throws
// DatabaseError when it cannot be created.
QString backupFolder();
// Puts the backups in `folder` instead of the Documents folder (tests); an
// empty text gives the Documents folder back.
void setBackupFolder(const QString &folder);

// prefix + "_" + appNow() as YYYY-MM-DD_HHMMSS + ".db".
QString backupFileName(QStringView prefix);

// Copies the whole database into a new file of the backup folder with
// "VACUUM INTO :fichier" and returns the file's full path. A file of that
// name already there makes it fail and is left as it was; a new file that
// the failure left half-written is removed. Not inside a transaction.
// Refuses (AccessDenied) a session that is not an administrator's.
QString makeBackup(AppDatabase &db, QStringView prefix = kUserBackupPrefix);

// One file of the backup folder.
struct BackupFile
{
    QString name;       // last path component
    QString path;
    QDateTime modified; // the computer's local time
    qint64 bytes = 0;
};

// Bytes / 1024 rounded up: 1 byte is 1 Ko, an empty file 0 Ko.
qint64 sizeInKo(qint64 bytes);

// The files of the backup folder whose name ends with ".db", the most
// recently modified first.
QList<BackupFile> listBackups();

// What a file offered for a restore is.
enum class DatabaseFileCheck {
    Usable,      // a complete database of this application
    Missing,     // no such file
    Unreadable,  // not a database, damaged or incomplete (SQLite cannot read it whole)
    Newer,       // made by a newer version of the program
    Foreign,     // a database, but not one of this application (or empty)
    Inaccessible // could not be opened for another reason (rights, lock)
};

// Opens `file` read-only and checks that PRAGMA integrity_check answers
// "ok", that its user_version is not newer than the program's and that it
// holds the application's tables. Never writes to it.
DatabaseFileCheck checkDatabaseFile(const QString &file);
// The same check, given up as soon as `stop` is set (from any thread): a
// statement under way is interrupted. None when given up.
std::optional<DatabaseFileCheck> checkDatabaseFile(const QString &file, const std::atomic<bool> &stop);

// The same check on a copy about to become the database (the temporary file
// of a restore, beside it), opened read-write as the program opens its
// database: SQLite passes over parts of a schema it cannot use (a CHECK
// naming an unknown column) in a file opened read-only, and refuses them
// in one opened read-write; and a file SQLite would only read (its header
// names a newer way of writing it) is refused too. Changes nothing in the
// file.
DatabaseFileCheck checkDatabaseCopy(const QString &file);

// The message key of a refused file ("" for Usable).
QString refusalKey(DatabaseFileCheck check);
// The translation key of what a check found, as a list of backups shows it
// ("sauv_etat_utilisable", "sauv_etat_illisible", ...).
QString checkStateKey(DatabaseFileCheck check);

// The copy of a restore: copies `from` into `to`, false on failure. Tests
// replace it to fail half-way; an empty function gives the plain copy back.
using CopyStep = std::function<bool(QIODevice &from, QIODevice &to)>;
void setCopyStep(CopyStep step);

// Replaces the database by the backup `file`: refuses (ActionRefused with
// refusalKey) a file that is not usable before anything changes; copies
// `file` into a temporary file beside the database, flushed to disk, and
// refuses it there too unless checkDatabaseCopy accepts it; makes the
// safety backup "avant_restauration" of the current data; closes the
// connection; removes the stale journals of the replaced file and renames
// the copy over it. Returns the safety backup's path. The backup itself stays. Refuses
// (AccessDenied) a session that is not an administrator's before anything.
QString restoreBackup(HeldConnection &held, const QString &file);

// The database file when it cannot be read, with what can replace it.
struct DamagedDatabase
{
    bool damaged = false;  // SQLite cannot read the file whole
    QString databasePath;
    QString backupFolder;  // "" when it cannot be created
    QList<BackupFile> usableBackups; // those checkDatabaseFile accepts
    QList<BackupFile> candidates;    // every listed backup, newest first
};

// Looks at the database file without opening it for writing.
DamagedDatabase inspectDatabaseFile();
// The same without checking the backups (usableBackups stays empty): for a
// caller that checks the candidates itself, one after the other.
DamagedDatabase inspectDatabaseFileOnly();

// Whether the file at `path` exists and SQLite cannot read it whole.
bool isDamagedDatabaseFile(const QString &path);

// Who vouches for a backup put in place from the login page: the user name
// and password of an administrator's account of that backup.
struct BackupAdministrator
{
    QString username;
    QString password;
};

// With nobody logged in: checks again, at this moment, that the database
// file cannot be read (refuses with "sauv_err_base_lisible" otherwise) and
// that `file` is usable; copies it beside the database and refuses it with
// "sauv_err_admin_sauvegarde" unless `administrator` names an administrator
// of that copy with the right password; closes the connection; moves the
// damaged file and its journals aside under a new name beside it; puts the
// copy in place as restoreBackup does. Returns the damaged file's new path.
// Refuses (AccessDenied) a logged-in user who is not an administrator.
QString replaceDamagedDatabase(HeldConnection &held, const QString &file, const BackupAdministrator &administrator);

} // namespace inv
