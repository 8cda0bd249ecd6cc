/*
 * Lists offices for the movement screens and guards the stock totals at the end of a movement. A
 * movement writes its rows first, then calls the re-check in the same transaction; the re-check
 * computes the totals again and throws on the first bad one, so there is no return value to test.
 * Product names are looked up only for a refusal.
 */
#include "stock/movements/availability.h"

#include "core/formatting.h"
#include "reference/offices.h"
#include "stock/quantities/balances.h"

#include <QSet>

#include <cmath>

namespace inv {

namespace {

// A product id without a row gives an empty name, so the refusal is still raised with its own
// code.
QString productDetail(AppDatabase &db, qint64 productId)
{
    const std::optional<QString> name = db.queryScalar(u"SELECT nom FROM produits WHERE id = :id",
                                                       {{QStringLiteral("id"), productId}});
    return nameDetail(name.value_or(QString()));
}

} // namespace

TextRows listOffices(AppDatabase &db)
{
    return db.queryAll(u"SELECT b.id, b.bureau, s.nom AS service FROM bureaux b JOIN services s "
                       u"ON s.id = b.id_service ORDER BY s.nom, b.bureau");
}

QString officeLabel(const TextRow &office)
{
    return officeLabel(office.text(u"bureau"), office.text(u"service"));
}

void recheckAvailability(AppDatabase &db, const QList<qint64> &productIds,
                         const QList<ProductOffice> &officePairs)
{
    if (!db.inTransaction())
        throw DatabaseError(QStringLiteral("Le contrôle des quantités se fait dans une transaction"));

    QSet<qint64> seenProducts;
    for (const qint64 productId : productIds) {
        if (seenProducts.contains(productId))
            continue;
        seenProducts.insert(productId);
        const double balance = productBalance(db, productId);
        // Tested before the sign: NaN and plus infinity both answer false to < 0 and would pass
        // the next test as enough stock.
        if (!std::isfinite(balance))
            throw ActionRefused(ActionResult::failure(QStringLiteral("err_quantite_hors_limites"),
                                                      productDetail(db, productId)));
        if (balance < 0)
            throw ActionRefused(ActionResult::failure(QStringLiteral("mvt_err_balance"),
                                                      productDetail(db, productId)));
    }

    // ProductOffice has == but no hash here, so the pairs already seen are kept in a list and
    // searched one by one.
    QList<ProductOffice> seenPairs;
    for (const ProductOffice &pair : officePairs) {
        if (seenPairs.contains(pair))
            continue;
        seenPairs.append(pair);
        const double held = officeQuantity(db, pair.productId, pair.officeId);
        if (!std::isfinite(held))
            throw ActionRefused(ActionResult::failure(QStringLiteral("err_quantite_hors_limites"),
                                                      productDetail(db, pair.productId)));
        if (held < 0)
            throw ActionRefused(ActionResult::failure(QStringLiteral("mvt_err_bureau"),
                                                      productDetail(db, pair.productId)));
    }
}

} // namespace inv
