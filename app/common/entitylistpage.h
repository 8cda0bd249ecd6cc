#pragma once

// The generic management page: search box, add button (with the modify
// right), the table of rows with edit/delete and further row buttons, the
// add/edit form and the delete confirmation, all driven by one
// EntityListConfig. Loads its rows when built and after every successful
// change. The button that opened a form stays disabled until the form
// closes (one form at a time), and a row's delete button from its click
// until the deletion's answer. Interface thread.

#include "common/entitylist.h"

#include <QSet>
#include <QWidget>

#include <atomic>
#include <memory>

class QLineEdit;
class QPushButton;

namespace inv {

class DataTableCard;
class ExportButton;
class LoadArea;

class EntityListPage : public QWidget
{
    Q_OBJECT
public:
    explicit EntityListPage(EntityListConfig config, QWidget *parent = nullptr);

    // The page inside its frame (title, page key, add action).
    static QWidget *create(EntityListConfig config);

    void reload();
    // True until the whole list is read (its first screen may be shown).
    bool isLoading() const { return m_loading; }
    // True while the rows shown do not yet answer the latest search typed
    // (long lists search off the interface thread).
    bool isFiltering() const { return m_filtering; }
    // The rows read (all of them, whatever the search shows).
    const ColumnRows &rows() const { return m_rows; }
    int rowCount() const { return m_rows.rowCount(); }
    // One row as the configuration reads rows, made on demand.
    TextRow row(int index) const { return m_rows.row(index); }
    DataTableCard *table() const { return m_table; }
    // The add button for the frame's action row (nullptr without the right).
    QPushButton *addButton() const { return m_addButton; }
    // The export button for the frame's action row.
    ExportButton *exportButton() const { return m_exportButton; }

    void openAddForm();
    void openEditForm(const TextRow &row);
    void startDelete(const TextRow &row);

private:
    using FormSetup = std::function<std::pair<FormFields, FormValues>(AppDatabase &)>;
    using FormSave = std::function<ActionResult(AppDatabase &, const FormValues &)>;

    // Reads the fields and initial values, opens the form, saves with
    // `save`; `control` (element key) is the button that asked for it.
    void openForm(const QString &control, const QString &title, FormSetup setup, FormSave save);
    // Reads the whole list (a newer read replaces a running one).
    void readWholeList();
    void showRows();
    // The table over m_rows, every row shown.
    void setTableRows();
    // The cells of a row as the table shows them.
    TableRow cellsOf(const TextRow &row, bool hasActions) const;
    void applyFilter();
    // Searches the rows by their search columns off the interface thread.
    void searchColumns(const QString &term);
    // A search typed while the whole list is being read: the database finds
    // the rows first, and the whole list is read again after it.
    void findWhileLoading(const QString &term);
    void retranslate();
    QList<RowAction> actionsFor(int row) const;
    // Disables (busy) or enables again the button of that element key.
    void setControlBusy(const QString &control, bool busy);

    EntityListConfig m_config;
    bool m_canModify;
    ColumnRows m_rows;
    // While the whole list is read: its first screen, and whether m_rows
    // holds the rows the database found for a search instead.
    ColumnRows m_firstRows;
    bool m_showingFound = false;
    QStringList m_searchTexts; // made at the first search after the rows change (short lists)
    bool m_loading = true;
    bool m_loaded = false; // rows are shown
    bool m_filtering = false;
    // Long lists: the search of the rows shown (made by the first search
    // after they change), the latest search started (earlier ones stop and
    // their answers are dropped), and the last answer with its term, which
    // a longer term searches within.
    std::shared_ptr<const ColumnSearch> m_columnSearch;
    std::shared_ptr<std::atomic<int>> m_latestSearch = std::make_shared<std::atomic<int>>(0);
    QString m_answeredTerm;
    QList<int> m_answer;
    QSet<QString> m_busyControls; // element keys of the buttons whose work runs
    bool m_formPending = false;   // a form is being read or is open

    QLineEdit *m_search;
    LoadArea *m_area;
    DataTableCard *m_table;
    QPushButton *m_addButton = nullptr;
    ExportButton *m_exportButton;
};

} // namespace inv
