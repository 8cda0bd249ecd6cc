// The movement voucher save (hand-over, return, write-off): the checks
// before writing, the merge of lines, the transaction and its re-check,
// the products offered per provenance and the lots a write-off may name.

#include "support/movementproductsreference.h"
#include "support/smalldataset.h"
#include "support/stockfixture.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "data/connection.h"
#include "data/database.h"
#include "stock/movements/availability.h"
#include "stock/movements/movements.h"
#include "stock/quantities/balances.h"
#include "stock/vouchers/vouchernumbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace inv;
using invtest::StockFixture;

namespace {

// Runs saveMovement, mergeMovementLines, listMovementProducts and productLotsInStore on real
// databases and compares result keys, row counts and stored values. MovementStock builds the
// stock; its line() and voucher() make input that is valid by default, so a test spoils just the
// part it is about. Most tests then save the voucher and count the movement rows, which stay at 2
// (the opening hand-over and its line) when the save is refused. The kinds are picked by position
// in movementKinds(): 0 takes from the store for an office, 1 brings back from an office, 2 writes
// off from either, and the tests depend on that order.
const MovementKind &handOver()
{
    return movementKinds()[0];
}
// Tied to position 1, the kind whose text is "retour"; reordering movementKinds() would silently
// turn these tests onto another kind.
const MovementKind &giveBack()
{
    return movementKinds()[1];
}
// Tied to position 2, the "reforme" kind, for which voucher() sets a motif instead of an office.
const MovementKind &writeOff()
{
    return movementKinds()[2];
}

// Two offices, a consumable with 10 in store (3 more handed to the first
// office) and a durable with 3 in store.
class MovementStock
{
public:
    // The hand-over comes last because it needs both the product and the office. It leaves 13 - 3
    // = 10 pens in store and 3 in the first office, and it creates DCH-00001, the number the clash
    // tests reuse.
    MovementStock()
    {
        const qint64 service = stock.service();
        office = stock.office(service, QStringLiteral("Bureau A"));
        other = stock.office(service, QStringLiteral("Bureau B"));
        pens = stock.product(QStringLiteral("Stylo"), QStringLiteral("consommable"), 13);
        laptops = stock.product(QStringLiteral("Portable"), QStringLiteral("inventoree"), 3);
        stock.handOver(pens, office, 3);
    }

    // Any product other than pens is described as the durable. The name ends up in the detail of a
    // refusal, as in " (Stylo)", and the type decides whether a decimal quantity is accepted.
    // Without an office the line of a write-off takes from the store.
    MovementLine line(qint64 product, double quantity, std::optional<qint64> from = std::nullopt,
                      std::optional<qint64> lot = std::nullopt)
    {
        MovementLine l;
        l.productId = product;
        l.productName = product == pens ? QStringLiteral("Stylo") : QStringLiteral("Portable");
        l.productType = product == pens ? QStringLiteral("consommable") : QStringLiteral("inventoree");
        l.quantity = quantity;
        l.officeId = from;
        l.lotId = lot;
        return l;
    }

    // Number 00007 stays clear of the DCH-00001 already in the database, so a voucher built with
    // the default number does not clash by accident. An office is set for hand-overs and returns,
    // a motif for write-offs, because the checks demand the one or the other according to the
    // kind.
    MovementVoucher voucher(const MovementKind &kind, QList<MovementLine> lines, const QString &number = {})
    {
        MovementVoucher v;
        v.number = number.isEmpty() ? kind.prefix.toString() + QStringLiteral("00007") : number;
        v.date = QStringLiteral("2025-03-01 09:30:00");
        if (kind.kind != u"reforme")
            v.officeId = office;
        else
            v.motif = QStringLiteral("panne");
        v.lines = std::move(lines);
        return v;
    }

    // For queries that give exactly one whole number: the scalar is dereferenced without a test,
    // and toInt() gives 0 for text such as "5.0".
    int count(QStringView sql)
    {
        return stock.db().queryScalar(sql)->toInt();
    }
    // Vouchers and lines of every movement table.
    int movementRows()
    {
        return count(u"SELECT (SELECT COUNT(*) FROM decharges) + (SELECT COUNT(*) FROM decharges_details) "
                     u"+ (SELECT COUNT(*) FROM retours) + (SELECT COUNT(*) FROM retours_details) "
                     u"+ (SELECT COUNT(*) FROM reformes) + (SELECT COUNT(*) FROM reformes_details)");
    }

