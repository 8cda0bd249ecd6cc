#pragma once

// Route navigation: the history of pages shown in the application root.
// navigateTo replaces the page on top, openRoute pushes one (going back
// returns to the page below), logout empties the history. Every page is
// built afresh by the route builder at each navigation. Interface thread.

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace inv {

// What carries out navigation: the application root registers itself here
// when it is created (and withdraws when destroyed), so pages and the frame
// navigate without knowing the root.
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual void navigateTo(const QString &route, const QVariant &argument) = 0;
    virtual void openRoute(const QString &route, const QVariant &argument) = 0;
    virtual void goBack() = 0;
    // Empties the history and shows `route` alone.
    virtual void resetTo(const QString &route) = 0;
    virtual QString currentRoute() const = 0;
    // The route of the page below the current one ("" when there is none).
    virtual QString routeBelow() const = 0;
    virtual int depth() const = 0;
    virtual bool holds(const QWidget *page) const = 0;
};

// The navigator in force (nullptr before the root exists).
Navigator *navigator();
void setNavigator(Navigator *navigator);

// Replaces the current page by the page of `route`.
void navigateTo(QWidget *context, const QString &route, const QVariant &argument = {});
// Shows the page of `route` on top of the current one.
void openRoute(QWidget *context, const QString &route, const QVariant &argument = {});
// Returns to the page below the current one (nothing when there is none).
void goBack(QWidget *context);
// Leaves a page opened on top of `route`'s page (the rights editor over the
// users page): goes back to it when it is the page below, otherwise
// replaces the current page by it. The history does not grow either way.
void goBackTo(QWidget *context, const QString &route);
// The route of the page on top of the history ("/" when empty).
QString currentRoute();
// Number of pages in the history.
int historyDepth();

// Whether `page` (or the page that holds it) is still shown: asynchronous
// work checks it before touching a page or navigating.
bool isShown(const QWidget *page);

// A page holding entries not yet saved asks before it is replaced: while
// `page` is in the history, navigateTo, goBack, goBackTo and logout hand
// their navigation to `check`, which runs it (at once, or once the user
// agrees) or drops it. Pushing a page on top does not ask: the page stays
// below. One check at a time; an empty function, or the page's end,
// withdraws it.
using LeaveCheck = std::function<void(std::function<void()> leave)>;
void setLeaveCheck(QWidget *page, LeaveCheck check);

// Ends the session, closes the database and shows the login page with
// nothing earlier in the history.
void logout(QWidget *context);

// Switches the interface between "fr" and "ar" at once, keeping the page
// shown, its typed values and the session.
void toggleLanguage(QWidget *context);

} // namespace inv
