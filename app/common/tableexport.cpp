/*
 * Turns a list of shown texts into a .csv or .xlsx file, chosen by the path's suffix. Both writers
 * pass their data cells through exportValue, which strips direction marks, tries to read a number
 * or a date according to the column's kind, and falls back to the text. The CSV goes through
 * QSaveFile; the workbook is built in a reserved file beside the target, completed by
 * workbook_close and then renamed over the target. libxlsxwriter is loaded at run time and called
 * through one table of function pointers. An error or a cancel comes back as text, and an empty
 * optional means success.
 */
#include "common/tableexport.h"

#include "core/formatting.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRandomGenerator>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>

namespace inv {

namespace {

// Rows between two calls of the progress callback, in both writers. Rows after the last multiple
// are not reported: 12,000 rows give calls at 5,000 and 10,000 only.
constexpr qsizetype kProgressStep = 5000;

// Direction marks and isolates the screens put around codes and numbers.
bool isDirectionMark(QChar c)
{
    // The ranges hold the plain marks, the embeddings and overrides, and the isolates, each with
    // its closing character. They all fit in one UTF-16 unit, so looking at one QChar at a time is
    // enough.
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withoutMarks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isDirectionMark(c))
            out.append(c);
    }
    return out;
}

// Gathers digits, minus signs and separators up to the first letter, skips spaces, and leaves the
// syntax to parseDecimal: "1 234,50 DA" hands it "1234,50". Another character met before a letter
// refuses the whole text, so "12/05" is not taken for a number.
std::optional<double> readNumber(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text) {
        if (c.isDigit() || c == u'-' || c == u',' || c == u'.')
            digits.append(c);
        else if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F))
            continue;
        else if (c.isLetter())
            break; // the currency after the amount
        else
            return std::nullopt;
    }
    // An empty text, or one that begins with a letter, has gathered nothing.
    if (digits.isEmpty())
        return std::nullopt;
    return parseDecimal(digits);
}

// Reads `count` digits from `at`; the caller must have checked that they lie within the text,
// since nothing here does. "2024" builds up as 2, 20, 202, 2024. The result -1 marks a character
// that is not a digit, as digits alone cannot produce it.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!text[i].isDigit())
            return -1;
        value = value * 10 + text[i].digitValue();
    }
    return value;
}

// DD/MM/YYYY, or DD/MM/YYYY HH:MM for a date-time column (which may also
// show a bare date). Read by hand: thousands of rows, no time zone.
std::optional<QDateTime> readShownDate(QStringView text, ExportKind kind)
{
    // The size test must come first, because the lines below index fixed positions: day at 0,
    // month at 3, year at 6. "05/03/2024" is read as 5 March.
    if (text.size() < 10 || text[2] != u'/' || text[5] != u'/')
        return std::nullopt;
    const QDate date(digitsAt(text, 6, 4), digitsAt(text, 3, 2), digitsAt(text, 0, 2));
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    // The full form has exactly 16 characters, as in "05/03/2024 14:30". A time shown in a Date
    // column is refused too, so the cell keeps its whole text instead of losing the time.
    if (kind != ExportKind::DateTime || text.size() != 16 || text[10] != u' ' || text[13] != u':')
        return std::nullopt;
    // A character that is not a digit gives -1 here, which makes the time invalid just as an hour
    // of 24 does.
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2));
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Excel refuses sheet names that are empty, longer than 31 characters or contain one of the
// characters dropped here. A title made only of such characters ends up as "Export".
QString sheetName(const QString &title)
{
    QString name;
    for (QChar c : withoutMarks(title)) {
        if (!QStringView(u"[]:*?/\\").contains(c))
            name.append(c);
    }
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Export") : name;
}

QString titleLine(const ExportSheet &sheet)
{
    QStringList parts{sheet.title};
    if (!sheet.establishment.trimmed().isEmpty())
        parts.append(sheet.establishment.trimmed());
    parts.append(formatDateTime(sheet.exportedAt));
    return parts.join(QStringLiteral(" — "));
}

ExportKind kindOf(const ExportSheet &sheet, qsizetype column)
{
    return sheet.kinds.value(column, ExportKind::Text);
}