    // Holds the database that the ids below belong to; the constructor body fills them in.
    StockFixture stock;
    qint64 office = 0;
    // Never receives any stock, so it stands for an office that holds nothing.
    qint64 other = 0;
    qint64 pens = 0;
    qint64 laptops = 0;
};

// The test framework builds a new object for each test, so each one starts from the same stock and
// from 2 movement rows, whatever the others saved.
class Movements : public testing::Test, protected MovementStock
{
};

// --- The re-check: what the store and the offices hold ---------------------------

struct QuantityCase
{
    const char *name;
    int kind;        // index in movementKinds()
    double quantity; // of pens
    bool fromOffice; // write-offs: from the first office, else from the store
    const char *key; // "" when saved
};

// Pairs of cases sit on either side of a limit: 10 pens in store, 3 in the first office. Taking
// the exact amount must pass and the smallest excess must fail, with a key that tells which place
// was short.
TEST_F(Movements, QuantitiesAreCheckedAgainstTheProvenance)
{
    // A return leaves fromOffice false because its provenance is the office of the voucher, not of
    // the line. The 10.000001 case shows that an excess of one millionth is still seen and not
    // rounded away.
    const QuantityCase cases[] = {
        {"hand-over of exactly the balance", 0, 10, false, ""},
        {"hand-over of one unit more", 0, 11, false, "mvt_err_balance"},
        {"return of what the office holds", 1, 3, false, ""},
        {"return of more than the office holds", 1, 3.5, false, "mvt_err_bureau"},
        {"office write-off of what it holds", 2, 3, true, ""},
        {"office write-off of more than it holds", 2, 4, true, "mvt_err_bureau"},
        {"store write-off of the balance", 2, 10, false, ""},
        {"store write-off of more than the balance", 2, 10.000001, false, "mvt_err_balance"},
    };
    for (const QuantityCase &c : cases) {
        SCOPED_TRACE(c.name);
        MovementStock s; // each case on a fresh stock
        const MovementKind &kind = movementKinds()[c.kind];
        // Counted after the stock is built, so the opening hand-over is already included.
        const int before = s.movementRows();
        const ActionResult result = saveMovement(
            s.stock.db(), kind,
            s.voucher(kind, {s.line(s.pens, c.quantity, c.fromOffice ? std::optional(s.office) : std::nullopt)}));
        // An empty key marks a case that must be saved.
        if (*c.key == 0) {
            EXPECT_TRUE(result.ok) << result.messageKey.toStdString();
            EXPECT_EQ(result.messageKey, QStringLiteral("mvt_ok_enregistre"));
            ASSERT_TRUE(result.value);
            // One voucher row plus one detail row.
            EXPECT_EQ(s.movementRows(), before + 2);
        } else {
            EXPECT_EQ(result, ActionResult::failure(QString::fromLatin1(c.key), QStringLiteral(" (Stylo)")));
            EXPECT_EQ(s.movementRows(), before); // nothing kept, no number used up
            // The hand-over table already holds DCH-00001, so its next number is 00002; the return
            // and write-off tables are still empty and start at 00001.
            EXPECT_EQ(proposeVoucherNumber(s.stock.db(), kind.table, kind.numberColumn, kind.prefix),
                      kind.prefix.toString() + (c.kind == 0 ? QStringLiteral("00002") : QStringLiteral("00001")));
        }
    }
}

// Covers the optional provenance of a write-off line: a lot must exist and belong to the product
// of the line, and the two columns stay null when they are not given.
TEST_F(Movements, WriteOffStoresOfficeAndLotAndRefusesALotOfAnotherProduct)
{
    const qint64 penLot = stock.buy(pens, 5, QStringLiteral("2025-06-30"));
    const qint64 laptopLot = stock.buy(laptops, 2);

    // The first line is good and the second names a laptop lot for pens, so the refusal must also
    // discard the good line.
    ActionResult result = saveMovement(stock.db(), writeOff(),
                                       voucher(writeOff(), {line(pens, 2), line(pens, 1, std::nullopt, laptopLot)}));
    EXPECT_EQ(result, ActionResult::failure(QStringLiteral("mvt_err_lot"), QStringLiteral(" (Stylo)")));
    // A lot id that matches no purchase line gets the same key as a lot of the wrong product.
    result = saveMovement(stock.db(), writeOff(),
                          voucher(writeOff(), {line(pens, 1, std::nullopt, 999999)}));
    EXPECT_EQ(result.messageKey, QStringLiteral("mvt_err_lot"));
    EXPECT_EQ(movementRows(), 2);

    // Same product, but one line comes from a lot in store and the other from the office, so they
    // must remain two rows.
    MovementVoucher v = voucher(writeOff(), {line(pens, 2, std::nullopt, penLot), line(pens, 1, office)});
    v.motif = QStringLiteral("peremption");
    // The outer spaces here and in the observations must be gone from the stored text, while the
    // space inside "PV 12" is kept.
    v.pvNumber = QStringLiteral("  PV 12 ");
    v.observations = QStringLiteral(" lot abîmé ");
    result = saveMovement(stock.db(), writeOff(), v);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(stock.db().queryOne(u"SELECT num_reforme, motif, num_pv, observations FROM reformes")->values(),
              (QList<std::optional<QString>>{QStringLiteral("RF-00007"), QStringLiteral("peremption"),
                                             QStringLiteral("PV 12"), QStringLiteral("lot abîmé")}));
    // Ordering by id gives the order of writing, so row 0 is the lot line and row 1 the office
    // line.
    const TextRows lines = stock.db().queryAll(
        u"SELECT id_produit, quantite, id_bureau, id_achats_details FROM reformes_details ORDER BY id");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text(u"id_achats_details"), QString::number(penLot));
    EXPECT_TRUE(lines[0].isNull(u"id_bureau"));
    EXPECT_EQ(lines[1].text(u"id_bureau"), QString::number(office));
    EXPECT_TRUE(lines[1].isNull(u"id_achats_details"));
}

