#pragma once

// What inventory labels print: the label n/code/year, the product's name
// and the serial number of chosen items, or of the items numbered from one purchase voucher; and
// the label sheet grid last chosen, kept in the settings table so that it
// travels with the database. Database worker (or synchronously in tests).

#include "data/appdatabase.h"
#include "documents/labelgrids.h"

#include <QList>

namespace inv {

// The labels of these items, in the order given (ids of items that no
// longer exist are left out).
QList<InventoryLabel> readItemLabels(AppDatabase &db, const QList<qint64> &itemIds);

// The labels of the items numbered from the lines of purchase voucher
// `purchaseId`, by product name then number.
QList<InventoryLabel> readPurchaseItemLabels(AppDatabase &db, qint64 purchaseId);

// The key of the grid last chosen ("" when none was).
QString readLabelGridKey(AppDatabase &db);

// Remembers the grid; refuses ("err_introuvable") a key that names no grid,
// and ("acces_refuse") a user who may modify neither the register nor the
// purchase history (the pages that print labels).
ActionResult saveLabelGridKey(AppDatabase &db, const QString &key);

} // namespace inv
