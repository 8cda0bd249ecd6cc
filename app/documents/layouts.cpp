/*
 * Turns the data of vouchers, office inventories and product sheets into ordered lists of document
 * blocks, without painting anything. Each content function formats its values into text, builds
 * table rows whose cells follow its column list, and returns the blocks in printing order.
 * Captions are looked up through caption() in the context's language. Beside the text, the blocks
 * carry where it may break: numberedTable sets a rule per column, and labelledLine records spans
 * that must stay on one line. Those spans are offsets into the block's final text, so they are
 * computed while the text is being put together.
 */
#include "documents/layouts.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "core/translations.h"
#include "documents/amountwords.h"
#include "reference/offices.h"

namespace inv {

namespace {

// The stored text is parsed and formatted again, so the printed form doesn't depend on how the
// quantity was written in the data.
QString quantityWithUnit(const QString &quantity, const QString &unit)
{
    return formatQuantity(toNumber(quantity)) + u' ' + unit;
}

// A stored time stamp as DD/MM/YYYY HH:MM; "-" when missing.
QString printedTimestamp(const QString &stored)
{
    return displayTimestamp(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
}

// Rows are counted from 0 in the loops and from 1 on paper.
QString rowNumber(qsizetype index)
{
    return QString::number(index + 1);
}

// One column of a layout's table: its caption and where its texts may
// break.
struct Column
{
    QString key;
    // Texts are kept whole by default; a column of names or free text has to ask for Words.
    LineBreaks breaks = LineBreaks::Value;
};

// The table of a layout: "#" first at its fixed width, then `columns`.
DocumentBlock numberedTable(const DocumentContext &context, const QList<Column> &columns,
                            const QList<QStringList> &rows)
{
    // Headers, widths and breaks run in parallel, one entry per printed column, and each starts
    // with an entry for "#". The rows must already begin with their number: three columns here
    // mean four cells in each row.
    QStringList headers{QStringLiteral("#")};
    QList<double> widths{kRowNumberWidth};
    QList<LineBreaks> breaks{LineBreaks::Value};
    for (const Column &column : columns) {
        headers.append(caption(context, column.key));
        // 0 leaves the column to be sized by its content.
        widths.append(0);
        breaks.append(column.breaks);
    }
    DocumentBlock table = documentTable(context, headers, rows, widths);
    table.columnBreaks = breaks;
    return table;
}

// Free texts (names) break between words; codes, numbers, dates,
// quantities and amounts stay whole.
const Column kCodeColumn{QStringLiteral("col_code")};
const Column kProductColumn{QStringLiteral("achats_produit"), LineBreaks::Words};
const Column kQuantityColumn{QStringLiteral("col_quantite")};
// The inventory numbers of a line: each with its serial number stays on
// one line; the list breaks between them.
const Column kNumbersColumn{QStringLiteral("impr_numeros"), LineBreaks::Values};

} // namespace

QString caption(const DocumentContext &context, QStringView key)
{
    return trIn(context.language, key);
}

DocumentBlock documentTitle(const DocumentContext &, const QString &text)
{
    DocumentBlock block;
    block.kind = DocumentBlock::Kind::Title;
    block.text = text;
    return block;
}

namespace {

// A line "label : value" of the given kind; `unbroken` are spans of the
// value that stay on one line.
DocumentBlock labelledLine(DocumentBlock::Kind kind, const DocumentContext &context, QStringView labelKey,
                           const QString &value, const QList<TextSpan> &unbroken = {})
{
    DocumentBlock block;
    block.kind = kind;
    // isolateData may return the value changed, which is why its result is compared with the
    // original before any span is used.
    const QString shown = isolateData(value);
    block.text = caption(context, labelKey) + QStringLiteral(" : ");
    // A value with direction controls of its own is isolated whole, and
    // its spans no longer fall where they were: it breaks as any text.
    if (shown == value) {
        // Spans are given relative to the value and moved past the caption. After a prefix of 7
        // characters, a span at 0 of length 10 is stored at 7. This has to come before the value
        // is appended, while the text's size is still the prefix's length.
        for (const TextSpan &span : unbroken)
            block.unbroken.append({block.text.size() + span.start, span.length});
    }
    block.text += shown;
    return block;
}

// The whole of `value`, as one span.
QList<TextSpan> whole(const QString &value)
{
    // The length is counted in UTF-16 units, like the text sizes it is added to.
    return {TextSpan{0, value.size()}};
}

// An information line whose value is one value (a date, a number).
DocumentBlock informationValue(const DocumentContext &context, QStringView labelKey, const QString &value)
{
    return labelledLine(DocumentBlock::Kind::Information, context, labelKey, value, whole(value));
}

// A count or a sum at the end of a document, on the end side.
DocumentBlock countLine(const DocumentContext &context, QStringView labelKey, const QString &value)
{
    return labelledLine(DocumentBlock::Kind::Total, context, labelKey, value, whole(value));
}

// "Fait à <place>, le <date>" above the signatures, then the signatures;
// the signatures alone when the establishment has no place of signature.
void appendSignatures(DocumentBlocks &blocks, const DocumentContext &context, const QStringList &captionKeys,
                      const QString &date)
{
    const QString place = context.establishment ? context.establishment->lieu.trimmed() : QString();
    // A missing establishment and a blank place are handled alike: the closing line is left out
    // and one larger space stands in its stead.
    if (isBlankText(place)) {
        blocks.append(documentSpace(40));
    } else {
        DocumentBlock closing;
        closing.kind = DocumentBlock::Kind::Closing;
        closing.text = caption(context, u"impr_fait_a") + isolateData(place) + caption(context, u"impr_fait_le");
        // The span is recorded before the date is appended, since the text's current size is the
        // position where the date will begin.
        closing.unbroken.append({closing.text.size(), date.size()});
        closing.text += date;
        blocks.append(documentSpace(24));
        blocks.append(closing);
        blocks.append(documentSpace(16));
    }
    blocks.append(signatureRow(context, captionKeys));
}

} // namespace

// No spans are passed, so the value may break like ordinary text. A date or a number goes through
// informationValue instead, which keeps it whole.
DocumentBlock informationLine(const DocumentContext &context, QStringView labelKey, const QString &value)
{
    return labelledLine(DocumentBlock::Kind::Information, context, labelKey, value);
}

DocumentBlock documentSpace(double points)
{
    DocumentBlock block;
    block.kind = DocumentBlock::Kind::Space;
    block.points = points;
    return block;
}

DocumentBlock documentTable(const DocumentContext &, const QStringList &headers, const QList<QStringList> &rows,
                            const QList<double> &fixedWidths)
{
    DocumentBlock block;
    block.kind = DocumentBlock::Kind::Table;
    block.headers = headers;
    block.rows = rows;
    block.fixedWidths = fixedWidths;
    return block;
}

// The amount is held on one line by a span over its whole length, so a narrow page can't split its
// digits from one another.
DocumentBlock totalLine(const DocumentContext &context, QStringView labelKey, const QString &value)
{
    return labelledLine(DocumentBlock::Kind::Total, context, labelKey, value, whole(value));
}

DocumentBlock signatureRow(const DocumentContext &context, const QStringList &captionKeys)
{
    DocumentBlock block;
    block.kind = DocumentBlock::Kind::Signatures;
    for (const QString &key : captionKeys)
        block.captions.append(caption(context, key));
    return block;
}

QStringList movementSignatureKeys(QStringView kind)
{
    if (kind == u"decharge")
        return {QStringLiteral("impr_sig_magasinier"), QStringLiteral("impr_sig_beneficiaire")};
    if (kind == u"retour")
        return {QStringLiteral("impr_sig_service"), QStringLiteral("impr_sig_magasinier")};
    // Any kind other than the two tested above gets this pair, an unknown one included.
    return {QStringLiteral("impr_sig_commission"), QStringLiteral("impr_sig_magasinier")};
}

// The sentence has no label and no unbroken span: it is long and may wrap between any of its
// words.
DocumentBlock amountLine(const DocumentContext &context, double amount)
{
    DocumentBlock block;
    block.kind = DocumentBlock::Kind::Information;
    block.text = amountSentence(context.language, amount);
    return block;
}

DocumentBlocks purchaseVoucherContent(const DocumentContext &context, const PurchaseVoucherHeader &header,
                                      const QList<PurchaseVoucherLine> &lines, double total, bool hasExpiry)
{
    // Name, address and telephone: the line breaks between them or between
    // the words of the name and the address, never inside the number.
    QString supplier;
    QList<TextSpan> unbroken;
    // Pointers rather than copies, so that the telephone is recognised below by its address.
    // Comparing texts would also match another field with the same content.
    const QString *parts[] = {&header.supplier, &header.address, &header.telephone};
    for (const QString *part : parts) {
        if (part->isEmpty())
            continue;
        if (!supplier.isEmpty())
            supplier += QStringLiteral(" - ");
        // The separator is already in the string here, so the size is where the number starts.
        // With the supplier "ABC", no address and the telephone "0555", the text is "ABC - 0555"
        // and the span starts at 6 with length 4. labelledLine later moves it past the caption.
        if (part == &header.telephone)
            unbroken.append({supplier.size(), part->size()});
        supplier += *part;
    }
    QList<Column> columns{kCodeColumn, kProductColumn, kQuantityColumn};
    // The expiry column stands between the quantity and the unit price. The same flag adds the
    // cell at the same place in each row; changing only one of the two would shift the prices
    // under the wrong headers.
    if (hasExpiry)
        columns.append(Column{QStringLiteral("achats_peremption")});
    columns.append({Column{QStringLiteral("impr_prix_unitaire")}, Column{QStringLiteral("achats_sous_total")}});

    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PurchaseVoucherLine &line = lines[i];
        QStringList row{rowNumber(i), line.code, line.name, quantityWithUnit(line.quantity, line.unit)};
        // A line without an expiry date still needs its cell, hence the dash.
        if (hasExpiry)
            row.append(line.expiry.isEmpty() ? QStringLiteral("-") : displayDate(line.expiry));
        row.append({formatAmount(toNumber(line.unitPrice)), formatAmount(toNumber(line.amount))});
        rows.append(row);
    }
    // The total comes from the caller and isn't summed from the lines. The same number feeds the
    // figures and the sentence in words.
    return {
        documentTitle(context, caption(context, u"impr_bon_achat") + u' ' + header.number),
        informationValue(context, u"col_date", printedTimestamp(header.date)),
        labelledLine(DocumentBlock::Kind::Information, context, u"achats_fournisseur", supplier, unbroken),
        documentSpace(12),
        numberedTable(context, columns, rows),
        documentSpace(12),
        totalLine(context, u"achats_total", formatAmount(total)),
        documentSpace(6),
        amountLine(context, total),
    };
}

DocumentBlocks movementVoucherContent(const DocumentContext &context, QStringView kind,
                                      const MovementVoucherHeader &header,
                                      const QList<MovementVoucherLine> &lines, const QStringList &itemTexts,
                                      const QStringList &signatureKeys)
{
    // This kind differs from the others in several places: it has no office line, its reason is a
    // translated key, and its table gains a column for where each line comes from.
    const bool writeOff = kind == u"reforme";
    DocumentBlocks blocks{
        documentTitle(context, caption(context, QStringLiteral("impr_") + kind.toString()) + u' ' + header.number),
        informationValue(context, u"col_date", printedTimestamp(header.date)),
    };
    if (!writeOff)
        blocks.append(informationLine(context, u"mvt_bureau", officeLabel(header.office, header.service)));
    // Here the reason is printed as it was entered, and only when there is one. The write-off
    // branch below treats the same field as the end of a caption key.
    if (kind == u"retour" && !header.motif.isEmpty())
        blocks.append(informationLine(context, u"mvt_motif", header.motif));
    if (writeOff) {
        blocks.append(informationLine(context, u"mvt_motif", caption(context, QStringLiteral("motif_") + header.motif)));
        if (!header.reportNumber.isEmpty())
            blocks.append(informationValue(context, u"mvt_num_pv", header.reportNumber));
        if (!header.observations.isEmpty())
            blocks.append(informationLine(context, u"mvt_observations", header.observations));
    }
    blocks.append(documentSpace(12));

    // The optional column goes after the product, and the row loop inserts its cell at that same
    // position. A write-off row has six cells with its number, the other kinds five.
    QList<Column> columns{kCodeColumn, kProductColumn};
    if (writeOff)
        columns.append(Column{QStringLiteral("mvt_provenance"), LineBreaks::Words});
    columns.append({kQuantityColumn, kNumbersColumn});
    QList<QStringList> rows;
    rows.reserve(lines.size());
    double units = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const MovementVoucherLine &line = lines[i];
        QStringList row{rowNumber(i), line.code, line.name};
        // A line without an office label is shown as coming from the store. Only a missing label
        // counts: one that is present but empty is printed empty.
        if (writeOff)
            row.append(line.officeLabel.value_or(caption(context, u"mvt_magasin")));
        row.append(quantityWithUnit(line.quantity, line.unit));
        // value() returns an empty string when the list is shorter than the lines, where indexing
        // would be out of bounds. The lists are matched by position, so itemTexts must keep the
        // order of the lines.
        row.append(line.type == u"inventoree" ? itemTexts.value(i) : QStringLiteral("-"));
        rows.append(row);
        // Rounding after each addition keeps binary fractions from piling up: ten additions of 0.1
        // give 0.9999999999999999 in plain doubles.
        units = roundQuantity(units + toNumber(line.quantity));
    }
    blocks.append(numberedTable(context, columns, rows));
    blocks.append(documentSpace(12));
    // This counts table rows, while the next line gives the sum of their quantities: two lines of
    // 3 and 4 print as 2 and 7.
    blocks.append(countLine(context, u"impr_nombre_lignes", QString::number(lines.size())));
    blocks.append(countLine(context, u"impr_nombre_unites", formatQuantity(units)));
    // Signed on the day of the voucher, whenever it is printed again.
    appendSignatures(blocks, context, signatureKeys, displayDate(header.date.isEmpty() ? std::nullopt
                                                                                       : std::optional<QString>(header.date)));
    return blocks;
}