// --- Checks before writing ---------------------------------------------------

TEST_F(Movements, ChecksComeInOrderAndWriteNothing)
{
    struct Case
    {
        const char *name;
        int kind;
        // Applied to a valid voucher of one pen, so the error comes from what this function
        // changes.
        std::function<void(MovementVoucher &)> change;
        ActionResult expected;
    };
    // Most refusals carry no detail; those about a quantity add the product name.
    const auto fail = [](const char *key, const QString &detail = {}) {
        return ActionResult::failure(QString::fromLatin1(key), detail);
    };
    // Several cases hold two faults to fix the order of the checks: a blank number wins over an
    // empty date, a bad date over a missing office, and a missing office or motif over missing
    // lines. "Panne" fails because motifs are compared with their case, whereas " dch-00001 "
    // clashes because numbers are compared trimmed and without case. Invisible marks are removed
    // first, so a number made of nothing else counts as blank. 0.0000001 is above zero and still
    // refused as a quantity.
    const Case cases[] = {
        {"blank number", 0, [](MovementVoucher &v) { v.number = QStringLiteral("   "); v.date = QString(); },
         fail("mvt_err_num")},
        {"bad date", 0, [](MovementVoucher &v) { v.date = QStringLiteral("2025-02-30 10:00:00"); v.officeId = {}; },
         fail("achats_err_date")},
        {"hand-over without office", 0, [](MovementVoucher &v) { v.officeId = {}; v.lines.clear(); },
         fail("mvt_err_bureau_choisi")},
        {"return without office", 1, [](MovementVoucher &v) { v.officeId = {}; }, fail("mvt_err_bureau_choisi")},
        {"write-off without motif", 2, [](MovementVoucher &v) { v.motif = QString(); v.lines.clear(); },
         fail("mvt_err_motif")},
        {"write-off with an unknown motif", 2, [](MovementVoucher &v) { v.motif = QStringLiteral("Panne"); },
         fail("mvt_err_motif")},
        {"no line", 1, [](MovementVoucher &v) { v.lines.clear(); }, fail("achats_err_lignes")},
        {"zero quantity", 0, [](MovementVoucher &v) { v.lines[0].quantity = 0.0000001; },
         fail("achats_err_quantite", QStringLiteral(" (Stylo)"))},
        {"quantity beyond its limit", 0, [](MovementVoucher &v) { v.lines[0].quantity = 1e10; },
         fail("achats_err_quantite", QStringLiteral(" (Stylo)"))},
        {"quantity 1e308", 2, [](MovementVoucher &v) { v.lines[0].quantity = 1e308; },
         fail("achats_err_quantite", QStringLiteral(" (Stylo)"))},
        {"decimal quantity of a durable", 0, [this](MovementVoucher &v) { v.lines.append(line(laptops, 2.5)); },
         fail("achats_err_quantite_entiere", QStringLiteral(" (Portable)"))},
        {"number of the same kind in other letters", 0, [](MovementVoucher &v) { v.number = QStringLiteral(" dch-00001 "); },
         fail("mvt_err_num_existe")},
        {"number of invisible marks", 0, [](MovementVoucher &v) { v.number = QStringLiteral("\u200f\ufeff"); },
         fail("mvt_err_num")},
        {"number used once its marks are out", 0,
         [](MovementVoucher &v) { v.number = QStringLiteral("DCH-\u200d00001"); }, fail("mvt_err_num_existe")},
    };
    const int before = movementRows(); // DCH-00001 exists
    // The cases can share one stock because none of them writes, which the row count confirms
    // after each.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MovementKind &kind = movementKinds()[c.kind];
        MovementVoucher v = voucher(kind, {line(pens, 1)});
        c.change(v);
        EXPECT_EQ(saveMovement(stock.db(), kind, v), c.expected);
        EXPECT_EQ(movementRows(), before);
    }
}

