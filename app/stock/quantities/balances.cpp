/*
 * Builds the SQL text that derives stock quantities from the movement tables, and runs it for a
 * single product or office. Column names, aliases and parameter names supplied by callers pass a
 * syntax check before they are joined into a statement, while values are bound as parameters. The
 * per-table sums share one template and are combined into the store balance; the office quantity
 * has its own subqueries, because hand-overs and returns need a join to find their office. Both
 * value readers round the result.
 */
#include "stock/quantities/balances.h"

#include "core/formatting.h"
#include "core/quantity.h"

namespace inv {

namespace {

bool isName(QStringView text)
{
    if (text.isEmpty())
        return false;
    // ASCII letters and underscore are accepted anywhere, digits only after the first position:
    // "p2" passes, "2p" does not.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

bool isParameterName(QStringView text)
{
    return text.startsWith(u':') && isName(text.sliced(1));
}

// A column (name or alias.name) or a parameter.
bool isIdExpression(QStringView text)
{
    if (isParameterName(text))
        return true;
    // Splitting at the first dot allows one qualifier at most: "p.id" passes, while "a.b.c" fails
    // because its second part still holds a dot.
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? isName(text) : isName(text.first(dot)) && isName(text.sliced(dot + 1));
}

QString checked(QStringView text, bool valid)
{
    if (!valid)
        throw DatabaseError(QStringLiteral("Nom SQL attendu : ") + text.toString());
    return text.toString();
}

// COALESCE((SELECT SUM(alias.quantite) FROM <from> WHERE alias.id_produit = <productId><rest>), 0)
QString sum(QStringView alias, QStringView from, QStringView productId, QStringView rest = {})
{
    // Only the id expression is checked here; alias, from and rest must be fixed text, as the
    // callers below pass.
    const QString id = checked(productId, isIdExpression(productId));
    return QStringLiteral("COALESCE((SELECT SUM(%1.quantite) FROM %2 WHERE %1.id_produit = %3%4), 0)")
        .arg(alias, from, id, rest);
}

} // namespace

QString purchasesSum(QStringView productId)
{
    return sum(u"ad", u"achats_details ad", productId);
}

QString handOversSum(QStringView productId)
{
    return sum(u"dd", u"decharges_details dd", productId);
}

QString returnsSum(QStringView productId)
{
    return sum(u"rd", u"retours_details rd", productId);
}

QString storeWriteOffsSum(QStringView productId, bool namingNoLot)
{
    // Each condition starts with a space because the template puts it straight after the id
    // expression.
    return sum(u"fd", u"reformes_details fd", productId,
               namingNoLot ? u" AND fd.id_bureau IS NULL AND fd.id_achats_details IS NULL"
                           : u" AND fd.id_bureau IS NULL");
}

QString storeBalanceExpression(QStringView product)
{
    // A bare name is required, since ".stock_initial" and ".id" are appended to it.
    const QString p = checked(product, isName(product));
    const QString id = p + QStringLiteral(".id");
    // For example, initial stock 10, purchases 5, hand-overs 4, returns 1 and store write-offs 2
    // give 10 + 5 - 4 + 1 - 2 = 10.
    return QStringLiteral("(") + p + QStringLiteral(".stock_initial + ") + purchasesSum(id)
           + QStringLiteral(" - ") + handOversSum(id) + QStringLiteral(" + ") + returnsSum(id)
           + QStringLiteral(" - ") + storeWriteOffsSum(id) + QStringLiteral(")");
}

const QString kProductBalanceSql =
    QStringLiteral("SELECT ") + storeBalanceExpression(u"p") + QStringLiteral(" FROM produits p WHERE p.id = :id");

double productBalance(AppDatabase &db, qint64 productId)
{
    return roundQuantity(toNumber(db.queryScalar(kProductBalanceSql, {{QStringLiteral("id"), productId}})));
}

QString officeQuantityExpression(QStringView parameter)
{
    if (!isParameterName(parameter))
        throw DatabaseError(QStringLiteral("Nom de paramètre attendu : ") + parameter.toString());
    const QString b = parameter.toString();
    // The enclosing statement must alias produits as p. Each sum has its own COALESCE, because one
    // NULL from an empty sum would make the whole difference NULL.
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
    // Built on the first call and reused; the parameter :p is separate from the table alias p.
    static const QString sql = QStringLiteral("SELECT ") + officeQuantityExpression(u":b")
                               + QStringLiteral(" FROM produits p WHERE p.id = :p");
    return roundQuantity(toNumber(db.queryScalar(sql, {{QStringLiteral("p"), productId},
                                                       {QStringLiteral("b"), officeId}})));
}

} // namespace inv
