/*
 * Holds the one process-wide session and decides from it which pages the user may see, change or
 * open. The writers all change the same static object and then notify AppState, so whoever reacts
 * reads the new values. An administrator passes by rank alone, without entries in the rights map;
 * for other users a page without an entry is refused.
 */
#include "core/session.h"

#include "core/appstate.h"
#include "core/pagetable.h"

namespace inv {

bool Session::isAdmin() const
{
    return rank == u"admin";
}

bool Session::canSee(QStringView pageKey) const
{
    if (isAdmin())
        return true;
    const auto it = rights.constFind(pageKey.toString());
    return it != rights.constEnd() && it->voir;
}

bool Session::canModify(QStringView pageKey) const
{
    if (isAdmin())
        return true;
    // Modifying requires seeing: an entry with modifier set but voir unset gives no right at all.
    if (!canSee(pageKey))
        return false;
    const auto it = rights.constFind(pageKey.toString());
    return it != rights.constEnd() && it->modifier;
}

namespace {
Session &mutableSession()
{
    static Session session;
    return session;
}
} // namespace

const Session &currentSession()
{
    return mutableSession();
}

void startSession(bool mustChangePassword, RightsMap rights, qint64 userId, QString rank,
                  QString username)
{
    Session &s = mutableSession();
    s.mustChangePassword = mustChangePassword;
    s.rights = std::move(rights);
    s.userId = userId;
    s.rank = std::move(rank);
    s.username = std::move(username);
    // Notified once, after the last field is set, so no listener meets a mix of the old and new
    // user.
    AppState::instance().notifySessionChanged();
}

void endSession()
{
    // Replacing the whole object also drops the rank and rights, so nothing carries over to the
    // next login.
    mutableSession() = Session{};
    AppState::instance().notifySessionChanged();
}

void setMustChangePassword(bool value)
{
    mutableSession().mustChangePassword = value;
    AppState::instance().notifySessionChanged();
}

void setSessionUsername(QString username)
{
    mutableSession().username = std::move(username);
    AppState::instance().notifySessionChanged();
}

bool isAdmin()
{
    return currentSession().isAdmin();
}

bool canSee(QStringView pageKey)
{
    return currentSession().canSee(pageKey);
}

bool canModify(QStringView pageKey)
{
    return currentSession().canModify(pageKey);
}

bool canAccessRoute(const QString &route)
{
    const PageDescriptor *page = pageForRoute(route);
    if (!page)
        return false;
    // Tested before the section, so even pages marked Always stay closed while nobody is logged
    // in.
    const Session &session = currentSession();
    if (!session.loggedIn())
        return false;
    switch (page->section) {
    case PageSection::Always:
        return true;
    case PageSection::Admin:
        return session.isAdmin();
    case PageSection::Group:
        return session.canSee(page->key);
    }
    return false;
}

} // namespace inv
