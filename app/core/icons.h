#pragma once

// Material icons drawn from the Material Icons font of the assets (looked
// up by their icon-set names through the font's ligatures). Interface
// thread.

#include <QColor>
#include <QIcon>
#include <QRawFont>
#include <QString>

class QLabel;

namespace inv {

// The icon font, read from its file in the assets, at `pixelSize` (not
// valid when it could not be read). The icons are drawn with it.
QRawFont iconRawFont(int pixelSize);
// An icon of `name` in `color`.
QIcon materialIcon(const QString &name, const QColor &color = QColor(0x49, 0x50, 0x57), int size = 24);
// A label showing the icon `name` at `size` pixels in `color`.
QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent = nullptr);

} // namespace inv
