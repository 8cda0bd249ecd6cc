#pragma once

// Spreadsheet export of a list as shown: its title row, its headers and its
// rows, to an .xlsx workbook or a .csv file (UTF-8 with BOM, ";" between
// fields, as French spreadsheet programs read them). The cells are the
// texts the list shows; each column says how its texts are written:
// numbers and amounts as numbers, dates as dates, everything else as text
// (a code such as "00012" keeps its zeros). The file appears under its name
// only when complete: it is written beside it under a temporary name, then
// renamed. Any thread (no widgets).

#include "data/appdatabase.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace inv {

enum class ExportKind
{
    Text,     // written as shown
    Quantity, // a number, as many decimals as it has
    Amount,   // a number with two decimals ("1 234,50 DA" shown)
    Date,     // DD/MM/YYYY shown
    DateTime, // DD/MM/YYYY HH:MM shown
};

struct ExportSheet
{
    QString title;         // the page's title, in the export's language
    QString establishment; // "" when the establishment was never recorded
    QDateTime exportedAt;  // the application clock
    bool rightToLeft = false;
    QStringList headers;
    QList<ExportKind> kinds; // one per header; missing ones are Text
    QList<QStringList> rows; // the texts shown, one list per row
};

// The value a shown text stands for in a column of `kind`: a number, a
// date and time, or the text itself (bidirectional marks removed) when it
// does not read as the kind says ("-", "").
using ExportValue = std::variant<QString, double, QDateTime>;
ExportValue exportValue(const QString &shown, ExportKind kind);

// Called every few thousand rows with the rows written so far; returning
// false stops the export (nothing is left under the name).
using ExportProgress = std::function<bool(qsizetype rowsWritten)>;

// Writes `sheet` to `path`: .csv when its suffix says so (case-insensitive),
// .xlsx otherwise. Returns the error text, or none on success.
std::optional<QString> writeSpreadsheet(const ExportSheet &sheet, const QString &path,
                                        const ExportProgress &progress = {});

// The establishment's name for the title row ("" when never recorded).
QString readEstablishmentName(AppDatabase &db);

} // namespace inv
