#pragma once

// Sheets of inventory labels: on each label a QR code holding the inventory
// label n/code/year, the label in large characters, the item's serial
// number ("SN ..." when it has one), the product's name and the
// establishment's name; laid out on A4 sheets after the chosen grid and
// mirrored in Arabic (the code on the right, the texts right-aligned).
// Interface thread (fonts from the document context).

#include "documents/documentdata.h"
#include "documents/labelgrids.h"

#include <QByteArray>
#include <QList>

namespace inv {

// The PDF bytes: as many A4 pages as the grid needs, without page margins
// (the grid's own margins place the labels on the sheet).
QByteArray buildLabelSheet(const DocumentContext &context, const LabelGrid &grid,
                           const QList<InventoryLabel> &labels);

} // namespace inv