DocumentBlocks officeInventoryContent(const DocumentContext &context, const OfficeInventory &inventory)
{
    QList<QStringList> rows;
    rows.reserve(inventory.holdings.size());
    qint64 items = 0;
    for (qsizetype i = 0; i < inventory.holdings.size(); ++i) {
        const OfficeHolding &holding = inventory.holdings[i];
        rows.append(QStringList{rowNumber(i), holding.code, holding.name, quantityWithUnit(holding.quantity, holding.unit),
                     holding.numbers.isEmpty() ? QStringLiteral("-") : holding.numbers});
        // The sum of the numbered items held, which is separate from the quantities: a holding
        // with no item adds 0 here but still counts as a product.
        items += holding.itemCount;
    }
    DocumentBlocks blocks{
        documentTitle(context, caption(context, u"impr_inventaire_bureau") + QStringLiteral(" : ")
                                   + officeLabel(inventory.office, inventory.service)),
        numberedTable(context, {kCodeColumn, kProductColumn, kQuantityColumn, kNumbersColumn}, rows),
        documentSpace(12),
        countLine(context, u"impr_nombre_produits", QString::number(inventory.holdings.size())),
        countLine(context, u"impr_nombre_numerotes", QString::number(items)),
    };
    // The state of the office on the day it is printed.
    appendSignatures(blocks, context, {QStringLiteral("impr_sig_magasinier"), QStringLiteral("impr_sig_service")},
                     formatDate(context.printedAt));
    return blocks;
}

