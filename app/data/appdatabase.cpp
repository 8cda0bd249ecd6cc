/*
 * Runs SQL with named parameters on SQLite and turns the rows into variants or text. The public
 * methods all end in run, which numbers the parameters, asks the write guard, classifies the
 * statement and passes each row to a sink while step walks the statement. A logged-in user's lone
 * write to a table that is not the journal's gets a journaled transaction from run, which calls
 * back into step. Two thread-local variables link the parts: the read job's abandon flag, and the
 * counts of the last statement, which the next one on the thread overwrites.
 */
#include "data/appdatabase.h"

#include "data/connection.h"
#include "data/journal.h"
#include "data/writeguard.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace inv {

namespace {

// ASCII only: an accented letter ends a parameter name, and :1 does not start one and stays in the
// text as written.
bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

// Binds one value by the type it holds; SQLite counts parameters from 1. Types without a case of
// their own, dates for instance, go in as their string form.
void bindValue(Connection &connection, sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An invalid or null QVariant binds NULL, while one that holds an empty QString reaches the
    // default case and binds empty text.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // SQLite integers are signed 64-bit, so an unsigned value keeps its meaning only up to
            // 9223372036854775807.
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes now: the local array is gone before the
            // statement is stepped.
            rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        connection.raise();
}

// Keeps SQLite's own type for execute, where columnText turns everything into text for queryAll.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                          sqlite3_column_bytes(stmt, i));
    default:
        return QVariant();
    }
}

} // namespace

// The type is that of the value in this row, not the column's declared one, so one column may give
// "3" on a row and "3.0" on the next.
std::optional<QString> columnText(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return integerToText(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return realToText(sqlite3_column_double(stmt, i));
    default: // text, and blobs read as text
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    }
}

namespace {

QStringList columnNames(sqlite3_stmt *stmt)
{
    QStringList names;
    const int count = sqlite3_column_count(stmt);
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    return names;
}

} // namespace

// Scans the text once, and each occurrence gets its own value: "a = :id OR b = :id" becomes "a = ?
// OR b = ?" with the value of id twice. Names in the map that the SQL does not use are ignored.
BoundStatement bindNamedParameters(QStringView sql, const SqlParams &params)
{
    BoundStatement out;
    out.sql.reserve(sql.size());
    QChar quote; // null outside quoted text
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out.sql.append(c);
            // A doubled quote needs no case of its own: in 'l''eau' the second quote closes the
            // text and the third opens it again at once.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            out.sql.append(c);
            quote = c == u'[' ? QChar(u']') : c; // [name] runs to the first ']'
            continue;
        }
        // Comments are copied as they are: a quote or a colon inside one
        // means nothing to SQLite.
        const bool lineComment = c == u'-' && i + 1 < n && sql[i + 1] == u'-';
        if (lineComment || (c == u'/' && i + 1 < n && sql[i + 1] == u'*')) {
            // A comment left open runs to the end of the SQL. For a line comment the newline stays
            // out of the copy and is handled as the next character.
            const qsizetype close = lineComment ? sql.indexOf(u'\n', i + 2) : sql.indexOf(u"*/", i + 2);
            const qsizetype end = close < 0 ? n : (lineComment ? close : close + 2);
            out.sql.append(sql.mid(i, end - i));
            i = end - 1;
            continue;
        }
        // For ":id)" at position 0, end stops at 3, the name is "id", and i is set to 2 so that
        // the loop's own step lands on the parenthesis.
        if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype end = i + 2;
            while (end < n && isNamePart(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1).toString();
            const auto it = params.constFind(name);
            if (it == params.constEnd())
                throw DatabaseError(QStringLiteral("Paramètre manquant : :") + name);
            const QVariant &value = *it;
            if (value.metaType().id() == QMetaType::Bool)
                out.values.append(value.toBool() ? 1 : 0);
            else
                out.values.append(value);
            out.sql.append(u'?');
            i = end - 1;
            continue;
        }
        out.sql.append(c);
    }
    return out;
}

