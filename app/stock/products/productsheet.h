#pragma once

// The product sheet's data: the stock history of one product with the
// running store balance, and the record its printed layout receives.
// Database worker (or synchronously in tests).

#include "data/appdatabase.h"
#include "documents/documentdata.h"

namespace inv {

// The initial stock, then every purchase, hand-over, return and write-off
// line of the product by date, kind and line id, each with the store
// balance after it and its value: the initial stock at the product's price,
// a purchase line at its own; a write-off from the store naming a lot at
// that lot's price; the other exits from the store (hand-overs, write-offs
// naming no lot) at the prices of the lots they are charged to, first
// expiring first as the lot list charges them, a return at the prices of
// the units it takes back (the last charged). A write-off from an office
// has no value (its goods left the store with their hand-over). Empty when
// the product does not exist.
QList<ProductMovement> loadProductMovements(AppDatabase &db, qint64 productId);

// The product, its movements and its final balance. Throws DatabaseError
// "Produit introuvable" when the product does not exist.
ProductSheet readProductSheet(AppDatabase &db, qint64 productId,
                              const QString &titleKey = QStringLiteral("fiche_produit_titre"));

} // namespace inv
