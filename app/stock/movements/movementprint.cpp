/*
 * Prints a movement voucher by giving the printing helper three callbacks: one reads the voucher,
 * one builds its content and one supplies its number.
 */
#include "stock/movements/movementprint.h"

#include "documents/documentprinting.h"
#include "documents/layouts.h"
#include "stock/movements/movementdocument.h"

namespace inv {

void printMovement(QWidget *context, const MovementKind &kind, qint64 voucherId)
{
    // kind is captured by reference, so it must outlive the reading; voucherId is copied.
    printFromDatabase(
        context, [&kind, voucherId](AppDatabase &db) { return readMovementVoucher(db, kind, voucherId); },
        [](const DocumentContext &document, const MovementVoucherDocument &voucher) {
            return movementVoucherContent(document, voucher.kind, voucher.header, voucher.lines, voucher.itemTexts,
                                          voucher.signatureKeys);
        },
        [](const MovementVoucherDocument &voucher) { return voucher.header.number; });
}

} // namespace inv
