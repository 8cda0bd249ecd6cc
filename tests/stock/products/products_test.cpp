// Products: the proposed code, the nine validation
// rules, insert, update with its protections, remove with its reference
// checks, the list load with the expiry state, and the form values.

#include "support/scopedclock.h"
#include "support/smalldataset.h"
#include "support/stockfixture.h"

#include "core/formatting.h"
#include "data/database.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/stocklots.h"
#include "stock/products/products.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace inv;
using invtest::StockFixture;

namespace {

// Drives the products functions with form values as typed text and compares the message keys,
// stored rows or loaded rows that come back. Each ProductsTest case gets a store of its own from
// the fixture: form() gives a valid set of values, the test spoils one field or more, and
// refusal() asks for the validation alone while insertOk() writes and returns an id for the next
// steps. stored() reads the raw columns of one product, whereas loadProducts adds the computed
// quantities and the expiry state. Purchases, hand-overs, returns, write-offs and numbers are made
// by the fixture directly. The load statement test leaves the fixture aside and runs on the small
// generated data set.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

class ProductsTest : public testing::Test
{
protected:
    // Must stay the first member: members are initialised in declaration order, and db, category
    // and unit are all obtained from it.
    StockFixture f;
    AppDatabase &db = f.db();
    qint64 category = f.defaultCategory();
    qint64 unit = f.unit(q("Pièce"));

    // The defaults make a consumable that passes validation with empty stock, price and expiry.
    // Name, category and unit are fixed here, so a test that varies one of them overwrites its key
    // in the returned map.
    FormValues form(const char *code = "PRD-000001", const char *type = "consommable", const char *stock = "",
                    const char *price = "", const char *expiry = "")
    {
        return {{q("code"), q(code)},
                {q("nom"), q("Chaise de bureau")},
                {q("id_categorie"), QString::number(category)},
                {q("type"), q(type)},
                {q("id_unite"), QString::number(unit)},
                {q("stock_initial"), q(stock)},
                {q("prix_achat"), q(price)},
                {q("peremption_stock_initial"), q(expiry)}};
    }

    // The key of the first failing rule, or an empty string when all pass; nothing is written. The
    // id says which product the values belong to: 0 stands for a new one, and a product's own id
    // lets it keep its code.
    QString refusal(const FormValues &values, qint64 id = 0)
    {
        const ProductValidation v = validateProduct(db, values, id);
        return v.ok() ? QString() : v.errorKey;
    }

    // The result is dereferenced at once, so the id must be that of an existing product. Values
    // come back as text: a stock of 1200 reads "1200.0".
    TextRow stored(qint64 id)
    {
        return *db.queryOne(u"SELECT * FROM produits WHERE id = :id", {{q("id"), id}});
    }