DocumentBlocks productSheetContent(const DocumentContext &context, const ProductSheet &sheet)
{
    DocumentBlock details;
    details.kind = DocumentBlock::Kind::Details;
    // Pairs of caption and value, with no header row. An empty type gives an empty value, because
    // looking up "type_" alone would ask for a key without a name.
    details.rows = {
        {caption(context, u"col_code"), sheet.code},
        {caption(context, u"col_categorie"), sheet.category},
        {caption(context, u"col_type"), sheet.type.isEmpty() ? QString() : caption(context, QStringLiteral("type_") + sheet.type)},
        {caption(context, u"col_unite"), sheet.unit},
        {caption(context, u"col_prix_achat"), formatAmount(toNumber(sheet.price))},
    };

    QList<QStringList> rows;
    rows.reserve(sheet.movements.size());
    const QString none = QStringLiteral("-");
    for (qsizetype i = 0; i < sheet.movements.size(); ++i) {
        const ProductMovement &line = sheet.movements[i];
        const bool initial = line.type == u"stock_initial";
        // The store's entries and exits, each in its own column; a write-off
        // from an office moves nothing in the store: its quantity in
        // brackets among the exits.
        const double sign = roundQuantity(line.signedQuantity);
        const QString quantity = formatQuantity(line.quantity);
        QString entered;
        QString left;
        // The sign only chooses the column; the printed figure comes from the line's own quantity.
        // For a quantity of 3, a signed 3 prints under entries, -3 under exits, and 0 gives "(3)"
        // under exits. The opening stock is an entry whatever its sign.
        if (initial || sign > 0)
            entered = quantity;
        else if (sign < 0)
            left = quantity;
        else
            left = u'(' + quantity + u')';
        // The opening stock shows a date alone, the other movements a date and time. Entered and
        // left are both added even though one is empty, which keeps the balance and the value
        // under their headers.
        rows.append(QStringList{rowNumber(i), caption(context, QStringLiteral("mvt_") + line.type),
                     initial ? displayDate(line.date) : printedTimestamp(line.date), line.number, line.detail,
                     entered, left, formatQuantity(line.balance), line.value ? formatAmount(*line.value) : none});
    }
    // The last line prints the balance carried by the sheet and not the last row's, so it is there
    // even when the sheet has no movement.
    return {
        documentTitle(context, caption(context, sheet.titleKey) + QStringLiteral(" : ") + isolateData(sheet.name)),
        details,
        documentSpace(14),
        numberedTable(context,
                      {Column{QStringLiteral("col_type_action"), LineBreaks::Words}, Column{QStringLiteral("col_date")},
                       Column{QStringLiteral("col_num")}, Column{QStringLiteral("col_detail"), LineBreaks::Words},
                       Column{QStringLiteral("impr_entrees")}, Column{QStringLiteral("impr_sorties")},
                       Column{QStringLiteral("col_balance")}, Column{QStringLiteral("impr_valeur")}},
                      rows),
        documentSpace(12),
        totalLine(context, u"col_balance", formatQuantity(sheet.finalBalance) + u' ' + sheet.unit),
    };
}

} // namespace inv
