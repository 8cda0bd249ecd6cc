#pragma once

// The constant movement-kind table: hand-over, return and
// write-off. Every screen that differs per kind takes its voucher table,
// columns, number prefix and pages from one of these rows. Constant data,
// readable from any thread.

#include <QStringView>

#include <span>

namespace inv {

struct MovementKind
{
    QStringView kind;          // 'decharge', 'retour', 'reforme'; also inventaire_etat.etat
    QStringView table;         // voucher table
    QStringView detailsTable;  // voucher lines table
    QStringView numberColumn;  // voucher number column of `table`
    QStringView voucherColumn; // column of `detailsTable` referring to the voucher
    QStringView prefix;        // prefix of proposed voucher numbers
    QStringView voucherPage;   // page key of the editor ("/" + key is its route)
    QStringView historyPage;   // page key of the history list
};

// The three rows, in lookup order: decharge, retour, reforme.
std::span<const MovementKind> movementKinds();

// The first row whose prefix + kind equals `route` exactly (case-sensitive),
// or nullptr: movementKindFor(u"/historique_retour", u"/historique_") is the
// retour row.
const MovementKind *movementKindFor(QStringView route, QStringView prefix);

// The row of a kind value ('decharge', 'retour', 'reforme'), or nullptr.
const MovementKind *movementKindNamed(QStringView kind);

} // namespace inv
