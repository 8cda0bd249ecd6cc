#pragma once

// The sheets of self-adhesive labels inventory labels are printed on: A4
// sheets cut into a grid, each with its label size and margins in
// millimetres. Constant data; any thread.

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

namespace inv {

struct LabelGrid
{
    QStringView key;   // stored in parametres under kLabelGridSetting
    int columns;
    int rows;
    double width;      // one label, mm
    double height;
    double top;        // from the sheet's top edge to the first row, mm
    double left;       // from the sheet's left edge to the first column, mm
    double columnGap;  // between two columns, mm
    double rowGap;     // between two rows, mm
    int perSheet() const { return columns * rows; }
};

// The grids offered, the first being the default.
std::span<const LabelGrid> labelGrids();

// The grid of that key, or the default one.
const LabelGrid &labelGridNamed(QStringView key);

// The settings key remembering the last grid chosen.
inline constexpr QStringView kLabelGridSetting = u"etiquettes_grille";

// One label: the inventory label n/code/year (also what its QR code holds),
// the product's name and the item's serial number ("" when it has none).
struct InventoryLabel
{
    QString label;
    QString product;
    QString serial = {};
};

} // namespace inv
