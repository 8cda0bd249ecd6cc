// The data-set generator (tools/generator): the small set, checked with the
// project's own functions — no negative balance or office quantity, lots
// consistent with the balances, inventory numbers and item histories that
// follow the numbering and item-state rules — and its determinism.

#include "support/testsupport.h"

#include "data/schema.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/journal.h"
#include "core/formatting.h"
#include "generator.h"
#include "stock/movements/availability.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/stocklots.h"
#include "stock/products/products.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace inv;

namespace {

// Reads the bytes as UTF-8, so table names held as const char pointers and the program path from
// the build macro go through the same helper as literals.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Size and admin password are fixed here, so two sets differ only by folder and seed, and a
// difference between their dumps comes from the seed.
invgen::GeneratorSummary generate(const QString &folder, std::uint64_t seed)
{
    invgen::GeneratorOptions options;
    options.size = invgen::DataSetSize::Small;
    options.seed = seed;
    options.folder = folder;
    options.adminPassword = q("mot-de-passe-essai");
    return invgen::generateDataSet(options);
}

// Every data table, row after row, as text (accounts left out: their
// password hash is salted at random).
QByteArray dump(AppDatabase &db)
{
    // The list is kept by hand: a table added to the schema stays outside the comparison until it
    // is named here. The journal is not listed either, so two dumps can be equal while their
    // journals differ.
    static const char *const kTables[] = {
        "etablissement", "categories", "unites", "services", "bureaux", "fournisseurs", "produits",
        "achats", "achats_details", "decharges", "decharges_details", "retours", "retours_details",
        "reformes", "reformes_details", "inventaire", "inventaire_etat", "compteurs_inventaire", "parametres"};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The table name goes into the hash first, so the same row found in another table gives
    // another result, and an empty table still leaves its mark.
    for (const char *table : kTables) {
        hash.addData(QByteArray(table));
        // Without the ORDER BY, SQLite would be free to return the rows in another order and equal
        // data could hash differently. SELECT * takes in new columns with no change here.
        for (const TextRow &row : db.queryAll(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table)
                                              + QStringLiteral(" ORDER BY rowid"))) {
            // The separator after each value keeps the field borders in the hash: "ab", "c" and
            // "a", "bc" would otherwise feed the same bytes. A NULL gets its own marker, so it is
            // not taken for an empty text.
            for (const auto &value : row.values())
                hash.addData((value.value_or(q("<NULL>")) + u'\x1f').toUtf8());
            hash.addData(QByteArray("\n"));
        }
    }
    // Hexadecimal, so that a failed comparison prints something readable.
    return hash.result().toHex();
}

// One generated set serves the whole suite, because generating it for each test would repeat the
// slowest step. GoogleTest builds a new fixture object, and so a new AppDatabase, for each test,
// but all of them share one connection and one file: a test that changed rows would change what
// the later ones see.
class GeneratedSmallSet : public testing::Test
{
protected:
    // The order matters: the folder must exist before the generator writes into it, and the file
    // must be complete before it is opened. Seed 7 is repeated by the determinism test and by the
    // program test.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_summary = new invgen::GeneratorSummary(generate(s_dir->path(), 7));
        // release() takes the connection out of its owning pointer; from here on TearDownTestSuite
        // is responsible for deleting it.
        s_connection = openDatabaseFile(s_dir->path(), {}).release();
    }
    // Runs in the reverse order of the set-up: the connection closes the database file before
    // QTemporaryDir removes the folder that holds it.
    static void TearDownTestSuite()
    {
        delete s_connection;
        delete s_summary;
        delete s_dir;
    }

    // Initialised from the shared connection, which is set by then, since SetUpTestSuite runs
    // before the first fixture object is built.
    AppDatabase db{*s_connection, Session{}};

    static QTemporaryDir *s_dir;
    static invgen::GeneratorSummary *s_summary;
    static Connection *s_connection;
};

