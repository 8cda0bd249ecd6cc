#pragma once

// What is where: offices and their labels, and the re-check that
// closes every movement transaction so that no store balance and no office
// quantity (stock/quantities/balances.h) becomes negative. Runs on the
// database worker (an AppDatabase).

#include "data/appdatabase.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace inv {

// Every office: rows (id, bureau, service), by service name then office name.
TextRows listOffices(AppDatabase &db);

// An office as shown in movement screens: bureau + " - " + service.
QString officeLabel(const TextRow &office);

// A (product, office) pair checked by recheckAvailability.
struct ProductOffice
{
    qint64 productId = 0;
    qint64 officeId = 0;
    friend bool operator==(const ProductOffice &, const ProductOffice &) = default;
};

// The re-check of a movement transaction, after its writes and on its runner
// (`db` must be inside inTransaction, otherwise DatabaseError): each product's
// store balance in order, then each pair's office quantity in order, both
// rounded; the first one below 0 raises ActionRefused with "mvt_err_balance"
// or "mvt_err_bureau" and the detail " (" + product name + ")", which rolls
// the whole transaction back and becomes its result. Exactly 0 passes. One
// that is not a finite number (an infinite quantity kept in an older file)
// is never taken for enough: "err_quantite_hors_limites" with the detail.
// Repeated ids and pairs are checked once, at their first place.
void recheckAvailability(AppDatabase &db, const QList<qint64> &productIds,
                         const QList<ProductOffice> &officePairs);

} // namespace inv
