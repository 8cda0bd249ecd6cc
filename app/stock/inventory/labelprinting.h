#pragma once

// Printing inventory labels: the grid is chosen in a small dialog (the last
// choice comes first and is remembered), then the labels are read, laid out
// on label sheets and handed to the print service under the job name
// "Etiquettes". Any failure shows "erreur_db" + its text. Interface thread.

#include "data/appdatabase.h"
#include "documents/labelgrids.h"

#include <QString>

#include <functional>

class QWidget;

namespace inv {

using LabelReader = std::function<QList<InventoryLabel>(AppDatabase &)>;

// `count`: how many labels the reader gives (shown in the dialog).
void printInventoryLabels(QWidget *context, qsizetype count, LabelReader read);

// The text of a grid in the choice: "3 × 8 — 70 × 37 mm".
QString labelGridText(const LabelGrid &grid);

} // namespace inv
