// What the inventory sheet adds to a movement line: its sign and the
// detail page of its voucher according to the user's rights.

#include "support/testsupport.h"

#include "stock/inventory/inventorysheet.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Builds movements in memory and checks the text and the routes the sheet derives from them, with
// no database involved. The quantity text depends on the movement alone. The openable route also
// depends on the current session, so that test has to call startSession before asking for it.
ProductMovement line(const char *type, double quantity, double sign, std::optional<qint64> voucher = 7)
{
    ProductMovement movement;
    movement.type = QString::fromLatin1(type);
    movement.voucherId = voucher;
    movement.quantity = quantity;
    // A sign of 0 leaves signedQuantity at 0 while quantity keeps its value: line("reforme", 1, 0)
    // holds 1 and 0, and the expected text is "1" with no sign.
    movement.signedQuantity = sign * quantity;
    return movement;
}

TEST(InventorySheet, QuantitySigns)
{
    struct Case
    {
        ProductMovement movement;
        const char *expected;
    };
    const Case cases[] = {
        {line("stock_initial", 2, 1, std::nullopt), "+2"},
        {line("achat", 2.5, 1), "+2,5"},
        {line("decharge", 3, -1), "-3"},
        {line("retour", 1, 1), "+1"},
        {line("reforme", 1, 0), "1"},  // in an office: the store does not move
        {line("reforme", 4, -1), "-4"}, // from the store
        {line("stock_initial", 0, 1, std::nullopt), "0"},
        {line("achat", 0.3 - 0.1 - 0.2, 1), "0"}, // a hair off zero is zero
    };
    for (const Case &c : cases)
        EXPECT_EQ(signedQuantityText(c.movement), QString::fromUtf8(c.expected)) << c.movement.type.toStdString();
}

TEST(InventorySheet, DetailRoutesFollowTheRights)
{
    const Session user = invtest::userSession({{QStringLiteral("fiche_inventaire"), true, false},
                                               {QStringLiteral("historique_achat"), true, false},
                                               {QStringLiteral("historique_retour"), false, true}});
    startSession(false, user.rights, *user.userId, user.rank, user.username);
    struct Case
    {
        const char *type;
        // Without a voucher there is no page to lead to, so both routes are expected empty.
        std::optional<qint64> voucher;
        std::optional<QString> route;
        std::optional<QString> openable;
    };
    const Case cases[] = {
        {"stock_initial", std::nullopt, std::nullopt, std::nullopt},
        {"achat", 3, QStringLiteral("/historique_achat_detail"), QStringLiteral("/historique_achat_detail")},
        {"decharge", 3, QStringLiteral("/historique_decharge_detail"), std::nullopt},
        {"retour", 3, QStringLiteral("/historique_retour_detail"), std::nullopt}, // modify without see
        {"reforme", 3, QStringLiteral("/historique_reforme_detail"), std::nullopt},
    };
    for (const Case &c : cases) {
        const ProductMovement movement = line(c.type, 1, 1, c.voucher);
        // This route ignores the rights: "decharge" has one here although the user holds no right
        // on it, and openableDetailRoute is what withholds it.
        EXPECT_EQ(voucherDetailRoute(movement), c.route) << c.type;
        EXPECT_EQ(openableDetailRoute(movement), c.openable) << c.type;
    }
    // The same kind of movement that gave the first user nothing opens for an administrator.
    const Session admin = invtest::adminSession();
    startSession(false, admin.rights, *admin.userId, admin.rank, admin.username);
    EXPECT_EQ(openableDetailRoute(line("decharge", 1, -1)), QStringLiteral("/historique_decharge_detail"));
    // The session is global to the process, so it is closed before other tests run. The checks
    // above are EXPECTs, which do not return early, so a failed one still reaches this line.
    endSession();
}

} // namespace
