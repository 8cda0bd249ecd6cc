#pragma once

// The host's top-level window. It follows the system's light or dark
// setting for its title bar (Windows), also when the setting changes while
// the program runs. Interface thread.

#include <QWidget>

namespace runner {

class HostWindow : public QWidget
{
public:
    HostWindow();

    static inline const QString kCaption = QStringLiteral("Inventaire NORDAVEL");

protected:
    bool event(QEvent *event) override;
};

} // namespace runner
