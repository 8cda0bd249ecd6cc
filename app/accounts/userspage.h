#pragma once

// The administrator's accounts page, built on the generic management page:
// search, the accounts table with edit, rights (non-administrators) and
// delete (all but one's own account) buttons, the user form (password,
// rank, must-change flag) and the delete confirmation. A self-rename
// updates the session's user name. Interface thread.

#include "common/entitylist.h"

class QWidget;

namespace inv {

// The page's configuration: the accounts and their operations (users.h).
EntityListConfig usersPageConfig();

// The page inside its frame, with the add button.
QWidget *createUsersPage();

} // namespace inv