// The three pointers stay null until SetUpTestSuite. Building the objects during static
// initialisation would run the generator before main has set the temporary home.
QTemporaryDir *GeneratedSmallSet::s_dir = nullptr;
invgen::GeneratorSummary *GeneratedSmallSet::s_summary = nullptr;
Connection *GeneratedSmallSet::s_connection = nullptr;

// Tables whose size the profile fixes are compared exactly; those that grow out of other rows,
// such as the inventory numbers and their states, need only be filled.
TEST_F(GeneratedSmallSet, SizesOfTheSmallProfile)
{
    const invgen::Profile profile = invgen::profileFor(invgen::DataSetSize::Small);
    const auto &rows = s_summary->rows;
    // at() throws for a table missing from the summary, so a misspelt name fails the test instead
    // of reading as a count of 0.
    EXPECT_EQ(rows.at(q("produits")), profile.products);
    EXPECT_EQ(rows.at(q("bureaux")), profile.offices);
    EXPECT_EQ(rows.at(q("achats_details")), profile.purchaseLines);
    EXPECT_EQ(rows.at(q("decharges_details")), profile.handOverLines);
    EXPECT_EQ(rows.at(q("retours_details")), profile.returnLines);
    EXPECT_EQ(rows.at(q("reformes_details")), profile.writeOffLines);
    EXPECT_GT(rows.at(q("inventaire")), 0);
    EXPECT_GT(rows.at(q("inventaire_etat")), 0);
    EXPECT_GT(rows.at(q("compteurs_inventaire")), 0);
    EXPECT_EQ(db.queryScalar(u"PRAGMA user_version"), QString::number(schemaVersion()));
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM utilisateurs WHERE username = 'admin' AND changer_mdp = 1"), q("1"));
    EXPECT_EQ(db.queryScalar(u"PRAGMA foreign_key_check"), std::nullopt);
}