// BEGIN, COMMIT and ROLLBACK class as Other, which run never journals; this is what lets begin and
// commit go through execute without opening a further transaction.
StatementKind classifyStatement(QStringView sql)
{
    const QString keyword = readStatementHead(sql).keyword;
    if (keyword == u"SELECT" || keyword == u"VALUES" || keyword == u"WITH" || keyword == u"PRAGMA")
        return StatementKind::Query;
    if (keyword == u"INSERT" || keyword == u"REPLACE")
        return StatementKind::Insert;
    if (keyword == u"UPDATE" || keyword == u"DELETE")
        return StatementKind::Update;
    return StatementKind::Other;
}

namespace {

// The abandon flag of the read job running on this thread (none outside
// reads).
thread_local const std::atomic<bool> *t_readJob = nullptr;
// Marks reads for which no flag exists.
const std::atomic<bool> kNeverAbandoned{false};

} // namespace

ReadJobScope::ReadJobScope(const std::atomic<bool> *abandoned) : m_previous(t_readJob)
{
    // A missing flag is replaced by one that stays false, so that null keeps a single meaning, no
    // read running, and step still refuses writes in this job.
    t_readJob = abandoned ? abandoned : &kNeverAbandoned;
}

ReadJobScope::~ReadJobScope()
{
    // Putting the outer flag back lets scopes nest; they must end in reverse order, on the thread
    // that opened them.
    t_readJob = m_previous;
}

void throwIfAbandoned()
{
    // Relaxed order is enough: the flag publishes no other data, and seeing it late only lets the
    // read run a little longer.
    if (t_readJob && t_readJob->load(std::memory_order_relaxed))
        throw DatabaseError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
}

namespace {

// What the last writing statement on this thread did, read as soon as it
// ended (a journaled transaction around it writes and commits after it).
struct Written
{
    qint64 changes = 0;
    qint64 lastInsertId = 0;
};
thread_local Written t_written;

// Runs one statement to its end. The counts are cleared first, so a statement that throws leaves
// zeros and not the figures of the one before.
template<class Sink>
void step(Connection &connection, const BoundStatement &bound, Sink &&sink)
{
    t_written = {};
    const StatementLease lease = connection.lease(bound.sql);
    if (!lease)
        return;
    sqlite3_stmt *stmt = lease.get();
    // A read runs no statement that writes: it may be dropped or cut short.
    if (t_readJob && !sqlite3_stmt_readonly(stmt))
        throw DatabaseError(QStringLiteral("Écriture dans une lecture : ") + bound.sql.left(60));
    // SQLite would read an unbound parameter as NULL without a word. A bare ? written in the SQL
    // collects no value, so it is caught here.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != bound.values.size())
        throw DatabaseError(QStringLiteral("Nombre de paramètres incorrect"));
    for (int i = 0; i < expected; ++i)
        bindValue(connection, stmt, i + 1, bound.values[i]);

    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            sink(stmt);
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        // raise has to throw here, or the loop would step the failed statement again.
        connection.raise();
    }
    sqlite3 *db = connection.handle();
    // SQLite leaves both figures unchanged after a statement that writes no row, so after a SELECT
    // they still belong to an earlier write. They mean something only for inserts, updates and
    // deletes.
    t_written = {sqlite3_changes64(db), sqlite3_last_insert_rowid(db)};
}

} // namespace