// Moves the finished file over `path` (replacing an older one).
std::optional<QString> moveInPlace(const QString &from, const QString &path)
{
    std::error_code error;
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. Both
    // names are in the same folder, so the move stays within one file system and needs no copy.
    std::filesystem::rename(QFileInfo(from).filesystemAbsoluteFilePath(),
                            QFileInfo(path).filesystemAbsoluteFilePath(), error);
    if (error) {
        QFile::remove(from);
        return QString::fromStdString(error.message());
    }
    return std::nullopt;
}

// ---- CSV -------------------------------------------------------------------

QString csvNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Quantities come with six decimals and lose their trailing zeros: 12.5 goes from "12.500000"
    // to "12.5", and 12 from "12.000000" to "12." and then "12". Amounts come with two decimals
    // and keep them, so 3 stays "3.00".
    if (decimals > 2) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative quantity such as -0.0000001 rounds to "-0.000000", which the trimming above
    // leaves as "-0".
    if (text == u"-0")
        text = QStringLiteral("0");
    return text.replace(u'.', u',');
}

// Quotes a field only when it holds the separator, a quote or a line break, and doubles the quotes
// inside it: 5" pipe becomes "5"" pipe".
QString csvField(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Goes through exportValue so that both formats agree on what counts as a number or a date.
// Numbers are written anew with a decimal comma, which needs no quoting because the separator is
// ";". Dates serve only as a check: the shown text itself is written, without its marks.
QString csvCell(const QString &shown, ExportKind kind)
{
    const ExportValue value = exportValue(shown, kind);
    if (const double *number = std::get_if<double>(&value))
        return csvNumber(*number, kind == ExportKind::Amount ? 2 : 6);
    if (std::holds_alternative<QDateTime>(value))
        return withoutMarks(shown).trimmed();
    return csvField(std::get<QString>(value));
}

std::optional<QString> writeCsv(const ExportSheet &sheet, const QString &path, const ExportProgress &progress)
{
    // QSaveFile writes to a temporary file and replaces `path` only in commit(), so leaving early
    // keeps an older file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    auto line = [&file](const QStringList &fields) {
        file.write(fields.join(u';').toUtf8());
        file.write("\r\n");
    };
    file.write("\xEF\xBB\xBF");
    line({csvField(titleLine(sheet))});
    line({});
    QStringList headers;
    for (const QString &header : sheet.headers)
        headers.append(csvField(header));
    line(headers);
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QStringList &row = sheet.rows.at(r);
        QStringList fields;
        fields.reserve(sheet.headers.size());
        // The headers decide the number of columns: value() gives an empty text where a row is too
        // short, and cells beyond the last header are not written.
        for (qsizetype c = 0; c < sheet.headers.size(); ++c)
            fields.append(csvCell(row.value(c), kindOf(sheet, c)));
        line(fields);
        if (progress && (r + 1) % kProgressStep == 0 && !progress(r + 1)) {
            file.cancelWriting();
            return QStringLiteral("cancelled");
        }
    }
    // Results of the single writes are not tested above: QSaveFile remembers a write error and
    // commit() then fails.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// ---- XLSX ------------------------------------------------------------------

// The functions of libxlsxwriter that the export calls. The library is
// loaded with the first workbook written, not with the module: it brings
// its zip and cryptographic libraries, which the start of the program does
// not need.
struct XlsxLibrary
{
    // Each pointer takes its type from the declaration in xlsxwriter.h, so calls through the table
    // are checked by the compiler without linking to the library. A function added here also needs
    // its resolve() line in xlsxLibrary.
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_font_size) format_set_font_size = nullptr;
    decltype(&::format_set_bg_color) format_set_bg_color = nullptr;
    decltype(&::format_set_bottom) format_set_bottom = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::worksheet_right_to_left) worksheet_right_to_left = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::worksheet_autofilter) worksheet_autofilter = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

