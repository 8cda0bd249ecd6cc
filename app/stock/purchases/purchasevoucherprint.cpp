/*
 * Passes printFromDatabase three steps: read the voucher by id, lay out its content, and form its
 * title from the header's number.
 */
#include "stock/purchases/purchasevoucherprint.h"

#include "documents/documentprinting.h"
#include "documents/layouts.h"
#include "stock/purchases/purchasedocument.h"

namespace inv {

void printPurchaseVoucher(QWidget *context, qint64 purchaseId)
{
    // The id is captured by value, so the reader keeps no reference to this call's arguments.
    printFromDatabase(
        context, [purchaseId](AppDatabase &db) { return readPurchaseVoucher(db, purchaseId); },
        [](const DocumentContext &document, const PurchaseVoucherDocument &voucher) {
            return purchaseVoucherContent(document, voucher.header, voucher.lines, voucher.total, voucher.hasExpiry);
        },
        [](const PurchaseVoucherDocument &voucher) { return QStringLiteral("Bon ") + voucher.header.number; });
}

} // namespace inv