    // The new id is taken as the highest in the table, which holds while ids grow with each
    // insert. EXPECT_TRUE lets the test go on, so after a refused insert the id returned would not
    // be that of the product asked for.
    qint64 insertOk(const FormValues &values)
    {
        const ActionResult result = insertProduct(db, values);
        EXPECT_TRUE(result.ok) << result.messageKey.toStdString();
        return db.queryScalar(u"SELECT MAX(id) FROM produits")->toLongLong();
    }
};

// --- Proposed code ----------------------------------------------------------------------

TEST_F(ProductsTest, ProposedCodeHasTheFormPrdAndSixUpperCaseHexDigits)
{
    static const QRegularExpression format(q("^PRD-[0-9A-F]{6}$"));
    // These codes come from the default source of numbers, so the form is checked on many draws;
    // the fixed draw below settles the padding.
    for (int i = 0; i < 50; ++i) {
        const QString code = proposeProductCode(db);
        EXPECT_TRUE(format.match(code).hasMatch()) << code.toStdString();
    }
    // Small numbers are left-padded.
    const QList<quint32> draws{0x2Au};
    qsizetype next = 0;
    // 0x2A gives two digits, "2A", so four zeros go in front. The list holds a single draw: with
    // no product stored the first code has to be accepted, and a second request would read past
    // the end of the list.
    EXPECT_EQ(proposeProductCode(db, [&] { return draws[next++]; }), q("PRD-00002A"));
}

TEST_F(ProductsTest, ProposedCodeIsNeverAnExistingCodeInAnyCase)
{
    insertOk(form("prd-00002a"));
    insertOk(form("Prd-00002B"));
    // 2A and 2B are taken, in lower and mixed case, and 2A comes up again before a free number.
    // The proposal is in upper case, so a case-sensitive comparison would accept the very first
    // draw.
    const QList<quint32> draws{0x2Au, 0x2Bu, 0x2Au, 0xABCDEFu};
    qsizetype next = 0;
    EXPECT_EQ(proposeProductCode(db, [&] { return draws[next++]; }), q("PRD-ABCDEF"));
    // Four draws used: three rejected, one accepted, and none asked for after that.
    EXPECT_EQ(next, 4);
}

// --- Validation ---------------------------------------------------------------------------

TEST_F(ProductsTest, RulesInOrderFirstFailureWins)
{
    EXPECT_EQ(refusal(form("")), q("produits_err_code"));
    FormValues v = form();
    v[q("nom")] = q("   ");
    EXPECT_EQ(refusal(v), q("err_nom_obligatoire"));

    v = form();
    v[q("id_categorie")] = q("abc");
    v[q("stock_initial")] = q("-1"); // rule 6 fails too, rule 3 wins
    EXPECT_EQ(refusal(v), q("produits_err_categorie"));
    // A well-formed id that matches no category gets the same key as text that is no number, and
    // so does an empty field: unlike the unit, the category is required.
    v[q("id_categorie")] = q("999");
    EXPECT_EQ(refusal(v), q("produits_err_categorie"));
    v[q("id_categorie")] = q("");
    EXPECT_EQ(refusal(v), q("produits_err_categorie"));

    EXPECT_EQ(refusal(form("X", "durable")), q("produits_err_type"));
    EXPECT_EQ(refusal(form("X", "")), q("produits_err_type"));

    v = form();
    // An integer that matches no unit is refused, whereas an empty field or text that is no
    // integer counts as no unit.
    v[q("id_unite")] = q("999");
    EXPECT_EQ(refusal(v), q("produits_err_unite"));

    EXPECT_EQ(refusal(form("X", "consommable", "-1")), q("produits_err_stock"));
    EXPECT_EQ(refusal(form("X", "consommable", "abc")), q("produits_err_stock"));
    // 2,5 is a readable, positive number, so the general stock rule lets it through; the refusal
    // comes from the whole-number rule for inventoried products, which has its own key.
    EXPECT_EQ(refusal(form("X", "inventoree", "2,5")), q("produits_err_stock_entier"));
    EXPECT_EQ(refusal(form("X", "consommable", "1", "-3")), q("produits_err_prix"));
    EXPECT_EQ(refusal(form("X", "consommable", "1", "x")), q("produits_err_prix"));
    // The limits of every quantity and price.
    EXPECT_EQ(refusal(form("X", "consommable", "1e10")), q("produits_err_stock"));
    // 1e308 is still a finite double, so it takes the upper limit to refuse it; a test for
    // infinity would let it pass.
    EXPECT_EQ(refusal(form("X", "consommable", "1e308")), q("produits_err_stock"));
    EXPECT_EQ(refusal(form("X", "consommable", "1", "1e13")), q("produits_err_prix"));
    // Both limits are inclusive: a stock of 1e9 and a price of 1e12 pass, while 1e10 and 1e13
    // above are refused.
    EXPECT_EQ(refusal(form("X", "consommable", "1000000000", "1000000000000")), QString());
    // The text has the shape of a date but month 13 does not exist, so checking the pattern alone
    // would not be enough.
    EXPECT_EQ(refusal(form("X", "consommable", "1", "1", "2025-13-01")), q("produits_err_peremption"));
    EXPECT_EQ(refusal(form("X", "consommable", "1", "1", "demain")), q("produits_err_peremption"));
}

TEST_F(ProductsTest, ValidatedValues)
{
    FormValues v = form("PRD-0000AA", "consommable", "1 200", "2 500,75", "2026-05-01");
    v[q("id_unite")] = q("");
    ProductValidation result = validateProduct(db, v, 0);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.values->code, q("PRD-0000AA"));
    EXPECT_EQ(result.values->categorie, category);
    EXPECT_FALSE(result.values->unite.has_value()); // empty means no unit
    EXPECT_EQ(result.values->stock, 1200.0);          // "1 200" reads as 1200
    EXPECT_EQ(result.values->prix, 2500.75);
    EXPECT_EQ(result.values->peremption, std::optional<QString>(q("2026-05-01")));

