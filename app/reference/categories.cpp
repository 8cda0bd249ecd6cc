/*
 * Reads, adds, edits and deletes product categories. A submitted form first becomes a
 * CategoryValues, so the rules and the SQL work on the same cleaned texts. Insert and update share
 * categoryRefusal and run through validateThenWrite; update adds checks inside its write, because
 * they depend on the stored row. Deletion relies on removeUnreferenced instead.
 */
#include "reference/categories.h"

#include "core/formatting.h"
#include "reference/referencedata.h"

namespace inv {

namespace {

// The name is only trimmed, while the code also loses its invisible marks, so codes that differ by
// such a mark alone are compared and stored as the same text.
struct CategoryValues
{
    QString nom;
    QString code;

    explicit CategoryValues(const FormValues &values)
        : nom(formText(values, u"nom")), code(formCode(values, u"code"))
    {
    }
};

// The rules of the form, first failing one wins; `id` is 0 for a new row.
Refusal categoryRefusal(AppDatabase &db, const CategoryValues &v, qint64 id)
{
    if (isBlankText(v.nom))
        return QStringLiteral("err_nom_obligatoire");
    if (isBlankText(v.code))
        return QStringLiteral("categories_err_code_obligatoire");
    if (v.code.contains(u'/')) // the separator of inventory labels n/code/year
        return QStringLiteral("categories_err_code_barre");
    // Passing id keeps the edited row out of the comparison, so saving a category with its name
    // unchanged is not a duplicate of itself.
    if (db.isDuplicate(u"categories", u"nom", v.nom, id))
        return QStringLiteral("err_existe");
    if (db.isDuplicate(u"categories", u"code", v.code, id))
        return QStringLiteral("categories_err_code_existe");
    return std::nullopt;
}

// Inventory rows point to a product, not to a category, hence the join. The count comes back as
// text: three items give "3", which differs from "0", so the answer is true; no result at all
// counts as "0".
bool hasInventoryNumbers(AppDatabase &db, qint64 id)
{
    return db.queryScalar(u"SELECT COUNT(*) FROM inventaire i JOIN produits p ON p.id = i.id_produit "
                          u"WHERE p.id_categorie = :id",
                          {{QStringLiteral("id"), id}})
               .value_or(QStringLiteral("0"))
           != u"0";
}

} // namespace

TextRows loadCategories(AppDatabase &db)
{
    return db.queryAll(u"SELECT id, nom, code FROM categories ORDER BY id DESC");
}

FieldOptions categoryOptions(AppDatabase &db)
{
    return queryOptions(db, u"SELECT id, nom, code FROM categories ORDER BY nom", [](const TextRow &row) {
        return isolateData(row[u"nom"]) + QStringLiteral(" (") + isolateData(row[u"code"]) + QStringLiteral(")");
    });
}

ActionResult insertCategory(AppDatabase &db, const FormValues &values)
{
    const CategoryValues v(values);
    return validateThenWrite(
        okAdded(), [&] { return categoryRefusal(db, v, 0); },
        [&] {
            db.execute(u"INSERT INTO categories (nom, code) VALUES (:nom, :code)",
                       {{QStringLiteral("nom"), v.nom}, {QStringLiteral("code"), v.code}});
        });
}

ActionResult updateCategory(AppDatabase &db, qint64 id, const FormValues &values)
{
    const CategoryValues v(values);
    return validateThenWrite(
        okModified(), [&] { return categoryRefusal(db, v, id); },
        [&] {
            // The form holds only the new code, so the current one is read here. With "MB" stored
            // and "MC" typed, one inventory number is enough to refuse the edit; when only the
            // name changes, the codes are equal and the count query is not run.
            const std::optional<TextRow> stored =
                db.queryOne(u"SELECT code FROM categories WHERE id = :id", {{QStringLiteral("id"), id}});
            if (!stored)
                refuse(QStringLiteral("err_introuvable"));
            // Exact comparison: a change of letter case alters printed labels too.
            if ((*stored)[u"code"] != v.code && hasInventoryNumbers(db, id))
                refuse(QStringLiteral("categories_err_code_utilise"));
            executeOnRow(db, u"UPDATE categories SET nom = :nom, code = :code WHERE id = :id",
                         {{QStringLiteral("nom"), v.nom},
                          {QStringLiteral("code"), v.code},
                          {QStringLiteral("id"), id}});
        });
}

ActionResult removeCategory(AppDatabase &db, qint64 id)
{
    // Checking produits is enough to cover inventory items too, since they reach a category
    // through their product.
    return removeUnreferenced(db, id, {{u"produits", u"id_categorie"}},
                              QStringLiteral("categories_err_utilisee"),
                              u"DELETE FROM categories WHERE id = :id");
}

} // namespace inv
