#pragma once

// Suppliers named on purchase vouchers: the list, the drop-down, and the
// add, edit and delete operations with their rules. Two suppliers may bear
// the same name. Data functions: database worker thread (or synchronously
// in tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

namespace inv {

// Rows id, nom, adresse, telephone, created_at, newest first.
TextRows loadSuppliers(AppDatabase &db);

// Choices by name: value id, label nom.
FieldOptions supplierOptions(AppDatabase &db);

// Form values "nom" (required), "adresse" and "telephone" (stored as ""
// when left empty). The creation stamp is set once, at insertion.
ActionResult insertSupplier(AppDatabase &db, const FormValues &values);
ActionResult updateSupplier(AppDatabase &db, qint64 id, const FormValues &values);
// Refused while purchases name the supplier.
ActionResult removeSupplier(AppDatabase &db, qint64 id);

} // namespace inv