    v[q("id_unite")] = q("pas un nombre"); // not an integer: no unit either
    EXPECT_FALSE(validateProduct(db, v, 0).values->unite.has_value());

    // An inventoried product with an empty stock passes the whole-number rule, since empty is read
    // as 0. An empty expiry stays without a value instead of becoming an empty text.
    result = validateProduct(db, form("X", "inventoree", "", "", ""), 0);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.values->stock, 0.0); // empty stock and price are 0
    EXPECT_EQ(result.values->prix, 0.0);
    EXPECT_FALSE(result.values->peremption.has_value());
    EXPECT_EQ(result.values->unite, std::optional<qint64>(unit));
}

TEST_F(ProductsTest, DecimalStockOnlyForConsumables)
{
    EXPECT_EQ(insertProduct(db, form("A1", "inventoree", "2,5")).messageKey, q("produits_err_stock_entier"));
    // The refusal comes before any write, so the code A1 is still free for the insert that
    // follows.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM produits"), q("0"));
    const qint64 id = insertOk(form("A1", "consommable", "2,5"));
    // The comma is a matter of typing and display: the column holds a number, read back with a
    // point.
    EXPECT_EQ(stored(id)[u"stock_initial"], q("2.5"));
    // The edit form shows it with a comma.
    const TextRows rows = loadProducts(db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(productEditValues(rows[0]).value(q("stock_initial")), q("2,5"));
    EXPECT_EQ(formatQuantity(toNumber(rows[0].get(u"stock_initial"))), q("2,5"));
}

TEST_F(ProductsTest, DuplicateCodeInAnotherCase)
{
    const qint64 id = insertOk(form("PRD-ABC123"));
    EXPECT_EQ(insertProduct(db, form("prd-abc123")).messageKey, q("produits_err_code_existe"));
    // Invisible marks make no other code, nor a code at all.
    EXPECT_EQ(insertProduct(db, form("PRD-\u200bABC\u2066123")).messageKey, q("produits_err_code_existe"));
    // These three characters are all invisible, so nothing is left of the code once they are
    // dropped, and the answer is a missing code rather than a duplicate one.
    EXPECT_EQ(refusal(form("\u200b\u200f\ufeff")), q("produits_err_code"));
    FormValues invisibleName = form("PRD-NEW");
    invisibleName[q("nom")] = q("\u200b");
    EXPECT_EQ(refusal(invisibleName), q("err_nom_obligatoire"));
    // The spaces at both ends and the mark in the middle are removed from the value that will be
    // stored, not just ignored while comparing.
    EXPECT_EQ(validateProduct(db, form(" PRD-\u200eNEW "), 0).values->code, q("PRD-NEW"));
    // The product itself may keep its code.
    EXPECT_EQ(refusal(form("prd-abc123"), id), QString());
}

// --- Insert -----------------------------------------------------------------------------------

TEST_F(ProductsTest, InsertStoresTheValidatedValuesWithTheApplicationTime)
{
    // The lambda limits the fixed clock to the insert: it is restored before the checks run.
    const ActionResult result = [&] {
        const invtest::ScopedClock clock(QDate(2025, 6, 1), QTime(23, 15, 7));
        return insertProduct(db, form("PRD-1", "consommable", "1 200", "", "2026-01-31"));
    }();
    EXPECT_EQ(result, ActionResult::success(q("ok_ajoute")));
    // The store was empty, so the first product has id 1.
    const TextRow row = stored(1);
    EXPECT_EQ(row[u"code"], q("PRD-1"));
    EXPECT_EQ(row[u"stock_initial"], q("1200.0"));
    // An empty price is stored as the number 0, not as a null.
    EXPECT_EQ(row[u"prix_achat"], q("0.0"));
    EXPECT_EQ(row[u"peremption_stock_initial"], q("2026-01-31"));
    // The clock stood at 23:15:07 on 1 June and the stored time is one hour ahead of it, so the
    // product carries the date of the next day.
    EXPECT_EQ(row[u"created_at"], q("2025-06-02 00:15:07"));
}

TEST_F(ProductsTest, WriteGuardRefusalBecomesAccesRefuse)
{
    // Both databases share the fixture's connection and differ by their session alone. The same
    // code is used twice on purpose: had the refused insert left a row, the second would fail as a
    // duplicate.
    AppDatabase reader(f.db().connection(), invtest::userSession({{q("produits"), true, false}}));
    EXPECT_EQ(insertProduct(reader, form("G-1")).messageKey, q("acces_refuse"));
    AppDatabase writer(f.db().connection(), invtest::userSession({{q("produits"), true, true}}));
    EXPECT_TRUE(insertProduct(writer, form("G-1")).ok);
}

// --- Update -----------------------------------------------------------------------------------

TEST_F(ProductsTest, UpdateOfAMissingProduct)
{
    // The form itself is valid, so the answer can come from nothing but the missing id.
    EXPECT_EQ(updateProduct(db, 999, form()).messageKey, q("err_introuvable"));
}

TEST_F(ProductsTest, UpdateRunsTheValidationFirst)
{
    const qint64 id = insertOk(form("A1"));
    EXPECT_EQ(updateProduct(db, id, form("")).messageKey, q("produits_err_code"));
    // A failed validation leaves the stored row as it was.
    EXPECT_EQ(stored(id)[u"code"], q("A1"));
    const ActionResult ok = updateProduct(db, id, form("A2", "consommable", "3", "12,5", ""));
    EXPECT_EQ(ok, ActionResult::success(q("ok_modifie")));
    EXPECT_EQ(stored(id)[u"code"], q("A2"));
    EXPECT_EQ(stored(id)[u"prix_achat"], q("12.5"));
}

TEST_F(ProductsTest, InitialStockCannotGoUnderItsNumbers)
{
    const qint64 id = insertOk(form("D1", "inventoree", "5"));
    for (int i = 0; i < 3; ++i)
        f.number(id); // three numbers on the initial stock
    // Numbers made without a purchase line count against the initial stock. With three of them a
    // stock of 2 is refused, and 3, exactly one per number, is accepted below.
    EXPECT_EQ(updateProduct(db, id, form("D1", "inventoree", "2")).messageKey, q("produits_err_stock_numeros"));
    EXPECT_EQ(stored(id)[u"stock_initial"], q("5.0"));
    EXPECT_TRUE(updateProduct(db, id, form("D1", "inventoree", "3")).ok);
}

TEST_F(ProductsTest, NumbersLockCategoryAndTypeButNotTheStockWhenOnPurchasesOnly)
{
    const qint64 id = insertOk(form("D1", "inventoree", "5"));
    const qint64 line = f.buy(id, 2);
    // This number hangs on the purchase line. It locks category and type like any number of the
    // product, but the count held against the initial stock stays at 0.
    f.number(id, line);
    const qint64 otherCategory = f.category(q("MOB"));
    FormValues v = form("D1", "inventoree", "5");
    v[q("id_categorie")] = QString::number(otherCategory);
    // Stock and type are unchanged in this form, so the category alone causes the refusal; the
    // next line does the same for the type.
    EXPECT_EQ(updateProduct(db, id, v).messageKey, q("produits_err_categorie_numeros"));
    EXPECT_EQ(updateProduct(db, id, form("D1", "consommable", "5")).messageKey, q("produits_err_type_numeros"));
    // The initial stock carries no number: it may be lowered.
    EXPECT_TRUE(updateProduct(db, id, form("D1", "inventoree", "1")).ok);
    EXPECT_EQ(stored(id)[u"stock_initial"], q("1.0"));
    // The category still has its first value: the refused updates wrote nothing, and the accepted
    // one sent the same category.
    EXPECT_EQ(stored(id)[u"id_categorie"], QString::number(category));

    // Without numbers, category and type may change.
    const qint64 free = insertOk(form("D2", "inventoree", "5"));
    v = form("D2", "consommable", "5");
    v[q("id_categorie")] = QString::number(otherCategory);
    EXPECT_TRUE(updateProduct(db, free, v).ok);
}

TEST_F(ProductsTest, InitialStockCannotMakeTheBalanceNegative)
{
    const qint64 office = f.office(f.service(), q("A"));
    const qint64 id = insertOk(form("C1", "consommable", "10"));
    f.handOver(id, office, 8); // balance 2
    // With 8 handed over, a stock of 7 would give a balance of -1.
    EXPECT_EQ(updateProduct(db, id, form("C1", "consommable", "7")).messageKey, q("produits_err_balance"));
    EXPECT_EQ(stored(id)[u"stock_initial"], q("10.0"));
    EXPECT_TRUE(updateProduct(db, id, form("C1", "consommable", "8")).ok); // balance exactly 0
    EXPECT_DOUBLE_EQ(productBalance(db, id), 0.0);

    // With decimals: 0,7 − 0,4 handed over leaves room to lower the stock to 0,4 exactly.
    const qint64 decimal = insertOk(form("C2", "consommable", "0,7"));
    f.handOver(decimal, office, 0.4);
    // A stock of 0,399999 would leave -0.000001, so the refusal must hold down to the sixth
    // decimal. A tolerance wider than that would let this update through.
    EXPECT_EQ(updateProduct(db, decimal, form("C2", "consommable", "0,399999")).messageKey,
              q("produits_err_balance"));
    EXPECT_TRUE(updateProduct(db, decimal, form("C2", "consommable", "0,4")).ok);
    EXPECT_EQ(productBalance(db, decimal), 0.0);
}

// --- Remove ---------------------------------------------------------------------------------------

TEST_F(ProductsTest, ReferencesBlockTheDeletion)
{
    const qint64 office = f.office(f.service(), q("A"));
    // Makes a fresh product, adds one reference to it and expects the removal to be refused. The
    // value returned tells whether the product is still in the table, so a refusal that deleted it
    // all the same would show.
    auto blocked = [&](const std::function<void(qint64)> &reference) {
        // Static, so that the count goes on from one call to the next: a repeated code would be
        // refused by the insert.
        static int n = 0;
        // The pointer from constData() is good until the end of the full expression, and form()
        // copies the text into a QString before that.
        const qint64 id = insertOk(form(QByteArray("R-" + QByteArray::number(++n)).constData(), "consommable", "10"));
        reference(id);
        const ActionResult result = removeProduct(db, id);
        EXPECT_EQ(result.messageKey, q("produits_err_utilise"));
        return db.exists(u"produits", u"id", id);
    };
    // One kind of reference for each product, so that a check dropped from the removal fails on
    // its own line instead of being hidden by another.
    EXPECT_TRUE(blocked([&](qint64 id) { f.buy(id, 1); }));
    EXPECT_TRUE(blocked([&](qint64 id) { f.handOver(id, office, 1); }));
    EXPECT_TRUE(blocked([&](qint64 id) { f.giveBack(id, office, 1); }));
    EXPECT_TRUE(blocked([&](qint64 id) { f.writeOff(id, 1); }));
    EXPECT_TRUE(blocked([&](qint64 id) { f.number(id); }));

    const qint64 unused = insertOk(form("LIBRE"));
    EXPECT_EQ(removeProduct(db, unused), ActionResult::success(q("ok_supprime")));
    EXPECT_FALSE(db.exists(u"produits", u"id", unused));
}

// --- List load and form values ----------------------------------------------------------------------

TEST_F(ProductsTest, LoadGivesTheColumnsBalancesAndExpiryStates)
{
    // The expiry states depend on the current day, so it is fixed before anything is loaded.
    const invtest::ScopedClock clock(QDate(2025, 3, 11), QTime(10, 0));
    const qint64 office = f.office(f.service(), q("A"));
    // A lot expiring on the current day is not expired yet: it shows as soon to expire, and the
    // one dated the day before as expired.
    const qint64 today = f.product(q("Aujourdhui"));
    f.buy(today, 2, q("2025-03-11"));
    const qint64 expired = f.product(q("Hier"));
    f.buy(expired, 2, q("2025-03-10"));
    // No purchase here: the initial stock is a lot with its own expiry. 1 May is 51 days after the
    // fixed day, which has to lie beyond the alert delay.
    const qint64 valid = f.product(q("Valide"), q("consommable"), 3, q("2025-05-01"));
    const qint64 handedOut = f.product(q("Sorti"));
    // This lot is past its date, but the hand-over of 2 uses it up, dated lots being charged
    // before undated ones. The 5 left have no expiry, so the state is empty and not expired.
    f.buy(handedOut, 2, q("2025-03-01"));
    f.buy(handedOut, 5);
    f.handOver(handedOut, office, 2); // its only dated lot is gone
    f.writeOff(handedOut, 1, office); // office write-off: no effect on the balance
    const qint64 none = f.product(q("Rien"));

    const TextRows rows = loadProducts(db);
    ASSERT_EQ(rows.size(), 5);
    // The order of the columns counts too. The expiry state comes last because loadProducts adds
    // it to the columns of the load statement.
    EXPECT_EQ(rows[0].columns(),
              (QStringList{q("id"), q("code"), q("nom"), q("id_categorie"), q("categorie"), q("type"), q("id_unite"),
                           q("unite"), q("stock_initial"), q("prix_achat"), q("peremption_stock_initial"),
                           q("created_at"), q("achats"), q("decharges"), q("retours"), q("reformes"), q("balance"),
                           q("peremption")}));
    QHash<qint64, TextRow> byId;
    QList<qint64> order;
    for (const TextRow &row : rows) {
        byId.insert(row[u"id"].toLongLong(), row);
        order.append(row[u"id"].toLongLong());
    }
    EXPECT_EQ(order, (QList<qint64>{none, handedOut, valid, expired, today})); // newest first
    EXPECT_EQ(byId[today][u"peremption"], q("bientot"));
    EXPECT_EQ(byId[expired][u"peremption"], q("perime"));
    EXPECT_EQ(byId[valid][u"peremption"], q("valide"));
    EXPECT_EQ(byId[handedOut][u"peremption"], q(""));
    EXPECT_EQ(byId[none][u"peremption"], q(""));
    // 2 + 5 bought give 7, and 7 - 2 handed over give the balance of 5. The unit written off in
    // the office had already left the store with the hand-over, so counting it again would give 4.
    EXPECT_EQ(toNumber(byId[handedOut].get(u"achats")), 7.0);
    EXPECT_EQ(toNumber(byId[handedOut].get(u"decharges")), 2.0);
    EXPECT_EQ(toNumber(byId[handedOut].get(u"reformes")), 0.0);
    EXPECT_EQ(toNumber(byId[handedOut].get(u"balance")), 5.0);
    EXPECT_EQ(toNumber(byId[valid].get(u"balance")), 3.0);
    EXPECT_EQ(byId[valid][u"categorie"], q("Catégorie GEN"));
    // A product without a unit still has its row, with a null in this column.
    EXPECT_TRUE(byId[valid].isNull(u"unite"));
}

TEST_F(ProductsTest, AnOverflowedSumShowsAsAnErrorNeverAsZero)
{
    // Purchases an older version let through: their sum is infinite.
    const qint64 id = f.product(q("Trop"), q("consommable"), 67);
    // Two purchases of 1e308 add up to more than a double can hold, about 1.8e308, so the sum
    // becomes infinite. The fixture writes them without the limits that validation puts on a form.
    f.buy(id, 1e308);
    f.buy(id, 1e308);
    const TextRows rows = loadProducts(db);
    ASSERT_EQ(rows.size(), 1);
    // The balance is built on the same sum, so the infinity has to come through there as well: the
    // initial stock of 67 changes nothing.
    for (const QStringView column : {u"achats", u"balance"}) {
        SCOPED_TRACE(column.toString().toStdString());
        const QString shown = formatQuantity(toNumber(rows[0].get(column)));
        EXPECT_EQ(shown, nonFiniteText(std::numeric_limits<double>::infinity()));
        EXPECT_NE(shown, q("0"));
    }
}

TEST_F(ProductsTest, LoadRoundsTheComputedQuantitiesToSixDecimals)
{
    const qint64 product = f.product(q("Encre"), q("consommable"), 0.7);
    f.buy(product, 0.1);
    f.buy(product, 0.2); // 0.1 + 0.2 is 0.30000000000000004 in binary
    f.handOver(product, f.office(f.service(), q("A")), 0.3);

    const TextRow row = loadProducts(db).first();
    // Compared as text, which is stricter than comparing numbers: an unrounded sum would read
    // 0.30000000000000004 and fail. The balance is 0.7 + 0.3 - 0.3.
    EXPECT_EQ(row[u"achats"], q("0.3"));
    EXPECT_EQ(row[u"decharges"], q("0.3"));
    EXPECT_EQ(row[u"retours"], q("0.0"));
    EXPECT_EQ(row[u"balance"], q("0.7"));
}

// The load statement as first written, each sum read twice by correlated
// sub-queries: the grouped statement gives the same rows, its computed
// quantities rounded to six decimals.
constexpr QStringView kCorrelatedLoadSql =
    u"    SELECT p.id, p.code, p.nom, p.id_categorie, c.nom AS categorie, p.type, p.id_unite, u.nom AS unite,\n"
    u"           p.stock_initial, p.prix_achat, p.peremption_stock_initial, p.created_at,\n"
    u"           COALESCE((SELECT SUM(ad.quantite) FROM achats_details ad WHERE ad.id_produit = p.id), 0) AS achats, COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd WHERE dd.id_produit = p.id), 0) AS decharges, COALESCE((SELECT SUM(rd.quantite) FROM retours_details rd WHERE rd.id_produit = p.id), 0) AS retours,\n"
    u"           COALESCE((SELECT SUM(fd.quantite) FROM reformes_details fd WHERE fd.id_produit = p.id AND fd.id_bureau IS NULL), 0) AS reformes, (p.stock_initial + COALESCE((SELECT SUM(ad.quantite) FROM achats_details ad WHERE ad.id_produit = p.id), 0) - COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd WHERE dd.id_produit = p.id), 0) + COALESCE((SELECT SUM(rd.quantite) FROM retours_details rd WHERE rd.id_produit = p.id), 0) - COALESCE((SELECT SUM(fd.quantite) FROM reformes_details fd WHERE fd.id_produit = p.id AND fd.id_bureau IS NULL), 0)) AS balance\n"
    u"      FROM produits p JOIN categories c ON c.id = p.id_categorie LEFT JOIN unites u ON u.id = p.id_unite\n"
    u"     ORDER BY p.id DESC\n"
    u"  ";

TEST(ProductsLoadStatement, SameRowsAsTheCorrelatedSubQueriesOnTheSmallSet)
{
    // Declared before the database that refers to it, so that it is destroyed after it.
    const std::unique_ptr<Connection> connection = openDatabaseFile(invtest::smallDataSetFolder(), {});
    AppDatabase db(*connection, Session{});
    const TextRows expected = db.queryAll(kCorrelatedLoadSql);
    const TextRows rows = db.queryAll(kProductsLoadSql);
    ASSERT_FALSE(expected.isEmpty());
    // Sizes and columns stop the test when they differ, because the loop below reads both lists at
    // the same index and by the same names.
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_EQ(rows.first().columns(), expected.first().columns());
    // The set has what each part of the statement handles apart.
    const auto some = [&](QStringView sql) { return toNumber(db.queryScalar(sql)) > 0; };
    // Each of these cases must be present, or the comparison would prove less: office write-offs
    // must stay out of the sum, a product without purchases must show 0 and not a null, and one
    // without a unit must keep its row.
    EXPECT_TRUE(some(u"SELECT COUNT(*) FROM reformes_details WHERE id_bureau IS NOT NULL"));
    EXPECT_TRUE(some(u"SELECT COUNT(*) FROM produits WHERE id NOT IN (SELECT id_produit FROM achats_details)"));
    EXPECT_TRUE(some(u"SELECT COUNT(*) FROM produits WHERE id_unite IS NULL"));

    const QStringList computed{q("achats"), q("decharges"), q("retours"), q("reformes"), q("balance")};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        for (const QString &column : rows[i].columns()) {
            if (computed.contains(column)) {
                const double old = toNumber(expected[i].get(column));
                // The older statement gives raw sums, so they are rounded here before the
                // comparison: 0.30000000000000004 times 1e6, rounded and divided back, is 0.3.
                // EXPECT_DOUBLE_EQ allows for the last bits of that division.
                EXPECT_DOUBLE_EQ(toNumber(rows[i].get(column)), std::round(old * 1e6) / 1e6) << column.toStdString();
            } else {
                // Columns that are merely read, not computed, must be equal as they stand, without
                // rounding.
                EXPECT_EQ(rows[i].get(column), expected[i].get(column)) << column.toStdString();
            }
        }
    }
}

