#pragma once

// A document table with a header row, laid out and painted row by row:
// each cell's text is shaped once, the columns share the width of the
// body (fixed columns first, the others by their content), and the rows
// are placed page by page with the header row repeated at the top of each
// page the table runs onto. A row taller than what is left of a page is
// moved to the next one; a row taller than a whole page is cut between two
// of its lines. A column of values (codes, numbers, lists of inventory
// numbers) breaks its texts only between values, never inside one, unless
// a single value is wider than the column. Work in layout units (a tenth of
// a point). Interface thread.

#include "documents/documentdata.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace inv {

// Sizes shared with the rest of the document, in layout units.
struct GridMetrics
{
    double lineHeight = 0; // every line of a cell
    double padding = 0;    // inside each cell, on all sides
    double border = 0;     // every border, inner and outer
};

// A text's direction in a document: in a right-to-left document, text
// without any right-to-left letter (codes, dates, amounts, inventory
// labels) keeps its left-to-right order.
Qt::LayoutDirection textDirectionIn(const QString &text, bool rightToLeftDocument);

class GridTable
{
public:
    // `fixedWidths` in layout units per column, 0 for a column sized by
    // its content; `breaks` says where the data cells of each column may
    // go on to a new line (Words when missing); cells and headers in
    // logical order (the first column on the start side: the right in a
    // right-to-left table).
    GridTable(const QStringList &headers, const QList<QStringList> &rows, const QList<double> &fixedWidths,
              const QList<LineBreaks> &breaks, const QFont &headerFont, const QFont &cellFont, bool rightToLeft,
              double width, const GridMetrics &metrics);
    int rowCount() const { return int(m_rows.size()) - 1; } // data rows
    int lineCount(int row) const;                           // lines of data row `row`
    // Height of the header row with its borders above and below.
    double headerHeight() const;
    // Height of `lines` lines of a data row with its padding (the border
    // between two rows lies astride the line between them).
    double rowHeight(int lines) const;
    // How many lines of a row fit in `height` with its padding and border.
    int linesWithin(double height) const;

    // Lines [firstLine, endLine) of data row `row`.
    struct RowSlice
    {
        int row = 0;
        int firstLine = 0;
        int endLine = 0;
    };
    // Paints the header row then the slices, one under the other, from
    // `top` (the outer border's top edge); returns the height painted.
    double paint(QPainter &painter, double top, const QList<RowSlice> &slices) const;

    // Frees the shaped text of data rows before `row` (already painted).
    void release(int row);

private:
    struct Cell
    {
        std::unique_ptr<QTextLayout> layout; // none once released
        double minWidth = 0;                 // widest word (or value), padding included
        double maxWidth = 0;                 // the whole text on one line, padding included
        int lines = 1;
        QList<qsizetype> valueStarts;        // where each value begins; empty for free text
    };
    void placeColumns(double available, const QList<double> &fixed);
    void wrap(Cell &cell, double width) const;
    void wrapValues(Cell &cell, double width) const;
    double paintRow(QPainter &painter, const std::vector<Cell> &cells, double top, int firstLine, int endLine,
                    bool header) const;

    std::vector<std::vector<Cell>> m_rows; // header row first
    QList<double> m_lefts;     // content-box left edge of each logical column (padding included)
    QList<double> m_widths;    // width of each logical column, padding included
    double m_width = 0;
    bool m_rtl = false;
    GridMetrics m_metrics;
};

} // namespace inv
