#pragma once

// Product categories: the list, the drop-down of the product form, and the
// add, edit and delete operations with their rules. A category's code is
// the middle part of every inventory number given in it. Data functions:
// database worker thread (or synchronously in tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

namespace inv {

// Rows id, nom, code, newest first.
TextRows loadCategories(AppDatabase &db);

// Choices by name: value id, label nom + " (" + code + ")".
FieldOptions categoryOptions(AppDatabase &db);

// Form values "nom" and "code".
ActionResult insertCategory(AppDatabase &db, const FormValues &values);
// The code cannot change (not even its letter case) once inventory numbers
// were given in the category; the name still can.
ActionResult updateCategory(AppDatabase &db, qint64 id, const FormValues &values);
// Refused while products use the category; its inventory counter goes with it.
ActionResult removeCategory(AppDatabase &db, qint64 id);

} // namespace inv
