/*
 * Works out what one office holds from two queries that are matched in memory: products with a
 * positive quantity, then numbered items whose present office is this one. The items are grouped
 * by product id and folded into the product rows as two extra text columns. The printed inventory
 * takes the same rows, after a check that the office exists, so the page and the paper share one
 * calculation.
 */
#include "stock/monitoring/officeholdings.h"

#include "stock/quantities/balances.h"
#include "stock/quantities/items.h"

#include <QHash>

namespace inv {

namespace {

// The items whose latest state row is a hand-over to the office :b.
const QString kItemsInOfficeSql = QStringLiteral("SELECT i.id_produit, ") + kItemLabelSql.toString()
                                  + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn FROM inventaire i ")
                                  + kItemLabelJoinsSql.toString()
                                  // Only an item once handed over to the office can be there now: the
                                  // index on the state rows narrows the items before their state is read.
                                  + QStringLiteral(" WHERE i.id IN (SELECT e.id_inventaire FROM inventaire_etat e "
                                                   "JOIN decharges d ON d.id = e.id_action "
                                                   "WHERE e.etat = 'decharge' AND d.id_bureau = :b) AND ")
                                  + kItemOfficeSql.toString() + QStringLiteral(" = :b ORDER BY i.inventaire");

} // namespace

TextRows officeHoldings(AppDatabase &db, qint64 officeId)
{
    // The outer SELECT exists so that the filter can use the computed quantity. It is rounded to 6
    // decimals first, so a residue such as 0.0000004 becomes 0 and its product is left out.
    static const QString productsSql =
        QStringLiteral("SELECT * FROM (\n"
                       "  SELECT p.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, ROUND(")
        + officeQuantityExpression(u":b")
        + QStringLiteral(", 6) AS quantite\n"
                         "    FROM produits p LEFT JOIN unites u ON u.id = p.id_unite\n"
                         // Only a product handed over to the office can be held there.
                         "   WHERE p.id IN (SELECT dd.id_produit FROM decharges_details dd\n"
                         "                    JOIN decharges d ON d.id = dd.id_decharge WHERE d.id_bureau = :b)\n"
                         ") WHERE quantite > 0 ORDER BY nom");
    const SqlParams params{{QStringLiteral("b"), officeId}};
    TextRows rows = db.queryAll(productsSql, params, 1);

    // Keyed by the product id as text, as both queries return it. Within a product the labels keep
    // the query's order, by inventory number.
    QHash<QString, QStringList> labelsByProduct;
    for (const TextRow &item : db.queryAll(kItemsInOfficeSql, params)) {
        QString label = item.text(u"libelle");
        const QString serial = item.text(u"sn");
        if (!serial.isEmpty())
            label += QStringLiteral(" (SN ") + serial + u')';
        labelsByProduct[item.text(u"id_produit")].append(label);
    }
    // Must come before first() below, which needs at least one row. Items whose product has no
    // positive quantity are dropped, since labels are only looked up for the product rows.
    if (rows.isEmpty())
        return rows;
    // Two column lists, because a row grows by one value at a time and each append takes the names
    // that include the new one. They are built once and shared by all the rows.
    auto columns = std::make_shared<const QStringList>(rows.first().columns() + QStringList{QStringLiteral("numeros")});
    auto counted = std::make_shared<const QStringList>(*columns + QStringList{QStringLiteral("nb_numeros")});
    for (TextRow &row : rows) {
        // A product without numbered items gets an empty list, hence "" and "0". Two items
        // labelled "A (SN 7)" and "B" give "A (SN 7), B" and "2".
        const QStringList labels = labelsByProduct.value(row.text(u"id"));
        row.append(columns, labels.join(QStringLiteral(", ")));
        row.append(counted, QString::number(labels.size()));
    }
    return rows;
}

OfficeInventory readOfficeInventory(AppDatabase &db, qint64 officeId)
{
    const std::optional<TextRow> office =
        db.queryOne(u"SELECT b.bureau, s.nom AS service FROM bureaux b JOIN services s ON s.id = b.id_service WHERE b.id = :id",
                    {{QStringLiteral("id"), officeId}});
    // The inner join means that an office whose service row is absent also ends here, before the
    // holdings are read.
    if (!office)
        throw DatabaseError(QStringLiteral("Bureau introuvable"));
    OfficeInventory inventory{office->text(u"bureau"), office->text(u"service"), {}};
    for (const TextRow &row : officeHoldings(db, officeId)) {
        inventory.holdings.append({row.text(u"code"), row.text(u"nom"), row.text(u"unite"), row.text(u"quantite"),
                                   row.text(u"numeros"), row.text(u"nb_numeros").toInt()});
    }
    return inventory;
}

} // namespace inv
