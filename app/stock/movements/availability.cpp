#include "stock/movements/availability.h"

#include "core/formatting.h"
#include "stock/products/products.h"

#include <QSet>

namespace inv {

namespace {

bool isParameterName(QStringView parameter)
{
    if (parameter.size() < 2 || parameter[0] != u':')
        return false;
    for (qsizetype i = 1; i < parameter.size(); ++i) {
        const QChar c = parameter[i];
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 1))
            return false;
    }
    return true;
}

QString productDetail(AppDatabase &db, qint64 productId)
{
    const std::optional<QString> name = db.queryScalar(u"SELECT nom FROM produits WHERE id = :id",
                                                       {{QStringLiteral("id"), productId}});
    return QStringLiteral(" (") + name.value_or(QString()) + u')';
}

} // namespace

TextRows listOffices(AppDatabase &db)
{
    return db.queryAll(u"SELECT b.id, b.bureau, s.nom AS service FROM bureaux b JOIN services s "
                       u"ON s.id = b.id_service ORDER BY s.nom, b.bureau");
}

QString officeLabel(const TextRow &office)
{
    return office.text(u"bureau") + QStringLiteral(" - ") + office.text(u"service");
}

QString officeQuantityExpression(QStringView parameter)
{
    if (!isParameterName(parameter))
        throw DatabaseError(QStringLiteral("Nom de paramètre attendu : ") + parameter.toString());
    const QString b = parameter.toString();
    return QStringLiteral("(COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd JOIN "
                          "decharges d ON d.id = dd.id_decharge WHERE dd.id_produit = p.id AND "
                          "d.id_bureau = ")
           + b
           + QStringLiteral("), 0) - COALESCE((SELECT SUM(rd.quantite) FROM retours_details rd "
                            "JOIN retours r ON r.id = rd.id_retour WHERE rd.id_produit = p.id AND "
                            "r.id_bureau = ")
           + b
           + QStringLiteral("), 0) - COALESCE((SELECT SUM(fd.quantite) FROM reformes_details fd "
                            "WHERE fd.id_produit = p.id AND fd.id_bureau = ")
           + b + QStringLiteral("), 0))");
}

double officeQuantity(AppDatabase &db, qint64 productId, qint64 officeId)
{
    static const QString sql = QStringLiteral("SELECT ") + officeQuantityExpression(u":b")
                               + QStringLiteral(" FROM produits p WHERE p.id = :p");
    return toNumber(db.queryScalar(sql, {{QStringLiteral("p"), productId},
                                         {QStringLiteral("b"), officeId}}));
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
        if (productBalance(db, productId) < 0)
            throw ActionRefused(ActionResult::failure(QStringLiteral("mvt_err_balance"),
                                                      productDetail(db, productId)));
    }

    QList<ProductOffice> seenPairs;
    for (const ProductOffice &pair : officePairs) {
        if (seenPairs.contains(pair))
            continue;
        seenPairs.append(pair);
        if (officeQuantity(db, pair.productId, pair.officeId) < 0)
            throw ActionRefused(ActionResult::failure(QStringLiteral("mvt_err_bureau"),
                                                      productDetail(db, pair.productId)));
    }
}

} // namespace inv
