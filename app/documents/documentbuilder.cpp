#include "documents/documentbuilder.h"

#include "core/appcontext.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "documents/gridtable.h"
#include "documents/pdftextmaps.h"
#include "inventaire/app.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace inv {

namespace {

// Layout units per point: the text layout works in units of a tenth of a
// point (fonts given in pixels of that unit), the painter scales them to the
// PDF's resolution.
constexpr double kUnit = 10;
constexpr double kPageMargin = 32;
constexpr double kA4Width = 595.2756;
constexpr double kA4Height = 841.8898;
constexpr double kRuleWidth = 0.8;
constexpr double kRuleGap = 6;      // between the header and its rule, and the rule and the body
constexpr double kFooterHeight = 14;
constexpr double kFooterGap = 8;
// Height of a line of 10 pt text in a table cell. Amiri's own line spacing
// (1.76 em, room for the Arabic marks) would make every row twice as tall.
constexpr double kCellLineHeight = 13;
// Above a gridded table, also at the top of each page it continues on, where
// its header row comes again under the page header's rule.
constexpr double kTableTopGap = 6;
constexpr double kCellPadding = 5;
constexpr double kBorderWidth = 0.5;
constexpr int kPdfResolution = 1200;
const QColor kBorderColor(0x75, 0x75, 0x75);

double units(double points)
{
    return points * kUnit;
}

// A font file of the assets: its family, registered once per path, and
// its bytes.
struct LoadedFont
{
    QString family;
    QByteArray bytes;
};

std::optional<LoadedFont> loadFont(const QString &fileName, QString *error)
{
    static QHash<QString, LoadedFont> loaded;
    const QString path = assetsDirectory() + QStringLiteral("/polices/") + fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Police illisible : ") + path;
        return std::nullopt;
    }
    if (const auto found = loaded.constFind(path); found != loaded.cend())
        return *found;
    const QByteArray bytes = file.readAll();
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty()) {
        *error = QStringLiteral("Police illisible : ") + path;
        return std::nullopt;
    }
    return *loaded.insert(path, LoadedFont{names.first(), bytes});
}

// Builds the body or the header of a document with one cursor.
class Writer
{
public:
    Writer(QTextDocument &document, const DocumentContext &context)
        : m_document(document), m_context(context), m_cursor(&document)
    {
        m_rtl = context.rightToLeft();
    }

