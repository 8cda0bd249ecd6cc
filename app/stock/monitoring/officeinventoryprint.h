#pragma once

// The printed inventory of one office ("État des biens du bureau").
// Interface thread.

#include <QtGlobal>

class QWidget;

namespace inv {

// Reads the office and its holdings again, builds the document and prints
// it under the office label; a failure ("Bureau introuvable", ...) shows
// "erreur_db" + its text.
void printOfficeHoldings(QWidget *context, qint64 officeId);

} // namespace inv
