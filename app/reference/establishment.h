#pragma once

// The establishment record: the administration's name, supervising
// authority and address, printed on every document, and the place where
// its vouchers are signed ("Fait à <lieu>, le ...", none when empty). Only the first row by
// id is meaningful; saving creates it once and updates it afterwards. Data
// functions: database worker thread (or synchronously in tests).

#include "core/formvalues.h"
#include "data/appdatabase.h"

#include <optional>

namespace inv {

// The first row (id, nom, tutel, adresse, lieu), or none.
std::optional<TextRow> loadEstablishment(AppDatabase &db);

// Form values "nom" (required), "tutel", "adresse" and "lieu" ("" when
// empty).
// Inserts the record when there is none, else updates the first one.
ActionResult saveEstablishment(AppDatabase &db, const FormValues &values);

// Deletes every row: "etab_ok_vide".
ActionResult clearEstablishment(AppDatabase &db);

} // namespace inv
