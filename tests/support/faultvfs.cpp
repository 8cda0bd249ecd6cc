/*
 * Wraps SQLite's default VFS so that a test can make one chosen I/O call fail, and can record the
 * changes made to the files of a folder. While a Scope lives the wrapper is the default; a file
 * opened through it forwards to the real file, asking counted() first for the kinds that can fail
 * and handing successful changes to record(). powerCutStates() later replays such a recording in
 * memory and lists contents that a power cut could leave. Counters, armed fault and recording
 * share one State behind a mutex. Recording must start before the files concerned are opened,
 * since a file gets its recorded name on opening.
 */
#include "support/faultvfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <mutex>

namespace invtest {

const char *ioCallName(IoCall call)
{
    switch (call) {
    case IoCall::Write:
        return "write";
    case IoCall::Sync:
        return "sync";
    case IoCall::Read:
        return "read";
    case IoCall::Truncate:
        return "truncate";
    case IoCall::Lock:
        return "lock";
    case IoCall::Delete:
        return "delete";
    }
    return "?";
}

namespace faultvfs {

namespace {

// Length of the counter array, which is indexed by the value of IoCall. A new kind needs room here
// and its own case in ioCallName() and ownCode().
constexpr int kCallKinds = 6;

struct State
{
    // Guards the fields below, as SQLite may call in from another thread than the one that arms
    // and reads. It is not recursive: a function holding it must not call another that takes it.
    std::mutex mutex;
    std::array<int, kCallKinds> counts{};
    std::optional<IoCall> armed;
    // Counted from 1 since the last arm(); with 0 no call ever matches.
    int nth = 0;
    int code = 0;
    bool fired = false;
    bool scoped = false;
    // The power cut's recording.
    QString folder; // with its trailing separator; empty when not recording
    Recording recording;
};

State &state()
{
    static State s;
    return s;
}

// These extended codes all have SQLITE_IOERR as their low byte, so a caller looking only at the
// primary code sees an ordinary I/O error.
int ownCode(IoCall call)
{
    switch (call) {
    case IoCall::Write:
        return SQLITE_IOERR_WRITE;
    case IoCall::Sync:
        return SQLITE_IOERR_FSYNC;
    case IoCall::Read:
        return SQLITE_IOERR_READ;
    case IoCall::Truncate:
        return SQLITE_IOERR_TRUNCATE;
    case IoCall::Lock:
        return SQLITE_IOERR_LOCK;
    case IoCall::Delete:
        return SQLITE_IOERR_DELETE;
    }
    return SQLITE_IOERR;
}

// Counts the call; the code it must fail with, or SQLITE_OK.
int counted(IoCall call)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The call is counted whether or not it fails. Armed with nth 2, the first call passes, the
    // second fails, and the third passes again because the count must match exactly: a fault hits
    // once, and a retry succeeds.
    const int count = ++s.counts[size_t(call)];
    if (s.armed == call && count == s.nth && !s.fired) {
        s.fired = true;
        return s.code ? s.code : ownCode(call);
    }
    return SQLITE_OK;
}

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

// A file of the wrapping VFS: the real file follows it in the same block.
struct FaultFile
{
    // Must stay the first member: SQLite knows only a sqlite3_file pointer, which is cast back to
    // FaultFile.
    sqlite3_file base;
    sqlite3_file *real;
    QString *name; // the file's name within the recorded folder, or null
};

// The name within the recorded folder of the file at `path`; empty when
// nothing is recorded or the file lies elsewhere.
QString recordedName(const char *path)
{
    if (!path)
        return QString();
    State &s = state();
    std::lock_guard lock(s.mutex);
    const QString full = QString::fromUtf8(path);
    if (s.folder.isEmpty() || !full.startsWith(s.folder))
        return QString();
    return full.mid(s.folder.size());
}

// What offset means depends on the kind: a position for a write, the new size for a truncation, 1
// or 0 for a deletion with or without a folder sync, and unused for a sync. The folder is checked
// again because a file can stay open after the recording has stopped.
void record(const QString *name, FileOp::Kind kind, qint64 offset, QByteArray bytes = {})
{
    if (!name)
        return;
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.folder.isEmpty())
        s.recording.ops.append(FileOp{kind, *name, offset, std::move(bytes)});
}

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<FaultFile *>(file)->real;
}

int fileClose(sqlite3_file *file)
{
    sqlite3_file *r = real(file);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    file->pMethods = nullptr;
    auto *own = reinterpret_cast<FaultFile *>(file);
    // SQLite owns the block and runs no destructor on it, so the name allocated in vfsOpen() has
    // to be released here.
    delete own->name;
    own->name = nullptr;
    return rc;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    if (const int rc = counted(IoCall::Read))
        return rc;
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (const int rc = counted(IoCall::Write))
        return rc;
    const int rc = real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
    // A write that failed, whether injected or real, leaves no trace in the recording. The bytes
    // are copied because the buffer is SQLite's to reuse after the return.
    if (rc == SQLITE_OK)
        record(reinterpret_cast<FaultFile *>(file)->name, FileOp::Write, offset,
               QByteArray(static_cast<const char *>(buffer), amount));
    return rc;
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    if (const int rc = counted(IoCall::Truncate))
        return rc;
    const int rc = real(file)->pMethods->xTruncate(real(file), size);
    if (rc == SQLITE_OK)
        record(reinterpret_cast<FaultFile *>(file)->name, FileOp::Truncate, size);
    return rc;
}

