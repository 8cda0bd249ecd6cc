#pragma once

// The rights checks of the operations the write guard cannot tell apart by
// the tables they write: settings every user shares, backups, accounts.
// Nobody logged in (start-up, recovery, tools) and administrators always
// pass, as for the guard. Any thread.

#include "core/session.h"

#include <QStringView>

#include <initializer_list>

namespace inv {

// Throws AccessDenied unless `session` may modify at least one of `pageKeys`.
void checkModifyAllowed(const Session &session, std::initializer_list<QStringView> pageKeys);

// Throws AccessDenied unless `session` is an administrator's.
void checkAdministrator(const Session &session);

} // namespace inv