// 5000 is an acceptable quantity in itself, and a plain test of "asked > balance" would let it
// through, since nothing exceeds infinity. The save must therefore refuse the balance itself, with
// its own key.
TEST_F(Movements, AnInfiniteStoredBalanceIsNeverEnough)
{
    // Lines an older version let through: their sum is no longer a number.
    stock.buy(pens, 1e308);
    // Each purchase is finite, but 1e308 + 1e308 passes the largest double, about 1.8e308, and
    // becomes infinity.
    stock.buy(pens, 1e308);
    EXPECT_EQ(productBalance(stock.db(), pens), std::numeric_limits<double>::infinity());
    const int before = movementRows();
    // These two kinds take from the store; a return is measured against the office instead.
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        const MovementKind &k = movementKinds()[kind];
        EXPECT_EQ(saveMovement(stock.db(), k, voucher(k, {line(pens, 5000)})),
                  ActionResult::failure(QStringLiteral("err_quantite_hors_limites"), QStringLiteral(" (Stylo)")));
        EXPECT_EQ(movementRows(), before);
    }
}

TEST_F(Movements, NumbersAreUniquePerKindOnly)
{
    // DCH-00001 exists.
    EXPECT_TRUE(saveMovement(stock.db(), giveBack(), voucher(giveBack(), {line(pens, 1)}, QStringLiteral("RT-00001"))).ok);
    // The same text in another kind's table does not clash either.
    EXPECT_TRUE(saveMovement(stock.db(), writeOff(), voucher(writeOff(), {line(pens, 1)}, QStringLiteral("DCH-00001"))).ok);
    // Refused although the letters differ, because the number is looked up in the hand-over table
    // without regard to case.
    EXPECT_EQ(saveMovement(stock.db(), handOver(), voucher(handOver(), {line(pens, 1)}, QStringLiteral("dch-00001"))),
              ActionResult::failure(QStringLiteral("mvt_err_num_existe")));
    // The hand-over table still holds DCH-00001 alone, so the proposal moves on by one.
    EXPECT_EQ(proposeVoucherNumber(stock.db(), u"decharges", u"num_decharge", u"DCH-"), QStringLiteral("DCH-00002"));
}

