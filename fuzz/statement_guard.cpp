// Statement classification and the write guard, against SQLite's own
// reading of the statement: SQLite's authorizer names every table a
// statement writes when it is prepared on a database of the application's
// schema. A statement that writes a table only pages write must be refused
// to a user who may modify no page, and classed as the write it is.

#include "fuzzsupport.h"

#include "core/pagetable.h"
#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/schema.h"

#include <sqlite3.h>

using namespace inv;

namespace {

struct Writes
{
    QStringList inserted; // tables of the statement itself (not of its triggers)
    QStringList updated;  // updated or deleted from
};

int recordWrite(void *context, int action, const char *table, const char *, const char *database,
                const char *trigger)
{
    auto *writes = static_cast<Writes *>(context);
    // The schema table is written by CREATE, DROP and ALTER, which the
    // guard leaves to the program's own migrations.
    if (trigger || !database || qstrcmp(database, "main") != 0 || !table || qstrncmp(table, "sqlite_", 7) == 0)
        return SQLITE_OK;
    if (action == SQLITE_INSERT)
        writes->inserted.append(QString::fromUtf8(table));
    else if (action == SQLITE_UPDATE || action == SQLITE_DELETE)
        writes->updated.append(QString::fromUtf8(table));
    return SQLITE_OK;
}

// A connection holding the application's schema, empty.
Connection &schemaDatabase()
{
    static const std::unique_ptr<Connection> connection = [] {
        std::unique_ptr<Connection> c = Connection::open(QStringLiteral(":memory:"));
        AppDatabase db(*c, Session{});
        const SqlParams params{{kAdminHashParameter.toString(), QStringLiteral("$2b$10$fuzz")}};
        for (const auto &step : migrationSteps())
            for (QStringView statement : step)
                db.execute(statement, params);
        return c;
    }();
    return *connection;
}

bool guarded(const QString &table)
{
    for (const PageDescriptor &page : pageTable())
        if (page.writes(table))
            return true;
    return false;
}

// Logged in, not an administrator, allowed to modify nothing.
const Session &readOnlyUser()
{
    static const Session session = [] {
        Session s;
        s.userId = 2;
        s.username = QStringLiteral("agent");
        s.rank = QStringLiteral("user");
        for (const PageDescriptor &page : pageTable())
            s.rights.insert(page.key.toString(), PageRights{true, false});
        return s;
    }();
    return session;
}

bool refused(const QString &sql, const Session &session)
{
    try {
        checkWriteAllowed(sql, session);
        return false;
    } catch (const AccessDenied &) {
        return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = fuzz::text(data, size);
    const StatementKind kind = classifyStatement(sql);
    const std::optional<QString> table = tableOfWrite(sql);
    if (table)
        FUZZ_CHECK(!table->isEmpty());
    const bool refusedToUser = refused(sql, readOnlyUser());
    Session admin = readOnlyUser();
    admin.rank = QStringLiteral("admin");
    FUZZ_CHECK(!refused(sql, admin));
    FUZZ_CHECK(!refused(sql, Session{}));
    if (refusedToUser)
        FUZZ_CHECK(table && guarded(*table));

    sqlite3 *db = schemaDatabase().handle();
    Writes writes;
    sqlite3_set_authorizer(db, recordWrite, &writes);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    // EXPLAIN only describes the statement it is given.
    const bool explained = stmt && sqlite3_stmt_isexplain(stmt) != 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK || explained)
        return 0;

    bool writesGuarded = false;
    for (const QString &t : writes.inserted + writes.updated)
        writesGuarded = writesGuarded || guarded(t);
    if (writesGuarded && !refusedToUser) {
        std::fprintf(stderr, "write guard let through: %s\n", text.constData());
        FUZZ_CHECK(false);
    }
    if (!writes.inserted.isEmpty())
        FUZZ_CHECK(kind == StatementKind::Insert);
    else if (!writes.updated.isEmpty())
        FUZZ_CHECK(kind == StatementKind::Update);
    return 0;
}
