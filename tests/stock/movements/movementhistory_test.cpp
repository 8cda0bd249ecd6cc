// The movement history (period, inventory counts, search text), the voucher
// detail and the two deletions with their refusals.

#include "stock/movements/movementfixture.h"

#include "stock/movements/movementhistory.h"
#include "support/scopedclock.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::MovementFixture;
using invtest::ScopedClock;

namespace {

// Keeps the order of the rows, so one comparison with a list of numbers checks which vouchers are
// listed and how they are sorted.
QStringList numbers(const QList<MovementHistoryRow> &rows)
{
    QStringList out;
    for (const MovementHistoryRow &row : rows)
        out.append(row.number);
    return out;
}

class MovementHistory : public testing::Test
{
protected:
    // GoogleTest builds a new object for each test, so voucher numbers restart at 00001. The
    // counter is shared by the three kinds: in the search test the write-offs take 1 and 2, and
    // the hand-over written after them is DCH-00003.
    MovementFixture f;
    // These three must stay below `f`: members are initialised in declaration order, and the
    // initialisers read members of `f`.
    const MovementKind &D = f.D;
    const MovementKind &R = f.R;
    const MovementKind &W = f.W;

    // Counts the whole table, not one voucher's rows, so an expected number has to include what
    // the test wrote for its other vouchers. The name is joined into the text because a
    // placeholder cannot stand for a table.
    qint64 count(QStringView table)
    {
        return f.db().queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table.toString())->toLongLong();
    }
};

TEST_F(MovementHistory, LatestFirstWithinThePeriodWithWhatIsLeftToAssign)
{
    const ScopedClock clock(QDate(2025, 3, 10), QTime(9, 0)); // 10:00 at UTC+1
    // The last second of the day before: it must fall outside "jour", yet inside a chosen period
    // that ends on 9 March.
    const qint64 old = f.voucher(D, f.officeA, QStringLiteral("2025-03-09 23:59:59"));
    f.line(D, old, f.paper, 4);
    const qint64 today = f.voucher(D, f.officeB, QStringLiteral("2025-03-10 08:00:00"));
    const qint64 durable = f.line(D, today, f.pc, 3);
    f.line(D, today, f.paper, 2);
    // One of the three units is attached, which gives the `toAssign` of 2 expected below. The
    // paper line of the same voucher adds nothing to `durableLines`.
    ASSERT_TRUE(f.attach(D, today, durable, {f.items[0]}).ok);
    // Same date and time as the voucher before it, so the date cannot order the two; the one
    // inserted later is expected first.
    const qint64 later = f.voucher(D, f.officeA, QStringLiteral("2025-03-10 08:00:00"));

    const QList<MovementHistoryRow> all = listMovements(f.db(), D, Period{});
    EXPECT_EQ(numbers(all), (QStringList{QStringLiteral("DCH-00003"), QStringLiteral("DCH-00002"),
                                         QStringLiteral("DCH-00001")}));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].id, later);
    EXPECT_EQ(all[0].durableLines, 0);
    EXPECT_EQ(all[1].detail, QStringLiteral("Bureau B - Moyens généraux"));
    EXPECT_EQ(all[1].durableLines, 1);
    EXPECT_EQ(all[1].toAssign, 2);
    EXPECT_EQ(all[2].durableLines, 0);

    // "jour": yesterday's voucher is not listed; the first screen is the latest ones.
    EXPECT_EQ(numbers(listMovements(f.db(), D, Period{QStringLiteral("jour"), std::nullopt, std::nullopt})),
              (QStringList{QStringLiteral("DCH-00003"), QStringLiteral("DCH-00002")}));
    EXPECT_EQ(numbers(listMovements(f.db(), D, Period{}, 2)),
              (QStringList{QStringLiteral("DCH-00003"), QStringLiteral("DCH-00002")}));
    // Both bounds are the same day and the voucher of 23:59:59 is still found, so the end date
    // counts as a whole day.
    EXPECT_EQ(numbers(listMovements(f.db(), D, Period{QStringLiteral("choisie"), QDate(2025, 3, 9), QDate(2025, 3, 9)})),
              QStringList{QStringLiteral("DCH-00001")});
    EXPECT_TRUE(listMovements(f.db(), R, Period{}).isEmpty());
}

