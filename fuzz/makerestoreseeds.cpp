// Writes the seeds of the restore-file target into the folder given: small
// databases of the application made with its own schema steps (pages of
// 512 bytes), at every schema version, and files a restore must refuse
// (newer, foreign, truncated, damaged, not a database at all).
//   fuzz_make_restore_seeds fuzz/corpus/restore_file

#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace inv;

namespace {

// Set once by main before the first seed is made; seed() resolves each file name against it.
QString g_folder;

QString seed(const QString &name)
{
    return QDir(g_folder).filePath(name);
}

// A database of the first `steps` schema steps, user_version `version`.
void makeDatabase(const QString &name, int steps, int version, const QString &extra = QString())
{
    const QString path = seed(name);
    // A file left by an earlier run would already hold tables, so the schema steps would not start
    // from an empty database.
    QFile::remove(path);
    {
        // The inner block closes the connection before returning, so main can then read the
        // finished file as plain bytes.
        const std::unique_ptr<Connection> connection = Connection::open(path);
        AppDatabase db(*connection, Session{});
        // Must precede the schema steps: SQLite fixes the page size once the first table is
        // written, short of a VACUUM.
        db.execute(u"PRAGMA page_size = 512");
        const SqlParams params{{kAdminHashParameter.toString(),
                                QStringLiteral("$2b$10$abcdefghijklmnopqrstuuABCDEFGHIJKLMNOPQRSTUVWXYZ01234")}};
        const auto all = migrationSteps();
        for (int step = 0; step < steps; ++step)
            for (QStringView statement : all[step])
                db.execute(statement, params);
        db.execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
        if (!extra.isEmpty())
            db.execute(extra);
        // Rebuilds the file without the free pages that a DROP TABLE in extra leaves behind.
        db.execute(u"VACUUM");
    }
}

QByteArray read(const QString &name)
{
    QFile file(seed(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void write(const QString &name, const QByteArray &bytes)
{
    QFile file(seed(name));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    const int version = schemaVersion();

    for (int v = 1; v <= version; ++v)
        makeDatabase(QStringLiteral("application_v%1.db").arg(v), v, v);
    makeDatabase(QStringLiteral("newer.db"), version, version + 1);
    makeDatabase(QStringLiteral("foreign_no_version.db"), version, 0);
    const QString lastTable = tablesOfVersion(version).constLast();
    makeDatabase(QStringLiteral("foreign_missing_table.db"), version, version,
                 QStringLiteral("DROP TABLE ") + lastTable);
    makeDatabase(QStringLiteral("foreign_other_program.db"), 0, 1,
                 QStringLiteral("CREATE TABLE clients (id INTEGER PRIMARY KEY, nom TEXT)"));

    // Needs the loop above to have run, since its last pass writes this file.
    const QByteArray whole = read(QStringLiteral("application_v%1.db").arg(version));
    write(QStringLiteral("truncated_half.db"), whole.left(whole.size() / 2));
    // 100 bytes is exactly SQLite's database header, with nothing of the first page's content
    // after it.
    write(QStringLiteral("truncated_header.db"), whole.left(100));
    QByteArray damaged = whole;
    // Page 4 starts at byte 1536; its first 8 bytes stay intact and the 64 from 1544 to 1607 are
    // overwritten, fewer if the file ends sooner.
    for (qsizetype i = 3 * 512 + 8; i < 3 * 512 + 72 && i < damaged.size(); ++i)
        damaged[i] = char(0xA5);
    write(QStringLiteral("damaged_page.db"), damaged);
    QByteArray wal = whole;
    wal[18] = 2; // written in write-ahead-log mode
    wal[19] = 2;
    write(QStringLiteral("wal_mode.db"), wal);
    write(QStringLiteral("text.txt"), QByteArrayLiteral("Inventaire NORDAVEL\nce fichier n'est pas une base\n"));
    // The explicit \0 counts in the literal's size, giving the full 16-byte signature.
    write(QStringLiteral("header_only.db"), QByteArrayLiteral("SQLite format 3\0"));
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
