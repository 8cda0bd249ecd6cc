/*
 * Shows a configured list as a searchable table with add, edit, delete and export, its reads and
 * writes running as database jobs that answer back to the page. reload() fetches the rows, with an
 * optional first screen ahead of the whole list; setTableRows() hands m_rows to the table and
 * applyFilter() narrows what is seen. m_loaded, m_loading and m_showingFound tell whether m_rows
 * holds a first screen, rows found by a search or the whole list. Searches off the interface
 * thread take a number from the counter m_latestSearch, and an answer with an older number is
 * dropped. Row buttons go through openForm() or startDelete(), which keep their control disabled
 * until the work ends.
 */
#include "common/entitylistpage.h"

#include "common/consultation.h"
#include "common/busyindicator.h"
#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/exportbutton.h"
#include "core/formatting.h"
#include "common/loadarea.h"
#include "frame/messagebar.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "frame/pageframe.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QtConcurrent/QtConcurrentRun>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inv {

namespace {

// Unicode's left-to-right isolate and its closing mark. They are invisible but part of the string,
// so applyFilter() removes them: a typed term that spans one would not match.
constexpr QChar kIsolateStart(0x2066);
constexpr QChar kIsolateEnd(0x2069);

// The rows of a load: read into columns, or read as TextRows and kept so.
ColumnRows readRows(AppDatabase &db, const std::function<TextRows(AppDatabase &)> &load,
                    const std::function<ColumnRows(AppDatabase &)> &loadRows)
{
    // loadRows wins when both are configured. One of the two must be set, since calling an empty
    // std::function throws.
    return loadRows ? loadRows(db) : ColumnRows::fromTextRows(load(db));
}

// The answer of a search made off the interface thread: none when a later
// one replaced it on the way.
struct SearchAnswer
{
    std::shared_ptr<const ColumnSearch> search;
    // An empty list is a real answer, no row found; only an unset optional means that there is no
    // answer.
    std::optional<QList<int>> rows;
};

} // namespace

QString cellText(const ListColumn &column, const TextRow &row)
{
    QString text = column.value ? column.value(row) : QString();
    // Translation comes before isolation, because a text wrapped in marks would no longer be the
    // translation key.
    if (column.translateValue && !text.isEmpty())
        text = inv::tr(text);
    if (column.isolate)
        text = isolateLtr(text);
    return text;
}

// Only the term is lowered and trimmed here; the texts must already be lower case. The term " Vis
// " becomes "vis" and finds "12 vis acier" but not "12 Vis acier".
QList<int> filterRows(const QStringList &searchTexts, const QString &term)
{
    const QString needle = term.trimmed().toLower();
    QList<int> rows;
    rows.reserve(searchTexts.size());
    for (int i = 0; i < int(searchTexts.size()); ++i) {
        if (needle.isEmpty() || searchTexts[i].contains(needle))
            rows.append(i);
    }
    return rows;
}

// m_canModify reads the page key from m_config because config has been moved from, so m_config
// must be declared before it in the class. The right is read once: a change of rights needs a new
// page.
EntityListPage::EntityListPage(EntityListConfig config, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_canModify(canModify(m_config.pageKey))
{
    setObjectName(QStringLiteral("liste_") + m_config.pageKey);
    m_search = createSearchBox(this);
    connect(m_search, &QLineEdit::textChanged, this, &EntityListPage::applyFilter);
    m_table = new DataTableCard;
    m_area = new LoadArea(m_table, this);
    m_exportButton = new ExportButton(m_table, m_config.titleKey, this);
    connect(m_area, &LoadArea::retryRequested, this, &EntityListPage::reload);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // A list whose rows could be added or changed, seen without the right
    // to modify them, says so first.
    if (!m_canModify && (m_config.canAdd || m_config.editable))
        layout->addWidget(consultationBanner(this));
    layout->addWidget(m_search);
    layout->addWidget(m_area, 1);

    // The button exists only with the right to modify and canAdd set, hence the tests of
    // m_addButton elsewhere. It is not placed in this layout: create() hands it to the page frame.
    // Its text comes from retranslate().
    if (m_canModify && m_config.canAdd) {
        m_addButton = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white), QString(), this);
        m_addButton->setObjectName(m_config.addButtonKey);
        m_addButton->setProperty("variant", QStringLiteral("success"));
        m_addButton->setCursor(Qt::PointingHandCursor);
        connect(m_addButton, &QPushButton::clicked, this, &EntityListPage::openAddForm);
    }

    connect(&AppState::instance(), &AppState::languageChanged, this, &EntityListPage::retranslate);
    retranslate();
    reload();
}

