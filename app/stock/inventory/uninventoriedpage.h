#pragma once

// The list of durable products with units still to number
// ("/produits_non_inventories"): the generic list page, read-only, with a
// button per row that opens the attribution page for that product.
// Interface thread.

#include "common/entitylist.h"

class QWidget;

namespace inv {

EntityListConfig uninventoriedPageConfig();

// The page in its frame.
QWidget *createUninventoriedPage();

} // namespace inv
