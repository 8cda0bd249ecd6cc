#pragma once

// Stock lots and expiry: the lots of every product (its initial
// stock and each purchase line) with what is left of each in the store,
// charged first-expiring-first; the nearest expiry of each product; the
// alert delay and the expiry state of a lot. Reads run on the database
// worker (an AppDatabase); the state functions are pure.

#include "data/appdatabase.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace inv {

// One lot of one product, computed (nothing of it is stored).
struct StockLot
{
    std::optional<qint64> lineId; // achats_details.id; none for the initial-stock lot
    qint64 productId = 0;
    QString code;
    QString name;
    QString unit;          // '' when the product has no unit
    QString voucherNumber; // '' for the initial-stock lot
    QString date;          // voucher date, or the product's created_at
    QString expiry;        // YYYY-MM-DD, '' when none
    double quantity = 0;   // what entered the store with this lot
    double remaining = 0;  // what of it is still in the store
};

// Expiry states ("" when the lot has no usable date).
inline constexpr QStringView kExpiryExpired = u"perime";
inline constexpr QStringView kExpirySoon = u"bientot";
inline constexpr QStringView kExpiryValid = u"valide";

// Every lot of every product, product after product (products in the order
// their first lot is read), each product's lots in charging order: lot-named
// write-offs from the store charged to their own lot (never below 0), then
// the product's net exits charged first-expiring-first, lots without expiry
// last (chargeFirstExpiringFirst of lotcharging.h); what cannot be charged
// is dropped, negative exits charge nothing.
QList<StockLot> listStockLots(AppDatabase &db);

// The three statements of listStockLots, in order (also measured by the
// benchmarks): the lots, the net exits per product, the lot-named
// write-offs. The first two take :produit (NULL for every product).
extern const QStringView kLotsSql;
extern const QString kExitsSql;
extern const QStringView kLotWriteOffsSql;

// Per product, the lot still in store (remaining > 0) with an expiry that
// expires first; products without such a lot are absent.
QHash<qint64, StockLot> nearestExpiryByProduct(AppDatabase &db);
QHash<qint64, StockLot> nearestExpiryByProduct(const QList<StockLot> &lots);

// The same nearest lot per product as nearestExpiryByProduct(db), for the
// products of `rows` (rows of the products load statement), read with less:
// only lots with an expiry (the others are charged after them and change
// no nearest expiry); the initial-stock lots, hand-overs, returns and store
// write-offs come from the rows, the purchase lines from two light
// statements, and every store write-off from one more, for the lot-named
// ones and the sums of the others where a product has both. The records
// carry lineId, productId, date, expiry, quantity and remaining (no code,
// name, unit or voucher number).
// Database worker.
QHash<qint64, StockLot> nearestExpiryFromRows(AppDatabase &db, const TextRows &rows);

// The statements of nearestExpiryFromRows (also measured by the
// benchmarks): the purchase vouchers' dates, the purchase lines with an
// expiry (id, product, quantity, expiry, voucher), and the write-offs from
// the store (product, lot named or NULL, quantity).
extern const QStringView kExpiryVoucherDatesSql;
extern const QStringView kExpiryLinesSql;
extern const QStringView kStoreWriteOffsSql;

// The lots with an expiry and something remaining, soonest expiry first
// (equal expiries by product, initial stock first, then purchase line).
// Reads the dated lots only (kDatedLotsSql), the exits of their products
// only (kDatedExitsSql) and the lot-named write-offs as listStockLots does.
QList<StockLot> datedLotsInStock(AppDatabase &db);
extern const QStringView kDatedLotsSql;
extern const QString kDatedExitsSql;
QList<StockLot> datedLotsInStock(const QList<StockLot> &lots);

// The alert delay in days: the setting 'alerte_peremption_jours' read as a
// whole number; 30 when missing or not a whole number.
int alertDelayDays(AppDatabase &db);
inline constexpr int kDefaultAlertDelayDays = 30;

// Calendar days from the date of `now` to the lot's expiry (0 today, 1
// tomorrow, -1 yesterday); none when the expiry is not a date.
std::optional<qint64> daysLeft(const StockLot &lot, const QDateTime &now);

// "perime" (days left < 0), "bientot" (0 to delay days), "valide" (beyond),
// or "" without a usable date. `now` is appNow().
QString expiryState(const StockLot &lot, const QDateTime &now, int delay);

// The dated lots in store whose state (alert delay, appNow) is not "valide".
int countExpiryAlerts(AppDatabase &db);

} // namespace inv

// Lots move in memory as plain bytes (long lists grow without copying).
Q_DECLARE_TYPEINFO(inv::StockLot, Q_RELOCATABLE_TYPE);
