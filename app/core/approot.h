#pragma once

// The application root mounted into the host window. It holds the history
// of pages (the top one is shown), hands every navigation to the route
// builder, and switches the whole interface between French and Arabic
// (direction, font, Qt's own dialog texts) when the language changes.
// One instance per process; interface thread.

#include <QVariant>
#include <QWidget>

#include <vector>

class QStackedLayout;
class QTranslator;

namespace inv {

class AppRoot : public QWidget
{
    Q_OBJECT
public:
    explicit AppRoot(QWidget *parent = nullptr);
    ~AppRoot() override;

    // The root of this process (nullptr before it is created).
    static AppRoot *instance();

    void navigateTo(const QString &route, const QVariant &argument);
    void openRoute(const QString &route, const QVariant &argument);
    void goBack();
    // Empties the history and shows `route` alone.
    void resetTo(const QString &route);

    QString currentRoute() const;
    int depth() const { return int(m_history.size()); }
    QWidget *currentPage() const;
    bool holds(const QWidget *page) const;

private:
    struct Entry
    {
        QString route;
        QVariant argument;
        QWidget *page;
    };

    void push(const QString &route, const QVariant &argument);
    void applyLanguage(const QString &language);

    QStackedLayout *m_stack;
    std::vector<Entry> m_history;
    QTranslator *m_qtTranslator = nullptr;
};

} // namespace inv
