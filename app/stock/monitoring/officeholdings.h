#pragma once

// What one office holds: every product with a positive quantity in the
// office and the labels of its numbered items now there; and the record the
// printed office inventory receives. Database worker (or synchronously in
// tests).

#include "data/appdatabase.h"
#include "documents/documentdata.h"

namespace inv {

// Rows id, code, nom, type, unite, quantite, numeros (labels of the
// product's items in the office, each with " (SN " + serial + ")" when it
// has one, joined by ", "; "" when none) and nb_numeros (how many), by
// product name.
TextRows officeHoldings(AppDatabase &db, qint64 officeId);

// The office and its holdings read again. Throws DatabaseError "Bureau
// introuvable" when the office does not exist.
OfficeInventory readOfficeInventory(AppDatabase &db, qint64 officeId);

} // namespace inv