// The library once loaded (any thread; loaded once per process), or none
// with the reason in `error`.
const XlsxLibrary *xlsxLibrary(QString *error)
{
    // Filled at most during the one initialisation of `loaded`, which C++ makes other threads wait
    // for, so reading it afterwards needs no lock. A failed load is remembered as well: later
    // exports get the same error without a new attempt.
    static QString failure;
    static const std::optional<XlsxLibrary> loaded = []() -> std::optional<XlsxLibrary> {
        QLibrary library(QStringLiteral(INVENTAIRE_XLSXWRITER_LIBRARY));
        if (!library.load()) {
            failure = library.errorString();
            return std::nullopt;
        }
        XlsxLibrary x;
        bool complete = true;
        // Looks up one symbol and casts it to the type of the pointer it fills. The lookups go on
        // after a missing symbol, so `failure` ends up naming the last one missing.
        const auto resolve = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            if (!function) {
                complete = false;
                failure = library.errorString();
            }
        };
        resolve(x.workbook_new_opt, "workbook_new_opt");
        resolve(x.workbook_add_worksheet, "workbook_add_worksheet");
        resolve(x.workbook_add_format, "workbook_add_format");
        resolve(x.workbook_close, "workbook_close");
        resolve(x.format_set_bold, "format_set_bold");
        resolve(x.format_set_font_size, "format_set_font_size");
        resolve(x.format_set_bg_color, "format_set_bg_color");
        resolve(x.format_set_bottom, "format_set_bottom");
        resolve(x.format_set_num_format, "format_set_num_format");
        resolve(x.worksheet_right_to_left, "worksheet_right_to_left");
        resolve(x.worksheet_set_column, "worksheet_set_column");
        resolve(x.worksheet_write_string, "worksheet_write_string");
        resolve(x.worksheet_freeze_panes, "worksheet_freeze_panes");
        resolve(x.worksheet_autofilter, "worksheet_autofilter");
        resolve(x.worksheet_write_number, "worksheet_write_number");
        resolve(x.worksheet_write_datetime, "worksheet_write_datetime");
        resolve(x.lxw_strerror, "lxw_strerror");
        // A partly filled table is never handed out, so callers need not test the pointers one by
        // one.
        if (!complete)
            return std::nullopt;
        return x; // the library stays loaded (QLibrary does not unload it)
    }();
    if (!loaded) {
        *error = failure;
        return nullptr;
    }
    return &*loaded;
}

// Closes the book when writeXlsx returns early. workbook_close also frees the book, so code that
// closes it itself must set `book` to null afterwards, or the destructor would close it a second
// time.
struct Workbook
{
    const XlsxLibrary *xlsx = nullptr;
    lxw_workbook *book = nullptr;
    ~Workbook()
    {
        if (book)
            xlsx->workbook_close(book); // only after a failure: nothing is kept of it
    }
};

lxw_datetime toLxw(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

// Column width estimated from the text's length and kept between 8 and 60: 10 characters give 13,
// an empty text gives 8, and 53 characters or more reach 60.
double shownWidth(const QString &text)
{
    return std::min(60.0, std::max(8.0, text.size() * 1.1 + 2));
}

// Reserves a new file beside `path` for the workbook to be written in.
// Created as any new file of the user is (the permissions the user's mask
// leaves; a temporary file's would be the owner's only), or with the
// permissions of the file it will replace, as a .csv export keeps them.
std::optional<QString> reserveBeside(const QString &path, QString *error)
{
    const QFileInfo target(path);
    // Staying in the target's folder is what lets the final rename work without a copy. For
    // "list.xlsx" the name looks like ".list.xlsx.aB3dE9".
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.';
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = stem;
        for (int i = 0; i < 6; ++i)
            name.append(letters.at(int(QRandomGenerator::global()->bounded(letters.size()))));
        QFile file(name);
        // NewOnly creates the file or fails if the name exists, in one step, so two exports cannot
        // reserve the same name. The empty file stays after `file` is closed and holds the name
        // until the workbook is written into it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (target.exists())
                file.setPermissions(QFile::permissions(path));
            return name;
        }
        if (!QFileInfo::exists(name)) { // not a name already taken: a folder that refuses it
            *error = file.errorString();
            return std::nullopt;
        }
    }
    *error = QStringLiteral("xlsx");
    return std::nullopt;
}

