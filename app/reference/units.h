#pragma once

// Units of measure: the list, the drop-down of the product form, and the
// add, edit and delete operations with their rules. Data functions:
// database worker thread (or synchronously in tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

namespace inv {

// Rows id, nom, newest first.
TextRows loadUnits(AppDatabase &db);

// Choices by name: value id, label nom.
FieldOptions unitOptions(AppDatabase &db);

// Form value "nom", unique without regard to letter case.
ActionResult insertUnit(AppDatabase &db, const FormValues &values);
ActionResult updateUnit(AppDatabase &db, qint64 id, const FormValues &values);
// Refused while products use the unit.
ActionResult removeUnit(AppDatabase &db, qint64 id);

} // namespace inv
