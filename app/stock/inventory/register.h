#pragma once

// The inventory register's data side: every numbered unit with its label,
// serial number, state and office (newest first), the serial-number
// correction, the deletion of a unit that never moved, and one unit with
// its origin and its movement history. Database worker (an AppDatabase).

#include "data/appdatabase.h"
#include "data/columnrows.h"
#include "data/errors.h"

#include <QString>

#include <optional>

namespace inv {

// The register rows: id, produit, code, libelle, sn ("" when none), etat
// ('magasin', 'decharge' or 'reforme') and bureau (office - service of the
// unit's office, "" when it is not in one). With `limit` > 0 only that many
// newest units (the first screen of a long register). Throws DatabaseError.
TextRows loadRegister(AppDatabase &db, int limit = 0);

// The same rows, in the same order, kept column by column (produit, code,
// etat and bureau as shared values, id as an integer) and read as a stream:
// the whole register of a large establishment without a text object per
// cell. Throws DatabaseError.
ColumnRows loadRegisterRows(AppDatabase &db, int limit = 0);

// The rows of loadRegisterRows whose search text holds the trimmed,
// lower-cased `term`: the text of the id, product, label, serial number,
// state as the register shows it in `language` ("etat_" + etat translated)
// and office, joined by spaces and lower-cased. The register's page finds
// the same rows in the rows it read; this answers before they are all
// read. Every row for an empty term. Where the units found are (state and
// office) is looked up for each of them when there are at most
// `lookupLimit`, read for every unit otherwise. Throws DatabaseError.
ColumnRows findRegisterRows(AppDatabase &db, const QString &term, const QString &language, int lookupLimit = 2000);

// The statement of loadRegister (parameter :limite, -1 for every unit),
// also measured by the benchmarks.
QString registerSql();

// Stores the serial number trimmed, NULL when that leaves nothing:
// "ok_modifie"; "err_db" when the unit no longer exists.
ActionResult updateSerialNumber(AppDatabase &db, qint64 itemId, const QString &serial);

// Deletes a unit without history ("ok_supprime"); refused with
// "registre_err_mouvement" when it has been handed over, returned or
// written off. The category's counter is not lowered.
ActionResult deleteItem(AppDatabase &db, qint64 itemId);

// One unit: its header (none when it does not exist) with its product,
// label, serial, origin (purchase voucher or initial stock), state and
// office; and its history rows oldest first (etat, id_action, num, date,
// detail: the office for hand-overs and returns, the motif for write-offs).
struct ItemDetail
{
    std::optional<TextRow> header;
    TextRows history;
};

// Throws DatabaseError.
ItemDetail loadItem(AppDatabase &db, qint64 itemId);

} // namespace inv
