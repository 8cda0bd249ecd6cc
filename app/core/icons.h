#pragma once

// Material icons drawn from the Material Icons font of the assets (looked
// up by their icon-set names through the font's ligatures). Interface
// thread.

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;

namespace inv {

// The font family of the icon font ("" when it could not be loaded).
QString iconFontFamily();
// An icon of `name` in `color`.
QIcon materialIcon(const QString &name, const QColor &color = QColor(0x49, 0x50, 0x57), int size = 24);
// A label showing the icon `name` at `size` pixels in `color`.
QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent = nullptr);

} // namespace inv
