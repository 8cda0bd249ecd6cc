/*
 * Paints a table cell as a rounded pill in the cell's own colour. badgeCell puts the text and
 * colour into the cell, and the delegate reads them back through the display and foreground roles,
 * so it keeps no state of its own and one object can serve a whole column.
 */
#include "stock/movements/movementbadges.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace inv {

namespace {
constexpr int kPadding = 10;
constexpr int kHeight = 24;
} // namespace

TableCell badgeCell(const QString &text, const QColor &color)
{
    return TableCell{text, CellStyle{true, 0, color}};
}

void BadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant foreground = index.data(Qt::ForegroundRole);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!foreground.isValid() || text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell as the table draws it (background, separators), without its text.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The style draws the cell first; with the text left in, it would show under the badge.
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QColor color = foreground.value<QColor>();
    QFont font = option.font;
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 2 * kPadding;
    const QRect area = option.rect.adjusted(6, 0, -6, 0);
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    QRect badge(0, area.top() + (area.height() - kHeight) / 2, qMin(width, area.width()), kHeight);
    // QRect::right() is the last pixel inside, hence the + 1: with an area from 6 to 105 and a
    // badge 60 wide, the left edge is 46 and the badge ends on 105.
    badge.moveLeft(rightToLeft ? area.right() - badge.width() + 1 : area.left());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor fill = color;
    fill.setAlpha(36);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(badge), kHeight / 2.0, kHeight / 2.0);
    painter->setFont(font);
    painter->setPen(color);
    // Eliding only when the text does not fit: it would drop the isolation
    // marks that keep numbers in order in Arabic.
    painter->drawText(badge, Qt::AlignCenter,
                      width <= badge.width() ? text : metrics.elidedText(text, Qt::ElideRight, badge.width() - 8));
    painter->restore();
}

QSize BadgeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont font = option.font;
    font.setBold(true);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Mirrors paint: bold text plus padding, and 12 for the 6 pixels taken off each side, so a
    // column sized by this hint need not elide its badge.
    return QSize(QFontMetrics(font).horizontalAdvance(text) + 2 * kPadding + 12, qMax(base.height(), kHeight + 8));
}

} // namespace inv
