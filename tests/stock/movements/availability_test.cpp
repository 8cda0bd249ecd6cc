// Movement kinds, offices and the availability re-check.

#include "support/stockfixture.h"

#include "core/formatting.h"
#include "stock/movements/availability.h"
#include "stock/quantities/movementkinds.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::StockFixture;

namespace {

// --- Movement kinds ---------------------------------------------------------------

TEST(MovementKinds, OneConstantTableOfThreeRows)
{
    const auto kinds = movementKinds();
    // The size is asserted first so that kinds[2] is never read out of range. The order counts
    // too: other tests pick a kind by index, 0 for decharge, 1 for retour and 2 for reforme.
    ASSERT_EQ(kinds.size(), 3u);
    const MovementKind &d = kinds[0];
    EXPECT_EQ(d.kind, u"decharge");
    EXPECT_EQ(d.table, u"decharges");
    EXPECT_EQ(d.detailsTable, u"decharges_details");
    EXPECT_EQ(d.numberColumn, u"num_decharge");
    EXPECT_EQ(d.voucherColumn, u"id_decharge");
    EXPECT_EQ(d.prefix, u"DCH-");
    EXPECT_EQ(d.voucherPage, u"bon_decharge");
    EXPECT_EQ(d.historyPage, u"historique_decharge");
    const MovementKind &r = kinds[1];
    EXPECT_EQ(r.kind, u"retour");
    EXPECT_EQ(r.table, u"retours");
    EXPECT_EQ(r.detailsTable, u"retours_details");
    EXPECT_EQ(r.numberColumn, u"num_retour");
    EXPECT_EQ(r.voucherColumn, u"id_retour");
    EXPECT_EQ(r.prefix, u"RT-");
    EXPECT_EQ(r.voucherPage, u"bon_retour");
    EXPECT_EQ(r.historyPage, u"historique_retour");
    const MovementKind &f = kinds[2];
    EXPECT_EQ(f.kind, u"reforme");
    EXPECT_EQ(f.table, u"reformes");
    EXPECT_EQ(f.detailsTable, u"reformes_details");
    EXPECT_EQ(f.numberColumn, u"num_reforme");
    EXPECT_EQ(f.voucherColumn, u"id_reforme");
    EXPECT_EQ(f.prefix, u"RF-");
    EXPECT_EQ(f.voucherPage, u"bon_reforme");
    EXPECT_EQ(f.historyPage, u"historique_reforme");
}

TEST(MovementKinds, LookupByRouteIsExactAndCaseSensitive)
{
    const auto kinds = movementKinds();
    // Results are compared by address, so the lookup must return the entry of the shared table
    // itself; an equal copy would fail.
    EXPECT_EQ(movementKindFor(u"/historique_retour", u"/historique_"), &kinds[1]);
    EXPECT_EQ(movementKindFor(u"/bon_decharge", u"/bon_"), &kinds[0]);
    EXPECT_EQ(movementKindFor(u"/bon_reforme", u"/bon_"), &kinds[2]);
    // What follows the prefix must be the whole kind: a trailing letter, another case, a different
    // prefix or an extra "_detail" each give nullptr, not the nearest kind.
    EXPECT_EQ(movementKindFor(u"/historique_retourx", u"/historique_"), nullptr);
    EXPECT_EQ(movementKindFor(u"/historique_Retour", u"/historique_"), nullptr);
    EXPECT_EQ(movementKindFor(u"/historique_retour", u"/bon_"), nullptr);
    EXPECT_EQ(movementKindFor(u"/historique_reforme_detail", u"/historique_"), nullptr);
    EXPECT_EQ(movementKindFor(u"", u"/bon_"), nullptr);
    EXPECT_EQ(movementKindNamed(u"reforme"), &kinds[2]);
    EXPECT_EQ(movementKindNamed(u"achat"), nullptr);
}

// --- Offices -----------------------------------------------------------------------

TEST(Offices, ListedByServiceThenOfficeWithTheirLabel)
{
    StockFixture f;
    // Services and offices are created against the expected order, Moyens before Accueil and
    // Bureau 2 before Bureau 1, so a list in order of insertion would fail.
    const qint64 moyens = f.service(QStringLiteral("Moyens"));
    const qint64 accueil = f.service(QStringLiteral("Accueil"));
    f.office(moyens, QStringLiteral("Bureau 2"));
    f.office(moyens, QStringLiteral("Bureau 1"));
    f.office(accueil, QStringLiteral("Guichet"));
    const TextRows rows = listOffices(f.db());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].columns(), (QStringList{QStringLiteral("id"), QStringLiteral("bureau"), QStringLiteral("service")}));
    EXPECT_EQ(officeLabel(rows[0]), QStringLiteral("Guichet - Accueil"));
    EXPECT_EQ(officeLabel(rows[1]), QStringLiteral("Bureau 1 - Moyens"));
    EXPECT_EQ(officeLabel(rows[2]), QStringLiteral("Bureau 2 - Moyens"));
}

// --- Re-check ----------------------------------------------------------------------------