TEST_F(MovementHistory, SearchFindsTranslatedMotifPvNumberAndOffice)
{
    // Written first but dated a day before the other write-off, so it is `writeOffs[1]` in the
    // latest-first list.
    const qint64 scrap = f.voucher(W, 0, QStringLiteral("2025-03-01 10:00:00"), QStringLiteral("panne"),
                                   QStringLiteral("PV-12"));
    f.line(W, scrap, f.paper, 1);
    f.voucher(W, 0, QStringLiteral("2025-03-02 10:00:00"), QStringLiteral("perte"));
    f.voucher(D, f.officeA);

    const QList<MovementHistoryRow> writeOffs = listMovements(f.db(), W, Period{});
    ASSERT_EQ(writeOffs.size(), 2);
    // The stored motif is the key "panne"; the text shows its translation. Without a PV, as in the
    // next check, the separator disappears too.
    EXPECT_EQ(historyDetailText(W, writeOffs[1], u"fr"), QStringLiteral("Panne - ") + isolateLtr(QStringLiteral("PV-12")));
    EXPECT_EQ(historyDetailText(W, writeOffs[0], u"fr"), QStringLiteral("Perte"));
    const QList<MovementHistoryRow> handOvers = listMovements(f.db(), D, Period{});
    struct Case
    {
        const MovementKind &kind;
        MovementHistoryRow row;
        const char *language;
        const char *term;
        bool found;
    } cases[] = {
        {W, writeOffs[1], "fr", "panne", true},
        {W, writeOffs[1], "fr", "pv-12", true},
        {W, writeOffs[0], "fr", "panne", false},
        {W, writeOffs[1], "ar", "عطب", true},
        {W, writeOffs[0], "fr", "rf-00002", true},
        {D, handOvers[0], "fr", "bureau a", true},
        {D, handOvers[0], "fr", "moyens g", true},
        {D, handOvers[0], "fr", "bureau b", false},
    };
    // `contains` is case-sensitive here and the terms are lower case, so "pv-12" matches "PV-12"
    // only if the search text has been lowered. The Arabic term needs `fromUtf8`; Latin-1 is
    // enough for the language codes.
    for (const Case &c : cases)
        EXPECT_EQ(historySearchText(c.kind, c.row, QString::fromLatin1(c.language)).contains(QString::fromUtf8(c.term)),
                  c.found)
            << c.term;
}

TEST_F(MovementHistory, DetailReadsHeaderLinesAndCompleteness)
{
    const qint64 back = f.voucher(R, f.officeA);
    // The fixture's `voucher` writes a motif for write-offs alone, so the return gets its own by
    // an update.
    f.db().execute(u"UPDATE retours SET motif = 'Fin de projet' WHERE id = :id", {{QStringLiteral("id"), back}});
    // The single return has the id `back`, so the next id names no voucher. Loading it gives a
    // detail without a header.
    const MovementDetail none = loadMovement(f.db(), R, back + 1);
    EXPECT_FALSE(none.header.has_value());

    // Hand items over first so that the return can take them.
    const qint64 toA = f.voucher(D, f.officeA);
    ASSERT_TRUE(f.attach(D, toA, f.line(D, toA, f.pc, 2), {f.items[0], f.items[1]}).ok);
    const qint64 paperLine = f.line(R, back, f.paper, 1.5);
    const qint64 pcLine = f.line(R, back, f.pc, 2);
    MovementDetail detail = loadMovement(f.db(), R, back);
    ASSERT_TRUE(detail.header.has_value());
    EXPECT_EQ(detail.header->office, QStringLiteral("Bureau A"));
    EXPECT_EQ(detail.header->service, QStringLiteral("Moyens généraux"));
    EXPECT_EQ(detail.header->motif, QStringLiteral("Fin de projet"));
    ASSERT_EQ(detail.lines.size(), 2);
    EXPECT_EQ(detail.lines[0].lineId, paperLine);
    EXPECT_EQ(detail.lines[0].quantity, 1.5);
    EXPECT_TRUE(hasDurableLine(detail.lines));
    // The PC line has 0 of its 2 units attached at this point. The paper line has no units to
    // attach and does not hold completeness back.
    EXPECT_FALSE(isComplete(detail.lines));

    // The units are given in the opposite order to the hand-over; the save accepts them all the
    // same.
    ASSERT_TRUE(f.attach(R, back, pcLine, {f.items[1], f.items[0]}).ok);
    detail = loadMovement(f.db(), R, back);
    EXPECT_EQ(detail.lines[1].assigned, 2);
    EXPECT_TRUE(isComplete(detail.lines));
    // Changes the loaded copy, not the database. With just the paper line left, nothing waits for
    // a number, so the list counts as complete without a durable line.
    detail.lines.removeLast();
    EXPECT_FALSE(hasDurableLine(detail.lines));
    EXPECT_TRUE(isComplete(detail.lines));
}