    QTextCharFormat charFormat(double points, bool bold = false) const
    {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{bold ? m_context.boldFamily : m_context.regularFamily,
                                           m_context.regularFamily});
        format.setProperty(QTextFormat::FontPixelSize, int(units(points)));
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        return format;
    }

    // Left or right, as absolute sides of the page.
    Qt::Alignment startSide() const { return (m_rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute; }
    Qt::Alignment endSide() const { return (m_rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute; }

    Qt::LayoutDirection directionOf(const QString &text) const { return textDirectionIn(text, m_rtl); }

    void paragraph(const QString &text, const QTextCharFormat &format, Qt::Alignment alignment,
                   double topMargin = 0, double bottomMargin = 0)
    {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        block.setTopMargin(units(topMargin + takeSpace()));
        block.setBottomMargin(units(bottomMargin));
        block.setLayoutDirection(directionOf(text));
        startBlock(block, format);
        m_cursor.insertText(text, format);
    }

    void space(double points) { m_pendingSpace += points; }

    // Bordered label / value rows at their natural width, labels in bold.
    void details(const QList<QStringList> &rows)
    {
        QTextTableFormat format = gridFormat(4);
        format.setAlignment(startSide());
        QTextTable *table = insertTable(int(rows.size()), 2, format);
        const QTextTableCellFormat cell = cellFormat();
        const QTextCharFormat label = charFormat(10, true);
        const QTextCharFormat value = charFormat(10);
        for (int r = 0; r < rows.size(); ++r) {
            const int labelColumn = m_rtl ? 1 : 0;
            fillCell(table->cellAt(r, labelColumn), cell, rows[r].value(0), label, std::nullopt, kCellLineHeight);
            fillCell(table->cellAt(r, 1 - labelColumn), cell, rows[r].value(1), value, std::nullopt, kCellLineHeight);
        }
        leaveTable();
    }

    // One row of captions spread evenly, 50 pt left blank under each.
    void signatures(QStringList captions)
    {
        if (captions.isEmpty())
            return;
        if (m_rtl)
            std::reverse(captions.begin(), captions.end());
        QTextTableFormat format = plainFormat();
        QList<QTextLength> constraints(captions.size(),
                                       QTextLength(QTextLength::PercentageLength, 100.0 / double(captions.size())));
        format.setColumnWidthConstraints(constraints);
        QTextTable *table = insertTable(1, int(captions.size()), format);
        QTextTableCellFormat cell;
        cell.setBottomPadding(units(50));
        const QTextCharFormat text = charFormat(12, true);
        for (int c = 0; c < captions.size(); ++c)
            fillCell(table->cellAt(0, c), cell, captions[c], text, Qt::AlignHCenter);
        leaveTable();
    }

    // A two-sided row: `start` lines on the start side, `end` on the other.
    void sides(const QList<std::pair<QString, QTextCharFormat>> &start, const QString &end,
               const QTextCharFormat &endFormat)
    {
        QTextTableFormat format = plainFormat();
        QTextTable *table = insertTable(1, 2, format);
        QTextTableCell startCell = table->cellAt(0, m_rtl ? 1 : 0);
        QTextCursor cursor = startCell.firstCursorPosition();
        for (qsizetype i = 0; i < start.size(); ++i) {
            QTextBlockFormat block;
            block.setAlignment(startSide());
            block.setLayoutDirection(directionOf(start[i].first));
            if (i == 0)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block, start[i].second);
            cursor.insertText(start[i].first, start[i].second);
        }
        fillCell(table->cellAt(0, m_rtl ? 0 : 1), QTextTableCellFormat(), end, endFormat, endSide());
        leaveTable();
    }

    // Makes the empty paragraph left after a last table take no room.
    void finish()
    {
        if (!m_fresh)
            return;
        QTextBlockFormat block;
        block.setLineHeight(0, QTextBlockFormat::FixedHeight);
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(charFormat(1));
    }

private:
    double takeSpace()
    {
        const double points = m_pendingSpace;
        m_pendingSpace = 0;
        return points;
    }

    void startBlock(const QTextBlockFormat &block, const QTextCharFormat &format)
    {
        if (m_fresh) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(format);
            m_fresh = false;
        } else {
            m_cursor.insertBlock(block, format);
        }
    }

    // A full-width table without borders, for placing blocks side by side.
    static QTextTableFormat plainFormat()
    {
        QTextTableFormat format;
        format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        return format;
    }

    QTextTableFormat gridFormat(double padding) const
    {
        QTextTableFormat format;
        format.setBorderCollapse(true);
        format.setBorder(units(0.5));
        format.setBorderBrush(kBorderColor);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellSpacing(0);
        format.setCellPadding(units(padding));
        return format;
    }

    QTextTableCellFormat cellFormat() const
    {
        QTextTableCellFormat format;
        format.setBorder(units(0.5));
        format.setBorderBrush(kBorderColor);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        return format;
    }

    QTextTable *insertTable(int rows, int columns, QTextTableFormat format)
    {
        format.setTopMargin(units(takeSpace()));
        m_fresh = false;
        return m_cursor.insertTable(rows, columns, format);
    }

    void fillCell(const QTextTableCell &cell, const QTextTableCellFormat &format, const QString &text,
                  const QTextCharFormat &textFormat, std::optional<Qt::Alignment> alignment = std::nullopt,
                  double lineHeight = 0)
    {
        QTextTableCell target = cell;
        target.setFormat(format);
        QTextCursor cursor = target.firstCursorPosition();
        QTextBlockFormat block;
        block.setAlignment(alignment.value_or(startSide()));
        block.setLayoutDirection(directionOf(text));
        if (lineHeight > 0)
            block.setLineHeight(units(lineHeight), QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(textFormat);
        if (!text.isEmpty())
            cursor.insertText(text, textFormat);
    }

    void leaveTable()
    {
        m_cursor = m_document.rootFrame()->lastCursorPosition();
        m_fresh = true;
    }

    QTextDocument &m_document;
    const DocumentContext &m_context;
    QTextCursor m_cursor;
    bool m_rtl = false;
    bool m_fresh = true;
    double m_pendingSpace = 0;
};