QWidget *EntityListPage::create(EntityListConfig config)
{
    // Both keys are copied first, as config is moved into the page before the frame needs them.
    const QString titleKey = config.titleKey;
    const QString pageKey = config.pageKey;
    auto *page = new EntityListPage(std::move(config));
    QList<QWidget *> actions{page->exportButton()};
    if (page->addButton())
        actions.append(page->addButton());
    return new PageFrame(titleKey, pageKey, page, actions);
}

void EntityListPage::retranslate()
{
    m_search->setPlaceholderText(inv::tr(m_config.searchHintKey));
    m_area->retranslate();
    if (m_addButton)
        m_addButton->setText(inv::tr(m_config.addLabelKey).toUpper());
    m_table->setEmptyText(inv::tr(m_config.emptyKey));
    // Redrawing also drops the search caches, which hold texts made in the former language, and
    // runs the typed search again.
    if (m_loaded)
        showRows(); // translated cell values
}

void EntityListPage::reload()
{
    // m_loading stays true until the whole list answers, while m_loaded turns true with the first
    // rows of either read. Until then applyFilter() does nothing, and a term typed meanwhile is
    // applied by showRows().
    m_loading = true;
    m_loaded = false;
    m_showingFound = false;
    m_firstRows = ColumnRows();
    if (m_config.loadFirst || m_config.loadFirstRows) {
        // A long list shows its first screen while the whole list is read
        // by the next job; an error is left to that job.
        dbRead(
            this, QStringLiteral("premieres_lignes"),
            [load = m_config.loadFirst, loadRows = m_config.loadFirstRows](AppDatabase &db) {
                return readRows(db, load, loadRows);
            },
            [this](const DbOutcome<ColumnRows> &outcome) {
                // Once the whole list has answered m_loading is false, so a first screen that
                // comes late cannot replace it.
                if (!m_loading || !outcome.ok())
                    return;
                m_loaded = true;
                // The copy in m_firstRows lets applyFilter() go back to this screen when a search
                // made during the load is cleared.
                m_rows = m_firstRows = outcome.value();
                showRows();
            });
    }
    m_area->showLoading();
    readWholeList();
}

// findWhileLoading() calls this too, in the middle of a load, so the flags are changed only by the
// answer and not on entry.
void EntityListPage::readWholeList()
{
    dbRead(
        this, QStringLiteral("lignes"),
        [load = m_config.load, loadRows = m_config.loadRows](AppDatabase &db) { return readRows(db, load, loadRows); },
        [this](const DbOutcome<ColumnRows> &outcome) {
            m_loading = false;
            m_showingFound = false;
            m_firstRows = ColumnRows();
            if (!outcome.ok()) {
                // With m_loading now false, a findRows answer still on its way returns early
                // without clearing m_filtering, so it is cleared here.
                m_filtering = false;
                m_area->showError(outcome.errorText());
                return;
            }
            m_loaded = true;
            m_rows = outcome.value();
            showRows();
        });
}

// The two steps are separate because findWhileLoading() needs the first alone: filtering again
// there would start the same search again.
void EntityListPage::showRows()
{
    setTableRows();
    applyFilter();
}

