#include "stock/products/productsheet.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "stock/quantities/lotcharging.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace inv {

namespace {

const QStringView kMovementLinesSql =
    u"    SELECT 'achat' AS type, a.id, a.num_achat AS num, a.`date`, ad.quantite, COALESCE(f.nom, '') AS detail,\n"
    u"           1 AS signe, 1 AS ordre, ad.id AS id_ligne, ad.prix_achat AS prix,\n"
    u"           COALESCE(ad.date_peremption, '') AS peremption, NULL AS lot\n"
    u"      FROM achats_details ad JOIN achats a ON a.id = ad.id_achat\n"
    u"      LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur\n"
    u"     WHERE ad.id_produit = :id\n"
    u"    UNION ALL\n"
    u"    SELECT 'decharge', d.id, d.num_decharge, d.`date`, dd.quantite, b.bureau || ' - ' || s.nom, -1, 2, dd.id,\n"
    u"           NULL, '', NULL\n"
    u"      FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge\n"
    u"      JOIN bureaux b ON b.id = d.id_bureau JOIN services s ON s.id = b.id_service\n"
    u"     WHERE dd.id_produit = :id\n"
    u"    UNION ALL\n"
    u"    SELECT 'retour', r.id, r.num_retour, r.`date`, rd.quantite, b.bureau || ' - ' || s.nom, 1, 3, rd.id,\n"
    u"           NULL, '', NULL\n"
    u"      FROM retours_details rd JOIN retours r ON r.id = rd.id_retour\n"
    u"      JOIN bureaux b ON b.id = r.id_bureau JOIN services s ON s.id = b.id_service\n"
    u"     WHERE rd.id_produit = :id\n"
    u"    UNION ALL\n"
    u"    SELECT 'reforme', f.id, f.num_reforme, f.`date`, fd.quantite,\n"
    u"           COALESCE(b.bureau || ' - ' || s.nom, ''), CASE WHEN fd.id_bureau IS NULL THEN -1 ELSE 0 END, 4, fd.id,\n"
    u"           NULL, '', fd.id_achats_details\n"
    u"      FROM reformes_details fd JOIN reformes f ON f.id = fd.id_reforme\n"
    u"      LEFT JOIN bureaux b ON b.id = fd.id_bureau LEFT JOIN services s ON s.id = b.id_service\n"
    u"     WHERE fd.id_produit = :id\n"
    u"    ORDER BY 4, 8, 9\n"
    u"  ";

// One lot of the product (its initial stock or a purchase line) as the
// store charges it.
struct PricedLot
{
    std::optional<qint64> lineId;
    QString date;
    QString expiry;
    double quantity = 0;
    double price = 0;
    LotOrder order;
};

// The value of the store's exits charged to the lots first expiring first,
// as the lot list charges them: the lots in charging order, each giving
// what its lot-named write-offs from the store leave of it. The exits so far
// are a running total; a line worth the difference between the value of the
// running total before and after it. What no lot can take is valued at the
// product's price.
class ExitValuation
{
public:
    ExitValuation(QList<PricedLot> &lots, const QHash<qint64, double> &namedWriteOffs, double productPrice)
        : m_productPrice(productPrice)
    {
        for (PricedLot &lot : lots)
            lot.order = lotOrder(lot.lineId, lot.date, lot.expiry);
        std::sort(lots.begin(), lots.end(),
                  [](const PricedLot &a, const PricedLot &b) { return chargedBefore(a.order, b.order); });
        double start = 0;
        double value = 0;
        for (const PricedLot &lot : lots) {
            const double left =
                lot.lineId ? leftAfterNamedWriteOffs(lot.quantity, namedWriteOffs.value(*lot.lineId)) : lot.quantity;
            if (!(left > 0))
                continue;
            m_steps.append({start, value, lot.price});
            start = roundQuantity(start + left);
            value += left * lot.price;
        }
        m_end = {start, value, productPrice};
    }

