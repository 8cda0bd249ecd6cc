#pragma once

// A small spinning arc shown in place of a button's label while the work it
// started is running. It turns only while visible. Interface thread.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace inv {

class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 22, const QColor &color = Qt::white, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    QVariantAnimation *m_animation;
    int m_angle = 0;
};

} // namespace inv
