// The restore file check: the input's bytes, written to a file of a
// per-process temporary folder, offered as a backup to restore.

#include "fuzzsupport.h"

#include "backup/backup.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace inv;

namespace {

// /dev/shm when the system has it (no disk writes), else the temporary folder.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                : QDir::tempPath();
        m_path = QDir(base).filePath(QStringLiteral("inventaire-fuzz-restore-%1").arg(::getpid()));
        QDir(m_path).removeRecursively();
        QDir().mkpath(m_path + QStringLiteral("/ouverte"));
    }
    ~ScratchFolder() { QDir(m_path).removeRecursively(); }
    QString file(const QString &name) const { return QDir(m_path).filePath(name); }

private:
    QString m_path;
};

const ScratchFolder &scratch()
{
    static const ScratchFolder folder;
    return folder;
}

bool writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(dropMessages), true);
    (void)quiet;
    const QString candidate = scratch().file(QStringLiteral("candidate.db"));
    FUZZ_CHECK(writeFile(candidate, data, size));

    const DatabaseFileCheck check = checkDatabaseFile(candidate);
    FUZZ_CHECK(check != DatabaseFileCheck::Missing);
    if (size == 0)
        FUZZ_CHECK(check == DatabaseFileCheck::Foreign);
    FUZZ_CHECK(refusalKey(check).isEmpty() == (check == DatabaseFileCheck::Usable));
    // The check never writes to the file it reads.
    QFile reread(candidate);
    FUZZ_CHECK(reread.open(QIODevice::ReadOnly));
    FUZZ_CHECK(reread.readAll() == fuzz::bytes(data, size));
    reread.close();
    FUZZ_CHECK(!QFileInfo::exists(candidate + QStringLiteral("-journal")));

    // A file accepted, checked again as a restore checks its copy, at the
    // program's own version, opens as the database.
    if (check == DatabaseFileCheck::Usable) {
        const QString folder = scratch().file(QStringLiteral("ouverte"));
        const QString database = QDir(folder).filePath(QString::fromUtf16(kDatabaseFileName));
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")})
            QFile::remove(database + suffix);
        FUZZ_CHECK(QFile::copy(candidate, database));
        const QByteArray copied = fuzz::bytes(data, size);
        const bool accepted = checkDatabaseCopy(database) == DatabaseFileCheck::Usable;
        QFile again(database);
        FUZZ_CHECK(again.open(QIODevice::ReadOnly) && again.readAll() == copied);
        again.close();
        bool current = false;
        {
            // Closed before the opening below: its lock would keep the
            // opening from setting the journal mode.
            const std::unique_ptr<Connection> probe = Connection::openReadOnly(database);
            AppDatabase read(*probe, Session{});
            current = read.queryScalar(u"PRAGMA user_version") == QString::number(schemaVersion());
        }
        if (accepted && current) {
            try {
                openDatabaseFile(folder, {});
            } catch (const DatabaseError &e) {
                std::fprintf(stderr, "accepted for a restore, refused at opening: %s\n", e.what());
                FUZZ_CHECK(false);
            }
        }
    }
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(candidate + suffix);
    return 0;
}
