#pragma once

// Reading an account for the login: its page rights. Data functions run on
// the database worker (they take the statement runner).

#include "core/session.h"
#include "data/appdatabase.h"

namespace inv {

// The account's rows of droits as page key -> rights ("1" means true).
RightsMap loadRights(AppDatabase &db, qint64 userId);

} // namespace inv
