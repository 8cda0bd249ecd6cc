#pragma once

// The layouts of the printed documents: each one a pure function of its
// data returning the blocks of the document body, with every caption in
// the document's language. The building blocks are shared by all of them.
// Any thread.

#include "documents/documentdata.h"

#include <QStringView>

namespace inv {

// Building blocks.
DocumentBlock documentTitle(const DocumentContext &context, const QString &text);
DocumentBlock informationLine(const DocumentContext &context, QStringView labelKey, const QString &value);
DocumentBlock documentSpace(double points);
// The first column, "#", is given its fixed width by the layouts; 0 leaves
// a column sized by its content.
DocumentBlock documentTable(const DocumentContext &context, const QStringList &headers,
                            const QList<QStringList> &rows, const QList<double> &fixedWidths = {});
DocumentBlock totalLine(const DocumentContext &context, QStringView labelKey, const QString &value);
DocumentBlock signatureRow(const DocumentContext &context, const QStringList &captionKeys);
// "Arrêté le présent bon à la somme de : " + `amount` in words.
DocumentBlock amountLine(const DocumentContext &context, double amount);

// Caption of `key` in the document's language.
QString caption(const DocumentContext &context, QStringView key);

// Width of the row-number column, in points.
inline constexpr double kRowNumberWidth = 24;

// The signature captions of a movement kind ('decharge', 'retour',
// 'reforme'), in printing order.
QStringList movementSignatureKeys(QStringView kind);

DocumentBlocks purchaseVoucherContent(const DocumentContext &context, const PurchaseVoucherHeader &header,
                                      const QList<PurchaseVoucherLine> &lines, double total, bool hasExpiry);

// `itemTexts` holds, per line, the labels of its attached items ("" when
// none); a consumable line prints "-" whatever it holds.
DocumentBlocks movementVoucherContent(const DocumentContext &context, QStringView kind,
                                      const MovementVoucherHeader &header,
                                      const QList<MovementVoucherLine> &lines, const QStringList &itemTexts,
                                      const QStringList &signatureKeys);

DocumentBlocks officeInventoryContent(const DocumentContext &context, const OfficeInventory &inventory);

DocumentBlocks productSheetContent(const DocumentContext &context, const ProductSheet &sheet);

} // namespace inv
