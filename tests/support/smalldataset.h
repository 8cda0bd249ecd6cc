#pragma once

// The small generated data set (300 products, 3,350 voucher lines), made
// once per test program in a temporary folder and shared read-only by the
// tests that open it. A test that writes takes its own copy.

#include <QString>

namespace invtest {

// The folder holding the set's database.db (generated on first use, with
// the fixtures' administrator password, seed 42).
QString smallDataSetFolder();

// A fresh copy of the set in a new folder under `parent`; returns that folder.
QString copySmallDataSet(const QString &parent);

} // namespace invtest
