/*
 * Shows a fresh application root in its own window and checks visibility against the root's
 * current page.
 */
#include "support/rootwindow.h"

#include <QVBoxLayout>

namespace invtest {

void RootWindow::open(QSize size)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(size);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new inv::AppRoot(m_window.get());
    layout->addWidget(m_root);
    m_window->show();
}

bool RootWindow::visible(const QString &name) const
{
    QWidget *w = find(name);
    // Visibility is relative to the page, so the window's own state plays no part.
    return w && w->isVisibleTo(page());
}

} // namespace invtest
