#pragma once

// The products management page: the generic list page configured with the
// product columns (balance emphasised, expiry state), the product form and
// the product operations. Interface thread.

#include "common/entitylist.h"

class QWidget;

namespace inv {

// The configuration of the products page. `extraActions` is left empty:
// the product sheet adds its print button there.
EntityListConfig productsPageConfig();

// The products page in its frame.
QWidget *createProductsPage();

} // namespace inv
