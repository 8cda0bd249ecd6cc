#pragma once

// The small coloured badges of the movement screens: the inventory chip of
// the history and the attachment badge of the voucher lines, drawn in their
// table column from the cell's text and colour. Interface thread.

#include "common/datatablecard.h"

#include <QStyledItemDelegate>

namespace inv {

// The colours of the badges.
namespace badge {
inline const QColor kDone{0x0A, 0x86, 0xA8};    // light blue: every item attached
inline const QColor kPending{0xE8, 0x6A, 0x00}; // orange: items still to attach
inline const QColor kComplete{0x1E, 0x7E, 0x34}; // green: the line's items are all attached
} // namespace badge

// A cell drawn as a badge: the text in bold, in the colour, on a pale
// rounded background of the same colour. A cell without colour is drawn
// as plain text.
TableCell badgeCell(const QString &text, const QColor &color);

// Draws the cells of its column as badges.
class BadgeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace inv
