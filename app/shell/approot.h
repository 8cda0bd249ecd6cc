#pragma once

// The application root mounted into the host window. It holds the history
// of pages (the top one is shown), hands every navigation to the route
// builder, and switches the whole interface between French and Arabic
// (direction, font, Qt's own dialog texts) when the language changes.
// One instance per process; interface thread.

#include "frame/navigation.h"

#include <QVariant>
#include <QWidget>

#include <vector>

class QStackedLayout;
class QTranslator;

namespace inv {

class AppRoot : public QWidget, public Navigator
{
    Q_OBJECT
public:
    explicit AppRoot(QWidget *parent = nullptr);
    ~AppRoot() override;

    // The root of this process (nullptr before it is created).
    static AppRoot *instance();

    void navigateTo(const QString &route, const QVariant &argument) override;
    void openRoute(const QString &route, const QVariant &argument) override;
    void goBack() override;
    // Empties the history and shows `route` alone.
    void resetTo(const QString &route) override;

    QString currentRoute() const override;
    QString routeBelow() const override;
    int depth() const override { return int(m_history.size()); }
    QWidget *currentPage() const;
    bool holds(const QWidget *page) const override;

private:
    struct Entry
    {
        QString route;
        QVariant argument;
        QWidget *page;
    };

    void push(const QString &route, const QVariant &argument);
    // Takes a page off the stack and lets it go, with the reads it waits for.
    void leave(QWidget *page);
    void applyLanguage(const QString &language);

    QStackedLayout *m_stack;
    std::vector<Entry> m_history;
    QTranslator *m_qtTranslator = nullptr;
};

} // namespace inv