    // The value of the first `exits` units charged.
    double valueOf(double exits) const
    {
        if (!(exits > 0))
            return 0;
        if (exits >= m_end.start)
            return m_end.value + roundQuantity(exits - m_end.start) * m_productPrice;
        // The last lot starting before `exits`.
        const auto next = std::upper_bound(m_steps.cbegin(), m_steps.cend(), exits,
                                           [](double x, const Step &step) { return x < step.start; });
        const Step &step = *(next - 1);
        return step.value + roundQuantity(exits - step.start) * step.price;
    }

private:
    struct Step
    {
        double start = 0; // the exits charged before this lot
        double value = 0; // their value
        double price = 0;
    };
    QList<Step> m_steps;
    Step m_end;
    double m_productPrice = 0;
};

} // namespace

QList<ProductMovement> loadProductMovements(AppDatabase &db, qint64 productId)
{
    const SqlParams params{{QStringLiteral("id"), productId}};
    const std::optional<TextRow> product = db.queryOne(
        u"SELECT stock_initial, created_at, prix_achat, COALESCE(peremption_stock_initial, '') AS peremption "
        u"FROM produits WHERE id = :id",
        params);
    if (!product)
        return {};
    const TextRows lines = db.queryAll(kMovementLinesSql, params);

    QList<ProductMovement> movements;
    movements.reserve(lines.size() + 1);
    double balance = toNumber(product->get(u"stock_initial"));
    const double productPrice = toNumber(product->get(u"prix_achat"));
    movements.append({QStringLiteral("stock_initial"), std::nullopt, QString(), product->text(u"created_at"), balance,
                      QString(), balance, balance, balance * productPrice});

    // The lots, and what the write-offs from the store that name one take
    // from it.
    QList<PricedLot> lots;
    QHash<qint64, double> lotPrices;
    QHash<qint64, double> namedWriteOffs;
    if (balance > 0)
        lots.append({std::nullopt, product->text(u"created_at"), product->text(u"peremption"), balance, productPrice, {}});
    for (const TextRow &line : lines) {
        const QString type = line.text(u"type");
        if (type == u"achat") {
            const qint64 lineId = line.text(u"id_ligne").toLongLong();
            const double price = toNumber(line.get(u"prix"));
            lots.append({lineId, line.text(u"date"), line.text(u"peremption"), toNumber(line.get(u"quantite")), price, {}});
            lotPrices.insert(lineId, price);
        } else if (type == u"reforme" && toNumber(line.get(u"signe")) < 0 && !line.isNull(u"lot")) {
            double &named = namedWriteOffs[line.text(u"lot").toLongLong()];
            named = roundQuantity(named + toNumber(line.get(u"quantite")));
        }
    }
    const ExitValuation exitValue(lots, namedWriteOffs, productPrice);

    double exits = 0; // the store's exits charged first expiring first so far
    for (const TextRow &line : lines) {
        ProductMovement movement;
        movement.type = line.text(u"type");
        movement.voucherId = line.text(u"id").toLongLong();
        movement.number = line.text(u"num");
        movement.date = line.text(u"date");
        movement.quantity = toNumber(line.get(u"quantite"));
        movement.detail = line.text(u"detail");
        movement.signedQuantity = toNumber(line.get(u"signe")) * movement.quantity;
        balance = roundQuantity(balance + movement.signedQuantity);
        movement.balance = balance;
        if (movement.type == u"achat") {
            movement.value = movement.quantity * toNumber(line.get(u"prix"));
        } else if (movement.type == u"reforme" && !line.isNull(u"lot")) {
            // From the store, charged to the lot it names; from an office,
            // its goods left the store with their hand-over.
            if (movement.signedQuantity < 0)
                movement.value = movement.quantity * lotPrices.value(line.text(u"lot").toLongLong(), productPrice);
        } else if (movement.signedQuantity != 0) {
            // A hand-over or a write-off from the store adds to the exits, a
            // return takes back the units charged last.
            const double before = exits;
            exits = roundQuantity(exits - movement.signedQuantity);
            movement.value = std::abs(exitValue.valueOf(exits) - exitValue.valueOf(before));
        }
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
