// The inventory register: each unit's state and office after hand-overs,
// returns and write-offs, its origin and history, serial-number
// corrections, and the deletion of a unit only while it never moved.

#include "support/stockfixture.h"

#include "stock/inventory/register.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Checks the register on a stock fixture built anew in each test. Products, units and vouchers
// come from the fixture, while addState writes the state history separately, so a voucher alone
// does not change a unit's state here. The unit and the voucher must exist first, because a
// history row carries both ids. Results are read back through loadRegister for the list and
// loadItem for a single unit, and the two must agree on state and office.
void addState(invtest::StockFixture &stock, qint64 item, const QString &etat, qint64 action)
{
    stock.db().execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (:i, :e, :a)",
                       {{QStringLiteral("i"), item}, {QStringLiteral("e"), etat}, {QStringLiteral("a"), action}});
}

// Scans the whole register for the id. A unit that is not listed gives a default-constructed row,
// not a test failure, so the caller's comparisons have to notice it.
TextRow registerRow(invtest::StockFixture &stock, qint64 item)
{
    for (const TextRow &row : loadRegister(stock.db()))
        if (row[u"id"].toLongLong() == item)
            return row;
    return {};
}

TEST(Register, StateAndOfficeFollowTheLatestMovement)
{
    invtest::StockFixture stock;
    const qint64 finances = stock.office(stock.service(QStringLiteral("Finances")), QStringLiteral("B2"));
    const qint64 archives = stock.office(stock.service(QStringLiteral("Archives")), QStringLiteral("A1"));
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"), 2);
    const qint64 item = stock.number(screen);
    // All four vouchers are created before any history row. Their ids are kept because the steps
    // below link each state to its voucher.
    const qint64 toFinances = stock.handOver(screen, finances, 1);
    const qint64 back = stock.giveBack(screen, finances, 1);
    const qint64 toArchives = stock.handOver(screen, archives, 1);
    const qint64 writeOff = stock.writeOff(screen, 1, archives);

    // The first two fields are what gets written to the history, the last two what must be read
    // back afterwards.
    struct Step
    {
        QString etat;
        qint64 action;
        QString state;
        QString office;
    };
    const Step steps[] = {
        {QString(), 0, QStringLiteral("magasin"), QString()}, // no history yet
        {QStringLiteral("decharge"), toFinances, QStringLiteral("decharge"), QStringLiteral("B2 - Finances")},
        {QStringLiteral("retour"), back, QStringLiteral("magasin"), QString()},
        {QStringLiteral("decharge"), toArchives, QStringLiteral("decharge"), QStringLiteral("A1 - Archives")},
        {QStringLiteral("reforme"), writeOff, QStringLiteral("reforme"), QString()},
    };
    // The steps build on each other: each adds its row to those already there, so their order
    // matters. At the third step the history holds "decharge" then "retour", and the later one
    // must win, giving "magasin" and no office.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.etat.toStdString());
        // The first step writes nothing, which checks that a unit without history counts as in the
        // store.
        if (!step.etat.isEmpty())
            addState(stock, item, step.etat, step.action);
        const TextRow row = registerRow(stock, item);
        EXPECT_EQ(row[u"etat"], step.state);
        EXPECT_EQ(row[u"bureau"], step.office);
        const ItemDetail detail = loadItem(stock.db(), item);
        // The header is optional and is dereferenced just below, so the test must stop here if it
        // is empty.
        ASSERT_TRUE(detail.header);
        EXPECT_EQ((*detail.header)[u"etat"], step.state);
        EXPECT_EQ((*detail.header)[u"bureau"], step.office);
    }

    // The history, oldest first, with each voucher's number and detail.
    const TextRows history = loadItem(stock.db(), item).history;
    // Five steps, of which the first wrote nothing, leave four rows. The ASSERT also protects the
    // indexes used below.
    ASSERT_EQ(history.size(), 4);
    EXPECT_EQ(history[0][u"etat"], QStringLiteral("decharge"));
    EXPECT_EQ(history[0][u"id_action"].toLongLong(), toFinances);
    EXPECT_TRUE(history[0][u"num"].startsWith(u"DCH-"));
    EXPECT_EQ(history[0][u"detail"], QStringLiteral("B2 - Finances"));
    // A return names the office the unit came back from, even though the unit itself no longer has
    // an office in that state.
    EXPECT_EQ(history[1][u"detail"], QStringLiteral("B2 - Finances"));
    EXPECT_TRUE(history[1][u"num"].startsWith(u"RT-"));
    EXPECT_EQ(history[3][u"etat"], QStringLiteral("reforme"));
    EXPECT_FALSE(history[3][u"detail"].isEmpty()); // the motif, translated by the page
    EXPECT_FALSE(history[3][u"date"].isEmpty());
}

