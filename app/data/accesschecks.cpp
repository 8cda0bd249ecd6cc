/*
 * Permission is told by silence: a check that returns lets the caller go on, and a refusal arrives
 * as an exception.
 */
#include "data/accesschecks.h"

#include "data/errors.h"

namespace inv {

void checkModifyAllowed(const Session &session, std::initializer_list<QStringView> pageKeys)
{
    if (!session.loggedIn() || session.isAdmin())
        return;
    // One modifiable page is enough, so an empty list refuses every logged-in user who is no
    // administrator.
    for (QStringView page : pageKeys) {
        if (session.canModify(page))
            return;
    }
    throw AccessDenied(QStringLiteral("Accès refusé : modification non autorisée."));
}

void checkAdministrator(const Session &session)
{
    if (session.loggedIn() && !session.isAdmin())
        throw AccessDenied(QStringLiteral("Accès refusé : réservé à l'administrateur."));
}

} // namespace inv