void EntityListPage::setTableRows()
{
    // Extra actions need a column even when the user may not modify the rows.
    const bool hasActions = m_canModify || bool(m_config.extraActions);
    QStringList headers;
    if (hasActions && m_config.actionsFirst)
        headers.append(inv::tr(u"col_actions"));
    headers.append(inv::tr(u"col_id"));
    for (const ListColumn &column : m_config.columns)
        headers.append(inv::tr(column.headerKey));
    if (hasActions && !m_config.actionsFirst)
        headers.append(inv::tr(u"col_actions"));

    m_searchTexts.clear(); // made again when a search needs them
    // The caches hold row indexes and texts of the former rows; kept, they would make a search
    // show the wrong rows.
    m_columnSearch.reset();
    m_answeredTerm.clear();
    m_answer.clear();
    m_table->setHeaders(headers);
    // Counted among the headers: with three configured columns there are five headers, so the
    // actions are column 4 at the end or 0 at the start; -1 stands for no such column.
    const int actionColumn = !hasActions ? -1 : (m_config.actionsFirst ? 0 : int(headers.size()) - 1);
    // actionsFor() looks the index up in m_rows when it is called, so m_rows must not be replaced
    // without handing the new rows to the table.
    m_table->setActionColumn(actionColumn, [this](int row) { return actionsFor(row); });
    // The kinds follow the headers from the left. A leading action column needs an entry to keep
    // the others aligned; a trailing one gets none.
    QList<ExportKind> kinds;
    if (hasActions && m_config.actionsFirst)
        kinds.append(ExportKind::Text);
    kinds.append(ExportKind::Quantity); // the id
    for (const ListColumn &column : m_config.columns)
        kinds.append(column.exportKind);
    m_exportButton->setColumnKinds(kinds);
    // The cells of a row are made when it is first shown: a long list shows
    // its first rows without formatting the others.
    m_table->setRows(m_rows.rowCount(), [this, rows = m_rows, hasActions](int index) {
        // These rows are the lambda's own copy, so the cells stay those of this call after m_rows
        // is replaced.
        return cellsOf(rows.row(index), hasActions);
    });
    m_area->showContent();
}

// Puts the cells in the order of the headers made by setTableRows(), with an empty one in the
// place of the action buttons, so that each cell falls under its header.
TableRow EntityListPage::cellsOf(const TextRow &row, bool hasActions) const
{
    TableRow cells;
    cells.reserve(m_config.columns.size() + 2);
    if (hasActions && m_config.actionsFirst)
        cells.append(TableCell{});
    cells.append(TableCell{row[u"id"], std::nullopt});
    for (const ListColumn &column : m_config.columns)
        cells.append(TableCell{cellText(column, row), column.style});
    if (hasActions && !m_config.actionsFirst)
        cells.append(TableCell{});
    return cells;
}

// An empty term shows the rows held. Otherwise lists with searchColumns are searched by a job, in
// the database while the whole list is being read if findRows is set, and the others are filtered
// here at once.
void EntityListPage::applyFilter()
{
    if (!m_loaded)
        return;
    const QString term = m_search->text();
    if (term.trimmed().isEmpty()) {
        ++*m_latestSearch; // a search still running is dropped
        m_filtering = false;
        // The table holds only rows found for the former term, so showing all of them would not
        // bring back the first screen.
        if (m_showingFound) {
            // Back to the first screen until the whole list is read.
            m_showingFound = false;
            m_rows = m_firstRows;
            setTableRows();
        }
        m_table->showAllRows();
        return;
    }
    if (!m_config.searchColumns.isEmpty()) {
        if (m_loading && m_config.findRows)
            findWhileLoading(term);
        else
            searchColumns(term);
        return;
    }
    if (m_searchTexts.isEmpty()) {
        // Each row's own search text, or its id and column texts; without
        // isolation marks, lower case.
        const bool hasActions = m_canModify || bool(m_config.extraActions);
        // With the actions first, cell 0 is the empty one, so the id is cell 1 and the configured
        // columns start at cell 2.
        const int first = hasActions && m_config.actionsFirst ? 1 : 0;
        const DataTableModel *model = m_table->model();
        m_searchTexts.reserve(model->allRowCount());
        for (int i = 0; i < model->allRowCount(); ++i) {
            QString search;
            if (m_config.searchText) {
                search = m_config.searchText(m_rows.row(i));
            } else {
                const TableRow &cells = model->row(i);
                // The id and the cells are joined by spaces: id 12 with "Vis" and "Acier" gives
                // "12 vis acier" once lowered. The cells are the translated ones, so the search
                // finds what the user reads.
                search = cells.value(first).text;
                for (int c = first + 1; c <= first + int(m_config.columns.size()); ++c) {
                    search += u' ';
                    search += cells.value(c).text;
                }
            }
            search.remove(kIsolateStart);
            search.remove(kIsolateEnd);
            m_searchTexts.append(search.toLower());
        }
    }
    m_table->setVisibleRows(filterRows(m_searchTexts, term));
}

