/*
 * Copies one database row into the record that page headers print.
 */
#include "documents/documentheader.h"

namespace inv {

std::optional<Establishment> readDocumentHeader(AppDatabase &db)
{
    // The lowest id wins: of ids 3 and 7, 3 is read.
    const std::optional<TextRow> row = db.queryOne(u"SELECT nom, tutel, adresse, lieu FROM etablissement ORDER BY id LIMIT 1");
    if (!row)
        return std::nullopt;
    return Establishment{row->text(u"nom"), row->text(u"tutel"), row->text(u"adresse"), row->text(u"lieu")};
}

} // namespace inv
