// Named-parameter binding: the statement is the input's first field, the
// names the parameters map holds are the next ones. What the binder makes
// of the text is checked against SQLite's own reading of the result.

#include "fuzzsupport.h"

#include "data/appdatabase.h"

#include <sqlite3.h>

#include <cctype>

using namespace inv;

namespace {

QVariant valueFor(qsizetype i)
{
    switch (i % 5) {
    case 0:
        return qint64(i);
    case 1:
        return QStringLiteral("l'atelier :id \"A\" ?");
    case 2:
        return QVariant();
    case 3:
        return true;
    default:
        return 2.5;
    }
}

// SQLite's parameter forms that the program's statements never use (?, ?7,
// @a, $a, :7, names with letters outside ASCII): their count differs from
// the binder's by design.
bool hasOtherParameterForms(const QString &sql)
{
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'?' || c == u'@' || c == u'$' || c == u'#')
            return true;
        if (c == u':' && i + 1 < sql.size()) {
            const QChar next = sql[i + 1];
            if (next.isDigit() || next == u'$' || next.unicode() >= 0x80)
                return true;
        }
    }
    return false;
}

sqlite3 *scratchDatabase()
{
    static sqlite3 *db = [] {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(handle, "CREATE TABLE t (id INTEGER PRIMARY KEY, nom TEXT, \"a:b\" TEXT)", nullptr, nullptr,
                     nullptr);
        return handle;
    }();
    return db;
}

bool onlySpaceOrSemicolons(const char *tail)
{
    for (; *tail; ++tail)
        if (*tail != ';' && !std::isspace(static_cast<unsigned char>(*tail)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> parts = fuzz::fields(data, size);
    const QString &sql = parts.first();
    SqlParams params;
    for (qsizetype i = 1; i < parts.size(); ++i)
        params.insert(parts.at(i), valueFor(i));

    BoundStatement bound;
    try {
        bound = bindNamedParameters(sql, params);
    } catch (const DatabaseError &e) {
        FUZZ_CHECK(e.message().startsWith(QStringLiteral("Paramètre manquant : :")));
        FUZZ_CHECK(!params.contains(e.message().mid(22)));
        return 0;
    }
    // Every value went in place of one name, and no name is left to bind.
    FUZZ_CHECK(bound.sql.count(u'?') - sql.count(u'?') == bound.values.size());
    const BoundStatement again = bindNamedParameters(bound.sql, {});
    FUZZ_CHECK(again.sql == bound.sql);
    FUZZ_CHECK(again.values.isEmpty());
    for (const QVariant &value : bound.values)
        FUZZ_CHECK(value.metaType().id() != QMetaType::Bool);

    // SQLite reads as many parameters as the binder gave values, all
    // positional: a name the binder left alone, or one it replaced where
    // SQLite sees no parameter, makes the statement fail or bind wrongly.
    if (hasOtherParameterForms(sql))
        return 0;
    const QByteArray text = bound.sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(scratchDatabase(), text.constData(), int(text.size()), &stmt, &tail) == SQLITE_OK
        && stmt && onlySpaceOrSemicolons(tail)) {
        const int count = sqlite3_bind_parameter_count(stmt);
        bool named = false;
        for (int i = 1; i <= count; ++i)
            named = named || sqlite3_bind_parameter_name(stmt, i) != nullptr;
        if (count != bound.values.size() || named) {
            std::fprintf(stderr, "binder: %s\nSQLite sees %d parameters, the binder gave %d values\n",
                         fuzz::utf8(bound.sql).c_str(), count, int(bound.values.size()));
            FUZZ_CHECK(false);
        }
    }
    sqlite3_finalize(stmt);
    return 0;
}
