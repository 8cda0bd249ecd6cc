#pragma once

// A SQLite VFS for tests that wraps the system's default one and makes one
// chosen I/O call fail: the Nth write, sync, read, truncate, lock or
// delete made through it, with an I/O error of that kind (SQLITE_IOERR_WRITE
// ...) or a code of the test's choosing (SQLITE_FULL, SQLITE_READONLY).
//
// FaultVfs::Scope makes it SQLite's default VFS for as long as it lives:
// every connection opened meanwhile (by the test, the database worker, a
// backup's VACUUM INTO or a restore's checks) does its I/O through it, and
// keeps doing so after the scope ends; connections opened before keep the
// system's VFS. Nothing of the program changes. Any thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace invtest {

enum class IoCall { Write, Sync, Read, Truncate, Lock, Delete };

// "write", "sync"...: for messages.
const char *ioCallName(IoCall call);

namespace faultvfs {

// Registers the VFS (once) and makes it the default until the scope ends;
// no fault is armed at first. Scopes do not nest.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

// The VFS's name, for sqlite3_open_v2 or a file: URI's vfs= parameter.
inline constexpr char kName[] = "inventaire-fautes";

// From now on the `nth` call of `call` (1 for the next one) fails with
// `code` (the kind's own SQLITE_IOERR_... when 0); the counts start again
// at zero. Only that one call fails.
void arm(IoCall call, int nth, int code = 0);
// No call fails any more; the counts go on.
void disarm();
// Whether the armed call has been reached and failed.
bool fired();
// The calls of `call` made since the last arm (or scope start).
int calls(IoCall call);

// The power cut: what reached the files of one folder, call by call, so
// that a test can rebuild the folder as a power cut after any call would
// have left it.
struct FileOp
{
    enum Kind { Write, Truncate, Sync, Delete } kind;
    QString file; // name within the folder
    qint64 offset = 0; // Write: where; Truncate: the new size; Delete: 1 when the folder was synced
    QByteArray bytes;  // Write
};

// Starts recording the writes, truncations, syncs and deletions of the
// files in `folder` (made through the VFS) after noting their contents.
void startRecording(const QString &folder);
// Stops recording: the files as they were at the start, and what followed.
struct Recording
{
    QHash<QString, QByteArray> start;
    QList<FileOp> ops;
};
Recording stopRecording();

// The states a power cut right after ops[0..cut) may leave: each file as
// it was at its last sync (a file never synced since it was created is
// absent, an unsynced deletion may not have happened); the same with every
// write since the last sync in place (the system wrote them anyway); and
// with those writes torn, the last one only half made. Duplicates removed.
QList<QHash<QString, QByteArray>> powerCutStates(const Recording &recording, qsizetype cut);

} // namespace faultvfs

} // namespace invtest
