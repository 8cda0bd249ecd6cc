#pragma once

// The product sheet's data: the stock history of one product with the
// running store balance, and the record its printed layout receives.
// Database worker (or synchronously in tests).

#include "data/appdatabase.h"
#include "documents/documentdata.h"

namespace inv {

// The initial stock, then every purchase, hand-over, return and write-off
// line of the product by date, kind and line id, each with the store
// balance after it; empty when the product does not exist.
QList<ProductMovement> loadProductMovements(AppDatabase &db, qint64 productId);

// The product, its movements and its final balance. Throws DatabaseError
// "Produit introuvable" when the product does not exist.
ProductSheet readProductSheet(AppDatabase &db, qint64 productId,
                              const QString &titleKey = QStringLiteral("fiche_produit_titre"));

} // namespace inv
