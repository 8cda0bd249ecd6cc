#pragma once

// The configuration of a generic management page: its columns, its form
// fields and its data operations. Operations run on the database worker
// (they take the statement runner); the other functions run on the
// interface thread.

#include "common/datatablecard.h"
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
};

enum class InputKind { Text, Decimal, Telephone };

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
};

using FormFields = QList<FormFieldSpec>;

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
};

// Text of a cell: the column's value, translated and isolated as configured.
QString cellText(const ListColumn &column, const TextRow &row);

// The rows (indexes) whose search text contains the trimmed, lower-cased
// term, in their order; every row for an empty term.
QList<int> filterRows(const QStringList &searchTexts, const QString &term);

} // namespace inv
