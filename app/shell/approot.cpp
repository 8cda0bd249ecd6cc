#include "shell/approot.h"

#include "core/appcontext.h"
#include "core/appstate.h"
#include "core/pagetable.h"
#include "data/journal.h"
#include "frame/navigation.h"
#include "shell/routes.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QLocale>
#include <QStackedLayout>
#include <QTranslator>

namespace inv {

AppRoot::AppRoot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_root"));
    setNavigator(this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&AppState::instance(), &AppState::languageChanged, this, &AppRoot::applyLanguage);
    applyLanguage(currentLanguage());
    push(QStringLiteral("/"), QVariant());
}

AppRoot::~AppRoot()
{
    if (navigator() == this)
        setNavigator(nullptr);
}

AppRoot *AppRoot::instance()
{
    return dynamic_cast<AppRoot *>(navigator());
}

void AppRoot::applyLanguage(const QString &language)
{
    // The application's name as the platform shows it (and appends to
    // window captions) belongs to the host, like the window's caption.
    const bool arabic = language == u"ar";
    QLocale::setDefault(interfaceLocale(language));
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    // Qt's own texts of the standard dialogs (buttons, calendar, print and
    // file dialogs) in the interface language.
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_") + (arabic ? QStringLiteral("ar") : QStringLiteral("fr")),
                         assetsDirectory() + QStringLiteral("/traductions"))) {
        QCoreApplication::installTranslator(translator);
        m_qtTranslator = translator;
    } else {
        delete translator;
    }
    QGuiApplication::setLayoutDirection(textDirectionOf(language));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        theme::apply(*app, language);
}

namespace {

// The writes made from now on are journaled as this page's.
void showingRoute(const QString &route)
{
    const PageDescriptor *descriptor = pageForRoute(route);
    setJournalPage(descriptor ? descriptor->key.toString() : route.mid(1));
}

} // namespace

void AppRoot::leave(QWidget *page)
{
    // The reads the page still waits for go now, before the next page's
    // own: the page itself goes once control is back in the event loop.
    abandonReads(page);
    m_stack->removeWidget(page);
    page->deleteLater();
}

void AppRoot::push(const QString &route, const QVariant &argument)
{
    showingRoute(route);
    QWidget *page = buildPage(route, argument);
    m_history.push_back({route, argument, page});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void AppRoot::navigateTo(const QString &route, const QVariant &argument)
{
    if (!m_history.empty()) {
        QWidget *old = m_history.back().page;
        m_history.pop_back();
        leave(old);
    }
    push(route, argument);
}

void AppRoot::openRoute(const QString &route, const QVariant &argument)
{
    push(route, argument);
}

void AppRoot::goBack()
{
    if (m_history.size() < 2)
        return;
    QWidget *old = m_history.back().page;
    m_history.pop_back();
    leave(old);
    showingRoute(m_history.back().route);
    m_stack->setCurrentWidget(m_history.back().page);
}

void AppRoot::resetTo(const QString &route)
{
    for (const Entry &e : m_history)
        leave(e.page);
    m_history.clear();
    push(route, QVariant());
}

QString AppRoot::currentRoute() const
{
    return m_history.empty() ? QStringLiteral("/") : m_history.back().route;
}

QString AppRoot::routeBelow() const
{
    return m_history.size() < 2 ? QString() : m_history[m_history.size() - 2].route;
}

QWidget *AppRoot::currentPage() const
{
    return m_history.empty() ? nullptr : m_history.back().page;
}

bool AppRoot::holds(const QWidget *page) const
{
    for (const QWidget *w = page; w; w = w->parentWidget()) {
        for (const Entry &e : m_history) {
            if (e.page == w)
                return true;
        }
    }
    return false;
}

} // namespace inv