TEST_F(Movements, DecimalQuantityOfAConsumableIsStored)
{
    // The durable is given a whole quantity, since 2.5 of it would be refused.
    ASSERT_TRUE(saveMovement(stock.db(), handOver(), voucher(handOver(), {line(pens, 2.5), line(laptops, 2)})).ok);
    // 2.5 is exact in binary, so equality in SQL is reliable, and the opening line of 3 does not
    // match.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM decharges_details WHERE quantite = 2.5"), 1);
}

// --- Merge -------------------------------------------------------------------

TEST(MovementLines, MergeByProductOfficeAndLot)
{
    const auto l = [](qint64 product, double quantity, std::optional<qint64> office = {},
                      std::optional<qint64> lot = {}) {
        MovementLine line;
        line.productId = product;
        line.quantity = quantity;
        line.officeId = office;
        line.lotId = lot;
        return line;
    };
    // Seven lines give four keys: product 1 from the store (0.1 + 0.2), product 2, product 1 from
    // office 5 (1 + 2 = 3) and product 1 from lot 9 (2 + 1 = 3). An absent office or lot is a
    // value of its own and does not match office 5 or lot 9.
    const QList<MovementLine> merged =
        mergeMovementLines({l(1, 0.1), l(2, 1), l(1, 0.2), l(1, 1, 5), l(1, 2, {}, 9), l(1, 2, 5), l(1, 1, {}, 9)});
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0].productId, 1);
    EXPECT_EQ(merged[0].quantity, 0.3); // rounded: 0.1 + 0.2 is not 0.3 in binary
    EXPECT_EQ(merged[1].productId, 2);
    EXPECT_EQ(merged[2].officeId, 5);
    EXPECT_EQ(merged[2].quantity, 3);
    EXPECT_EQ(merged[3].lotId, 9);
    EXPECT_EQ(merged[3].quantity, 3);
}

TEST_F(Movements, SavedLinesAreMerged)
{
    ASSERT_TRUE(saveMovement(stock.db(), handOver(), voucher(handOver(), {line(pens, 2), line(laptops, 1), line(pens, 3)})).ok);
    // Three lines go in and two come out, pens 2 + 3 and laptops 1. The filter on the number
    // leaves out the line of the opening hand-over.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge "
                    u"WHERE d.num_decharge = 'DCH-00007'"),
              2);
    // The lowest id is the first line written, the merged pens. The cast matters because count()
    // reads the text with toInt().
    EXPECT_EQ(count(u"SELECT CAST(quantite AS INTEGER) FROM decharges_details WHERE id = (SELECT MIN(id) FROM decharges_details "
                    u"WHERE id_decharge = (SELECT id FROM decharges WHERE num_decharge = 'DCH-00007'))"),
              5);
    // Store and office are different provenances, so equal products stay apart here.
    ASSERT_TRUE(saveMovement(stock.db(), writeOff(), voucher(writeOff(), {line(pens, 1), line(pens, 1, office)})).ok);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM reformes_details"), 2);
}

// Neither laptop line exceeds the 3 in store alone; merged they ask for 1 + 3 = 4. This shows that
// the balance is compared with the merged total.
TEST_F(Movements, ARefusedLineRollsBackTheWholeVoucher)
{
    // The first lines are written before the re-check refuses the last.
    const ActionResult result = saveMovement(
        stock.db(), handOver(), voucher(handOver(), {line(pens, 1), line(laptops, 1), line(laptops, 3)}));
    EXPECT_EQ(result, ActionResult::failure(QStringLiteral("mvt_err_balance"), QStringLiteral(" (Portable)")));
    // The opening hand-over and its line remain, so the row for the pens was undone with its
    // voucher.
    EXPECT_EQ(movementRows(), 2);
}

