#pragma once

// The establishment printed in the header of every document. Database
// worker (or synchronously in tests).

#include "data/appdatabase.h"
#include "documents/documentdata.h"

#include <optional>

namespace inv {

// The first establishment row, or none when the record was never saved.
std::optional<Establishment> readDocumentHeader(AppDatabase &db);

} // namespace inv