int fileSync(sqlite3_file *file, int flags)
{
    if (const int rc = counted(IoCall::Sync))
        return rc;
    const int rc = real(file)->pMethods->xSync(real(file), flags);
    if (rc == SQLITE_OK)
        record(reinterpret_cast<FaultFile *>(file)->name, FileOp::Sync, 0);
    return rc;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int fileLock(sqlite3_file *file, int level)
{
    if (const int rc = counted(IoCall::Lock))
        return rc;
    return real(file)->pMethods->xLock(real(file), level);
}

// Not counted, so a fault armed for Lock hits only the taking or raising of a lock, never its
// release.
int fileUnlock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}

int fileCheckReservedLock(sqlite3_file *file, int *out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int fileControl(sqlite3_file *file, int op, void *arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

// The real values are passed on because SQLite sizes its journal header and chooses its syncs by
// them; other values would change the sequence of calls under test.
int fileSectorSize(sqlite3_file *file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int fileDeviceCharacteristics(sqlite3_file *file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// Version 1: no shared memory and no memory mapping, so that every page
// goes through xRead and xWrite (the program uses a rollback journal).
const sqlite3_io_methods kMethods = {
    1,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *own = reinterpret_cast<FaultFile *>(file);
    // The real file begins right behind this struct, in the extra szOsFile bytes that
    // registerOnce() asks for.
    own->real = reinterpret_cast<sqlite3_file *>(own + 1);
    own->real->pMethods = nullptr;
    own->name = nullptr;
    file->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, own->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Setting it just when
    // the real file did so gives the real file its close exactly when it needs one.
    if (own->real->pMethods) {
        file->pMethods = &kMethods;
        // The name is null for a temporary file, which recordedName() answers with an empty
        // string, so such a file is never recorded.
        const QString recorded = recordedName(name);
        if (!recorded.isEmpty())
            own->name = new QString(recorded);
    }
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    if (const int rc = counted(IoCall::Delete))
        return rc;
    const int rc = g_real->xDelete(g_real, name, syncDir);
    const QString recorded = recordedName(name);
    if (rc == SQLITE_OK && !recorded.isEmpty())
        record(&recorded, FileOp::Delete, syncDir ? 1 : 0);
    return rc;
}

// Here and in the other forwards g_real replaces the pointer received, which is the wrapper's: the
// real VFS may read its own fields through it.
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    g_real->xDlError(g_real, size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    g_real->xDlClose(g_real, handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_real->xRandomness(g_real, size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return g_real->xCurrentTime(g_real, out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

// Registered once, behind the system's default VFS.
void registerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Has to come before the wrapper is registered and made the default, or the wrapper could
        // find itself and forward without end.
        g_real = sqlite3_vfs_find(nullptr);
        std::memset(&g_vfs, 0, sizeof g_vfs);
        // Version 2 is what makes SQLite look at xCurrentTimeInt64.
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(FaultFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = kName;
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // Registered without becoming the default; a Scope does that.
        sqlite3_vfs_register(&g_vfs, 0);
    });
}

} // namespace

Scope::Scope()
{
    registerOnce();
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        s.counts.fill(0);
        s.armed.reset();
        s.fired = false;
        s.scoped = true;
    }
    // Registering a known VFS again only moves it to the default place. From here on, connections
    // opened without naming a VFS use the wrapper.
    sqlite3_vfs_register(&g_vfs, 1);
}

Scope::~Scope()
{
    // Called before the lock is taken below, because disarm() locks the same mutex.
    disarm();
    sqlite3_vfs_register(g_real, 1);
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.scoped = false;
}

// Restarts the counts of all kinds, so nth is relative to this call and earlier traffic does not
// matter. A code of 0 selects the kind's own error.
void arm(IoCall call, int nth, int code)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.counts.fill(0);
    s.armed = call;
    s.nth = nth;
    s.code = code;
    s.fired = false;
}

// Leaves the counts and the fired flag as they are, so both can still be read afterwards.
void disarm()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.armed.reset();
}

bool fired()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.fired;
}

int calls(IoCall call)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.counts[size_t(call)];
}

// Reads the files before the lock is taken, so nothing should be writing to the folder meanwhile:
// a change made then would be missing from the operations and perhaps from the start contents.
void startRecording(const QString &folder)
{
    Recording recording;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files)) {
        QFile file(info.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            recording.start.insert(info.fileName(), file.readAll());
    }
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.recording = std::move(recording);
    // Resolved to its canonical form because recordedName() compares plain text prefixes with the
    // paths SQLite passes. The separator keeps a sibling such as data2 from matching data.
    s.folder = QDir(folder).canonicalPath() + u'/';
}