// Two failures that do not come from the content of the lines must still return as result keys and
// not escape from the save as exceptions.
TEST_F(Movements, WriteGuardAndDatabaseErrorsBecomeTheirKeys)
{
    invtest::TempDatabase temp;
    // This session may open hand-overs but not write them. It works on a database of its own, so
    // the stock of the test is not involved.
    AppDatabase reader = temp.db(invtest::userSession({{QStringLiteral("bon_decharge"), true, false}}));
    EXPECT_EQ(saveMovement(reader, handOver(), voucher(handOver(), {line(pens, 1)})).messageKey,
              QStringLiteral("acces_refuse"));
    // An office that no longer exists: the foreign key fails inside the transaction.
    MovementVoucher v = voucher(handOver(), {line(pens, 1)});
    v.officeId = 4242;
    EXPECT_EQ(saveMovement(stock.db(), handOver(), v), ActionResult::failure(QStringLiteral("err_db")));
    EXPECT_EQ(movementRows(), 2);
}

// --- What the editor offers --------------------------------------------------

TEST_F(Movements, ProductsPerProvenance)
{
    // Takes the office from 3 pens to 2 and leaves the 10 in store alone, so the two figures can
    // be told apart below.
    stock.writeOff(pens, 1, office);
    const auto available = [](const QList<MovementProduct> &products) {
        QStringList texts;
        for (const MovementProduct &p : products)
            texts.append(p.name + u'=' + QString::number(p.available));
        return texts.join(u' ');
    };
    // A hand-over draws on the store, so the office passed in does not change what is available.
    EXPECT_EQ(available(listMovementProducts(stock.db(), handOver(), office)), QStringLiteral("Portable=3 Stylo=10"));
    // Without an office there is nothing to return from, and the list is empty rather than falling
    // back on the store.
    EXPECT_EQ(available(listMovementProducts(stock.db(), giveBack(), std::nullopt)), QString());
    // A return lists just what the office holds, so the laptops are absent and not shown as 0.
    EXPECT_EQ(available(listMovementProducts(stock.db(), giveBack(), office)), QStringLiteral("Stylo=2"));
    EXPECT_EQ(available(listMovementProducts(stock.db(), giveBack(), other)), QString());
    EXPECT_EQ(available(listMovementProducts(stock.db(), writeOff(), std::nullopt)),
              QStringLiteral("Portable=3 Stylo=10"));
    // A write-off keeps products at 0 where a return drops them.
    EXPECT_EQ(available(listMovementProducts(stock.db(), writeOff(), other)), QStringLiteral("Portable=0 Stylo=0"));
    const QList<MovementProduct> fromOffice = listMovementProducts(stock.db(), writeOff(), office);
    // Must stop here on a mismatch, as index 1 is read next. The list is ordered by name, so the
    // pens come second.
    ASSERT_EQ(fromOffice.size(), 2);
    EXPECT_EQ(fromOffice[1].code, QStringLiteral("P-Stylo"));
    EXPECT_EQ(fromOffice[1].balance, 10);
    EXPECT_EQ(fromOffice[1].officeQuantity, 2);
    EXPECT_EQ(fromOffice[1].available, 2);
}

