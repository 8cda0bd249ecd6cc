// Benchmarks of the purchase voucher editor on the large data set:
//   - the editor's product list load (statement and text rows), beside the
//     bare execution of its statement (stepped to its end, no column read);
//     the load also measures the statement in turn with itself, pair after
//     pair, and reports the ratio of the two sums (`rapport_paires`);
//   - a 50-line voucher saved as the editor saves it (validation, then the
//     transaction with its writes and the re-check of 50 balances), on a
//     copy of the data set: the data set itself is never written.

#include "benchsupport.h"

#include "data/connection.h"
#include "stock/purchases/purchases.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace invbench;

void BM_PurchaseProductsStatementFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kPurchaseProductsSql});
}

void BM_PurchaseProductsLoad(benchmark::State &state)
{
    BareStatements floor({inv::kPurchaseProductsSql});
    inv::AppDatabase db = database();
    inv::TextRows previous;
    measureLoadBesideFloor(
        state, floor, [&] { previous = inv::loadPurchaseProducts(db); }, [&] { previous = {}; });
}

// A copy of the data set for the benchmarks that write.
class WritableCopy
{
public:
    WritableCopy()
    {
        const QString copy = m_dir.filePath(QStringLiteral("database.db"));
        if (!m_dir.isValid() || !QFile::copy(connection().path(), copy))
            return;
        m_connection = inv::Connection::open(copy, false);
    }
    inv::Connection *get() const { return m_connection.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<inv::Connection> m_connection;
};

void BM_PurchaseSave50Lines(benchmark::State &state)
{
    WritableCopy copy;
    if (!copy.get()) {
        state.SkipWithError("copie du jeu impossible");
        return;
    }
    inv::AppDatabase db(*copy.get(), inv::Session{});
    const std::optional<QString> supplier = db.queryScalar(u"SELECT MIN(id) FROM fournisseurs");
    inv::PurchaseVoucher voucher;
    voucher.date = QStringLiteral("2026-11-30 10:00:00");
    voucher.supplierId = supplier.value_or(QString()).toLongLong();
    // 50 products spread over the catalogue, durable and consumable alike.
    for (const inv::TextRow &row : db.queryAll(u"SELECT id, nom, type FROM produits WHERE id % 400 = 7 ORDER BY id LIMIT 50")) {
        inv::PurchaseLine line;
        line.productId = row[u"id"].toLongLong();
        line.productName = row[u"nom"];
        line.productType = row[u"type"];
        line.price = 125.5;
        line.quantity = 3;
        line.expiry = QStringLiteral("2027-06-30");
        voucher.lines.append(line);
    }
    int saved = 0;
    for (auto _ : state) {
        voucher.number = QStringLiteral("BA-BENCH-") + QString::number(++saved);
        const inv::ActionResult result = inv::savePurchase(db, voucher);
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.messageKey + result.detail));
            return;
        }
    }
    state.counters["lignes"] = double(voucher.lines.size());
}

BENCHMARK(BM_PurchaseProductsStatementFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PurchaseProductsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PurchaseSave50Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
