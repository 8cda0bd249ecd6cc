#pragma once

// Small pieces the inventory pages share: a coloured button with an icon,
// the back arrow that points to the starting side and the direction mark
// of texts that start with user data. Interface thread.

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

namespace inv {

// A button of element key `objectName` with a white `icon` on `color`.
QPushButton *coloredButton(const QString &objectName, const QString &icon, const QColor &color,
                           QWidget *parent = nullptr);

// Sets the back arrow of `button` for the direction of `context`.
void setBackArrow(QPushButton *button, const QWidget *context, const QColor &color);

// `text` preceded by the mark of the interface's direction, so that a text
// starting with a name in another script keeps the page's side and order.
QString inPageDirection(const QWidget *context, const QString &text);

} // namespace inv