// The products of each kind for the store and for every office of the
// small set (and an office that does not exist) are those the correlated
// statement gives, in its order (the set has many products of the same
// name), with the same rounded quantities.
TEST(MovementProductsStatement, SameListsAsTheCorrelatedSumsOnTheSmallSet)
{
    // Must outlive the AppDatabase below, which is built on a reference to it.
    const std::unique_ptr<Connection> connection = openDatabaseFile(invtest::smallDataSetFolder(), {});
    AppDatabase db(*connection, Session{});
    const auto some = [&](QStringView sql) { return toNumber(db.queryScalar(sql)) > 0; };
    // This and the next two checks make sure the data can tell the statements apart: repeated
    // names test the order of ties, returns and office write-offs test the sums. Without them the
    // comparison could pass without proving much.
    ASSERT_TRUE(some(u"SELECT COUNT(*) - COUNT(DISTINCT nom) FROM produits"));
    ASSERT_TRUE(some(u"SELECT COUNT(*) FROM retours_details"));
    ASSERT_TRUE(some(u"SELECT COUNT(*) FROM reformes_details WHERE id_bureau IS NOT NULL"));

    QList<std::optional<qint64>> places{std::nullopt};
    for (const TextRow &office : listOffices(db))
        places.append(office.text(u"id").toLongLong());
    places.append(999999);
    // The store and the unknown office make 2, so this asks for at least two real offices.
    ASSERT_GT(places.size(), 3);

    for (const MovementKind &kind : movementKinds()) {
        for (const std::optional<qint64> &place : places) {
            SCOPED_TRACE(kind.kind.toString().toStdString() + " "
                         + (place ? std::to_string(*place) : std::string("magasin")));
            // Expected rows use the provenance already worked out for the kind, while
            // listMovementProducts gets the raw place and has to reach the same answer itself.
            const std::optional<qint64> from = provenanceOffice(kind, place);
            const bool giveBack = kind.kind == u"retour";
            QList<MovementProduct> expected;
            // A return without an office expects an empty list, so the query is skipped.
            if (!giveBack || from) {
                const TextRows rows = db.queryAll(
                    invtest::kCorrelatedMovementProductsSql,
                    {{QStringLiteral("bureau"), from ? QVariant(*from) : QVariant()}});
                for (const TextRow &row : rows) {
                    MovementProduct product;
                    product.id = row.text(u"id").toLongLong();
                    product.code = row.text(u"code");
                    product.name = row.text(u"nom");
                    product.type = row.text(u"type");
                    product.unit = row.text(u"unite");
                    // Rounded here as well, because the two statements may add in a different
                    // order and differ in the last binary digits, while the values are compared
                    // exactly below.
                    product.balance = roundQuantity(toNumber(row.get(u"balance")));
                    product.officeQuantity = roundQuantity(toNumber(row.get(u"quantite_bureau")));
                    product.available = from ? product.officeQuantity : product.balance;
                    // Tested after rounding, so a tiny remainder that rounds to 0 does not keep a
                    // product in the list of returns.
                    if (!giveBack || product.officeQuantity > 0)
                        expected.append(product);
                }
            }
            const QList<MovementProduct> products = listMovementProducts(db, kind, place);
            // Equal sizes are required before the loop indexes both lists. Rows are then compared
            // by position, so a different order fails too.
            ASSERT_EQ(products.size(), expected.size());
            for (qsizetype i = 0; i < products.size(); ++i) {
                SCOPED_TRACE("ligne " + std::to_string(i));
                EXPECT_EQ(products[i].id, expected[i].id);
                EXPECT_EQ(products[i].code, expected[i].code);
                EXPECT_EQ(products[i].name, expected[i].name);
                EXPECT_EQ(products[i].type, expected[i].type);
                EXPECT_EQ(products[i].unit, expected[i].unit);
                EXPECT_EQ(products[i].balance, expected[i].balance);
                EXPECT_EQ(products[i].officeQuantity, expected[i].officeQuantity);
                EXPECT_EQ(products[i].available, expected[i].available);
            }
        }
    }
}

// Exits that name a lot are taken from that lot. The others are charged to the lot that expires
// first and then spill into the next, while the initial stock is not listed as a lot.
TEST_F(Movements, LotsAWriteOffMayName)
{
    // 13 initial (no expiry), June lot 20, May lot 5; 3 handed over, and a
    // write-off of 4 naming the June lot: May lot used up, June 16 left.
    const qint64 june = stock.buy(pens, 20, QStringLiteral("2025-06-30"));
    const qint64 may = stock.buy(pens, 5, QStringLiteral("2025-05-31"));
    // Office 0 means the store here. The June lot goes from 20 to 16.
    stock.writeOff(pens, 4, 0, june);
    stock.writeOff(pens, 2); // from the store, no lot: charged to the May lot
    // Exits without a lot are the 3 handed over and the 2 written off: 5 in all, exactly the May
    // lot, which then leaves the list.
    QList<StockLot> lots = productLotsInStore(stock.db(), pens);
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots[0].lineId, june);
    EXPECT_EQ(lots[0].remaining, 16);
    EXPECT_EQ(lots[0].expiry, QStringLiteral("2025-06-30"));
    // The May lot is exhausted, so this half unit spills into June: 16 - 0.5 = 15.5.
    stock.writeOff(pens, 0.5);
    lots = productLotsInStore(stock.db(), pens);
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots[0].remaining, 15.5);
    Q_UNUSED(may);
    EXPECT_TRUE(productLotsInStore(stock.db(), laptops).isEmpty()); // initial stock only
}

} // namespace