template<class Sink>
void AppDatabase::run(QStringView sql, const SqlParams &params, StatementKind &kind, Sink &&sink)
{
    const BoundStatement bound = bindNamedParameters(sql, params);
    checkWriteAllowed(bound.sql, m_session);
    // Must be set before the first step: the sink of execute reads the caller's variable through
    // its reference while rows arrive.
    kind = classifyStatement(bound.sql);
    const StatementHead head = kind == StatementKind::Insert || kind == StatementKind::Update
                                   ? readStatementHead(bound.sql)
                                   : StatementHead{};
    const bool journaled = head.table && !isJournalTable(*head.table);
    // The statement runs directly when it needs no journal, when a transaction is already open (a
    // second would throw), or when nobody is logged in.
    if (!journaled || m_inTransaction || !m_session.loggedIn()) {
        step(m_connection, bound, sink);
        if (journaled && m_inTransaction)
            countJournaledWrites(m_connection, t_written.changes);
        return;
    }
    // A write of its own, while someone is logged in: it becomes a journaled
    // transaction, described by the statement itself (its table, and the
    // row of its :id parameter).
    const Written written = inTransaction([&](AppDatabase &self) {
        const std::optional<qint64> id = params.contains(QStringLiteral("id"))
                                             ? std::optional<qint64>(params.value(QStringLiteral("id")).toLongLong())
                                             : std::nullopt;
        const bool insert = head.keyword == u"INSERT" || head.keyword == u"REPLACE";
        // The note is made before the statement runs. An insert's note carries no id, because the
        // new row's number is known only afterwards and journalRecord adds it then.
        journalWrite(self, statementNote(head.keyword, *head.table, insert ? std::nullopt : id, params));
        step(m_connection, bound, sink);
        // Copied because the COMMIT that follows passes through step too and overwrites t_written;
        // the copy is put back once the transaction is over.
        const Written done = t_written;
        // An UPDATE whose :id matches no row changes 0 rows, and its note is dropped before the
        // commit. A new row's number is recorded only if the table has an id column, as SQLite
        // gives other tables a rowid as well.
        if (done.changes == 0)
            dropJournal(m_connection);
        else if (insert && done.lastInsertId > 0 && hasIdColumn(*head.table))
            journalRecord(self, done.lastInsertId);
        return done;
    });
    t_written = written;
}

// onRow is called in the middle of the statement: text and blob pointers it takes from a column
// hold only until the next row, so it must copy what it keeps.
void AppDatabase::forEachStatementRow(QStringView sql, const SqlParams &params,
                                      const std::function<void(sqlite3_stmt *)> &onRow)
{
    if (classifyStatement(sql) != StatementKind::Query)
        throw DatabaseError(QStringLiteral("Lecture en continu réservée aux requêtes"));
    StatementKind kind = StatementKind::Other;
    run(sql, params, kind, onRow);
}

QueryResult AppDatabase::execute(QStringView sql, const SqlParams &params)
{
    QueryResult result;
    StatementKind kind = StatementKind::Other;
    bool first = true;
    run(sql, params, kind, [&](sqlite3_stmt *stmt) {
        // Rows that a writing statement returns, through RETURNING for instance, are stepped over
        // and dropped.
        if (kind != StatementKind::Query)
            return;
        if (first) {
            // Names are taken on the first row, so a query that finds nothing returns no column
            // names either.
            result.columns = columnNames(stmt);
            first = false;
        }
        const int count = sqlite3_column_count(stmt);
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(columnValue(stmt, i));
        result.rows.append(std::move(row));
    });
    const Written written = t_written;
    switch (kind) {
    case StatementKind::Insert:
        // After an insert that wrote nothing, such as INSERT OR IGNORE on a duplicate, SQLite
        // still reports the id of an earlier insert; 0 is given instead.
        result.lastInsertId = written.changes > 0 ? written.lastInsertId : 0;
        // An insert reports 1 at most: three rows added by one statement still give 1, with the id
        // of the last.
        result.changes = result.lastInsertId > 0 ? 1 : 0;
        break;
    case StatementKind::Update:
        result.changes = written.changes;
        break;
    default:
        break;
    }
    return result;
}

