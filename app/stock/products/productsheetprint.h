#pragma once

// The printed product sheet: built from the product's stock history and
// printed from the print button of each row of the products list.
// Interface thread.

#include "common/entitylist.h"
#include "documents/documentbuilder.h"

namespace inv {

// The sheet's PDF in `language`, handed to `done` (dropped when `context`
// has gone); the outcome's error is "Produit introuvable" for a product
// that no longer exists.
void buildProductSheet(QObject *context, qint64 productId, const QString &language,
                       std::function<void(const DocumentOutcome &)> done,
                       const QString &titleKey = QStringLiteral("fiche_produit_titre"));

// Builds the sheet of the row's product (`id`) and prints it as "Fiche " +
// the row's `code`; a failure shows "erreur_db" + its text.
void printProductSheet(QWidget *context, const TextRow &row);

// The print button of a products row ("imprimer_" + id), for every user
// who sees the page.
ExtraAction productSheetAction();

} // namespace inv
