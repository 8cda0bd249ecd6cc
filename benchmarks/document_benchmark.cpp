// How long the printed documents take to build (layout and PDF writing in
// memory) and how large they are: a 2,000-row office inventory and a
// product sheet with 5,000 movements, in French and in Arabic. Runs on the
// offscreen platform with the fonts of the build's data folder; the data
// are made here, not read from SQLite.

#include "core/appcontext.h"
#include "documents/documentbuilder.h"
#include "documents/layouts.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inv;

namespace {

DocumentContext documentContext(bool arabic)
{
    QString error;
    const Establishment establishment =
        arabic ? Establishment{QStringLiteral("مديرية الإدارة والوسائل"), QStringLiteral("وزارة المالية"),
                               QStringLiteral("شارع الاستقلال، الجزائر")}
               : Establishment{QStringLiteral("Direction des moyens généraux"), QStringLiteral("Ministère des Finances"),
                               QStringLiteral("12 boulevard de la Soummam, Oran")};
    const std::optional<DocumentContext> context =
        DocumentBuilder::prepareDocument(arabic ? QStringLiteral("ar") : QStringLiteral("fr"), establishment, &error);
    // qFatal ends the program, so the dereference below has a value.
    if (!context)
        qFatal("%s", qUtf8Printable(error));
    return *context;
}

OfficeInventory officeInventory(int rows)
{
    OfficeInventory inventory{QStringLiteral("Bureau 104"), QStringLiteral("Comptabilité"), {}};
    for (int i = 1; i <= rows; ++i) {
        // The code is the row number in six upper-case hexadecimal digits: row 2000 gives
        // "PRD-0007D0". Quantities cycle from 1 to 9, and each fourth row also carries two
        // inventory numbers, as in "4/INF/2025, 5/INF/2025" for row 4, which gives the layout
        // longer cells to fit.
        inventory.holdings.append({QStringLiteral("PRD-%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(),
                                   QStringLiteral("Article de bureau n°%1").arg(i), QStringLiteral("Pièce"),
                                   QString::number(i % 9 + 1),
                                   i % 4 == 0 ? QStringLiteral("%1/INF/2025, %2/INF/2025").arg(i).arg(i + 1) : QString(),
                                   i % 4 == 0 ? 2 : 0});
    }
    return inventory;
}

ProductSheet productSheet(int movements)
{
    ProductSheet sheet;
    sheet.code = QStringLiteral("PRD-00C3D4");
    sheet.name = QStringLiteral("Ramette papier A4 80 g");
    sheet.type = QStringLiteral("consommable");
    sheet.category = QStringLiteral("Papeterie");
    sheet.unit = QStringLiteral("Rame");
    sheet.price = QStringLiteral("650.0");
    double balance = 0;
    for (int i = 0; i < movements; ++i) {
        // One entry of 10 is followed by two exits of 3, so each group of three adds 4 and the
        // balance stays positive: 10, 7, 4, 14, 11, 8. After 5,000 movements it is 6,671.
        const bool in = i % 3 == 0;
        const double quantity = in ? 10 : 3;
        balance += in ? quantity : -quantity;
        // The year moves on every 1,000 movements and the month every 100; the day stops at 28, so
        // that it exists in each month. Movement 4999 is "DCH-04999" on 2022-02-16. The last value
        // is the amount at the sheet's price of 650: 6,500 for an entry, 1,950 for an exit.
        sheet.movements.append({in ? QStringLiteral("achat") : QStringLiteral("decharge"), i,
                                QStringLiteral("%1-%2").arg(in ? u"BA" : u"DCH").arg(i, 5, 10, QLatin1Char('0')),
                                QStringLiteral("20%1-%2-%3 10:00:00")
                                    .arg(18 + i / 1000)
                                    .arg(i / 100 % 12 + 1, 2, 10, QLatin1Char('0'))
                                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                                quantity, in ? QStringLiteral("Papeterie El Nour") : QStringLiteral("Bureau 12 - Finances"),
                                in ? quantity : -quantity, balance, quantity * 650});
    }
    sheet.finalBalance = balance;
    return sheet;
}

void report(benchmark::State &state, const QByteArray &pdf)
{
    // The size is that of the last document built, in units of 1,024 bytes.
    state.counters["pdf_kB"] = double(pdf.size()) / 1024.0;
}

void BM_OfficeInventory(benchmark::State &state)
{
    // The context and the rows are made before the loop, so the timing covers the building of the
    // document alone.
    const DocumentContext context = documentContext(state.range(1) != 0);
    const OfficeInventory inventory = officeInventory(int(state.range(0)));
    QByteArray pdf;
    for (auto _ : state) {
        pdf = DocumentBuilder::buildDocument(
            context, [&](const DocumentContext &document) { return officeInventoryContent(document, inventory); });
        // Keeps the compiler from treating the result as unused.
        benchmark::DoNotOptimize(pdf.data());
    }
    report(state, pdf);
}
// Each Args pair is a benchmark of its own, rows first and then the language (0 French, 1 Arabic),
// run for at least two seconds of wall-clock time.
BENCHMARK(BM_OfficeInventory)->ArgNames({"rows", "arabic"})->Args({2000, 0})->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ProductSheet(benchmark::State &state)
{
    const DocumentContext context = documentContext(state.range(1) != 0);
    const ProductSheet sheet = productSheet(int(state.range(0)));
    QByteArray pdf;
    for (auto _ : state) {
        // The sheet is captured by reference and shared by all iterations, so the content function
        // has to leave it unchanged.
        pdf = DocumentBuilder::buildDocument(
            context, [&](const DocumentContext &document) { return productSheetContent(document, sheet); });
        benchmark::DoNotOptimize(pdf.data());
    }
    report(state, pdf);
}
// The first argument is the number of movements here, the second the language as above.
BENCHMARK(BM_ProductSheet)->ArgNames({"movements", "arabic"})->Args({5000, 0})->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throwaway home keeps the run apart from the user's own settings and caches. Declared
    // before the application, it is deleted after it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // QApplication takes Qt's own options out of argc and argv, so Google Benchmark does not
    // report them as unrecognized below.
    QApplication app(argc, argv);
    // Set before the benchmarks run, since each of them prepares its document context when it
    // starts.
    appContext().dataDirectory = QStringLiteral(INVENTAIRE_BENCH_DATA_DIR);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
