#pragma once

// The number proposed for a new voucher of any kind: purchases ("BA-"),
// hand-overs ("DCH-"), returns ("RT-") and write-offs ("RF-"). Runs on the
// database worker (an AppDatabase).

#include "data/appdatabase.h"

#include <QString>
#include <QStringView>

namespace inv {

// prefix + (the largest number already used after the prefix + 1), padded
// with zeros to at least five digits: "BA-00001", "BA-00013", "BA-123457".
// Every value of `column` in `table` that starts with the prefix counts,
// whatever the case of its letters (SQLite's LIKE), numbers typed by hand
// included; a value whose rest is not a whole number counts as 0, and gaps
// are never filled. `table` and `column` are names of the schema, written
// into the statement as given.
QString proposeVoucherNumber(AppDatabase &db, QStringView table, QStringView column, QStringView prefix);

} // namespace inv
