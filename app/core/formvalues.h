#pragma once

// What a form hands to a data operation (its values by field key) and one
// choice of a drop-down. Plain values; any thread.

#include <QList>
#include <QMap>
#include <QString>

namespace inv {

// A form's values by field key. Text fields are already trimmed; a
// drop-down gives the chosen record id as text, "" when nothing is chosen.
using FormValues = QMap<QString, QString>;

// One choice of a drop-down: the record id as text and the label shown.
struct FieldOption
{
    QString value;
    QString label;
    friend bool operator==(const FieldOption &, const FieldOption &) = default;
};

using FieldOptions = QList<FieldOption>;

} // namespace inv
