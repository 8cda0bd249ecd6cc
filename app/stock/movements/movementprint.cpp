#include "stock/movements/movementprint.h"

#include "core/formatting.h"
#include "documents/documentprinting.h"
#include "documents/layouts.h"
#include "stock/movements/itemassignment.h"
#include "stock/movements/movementhistory.h"

namespace inv {

namespace {

struct PrintedMovement
{
    MovementVoucherHeader header;
    QList<MovementVoucherLine> lines;
    QStringList itemTexts; // per line: its attached items, "" when none
};

PrintedMovement readPrintedMovement(AppDatabase &db, const MovementKind &kind, qint64 voucherId)
{
    const MovementDetail detail = loadMovement(db, kind, voucherId);
    if (!detail.header)
        throw DatabaseError(QStringLiteral("Bon introuvable"));
    const MovementHeader &h = *detail.header;
    PrintedMovement printed;
    printed.header = {h.number, h.date, h.office, h.service, h.motif, h.pvNumber, h.observations};
    for (const MovementLine &line : detail.lines) {
        printed.lines.append({line.productCode, line.productName, line.productType, line.unitName,
                              realToText(line.quantity),
                              line.officeId ? std::optional<QString>(line.officeLabel) : std::nullopt});
        QStringList items;
        if (line.productType == u"inventoree") {
            for (const MovementItem &item : assignedItems(db, kind, voucherId, line.lineId.value_or(0)))
                items.append(item.serial.isEmpty() ? item.label
                                                   : item.label + QStringLiteral(" (SN ") + item.serial + u')');
        }
        printed.itemTexts.append(items.join(QStringLiteral(", ")));
    }
    return printed;
}

} // namespace

void printMovement(QWidget *context, const MovementKind &kind, qint64 voucherId)
{
    printFromDatabase(
        context, [&kind, voucherId](AppDatabase &db) { return readPrintedMovement(db, kind, voucherId); },
        [&kind](const DocumentContext &document, const PrintedMovement &voucher) {
            return movementVoucherContent(document, kind.kind, voucher.header, voucher.lines, voucher.itemTexts,
                                          movementSignatureKeys(kind.kind));
        },
        [](const PrintedMovement &voucher) { return voucher.header.number; });
}

} // namespace inv
