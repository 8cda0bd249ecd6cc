#pragma once

// Inventory numbers of the durable units: the lots that still lack numbers,
// the per-category counter, the numbers proposed on the page and the
// transaction that gives them. Numbers once given are final: never
// renumbered, never given twice in a category, even after the unit holding
// the highest one is deleted. Data operations run on the database worker
// (or synchronously in tests); proposeNumbers is pure.

#include "data/appdatabase.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inv {

// One lot of a durable product: a purchase line, or the product's initial
// stock (no line id).
struct InventoryLot
{
    std::optional<qint64> lineId;
    qint64 productId = 0;
    QString productCode;
    QString productName;
    qint64 categoryId = 0;
    QString categoryCode;
    QString year;          // four digits: voucher date, or the product's creation
    QString voucherNumber; // empty for the initial stock
    QString date;          // voucher date, or the product's created_at
    qint64 quantity = 0;   // the stored quantity rounded to a whole number
    qint64 numbered = 0;   // units of the lot that already have a number

    qint64 remaining() const { return quantity - numbered; }
    friend bool operator==(const InventoryLot &, const InventoryLot &) = default;
};

// Category id -> last number given in it.
using InventoryCounters = QHash<qint64, qint64>;

// The lot list's statement (:achat and :produit, NULL for no filter).
inline constexpr QStringView kInventoryLotsSql =
    u"SELECT NULL AS id_ligne, p.id AS id_produit, p.code, p.nom, c.id AS id_categorie, c.code AS code_categorie,\n"
    u"       strftime('%Y', p.created_at) AS annee, '' AS num_bon, p.created_at AS date, p.stock_initial AS quantite,\n"
    u"       (SELECT COUNT(*) FROM inventaire i WHERE i.id_produit = p.id AND i.id_achats_details IS NULL) AS numerotes,\n"
    u"       0 AS ordre\n"
    u"  FROM produits p JOIN categories c ON c.id = p.id_categorie\n"
    u" WHERE p.type = 'inventoree' AND p.stock_initial > 0 AND :achat IS NULL AND (:produit IS NULL OR p.id = :produit)\n"
    u"UNION ALL\n"
    u"SELECT ad.id, p.id, p.code, p.nom, c.id, c.code, strftime('%Y', a.`date`), a.num_achat, a.`date`, ad.quantite,\n"
    u"       (SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id), 1\n"
    u"  FROM achats_details ad JOIN achats a ON a.id = ad.id_achat JOIN produits p ON p.id = ad.id_produit\n"
    u"  JOIN categories c ON c.id = p.id_categorie\n"
    u" WHERE p.type = 'inventoree' AND (:achat IS NULL OR a.id = :achat) AND (:produit IS NULL OR p.id = :produit)\n"
    u" ORDER BY 3, 12, 9, 1";

// The lots of the durable products, by product code, initial stock first,
// date, line id; filtered on a purchase voucher (which leaves the initial
// stock out) and/or a product when given.
QList<InventoryLot> loadLots(AppDatabase &db, std::optional<qint64> purchaseId,
                             std::optional<qint64> productId);

// The last number given in the category: the larger of its counter and the
// highest number present (0 when nothing was ever numbered).
qint64 lastInventoryNumber(AppDatabase &db, qint64 categoryId);

// The counters of every category among the lots.
InventoryCounters readCounters(AppDatabase &db, const QList<InventoryLot> &lots);

// The lots to number, in list order, with the page's choices: whether the
// lot is selected and, for a selected lot, one serial text per remaining
// unit.
struct LotChoice
{
    InventoryLot lot;
    bool selected = true;
    QStringList serials;
};

// The first number proposed for each lot (none for a lot not selected),
// walking the lots in order from a copy of the counters: a selected lot
// starts after its category's counter and advances it by its remaining
// count.
QList<std::optional<qint64>> proposeNumbers(const QList<LotChoice> &lots, InventoryCounters counters);

// The label n/code/year of a unit.
QString inventoryLabel(qint64 number, const InventoryLot &lot);

// Gives numbers to the units of the selected lots, in one transaction:
// each lot's quantity is read again, the numbers continue the counter read
// inside the transaction, the serial numbers are stored trimmed (NULL when
// blank) and the counter is moved to the last number given. Value: the
// count of numbers given. "inv_err_aucun" when nothing is to be numbered,
// "inv_err_quantite" when a lot no longer holds its units or the database
// fails (nothing written), "acces_refuse" without the modify right.
ActionResult attributeNumbers(AppDatabase &db, const QList<LotChoice> &lots);

} // namespace inv