TEST_F(MovementHistory, LineDeletionsRefusedWhenAQuantityWouldTurnNegative)
{
    // 10 sheets to A, 4 of them returned; the 4 returned handed over again to B.
    const qint64 toA = f.voucher(D, f.officeA);
    const qint64 toALine = f.line(D, toA, f.paper, 10);
    const qint64 back = f.voucher(R, f.officeA);
    const qint64 backLine = f.line(R, back, f.paper, 4);
    const qint64 toB = f.voucher(D, f.officeB);
    f.line(D, toB, f.paper, 14); // the store had 20: 10 out, 4 in, 14 out → 0 left
    // Office A holds 10 - 4 = 6, so dropping the hand-over of 10 would leave it at -4. The store
    // holds 0, so dropping the return of 4 would leave it at -4 as well. The third case pairs an
    // existing line with the wrong voucher.
    struct Case
    {
        const char *what;
        const MovementKind &kind;
        qint64 voucher;
        qint64 line;
        ActionResult expected;
    } cases[] = {
        {"hand-over line after part of it came back", D, toA, toALine,
         ActionResult::failure(QStringLiteral("mvt_err_bureau"), QStringLiteral(" (Ramette)"))},
        {"return line whose goods left again", R, back, backLine,
         ActionResult::failure(QStringLiteral("mvt_err_balance"), QStringLiteral(" (Ramette)"))},
        {"a line of another voucher", D, toB, toALine, ActionResult::failure(QStringLiteral("err_introuvable"))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(deleteMovementLine(f.db(), c.kind, c.voucher, c.line), c.expected) << c.what;
        // A refusal must leave the lines as they were; the next case also relies on finding the
        // same quantities.
        EXPECT_EQ(count(u"decharges_details"), 2) << c.what;
        EXPECT_EQ(count(u"retours_details"), 1) << c.what;
    }
    // Deleting the later hand-over first, then the return, then the first line.
    const qint64 toBLine = movementLines(f.db(), D, toB).value(0).lineId.value_or(0);
    // This order keeps both places at zero or above: the store goes from 0 to 14, then 10, then
    // 20, while office A goes from 6 to 10, then 0.
    EXPECT_EQ(deleteMovementLine(f.db(), D, toB, toBLine), ActionResult::success(QStringLiteral("mvt_ok_ligne_supprimee")));
    EXPECT_TRUE(deleteMovementLine(f.db(), R, back, backLine).ok);
    EXPECT_TRUE(deleteMovementLine(f.db(), D, toA, toALine).ok);
    EXPECT_EQ(count(u"decharges_details"), 0);
    EXPECT_EQ(count(u"decharges"), 2); // a voucher may be left without lines
}

TEST_F(MovementHistory, DeletingReleasesItemsUnlessTheyMovedSince)
{
    const qint64 toA = f.voucher(D, f.officeA);
    const qint64 toALine = f.line(D, toA, f.pc, 2);
    ASSERT_TRUE(f.attach(D, toA, toALine, {f.items[0], f.items[1]}).ok);
    const qint64 back = f.voucher(R, f.officeA);
    ASSERT_TRUE(f.attach(R, back, f.line(R, back, f.pc, 2), {f.items[0], f.items[1]}).ok);

    // The hand-over's items were all returned: it cannot go, the return can.
    const qint64 rows = f.stateRows();
    // Both units have moved, but the message names one, the first: `items[0]`, labelled
    // 1/GEN/2025.
    EXPECT_EQ(deleteMovement(f.db(), D, toA),
              ActionResult::failure(QStringLiteral("mvt_err_article_bouge"), QStringLiteral(" (1/GEN/2025)")));
    EXPECT_EQ(deleteMovementLine(f.db(), D, toA, toALine).messageKey, QStringLiteral("mvt_err_article_bouge"));
    EXPECT_EQ(f.stateRows(), rows);
    EXPECT_EQ(count(u"decharges"), 1);

    EXPECT_EQ(deleteMovement(f.db(), R, back), ActionResult::success(QStringLiteral("mvt_ok_supprime")));
    EXPECT_EQ(f.stateRows(), 2);         // the items are in office A again
    EXPECT_EQ(count(u"retours_details"), 0);
    // The voucher is gone by now, so deleting it again is answered as not found, not as a success.
    EXPECT_EQ(deleteMovement(f.db(), R, back), ActionResult::failure(QStringLiteral("err_introuvable")));

    // Now the hand-over goes, and its items are in the store again.
    EXPECT_TRUE(deleteMovement(f.db(), D, toA).ok);
    // A unit without a state row is in the store, so no rows left means that both are back there.
    EXPECT_EQ(f.stateRows(), 0);
}

TEST_F(MovementHistory, AHandOverCannotGoWhileItsGoodsWereWrittenOffInTheOffice)
{
    const qint64 toA = f.voucher(D, f.officeA);
    f.line(D, toA, f.paper, 5);
    const qint64 scrap = f.voucher(W);
    // The last argument takes the goods from office A instead of the store: the 5 handed over are
    // used up and the office holds 0.
    f.line(W, scrap, f.paper, 5, f.officeA);
    // Without the hand-over, office A would hold -5.
    EXPECT_EQ(deleteMovement(f.db(), D, toA),
              ActionResult::failure(QStringLiteral("mvt_err_bureau"), QStringLiteral(" (Ramette)")));
    EXPECT_EQ(count(u"decharges"), 1);
    EXPECT_EQ(count(u"decharges_details"), 1);
    // Deleting the write-off removes its line and gives office A its 5 sheets back, so the
    // hand-over can then be deleted.
    EXPECT_TRUE(deleteMovement(f.db(), W, scrap).ok);
    EXPECT_EQ(count(u"reformes_details"), 0);
    EXPECT_TRUE(deleteMovement(f.db(), D, toA).ok);
}

} // namespace
