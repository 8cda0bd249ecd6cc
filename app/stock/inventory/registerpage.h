#pragma once

// The inventory register: the generic list page over every numbered unit
// (label, serial number, translated state, office), the serial-number
// correction, the deletion of a unit that never moved, and the eye button
// that opens the unit's detail on top. Its first screen of units comes
// first, the rest of the register after it. Interface thread.

#include "common/entitylist.h"

class QWidget;

namespace inv {

// The number of units read first, before the whole register.
inline constexpr int kRegisterFirstScreen = 60;

// What each unit is found by: its id, product, label, serial number,
// translated state and office (findRegisterRows finds the same units in
// the database).
QList<SearchColumn> registerSearchColumns();

EntityListConfig registerPageConfig();

// The register in its frame.
QWidget *createRegisterPage();

} // namespace inv
