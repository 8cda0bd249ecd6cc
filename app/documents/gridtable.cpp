#include "documents/gridtable.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace inv {

namespace {

// Wide enough for any cell's text on one line.
constexpr double kUnbounded = 1e7;
const QColor kBorderColor(0x75, 0x75, 0x75);
const QColor kHeaderBackground(0xE0, 0xE0, 0xE0);

// Lays the text out with lines of `width`; returns the number of lines.
int layOut(QTextLayout &layout, double width)
{
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

// Room given beyond a line's measured values when the cell is laid out
// again, so that measuring and laying out never disagree by a rounding.
constexpr double kMeasureSlack = 1;

// Where each value of `text` begins: the whole text is one value, or the
// values are separated by ", ".
QList<qsizetype> valueStartsOf(const QString &text, LineBreaks breaks)
{
    QList<qsizetype> starts{0};
    if (breaks != LineBreaks::Values)
        return starts;
    const QString separator = QStringLiteral(", ");
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + 1)) {
        if (at + separator.size() < text.size())
            starts.append(at + separator.size());
    }
    return starts;
}

// Where value `k` ends: before the space of the separator that follows it.
qsizetype valueEnd(const QList<qsizetype> &starts, qsizetype k, qsizetype length)
{
    return k + 1 < starts.size() ? starts[k + 1] - 1 : length;
}

// Width of characters [from, to) of a line.
double spanWidth(const QTextLine &line, qsizetype from, qsizetype to)
{
    return std::abs(line.cursorToX(int(to)) - line.cursorToX(int(from)));
}

} // namespace

Qt::LayoutDirection textDirectionIn(const QString &text, bool rightToLeftDocument)
{
    if (!rightToLeftDocument)
        return Qt::LeftToRight;
    return text.isRightToLeft() || std::any_of(text.cbegin(), text.cend(), [](QChar c) {
               const auto d = c.direction();
               return d == QChar::DirR || d == QChar::DirAL;
           })
               ? Qt::RightToLeft
               : Qt::LeftToRight;
}

GridTable::GridTable(const QStringList &headers, const QList<QStringList> &rows, const QList<double> &fixedWidths,
                     const QList<LineBreaks> &breaks, const QFont &headerFont, const QFont &cellFont,
                     bool rightToLeft, double width, const GridMetrics &metrics)
    : m_width(width), m_rtl(rightToLeft), m_metrics(metrics)
{
    const qsizetype columns = std::max(headers.size(), fixedWidths.size());
    m_rows.resize(size_t(rows.size()) + 1);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const QStringList &texts = r == 0 ? headers : rows[qsizetype(r) - 1];
        const QFont &font = r == 0 ? headerFont : cellFont;
        std::vector<Cell> &cells = m_rows[r];
        cells.resize(size_t(columns));
        for (qsizetype c = 0; c < columns; ++c) {
            QString text = texts.value(c);
            text.replace(u'\n', QChar::LineSeparator);
            Cell &cell = cells[size_t(c)];
            cell.layout = std::make_unique<QTextLayout>(text, font);
            QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
            option.setUseDesignMetrics(true);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setTextDirection(textDirectionIn(text, m_rtl));
            cell.layout->setTextOption(option);
            cell.layout->setCacheEnabled(true);
            cell.lines = layOut(*cell.layout, kUnbounded);
            cell.minWidth = cell.layout->minimumWidth() + 2 * m_metrics.padding;
            cell.maxWidth = cell.layout->maximumWidth() + 2 * m_metrics.padding;
            const LineBreaks kind = r == 0 ? LineBreaks::Words : breaks.value(c, LineBreaks::Words);
            if (kind != LineBreaks::Words && cell.lines == 1 && !text.isEmpty()) {
                // The column must hold its widest value, not only its widest word.
                cell.valueStarts = valueStartsOf(text, kind);
                const QTextLine line = cell.layout->lineAt(0);
                double widest = 0;
                for (qsizetype k = 0; k < cell.valueStarts.size(); ++k)
                    widest = std::max(widest, spanWidth(line, cell.valueStarts[k],
                                                        valueEnd(cell.valueStarts, k, text.size())));
                cell.minWidth = std::max(cell.minWidth, widest + 2 * m_metrics.padding);
            }
        }
    }

    QList<double> fixed = fixedWidths;
    fixed.resize(columns);
    placeColumns(width - double(columns + 1) * m_metrics.border, fixed);
    for (std::vector<Cell> &cells : m_rows) {
        for (size_t c = 0; c < cells.size(); ++c)
            wrap(cells[c], m_widths[qsizetype(c)]);
    }
}

