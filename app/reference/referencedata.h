#pragma once

// Steps shared by the operations of the reference tables (categories,
// units, services, offices, suppliers): reading a form value, validating
// before writing, deleting a row that nothing refers to any more, and
// reading the choices of a drop-down. Data functions: they run on the
// database worker thread (or synchronously in tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <optional>

namespace inv {

// The key of the first failing validation rule, or none when all pass.
using Refusal = std::optional<QString>;

// The text of `key` in `values`, trimmed; "" when absent.
QString formText(const FormValues &values, QStringView key);
// A code typed in a form: trimmed, without zero-width or direction marks.
QString formCode(const FormValues &values, QStringView key);

// The integer read from the text of `key` (a record id chosen in a
// drop-down); none when it is not an integer.
std::optional<qint64> formId(const FormValues &values, QStringView key);

// Runs `validate` (returning a Refusal) and, when every rule passes,
// `write`. A refusal comes back as (false, its key) before anything is
// written; the write's outcome is mapped like runAction(okKey) does: a
// database failure anywhere gives "err_db", a write-guard refusal
// "acces_refuse", refuse(key) inside `write` (false, key).
template<class Validate, class Write>
ActionResult validateThenWrite(const QString &okKey, Validate &&validate, Write &&write)
{
    return runAction(okKey, [&] {
        if (const Refusal key = validate())
            refuse(*key);
        write();
    });
}

// "nom" empty -> "err_nom_obligatoire"; another row of `table` with the
// same name, ignoring letter case -> "err_existe". The rules of the tables
// that hold only a name (units, services).
Refusal nameRefusal(AppDatabase &db, QStringView table, const QString &nom, qint64 id);

// Executes an UPDATE or DELETE meant to change one row; raises
// DatabaseError "introuvable" when it changed none.
void executeOnRow(AppDatabase &db, QStringView sql, const SqlParams &params);

// A column of another table holding ids of the row being deleted.
struct RowReference
{
    QStringView table;
    QStringView column;
};

// Deletes row `id` with `deleteSql` (parameter :id) unless one of
// `references`, checked in order, still points to it: then (false,
// `refusalKey`) and nothing is deleted. "ok_supprime" on success; a delete
// that removes no row gives "err_db".
ActionResult removeUnreferenced(AppDatabase &db, qint64 id,
                                std::initializer_list<RowReference> references,
                                const QString &refusalKey, QStringView deleteSql);

// The choices of a drop-down: one per row of `sql`, the value being the
// row's "id" and the label given by `label`.
FieldOptions queryOptions(AppDatabase &db, QStringView sql,
                          const std::function<QString(const TextRow &)> &label);

// The success keys of the reference operations.
inline QString okAdded() { return QStringLiteral("ok_ajoute"); }
inline QString okModified() { return QStringLiteral("ok_modifie"); }
inline QString okRemoved() { return QStringLiteral("ok_supprime"); }

} // namespace inv
