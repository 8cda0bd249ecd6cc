/*
 * Prints an office's inventory by handing the shared printing routine three steps: read the
 * holdings afresh, lay them out, and name the result after the office and service.
 */
#include "stock/monitoring/officeinventoryprint.h"

#include "documents/documentprinting.h"
#include "documents/layouts.h"
#include "reference/offices.h"
#include "stock/monitoring/officeholdings.h"

namespace inv {

void printOfficeHoldings(QWidget *context, qint64 officeId)
{
    printFromDatabase(
        context, [officeId](AppDatabase &db) { return readOfficeInventory(db, officeId); }, officeInventoryContent,
        [](const OfficeInventory &inventory) { return officeLabel(inventory.office, inventory.service); });
}

} // namespace inv
