#pragma once

// Offices, each belonging to a service: the list, the drop-down of the
// movement forms, and the add, edit and delete operations with their
// rules. Data functions: database worker thread (or synchronously in
// tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

namespace inv {

// An office as shown wherever one is named: bureau + " - " + service.
QString officeLabel(const QString &office, const QString &service);

// Rows id, bureau, id_service, service (the service's name), newest first.
TextRows loadOffices(AppDatabase &db);

// Choices by service then office name: value id, label bureau + " - " +
// service.
FieldOptions officeOptions(AppDatabase &db);

// Form values "bureau" and "id_service" (a service id as text). An office
// name is unique within its service, without regard to letter case; the
// same name may exist in another service.
ActionResult insertOffice(AppDatabase &db, const FormValues &values);
ActionResult updateOffice(AppDatabase &db, qint64 id, const FormValues &values);
// Refused while hand-overs, returns or write-off lines name the office.
ActionResult removeOffice(AppDatabase &db, qint64 id);

} // namespace inv
