/*
 * Runs an export as a chain of steps: exportTo copies the headers and asks the database for the
 * establishment's name, readSlice copies the rows shown through the event loop, startWriting hands
 * them to a pool thread, and finish reports the result. m_run carries the state from exportTo to
 * finish, and while it is set a second export is refused. The interface and the writing thread
 * share only the two atomics of WriteState: progress comes back through one, cancellation goes out
 * through the other. Success, failure and cancelling all end in finish, which enables the button
 * again.
 */
#include "common/exportbutton.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/threadannotations.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace inv {

namespace {

// Larger slices hold up the interface thread longer; smaller ones take more turns of the event
// loop.
constexpr int kSliceRows = 20000;
// Compared with the error text in finish: this value shows no message, but exportFinished still
// carries it.
const QString kCancelled = QStringLiteral("cancelled");

// One chooser for all export buttons, made at first use.
ExportButton::PathChooser &pathChooser()
{
    static ExportButton::PathChooser chooser;
    return chooser;
}

// What the writing thread and the interface share.
struct WriteState
{
    std::atomic<qsizetype> written{0};
    std::atomic<bool> cancelled{false};
};

// Each run of characters that are neither letters nor digits becomes one underscore, so "Stock /
// Lots" gives "Stock_Lots", then an underscore, the date and the extension. This keeps slashes and
// colons of a title out of the file name.
QString suggestedName(const QString &title)
{
    QString name;
    for (QChar c : title) {
        if (c.isLetterOrNumber())
            name.append(c);
        else if (!name.endsWith(u'_'))
            name.append(u'_');
    }
    return name + u'_' + formatStoredDate(appNow()) + QStringLiteral(".xlsx");
}

} // namespace

// Lives from exportTo to finish. `columns` holds card column numbers, in the same order as the
// sheet's headers and kinds; `nextRow` counts rows as shown, not source rows. The sheet is moved
// out when writing starts, so only the other fields may be read after that.
struct ExportButton::Run
{
    ExportSheet sheet;
    QString path;
    QList<int> columns;
    int nextRow = 0;
    int rowCount = 0;
    std::shared_ptr<WriteState> state = std::make_shared<WriteState>();
    QTimer *poll = nullptr;
};

