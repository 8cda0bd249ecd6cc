#pragma once

// What the inventory sheet shows of one movement line beyond its stored
// values: the signed quantity and the detail page of its voucher, opened
// only when the user may open it. Interface thread (reads the session).

#include "documents/documentdata.h"

#include <QString>

#include <optional>

namespace inv {

// "+" for a line that raises the store balance, "-" for one that lowers
// it, nothing for one that leaves it (a write-off made in an office),
// then the quantity.
QString signedQuantityText(const ProductMovement &movement);

// The detail route of the line's voucher ("/historique_achat_detail",
// "/historique_decharge_detail" ...), none for the initial stock.
std::optional<QString> voucherDetailRoute(const ProductMovement &movement);

// The detail route when the line has a voucher and the logged-in user may
// open that route; none otherwise.
std::optional<QString> openableDetailRoute(const ProductMovement &movement);

} // namespace inv
