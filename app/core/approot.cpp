/*
 * Keeps a history of pages and mirrors it in a QStackedLayout, where the last entry is the widget
 * on show. Opening a route ends in push(), which builds the page, records it and raises it, while
 * goBack() only uncovers a page that was kept. The navigation functions at the end reach the root
 * through g_root, so callers need no pointer to it, and without a root they do nothing or return a
 * neutral value. Language changes arrive as a signal from AppState and end in applyLanguage().
 */
#include "core/approot.h"

#include "common/messagebar.h"
#include "core/appcontext.h"
#include "core/appstate.h"
#include "core/navigation.h"
#include "core/routes.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QLocale>
#include <QStackedLayout>
#include <QTranslator>

namespace inv {

namespace {
AppRoot *g_root = nullptr;
} // namespace

AppRoot::AppRoot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_root"));
    // Registered before the first page is built, so that navigation functions called during its
    // construction already find this root.
    g_root = this;
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&AppState::instance(), &AppState::languageChanged, this, &AppRoot::applyLanguage);
    // The signal fires only on a change, so the starting language is applied by hand, and before
    // push() so that the first page is built with its direction, locale and theme in place.
    applyLanguage(currentLanguage());
    push(QStringLiteral("/"), QVariant());
}

AppRoot::~AppRoot()
{
    if (g_root == this)
        g_root = nullptr;
}

AppRoot *AppRoot::instance()
{
    return g_root;
}

void AppRoot::applyLanguage(const QString &language)
{
    // The application's title as handed to the platform.
    QGuiApplication::setApplicationDisplayName(trIn(language, u"app_titre"));
    const bool arabic = language == u"ar";
    QLocale::setDefault(arabic ? QLocale(QLocale::Arabic) : QLocale(QLocale::French, QLocale::France));
    // The former translator goes before the new one is tried: if the new file fails to load, Qt
    // falls back to its built-in texts instead of keeping the previous language's.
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

void AppRoot::push(const QString &route, const QVariant &argument)
{
    QWidget *page = buildPage(route, argument);
    m_history.push_back({route, argument, page});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void AppRoot::navigateTo(const QString &route, const QVariant &argument)
{
    // Replaces the top entry, so the depth stays the same: "/", "/produits" becomes "/",
    // "/services". deleteLater() lets a page ask for its own replacement, since it lives on until
    // its running slot has returned.
    if (!m_history.empty()) {
        QWidget *old = m_history.back().page;
        m_history.pop_back();
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    push(route, argument);
}

void AppRoot::openRoute(const QString &route, const QVariant &argument)
{
    push(route, argument);
}

void AppRoot::goBack()
{
    // The bottom entry is never popped, so there is still a page to show.
    if (m_history.size() < 2)
        return;
    QWidget *old = m_history.back().page;
    m_history.pop_back();
    m_stack->removeWidget(old);
    old->deleteLater();
    // This page stayed alive underneath and comes back as it was left, without being rebuilt.
    m_stack->setCurrentWidget(m_history.back().page);
}

void AppRoot::resetTo(const QString &route)
{
    for (const Entry &e : m_history) {
        m_stack->removeWidget(e.page);
        e.page->deleteLater();
    }
    m_history.clear();
    push(route, QVariant());
}

QString AppRoot::currentRoute() const
{
    return m_history.empty() ? QStringLiteral("/") : m_history.back().route;
}

QWidget *AppRoot::currentPage() const
{
    return m_history.empty() ? nullptr : m_history.back().page;
}

bool AppRoot::holds(const QWidget *page) const
{
    // Climbs the parents, so a widget nested in a page counts, as does a page covered by later
    // ones.
    for (const QWidget *w = page; w; w = w->parentWidget()) {
        for (const Entry &e : m_history) {
            if (e.page == w)
                return true;
        }
    }
    return false;
}

// Navigation entry points ----------------------------------------------------

void navigateTo(QWidget *, const QString &route, const QVariant &argument)
{
    if (AppRoot *root = AppRoot::instance())
        root->navigateTo(route, argument);
}

void openRoute(QWidget *, const QString &route, const QVariant &argument)
{
    if (AppRoot *root = AppRoot::instance())
        root->openRoute(route, argument);
}

void goBack(QWidget *)
{
    if (AppRoot *root = AppRoot::instance())
        root->goBack();
}

QString currentRoute()
{
    AppRoot *root = AppRoot::instance();
    return root ? root->currentRoute() : QStringLiteral("/");
}

int historyDepth()
{
    AppRoot *root = AppRoot::instance();
    return root ? root->depth() : 0;
}

bool isShown(const QWidget *page)
{
    AppRoot *root = AppRoot::instance();
    return root && page && root->holds(page);
}

void logout(QWidget *)
{
    // Session and database are closed before resetTo() builds the new "/" page. The old pages are
    // destroyed later still, from the event loop.
    endSession();
    closeDatabase();
    clearMessage();
    if (AppRoot *root = AppRoot::instance())
        root->resetTo(QStringLiteral("/"));
}

void toggleLanguage(QWidget *context)
{
    AppState::instance().setCurrentLanguage(languageOf(context) == u"ar" ? QStringLiteral("fr")
                                                                         : QStringLiteral("ar"));
}

} // namespace inv