void prepareTextDocument(QTextDocument &document, const DocumentContext &context, double width)
{
    document.setUseDesignMetrics(true);
    document.setDocumentMargin(0);
    QFont base(QStringList{context.regularFamily});
    base.setPixelSize(int(units(12)));
    document.setDefaultFont(base);
    QTextOption option = document.defaultTextOption();
    option.setTextDirection(textDirectionOf(context.language));
    document.setDefaultTextOption(option);
    document.setTextWidth(units(width));
}

// The text of a line with the spaces inside its unbroken values made
// no-break spaces: the line may still break between the values.
QString withUnbrokenValues(const DocumentBlock &block)
{
    QString text = block.text;
    for (const TextSpan &span : block.unbroken) {
        const qsizetype end = std::min(text.size(), span.start + span.length);
        for (qsizetype i = std::max<qsizetype>(0, span.start); i < end; ++i) {
            if (text[i] == u' ')
                text[i] = QChar::Nbsp;
        }
    }
    return text;
}

// A block other than a space or a table with a header row.
void writeBlock(Writer &writer, const DocumentBlock &block)
{
    switch (block.kind) {
    case DocumentBlock::Kind::Title:
        writer.paragraph(block.text, writer.charFormat(17, true), Qt::AlignHCenter, 10, 10);
        break;
    case DocumentBlock::Kind::Information:
        writer.paragraph(withUnbrokenValues(block), writer.charFormat(12), writer.startSide());
        break;
    case DocumentBlock::Kind::Details:
        writer.details(block.rows);
        break;
    case DocumentBlock::Kind::Total:
        writer.paragraph(withUnbrokenValues(block), writer.charFormat(13, true), writer.endSide());
        break;
    case DocumentBlock::Kind::Signatures:
        writer.signatures(block.captions);
        break;
    case DocumentBlock::Kind::Closing:
        writer.paragraph(withUnbrokenValues(block), writer.charFormat(12), writer.endSide());
        break;
    case DocumentBlock::Kind::Space:
    case DocumentBlock::Kind::Table:
        break;
    }
}

