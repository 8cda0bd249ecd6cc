#pragma once

// What the printed movement voucher shows (hand-over, return or write-off):
// its header, its lines, the attached items of each durable line and the
// kind's two signature captions. Database worker (or synchronously in tests).

#include "data/appdatabase.h"
#include "documents/documentdata.h"
#include "stock/quantities/movementkinds.h"

#include <QStringList>

namespace inv {

struct MovementVoucherDocument
{
    QString kind; // 'decharge', 'retour' or 'reforme'
    MovementVoucherHeader header;
    QList<MovementVoucherLine> lines;
    // Per line: its attached items, each label followed by " (SN " + serial
    // + ")" when it has one, joined by ", "; "" for a consumable line or
    // when none is attached.
    QStringList itemTexts;
    QStringList signatureKeys;
};

// Throws DatabaseError "Bon introuvable" when the voucher does not exist.
MovementVoucherDocument readMovementVoucher(AppDatabase &db, const MovementKind &kind, qint64 voucherId);

} // namespace inv
