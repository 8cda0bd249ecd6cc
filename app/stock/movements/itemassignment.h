#pragma once

// Numbered items attached to the durable lines of movement vouchers: which
// items a line took, which ones it may still take (those at the line's
// provenance), the save of a line's attachments and their release before a
// line or a voucher is deleted. Each attachment is one inventaire_etat row;
// an attachment can be undone only while it is still its item's latest row.
// Runs on the database worker (an AppDatabase).

#include "data/appdatabase.h"
#include "stock/movements/movementvoucher.h"
#include "stock/quantities/movementkinds.h"

#include <QList>
#include <QString>

#include <optional>

namespace inv {

// One numbered item as the assignment shows it.
struct MovementItem
{
    qint64 id = 0;          // inventaire.id
    QString label;          // n/code/year
    QString serial;         // "" when none
    bool removable = false; // attached items: the attachment is still the item's latest row
    qint64 stateRowId = 0;  // attached items: the inventaire_etat row of the attachment
    friend bool operator==(const MovementItem &, const MovementItem &) = default;
};

// Whether a kind is the write-off row of the kind table.
bool isWriteOff(const MovementKind &kind);

// The condition selecting, over "inventaire_etat e JOIN inventaire i" with
// the line "l" joined, the attachments of line l of voucher :bon. For a
// write-off an attachment belongs to the line whose office is the office
// the item was in just before it (NULL, the store, matching a line without
// office).
QString assignedFilter(const MovementKind &kind);

// The saved lines of a voucher, in line order, each with its attachment
// count; only the line `lineId` when one is given. Office, office label and
// lot are set for write-off lines only.
QList<MovementLine> movementLines(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                                  std::optional<qint64> lineId = std::nullopt);

// The items attached to line `lineId` of the voucher, by number; on `db`'s
// transaction when it runs one.
QList<MovementItem> assignedItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId);

// The items of the line's product now at its provenance (the store for a
// hand-over, the return's office, the write-off line's office or the
// store), by number, except those attached to the line (an item handed
// over and returned since is in the store, yet attached to its hand-over).
// A return that no longer exists offers nothing.
QList<MovementItem> availableItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                                   const MovementLine &line);

// What the assignment dialog shows of a line.
struct LineItems
{
    QList<MovementItem> assigned;
    QList<MovementItem> available;
};
LineItems lineItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId, const MovementLine &line);

// Makes the line's attachments the chosen items, in one transaction: the
// line, its attached items and the items at its provenance are read again
// inside it and only that reading is trusted. Attached items no longer
// chosen are released ("mvt_err_article_bouge" + " (" + label + ")" when one
// has moved since); chosen items not yet attached must still be at the
// provenance ("mvt_err_article_absent"). More items than the line quantity:
// "mvt_err_trop_articles"; line or voucher gone: "err_introuvable". Success:
// "mvt_ok_affectes". Any refusal writes nothing.
ActionResult saveAssignment(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                            const MovementLine &line, const QList<qint64> &chosenIds);

// Inside the caller's transaction: undoes every attachment of the line, or
// raises ActionRefused "mvt_err_article_bouge" + " (" + label + ")" for the
// first attached item that has moved since.
void releaseLineItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId);

} // namespace inv
