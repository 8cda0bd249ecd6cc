/*
 * Reads and writes the "unites" table for its list page and for unit choices. Insert and update
 * each pass a name check and a write to validateThenWrite, and removal goes through
 * removeUnreferenced.
 */
#include "reference/units.h"

#include "reference/referencedata.h"

namespace inv {

TextRows loadUnits(AppDatabase &db)
{
    return db.queryAll(u"SELECT id, nom FROM unites ORDER BY id DESC");
}

FieldOptions unitOptions(AppDatabase &db)
{
    return queryOptions(db, u"SELECT id, nom FROM unites ORDER BY nom",
                        [](const TextRow &row) { return row[u"nom"]; });
}

ActionResult insertUnit(AppDatabase &db, const FormValues &values)
{
    const QString nom = formText(values, u"nom");
    return validateThenWrite(
        okAdded(), [&] { return nameRefusal(db, u"unites", nom, 0); },
        [&] { db.execute(u"INSERT INTO unites (nom) VALUES (:nom)", {{QStringLiteral("nom"), nom}}); });
}

ActionResult updateUnit(AppDatabase &db, qint64 id, const FormValues &values)
{
    const QString nom = formText(values, u"nom");
    // The unit's own id goes to the name check, where insertUnit passes 0, so the check can tell
    // the edited row from the others.
    return validateThenWrite(
        okModified(), [&] { return nameRefusal(db, u"unites", nom, id); },
        [&] {
            executeOnRow(db, u"UPDATE unites SET nom = :nom WHERE id = :id",
                         {{QStringLiteral("nom"), nom}, {QStringLiteral("id"), id}});
        });
}

ActionResult removeUnit(AppDatabase &db, qint64 id)
{
    // Products point at their unit through produits.id_unite, the one reference examined here.
    return removeUnreferenced(db, id, {{u"produits", u"id_unite"}}, QStringLiteral("unites_err_utilisee"),
                              u"DELETE FROM unites WHERE id = :id");
}

} // namespace inv
