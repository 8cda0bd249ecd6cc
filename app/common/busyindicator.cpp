/*
 * Paints a 270-degree arc and turns it from a timer that runs between show and hide events, so a
 * hidden indicator does not wake the event loop.
 */
#include "common/busyindicator.h"

#include <QPainter>
#include <QTimerEvent>

namespace inv {

BusyIndicator::BusyIndicator(int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    setObjectName(QStringLiteral("chargement"));
    setFixedSize(size, size);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, width() / 10.0);
    QPen arc(m_color, pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // Inset by the pen's width so the stroke and its round caps stay inside the widget.
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc counts sixteenths of a degree, counter-clockwise; the minus sign makes it turn
    // clockwise.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *)
{
    if (!m_timer)
        m_timer = startTimer(40);
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void BusyIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    m_angle = (m_angle + 12) % 360;
    update();
}

} // namespace inv
