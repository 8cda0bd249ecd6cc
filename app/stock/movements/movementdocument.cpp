/*
 * Builds the data of a printed movement voucher from the same read that serves the detail page.
 * Header and lines are copied across, and the attached items of durable lines are fetched line by
 * line and flattened to text. An unknown voucher throws before anything is copied.
 */
#include "stock/movements/movementdocument.h"

#include "documents/layouts.h"
#include "stock/movements/itemassignment.h"
#include "stock/movements/movementhistory.h"

namespace inv {

MovementVoucherDocument readMovementVoucher(AppDatabase &db, const MovementKind &kind, qint64 voucherId)
{
    // The voucher as its detail page reads it, with the items of each line.
    const MovementDetail detail = loadMovement(db, kind, voucherId);
    if (!detail.header)
        throw DatabaseError(QStringLiteral("Bon introuvable"));
    const MovementHeader &h = *detail.header;
    MovementVoucherDocument voucher;
    voucher.kind = kind.kind.toString();
    voucher.header = {h.number, h.date, h.office, h.service, h.motif, h.pvNumber, h.observations};
    voucher.signatureKeys = movementSignatureKeys(kind.kind);
    for (const MovementLine &line : detail.lines) {
        // The place is carried only when officeId is set; otherwise it stays nullopt, whatever
        // officeLabel holds.
        voucher.lines.append({line.productCode, line.productName, line.productType, line.unitName,
                              realToText(line.quantity),
                              line.officeId ? std::optional<QString>(line.officeLabel) : std::nullopt});
        // An entry is appended for other product types too, so itemTexts[i] belongs to lines[i].
        QStringList items;
        if (line.productType == u"inventoree") {
            for (const MovementItem &item : assignedItems(db, kind, voucherId, line.lineId.value_or(0)))
                items.append(item.serial.isEmpty() ? item.label
                                                   : item.label + QStringLiteral(" (SN ") + item.serial + u')');
        }
        voucher.itemTexts.append(items.join(QStringLiteral(", ")));
    }
    return voucher;
}

} // namespace inv
