/*
 * Draws inventory labels onto A4 pages and returns the PDF as bytes. buildLabelSheet turns each
 * label's index into a cell of the grid and hands it to drawLabel, which puts the QR code on one
 * side and stacks the texts on the other. Grid sizes arrive in millimetres and dots() converts
 * them to the writer's units. One DrawnTexts collects the strings as drawText paints them, and
 * completeTextMaps receives it with the bytes once the painter has ended.
 */
#include "documents/labelsheet.h"

#include "documents/pdftextmaps.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <qrencode.h>

#include <memory>

namespace inv {

namespace {

// The writer's resolution is set from this same constant, so lengths converted by dots() come out
// at their true size on paper.
constexpr int kResolution = 600;           // dots per inch of the PDF's drawing
constexpr double kPadding = 3.0;           // mm inside a label
constexpr int kQuietModules = 2;           // white modules around the code

double dots(double mm)
{
    return mm * kResolution / 25.4;
}

struct QrDeleter
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

// The code's modules drawn as black squares in `square`.
void drawQrCode(QPainter &painter, const QString &text, const QRectF &square)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the text at level M. It
    // returns null on failure, and the label then keeps its texts but has no code.
    const std::unique_ptr<QRcode, QrDeleter> code(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return;
    const int width = code->width;
    // The quiet margin is taken from inside the square, on both sides: a code 25 modules wide is
    // divided by 29.
    const double module = square.width() / (width + 2 * kQuietModules);
    const QPointF origin = square.topLeft() + QPointF(module * kQuietModules, module * kQuietModules);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // The library stores one byte per module, row after row, and only the lowest bit tells
            // black from white.
            if (code->data[y * width + x] & 1) {
                // A hair wider than a module so that neighbours leave no seam.
                painter.drawRect(QRectF(origin.x() + x * module, origin.y() + y * module, module * 1.02, module * 1.02));
            }
        }
    }
    painter.restore();
}

QFont labelFont(const QString &family, double points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One text block of `lines` lines at most in `box`, elided at its end.
double drawText(QPainter &painter, DrawnTexts &drawn, const QString &text, const QFont &font, const QRectF &box,
                int lines, bool rightToLeft, const QColor &color = Qt::black)
{
    painter.setFont(font);
    painter.setPen(color);
    // Measured against the painter's device, so that widths and heights are in the PDF's dots and
    // can be compared with the box.
    const QFontMetricsF metrics(font, painter.device());
    const double lineHeight = metrics.height();
    QString rest = text.simplified();
    double y = box.top();
    // The half dot of tolerance keeps rounding from refusing a line in a box exactly one line
    // high, such as the one for the establishment's name.
    for (int line = 0; line < lines && !rest.isEmpty() && y + lineHeight <= box.bottom() + 0.5; ++line) {
        QString shown = rest;
        if (line == lines - 1 || metrics.horizontalAdvance(rest) <= box.width()) {
            shown = metrics.elidedText(rest, Qt::ElideRight, box.width());
            rest.clear();
        } else {
            // Break at the last space that fits.
            qsizetype cut = rest.size();
            // Each pass falls back to the previous space: for "Chaise pliante bleue" the cut goes
            // from 20 to 14, then to 6, until the part before it fits.
            while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > box.width())
                cut = rest.lastIndexOf(u' ', cut - 1);
            // With no space to break at, the first word alone is too wide: all the remaining text
            // is elided on this line and nothing goes on to the next.
            if (cut <= 0)
                cut = rest.size();
            shown = metrics.elidedText(rest.left(cut), Qt::ElideRight, box.width());
            rest = rest.mid(cut).trimmed();
        }
        // Without AlignAbsolute, Qt would swap left and right for right-to-left text.
        QTextOption option(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight), shown, option);
        drawn.add(shown);
        y += lineHeight;
    }
    return y;
}

void drawLabel(QPainter &painter, DrawnTexts &drawn, const DocumentContext &context, const InventoryLabel &label, const QRectF &cell)
{
    const bool rtl = context.rightToLeft();
    const QRectF inner = cell.adjusted(dots(kPadding), dots(kPadding), -dots(kPadding), -dots(kPadding));
    // On a 70 x 37 mm label the inner box is 64 x 31 mm, so the width decides: 26.88 mm. On a 99.1
    // x 38.1 mm one the height does: 32.1 mm.
    const double side = std::min(inner.height(), inner.width() * 0.42);
    const QRectF square(rtl ? inner.right() - side : inner.left(), inner.top() + (inner.height() - side) / 2, side,
                        side);
    drawQrCode(painter, label.label, square);

    const double gap = dots(2.0);
    const QRectF text = rtl ? QRectF(inner.left(), inner.top(), inner.width() - side - gap, inner.height())
                            : QRectF(square.right() + gap, inner.top(), inner.width() - side - gap, inner.height());
    // The label keeps its left-to-right order in Arabic too.
    QFont big = labelFont(context.boldFamily, 15, true);
    double y = drawText(painter, drawn, QString(QChar(0x2066)) + label.label + QChar(0x2069), big,
                        QRectF(text.left(), text.top(), text.width(), text.height()), 1, rtl);
    y += dots(0.8);
    // The serial number, when the item has one, under its label and in the
    // same left-to-right order.
    if (!label.serial.trimmed().isEmpty()) {
        y = drawText(painter, drawn, QString(QChar(0x2066)) + QStringLiteral("SN ") + label.serial + QChar(0x2069),
                     labelFont(context.regularFamily, 8, false), QRectF(text.left(), y, text.width(), text.bottom() - y),
                     1, rtl);
    }
    // The bottom 4.5 mm are kept out of the product's box for the establishment's name, which is
    // placed from the bottom edge and not from y.
    drawText(painter, drawn, label.product, labelFont(context.regularFamily, 9, false),
             QRectF(text.left(), y, text.width(), text.bottom() - y - dots(4.5)), 2, rtl);
    const QString establishment = context.establishment ? context.establishment->nom : QString();
    if (!establishment.trimmed().isEmpty()) {
        const QFont small = labelFont(context.regularFamily, 7, false);
        const double height = QFontMetricsF(small, painter.device()).height();
        drawText(painter, drawn, establishment, small, QRectF(text.left(), text.bottom() - height, text.width(), height), 1,
                 rtl, QColor(0x55, 0x5B, 0x66));
    }
}

} // namespace

QByteArray buildLabelSheet(const DocumentContext &context, const LabelGrid &grid, const QList<InventoryLabel> &labels)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QString());
    writer.setTitle(QString());
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int perSheet = grid.perSheet();
    DrawnTexts drawn;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // With 3 columns and 8 rows, label 24 comes back to place 0 and opens a page; label 3 is
        // at row 1, column 0, or column 2 when filled from the right.
        const int place = int(i % perSheet);
        if (i > 0 && place == 0)
            writer.newPage();
        int column = place % grid.columns;
        const int row = place / grid.columns;
        if (context.rightToLeft())
            column = grid.columns - 1 - column; // Arabic sheets fill from the right
        const QRectF cell(dots(grid.left + column * (grid.width + grid.columnGap)),
                          dots(grid.top + row * (grid.height + grid.rowGap)), dots(grid.width), dots(grid.height));
        drawLabel(painter, drawn, context, labels.at(i), cell);
    }
    // Ending the painter writes the end of the PDF into the buffer; before that, bytes holds an
    // incomplete document.
    painter.end();
    return completeTextMaps(bytes, context.fontFiles, drawn);
}

} // namespace inv
