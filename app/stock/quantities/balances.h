#pragma once

// The quantities computed from the movement tables: the store balance of a
// product and the quantity of a product held by an office, as SQL fragments
// for the statements that need them and as values read on `db` (inside its
// transaction when it runs one). Values are rounded (roundQuantity); SQL
// that compares the fragments with a number rounds them with ROUND(x, 6).
// Reads run on the database worker (an AppDatabase).

#include "data/appdatabase.h"

#include <QString>
#include <QStringView>

namespace inv {

// One product's movement sums, each COALESCE((SELECT SUM(...) ...), 0), for
// the product whose id is the SQL expression `productId` (a column such as
// "p.id" or a parameter such as ":id"; anything else throws DatabaseError).
QString purchasesSum(QStringView productId);
QString handOversSum(QStringView productId);
QString returnsSum(QStringView productId);
// Write-offs from the store (made in no office); with `namingNoLot`, only
// those that name no lot either.
QString storeWriteOffsSum(QStringView productId, bool namingNoLot = false);

// The store balance of the product row `product` (its alias in the
// statement, such as "p"; anything else throws DatabaseError): initial stock
// + purchases − hand-overs + returns − write-offs from the store (those made
// in an office are not counted: their goods left the store with a hand-over).
QString storeBalanceExpression(QStringView product);

// The single-product balance statement (parameter :id).
extern const QString kProductBalanceSql;

// The store balance of a product; 0 when there is no such product or the
// result is not a number.
double productBalance(AppDatabase &db, qint64 productId);

// The SQL expression giving the quantity of product p.id held by the office
// named by the parameter `parameter` (":b", ":bureau"...): hand-overs to the
// office − returns from it − write-offs from it. Only a parameter name is
// accepted, never a value: anything but ":" followed by a name throws
// DatabaseError.
QString officeQuantityExpression(QStringView parameter);

// The quantity of a product in an office; 0 when there is no such product or
// no number.
double officeQuantity(AppDatabase &db, qint64 productId, qint64 officeId);

} // namespace inv