// Fixed columns take their width (or their widest word when larger); the
// others start at their widest word and share what is left, each up to its
// text on one line, then equally.
void GridTable::placeColumns(double available, const QList<double> &fixed)
{
    const qsizetype columns = fixed.size();
    QList<double> minimum(columns, 1), maximum(columns, 1);
    for (const std::vector<Cell> &cells : m_rows) {
        for (qsizetype c = 0; c < columns; ++c) {
            minimum[c] = std::max(minimum[c], cells[size_t(c)].minWidth);
            maximum[c] = std::max(maximum[c], cells[size_t(c)].maxWidth);
        }
    }
    m_widths = QList<double>(columns, 0);
    QList<qsizetype> variable;
    double remaining = available;
    for (qsizetype c = 0; c < columns; ++c) {
        m_widths[c] = fixed[c] > 0 ? std::max(fixed[c], minimum[c]) : minimum[c];
        if (fixed[c] <= 0)
            variable.append(c);
        remaining -= m_widths[c];
    }
    if (!variable.isEmpty() && remaining > 0) {
        for (double last = -1; remaining > 1e-6 && remaining != last;) {
            last = remaining;
            for (qsizetype k = 0; k < variable.size(); ++k) {
                const qsizetype c = variable[k];
                const double grow = std::min(maximum[c] - m_widths[c], remaining / double(variable.size() - k));
                if (grow > 0) {
                    m_widths[c] += grow;
                    remaining -= grow;
                }
            }
        }
        for (const qsizetype c : std::as_const(variable))
            m_widths[c] += std::max(0.0, remaining) / double(variable.size());
    } else if (!variable.isEmpty() && remaining < 0) {
        // Too narrow for the widest words: the free columns give up room
        // in proportion and their words break anywhere.
        double free = 0;
        for (const qsizetype c : std::as_const(variable))
            free += m_widths[c];
        const double scale = std::max(0.1, (free + remaining) / free);
        for (const qsizetype c : std::as_const(variable))
            m_widths[c] *= scale;
    }

    m_lefts = QList<double>(columns, 0);
    double x = m_rtl ? m_width - m_metrics.border : m_metrics.border;
    for (qsizetype c = 0; c < columns; ++c) {
        if (m_rtl) {
            m_lefts[c] = x - m_widths[c];
            x = m_lefts[c] - m_metrics.border;
        } else {
            m_lefts[c] = x;
            x += m_widths[c] + m_metrics.border;
        }
    }
}

void GridTable::wrap(Cell &cell, double width) const
{
    if (cell.maxWidth <= width + 0.01)
        return;
    if (!cell.valueStarts.isEmpty()) {
        wrapValues(cell, width);
        return;
    }
    cell.lines = layOut(*cell.layout, std::max(1.0, width - 2 * m_metrics.padding));
}

// Each line takes as many whole values as it holds; the space after the
// ", " that ends a line becomes a line separator, and the text is laid out
// again. A value wider than the column alone still breaks where it must.
void GridTable::wrapValues(Cell &cell, double width) const
{
    const double available = std::max(1.0, width - 2 * m_metrics.padding);
    const QTextLine line = cell.layout->lineAt(0);
    const QString text = cell.layout->text();
    const QList<qsizetype> &starts = cell.valueStarts;
    QString broken = text;
    qsizetype first = 0; // the first value of the line being filled
    for (qsizetype k = 1; k < starts.size(); ++k) {
        if (spanWidth(line, starts[first], valueEnd(starts, k, text.size())) > available) {
            broken[starts[k] - 1] = QChar::LineSeparator;
            first = k;
        }
    }
    auto layout = std::make_unique<QTextLayout>(broken, cell.layout->font());
    layout->setTextOption(cell.layout->textOption());
    layout->setCacheEnabled(true);
    cell.lines = layOut(*layout, available + kMeasureSlack);
    cell.layout = std::move(layout);
}

