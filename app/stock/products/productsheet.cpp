#include "stock/products/productsheet.h"

#include "core/formatting.h"

namespace inv {

namespace {

const QStringView kMovementLinesSql =
    u"    SELECT 'achat' AS type, a.id, a.num_achat AS num, a.`date`, ad.quantite, COALESCE(f.nom, '') AS detail,\n"
    u"           1 AS signe, 1 AS ordre, ad.id AS id_ligne\n"
    u"      FROM achats_details ad JOIN achats a ON a.id = ad.id_achat\n"
    u"      LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur\n"
    u"     WHERE ad.id_produit = :id\n"
    u"    UNION ALL\n"
    u"    SELECT 'decharge', d.id, d.num_decharge, d.`date`, dd.quantite, b.bureau || ' - ' || s.nom, -1, 2, dd.id\n"
    u"      FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge\n"
    u"      JOIN bureaux b ON b.id = d.id_bureau JOIN services s ON s.id = b.id_service\n"
    u"     WHERE dd.id_produit = :id\n"
    u"    UNION ALL\n"
    u"    SELECT 'retour', r.id, r.num_retour, r.`date`, rd.quantite, b.bureau || ' - ' || s.nom, 1, 3, rd.id\n"
    u"      FROM retours_details rd JOIN retours r ON r.id = rd.id_retour\n"
    u"      JOIN bureaux b ON b.id = r.id_bureau JOIN services s ON s.id = b.id_service\n"
    u"     WHERE rd.id_produit = :id\n"
    u"    UNION ALL\n"
    u"    SELECT 'reforme', f.id, f.num_reforme, f.`date`, fd.quantite,\n"
    u"           COALESCE(b.bureau || ' - ' || s.nom, ''), CASE WHEN fd.id_bureau IS NULL THEN -1 ELSE 0 END, 4, fd.id\n"
    u"      FROM reformes_details fd JOIN reformes f ON f.id = fd.id_reforme\n"
    u"      LEFT JOIN bureaux b ON b.id = fd.id_bureau LEFT JOIN services s ON s.id = b.id_service\n"
    u"     WHERE fd.id_produit = :id\n"
    u"    ORDER BY 4, 8, 9\n"
    u"  ";

} // namespace

QList<ProductMovement> loadProductMovements(AppDatabase &db, qint64 productId)
{
    const SqlParams params{{QStringLiteral("id"), productId}};
    const std::optional<TextRow> product =
        db.queryOne(u"SELECT stock_initial, created_at FROM produits WHERE id = :id", params);
    if (!product)
        return {};
    const TextRows lines = db.queryAll(kMovementLinesSql, params);

    QList<ProductMovement> movements;
    movements.reserve(lines.size() + 1);
    double balance = toNumber(product->get(u"stock_initial"));
    movements.append({QStringLiteral("stock_initial"), std::nullopt, QString(), product->text(u"created_at"), balance,
                      QString(), balance, balance});
    for (const TextRow &line : lines) {
        ProductMovement movement;
        movement.type = line.text(u"type");
        movement.voucherId = line.text(u"id").toLongLong();
        movement.number = line.text(u"num");
        movement.date = line.text(u"date");
        movement.quantity = toNumber(line.get(u"quantite"));
        movement.detail = line.text(u"detail");
        movement.signedQuantity = toNumber(line.get(u"signe")) * movement.quantity;
        balance += movement.signedQuantity;
        movement.balance = balance;
        movements.append(movement);
    }
    return movements;
}

ProductSheet readProductSheet(AppDatabase &db, qint64 productId, const QString &titleKey)
{
    const std::optional<TextRow> product = db.queryOne(
        u"SELECT p.code, p.nom, p.type, c.nom AS categorie, u.nom AS unite, p.prix_achat FROM produits p "
        u"JOIN categories c ON c.id = p.id_categorie LEFT JOIN unites u ON u.id = p.id_unite WHERE p.id = :id",
        {{QStringLiteral("id"), productId}});
    if (!product)
        throw DatabaseError(QStringLiteral("Produit introuvable"));
    ProductSheet sheet;
    sheet.titleKey = titleKey;
    sheet.code = product->text(u"code");
    sheet.name = product->text(u"nom");
    sheet.type = product->text(u"type");
    sheet.category = product->text(u"categorie");
    sheet.unit = product->text(u"unite");
    sheet.price = product->text(u"prix_achat");
    sheet.movements = loadProductMovements(db, productId);
    sheet.finalBalance = sheet.movements.isEmpty() ? 0 : sheet.movements.last().balance;
    return sheet;
}

} // namespace inv
