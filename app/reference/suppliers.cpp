/*
 * Reads and writes the "fournisseurs" table for its list page and for supplier choices. Insert and
 * update build the same parameters from the form, check the name in them, then add what their own
 * statement needs: the creation stamp or the row id.
 */
#include "reference/suppliers.h"

#include "core/formatting.h"
#include "reference/referencedata.h"

namespace inv {

namespace {

// The keys are the placeholder names of both the INSERT and the UPDATE, so a new column must be
// added here and in the two statements.
SqlParams supplierParams(const FormValues &values)
{
    return {{QStringLiteral("nom"), formText(values, u"nom")},
            {QStringLiteral("adresse"), formText(values, u"adresse")},
            {QStringLiteral("telephone"), formText(values, u"telephone")}};
}

// The only rule: a name. There is no uniqueness rule.
Refusal supplierRefusal(const SqlParams &params)
{
    // The name is read back from the parameters, so the text checked is the very text that gets
    // written.
    if (isBlankText(params.value(QStringLiteral("nom")).toString()))
        return QStringLiteral("err_nom_obligatoire");
    return std::nullopt;
}

} // namespace

TextRows loadSuppliers(AppDatabase &db)
{
    return db.queryAll(u"SELECT id, nom, adresse, telephone, created_at FROM fournisseurs ORDER BY id DESC");
}

FieldOptions supplierOptions(AppDatabase &db)
{
    return queryOptions(db, u"SELECT id, nom, telephone, adresse FROM fournisseurs ORDER BY nom",
                        [](const TextRow &row) { return row[u"nom"]; });
}

ActionResult insertSupplier(AppDatabase &db, const FormValues &values)
{
    SqlParams params = supplierParams(values);
    return validateThenWrite(
        okAdded(), [&] { return supplierRefusal(params); },
        [&] {
            // Added only on insertion. The UPDATE below does not mention created_at, so editing a
            // supplier leaves its stamp as it was.
            params.insert(QStringLiteral("creation"), formatTimestamp(appNow()));
            db.execute(u"INSERT INTO fournisseurs (nom, adresse, telephone, created_at) "
                       u"VALUES (:nom, :adresse, :telephone, :creation)",
                       params);
        });
}

ActionResult updateSupplier(AppDatabase &db, qint64 id, const FormValues &values)
{
    SqlParams params = supplierParams(values);
    // The id joins the parameters before the check, which looks at "nom" alone and is not affected
    // by it.
    params.insert(QStringLiteral("id"), id);
    return validateThenWrite(
        okModified(), [&] { return supplierRefusal(params); },
        [&] {
            executeOnRow(db, u"UPDATE fournisseurs SET nom = :nom, adresse = :adresse, telephone = :telephone "
                             u"WHERE id = :id",
                         params);
        });
}

ActionResult removeSupplier(AppDatabase &db, qint64 id)
{
    // Purchases point at their supplier through achats.id_fournisseur.
    return removeUnreferenced(db, id, {{u"achats", u"id_fournisseur"}},
                              QStringLiteral("fournisseurs_err_utilise"),
                              u"DELETE FROM fournisseurs WHERE id = :id");
}

} // namespace inv