TextRows AppDatabase::queryAll(QStringView sql, const SqlParams &params, int spareColumns)
{
    TextRows rows;
    std::shared_ptr<const QStringList> columns;
    StatementKind kind = StatementKind::Other;
    run(sql, params, kind, [&](sqlite3_stmt *stmt) {
        // The rows share one list of names, made when the first arrives.
        if (!columns)
            columns = std::make_shared<const QStringList>(columnNames(stmt));
        const int count = int(columns->size());
        QList<std::optional<QString>> values;
        values.reserve(count + spareColumns);
        for (int i = 0; i < count; ++i)
            values.append(columnText(stmt, i));
        rows.append(TextRow(columns, std::move(values)));
    });
    return rows;
}

std::optional<TextRow> AppDatabase::queryOne(QStringView sql, const SqlParams &params)
{
    // All the rows are read before the first is kept, so a query that can match many should carry
    // its own LIMIT 1.
    TextRows rows = queryAll(sql, params);
    if (rows.isEmpty())
        return std::nullopt;
    return std::move(rows.first());
}

// No row and a NULL value both give nullopt, so the caller cannot tell them apart.
std::optional<QString> AppDatabase::queryScalar(QStringView sql, const SqlParams &params)
{
    const QueryResult result = execute(sql, params);
    if (result.rows.isEmpty() || result.rows.first().isEmpty())
        return std::nullopt;
    const QVariant &v = result.rows.first().first();
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Keeps the form columnText gives, "3.0", where QVariant's own conversion would give "3".
    if (v.metaType().id() == QMetaType::Double)
        return realToText(v.toDouble());
    return v.toString();
}

bool AppDatabase::exists(QStringView table, QStringView column, qint64 id)
{
    // SQLite binds values, not names, so the table and column go into the SQL as they are and must
    // be plain identifiers chosen by the code. COUNT(*) gives a row even when nothing matches,
    // hence the test against "0".
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table.toString()
                        + QStringLiteral(" WHERE ") + column.toString() + QStringLiteral(" = :id");
    return queryScalar(sql, {{QStringLiteral("id"), id}}).value_or(QString()) != u"0";
}

bool AppDatabase::isDuplicate(QStringView table, QStringView column, const QString &value,
                              qint64 id, QStringView extraCondition, const SqlParams &extraParams)
{
    // NOCASE folds ASCII letters only: "Vis" equals "VIS", but "é" and "É" differ. The extra
    // condition is glued to :id, so it must start with a space, or " AND" would become part of the
    // parameter's name.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table.toString()
                        + QStringLiteral(" WHERE ") + column.toString()
                        + QStringLiteral(" = :valeur COLLATE NOCASE AND id <> :id")
                        + extraCondition.toString();
    SqlParams params = extraParams;
    // Inserted after the extra parameters, so these two names win over the same names in
    // extraParams.
    params.insert(QStringLiteral("valeur"), value);
    params.insert(QStringLiteral("id"), id);
    return queryScalar(sql, params).value_or(QString()) != u"0";
}

void AppDatabase::begin()
{
    // IMMEDIATE takes the write lock now, so a busy database fails here and not halfway through
    // the action. The flag is set only after success; inTransaction calls begin outside its try
    // block, so a failed BEGIN triggers no rollback.
    execute(u"BEGIN IMMEDIATE");
    m_inTransaction = true;
    dropJournal(m_connection);
}

void AppDatabase::commit()
{
    // The entry of the transaction's note, in the transaction itself; a
    // logged-in user's writes without one are refused.
    finishJournal(*this);
    // The flag stays set until COMMIT succeeds, so the journal's own writes join this transaction;
    // if either step throws, inTransaction calls rollback, which clears it.
    execute(u"COMMIT");
    m_inTransaction = false;
}

void AppDatabase::rollback() noexcept
{
    m_inTransaction = false;
    dropJournal(m_connection);
    // Once a failed COMMIT or statement ended the transaction by itself,
    // there is nothing left to undo.
    if (sqlite3_get_autocommit(m_connection.handle()))
        return;
    // Errors are swallowed because inTransaction is about to rethrow the one that led here, and
    // that is the one the caller needs.
    try {
        execute(u"ROLLBACK");
    } catch (...) {
    }
}

} // namespace inv
