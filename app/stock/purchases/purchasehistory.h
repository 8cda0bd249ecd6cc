#pragma once

// The purchase vouchers as the history and the detail screens read them:
// the list of a period (newest first) with each voucher's total and
// to-inventory count, one voucher with its lines, the search and summary
// of the list, the inventory state of a voucher, and the deletion of a
// voucher with its inventory numbers. Reads and the deletion run on the
// database worker (an AppDatabase); the rest is pure.

#include "core/formatting.h"
#include "data/appdatabase.h"
#include "data/errors.h"

#include <QList>
#include <QString>

#include <optional>

namespace inv {

// Where a voucher stands with its durable units.
struct InventoryState
{
    enum class Kind {
        None,        // no durable line: nothing to number
        ToInventory, // units still without an inventory number
        Inventoried, // every durable unit numbered
    };
    Kind kind = Kind::None;
    double remaining = 0; // units to number (rounded), for ToInventory
};

// The state from the count of durable lines and the units still to number.
InventoryState inventoryState(double durableLines, double toInventory);

// The vouchers of `period` (bounds of periodParams), newest first, with
// their columns id, num_achat, date, fournisseur, total, nb_lignes,
// nb_inventoree and a_inventorier. With `limit` > 0 only that many first
// vouchers (the first screen of a long list). Throws DatabaseError.
TextRows listPurchases(AppDatabase &db, const Period &period, int limit = 0);

// The statements of listPurchases (whole list; first screen with :limite),
// also measured by the benchmarks.
extern const QStringView kPurchaseHistorySql;
extern const QStringView kPurchaseHistoryFirstSql;

// One voucher: its header (none when it does not exist) and its lines in
// their order.
struct PurchaseDetail
{
    std::optional<TextRow> header;
    TextRows lines;
};

// Throws DatabaseError.
PurchaseDetail loadPurchaseDetail(AppDatabase &db, qint64 purchaseId);

// The rows (indexes) whose lower-cased "number supplier" contains the
// trimmed, lower-cased term, in their order; every row for an empty term.
QList<int> filterPurchases(const TextRows &rows, const QString &term);
// The sum of the totals of those rows.
double purchasesTotal(const TextRows &rows, const QList<int> &kept);

// Deletes a voucher, its lines and their inventory numbers in one
// transaction: refused when a numbered unit of the voucher has moved
// ("achats_err_suppr_mouvements") or when a product's balance would become
// negative ("achats_err_balance" + " (name)"); "err_introuvable" when it no
// longer exists; "achats_ok_supprime" on success. The inventory counters
// are left as they are, so deleted numbers are not given again.
ActionResult deletePurchase(AppDatabase &db, qint64 purchaseId);

} // namespace inv
