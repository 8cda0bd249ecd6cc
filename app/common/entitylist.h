#pragma once

// The configuration of a generic management page: its columns, its form
// fields and its data operations. Operations run on the database worker
// (they take the statement runner); the other functions run on the
// interface thread.

#include "common/columnsearch.h"
#include "common/datatablecard.h"
#include "common/tableexport.h"
#include "core/formvalues.h"
#include "data/appdatabase.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace inv {

// One data column of a generic list.
struct ListColumn
{
    QString headerKey;
    std::function<QString(const TextRow &)> value;
    bool isolate = false;        // wrap a non-empty cell in LTR isolation marks
    std::optional<CellStyle> style;
    bool translateValue = false; // the cell value is a translation key
    ExportKind exportKind = ExportKind::Text; // how a spreadsheet export writes it
};

// Password: hidden input, its value taken as typed (not trimmed). Code: a
// code or serial number, typed without zero-width or direction marks.
enum class InputKind { Text, Decimal, Telephone, Password, Code };

// One field of a form.
struct FormFieldSpec
{
    QString key;
    QString labelKey;
    bool required = false;
    InputKind inputKind = InputKind::Text;
    int maxLines = 1;
    bool isDate = false;
    std::optional<FieldOptions> options; // a drop-down when set
    QString helperKey;
    bool translateOptions = false; // the options' labels are translation keys
    bool isCheck = false;          // a check box labelled by labelKey; "1" or "0"
    QString elementKey;            // "champ_" + key when empty
};

using FormFields = QList<FormFieldSpec>;

// Element keys of a form dialog and of its two buttons.
struct FormKeys
{
    QString dialog = QStringLiteral("dialogue_formulaire");
    QString cancel = QStringLiteral("gestion_annuler");
    QString save = QStringLiteral("gestion_enregistrer");
};

// A further row button (print...), shown even without the modify right.
struct ExtraAction
{
    QString objectNamePrefix; // the element key is prefix + row id
    QString icon;
    QColor color;
    QString tooltipKey;
    std::function<void(QWidget *context, const TextRow &row)> trigger;
};

struct EntityListConfig
{
    QString pageKey;
    QString titleKey;
    QString searchHintKey;
    QString addLabelKey;
    QString emptyKey;
    QList<ListColumn> columns;
    std::function<TextRows(AppDatabase &)> load;
    // optional, for long lists: the first screen of rows, shown while `load`
    // reads the whole list
    std::function<TextRows(AppDatabase &)> loadFirst;
    // For long lists instead of `load` and `loadFirst`: the rows read
    // straight into columns, without a TextRow per row.
    std::function<ColumnRows(AppDatabase &)> loadRows;
    std::function<ColumnRows(AppDatabase &)> loadFirstRows;
    std::function<FormFields(AppDatabase &)> formFields;
    std::function<ActionResult(AppDatabase &, const FormValues &)> insert;
    std::function<ActionResult(AppDatabase &, qint64, const FormValues &)> update;
    std::function<ActionResult(AppDatabase &, qint64)> remove;
    std::function<QString(const TextRow &)> rowLabel;
    std::function<FormValues(AppDatabase &)> addDefaults; // optional
    std::function<FormValues(const TextRow &)> editValues; // optional
    std::function<QList<ExtraAction>(const TextRow &)> extraActions; // optional
    bool actionsFirst = false;
    bool canAdd = true;

    // Pages that differ from the common screen (the users page) also set:
    QString addButtonKey = QStringLiteral("gestion_ajouter");
    QString addTitleKey;                               // add form's title; addLabelKey when empty
    QString editTitleKey = QStringLiteral("modifier"); // edit form's title
    std::function<FormFields(AppDatabase &)> editFormFields; // optional: the edit form's own fields
    FormKeys formKeys;
    int formWidth = 0; // width of the form's fields (0: the dialog's own)
    bool extraActionsAfterEdit = false; // extra row buttons between edit and delete
    std::function<bool(const TextRow &)> deletable; // optional: rows without delete button
    bool editable = true; // false: no edit button on the rows (read-only lists)
    QString deleteSentenceKey = QStringLiteral("confirmer_suppr");
    bool reloadAfterDelete = true; // false: the deleted row leaves the list unread
    // optional: the text a row is found by, instead of its id and cells
    std::function<QString(const TextRow &)> searchText;
    // optional, for long lists: the columns a row is found by (its search
    // text is their values joined by spaces, lower case), searched off the
    // interface thread, the latest term typed winning
    QList<SearchColumn> searchColumns;
    // optional, with searchColumns and loadRows: the rows of the whole list
    // that searchColumns finds for a term, in the list's order, read from
    // the database (term as typed, interface language): what a search typed
    // while the whole list is still being read shows until it is read
    std::function<ColumnRows(AppDatabase &, const QString &term, const QString &language)> findRows;
};

// Text of a cell: the column's value, translated and isolated as configured.
QString cellText(const ListColumn &column, const TextRow &row);

// The rows (indexes) whose search text contains the trimmed, lower-cased
// term, in their order; every row for an empty term.
QList<int> filterRows(const QStringList &searchTexts, const QString &term);

} // namespace inv
