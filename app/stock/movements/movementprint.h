#pragma once

// The printed movement voucher (hand-over, return or write-off).
// Interface thread.

#include "stock/quantities/movementkinds.h"

#include <QtGlobal>

class QWidget;

namespace inv {

// Reads the voucher again with its lines and the items attached to its
// durable lines, builds the document and prints it under the voucher
// number; a failure ("Bon introuvable", ...) shows "erreur_db" + its text.
void printMovement(QWidget *context, const MovementKind &kind, qint64 voucherId);

} // namespace inv
