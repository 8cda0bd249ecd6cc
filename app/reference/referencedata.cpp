/*
 * Carries the steps shared by the reference operations, from cleaning form values to deleting rows
 * and building choices. Refusals are returned as keys, while a write that finds no row throws,
 * which ends the surrounding action.
 */
#include "reference/referencedata.h"

#include "core/formatting.h"

namespace inv {

QString formText(const FormValues &values, QStringView key)
{
    return values.value(key.toString()).trimmed();
}

QString formCode(const FormValues &values, QStringView key)
{
    // Marks go before trimming: in "AB", a space and a mark, the space is at the end only once the
    // mark is removed.
    return withoutInvisibleMarks(values.value(key.toString())).trimmed();
}

std::optional<qint64> formId(const FormValues &values, QStringView key)
{
    bool ok = false;
    // " 12 " gives 12; an empty text or "12a" gives none.
    const qint64 id = formText(values, key).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Refusal nameRefusal(AppDatabase &db, QStringView table, const QString &nom, qint64 id)
{
    if (isBlankText(nom))
        return QStringLiteral("err_nom_obligatoire");
    if (db.isDuplicate(table, u"nom", nom, id))
        return QStringLiteral("err_existe");
    return std::nullopt;
}

void executeOnRow(AppDatabase &db, QStringView sql, const SqlParams &params)
{
    // SQL does not treat an UPDATE or DELETE matching no row as an error, so without this test a
    // row already deleted would be reported as a success.
    if (db.execute(sql, params).changes == 0)
        throw DatabaseError(QStringLiteral("introuvable"));
}

ActionResult removeUnreferenced(AppDatabase &db, qint64 id,
                                std::initializer_list<RowReference> references,
                                const QString &refusalKey, QStringView deleteSql)
{
    return validateThenWrite(
        okRemoved(),
        [&]() -> Refusal {
            for (const RowReference &reference : references) {
                if (db.exists(reference.table, reference.column, id))
                    return refusalKey;
            }
            return std::nullopt;
        },
        [&] { executeOnRow(db, deleteSql, {{QStringLiteral("id"), id}}); });
}

FieldOptions queryOptions(AppDatabase &db, QStringView sql,
                          const std::function<QString(const TextRow &)> &label)
{
    FieldOptions options;
    const TextRows rows = db.queryAll(sql);
    options.reserve(rows.size());
    // Rows keep the order of the query, so the caller's ORDER BY decides the order of the list.
    for (const TextRow &row : rows)
        options.append(FieldOption{row[u"id"], label(row)});
    return options;
}

} // namespace inv
