#pragma once

// The vouchers of one movement kind over a period, one voucher with its
// lines, and the two deletions a saved movement voucher admits (one line,
// or the whole voucher), each in one transaction that releases the items
// attached to what it deletes and re-checks the store and office
// quantities before it commits. Runs on the database worker (an
// AppDatabase).

#include "core/formatting.h"
#include "data/appdatabase.h"
#include "stock/movements/movementvoucher.h"
#include "stock/quantities/movementkinds.h"

#include <QList>
#include <QString>

#include <optional>

namespace inv {

// One voucher of the history.
struct MovementHistoryRow
{
    qint64 id = 0;
    QString number;
    QString date;        // YYYY-MM-DD HH:MM:SS
    QString detail;      // office label (hand-overs, returns) or motif value (write-offs)
    QString pvNumber;    // write-offs; "" otherwise
    qint64 durableLines = 0;
    double toAssign = 0; // durable quantity minus attached items
};

// The history statement of a kind (parameters :debut and :fin); with
// `limited`, only the :premiers latest vouchers of the period.
QString movementHistorySql(const MovementKind &kind, bool limited = false);

// The vouchers of the period, latest first; only the `first` latest when
// `first` is above 0 (the first screen of a long history).
QList<MovementHistoryRow> listMovements(AppDatabase &db, const MovementKind &kind, const Period &period,
                                        int first = 0);

// The text the history shows and searches in its detail column: for a
// write-off the translated motif ("motif_" + value) followed, when there
// is a PV number, by " - " + that number (isolated left to right);
// otherwise the office label.
// Translation in `language`.
QString historyDetailText(const MovementKind &kind, const MovementHistoryRow &row, QStringView language);

// What the history's search looks in: the number, a blank and the detail
// text, lower-cased, without isolation marks.
QString historySearchText(const MovementKind &kind, const MovementHistoryRow &row, QStringView language);

// The voucher as its detail shows it.
struct MovementHeader
{
    qint64 id = 0;
    QString number;
    QString date;
    std::optional<qint64> officeId; // hand-overs and returns
    QString office;
    QString service;
    QString motif;        // returns (as typed) and write-offs (value)
    QString pvNumber;     // write-offs
    QString observations; // write-offs
};

struct MovementDetail
{
    std::optional<MovementHeader> header; // none: no such voucher
    QList<MovementLine> lines;
};

MovementDetail loadMovement(AppDatabase &db, const MovementKind &kind, qint64 voucherId);

// Whether every durable line has all its items attached (a voucher
// without durable line is complete), and whether it has any durable line.
bool hasDurableLine(const QList<MovementLine> &lines);
bool isComplete(const QList<MovementLine> &lines);

// Deletes one line of the voucher: its items released, the line deleted,
// the quantities it touched re-checked. "mvt_ok_ligne_supprimee"; refusals
// "mvt_err_article_bouge", "mvt_err_balance", "mvt_err_bureau",
// "err_introuvable" (no such line in that voucher), "acces_refuse", "err_db".
ActionResult deleteMovementLine(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId);

// Deletes the voucher and its lines, releasing their items first.
// "mvt_ok_supprime"; refusals as above, "err_introuvable" when the voucher
// is gone.
ActionResult deleteMovement(AppDatabase &db, const MovementKind &kind, qint64 voucherId);

} // namespace inv
