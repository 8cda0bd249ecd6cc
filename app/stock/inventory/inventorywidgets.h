#pragma once

// Small pieces the inventory pages share: a coloured button with an icon
// and the back arrow that points to the starting side. Interface thread.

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

} // namespace inv
