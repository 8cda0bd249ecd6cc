/*
 * Draws a checkable button as a sliding switch. QAbstractButton keeps the checked state and
 * handles the clicks, while paintEvent derives the colours, the knob's side and the focus ring
 * from the current state, so nothing is stored here.
 */
#include "common/toggleswitch.h"

#include "core/theme.h"

#include <QPainter>

namespace inv {

namespace {
constexpr int kWidth = 40;
constexpr int kHeight = 22;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click, so the ring is not drawn after a mouse click.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const
{
    // The 2 pixels left on each side hold the focus ring, which is drawn outside the track.
    return QSize(kWidth + 4, kHeight + 4);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, 2, kWidth, kHeight);
    QColor on = theme::kSuccess;
    QColor off(0xCE, 0xD4, 0xDA);
    if (!isEnabled()) {
        on.setAlpha(110);
        off.setAlpha(110);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : off);
    p.drawRoundedRect(track, kHeight / 2.0, kHeight / 2.0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool knobRight = isChecked() != rtl; // on: the ending side
    const qreal knob = kHeight - 4;
    // The knob is 18 wide and stays 2 away from the track, which spans 2 to 42: x is 22 on the
    // right and 4 on the left.
    const qreal x = knobRight ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::kAccent, 1.5));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), kHeight / 2.0 + 1, kHeight / 2.0 + 1);
    }
}

} // namespace inv