QFont tableFont(const DocumentContext &context, bool bold)
{
    QFont font;
    font.setFamilies(QStringList{bold ? context.boldFamily : context.regularFamily, context.regularFamily});
    font.setPixelSize(int(units(10)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// The blocks between two tables, laid out by a text document of the
// body's width; `height` in layout units.
struct TextPart
{
    std::unique_ptr<QTextDocument> document;
    double height = 0;
};

// A table with a header row, which may run over several pages, and the
// room left above it (also at the top of each page it continues on, where
// its header row comes again under the page header's rule).
struct TablePart
{
    GridTable table;
    double topGap = 0;
};

using BodyPart = std::variant<TextPart, TablePart>;

std::vector<BodyPart> bodyParts(const DocumentContext &context, const DocumentBlocks &blocks, double width)
{
    std::vector<BodyPart> parts;
    std::unique_ptr<QTextDocument> document;
    std::optional<Writer> writer;
    std::optional<QTextCursor> edit;
    double pending = 0;
    const auto closeText = [&] {
        if (!document)
            return;
        writer->finish();
        writer.reset();
        edit->endEditBlock();
        edit.reset();
        const double height = document->size().height();
        parts.push_back(TextPart{std::move(document), height});
    };
    const GridMetrics metrics{units(kCellLineHeight), units(kCellPadding), units(kBorderWidth)};
    for (const DocumentBlock &block : blocks) {
        if (block.kind == DocumentBlock::Kind::Space) {
            pending += block.points;
            continue;
        }
        if (block.kind == DocumentBlock::Kind::Table) {
            closeText();
            QList<double> widths;
            for (const double points : block.fixedWidths)
                widths.append(units(points));
            parts.push_back(TablePart{GridTable(block.headers, block.rows, widths, block.columnBreaks,
                                                tableFont(context, true), tableFont(context, false),
                                                context.rightToLeft(), units(width), metrics),
                                      units(pending + kTableTopGap)});
            pending = 0;
            continue;
        }
        if (!document) {
            document = std::make_unique<QTextDocument>();
            prepareTextDocument(*document, context, width);
            // One edit block: the layout runs once at the end instead of
            // after every cell.
            edit.emplace(document.get());
            edit->beginEditBlock();
            writer.emplace(*document, context);
        }
        writer->space(pending);
        pending = 0;
        writeBlock(*writer, block);
    }
    closeText();
    return parts;
}

// What one page shows of a body part, from `top` in the body area.
struct Placement
{
    size_t part = 0;
    double top = 0;
    int slice = 0;                   // a text part taller than a page: which page of it
    QList<GridTable::RowSlice> rows; // a table: the rows under its header row
};

// Places the parts one under the other, page after page. A text part
// that does not fit in what is left of a page goes to the next one; a
// table row too, unless it is taller than a page, then it is cut.
QList<QList<Placement>> placeParts(std::vector<BodyPart> &parts, double width, double pageHeight)
{
    QList<QList<Placement>> pages(1);
    double y = 0;
    const auto newPage = [&] {
        pages.append(QList<Placement>());
        y = 0;
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        if (auto *text = std::get_if<TextPart>(&parts[i])) {
            if (text->height <= pageHeight) {
                if (y > 0 && y + text->height > pageHeight)
                    newPage();
                pages.last().append(Placement{i, y, 0, {}});
                y += text->height;
                continue;
            }
            if (y > 0)
                newPage();
            text->document->setPageSize(QSizeF(width, pageHeight));
            const int slices = std::max(1, text->document->pageCount());
            for (int s = 0; s < slices; ++s) {
                if (s > 0)
                    newPage();
                pages.last().append(Placement{i, 0, s, {}});
            }
            y = text->document->size().height() - (slices - 1) * pageHeight;
            continue;
        }
        const TablePart &part = std::get<TablePart>(parts[i]);
        const GridTable &table = part.table;
        const double header = table.headerHeight();
        const int freshLines = table.linesWithin(pageHeight - part.topGap - header);
        const auto startTable = [&] {
            y += part.topGap;
            pages.last().append(Placement{i, y, 0, {}});
            y += header;
        };
        // The header row stays with the first row (or its first lines).
        const int firstLines = table.rowCount() > 0 ? std::min(table.lineCount(0), std::max(1, freshLines)) : 0;
        if (y > 0 && y + part.topGap + header + (firstLines > 0 ? table.rowHeight(firstLines) : 0) > pageHeight)
            newPage();
        startTable();
        for (int r = 0; r < table.rowCount(); ++r) {
            const int lines = table.lineCount(r);
            for (int line = 0; line < lines;) {
                int fit = std::min(lines - line, table.linesWithin(pageHeight - y));
                // A whole row that a new page holds is not cut.
                if (fit < lines - line && line == 0 && lines <= freshLines)
                    fit = 0;
                // A page holding only the header row takes at least one line.
                if (fit <= 0 && pages.last().last().rows.isEmpty() && pages.last().size() == 1)
                    fit = 1;
                if (fit > 0) {
                    pages.last().last().rows.append(GridTable::RowSlice{r, line, line + fit});
                    y += table.rowHeight(fit);
                    line += fit;
                }
                if (line < lines) {
                    newPage();
                    startTable();
                }
            }
        }
    }
    return pages;
}

// The texts the blocks draw: the few captions and lines first, the rows of
// the tables after them (the glyphs of a caption are found sooner than in
// a long table).
void addTexts(DrawnTexts &drawn, const DocumentBlocks &blocks)
{
    for (const DocumentBlock &block : blocks) {
        drawn.add(block.text);
        drawn.add(block.headers);
        drawn.add(block.captions);
    }
    for (const DocumentBlock &block : blocks) {
        for (const QStringList &row : block.rows)
            drawn.add(row);
    }
}

void writeHeader(Writer &writer, const DocumentContext &context)
{
    QList<std::pair<QString, QTextCharFormat>> lines;
    const Establishment establishment = context.establishment.value_or(Establishment{});
    if (!establishment.tutel.isEmpty())
        lines.append({establishment.tutel, writer.charFormat(11)});
    lines.append({establishment.nom, writer.charFormat(13, true)});
    if (!establishment.adresse.isEmpty())
        lines.append({establishment.adresse, writer.charFormat(10)});
    writer.sides(lines, trIn(context.language, u"impr_le") + u' ' + formatDateTime(context.printedAt),
                 writer.charFormat(10));
    writer.finish();
}

} // namespace

std::optional<DocumentContext> DocumentBuilder::prepareDocument(const QString &language,
                                                                std::optional<Establishment> establishment,
                                                                QString *error)
{
    QString failure;
    const std::optional<LoadedFont> regular = loadFont(QStringLiteral("Amiri-Regular.ttf"), &failure);
    const std::optional<LoadedFont> bold =
        regular ? loadFont(QStringLiteral("Amiri-Bold.ttf"), &failure) : std::nullopt;
    if (!regular || !bold) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    DocumentContext context;
    context.language = language == u"ar" ? QStringLiteral("ar") : QStringLiteral("fr");
    context.establishment = std::move(establishment);
    context.printedAt = appNow();
    context.regularFamily = regular->family;
    context.boldFamily = bold->family;
    context.fontFiles = {regular->bytes, bold->bytes};
    return context;
}

QByteArray DocumentBuilder::buildDocument(const DocumentContext &context, const DocumentContent &content)
{
    const double contentWidth = kA4Width - 2 * kPageMargin;

    QTextDocument header;
    prepareTextDocument(header, context, contentWidth);
    Writer headerWriter(header, context);
    writeHeader(headerWriter, context);
    const double headerHeight = header.size().height() / kUnit;
    const double ruleY = kPageMargin + headerHeight + kRuleGap;
    const double bodyTop = ruleY + kRuleWidth + kRuleGap;
    const double footerTop = kA4Height - kPageMargin - kFooterHeight;
    const double bodyHeight = footerTop - kFooterGap - bodyTop;

    const DocumentBlocks blocks = content(context);
    std::vector<BodyPart> parts = bodyParts(context, blocks, contentWidth);
    const QList<QList<Placement>> pages = placeParts(parts, units(contentWidth), units(bodyHeight));
    const int pageCount = int(pages.size());

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    writer.setCreator(QString());
    writer.setTitle(QString());

    QPainter painter(&writer);
    const double scale = kPdfResolution / 72.0 / kUnit;
    QFont footerFont(QStringList{context.regularFamily});
    footerFont.setPixelSize(int(units(9)));
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.scale(scale, scale);
        // Header and its rule.
        painter.save();
        painter.translate(units(kPageMargin), units(kPageMargin));
        header.drawContents(&painter);
        painter.restore();
        painter.fillRect(QRectF(units(kPageMargin), units(ruleY), units(contentWidth), units(kRuleWidth)), Qt::black);
        // This page's part of the body.
        painter.save();
        painter.translate(units(kPageMargin), units(bodyTop));
        for (const Placement &placement : pages[page]) {
            painter.save();
            if (auto *text = std::get_if<TextPart>(&parts[placement.part])) {
                const QRectF slice(0, placement.slice * units(bodyHeight), units(contentWidth), units(bodyHeight));
                painter.translate(0, placement.top - slice.top());
                painter.setClipRect(slice);
                QAbstractTextDocumentLayout::PaintContext paint;
                paint.clip = slice;
                paint.palette.setColor(QPalette::Text, Qt::black);
                text->document->documentLayout()->draw(&painter, paint);
            } else {
                GridTable &table = std::get<TablePart>(parts[placement.part]).table;
                painter.setPen(Qt::black);
                table.paint(painter, placement.top, placement.rows);
                // Rows painted for good (the last may go on) free their text.
                if (!placement.rows.isEmpty())
                    table.release(placement.rows.last().row);
            }
            painter.restore();
        }
        painter.restore();
        // Footer.
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.drawText(QRectF(units(kPageMargin), units(footerTop), units(contentWidth), units(kFooterHeight)),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         QString::number(page + 1) + QStringLiteral(" / ") + QString::number(pageCount));
        painter.restore();
    }
    painter.end();
    DrawnTexts drawn;
    drawn.add(header.toRawText());
    addTexts(drawn, blocks);
    return completeTextMaps(bytes, context.fontFiles, drawn);
}

QPageLayout DocumentBuilder::proposedPageLayout()
{
    const double margin = 56.6929; // 2 cm
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin),
                       QPageLayout::Point);
}

bool DocumentBuilder::printDocument(const QByteArray &pdf, const QString &jobName, QString *failureKey)
{
    PrintService *service = appContext().printService;
    if (!service) {
        if (failureKey)
            *failureKey = QStringLiteral("impr_service_absent");
        return false;
    }
    if (service->printPdf(pdf, jobName, proposedPageLayout()) == PrintStatus::Failed) {
        if (failureKey)
            *failureKey = QStringLiteral("impr_echec");
        return false;
    }
    return true;
}

} // namespace inv
