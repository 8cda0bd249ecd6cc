#pragma once

// A small spinning progress ring, shown while work is under way.
// Interface thread.

#include <QColor>
#include <QWidget>

namespace inv {

class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 32, const QColor &color = QColor(0x66, 0x7E, 0xEA),
                           QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QColor m_color;
    int m_angle = 0;
    int m_timer = 0;
};

} // namespace inv
