// Numbered items attached to movement lines: what each provenance offers,
// the save and its refusals, undoing only the latest attachment, and the
// lines of a write-off taken from different places.

#include "stock/movements/movementfixture.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::MovementFixture;

namespace {

QStringList labels(const QList<MovementItem> &items)
{
    QStringList out;
    for (const MovementItem &item : items)
        out.append(item.label);
    return out;
}

class ItemAssignment : public testing::Test
{
protected:
    MovementFixture f;
    const MovementKind &D = f.D;
    const MovementKind &R = f.R;
    const MovementKind &W = f.W;

    // Items 1 and 2 handed over to office A, item 3 to office B.
    qint64 toA = f.voucher(D, f.officeA);
    qint64 toALine = f.line(D, toA, f.pc, 2);
    qint64 toB = f.voucher(D, f.officeB);
    qint64 toBLine = f.line(D, toB, f.pc, 1);

    void SetUp() override
    {
        ASSERT_TRUE(f.attach(D, toA, toALine, {f.items[0], f.items[1]}).ok);
        ASSERT_TRUE(f.attach(D, toB, toBLine, {f.items[2]}).ok);
    }

    QStringList offered(const MovementKind &k, qint64 voucherId, qint64 lineId)
    {
        return labels(availableItems(f.db(), k, voucherId, f.saved(k, voucherId, lineId)));
    }
};

TEST_F(ItemAssignment, EachProvenanceOffersOnlyTheItemsThatAreThere)
{
    const qint64 back = f.voucher(R, f.officeA);
    const qint64 again = f.voucher(D, f.officeA);
    const qint64 scrap = f.voucher(W);
    struct Case
    {
        const char *what;
        const MovementKind &kind;
        qint64 voucher;
        qint64 line;
        QStringList expected;
    } cases[] = {
        {"hand-over: the store", D, again, f.line(D, again, f.pc, 3), {f.label(3), f.label(4)}},
        {"return from A: what A holds", R, back, f.line(R, back, f.pc, 1), {f.label(0), f.label(1)}},
        {"write-off from the store", W, scrap, f.line(W, scrap, f.pc, 1), {f.label(3), f.label(4)}},
        {"write-off from office B", W, scrap, f.line(W, scrap, f.pc, 1, f.officeB), {f.label(2)}},
        {"another product has none", D, again, f.line(D, again, f.paper, 1), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(offered(c.kind, c.voucher, c.line), c.expected) << c.what;

    // A return whose voucher is gone offers nothing (never the store's items).
    MovementLine orphan = f.saved(R, back, cases[1].line);
    EXPECT_TRUE(availableItems(f.db(), R, back + 100, orphan).isEmpty());
}

TEST_F(ItemAssignment, AttachedItemsLeaveTheOffersAndCountOnTheirLine)
{
    EXPECT_EQ(labels(assignedItems(f.db(), D, toA, toALine)), (QStringList{f.label(0), f.label(1)}));
    EXPECT_EQ(f.saved(D, toA, toALine).assigned, 2);
    EXPECT_EQ(offered(D, toA, toALine), (QStringList{f.label(3), f.label(4)}));
    // A written-off item is never offered again, not even by the store.
    const qint64 scrap = f.voucher(W);
    const qint64 scrapLine = f.line(W, scrap, f.pc, 1);
    ASSERT_TRUE(f.attach(W, scrap, scrapLine, {f.items[3]}).ok);
    const qint64 again = f.voucher(D, f.officeA);
    EXPECT_EQ(offered(D, again, f.line(D, again, f.pc, 1)), QStringList{f.label(4)});
}

TEST_F(ItemAssignment, NoMoreItemsThanTheLineQuantityNothingWritten)
{
    const qint64 rows = f.stateRows();
    const ActionResult tooMany = f.attach(D, toA, toALine, {f.items[0], f.items[1], f.items[3]});
    EXPECT_EQ(tooMany, ActionResult::failure(QStringLiteral("mvt_err_trop_articles")));
    EXPECT_EQ(f.stateRows(), rows);

    // The stored quantity decides, whatever the caller's line says.
    MovementLine claimed = f.saved(D, toA, toALine);
    claimed.quantity = 5;
    EXPECT_EQ(saveAssignment(f.db(), D, toA, claimed, {f.items[0], f.items[1], f.items[3]}).messageKey,
              QStringLiteral("mvt_err_trop_articles"));
    EXPECT_EQ(f.stateRows(), rows);

    // A line that is no longer there.
    claimed.lineId = toBLine;
    EXPECT_EQ(saveAssignment(f.db(), D, toA, claimed, {}).messageKey, QStringLiteral("err_introuvable"));
}

TEST_F(ItemAssignment, AnAttachmentIsUndoneOnlyWhileItIsTheItemsLatestMove)
{
    const qint64 back = f.voucher(R, f.officeA);
    const qint64 backLine = f.line(R, back, f.pc, 1);
    ASSERT_TRUE(f.attach(R, back, backLine, {f.items[0]}).ok); // item 1 is in the store again

    const QList<MovementItem> attached = assignedItems(f.db(), D, toA, toALine);
    ASSERT_EQ(attached.size(), 2);
    EXPECT_FALSE(attached[0].removable);
    EXPECT_TRUE(attached[1].removable);
    // Back in the store, item 1 is offered to other hand-overs, but its own
    // hand-over lists it once, as attached, never also as available.
    EXPECT_EQ(offered(D, toA, toALine), (QStringList{f.label(3), f.label(4)}));
    const LineItems shown = lineItems(f.db(), D, toA, f.saved(D, toA, toALine));
    EXPECT_EQ(labels(shown.assigned), (QStringList{f.label(0), f.label(1)}));
    EXPECT_EQ(labels(shown.available), (QStringList{f.label(3), f.label(4)}));

    const qint64 rows = f.stateRows();
    EXPECT_EQ(f.attach(D, toA, toALine, {f.items[1]}),
              ActionResult::failure(QStringLiteral("mvt_err_article_bouge"), QStringLiteral(" (1/GEN/2025)")));
    EXPECT_EQ(f.stateRows(), rows);

    // Undoing the return puts item 1 back in office A; then the hand-over's
    // attachment is the latest again and may go, back to the store.
    EXPECT_EQ(f.attach(R, back, backLine, {}), ActionResult::success(QStringLiteral("mvt_ok_affectes")));
    EXPECT_EQ(offered(R, back, backLine), (QStringList{f.label(0), f.label(1)}));
    EXPECT_TRUE(f.attach(D, toA, toALine, {f.items[1]}).ok);
    EXPECT_EQ(labels(assignedItems(f.db(), D, toA, toALine)), QStringList{f.label(1)});
    const qint64 again = f.voucher(D, f.officeB);
    EXPECT_EQ(offered(D, again, f.line(D, again, f.pc, 1)), (QStringList{f.label(0), f.label(3), f.label(4)}));
}

TEST_F(ItemAssignment, AnItemTakenMeanwhileIsRefusedAndNothingIsWritten)
{
    const qint64 again = f.voucher(D, f.officeB);
    const qint64 againLine = f.line(D, again, f.pc, 2);
    // The dialog offered items 4 and 5; item 4 is written off meanwhile.
    ASSERT_EQ(offered(D, again, againLine), (QStringList{f.label(3), f.label(4)}));
    const qint64 scrap = f.voucher(W);
    ASSERT_TRUE(f.attach(W, scrap, f.line(W, scrap, f.pc, 1), {f.items[3]}).ok);

    const qint64 rows = f.stateRows();
    EXPECT_EQ(f.attach(D, again, againLine, {f.items[4], f.items[3]}),
              ActionResult::failure(QStringLiteral("mvt_err_article_absent")));
    EXPECT_EQ(f.stateRows(), rows); // item 5 was not kept either
    // An item of another product is never at the provenance of the line.
    EXPECT_EQ(f.attach(D, again, againLine, {999}).messageKey, QStringLiteral("mvt_err_article_absent"));
}

TEST_F(ItemAssignment, WriteOffLinesFromTheStoreAndFromAnOfficeEachKeepTheirOwnItems)
{
    const qint64 scrap = f.voucher(W);
    const qint64 fromStore = f.line(W, scrap, f.pc, 1);
    const qint64 fromA = f.line(W, scrap, f.pc, 1, f.officeA);
    ASSERT_TRUE(f.attach(W, scrap, fromStore, {f.items[3]}).ok);
    ASSERT_TRUE(f.attach(W, scrap, fromA, {f.items[1]}).ok);

    EXPECT_EQ(labels(assignedItems(f.db(), W, scrap, fromStore)), QStringList{f.label(3)});
    EXPECT_EQ(labels(assignedItems(f.db(), W, scrap, fromA)), QStringList{f.label(1)});
    const QList<MovementLine> lines = movementLines(f.db(), W, scrap);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].assigned, 1);
    EXPECT_FALSE(lines[0].officeId.has_value());
    EXPECT_EQ(lines[1].assigned, 1);
    EXPECT_EQ(lines[1].officeLabel, QStringLiteral("Bureau A - Moyens généraux"));

    // Unticking the office line's item gives it back to office A only.
    ASSERT_TRUE(f.attach(W, scrap, fromA, {}).ok);
    EXPECT_EQ(labels(assignedItems(f.db(), W, scrap, fromStore)), QStringList{f.label(3)});
    EXPECT_EQ(offered(W, scrap, fromA), (QStringList{f.label(0), f.label(1)}));
}

TEST_F(ItemAssignment, ReleasingALineRefusesWhenAnItemHasMovedSince)
{
    const qint64 back = f.voucher(R, f.officeA);
    ASSERT_TRUE(f.attach(R, back, f.line(R, back, f.pc, 1), {f.items[1]}).ok);
    const qint64 rows = f.stateRows();
    const ActionResult result = runAction(QStringLiteral("ok"), [&] {
        f.db().inTransaction([&](AppDatabase &t) { releaseLineItems(t, D, toA, toALine); });
    });
    EXPECT_EQ(result, ActionResult::failure(QStringLiteral("mvt_err_article_bouge"), QStringLiteral(" (2/GEN/2025)")));
    EXPECT_EQ(f.stateRows(), rows);
}

} // namespace
