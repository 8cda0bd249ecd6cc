#pragma once

// Purchase vouchers: the voucher and its lines in memory, the editor's
// lists (suppliers, products with their balance and last price), the load
// of a voucher to edit, its validation and the one transaction that writes
// it with its re-checks (inventory numbers, year, balances). Everything
// taking an AppDatabase runs on the database worker; the line-entry
// helpers are pure.

#include "data/appdatabase.h"
#include "data/errors.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace inv {

struct PurchaseLine
{
    std::optional<qint64> lineId; // none: added in this editing pass
    qint64 productId = 0;
    QString productCode;
    QString productName;
    QString productType; // 'consommable' or 'inventoree'
    QString unitName;
    double price = 0;
    double quantity = 0;
    QString expiry; // YYYY-MM-DD or empty
    int numbers = 0; // inventory numbers given to the line's units
};

struct PurchaseVoucher
{
    std::optional<qint64> id; // none: a new voucher
    QString number;           // as typed (stored trimmed, without invisible marks)
    QString date;             // YYYY-MM-DD HH:MM:SS
    std::optional<qint64> supplierId;
    QList<PurchaseLine> lines;
};

// The editor's suppliers: id, nom, telephone, adresse by name.
TextRows loadPurchaseSuppliers(AppDatabase &db);

// The editor's product list statement: id, code, nom, type, unite, balance
// (the store balance) and prix (the price of the product's line on the most
// recent voucher, ties to the highest line id; else the product's price).
extern const QString kPurchaseProductsSql;
TextRows loadPurchaseProducts(AppDatabase &db);

// The voucher and its lines in line order, with the numbers given to each;
// none when there is no such voucher.
std::optional<PurchaseVoucher> loadPurchase(AppDatabase &db, qint64 id);

// The rules of a voucher before anything is written, first failure wins
// (ok when all pass): number, date, supplier, lines, each line (quantity,
// whole quantity of a durable product, price, expiry from the voucher's
// day on), then a number not used by another voucher in any letter case.
ActionResult validatePurchase(AppDatabase &db, const PurchaseVoucher &voucher);

// Writes a validated voucher on `db`, which must run a transaction: the
// header, the lines removed, updated and added, refusing (ActionRefused) a
// year change once numbers were given, the removal of a numbered line, a
// quantity under its numbers and any store balance that would become
// negative. Returns the voucher id.
qint64 writePurchase(AppDatabase &db, const PurchaseVoucher &voucher);

// validatePurchase, then writePurchase in one transaction: "achats_ok_enregistre"
// (new) or "achats_ok_modifie" with the voucher id, or the first refusal
// with nothing written.
ActionResult savePurchase(AppDatabase &db, const PurchaseVoucher &voucher);

// What the editor opens with: the suppliers, the products, and either the
// voucher to edit or, for a new voucher, the proposed number.
struct PurchaseEditorData
{
    TextRows suppliers;
    TextRows products;
    PurchaseVoucher voucher; // number only, for a new voucher
};

// The editor's lists and its voucher (`id` to edit, none for a new one);
// a voucher that no longer exists throws DatabaseError "introuvable".
PurchaseEditorData loadPurchaseEditor(AppDatabase &db, std::optional<qint64> id);

// A line row of the editor: its line and its price and quantity fields as
// typed.
struct PurchaseEntry
{
    PurchaseLine line;
    QString priceText;
    QString quantityText;
};

// Adds a line to the rows: to the row of the same product with the same
// expiry (its quantity field becomes its quantity + the line's, its price
// unchanged), else as a new row. Returns the row's index.
int addPurchaseEntry(QList<PurchaseEntry> &entries, const PurchaseLine &line);

// The rows' fields read into their lines, in order; the first quantity
// then price that is not a number gives "achats_err_quantite" or
// "achats_err_prix" with " (" + name + ")".
ActionResult readPurchaseEntries(QList<PurchaseEntry> &entries);

// Price × quantity of a row (each 0 when not a number), and the sum of them.
double entrySubtotal(const PurchaseEntry &entry);
double entriesTotal(const QList<PurchaseEntry> &entries);

} // namespace inv
