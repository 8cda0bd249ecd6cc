#pragma once

// Printing inventory labels: the labels are read, the grid is chosen in a
// small dialog showing how many there are (the last choice comes first and
// is remembered), then they are laid out on label sheets and handed to the
// print service under the job name "Etiquettes". No label gives
// "etiquettes_aucune"; a failure to read or lay out shows "erreur_db" + its
// text, a failure of the print service its own message. Interface thread.

#include "data/appdatabase.h"
#include "documents/labelgrids.h"

#include <QString>

#include <functional>

class QWidget;

namespace inv {

using LabelReader = std::function<QList<InventoryLabel>(AppDatabase &)>;

void printInventoryLabels(QWidget *context, LabelReader read);

// The text of a grid in the choice: "3 × 8 — 70 × 37 mm".
QString labelGridText(const LabelGrid &grid);

} // namespace inv