void EntityListPage::searchColumns(const QString &term)
{
    // The latest term wins: a search still running stops at its next look
    // at the counter, and its answer is dropped. A term that holds the
    // last one answered only looks at the rows found for it.
    const int run = ++*m_latestSearch;
    m_filtering = true;
    const QString needle = term.trimmed().toLower();
    // A text that contains the new term also contains any part of it. If "vi" found rows 3 and 8,
    // "vis" looks at those two only; a term that does not contain "vi" looks at all the rows.
    std::optional<QList<int>> within;
    if (!m_answeredTerm.isEmpty() && needle.contains(m_answeredTerm))
        within = m_answer;
    // As a child of the page the watcher goes away with it, so no answer reaches a deleted page.
    // The job works on the values it captured, not on the page.
    auto *watcher = new QFutureWatcher<SearchAnswer>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run, needle] {
        watcher->deleteLater();
        const SearchAnswer answer = watcher->result();
        if (run != m_latestSearch->load() || !answer.rows)
            return;
        // Kept for the next term, until setTableRows() resets it. The indexes found fit m_rows,
        // because each replacement of the rows also raises the counter and so drops the older
        // answers.
        m_columnSearch = answer.search;
        m_answeredTerm = needle;
        m_answer = *answer.rows;
        m_filtering = false;
        m_table->setVisibleRows(m_answer);
    });
    watcher->setFuture(QtConcurrent::run([search = m_columnSearch, rows = m_rows, columns = m_config.searchColumns,
                                          language = currentLanguage(), needle, within = std::move(within),
                                          latest = m_latestSearch, run] {
        SearchAnswer answer;
        const auto cancelled = [&latest, run] { return latest->load() != run; };
        // A search replaced before it started stops here, without building an index for nothing.
        if (cancelled())
            return answer;
        answer.search = search ? search : std::make_shared<const ColumnSearch>(rows, columns, language);
        // A null pointer in place of the earlier rows means that all the rows are searched.
        answer.rows = answer.search->find(needle, within ? &*within : nullptr, cancelled);
        return answer;
    }));
}

void EntityListPage::findWhileLoading(const QString &term)
{
    // The latest term wins, as for the search of the rows read; the read of
    // the whole list running now stops, so that the search does not wait
    // for it, and starts again after the search.
    const int run = ++*m_latestSearch;
    m_filtering = true;
    dbRead(
        this, QStringLiteral("recherche"),
        [find = m_config.findRows, term, language = currentLanguage()](AppDatabase &db) {
            return find(db, term, language);
        },
        [this, run](const DbOutcome<ColumnRows> &outcome) {
            // A failure is left to the read of the whole list.
            if (run != m_latestSearch->load() || !m_loading || !outcome.ok())
                return;
            m_filtering = false;
            // Tells applyFilter() that clearing the term must bring back the first screen.
            m_showingFound = true;
            m_rows = outcome.value();
            // The database has already done the filtering, so the table shows all the rows it is
            // given and applyFilter() is not called.
            setTableRows();
            m_table->showAllRows();
        });
    readWholeList();
}

