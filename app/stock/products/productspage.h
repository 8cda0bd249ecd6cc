#pragma once

// The products management page: the generic list page configured with the
// product columns (balance emphasised, expiry state), the product form and
// the product operations. Interface thread.

#include "common/entitylist.h"

class QWidget;

namespace inv {

// The configuration of the products page, with the product sheet's print
// button on every row.
EntityListConfig productsPageConfig();

// The products page in its frame.
QWidget *createProductsPage();

} // namespace inv