// Each query looks for one case that a screen or a rule treats apart. A change to the generator
// that makes a case too rare for seed 7 shows up here as a count of 0.
TEST_F(GeneratedSmallSet, HasTheVarietyTheScreensNeed)
{
    // The optional is dereferenced unchecked, which holds because SELECT COUNT(*) gives a row even
    // when nothing matches. Do not pass this helper a query that may return no row.
    auto count = [&](QStringView sql) { return db.queryScalar(sql)->toLongLong(); };
    EXPECT_GT(count(u"SELECT COUNT(*) FROM produits WHERE type = 'consommable'"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM produits WHERE type = 'inventoree'"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM produits WHERE stock_initial > 0"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM produits WHERE peremption_stock_initial IS NOT NULL"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM achats_details WHERE date_peremption IS NOT NULL"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM reformes WHERE motif = 'peremption'"), 0);
    // Write-off lines come in three shapes, checked one after the other: tied to a purchase line,
    // tied to an office, or tied to neither.
    EXPECT_GT(count(u"SELECT COUNT(*) FROM reformes_details WHERE id_achats_details IS NOT NULL"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM reformes_details WHERE id_bureau IS NOT NULL"), 0);
    EXPECT_GT(count(u"SELECT COUNT(*) FROM reformes_details WHERE id_bureau IS NULL AND id_achats_details IS NULL"), 0);
    // Some durable lots still wait for their numbers.
    EXPECT_GT(count(u"SELECT COUNT(*) FROM achats_details ad JOIN produits p ON p.id = ad.id_produit "
                    u"WHERE p.type = 'inventoree' AND NOT EXISTS (SELECT 1 FROM inventaire i WHERE i.id_achats_details = ad.id)"),
              0);
    // Voucher numbers follow the proposal's form.
    EXPECT_EQ(db.queryScalar(u"SELECT MIN(num_achat) FROM achats"), q("BA-00001"));
    // MIN compares texts. The zero padding makes that order follow the numbers: DCH-00002 sorts
    // before DCH-00010, where DCH-2 would sort after DCH-10.
    EXPECT_EQ(db.queryScalar(u"SELECT MIN(num_decharge) FROM decharges"), q("DCH-00001"));
}

// Computes each product's balance in three ways, from the products page, from productBalance and
// from the sum of its lots, and requires them to agree.
TEST_F(GeneratedSmallSet, NoNegativeBalanceAndLotsConsistent)
{
    const TextRows products = loadProducts(db);
    // Stops the test on a wrong size, because the loops below would pass without checking anything
    // on an empty list. The 300 is written out, so a new product count in the small profile has to
    // be repeated here.
    ASSERT_EQ(products.size(), 300);
    std::map<qint64, double> balance;
    for (const TextRow &row : products) {
        const qint64 id = row[u"id"].toLongLong();
        balance[id] = toNumber(row.get(u"balance"));
        EXPECT_GE(balance[id], 0.0) << row[u"code"].toStdString();
    }
    // The products page's balance is productBalance's.
    for (const auto &[id, value] : balance)
        EXPECT_DOUBLE_EQ(productBalance(db, id), value);

    // Lots: each within 0 and its quantity, adding up to the balance.
    std::map<qint64, double> remaining;
    for (const StockLot &lot : listStockLots(db)) {
        EXPECT_GE(lot.remaining, 0.0);
        EXPECT_LE(lot.remaining, lot.quantity);
        // operator[] starts a product at 0, so its lots simply add up.
        remaining[lot.productId] += lot.remaining;
    }
    // A product without lots reads as 0 here, which is right only if its balance is 0 too. The
    // tolerance absorbs the rounding of added doubles: 0.1 + 0.2 is not exactly 0.3.
    for (const auto &[id, value] : balance)
        EXPECT_NEAR(remaining[id], value, 1e-9) << "product " << id;
}

// Compares field by field, quantities exactly, so both ways of building a lot must arrive at the
// same doubles. A field added to StockLot goes unchecked until it is added here.
bool sameLot(const StockLot &a, const StockLot &b)
{
    return a.lineId == b.lineId && a.productId == b.productId && a.code == b.code && a.name == b.name
           && a.unit == b.unit && a.voucherNumber == b.voucherNumber && a.date == b.date
           && a.expiry == b.expiry && a.quantity == b.quantity && a.remaining == b.remaining;
}

// Each function has two overloads, one that works on a list of lots already loaded and one that
// asks the database. The first, fed with the full list, serves as the reference for the second.
TEST_F(GeneratedSmallSet, NearestExpiryAndDatedLotsAgreeWithTheFullLotList)
{
    const QList<StockLot> all = listStockLots(db);
    const QHash<qint64, StockLot> expected = nearestExpiryByProduct(all);
    const QHash<qint64, StockLot> nearest = nearestExpiryByProduct(db);
    // Two empty answers would agree with each other, so the reference must hold something. With
    // equal sizes, finding each expected key is enough to prove that the database overload
    // returned no extra product.
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(nearest.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_TRUE(sameLot(nearest.value(it.key()), it.value())) << "product " << it.key();

    // The dated lots are compared by position, so their order has to match as well as their
    // content. The size is asserted first because the loop indexes both lists.
    const QList<StockLot> dated = datedLotsInStock(db);
    const QList<StockLot> datedExpected = datedLotsInStock(all);
    ASSERT_EQ(dated.size(), datedExpected.size());
    for (qsizetype i = 0; i < dated.size(); ++i)
        EXPECT_TRUE(sameLot(dated[i], datedExpected[i])) << "position " << i;
}

TEST_F(GeneratedSmallSet, NoNegativeOfficeQuantityAndTheRecheckPasses)
{
    QList<qint64> productIds;
    for (const TextRow &row : db.queryAll(u"SELECT id FROM produits ORDER BY id"))
        productIds.append(row[u"id"].toLongLong());
    // The pairs come from hand-overs alone. The query on returns further down shows that no return
    // concerns another pair; otherwise its negative quantity would go unseen by this loop.
    QList<ProductOffice> pairs;
    for (const TextRow &row : db.queryAll(u"SELECT DISTINCT dd.id_produit, d.id_bureau FROM decharges_details dd "
                                          u"JOIN decharges d ON d.id = dd.id_decharge ORDER BY 1, 2"))
        pairs.append({row[u"id_produit"].toLongLong(), row[u"id_bureau"].toLongLong()});
    ASSERT_FALSE(pairs.isEmpty());
    for (const ProductOffice &pair : pairs)
        EXPECT_GE(officeQuantity(db, pair.productId, pair.officeId), 0.0);
    // Every office movement concerns a pair that received a hand-over.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM retours_details rd JOIN retours r ON r.id = rd.id_retour "
                             u"WHERE NOT EXISTS (SELECT 1 FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge "
                             u"WHERE dd.id_produit = rd.id_produit AND d.id_bureau = r.id_bureau)"),
              q("0"));
    // All products and pairs go through one call inside a transaction; the expectation is that no
    // exception leaves it.
    EXPECT_NO_THROW(db.inTransaction([&](AppDatabase &t) { recheckAvailability(t, productIds, pairs); }));
}

TEST_F(GeneratedSmallSet, InventoryNumbersFollowTheCounters)
{
    // Only durable products are numbered, never twice in a category.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM inventaire i JOIN produits p ON p.id = i.id_produit "
                             u"WHERE p.type <> 'inventoree'"),
              q("0"));
    // The inner query keeps each category and number pair that occurs more than once, and the
    // outer one counts those pairs. The same number in two categories is allowed.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM (SELECT p.id_categorie, i.inventaire FROM inventaire i "
                             u"JOIN produits p ON p.id = i.id_produit GROUP BY 1, 2 HAVING COUNT(*) > 1)"),
              q("0"));
    // Each counter is the highest number of its category; numbers run from 1 without gaps.
    for (const TextRow &row : db.queryAll(
             u"SELECT c.id, COALESCE(k.dernier, 0) AS dernier, "
             u"(SELECT MAX(i.inventaire) FROM inventaire i JOIN produits p ON p.id = i.id_produit WHERE p.id_categorie = c.id) AS plus_haut, "
             u"(SELECT COUNT(*) FROM inventaire i JOIN produits p ON p.id = i.id_produit WHERE p.id_categorie = c.id) AS nombre "
             u"FROM categories c LEFT JOIN compteurs_inventaire k ON k.id_categorie = c.id")) {
        // A category without numbers has no counter row, read as 0 through COALESCE, and no MAX,
        // which must read as 0 too.
        EXPECT_EQ(row[u"dernier"].toLongLong(), row[u"plus_haut"].toLongLong()) << "category " << row[u"id"].toStdString();
        // With numbers that start at 1 and never repeat, highest equal to count means no gap: 1,
        // 2, 4 has highest 4 but count 3. This relies on the uniqueness query above, since 1, 2,
        // 2, 4 would pass here.
        EXPECT_EQ(row[u"dernier"].toLongLong(), row[u"nombre"].toLongLong());
    }
    // Never more numbers than units in a lot.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM achats_details ad WHERE "
                             u"(SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id) > ad.quantite"),
              q("0"));
    // Items without a purchase line are held against the product's opening stock instead of a lot
    // quantity.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM produits p WHERE (SELECT COUNT(*) FROM inventaire i "
                             u"WHERE i.id_produit = p.id AND i.id_achats_details IS NULL) > p.stock_initial"),
              q("0"));
    // Numbered lots hold durable, whole quantities.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM achats_details ad JOIN produits p ON p.id = ad.id_produit "
                             u"WHERE p.type = 'inventoree' AND ad.quantite <> CAST(ad.quantite AS INTEGER)"),
              q("0"));
}