TEST_F(ProductsTest, FormInitialValues)
{
    const FormValues add = productAddDefaults(db);
    EXPECT_TRUE(QRegularExpression(q("^PRD-[0-9A-F]{6}$")).match(add.value(q("code"))).hasMatch());
    EXPECT_EQ(add.value(q("type")), q("inventoree"));
    // The code and the type are the two values proposed; the other fields are absent from the map
    // rather than present and empty.
    EXPECT_EQ(add.size(), 2);

    const qint64 id = insertOk(form("E1", "consommable", "1200", "1234,5"));
    const TextRows rows = loadProducts(db);
    const FormValues edit = productEditValues(rows[0]);
    EXPECT_EQ(edit.value(q("id")), QString::number(id));
    EXPECT_EQ(edit.value(q("code")), q("E1"));
    // The stored 1200.0 goes back into the form without decimals and the price with a comma, as a
    // user would type them.
    EXPECT_EQ(edit.value(q("stock_initial")), q("1200"));
    EXPECT_EQ(edit.value(q("prix_achat")), q("1234,5"));
    EXPECT_EQ(edit.value(q("peremption_stock_initial")), q("")); // missing values are ""
    EXPECT_EQ(edit.value(q("id_unite")), QString::number(unit));
    // The values are taken from the whole list row, so the computed expiry state comes along
    // although it is not a field that form() fills in.
    EXPECT_TRUE(edit.contains(q("peremption")));
}

} // namespace
