#include "documents/layouts.h"

#include "core/formatting.h"
#include "core/translations.h"
#include "reference/offices.h"

namespace inv {

namespace {

QString quantityWithUnit(const QString &quantity, const QString &unit)
{
    return formatQuantity(toNumber(quantity)) + u' ' + unit;
}

// A stored time stamp as DD/MM/YYYY HH:MM; "-" when missing.
QString printedTimestamp(const QString &stored)
{
    return displayTimestamp(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
}

QString rowNumber(qsizetype index)
{
    return QString::number(index + 1);
}

// The table of a layout: "#" first at its fixed width, then `headerKeys`.
DocumentBlock numberedTable(const DocumentContext &context, const QStringList &headerKeys,
                            const QList<QStringList> &rows)
{
    QStringList headers{QStringLiteral("#")};
    QList<double> widths{kRowNumberWidth};
    for (const QString &key : headerKeys) {
        headers.append(caption(context, key));
        widths.append(0);
    }
    return documentTable(context, headers, rows, widths);
}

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

// A line "label : value" of the given kind.
DocumentBlock labelledLine(DocumentBlock::Kind kind, const DocumentContext &context, QStringView labelKey,
                           const QString &value)
{
    DocumentBlock block;
    block.kind = kind;
    block.text = caption(context, labelKey) + QStringLiteral(" : ") + isolateData(value);
    return block;
}

} // namespace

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

DocumentBlock totalLine(const DocumentContext &context, QStringView labelKey, const QString &value)
{
    return labelledLine(DocumentBlock::Kind::Total, context, labelKey, value);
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
    return {QStringLiteral("impr_sig_commission"), QStringLiteral("impr_sig_magasinier")};
}

DocumentBlocks purchaseVoucherContent(const DocumentContext &context, const PurchaseVoucherHeader &header,
                                      const QList<PurchaseVoucherLine> &lines, double total, bool hasExpiry)
{
    QStringList supplier;
    for (const QString &part : {header.supplier, header.address, header.telephone}) {
        if (!part.isEmpty())
            supplier.append(part);
    }
    QStringList headerKeys{QStringLiteral("col_code"), QStringLiteral("achats_produit"),
                           QStringLiteral("col_quantite")};
    if (hasExpiry)
        headerKeys.append(QStringLiteral("achats_peremption"));
    headerKeys.append({QStringLiteral("impr_prix_unitaire"), QStringLiteral("achats_sous_total")});

    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PurchaseVoucherLine &line = lines[i];
        QStringList row{rowNumber(i), line.code, line.name, quantityWithUnit(line.quantity, line.unit)};
        if (hasExpiry)
            row.append(line.expiry.isEmpty() ? QStringLiteral("-") : displayDate(line.expiry));
        row.append({formatAmount(toNumber(line.unitPrice)), formatAmount(toNumber(line.amount))});
        rows.append(row);
    }
    return {
        documentTitle(context, caption(context, u"impr_bon_achat") + u' ' + header.number),
        informationLine(context, u"col_date", printedTimestamp(header.date)),
        informationLine(context, u"achats_fournisseur", supplier.join(QStringLiteral(" - "))),
        documentSpace(12),
        numberedTable(context, headerKeys, rows),
        documentSpace(12),
        totalLine(context, u"achats_total", formatAmount(total)),
    };
}

DocumentBlocks movementVoucherContent(const DocumentContext &context, QStringView kind,
                                      const MovementVoucherHeader &header,
                                      const QList<MovementVoucherLine> &lines, const QStringList &itemTexts,
                                      const QStringList &signatureKeys)
{
    const bool writeOff = kind == u"reforme";
    DocumentBlocks blocks{
        documentTitle(context, caption(context, QStringLiteral("impr_") + kind.toString()) + u' ' + header.number),
        informationLine(context, u"col_date", printedTimestamp(header.date)),
    };
    if (!writeOff)
        blocks.append(informationLine(context, u"mvt_bureau", officeLabel(header.office, header.service)));
    if (kind == u"retour" && !header.motif.isEmpty())
        blocks.append(informationLine(context, u"mvt_motif", header.motif));
    if (writeOff) {
        blocks.append(informationLine(context, u"mvt_motif", caption(context, QStringLiteral("motif_") + header.motif)));
        if (!header.reportNumber.isEmpty())
            blocks.append(informationLine(context, u"mvt_num_pv", header.reportNumber));
        if (!header.observations.isEmpty())
            blocks.append(informationLine(context, u"mvt_observations", header.observations));
    }
    blocks.append(documentSpace(12));

    QStringList headerKeys{QStringLiteral("col_code"), QStringLiteral("achats_produit")};
    if (writeOff)
        headerKeys.append(QStringLiteral("mvt_provenance"));
    headerKeys.append({QStringLiteral("col_quantite"), QStringLiteral("impr_numeros")});
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const MovementVoucherLine &line = lines[i];
        QStringList row{rowNumber(i), line.code, line.name};
        if (writeOff)
            row.append(line.officeLabel.value_or(caption(context, u"mvt_magasin")));
        row.append(quantityWithUnit(line.quantity, line.unit));
        row.append(line.type == u"inventoree" ? itemTexts.value(i) : QStringLiteral("-"));
        rows.append(row);
    }
    blocks.append(numberedTable(context, headerKeys, rows));
    blocks.append(documentSpace(40));
    blocks.append(signatureRow(context, signatureKeys));
    return blocks;
}