TEST(Register, LabelsOriginsAndNewestFirst)
{
    invtest::StockFixture stock;
    // One unit of initial stock dated 2023, with the purchase of 2025 below, gives two units whose
    // labels must take their years from different places.
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"), 1, QString(),
                                        QStringLiteral("2023-05-04 08:00:00"));
    const qint64 initial = stock.number(screen);
    const qint64 lot = stock.buy(screen, 1, QString(), QStringLiteral("2025-06-07 10:00:00"));
    // Passing the lot ties the unit to that purchase. The unit numbered above without a lot counts
    // as initial stock.
    const qint64 bought = stock.number(screen, lot);

    const TextRows rows = loadRegister(stock.db());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"id"].toLongLong(), bought);
    // The year comes from the purchase date. The number goes on from 1 to 2 within the category
    // although the year has changed.
    EXPECT_EQ(rows[0][u"libelle"], QStringLiteral("2/GEN/2025"));
    EXPECT_EQ(rows[1][u"libelle"], QStringLiteral("1/GEN/2023")); // initial stock: the product's year
    EXPECT_EQ(rows[1][u"produit"], QStringLiteral("Écran"));
    EXPECT_EQ(rows[1][u"sn"], QString());
    // The limit applies after the newest-first order: of the two units, the bought one is kept.
    const TextRows first = loadRegister(stock.db(), 1);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0][u"id"].toLongLong(), bought);

    const ItemDetail fromStock = loadItem(stock.db(), initial);
    ASSERT_TRUE(fromStock.header);
    // Checks for a real NULL, since an initial unit has no purchase line at all.
    EXPECT_TRUE(fromStock.header->isNull(u"id_achats_details"));
    EXPECT_EQ((*fromStock.header)[u"created_at"], QStringLiteral("2023-05-04 08:00:00"));
    EXPECT_TRUE(fromStock.history.isEmpty());
    const ItemDetail fromPurchase = loadItem(stock.db(), bought);
    ASSERT_TRUE(fromPurchase.header);
    EXPECT_EQ((*fromPurchase.header)[u"id_achats_details"].toLongLong(), lot);
    EXPECT_EQ((*fromPurchase.header)[u"date_achat"], QStringLiteral("2025-06-07 10:00:00"));
    EXPECT_FALSE((*fromPurchase.header)[u"num_achat"].isEmpty());
    // An unknown id is reported by an empty header.
    EXPECT_FALSE(loadItem(stock.db(), 999).header);
}

TEST(Register, SerialNumberEdits)
{
    invtest::StockFixture stock;
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"), 1);
    const qint64 item = stock.number(screen);
    struct Case
    {
        QString typed;
        // An empty optional means the column must hold NULL, not an empty string.
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {QStringLiteral("  SN-001 \t"), QStringLiteral("SN-001")},
        {QStringLiteral("A B"), QStringLiteral("A B")},
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("SN\u200b-\u2066002\u2069"), QStringLiteral("SN-002")},
        {QStringLiteral("\u200e\ufeff"), std::nullopt},
    };
    // The same unit is edited over and over, so a NULL expected after a stored value also proves
    // that the old one is erased: the empty third case follows "A B".
    for (const Case &c : cases) {
        EXPECT_EQ(updateSerialNumber(stock.db(), item, c.typed), ActionResult::success(QStringLiteral("ok_modifie")));
        const std::optional<TextRow> row =
            stock.db().queryOne(u"SELECT sn FROM inventaire WHERE id = :id", {{QStringLiteral("id"), item}});
        EXPECT_EQ(row->get(u"sn"), c.stored) << c.typed.toStdString();
    }
    // No unit has the id 999, so the update must report a failure instead of passing silently with
    // no row changed.
    EXPECT_EQ(updateSerialNumber(stock.db(), 999, QStringLiteral("X")), ActionResult::failure(QStringLiteral("err_db")));
}

TEST(Register, OnlyAUnitThatNeverMovedIsDeleted)
{
    invtest::StockFixture stock;
    const qint64 office = stock.office(stock.service(), QStringLiteral("B2"));
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"), 3);
    const qint64 moved = stock.number(screen);
    const qint64 kept = stock.number(screen);
    const qint64 handOver = stock.handOver(screen, office, 1);
    addState(stock, moved, QStringLiteral("decharge"), handOver);
    // The return voucher is created while the arguments are evaluated, so it exists before the
    // history row that refers to it.
    addState(stock, moved, QStringLiteral("retour"), stock.giveBack(screen, office, 1));
    // The counter is set by hand to 2, matching the two units numbered above, so that the last
    // check has a known starting value.
    stock.db().execute(u"INSERT INTO compteurs_inventaire (id_categorie, dernier) VALUES (:c, 2)",
                       {{QStringLiteral("c"), stock.defaultCategory()}});

    // Back in the store, but it has a history: refused.
    EXPECT_EQ(deleteItem(stock.db(), moved), ActionResult::failure(QStringLiteral("registre_err_mouvement")));
    // The refusal must also leave the row in place, not just return an error.
    EXPECT_TRUE(stock.db().exists(u"inventaire", u"id", moved));
    EXPECT_EQ(deleteItem(stock.db(), kept), ActionResult::success(QStringLiteral("ok_supprime")));
    EXPECT_FALSE(stock.db().exists(u"inventaire", u"id", kept));
    // Deleting the unit numbered last must not take the counter back to 1, or its number could be
    // given to another unit.
    EXPECT_EQ(stock.db().queryScalar(u"SELECT dernier FROM compteurs_inventaire"), QStringLiteral("2"));
}

} // namespace
