#pragma once

// The application root in a window of its own, as the host shows it: the
// screen tests that go through routes, the side menu and the login use it.
// Closing it (or destroying it) removes the root and its pages.

#include "shell/approot.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace invtest {

class RootWindow
{
public:
    // Shows a window of `size` holding a new root (on the login page).
    void open(QSize size = QSize(1280, 720));
    void close() { m_window.reset(); m_root = nullptr; }
    bool isOpen() const { return m_root != nullptr; }

    QWidget *window() const { return m_window.get(); }
    inv::AppRoot *root() const { return m_root; }
    QWidget *page() const { return m_root ? m_root->currentPage() : nullptr; }

    // The widget of that element key on the current page (nullptr when none).
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        return page() ? page()->findChild<T *>(name) : nullptr;
    }
    // Whether the element is there and shown on the current page.
    bool visible(const QString &name) const;

private:
    std::unique_ptr<QWidget> m_window;
    inv::AppRoot *m_root = nullptr;
};

} // namespace invtest
