// How long a generic list page takes to show 10,000 rows (from the reload
// to the table filled and painted) and to filter them by a search term;
// how long the search picker's suggestions take to follow a keystroke
// over 20,000 options; how long a list of 416,000 rows (the size of the
// large set's inventory register) takes to export to .xlsx and .csv.
// Runs on the offscreen platform with the database worker on a temporary
// folder; the rows come from the configuration, not from SQLite.

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "common/exportbutton.h"
#include "common/searchpicker.h"
#include "core/formatting.h"
#include "core/appcontext.h"
#include "core/session.h"
#include "data/database.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace inv;

namespace {

constexpr int kRows = 10000;

TextRows supplierLikeRows(int count)
{
    auto columns = std::make_shared<const QStringList>(QStringList{
        QStringLiteral("id"), QStringLiteral("nom"), QStringLiteral("adresse"), QStringLiteral("telephone"),
        QStringLiteral("created_at")});
    TextRows rows;
    rows.reserve(count);
    for (int i = count; i >= 1; --i) {
        rows.append(TextRow(columns, {QString::number(i), QStringLiteral("Fournisseur %1").arg(i),
                                      QStringLiteral("%1 rue des Oliviers, Oran").arg(i % 300),
                                      QStringLiteral("0555 %1").arg(i, 6, 10, QLatin1Char('0')),
                                      QStringLiteral("2026-%1-%2 10:%3:00")
                                          .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                          .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                          .arg(i % 60, 2, 10, QLatin1Char('0'))}));
    }
    return rows;
}

EntityListConfig benchConfig(int rowCount = kRows)
{
    EntityListConfig c;
    c.pageKey = QStringLiteral("fournisseurs");
    c.titleKey = QStringLiteral("fournisseurs_titre");
    c.searchHintKey = QStringLiteral("fournisseurs_recherche");
    c.addLabelKey = QStringLiteral("ajouter");
    c.emptyKey = QStringLiteral("liste_vide");
    auto field = [](const char16_t *name) {
        const QString key = QString::fromUtf16(name);
        return [key](const TextRow &row) { return row[key]; };
    };
    c.columns = {ListColumn{QStringLiteral("col_nom"), field(u"nom"), false, std::nullopt, false},
                 ListColumn{QStringLiteral("col_adresse"), field(u"adresse"), false, std::nullopt, false},
                 ListColumn{QStringLiteral("col_telephone"), field(u"telephone"), true, std::nullopt, false},
                 ListColumn{QStringLiteral("col_creation"),
                            [](const TextRow &row) { return displayTimestamp(row.get(u"created_at")); }, true,
                            std::nullopt, false}};
    const TextRows rows = supplierLikeRows(rowCount);
    c.load = [rows](AppDatabase &) { return rows; };
    c.formFields = [](AppDatabase &) { return FormFields{}; };
    c.rowLabel = [](const TextRow &row) { return row[u"nom"]; };
    return c;
}

// A shown window holding one list page whose first load is done.
struct Fixture
{
    int rowCount;
    std::unique_ptr<QWidget> window;
    EntityListPage *page = nullptr;

