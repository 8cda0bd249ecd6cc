/*
 * Draws a pale circle with a stronger arc on it that an endless animation turns: each step stores
 * the angle and asks for a repaint, while the show and hide events start and stop it.
 */
#include "common/progressring.h"

#include <QPainter>
#include <QVariantAnimation>

namespace inv {

ProgressRing::ProgressRing(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_color(color), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progress_ring"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0);
    // 360 and 0 draw the same arc, so the jump at each restart does not show.
    m_animation->setEndValue(360);
    m_animation->setDuration(900);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

bool ProgressRing::isSpinning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ninth of the diameter, but at least 2: a diameter of 22 gives about 2.4.
    const qreal pen = qMax(2.0, m_diameter / 9.0);
    // The stroke is centred on its path, so half its width is kept free inside the edge.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor track = m_color;
    track.setAlphaF(0.3f);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Angles in sixteenths of a degree, counter-clockwise; the arc turns clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

} // namespace inv