int GridTable::lineCount(int row) const
{
    int lines = 1;
    for (const Cell &cell : m_rows[size_t(row) + 1])
        lines = std::max(lines, cell.lines);
    return lines;
}

double GridTable::rowHeight(int lines) const
{
    return lines * m_metrics.lineHeight + 2 * m_metrics.padding;
}

int GridTable::linesWithin(double height) const
{
    return int(std::floor((height - rowHeight(0)) / m_metrics.lineHeight + 1e-9));
}

double GridTable::headerHeight() const
{
    int lines = 1;
    for (const Cell &cell : m_rows.front())
        lines = std::max(lines, cell.lines);
    return 2 * m_metrics.border + rowHeight(lines);
}

double GridTable::paintRow(QPainter &painter, const std::vector<Cell> &cells, double top, int firstLine,
                           int endLine, bool header) const
{
    const double height = (endLine - firstLine) * m_metrics.lineHeight + 2 * m_metrics.padding;
    if (header)
        painter.fillRect(QRectF(0, top, m_width, height), kHeaderBackground);
    for (size_t c = 0; c < cells.size(); ++c) {
        const Cell &cell = cells[c];
        if (!cell.layout)
            continue;
        for (int i = firstLine; i < std::min(endLine, cell.lines); ++i) {
            const QTextLine line = cell.layout->lineAt(i);
            if (!line.isValid())
                continue;
            // The baseline at four fifths of the line's height, as the
            // text documents place a line of fixed height.
            const double lineTop = top + m_metrics.padding + (i - firstLine) * m_metrics.lineHeight;
            const double y = lineTop + m_metrics.lineHeight * 4 / 5 - std::max(line.leading(), 0.0) - line.ascent();
            const double left = m_lefts[qsizetype(c)] + m_metrics.padding;
            const double x = m_rtl ? m_lefts[qsizetype(c)] + m_widths[qsizetype(c)] - m_metrics.padding
                                         - line.naturalTextWidth()
                                   : left;
            line.draw(&painter, QPointF(x, y));
        }
    }
    // Under the header row its own border; between data rows a border
    // astride the line between them.
    if (header) {
        painter.fillRect(QRectF(0, top + height, m_width, m_metrics.border), kBorderColor);
        return height + m_metrics.border;
    }
    painter.fillRect(QRectF(0, top + height - m_metrics.border / 2, m_width, m_metrics.border), kBorderColor);
    return height;
}

double GridTable::paint(QPainter &painter, double top, const QList<RowSlice> &slices) const
{
    painter.fillRect(QRectF(0, top, m_width, m_metrics.border), kBorderColor);
    double y = top + m_metrics.border;
    int headerLines = 1;
    for (const Cell &cell : m_rows.front())
        headerLines = std::max(headerLines, cell.lines);
    y += paintRow(painter, m_rows.front(), y, 0, headerLines, true);
    for (const RowSlice &slice : slices)
        y += paintRow(painter, m_rows[size_t(slice.row) + 1], y, slice.firstLine, slice.endLine, false);
    // The vertical borders: both outer sides and between the columns.
    QList<double> edges{0};
    for (qsizetype c = 0; c < m_lefts.size(); ++c)
        edges.append(m_lefts[c] + m_widths[c]);
    const double bottom = y + m_metrics.border / 2;
    for (const double x : std::as_const(edges))
        painter.fillRect(QRectF(x, top, m_metrics.border, bottom - top), kBorderColor);
    return bottom - top;
}

void GridTable::release(int row)
{
    for (int r = 0; r < row && size_t(r) + 1 < m_rows.size(); ++r) {
        for (Cell &cell : m_rows[size_t(r) + 1])
            cell.layout.reset();
    }
}

} // namespace inv