DocumentBlocks officeInventoryContent(const DocumentContext &context, const OfficeInventory &inventory)
{
    QList<QStringList> rows;
    rows.reserve(inventory.holdings.size());
    for (qsizetype i = 0; i < inventory.holdings.size(); ++i) {
        const OfficeHolding &holding = inventory.holdings[i];
        rows.append(QStringList{rowNumber(i), holding.code, holding.name, quantityWithUnit(holding.quantity, holding.unit),
                     holding.numbers.isEmpty() ? QStringLiteral("-") : holding.numbers});
    }
    return {
        documentTitle(context, caption(context, u"impr_inventaire_bureau") + QStringLiteral(" : ")
                                   + officeLabel(inventory.office, inventory.service)),
        numberedTable(context,
                      {QStringLiteral("col_code"), QStringLiteral("achats_produit"), QStringLiteral("col_quantite"),
                       QStringLiteral("impr_numeros")},
                      rows),
        documentSpace(40),
        signatureRow(context, {QStringLiteral("impr_sig_magasinier"), QStringLiteral("impr_sig_service")}),
    };
}

DocumentBlocks productSheetContent(const DocumentContext &context, const ProductSheet &sheet)
{
    DocumentBlock details;
    details.kind = DocumentBlock::Kind::Details;
    details.rows = {
        {caption(context, u"col_code"), sheet.code},
        {caption(context, u"col_categorie"), sheet.category},
        {caption(context, u"col_type"), sheet.type.isEmpty() ? QString() : caption(context, QStringLiteral("type_") + sheet.type)},
        {caption(context, u"col_unite"), sheet.unit},
        {caption(context, u"col_prix_achat"), formatAmount(toNumber(sheet.price))},
    };

    QList<QStringList> rows;
    rows.reserve(sheet.movements.size());
    for (qsizetype i = 0; i < sheet.movements.size(); ++i) {
        const ProductMovement &line = sheet.movements[i];
        const bool initial = line.type == u"stock_initial";
        rows.append(QStringList{rowNumber(i), caption(context, QStringLiteral("mvt_") + line.type),
                     initial ? displayDate(line.date) : printedTimestamp(line.date), line.number,
                     formatQuantity(line.quantity), line.detail, formatQuantity(line.balance)});
    }
    return {
        documentTitle(context, caption(context, sheet.titleKey) + QStringLiteral(" : ") + isolateData(sheet.name)),
        details,
        documentSpace(14),
        numberedTable(context,
                      {QStringLiteral("col_type_action"), QStringLiteral("col_date"), QStringLiteral("col_num"),
                       QStringLiteral("col_quantite"), QStringLiteral("col_detail"), QStringLiteral("col_balance")},
                      rows),
        documentSpace(12),
        totalLine(context, u"col_balance", formatQuantity(sheet.finalBalance) + u' ' + sheet.unit),
    };
}

} // namespace inv
