#pragma once

// The write guard: whatever a page did, a writing statement on a table that
// only pages the user may not modify write is refused before it runs. Any
// thread (it reads the constant page table and the given session only).

#include "core/session.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace inv {

// The statement SQLite runs from `sql`, read as its tokenizer reads it
// (white space, comments and empty statements before it skipped, quoted
// and bracketed names unquoted):
// the leading keyword in upper case, after a WITH clause the main
// statement's ("" when the text starts with no keyword), and for INSERT,
// REPLACE, UPDATE and DELETE the table written, without its schema.
struct StatementHead
{
    QString keyword;
    std::optional<QString> table;
};
StatementHead readStatementHead(QStringView sql);

// The table a writing statement targets, or none for any other statement.
std::optional<QString> tableOfWrite(QStringView sql);

// The write guard: throws AccessDenied when `session` may modify none of the
// pages that write the statement's table.
void checkWriteAllowed(QStringView sql, const Session &session);

} // namespace inv