// Reserves the file, loads the library, sets up the sheet, writes the rows, closes the book and
// moves the file into place. The order matters: the file's content is put together at the close,
// so the move can only follow it.
std::optional<QString> writeXlsx(const ExportSheet &sheet, const QString &path, const ExportProgress &progress)
{
    QString reserveError;
    const std::optional<QString> reserved = reserveBeside(path, &reserveError);
    if (!reserved)
        return reserveError;
    const QString temporary = *reserved;
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());

    QString loadError;
    const XlsxLibrary *xlsx = xlsxLibrary(&loadError);
    if (!xlsx) {
        QFile::remove(temporary);
        return QStringLiteral("xlsx: ") + loadError;
    }
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // one begins. Rows must therefore be written from top to bottom, as below: title at 0, headers
    // at 2, data from 3.
    options.constant_memory = LXW_TRUE;
    // This is a bare pointer into `scratch`, which therefore has to stay a named variable and not
    // a temporary.
    options.tmpdir = const_cast<char *>(scratch.constData());
    options.use_zip64 = LXW_TRUE;
    Workbook workbook;
    workbook.xlsx = xlsx;
    workbook.book = xlsx->workbook_new_opt(temporaryName.constData(), &options);
    if (!workbook.book) {
        QFile::remove(temporary);
        return QStringLiteral("xlsx");
    }
    lxw_workbook *book = workbook.book;
    lxw_worksheet *ws = xlsx->workbook_add_worksheet(book, sheetName(sheet.title).toUtf8().constData());

    lxw_format *titleFormat = xlsx->workbook_add_format(book);
    xlsx->format_set_bold(titleFormat);
    xlsx->format_set_font_size(titleFormat, 13);
    lxw_format *headerFormat = xlsx->workbook_add_format(book);
    xlsx->format_set_bold(headerFormat);
    xlsx->format_set_bg_color(headerFormat, 0xF1F3F6);
    xlsx->format_set_bottom(headerFormat, LXW_BORDER_THIN);
    lxw_format *textFormat = xlsx->workbook_add_format(book);
    // "@" is the text format: a code such as "00012" stays text even when the user edits the cell
    // later.
    xlsx->format_set_num_format(textFormat, "@");
    lxw_format *amountFormat = xlsx->workbook_add_format(book);
    xlsx->format_set_num_format(amountFormat, "#,##0.00");
    lxw_format *dateFormat = xlsx->workbook_add_format(book);
    // A date is stored in the cell as a plain number, so without a number format it would show as
    // that number.
    xlsx->format_set_num_format(dateFormat, "dd/mm/yyyy");
    lxw_format *dateTimeFormat = xlsx->workbook_add_format(book);
    xlsx->format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm");

    if (sheet.rightToLeft)
        xlsx->worksheet_right_to_left(ws);

    // Widths from the headers and the first rows.
    const auto columns = lxw_col_t(sheet.headers.size());
    for (lxw_col_t c = 0; c < columns; ++c) {
        double width = shownWidth(sheet.headers.at(c));
        // Only the first 200 rows are measured, which bounds the cost on long lists; a longer text
        // further down does not widen its column.
        const qsizetype sample = std::min<qsizetype>(sheet.rows.size(), 200);
        for (qsizetype r = 0; r < sample; ++r)
            width = std::max(width, shownWidth(withoutMarks(sheet.rows.at(r).value(c))));
        const ExportKind kind = kindOf(sheet, c);
        // The floor matters when the sampled cells hold little, such as "-": the estimate alone
        // would give 8, too narrow for a date further down.
        if (kind == ExportKind::Date || kind == ExportKind::DateTime)
            width = std::max(width, kind == ExportKind::Date ? 12.0 : 17.0);
        xlsx->worksheet_set_column(ws, c, c, width, nullptr);
    }

    xlsx->worksheet_write_string(ws, 0, 0, titleLine(sheet).toUtf8().constData(), titleFormat);
    const lxw_row_t headerRow = 2;
    for (lxw_col_t c = 0; c < columns; ++c)
        xlsx->worksheet_write_string(ws, headerRow, c, sheet.headers.at(c).toUtf8().constData(), headerFormat);
    // Keeps the title, the empty row and the headers in view while the data scrolls.
    xlsx->worksheet_freeze_panes(ws, headerRow + 1, 0);
    // The range covers the headers and the data: 4 columns and 10 rows give rows 2 to 12 and
    // columns 0 to 3. Without columns, `columns - 1` would not be a valid column index.
    if (columns > 0)
        xlsx->worksheet_autofilter(ws, headerRow, 0, headerRow + lxw_row_t(sheet.rows.size()), columns - 1);

    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const lxw_row_t row = headerRow + 1 + lxw_row_t(r);
        const QStringList &cells = sheet.rows.at(r);
        for (lxw_col_t c = 0; c < columns; ++c) {
            const ExportKind kind = kindOf(sheet, c);
            const ExportValue value = exportValue(cells.value(c), kind);
            lxw_error error = LXW_NO_ERROR;
            if (const double *number = std::get_if<double>(&value)) {
                // Amounts get two decimals and grouped thousands; a quantity has no format of its
                // own and shows the decimals it has.
                error = xlsx->worksheet_write_number(ws, row, c, *number, kind == ExportKind::Amount ? amountFormat : nullptr);
            } else if (const QDateTime *when = std::get_if<QDateTime>(&value)) {
                lxw_datetime stamp = toLxw(*when);
                error = xlsx->worksheet_write_datetime(ws, row, c, &stamp,
                                                 kind == ExportKind::Date ? dateFormat : dateTimeFormat);
            } else if (const QString &text = std::get<QString>(value); !text.isEmpty()) {
                // An empty text is not written at all, so its cell stays blank.
                error = xlsx->worksheet_write_string(ws, row, c, text.toUtf8().constData(), textFormat);
            }
            if (error != LXW_NO_ERROR)
                return QString::fromUtf8(xlsx->lxw_strerror(error));
        }
        if (progress && (r + 1) % kProgressStep == 0 && !progress(r + 1)) {
            // The close comes before the removal because it writes the file; the other way round,
            // the file would come back.
            xlsx->workbook_close(book);
            workbook.book = nullptr;
            QFile::remove(temporary);
            return QStringLiteral("cancelled");
        }
    }

    // Most of the file is produced here, so a full disk may show up only now, after every row was
    // accepted.
    const lxw_error closed = xlsx->workbook_close(book);
    workbook.book = nullptr;
    if (closed != LXW_NO_ERROR) {
        QFile::remove(temporary);
        return QString::fromUtf8(xlsx->lxw_strerror(closed));
    }
    return moveInPlace(temporary, path);
}

} // namespace