    explicit Fixture(int rowCount = kRows) : rowCount(rowCount)
    {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        new QVBoxLayout(window.get());
        window->show();
        open();
    }
    // A new page in the window: built, read, filled and painted.
    void open()
    {
        delete page;
        page = new EntityListPage(benchConfig(rowCount), window.get());
        window->layout()->addWidget(page);
        waitLoaded();
    }
    void waitLoaded() const
    {
        while (page->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents(); // layout and paint
    }
    QLineEdit *search() const { return page->findChild<QLineEdit *>(QStringLiteral("gestion_recherche")); }
};

// Opening the page: from its creation (which starts the reading) to the
// table filled and painted.
void BM_OpenListPage(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state)
        f.open();
    if (f.page->table()->visibleRowCount() != kRows)
        state.SkipWithError("the table is not filled");
    state.counters["rows"] = f.page->table()->visibleRowCount();
}
BENCHMARK(BM_OpenListPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the list again (after a change): from reload() to the table
// filled and painted.
void BM_ReloadListPage(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        f.page->reload();
        f.waitLoaded();
    }
    if (f.page->table()->visibleRowCount() != kRows)
        state.SkipWithError("the table is not filled");
    state.counters["rows"] = f.page->table()->visibleRowCount();
}
BENCHMARK(BM_ReloadListPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Filters the full list by a term (arg 0: 1,112 rows match, 1: one row, 2:
// none), and back to every row (arg 3: clearing the search).
void BM_FilterListPage(benchmark::State &state)
{
    static const QString terms[] = {QStringLiteral("fournisseur 1"), QStringLiteral("Fournisseur 4242 "),
                                    QStringLiteral("introuvable")};
    Fixture f;
    const int which = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.search()->setText(which == 3 ? terms[0] : QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        f.search()->setText(which == 3 ? QString() : terms[which]);
        QCoreApplication::processEvents();
    }
    state.counters["rows_shown"] = f.page->table()->visibleRowCount();
}
BENCHMARK(BM_FilterListPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in a search picker over 20,000 products, from the key to
// the suggestions refreshed and painted. From the text before the key:
// arg 0: "" + "p", the list opens on the first 30; 1: "produit 1999" +
// "9", one match at the end of the list; 2: "zz" + "z", no match (the
// whole list read, the list closes); 3: "produit 1" + backspace, every
// option matches again.
void BM_PickerKeystroke(benchmark::State &state)
{
    constexpr int kOptions = 20000;
    struct Step
    {
        QString before;
        int key;
        QString typed;
    };
    static const Step steps[] = {{QString(), Qt::Key_P, QStringLiteral("p")},
                                 {QStringLiteral("produit 1999"), Qt::Key_9, QStringLiteral("9")},
                                 {QStringLiteral("zz"), Qt::Key_Z, QStringLiteral("z")},
                                 {QStringLiteral("produit 1"), Qt::Key_Backspace, QString()}};
    const Step &step = steps[state.range(0)];

    QStringList codes;
    QStringList names;
    QStringList searchTexts;
    for (int i = 1; i <= kOptions; ++i) {
        codes.append(QStringLiteral("P-%1").arg(i, 5, 10, QLatin1Char('0')));
        names.append(QStringLiteral("Produit %1 de bureau").arg(i));
        searchTexts.append(codes.last() + u' ' + names.last());
    }
    QWidget window;
    window.resize(900, 600);
    auto *layout = new QVBoxLayout(&window);
    SearchPickerConfig config;
    config.key = QStringLiteral("achat_produit");
    config.hintKey = QStringLiteral("achats_recherche_produit");
    config.optionText = [&](int i) {
        return PickerOptionText{isolateLtr(codes[i]) + QStringLiteral("  ") + names[i],
                                QStringLiteral("Balance : 12 pièce   Dernier prix : ") + formatAmount(250.5)};
    };
    config.matches = SearchPicker::containing(searchTexts);
    config.chosenText = [&](int i) { return codes[i] + QStringLiteral(" - ") + names[i]; };
    auto *picker = new SearchPicker(std::move(config), &window);
    picker->setOptionCount(kOptions);
    layout->addWidget(picker);
    layout->addStretch(1);
    window.show();
    picker->setFocus();
    QCoreApplication::processEvents();

    for (auto _ : state) {
        state.PauseTiming();
        picker->setText(step.before);
        picker->showList();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier, step.typed);
        QCoreApplication::sendEvent(picker, &press);
        QKeyEvent release(QEvent::KeyRelease, step.key, Qt::NoModifier, step.typed);
        QCoreApplication::sendEvent(picker, &release);
        QCoreApplication::processEvents(); // the list placed and painted
    }
    state.counters["suggestions"] = double(picker->suggestions().size());
}
BENCHMARK(BM_PickerKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Exporting every row of a 416,000-row list (id, name, address, telephone,
// date): from the start to the file complete under its name. /0 .xlsx,
// /1 .csv.
void BM_ExportList(benchmark::State &state)
{
    Fixture fixture(416000);
    QTemporaryDir dir;
    const QString path = dir.filePath(state.range(0) == 0 ? QStringLiteral("liste.xlsx") : QStringLiteral("liste.csv"));
    ExportButton *button = fixture.page->exportButton();
    button->setColumnKinds({ExportKind::Quantity, ExportKind::Text, ExportKind::Text, ExportKind::Text,
                            ExportKind::DateTime});
    for (auto _ : state) {
        QString error;
        QEventLoop loop; // idle while the file is written, as the application's loop is
        QMetaObject::Connection c = QObject::connect(button, &ExportButton::exportFinished, &loop,
                                                     [&](const QString &e) { error = e; loop.quit(); });
        button->exportTo(path);
        loop.exec();
        QObject::disconnect(c);
        if (!error.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["octets"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_ExportList)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    appContext().dataDirectory = QStringLiteral(INVENTAIRE_BENCH_DATA_DIR);
    QTemporaryDir folder;
    configureDatabase({folder.path(), [] { return std::optional<QString>(QStringLiteral("banc-essai")); }});
    startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    endSession();
    closeDatabase();
    DatabaseWorker::instance().drain();
    return 0;
}
