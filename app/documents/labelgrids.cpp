#include "documents/labelgrids.h"

namespace inv {

namespace {

constexpr LabelGrid kGrids[] = {
    // 24 labels of 70 x 37 mm, edge to edge (0.5 mm left at the top and bottom).
    {u"3x8_70x37", 3, 8, 70.0, 37.0, 0.5, 0.0, 0.0, 0.0},
    // 14 labels of 99.1 x 38.1 mm with rounded corners.
    {u"2x7_99x38", 2, 7, 99.1, 38.1, 15.15, 4.65, 2.5, 0.0},
};

} // namespace

std::span<const LabelGrid> labelGrids()
{
    return kGrids;
}

const LabelGrid &labelGridNamed(QStringView key)
{
    for (const LabelGrid &grid : kGrids) {
        if (grid.key == key)
            return grid;
    }
    return kGrids[0];
}

} // namespace inv
