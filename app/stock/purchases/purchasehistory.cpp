/*
 * Reads purchase vouchers through SQL that computes each voucher's sums, then judges, filters and
 * totals the resulting rows in memory. A list row carries the two figures that inventoryState()
 * turns into a state. The indexes returned by filterPurchases() feed purchasesTotal(), so both
 * must work on the same rows. Deletion runs in a single transaction in which the checks and the
 * deletes share one view of the data.
 */
#include "stock/purchases/purchasehistory.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "data/journal.h"
#include "stock/quantities/balances.h"

namespace inv {

namespace {

// Subqueries per voucher, instead of a join on the lines, keep one row per voucher and give 0 to a
// voucher without lines. a_inventorier adds up quantity minus existing numbers over the
// 'inventoree' lines: a line of 5 with 2 numbers and a line of 3 with none give 3 + 3 = 6. The
// table alias a is what the conditions appended later refer to.
#define INV_PURCHASE_COLUMNS                                                                                       \
    u"SELECT a.id, a.num_achat, a.`date`, COALESCE(f.nom, '') AS fournisseur, "                                    \
    u"COALESCE((SELECT SUM(ad.prix_achat * ad.quantite) FROM achats_details ad WHERE ad.id_achat = a.id), 0) AS total, " \
    u"(SELECT COUNT(*) FROM achats_details ad WHERE ad.id_achat = a.id) AS nb_lignes, "                            \
    u"(SELECT COUNT(*) FROM achats_details ad JOIN produits p ON p.id = ad.id_produit "                            \
    u"WHERE ad.id_achat = a.id AND p.type = 'inventoree') AS nb_inventoree, "                                      \
    u"COALESCE((SELECT SUM(ad.quantite - (SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id)) "  \
    u"FROM achats_details ad JOIN produits p ON p.id = ad.id_produit "                                              \
    u"WHERE ad.id_achat = a.id AND p.type = 'inventoree'), 0) AS a_inventorier "                                    \
    u"FROM achats a LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur "

// The start is included and the end excluded, so adjoining periods don't share a voucher. A null
// bound switches its half of the condition off. The alias is joined at compile time and must be a
// u"" literal.
#define INV_PERIOD_CONDITION(alias)                                                                                \
    u"(:debut IS NULL OR " alias u".`date` >= :debut) AND (:fin IS NULL OR " alias u".`date` < :fin)"

// Counts the inventaire_etat rows tied to the voucher's inventory numbers; deletePurchase()
// refuses as soon as there is one.
constexpr QStringView kMovedUnitsSql =
    u"SELECT COUNT(*) FROM inventaire_etat e JOIN inventaire i ON i.id = e.id_inventaire "
    u"JOIN achats_details ad ON ad.id = i.id_achats_details WHERE ad.id_achat = :id";

} // namespace

const QStringView kPurchaseHistorySql = INV_PURCHASE_COLUMNS u"WHERE " INV_PERIOD_CONDITION(u"a")
    u" ORDER BY a.`date` DESC, a.id DESC";

// The first vouchers are chosen before their sums are computed: sorting
// the whole period by date would compute every voucher's sums first.
const QStringView kPurchaseHistoryFirstSql = INV_PURCHASE_COLUMNS
    u"WHERE a.id IN (SELECT x.id FROM achats x WHERE " INV_PERIOD_CONDITION(u"x")
    u" ORDER BY x.`date` DESC, x.id DESC LIMIT :limite) ORDER BY a.`date` DESC, a.id DESC";

#undef INV_PERIOD_CONDITION
#undef INV_PURCHASE_COLUMNS

InventoryState inventoryState(double durableLines, double toInventory)
{
    // Tested first, because a voucher without durable lines also has nothing left to number and
    // would otherwise pass for Inventoried.
    if (durableLines <= 0)
        return {};
    // Rounded before the comparison, so a remainder that rounds to zero counts as done. With 2
    // durable lines, 6 gives ToInventory with 6 remaining, while 0 or less gives Inventoried.
    const double remaining = roundQuantity(toInventory);
    if (remaining > 0)
        return {InventoryState::Kind::ToInventory, remaining};
    return {InventoryState::Kind::Inventoried, 0};
}

TextRows listPurchases(AppDatabase &db, const Period &period, int limit)
{
    SqlParams params = periodParams(period);
    if (limit <= 0)
        return db.queryAll(kPurchaseHistorySql, params);
    // Bound for the limited statement alone, since the full one has no :limite placeholder. Both
    // sort by date and then id, both descending, so the short list matches the top of the full one
    // on unchanged data.
    params.insert(QStringLiteral("limite"), limit);
    return db.queryAll(kPurchaseHistoryFirstSql, params);
}

PurchaseDetail loadPurchaseDetail(AppDatabase &db, qint64 purchaseId)
{
    const SqlParams params{{QStringLiteral("id"), purchaseId}};
    PurchaseDetail detail;
    detail.header = db.queryOne(
        u"SELECT a.id, a.num_achat, a.`date`, COALESCE(f.nom, '') AS fournisseur, "
        u"COALESCE(f.telephone, '') AS telephone, COALESCE(f.adresse, '') AS adresse, "
        u"COALESCE((SELECT SUM(ad.prix_achat * ad.quantite) FROM achats_details ad WHERE ad.id_achat = a.id), 0) AS total, "
        u"COALESCE((SELECT SUM(ad.quantite - (SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id)) "
        u"FROM achats_details ad JOIN produits p ON p.id = ad.id_produit "
        u"WHERE ad.id_achat = a.id AND p.type = 'inventoree'), 0) AS a_inventorier "
        u"FROM achats a LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur WHERE a.id = :id",
        params);
    // Without a header the lines stay empty and the second query is skipped.
    if (!detail.header)
        return detail;
    detail.lines = db.queryAll(
        u"SELECT ad.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, ad.prix_achat, ad.quantite, "
        u"COALESCE(ad.date_peremption, '') AS peremption, ad.prix_achat * ad.quantite AS montant, "
        u"(SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id) AS numeros "
        u"FROM achats_details ad JOIN produits p ON p.id = ad.id_produit LEFT JOIN unites u ON u.id = p.id_unite "
        u"WHERE ad.id_achat = :id ORDER BY ad.id",
        params);
    return detail;
}

QList<int> filterPurchases(const TextRows &rows, const QString &term)
{
    const QString needle = term.trimmed().toLower();
    QList<int> kept;
    kept.reserve(rows.size());
    for (int i = 0; i < int(rows.size()); ++i) {
        // Number and supplier are joined by a space, so a term may span both: "12 gar" finds
        // number "BA-12" of supplier "Garage".
        if (needle.isEmpty()
            || (rows[i][u"num_achat"] + u' ' + rows[i][u"fournisseur"]).toLower().contains(needle))
            kept.append(i);
    }
    return kept;
}

double purchasesTotal(const TextRows &rows, const QList<int> &kept)
{
    double total = 0;
    // The indexes are used without a range check; they must come from these rows.
    for (int i : kept)
        total += toNumber(rows[i].get(u"total"));
    return total;
}

ActionResult deletePurchase(AppDatabase &db, qint64 purchaseId)
{
    return runAction(QStringLiteral("achats_ok_supprime"), [&] {
        db.inTransaction([purchaseId](AppDatabase &tx) {
            const SqlParams params{{QStringLiteral("id"), purchaseId}};
            // Written before the deletes, while the voucher's row still exists, and in their
            // transaction.
            journalWrite(tx, {journal::kDelete.toString(), QStringLiteral("achats"), purchaseId});
            if (tx.queryScalar(kMovedUnitsSql, params).value_or(QStringLiteral("0")) != u"0")
                refuse(QStringLiteral("achats_err_suppr_mouvements"));
            // Collected now because the balance check below needs the products once the voucher's
            // lines are gone.
            QList<qint64> products;
            for (const TextRow &row :
                 tx.queryAll(u"SELECT DISTINCT id_produit FROM achats_details WHERE id_achat = :id", params))
                products.append(row[u"id_produit"].toLongLong());
            // The numbers are found through the voucher's lines, so they have to go while those
            // lines can still be read.
            tx.execute(u"DELETE FROM inventaire WHERE id_achats_details IN "
                       u"(SELECT id FROM achats_details WHERE id_achat = :id)",
                       params);
            if (tx.execute(u"DELETE FROM achats WHERE id = :id", params).changes == 0)
                refuse(QStringLiteral("err_introuvable"));
            for (qint64 product : products) {
                // Checked after the deletes, so the balance no longer includes this voucher. With
                // 10 units bought here, 4 elsewhere and 6 issued, the balance falls from 8 to -2
                // and the deletion is refused.
                if (productBalance(tx, product) < 0) {
                    const QString name =
                        tx.queryScalar(u"SELECT nom FROM produits WHERE id = :id", {{QStringLiteral("id"), product}})
                            .value_or(QString());
                    refuse(QStringLiteral("achats_err_balance"), nameDetail(name));
                }
            }
        });
    });
}

} // namespace inv
