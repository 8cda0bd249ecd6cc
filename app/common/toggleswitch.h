#pragma once

// An on/off switch: a rounded track with a round knob, on at the ending
// side (mirrored in right-to-left layouts). A checkable button: clicked(bool)
// reports the user's change, setChecked() changes it silently for clicks.
// Interface thread.

#include <QAbstractButton>

namespace inv {

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace inv