ExportButton::ExportButton(DataTableCard *card, const QString &titleKey, QWidget *parent)
    : QPushButton(parent), m_card(card), m_titleKey(titleKey)
{
    setObjectName(QStringLiteral("exporter"));
    setIcon(materialIcon(QStringLiteral("file_download"), QColor(0x4A, 0x55, 0x68)));
    setProperty("variant", QStringLiteral("outline"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &ExportButton::chooseAndExport);
    connect(&AppState::instance(), &AppState::languageChanged, this, &ExportButton::retranslate);
    retranslate();
}

ExportButton::~ExportButton()
{
    // The state is held by a shared pointer, so the writing thread can still read the flag once
    // the button is gone.
    if (m_run)
        m_run->state->cancelled = true; // the writing thread removes its file
}

void ExportButton::setColumnKinds(QList<ExportKind> kinds)
{
    m_kinds = std::move(kinds);
}

void ExportButton::setPathChooser(PathChooser chooser)
{
    pathChooser() = std::move(chooser);
}

void ExportButton::retranslate()
{
    setText(inv::tr(this, u"exporter"));
    setToolTip(inv::tr(this, u"export_aide"));
}

void ExportButton::chooseAndExport()
{
    if (m_run || !m_card)
        return;
    const QString suggested = suggestedName(inv::tr(this, m_titleKey));
    QString path;
    if (pathChooser()) {
        path = pathChooser()(this, suggested);
    } else {
        const QString xlsx = inv::tr(this, u"export_filtre_xlsx");
        const QString csv = inv::tr(this, u"export_filtre_csv");
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QString chosenFilter;
        path = QFileDialog::getSaveFileName(this, inv::tr(this, u"exporter"), QDir(folder).filePath(suggested),
                                            xlsx + QStringLiteral(";;") + csv, &chosenFilter);
        const QString suffix = QFileInfo(path).suffix().toLower();
        // A name without a known extension gets that of the chosen filter: "list.v2" becomes
        // "list.v2.csv" under the CSV filter, otherwise "list.v2.xlsx". A cancelled dialog leaves
        // the path empty, and nothing starts.
        if (!path.isEmpty() && suffix != u"xlsx" && suffix != u"csv")
            path += chosenFilter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    }
    if (!path.isEmpty())
        exportTo(path);
}

void ExportButton::exportTo(const QString &path)
{
    if (m_run || !m_card)
        return;
    m_run = std::make_unique<Run>();
    m_run->path = path;
    const QString language = languageOf(this);
    ExportSheet &sheet = m_run->sheet;
    sheet.title = inv::tr(this, m_titleKey);
    sheet.exportedAt = appNow();
    sheet.rightToLeft = textDirectionOf(language) == Qt::RightToLeft;

    const DataTableModel *model = m_card->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c == m_card->actionColumn() || m_card->view()->isColumnHidden(c))
            continue;
        m_run->columns.append(c);
        sheet.headers.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // Kinds are looked up by card column, not by position in the file: with column 0 hidden,
        // the first exported column takes kind 1.
        sheet.kinds.append(m_kinds.value(c, ExportKind::Text));
    }
    m_run->rowCount = model->rowCount();
    sheet.rows.reserve(m_run->rowCount);

    setEnabled(false);
    // The window owns the dialog and may delete it first, hence the checks of m_progress before
    // each later use.
    m_progress = new QProgressDialog(inv::tr(this, u"export_en_cours"), inv::tr(this, u"annuler"), 0, 100, window());
    m_progress->setObjectName(QStringLiteral("export_progression"));
    m_progress->setWindowTitle(inv::tr(this, u"exporter"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(400);
    // Left on, these two would reset and hide the dialog at 100, which can come before the file is
    // finished.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);

    dbCall(
        this, [](AppDatabase &db) { return readEstablishmentName(db); },
        [this](const DbOutcome<QString> &outcome) {
            // A failed read doesn't stop the export; the sheet just goes without the name.
            if (outcome.ok())
                m_run->sheet.establishment = outcome.value();
            readSlice();
        });
}

void ExportButton::readSlice()
{
    if (!m_card || (m_progress && m_progress->wasCanceled())) {
        finish(kCancelled);
        return;
    }
    const DataTableModel *model = m_card->model();
    Run &run = *m_run;
    const int end = std::min(run.rowCount, run.nextRow + kSliceRows);
    for (; run.nextRow < end; ++run.nextRow) {
        // The shown position is mapped to its source row, which is what keeps the screen's filter
        // and order.
        const TableRow &cells = model->row(model->sourceRow(run.nextRow));
        QStringList texts;
        texts.reserve(run.columns.size());
        for (int c : run.columns)
            texts.append(cells.value(c).text);
        run.sheet.rows.append(std::move(texts));
    }
    // Reading fills the first half of the bar: 50,000 rows take three slices and show 20, 40, then
    // 50.
    if (m_progress && run.rowCount > 0)
        m_progress->setValue(50 * run.nextRow / run.rowCount);
    // The zero timer returns to the event loop between slices, so painting and the cancel button
    // keep working. An empty table goes straight to writing.
    if (run.nextRow < run.rowCount)
        QTimer::singleShot(0, this, &ExportButton::readSlice);
    else
        startWriting();
}

void ExportButton::startWriting()
{
    Run &run = *m_run;
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    // Connected before setFuture so that a very quick write can't finish unnoticed. An empty
    // optional becomes the empty text that finish takes as success.
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        finish(watcher->result().value_or(QString()));
    });
    run.poll = new QTimer(this);
    // The writing thread can't touch widgets, so this timer passes the dialog's cancel to it and
    // shows its count: 25,000 of 50,000 rows written gives 75.
    connect(run.poll, &QTimer::timeout, this, [this] {
        if (!m_run)
            return;
        if (m_progress && m_progress->wasCanceled())
            m_run->state->cancelled = true;
        else if (m_progress && m_run->rowCount > 0)
            m_progress->setValue(50 + int(50 * m_run->state->written / m_run->rowCount));
    });
    run.poll->start(100);
    QThreadPool *pool = QThreadPool::globalInstance();
    watcher->setFuture(QtConcurrent::run(
        pool, handedOver([sheet = std::move(run.sheet), path = run.path, state = run.state]() -> std::optional<QString> {
            return writeSpreadsheet(sheet, path, [state](qsizetype written) {
                state->written = written;
                return !state->cancelled;
            });
        })));
}

void ExportButton::finish(const QString &error)
{
    const QString path = m_run ? m_run->path : QString();
    if (m_run && m_run->poll)
        m_run->poll->deleteLater();
    // Cleared before the signal below, so a slot may start another export at once; the path was
    // copied out first for the message.
    m_run.reset();
    if (m_progress)
        m_progress->deleteLater();
    setEnabled(true);
    if (error.isEmpty())
        showMessage(this, inv::tr(this, u"export_ok") + QDir::toNativeSeparators(path));
    else if (error != kCancelled)
        showMessage(this, inv::tr(this, u"export_erreur") + error, false);
    Q_EMIT exportFinished(error);
}

} // namespace inv