Recording stopRecording()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.folder.clear();
    return std::exchange(s.recording, Recording{});
}

namespace {

// length may be less than the bytes recorded, which is how a torn write is made. A write past the
// end fills the gap with zeros: 3 bytes at offset 6 of a 4-byte file give 9 bytes, with 4 and 5
// zero.
void apply(QByteArray &bytes, const FileOp &op, qsizetype length)
{
    if (op.kind == FileOp::Truncate) {
        bytes.resize(op.offset);
        return;
    }
    const qsizetype end = op.offset + length;
    if (bytes.size() < end)
        bytes.resize(end, '\0');
    std::memcpy(bytes.data() + op.offset, op.bytes.constData(), size_t(length));
}

// One file through the calls replayed.
struct Replayed
{
    std::optional<QByteArray> current;
    std::optional<QByteArray> durable;
    QList<FileOp> pending;       // writes and truncations since the last sync
    bool mayReappear = false;    // deleted without the folder synced
};

} // namespace

// Replays the first cut operations; a cut beyond the end replays them all. Take a synced file AAAA
// and a write of BBBB at 0. With cut 1 the states are AAAA (write lost), BBBB (write in place) and
// BBAA (write torn). If a sync follows, cut 2 leaves BBBB alone.
QList<QHash<QString, QByteArray>> powerCutStates(const Recording &recording, qsizetype cut)
{
    QHash<QString, Replayed> files;
    for (auto it = recording.start.cbegin(); it != recording.start.cend(); ++it)
        files.insert(it.key(), Replayed{it.value(), it.value(), {}, false});
    for (qsizetype i = 0; i < cut && i < recording.ops.size(); ++i) {
        const FileOp &op = recording.ops[i];
        // A file absent at the start is created here with neither current nor durable content.
        Replayed &file = files[op.file];
        switch (op.kind) {
        case FileOp::Write:
        case FileOp::Truncate: {
            QByteArray bytes = file.current.value_or(QByteArray());
            apply(bytes, op, op.bytes.size());
            file.current = bytes;
            file.pending.append(op);
            break;
        }
        case FileOp::Sync:
            file.durable = file.current;
            file.pending.clear();
            file.mayReappear = false;
            break;
        case FileOp::Delete:
            file.current.reset();
            file.pending.clear();
            // The flag says whether the folder was synced too. If so the removal is final;
            // otherwise the last synced content, if there was one, may come back.
            if (op.offset)
                file.durable.reset();
            file.mayReappear = file.durable.has_value();
            break;
        }
    }

    QList<QHash<QString, QByteArray>> states;
    QSet<QByteArray> seen;
    const auto add = [&](const QHash<QString, QByteArray> &state) {
        QByteArray key;
        // QHash gives its keys in no fixed order, so they are sorted for equal states to yield
        // equal keys.
        QStringList names = state.keys();
        names.sort();
        for (const QString &name : names)
            key += name.toUtf8() + '\0' + QByteArray::number(qHash(state.value(name))) + '\0'
                   + QByteArray::number(state.value(name).size()) + '\1';
        if (!seen.contains(key)) {
            seen.insert(key);
            states.append(state);
        }
    };
    // Each file at its last sync; a deletion kept or undone.
    for (const bool reappear : {false, true}) {
        QHash<QString, QByteArray> state;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const Replayed &f = it.value();
            // A file that exists but was never synced is left out. A deleted one appears in the
            // second pass alone, and mayReappear guarantees that durable holds a value.
            if (f.current ? f.durable.has_value() : reappear && f.mayReappear)
                state.insert(it.key(), *f.durable);
        }
        add(state);
    }
    // Every write in place.
    {
        QHash<QString, QByteArray> state;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it->current)
                state.insert(it.key(), *it->current);
        }
        add(state);
    }
    // One file's writes since its sync made, the last one torn half-way;
    // the others at their last sync.
    for (auto torn = files.cbegin(); torn != files.cend(); ++torn) {
        // Only a file whose latest unsynced change is a write can be torn; a truncation in last
        // place gives no such state.
        if (!torn->current || torn->pending.isEmpty() || torn->pending.last().kind != FileOp::Write)
            continue;
        QHash<QString, QByteArray> state;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it->current && it->durable)
                state.insert(it.key(), *it->durable);
        }
        QByteArray bytes = torn->durable.value_or(QByteArray());
        for (qsizetype i = 0; i + 1 < torn->pending.size(); ++i)
            apply(bytes, torn->pending[i], torn->pending[i].bytes.size());
        const FileOp &last = torn->pending.last();
        // Integer division: of 5 bytes the first 2 arrive, of a single byte none.
        apply(bytes, last, last.bytes.size() / 2);
        // Replaces the synced content that the loop above stored for this same file.
        state.insert(torn.key(), bytes);
        add(state);
    }
    return states;
}

} // namespace faultvfs

} // namespace invtest
