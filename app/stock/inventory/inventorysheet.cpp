/*
 * Turns one stock movement into its signed quantity text and an optional voucher route, which
 * openableDetailRoute narrows by the user's access.
 */
#include "stock/inventory/inventorysheet.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "core/session.h"

namespace inv {

QString signedQuantityText(const ProductMovement &movement)
{
    // The sign follows the rounded signed quantity, so a remainder that rounds to zero gets none;
    // the digits come from the separate quantity field.
    const double sign = roundQuantity(movement.signedQuantity);
    const QString prefix = sign > 0 ? QStringLiteral("+") : sign < 0 ? QStringLiteral("-") : QString();
    return prefix + formatQuantity(movement.quantity);
}

std::optional<QString> voucherDetailRoute(const ProductMovement &movement)
{
    if (!movement.voucherId || movement.type == u"stock_initial")
        return std::nullopt;
    return QStringLiteral("/historique_") + movement.type + QStringLiteral("_detail");
}

std::optional<QString> openableDetailRoute(const ProductMovement &movement)
{
    std::optional<QString> route = voucherDetailRoute(movement);
    if (route && !canAccessRoute(*route))
        return std::nullopt;
    return route;
}

} // namespace inv
