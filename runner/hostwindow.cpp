/*
 * Applies the title bar theme when the window gets a new native handle or the theme changes, then
 * lets QWidget handle the event.
 */
#include "hostwindow.h"

#include "platform.h"

#include <QEvent>

namespace runner {

HostWindow::HostWindow()
{
    setObjectName(QStringLiteral("fenetre_principale"));
    setWindowTitle(kCaption);
    setGeometry(10, 10, 1280, 720);
}

bool HostWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::ThemeChange:
        applyTitleBarTheme(this);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace runner
