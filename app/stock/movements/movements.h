#pragma once

// The data side of the movement voucher editor, for the three kinds of
// the movement-kind table (stock/quantities/movementkinds.h): the products
// offered for a provenance with what is available of each, the lots a
// write-off from the store may name, the check, merge and transaction of a
// save. Everything that differs per kind is read from the MovementKind row.
// Runs on the database worker (an AppDatabase), except the pure helpers.

#include "data/appdatabase.h"
#include "stock/movements/movementvoucher.h"
#include "stock/quantities/movementkinds.h"
#include "stock/quantities/stocklots.h"

#include <QList>
#include <QString>

#include <optional>

namespace inv {

// One product as the editor offers it.
struct MovementProduct
{
    qint64 id = 0;
    QString code;
    QString name;
    QString type; // 'consommable' or 'inventoree'
    QString unit; // '' when the product has no unit
    double balance = 0;        // store balance (rounded)
    double officeQuantity = 0; // quantity in the office asked for, 0 without one (rounded)
    double available = 0;      // what the kind may take from the provenance
};

// Where the goods of a kind come from: the office for a return (none while
// no office is chosen) and for a write-off (none = the store); none for a
// hand-over, whatever is given.
std::optional<qint64> provenanceOffice(const MovementKind &kind, std::optional<qint64> office);

// The editor's product statement: every product by name with its store
// balance and its quantity in the office bound to :bureau (0 as a column
// when `withOffice` is false, and no :bureau then). The office's quantities
// are summed over that office's vouchers in one pass and joined to the
// products; the rows, their order and their values are those of
// officeQuantityExpression per product.
QString movementProductsSql(bool withOffice);

// The products offered by the editor of `kind` for `office` (see
// provenanceOffice): a return lists only what the office holds (nothing
// without an office); hand-overs and write-offs list every product. The
// available quantity is the office quantity for a return and a write-off
// from an office, the store balance otherwise.
QList<MovementProduct> listMovementProducts(AppDatabase &db, const MovementKind &kind,
                                            std::optional<qint64> office);

// The purchase lots of one product still in the store (remaining above 0),
// in charging order, for a write-off that names its lot. The initial-stock
// lot is not among them: a write-off can only name a purchase line.
QList<StockLot> productLotsInStore(AppDatabase &db, qint64 productId);

// Lines with the same product, office and lot become one line whose
// quantity is their (rounded) sum, at the place of the first of them.
QList<MovementLine> mergeMovementLines(const QList<MovementLine> &lines);

// Whether a write-off motif is one of the five values.
bool isWriteOffMotif(const QString &motif);
// The five write-off motifs, in the order they are offered.
const QStringList &writeOffMotifs();

// The checks made before anything is written, first failing rule wins
// (number, date, office, motif, lines, quantities, then the number's
// uniqueness among the vouchers of the kind, in any letter case). On
// success the voucher's lines are merged (mergeMovementLines) and the
// result is ok. A DatabaseError passes on.
ActionResult validateMovement(AppDatabase &db, const MovementKind &kind, MovementVoucher &voucher);

// The writes of a checked voucher on a transaction's runner, closed by the
// availability re-check; returns the new voucher's id. A lot of another
// product, or a quantity the store or an office does not have, raises
// ActionRefused ("mvt_err_lot", "mvt_err_balance", "mvt_err_bureau").
qint64 writeMovement(AppDatabase &db, const MovementKind &kind, const MovementVoucher &voucher);

// validateMovement, then writeMovement in one transaction: (ok,
// "mvt_ok_enregistre", value = new id), or the refusal, "acces_refuse" or
// "err_db"; nothing is written unless it succeeds.
ActionResult saveMovement(AppDatabase &db, const MovementKind &kind, const MovementVoucher &voucher);

} // namespace inv
