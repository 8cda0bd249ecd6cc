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
    const TextRows &rows() const { return m_rows; }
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
    void showRows();
    // The cells of a row as the table shows them.
    TableRow cellsOf(const TextRow &row, bool hasActions) const;
    void applyFilter();
    // Has the worker make the search texts of the rows shown (searchTexts).
    void prepareSearchTexts();
    void retranslate();
    QList<RowAction> actionsFor(int row) const;
    // Disables (busy) or enables again the button of that element key.
    void setControlBusy(const QString &control, bool busy);

    EntityListConfig m_config;
    bool m_canModify;
    TextRows m_rows;
    QStringList m_searchTexts; // made at the first search after the rows change
    bool m_loading = true;
    bool m_loaded = false; // rows are shown
    int m_loadRun = 0;     // the latest reload; answers of earlier ones are dropped
    int m_searchRun = 0;   // the latest rows shown; search texts made for earlier ones are dropped
    QSet<QString> m_busyControls; // element keys of the buttons whose work runs
    bool m_formPending = false;   // a form is being read or is open

    QLineEdit *m_search;
    LoadArea *m_area;
    DataTableCard *m_table;
    QPushButton *m_addButton = nullptr;
    ExportButton *m_exportButton;
};

} // namespace inv