// Makes the buttons of a row from the current rights, configuration and busy controls. The
// triggers capture the row by value, so a button acts on the row it was made for even if m_rows
// has changed since.
QList<RowAction> EntityListPage::actionsFor(int index) const
{
    QList<RowAction> actions;
    // An index outside the current rows gets no buttons.
    if (index < 0 || index >= m_rows.rowCount())
        return actions;
    const TextRow row = m_rows.row(index);
    const QString id = row[u"id"];
    auto *page = const_cast<EntityListPage *>(this);
    QList<RowAction> extras;
    if (m_config.extraActions) {
        for (const ExtraAction &extra : m_config.extraActions(row)) {
            extras.append(RowAction{extra.objectNamePrefix + id, extra.icon, extra.color, inv::tr(extra.tooltipKey),
                                    [page, row, trigger = extra.trigger] { trigger(page, row); }});
        }
    }
    if (m_canModify) {
        if (m_config.editable) {
            actions.append(RowAction{QStringLiteral("modifier_") + id, QStringLiteral("edit"), theme::kEdit,
                                     inv::tr(u"modifier"), [page, row] { page->openEditForm(row); }});
        }
        // The exchange leaves extras empty, so the append further down does not add the same
        // buttons twice.
        if (m_config.extraActionsAfterEdit)
            actions.append(std::exchange(extras, {}));
        if (!m_config.deletable || m_config.deletable(row)) {
            actions.append(RowAction{QStringLiteral("supprimer_") + id, QStringLiteral("delete"), theme::kError,
                                     inv::tr(u"supprimer"), [page, row] { page->startDelete(row); }});
        }
    }
    actions.append(extras);
    // A button made again while its work is running must come out disabled, as the one it replaces
    // was.
    for (RowAction &action : actions)
        action.enabled = !m_busyControls.contains(action.objectName);
    return actions;
}

// The name is remembered as well as the button changed, because a row's buttons can be made again,
// or not exist, while the work runs; actionsFor() reads the set then.
void EntityListPage::setControlBusy(const QString &control, bool busy)
{
    if (busy)
        m_busyControls.insert(control);
    else
        m_busyControls.remove(control);
    if (m_addButton && control == m_addButton->objectName())
        m_addButton->setEnabled(!busy);
    else if (auto *button = m_table->findChild<QPushButton *>(control))
        button->setEnabled(!busy);
}

void EntityListPage::openAddForm()
{
    // The functions are copied out of m_config because the jobs run on the database worker and
    // must not reach into the page from there.
    auto formFields = m_config.formFields;
    auto addDefaults = m_config.addDefaults;
    auto insert = m_config.insert;
    const QString title = m_config.addTitleKey.isEmpty() ? m_config.addLabelKey : m_config.addTitleKey;
    openForm(m_config.addButtonKey, inv::tr(title),
             [formFields, addDefaults](AppDatabase &db) {
                 return std::make_pair(formFields(db), addDefaults ? addDefaults(db) : FormValues());
             },
             [insert](AppDatabase &db, const FormValues &values) { return insert(db, values); });
}

void EntityListPage::openEditForm(const TextRow &row)
{
    FormValues initial;
    if (m_config.editValues) {
        initial = m_config.editValues(row);
    } else {
        // Without editValues each column is offered under its own name, so a field is filled only
        // if its key is a column name; the form ignores the other entries.
        for (const QString &column : row.columns())
            initial.insert(column, row[column]);
    }
    auto formFields = m_config.editFormFields ? m_config.editFormFields : m_config.formFields;
    auto update = m_config.update;
    const qint64 id = row[u"id"].toLongLong();
    openForm(QStringLiteral("modifier_") + row[u"id"], inv::tr(m_config.editTitleKey),
             [formFields, initial](AppDatabase &db) { return std::make_pair(formFields(db), initial); },
             [update, id](AppDatabase &db, const FormValues &values) { return update(db, id, values); });
}

