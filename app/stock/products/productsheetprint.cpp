/*
 * Connects readProductSheet to the document helpers in two ways: one hands the built result to a
 * callback, the other prints it for a products row. Both pair that reader with
 * productSheetContent, so the two share one layout.
 */
#include "stock/products/productsheetprint.h"

#include "core/theme.h"
#include "documents/documentprinting.h"
#include "documents/layouts.h"
#include "stock/products/productsheet.h"

namespace inv {

void buildProductSheet(QObject *context, qint64 productId, const QString &language,
                       std::function<void(const DocumentOutcome &)> done, const QString &titleKey)
{
    // Both captured values are copies, since the reader may run after this call has returned. The
    // wrapper drops the sheet pointer because `done` takes only the outcome.
    buildFromDatabase(
        context, language, [productId, titleKey](AppDatabase &db) { return readProductSheet(db, productId, titleKey); },
        productSheetContent,
        std::function<void(const DocumentOutcome &, const ProductSheet *)>(
            [done = std::move(done)](const DocumentOutcome &outcome, const ProductSheet *) { done(outcome); }));
}

void printProductSheet(QWidget *context, const TextRow &row)
{
    const qint64 productId = row.text(u"id").toLongLong();
    const QString jobName = QStringLiteral("Fiche ") + row.text(u"code");
    printFromDatabase(
        context, [productId](AppDatabase &db) { return readProductSheet(db, productId); }, productSheetContent,
        [jobName](const ProductSheet &) { return jobName; });
}

ExtraAction productSheetAction()
{
    return ExtraAction{QStringLiteral("imprimer_"), QStringLiteral("print"), theme::kPrint,
                       QStringLiteral("imprimer"), printProductSheet};
}

} // namespace inv
