/*
 * Keeps one meaningful record in etablissement, the row with the lowest id. Saving reads that row
 * to choose between insert and update, and clearing empties the table, so the next save inserts
 * again.
 */
#include "reference/establishment.h"

#include "core/formatting.h"
#include "reference/referencedata.h"

namespace inv {

std::optional<TextRow> loadEstablishment(AppDatabase &db)
{
    return db.queryOne(u"SELECT id, nom, tutel, adresse, lieu FROM etablissement ORDER BY id LIMIT 1");
}

ActionResult saveEstablishment(AppDatabase &db, const FormValues &values)
{
    // Built once for both statements; the name rule below reads its trimmed text from here, and
    // the update adds the id.
    SqlParams params{{QStringLiteral("nom"), formText(values, u"nom")},
                     {QStringLiteral("tutel"), formText(values, u"tutel")},
                     {QStringLiteral("adresse"), formText(values, u"adresse")},
                     {QStringLiteral("lieu"), formText(values, u"lieu")}};
    return validateThenWrite(
        okModified(),
        [&]() -> Refusal {
            if (isBlankText(params.value(QStringLiteral("nom")).toString()))
                return QStringLiteral("err_nom_obligatoire");
            return std::nullopt;
        },
        [&] {
            // Further rows are left alone: with ids 3 and 7 stored, only 3 is updated.
            const std::optional<TextRow> current = loadEstablishment(db);
            if (!current) {
                db.execute(u"INSERT INTO etablissement (nom, tutel, adresse, lieu) VALUES (:nom, :tutel, :adresse, :lieu)",
                           params);
                return;
            }
            params.insert(QStringLiteral("id"), (*current)[u"id"].toLongLong());
            db.execute(u"UPDATE etablissement SET nom = :nom, tutel = :tutel, adresse = :adresse, lieu = :lieu WHERE id = :id",
                       params);
        });
}

ActionResult clearEstablishment(AppDatabase &db)
{
    // Uses execute rather than executeOnRow, so clearing an already empty table is not an error.
    return runAction(QStringLiteral("etab_ok_vide"), [&] { db.execute(u"DELETE FROM etablissement"); });
}

} // namespace inv