// Runs setup as a job to get the fields and initial values, opens the dialog on its answer, then
// runs save as a job for each attempt. The control stays disabled and m_formPending set until the
// setup fails or the dialog finishes; a new way out must undo both, or no form would open again.
void EntityListPage::openForm(const QString &control, const QString &title, FormSetup setup, FormSave save)
{
    // One form at a time: a second click while the first form is read or
    // open does nothing.
    if (m_formPending)
        return;
    m_formPending = true;
    setControlBusy(control, true);
    // Fields are read again each time a form opens, so drop-downs are current.
    dbCall(this, std::move(setup),
           [this, control, title, save](const DbOutcome<std::pair<FormFields, FormValues>> &outcome) {
        if (!outcome.ok()) {
            m_formPending = false;
            setControlBusy(control, false);
            showMessage(this, inv::tr(u"erreur_db") + outcome.errorText(), false);
            return;
        }
        auto *dialog = new EntityFormDialog(
            title, outcome.value().first, outcome.value().second,
            [this, save](const FormValues &values, std::function<void(const ActionResult &)> done) {
                // A failed job is also turned into an ActionResult, so done is called either way
                // and the dialog leaves its busy state.
                dbCall(
                    this, [save, values](AppDatabase &db) { return save(db, values); },
                    [done](const DbOutcome<ActionResult> &result) {
                        done(actionResultOf(result));
                    });
            },
            this);
        dialog->setElementKeys(m_config.formKeys);
        if (m_config.formWidth > 0)
            dialog->setContentWidth(m_config.formWidth);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // saved comes before finished, so the reload starts while the control is still marked
        // busy.
        connect(dialog, &EntityFormDialog::saved, this, [this](const QString &key) {
            showMessage(this, inv::tr(key));
            reload();
        });
        // finished comes after a save and after a cancel alike, which makes it the one place that
        // frees the control once the dialog is open.
        connect(dialog, &QDialog::finished, this, [this, control] {
            m_formPending = false;
            setControlBusy(control, false);
        });
        dialog->open();
    });
}

// Marks the delete button busy, asks for confirmation and runs the removal as a job. Refusal and
// answer both free the button; after a failure only the message is shown and the list stays as it
// is.
void EntityListPage::startDelete(const TextRow &row)
{
    const qint64 id = row[u"id"].toLongLong();
    const QString control = QStringLiteral("supprimer_") + row[u"id"];
    // The row's delete button stays disabled from its click to the answer.
    if (m_busyControls.contains(control))
        return;
    setControlBusy(control, true);
    const QString label = m_config.rowLabel ? m_config.rowLabel(row) : row[u"id"];
    QPointer<EntityListPage> self(this);
    confirmDelete(
        this, label,
        [self, id, control](bool confirmed) {
            if (!self)
                return;
            if (!confirmed) {
                self->setControlBusy(control, false);
                return;
            }
            auto remove = self->m_config.remove;
            dbCall(
                self, [remove, id](AppDatabase &db) { return remove(db, id); },
                [self, id, control](const DbOutcome<ActionResult> &outcome) {
                    const ActionResult result = actionResultOf(outcome);
                    self->setControlBusy(control, false);
                    showMessage(self, resultMessage(result), result.ok);
                    if (!result.ok)
                        return;
                    // A reload reads everything again, so the rows also show other changes made in
                    // the database meanwhile.
                    if (self->m_config.reloadAfterDelete) {
                        self->reload();
                        return;
                    }
                    // The row leaves the list without reading it again.
                    const ColumnRows &rows = self->m_rows;
                    const int idColumn = rows.columnIndex(u"id");
                    QList<int> kept;
                    for (int r = 0; r < rows.rowCount(); ++r) {
                        // Indexes are kept, not ids: with ids 4, 7 and 9, deleting 7 keeps 0 and
                        // 2.
                        if (rows.text(r, idColumn).toLongLong() != id)
                            kept.append(r);
                    }
                    // The name rows refers to m_rows itself: select() builds its result before the
                    // assignment, and after it rows is already the shortened list.
                    self->m_rows = rows.select(kept);
                    // Applies the typed search again, since the row indexes have shifted.
                    self->showRows();
                });
        },
        m_config.deleteSentenceKey);
}

} // namespace inv
