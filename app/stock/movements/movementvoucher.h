#pragma once

// A movement voucher in memory (hand-over, return or write-off) and its
// lines, as the editor builds it for the save and as the voucher detail
// reads saved lines back.

#include <QList>
#include <QString>

#include <optional>

namespace inv {

struct MovementLine
{
    std::optional<qint64> lineId;   // none in the editor; saved lines carry it
    qint64 productId = 0;
    QString productCode;
    QString productName;
    QString productType;            // 'consommable' or 'inventoree'
    QString unitName;
    double quantity = 0;
    std::optional<qint64> officeId; // write-offs: the office written off from; none = the store
    QString officeLabel;            // write-offs: the provenance as shown
    std::optional<qint64> lotId;    // write-offs: achats_details.id the goods come from
    int assigned = 0;               // inventory numbers attached to the line
};

struct MovementVoucher
{
    QString number;                 // as typed
    QString date;                   // YYYY-MM-DD HH:MM:SS
    std::optional<qint64> officeId; // hand-overs and returns
    QString motif;                  // returns: free text; write-offs: 'panne', 'vetuste', 'perte', 'peremption', 'autre' or ''
    QString pvNumber;               // write-offs
    QString observations;           // write-offs
    QList<MovementLine> lines;
};

} // namespace inv