TEST_F(GeneratedSmallSet, ItemHistoriesFollowTheStateRules)
{
    // Replay every attachment in order: where each item is (0 = the store,
    // an office id, -1 = written off).
    std::map<qint64, qint64> where;
    // Filled from the item table, not from the events, so items that never moved are counted in
    // the store at the end.
    std::map<qint64, qint64> productOf;
    for (const TextRow &row : db.queryAll(u"SELECT id, id_produit FROM inventaire"))
        productOf[row[u"id"].toLongLong()] = row[u"id_produit"].toLongLong();
    // The CASE finds the office through the voucher the event points to; for other states it gives
    // NULL. The order by event id is the order of the replay.
    const TextRows events = db.queryAll(
        u"SELECT e.id_inventaire, e.etat, e.id_action, "
        u"CASE e.etat WHEN 'decharge' THEN (SELECT id_bureau FROM decharges WHERE id = e.id_action) "
        u"WHEN 'retour' THEN (SELECT id_bureau FROM retours WHERE id = e.id_action) END AS bureau "
        u"FROM inventaire_etat e ORDER BY e.id");
    ASSERT_FALSE(events.isEmpty());
    // For example, a hand-over to office 5 sets the place to 5, a return from 5 sets it back to 0,
    // and a return from 7 would stop the test. The checks assert rather than expect, since each
    // step builds on the place left by the one before.
    for (const TextRow &e : events) {
        const qint64 item = e[u"id_inventaire"].toLongLong();
        const qint64 at = where.count(item) ? where[item] : 0;
        const QString state = e[u"etat"];
        if (state == u"decharge") {
            ASSERT_EQ(at, 0) << "hand-over of an item not in the store";
            where[item] = e[u"bureau"].toLongLong();
        } else if (state == u"retour") {
            ASSERT_EQ(at, e[u"bureau"].toLongLong()) << "return from another office";
            where[item] = 0;
        } else {
            // Any state other than the two above is taken as a write-off. After it the place is
            // -1, which matches neither the store nor an office id, so any later event of the item
            // fails.
            ASSERT_NE(at, -1) << "item written off twice";
            // The write-off has a line for this product at the item's place.
            const auto line = db.queryScalar(
                u"SELECT COUNT(*) FROM reformes_details WHERE id_reforme = :v AND id_produit = :p AND id_bureau IS :b",
                {{q("v"), e[u"id_action"].toLongLong()},
                 {q("p"), productOf[item]},
                 {q("b"), at > 0 ? QVariant(at) : QVariant()}});
            // The query uses IS because = never matches NULL, and an item in the store is looked
            // up with a NULL office.
            ASSERT_NE(line, q("0"));
            where[item] = -1;
        }
    }
    // Items at a place never outnumber the quantity there.
    std::map<qint64, double> inStore;
    std::map<std::pair<qint64, qint64>, double> inOffice;
    // Written-off items have place -1 and enter neither map.
    for (const auto &[item, product] : productOf) {
        const qint64 at = where.count(item) ? where[item] : 0;
        if (at == 0)
            inStore[product] += 1;
        else if (at > 0)
            inOffice[{product, at}] += 1;
    }
    // At most, not equal: units that have no number yet are part of the quantity but not of the
    // item count.
    for (const auto &[product, items] : inStore)
        EXPECT_LE(items, productBalance(db, product)) << "product " << product;
    for (const auto &[pair, items] : inOffice)
        EXPECT_LE(items, officeQuantity(db, pair.first, pair.second));
    // No line has more attached items than its quantity.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM decharges_details dd WHERE (SELECT COUNT(*) FROM inventaire_etat e "
                             u"JOIN inventaire i ON i.id = e.id_inventaire WHERE e.etat = 'decharge' AND e.id_action = dd.id_decharge "
                             u"AND i.id_produit = dd.id_produit) > dd.quantite"),
              q("0"));
    // An event points to a voucher, not to a line, so its items are matched to the line by voucher
    // and product together.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM retours_details rd WHERE (SELECT COUNT(*) FROM inventaire_etat e "
                             u"JOIN inventaire i ON i.id = e.id_inventaire WHERE e.etat = 'retour' AND e.id_action = rd.id_retour "
                             u"AND i.id_produit = rd.id_produit) > rd.quantite"),
              q("0"));
}

