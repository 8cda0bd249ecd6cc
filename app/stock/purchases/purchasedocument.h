#pragma once

// What the printed purchase voucher shows: its header, its lines, the
// total and whether any line has an expiry date. Database worker (or
// synchronously in tests).

#include "data/appdatabase.h"
#include "documents/documentdata.h"

namespace inv {

struct PurchaseVoucherDocument
{
    PurchaseVoucherHeader header;
    QList<PurchaseVoucherLine> lines;
    double total = 0;       // sum of the line amounts, unreadable ones counting 0
    bool hasExpiry = false; // at least one line has an expiry date
};

// Throws DatabaseError "Bon introuvable" when the voucher does not exist.
PurchaseVoucherDocument readPurchaseVoucher(AppDatabase &db, qint64 purchaseId);

} // namespace inv
