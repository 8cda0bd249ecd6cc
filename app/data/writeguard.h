#pragma once

// The write guard: whatever a page did, a writing statement on a table that
// only pages the user may not modify write is refused before it runs. Any
// thread (it reads the constant page table and the given session only).

#include "core/session.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace inv {

// The table a writing statement targets, or none for any other statement.
std::optional<QString> tableOfWrite(QStringView sql);

// The write guard: throws AccessDenied when `session` may modify none of the
// pages that write the statement's table.
void checkWriteAllowed(QStringView sql, const Session &session);

} // namespace inv