// The journal the program would have written: an entry for each voucher,
// naming it, with its lines; numbering and logins beside them; a chain
// the program's own check finds intact.
TEST_F(GeneratedSmallSet, TheJournalNamesEveryVoucherInAnIntactChain)
{
    struct Vouchers
    {
        const char *table;
        const char *number;
    };
    const Vouchers kinds[] = {{"achats", "num_achat"}, {"decharges", "num_decharge"}, {"retours", "num_retour"},
                              {"reformes", "num_reforme"}};
    // Counts the vouchers that lack a matching creation entry, so 0 is the passing answer. Table
    // and column names are joined into the text because SQL cannot bind identifiers; they come
    // from the constants above. The LIKE pattern expects the key "lignes" directly followed by its
    // colon, so a journal written with a space between them would fail.
    for (const Vouchers &kind : kinds) {
        const QString table = q(kind.table);
        const QString missing = db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" v WHERE NOT EXISTS "
                                               "(SELECT 1 FROM journal j WHERE j.table_cible = '") + table
                                               + QStringLiteral("' AND j.id_cible = v.id AND j.action = 'creation' AND j.libelle = v.")
                                               + q(kind.number) + QStringLiteral(" AND j.apres LIKE '%\"lignes\":%')"))
                                    .value_or(QString());
        EXPECT_EQ(missing, q("0")) << kind.table;
    }
    EXPECT_GT(db.queryScalar(u"SELECT COUNT(*) FROM journal WHERE action = 'numerotation'").value_or(QString()).toInt(), 0);
    EXPECT_GT(db.queryScalar(u"SELECT COUNT(*) FROM journal WHERE action = 'connexion'").value_or(QString()).toInt(), 0);
    const JournalCheck check = verifyJournal(db);
    EXPECT_TRUE(check.intact()) << check.brokenAt.value_or(0);
    // Ties the length of the checked chain to what the generator reported, so a shorter journal
    // shows even if the entries left in it still link up.
    EXPECT_EQ(check.entries, s_summary->rows.at(q("journal")));
}