class RecheckTest : public testing::Test
{
protected:
    // Members are initialised in the order they are declared, and the three below call f, so f has
    // to stay first.
    StockFixture f;
    AppDatabase &db = f.db();
    qint64 office = f.office(f.service(), QStringLiteral("A"));
    qint64 product = f.product(QStringLiteral("Ramette"), QStringLiteral("consommable"), 5);

    qint64 countOf(QStringView table)
    {
        // A table name cannot be a bound value, hence the concatenation; callers pass fixed names.
        return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table.toString())->toLongLong();
    }

    // A hand-over written and re-checked in one transaction, as the voucher editor does.
    ActionResult handOverChecked(double quantity)
    {
        // runAction turns the outcome into a result: the given key when the block completes, or
        // the key and detail of the refusal when the re-check throws. The exception leaves
        // inTransaction first, which undoes the rows just written.
        return runAction(QStringLiteral("mvt_ok_enregistre"), [&] {
            db.inTransaction([&](AppDatabase &t) {
                const qint64 voucher = f.handOver(product, office, quantity);
                Q_UNUSED(voucher);
                // The first list names products whose store balance is checked, the second the
                // product and office pairs whose held quantity is checked. The movement is already
                // written, so both are judged as they stand after it.
                recheckAvailability(t, {product}, {{product, office}});
            });
        });
    }

    ActionResult giveBackChecked(double quantity)
    {
        return runAction(QStringLiteral("mvt_ok_enregistre"), [&] {
            db.inTransaction([&](AppDatabase &t) {
                f.giveBack(product, office, quantity);
                // A return adds to the store, so its balance needs no check; only the office can
                // fall below zero, and the product list stays empty.
                recheckAvailability(t, {}, {{product, office}});
            });
        });
    }
};

TEST_F(RecheckTest, TakingExactlyTheBalancePasses)
{
    // 5 - 5 leaves 0, the lowest balance allowed.
    const ActionResult result = handOverChecked(5);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.messageKey, QStringLiteral("mvt_ok_enregistre"));
    EXPECT_EQ(countOf(u"decharges"), 1);
    EXPECT_EQ(countOf(u"decharges_details"), 1);
}

TEST_F(RecheckTest, OneUnitMoreIsRefusedAndLeavesNoTrace)
{
    // 5 - 6 would leave -1. The voucher and its line were both inserted before the check, so the
    // zero counts below prove the rollback and not merely an early refusal.
    const ActionResult result = handOverChecked(6);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messageKey, QStringLiteral("mvt_err_balance"));
    // The detail starts with a space and has its own brackets, ready to be appended to the
    // message.
    EXPECT_EQ(result.detail, QStringLiteral(" (Ramette)"));
    EXPECT_EQ(countOf(u"decharges"), 0);
    EXPECT_EQ(countOf(u"decharges_details"), 0);
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(RecheckTest, OfficeQuantityAtZeroPassesAndBelowIsRefused)
{
    ASSERT_TRUE(handOverChecked(3).ok);
    // With 3 held, returning 3.5 would leave -0.5 and returning 4 would leave -1. Each refusal is
    // rolled back, so the next attempt starts from 3 again.
    EXPECT_FALSE(giveBackChecked(3.5).ok);
    const ActionResult refused = giveBackChecked(4);
    EXPECT_EQ(refused.messageKey, QStringLiteral("mvt_err_bureau"));
    EXPECT_EQ(refused.detail, QStringLiteral(" (Ramette)"));
    EXPECT_EQ(countOf(u"retours"), 0);
    EXPECT_EQ(countOf(u"retours_details"), 0);

    EXPECT_TRUE(giveBackChecked(3).ok); // exactly what the office holds
    EXPECT_EQ(countOf(u"retours"), 1);
}

TEST_F(RecheckTest, BalancesAreCheckedBeforeOfficesAndInOrder)
{
    const qint64 second = f.product(QStringLiteral("Stylo"), QStringLiteral("consommable"), 1);
    f.handOver(second, office, 2); // the balance of Stylo is -1 and Ramette's office has 2 too many out
    f.giveBack(product, office, 2);
    const ActionResult result = runAction(QStringLiteral("ok"), [&] {
        db.inTransaction([&](AppDatabase &t) {
            // Ramette comes first and passes with 5 + 2 = 7 in store, then Stylo fails with 1 - 2
            // = -1. The office pair stands at -2 and would fail as well, but it must not be the
            // one reported.
            recheckAvailability(t, {product, second}, {{product, office}});
        });
    });
    EXPECT_EQ(result.messageKey, QStringLiteral("mvt_err_balance"));
    EXPECT_EQ(result.detail, QStringLiteral(" (Stylo)"));
}

TEST_F(RecheckTest, OnlyInsideATransaction)
{
    // Nothing has been moved and the balance is 5, so the error can only come from the missing
    // transaction. The call is made without runAction, which would turn the exception into a
    // result.
    EXPECT_THROW(recheckAvailability(db, {product}, {}), DatabaseError);
}

} // namespace
