#pragma once

// The printed purchase voucher. Interface thread.

#include <QtGlobal>

class QWidget;

namespace inv {

// Reads the voucher, builds the document and prints it as "Bon " + its
// number; a failure ("Bon introuvable", ...) shows "erreur_db" + its text.
void printPurchaseVoucher(QWidget *context, qint64 purchaseId);

} // namespace inv