// The shared set is itself the first run with seed 7, so two more runs are enough: one that must
// match it and one that must not.
TEST_F(GeneratedSmallSet, SameSeedSameDataOtherSeedOtherData)
{
    const QByteArray first = dump(db);
    QTemporaryDir again;
    generate(again.path(), 7);
    QTemporaryDir other;
    generate(other.path(), 8);
    {
        auto connection = openDatabaseFile(again.path(), {});
        AppDatabase second(*connection, Session{});
        EXPECT_EQ(dump(second), first);
    }
    {
        auto connection = openDatabaseFile(other.path(), {});
        AppDatabase third(*connection, Session{});
        EXPECT_NE(dump(third), first);
    }
}

// Runs the built program as a separate process, with no shared fixture, and reads its result from
// the exit code, the output and the file.
TEST(GeneratorProgram, WritesTheSameSetAsTheLibraryAndRefusesBadUse)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(q("jeu"));
    QProcess program;
    // The password differs from the one in generate(), yet the dumps can still be equal because
    // accounts are left out of them.
    program.start(q(INVENTAIRE_GENERATOR_PATH),
                  {q("--size"), q("small"), q("--seed"), q("7"), q("--out"), out, q("--admin-password"), q("essai")});
    // Asserted, since the exit code means nothing before the process has ended.
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().contains("produits"));

    QTemporaryDir reference;
    generate(reference.path(), 7);
    {
        // The block closes both files before the program is started again on the same folder.
        auto made = openDatabaseFile(out, {});
        auto expected = openDatabaseFile(reference.path(), {});
        AppDatabase a(*made, Session{});
        AppDatabase b(*expected, Session{});
        EXPECT_EQ(dump(a), dump(b));
    }

    // An existing file is never overwritten; a bad size is a usage error.
    program.start(q(INVENTAIRE_GENERATOR_PATH),
                  {q("--size"), q("small"), q("--seed"), q("7"), q("--out"), out, q("--admin-password"), q("essai")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    // "moyen" is not an accepted size. Exit code 2 for bad usage is distinct from the 1 given when
    // the target already exists.
    program.start(q(INVENTAIRE_GENERATOR_PATH), {q("--size"), q("moyen"), q("--out"), out});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
}

} // namespace