ExportValue exportValue(const QString &shown, ExportKind kind)
{
    // Marks and outer spaces go first because readShownDate relies on exact positions: one mark in
    // front would shift every digit.
    const QString text = withoutMarks(shown).trimmed();
    switch (kind) {
    case ExportKind::Quantity:
    case ExportKind::Amount:
        if (const std::optional<double> number = readNumber(text))
            return *number;
        break;
    case ExportKind::Date:
    case ExportKind::DateTime:
        if (const std::optional<QDateTime> when = readShownDate(text, kind))
            return *when;
        break;
    case ExportKind::Text:
        break;
    }
    // Also reached by the `break` of a number or date column whose text could not be read, so "-"
    // in an Amount column is exported as "-".
    return text;
}

std::optional<QString> writeSpreadsheet(const ExportSheet &sheet, const QString &path, const ExportProgress &progress)
{
    // suffix() is what follows the last dot: "list.CSV" gives a CSV, while "list.csv.bak" gives a
    // workbook under that name.
    if (QFileInfo(path).suffix().compare(u"csv", Qt::CaseInsensitive) == 0)
        return writeCsv(sheet, path, progress);
    return writeXlsx(sheet, path, progress);
}

QString readEstablishmentName(AppDatabase &db)
{
    const std::optional<TextRow> row = db.queryOne(u"SELECT nom FROM etablissement ORDER BY id LIMIT 1");
    return row ? row->text(u"nom") : QString();
}

} // namespace inv
