#pragma once

// What is where: offices and their labels, the quantity of a
// product held by an office, and the re-check that closes every movement
// transaction so that no store balance and no office quantity becomes
// negative. Runs on the database worker (an AppDatabase).

#include "data/appdatabase.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace inv {

// Every office: rows (id, bureau, service), by service name then office name.
TextRows listOffices(AppDatabase &db);

// An office as shown in movement screens: bureau + " - " + service.
QString officeLabel(const TextRow &office);

// The SQL expression giving the quantity of product p.id held by the office
// named by the parameter `parameter` (":b", ":bureau"...): hand-overs to the
// office − returns from it − write-offs from it. Only a parameter name is
// accepted, never a value: anything but ":" followed by a name throws
// DatabaseError.
QString officeQuantityExpression(QStringView parameter);

// The quantity of a product in an office, on `db` (the current transaction
// when `db` runs one); 0 when there is no such product or no number.
double officeQuantity(AppDatabase &db, qint64 productId, qint64 officeId);

// A (product, office) pair checked by recheckAvailability.
struct ProductOffice
{
    qint64 productId = 0;
    qint64 officeId = 0;
    friend bool operator==(const ProductOffice &, const ProductOffice &) = default;
};

// The re-check of a movement transaction, after its writes and on its runner
// (`db` must be inside inTransaction, otherwise DatabaseError): each product's
// store balance in order, then each pair's office quantity in order; the
// first one below 0 raises ActionRefused with "mvt_err_balance" or
// "mvt_err_bureau" and the detail " (" + product name + ")", which rolls the
// whole transaction back and becomes its result. Exactly 0 passes. Repeated
// ids and pairs are checked once, at their first place.
void recheckAvailability(AppDatabase &db, const QList<qint64> &productIds,
                         const QList<ProductOffice> &officePairs);

} // namespace inv
