#pragma once

// The product catalogue's data side: the proposed product code, validation, insert / update / remove with their
// protections, the list load with the expiry state of each product, and the
// initial values of the add and edit forms. Everything taking an
// AppDatabase runs on the database worker; the rest is pure.

#include "core/formvalues.h"
#include "data/appdatabase.h"
#include "data/errors.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace inv {

struct StockLot;

// A free product code: "PRD-" + six upper-case hexadecimal digits drawn
// uniformly from the system's cryptographically secure source, redrawn
// while a product has that code in any letter case.
QString proposeProductCode(AppDatabase &db);
// The same with another source of draws, each taken as a number from 0 to
// 2^24 - 1 (tests).
QString proposeProductCode(AppDatabase &db, const std::function<quint32()> &draw);

// Validated product values, the named parameters of the writing statements.
struct ProductValues
{
    QString code;
    QString nom;
    qint64 categorie = 0;
    QString type;
    std::optional<qint64> unite;
    double stock = 0;
    double prix = 0;
    std::optional<QString> peremption;

    SqlParams params() const;
};

// Either the validated values or the key of the first rule that failed.
struct ProductValidation
{
    std::optional<ProductValues> values;
    QString errorKey;
    bool ok() const { return values.has_value(); }
};

// The nine product rules in order, first failure wins; `id` is 0 for a
// new product (rule 9 excludes the product itself). Throws DatabaseError.
ProductValidation validateProduct(AppDatabase &db, const FormValues &values, qint64 id);

// Validate then insert ("ok_ajoute").
ActionResult insertProduct(AppDatabase &db, const FormValues &values);
// Validate, protect inventory numbers and the store balance (productBalance
// of stock/quantities), then update ("ok_modifie").
ActionResult updateProduct(AppDatabase &db, qint64 id, const FormValues &values);
// Refuse when any voucher line or inventory number refers to the product,
// else delete ("ok_supprime").
ActionResult removeProduct(AppDatabase &db, qint64 id);

// The rows of the products list: the products load statement, products
// newest first, each completed with its expiry state `peremption` ("perime",
// "bientot", "valide" or "") from nearestExpiryFromRows (the same nearest
// lots as nearestExpiryByProduct), the alert delay and appNow. With a
// `limit`, only that many of the newest products (the page's first screen):
// the same rows as the whole list's first ones.
TextRows loadProducts(AppDatabase &db, int limit = 0);

// Products in the page's first screen, shown while the whole list is read.
inline constexpr int kProductsFirstScreen = 60;

// The products load statement (also measured by the benchmarks): one
// grouped pass over each detail table; achats, decharges, retours, reformes
// (from the store only) and balance rounded to six decimals.
extern const QStringView kProductsLoadSql;

// Adds the `peremption` column to rows of the load statement (pure):
// nearest lots by product id, the alert delay and the application time.
TextRows productsWithExpiryState(TextRows rows, const QHash<qint64, StockLot> &nearest, int delay,
                                 const QDateTime &now);

// The add form's initial values: the proposed code and the type "inventoree".
FormValues productAddDefaults(AppDatabase &db);
// The edit form's initial values: the row's values, "" for missing ones, the
// initial stock and the price rewritten with formatQuantity.
FormValues productEditValues(const TextRow &row);

} // namespace inv
