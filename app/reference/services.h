#pragma once

// The administration's services: the list with each service's number of
// offices, the drop-down of the office form, and the add, edit and delete
// operations with their rules. Data functions: database worker thread (or
// synchronously in tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

namespace inv {

// Rows id, nom, nb_bureaux (the number of its offices), newest first.
TextRows loadServices(AppDatabase &db);

// Choices by name: value id, label nom (the office form's drop-down).
FieldOptions serviceOptions(AppDatabase &db);

// Form value "nom", unique without regard to letter case.
ActionResult insertService(AppDatabase &db, const FormValues &values);
ActionResult updateService(AppDatabase &db, qint64 id, const FormValues &values);
// Refused while offices belong to the service.
ActionResult removeService(AppDatabase &db, qint64 id);

} // namespace inv
