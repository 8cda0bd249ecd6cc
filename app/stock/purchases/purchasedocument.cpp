/*
 * Reads one stored purchase voucher into the texts its printed form shows. The header query runs
 * first, and a missing voucher ends the call there with an exception, before its lines are read.
 * The lines then come in the order of their ids, and the total and the expiry flag are built up in
 * the same pass that fills the list. Nothing is kept between calls.
 */
#include "stock/purchases/purchasedocument.h"

#include "core/formatting.h"

namespace inv {

PurchaseVoucherDocument readPurchaseVoucher(AppDatabase &db, qint64 purchaseId)
{
    const SqlParams params{{QStringLiteral("id"), purchaseId}};
    const std::optional<TextRow> header = db.queryOne(
        u"SELECT a.num_achat, a.`date`, COALESCE(f.nom, '') AS fournisseur, COALESCE(f.adresse, '') AS adresse,\n"
        u"       COALESCE(f.telephone, '') AS telephone\n"
        u"  FROM achats a LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur WHERE a.id = :id",
        params);
    if (!header)
        throw DatabaseError(QStringLiteral("Bon introuvable"));
    PurchaseVoucherDocument voucher;
    voucher.header = {header->text(u"num_achat"), header->text(u"date"), header->text(u"fournisseur"),
                      header->text(u"adresse"), header->text(u"telephone")};
    // The inner join leaves out a detail whose product row does not exist; the left join keeps a
    // product without a unit and gives it an empty one.
    const TextRows lines = db.queryAll(
        u"SELECT p.code, p.nom, COALESCE(u.nom, '') AS unite, ad.quantite, ad.prix_achat, ad.prix_achat * ad.quantite AS montant,\n"
        u"       COALESCE(ad.date_peremption, '') AS peremption\n"
        u"  FROM achats_details ad JOIN produits p ON p.id = ad.id_produit LEFT JOIN unites u ON u.id = p.id_unite\n"
        u" WHERE ad.id_achat = :id ORDER BY ad.id",
        params);
    for (const TextRow &line : lines) {
        PurchaseVoucherLine printed{line.text(u"code"),       line.text(u"nom"),     line.text(u"unite"),
                                    line.text(u"quantite"),   line.text(u"prix_achat"), line.text(u"montant"),
                                    line.text(u"peremption")};
        voucher.total += toNumber(printed.amount);
        voucher.hasExpiry = voucher.hasExpiry || !printed.expiry.isEmpty();
        voucher.lines.append(printed);
    }
    return voucher;
}

} // namespace inv
