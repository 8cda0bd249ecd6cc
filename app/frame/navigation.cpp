/*
 * Passes navigation requests from pages to the one registered Navigator. Requests that replace the
 * current page go through leaveThen(), which lets a page with a leave check delay or drop them;
 * openRoute() goes straight to the navigator. The navigator is looked up when the navigation runs,
 * not when it is asked for, and may be null by then.
 */
#include "frame/navigation.h"

#include "core/appstate.h"
#include "core/session.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"

#include <QPointer>
#include <QWidget>

namespace inv {

namespace {
Navigator *g_navigator = nullptr;

struct PendingLeave
{
    QPointer<QWidget> page;
    LeaveCheck check;
};
PendingLeave g_leave;

// Runs `go` now, or through the leave check of a page still shown; the
// check is withdrawn before the navigation it lets through.
void leaveThen(std::function<void()> go)
{
    if (!g_leave.page || !g_leave.check || !isShown(g_leave.page)) {
        // A check whose page is gone or no longer shown is dropped here, so it cannot hold back a
        // later navigation.
        g_leave = {};
        go();
        return;
    }
    // A copy, because the callback clears g_leave, which would otherwise destroy the function
    // while it runs.
    const LeaveCheck check = g_leave.check;
    check([go = std::move(go)] {
        // Cleared before go(), so that a check set by the page being opened is kept.
        g_leave = {};
        go();
    });
}
} // namespace

void setLeaveCheck(QWidget *page, LeaveCheck check)
{
    g_leave = check ? PendingLeave{page, std::move(check)} : PendingLeave{};
}

Navigator *navigator()
{
    return g_navigator;
}

void setNavigator(Navigator *navigator)
{
    g_navigator = navigator;
}

void navigateTo(QWidget *, const QString &route, const QVariant &argument)
{
    leaveThen([route, argument] {
        if (Navigator *root = navigator())
            root->navigateTo(route, argument);
    });
}

void openRoute(QWidget *, const QString &route, const QVariant &argument)
{
    if (Navigator *root = navigator())
        root->openRoute(route, argument);
}

void goBack(QWidget *)
{
    leaveThen([] {
        if (Navigator *root = navigator())
            root->goBack();
    });
}

void goBackTo(QWidget *, const QString &route)
{
    leaveThen([route] {
        Navigator *root = navigator();
        if (!root)
            return;
        // With page A below B, goBackTo(A) removes B; with C below B, A takes the place of B.
        if (root->depth() > 1 && root->routeBelow() == route)
            root->goBack();
        else
            root->navigateTo(route, QVariant());
    });
}

QString currentRoute()
{
    Navigator *root = navigator();
    return root ? root->currentRoute() : QStringLiteral("/");
}

int historyDepth()
{
    Navigator *root = navigator();
    return root ? root->depth() : 0;
}

bool isShown(const QWidget *page)
{
    Navigator *root = navigator();
    return root && page && root->holds(page);
}

void logout(QWidget *)
{
    // Inside leaveThen(), so a page that refuses to be left also keeps the session and the
    // database open.
    leaveThen([] {
        endSession();
        closeDatabase();
        clearMessage();
        if (Navigator *root = navigator())
            root->resetTo(QStringLiteral("/"));
    });
}

void toggleLanguage(QWidget *context)
{
    AppState::instance().setCurrentLanguage(languageOf(context) == u"ar" ? QStringLiteral("fr")
                                                                         : QStringLiteral("ar"));
}

} // namespace inv
