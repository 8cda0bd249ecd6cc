#include "stock/monitoring/officeholdings.h"

#include "stock/movements/availability.h"

#include <QHash>

namespace inv {

namespace {

// The items whose latest state row is a hand-over to the office :b.
const QStringView kItemsInOfficeSql =
    u"SELECT i.id_produit, i.inventaire || '/' || c.code || '/' || strftime('%Y', COALESCE(a.`date`, p.created_at)) AS libelle, COALESCE(i.sn, '') AS sn\n"
    u"  FROM inventaire i JOIN produits p ON p.id = i.id_produit JOIN categories c ON c.id = p.id_categorie LEFT JOIN achats_details ad ON ad.id = i.id_achats_details LEFT JOIN achats a ON a.id = ad.id_achat WHERE (CASE WHEN (SELECT e.etat FROM inventaire_etat e WHERE e.id_inventaire = i.id ORDER BY e.id DESC LIMIT 1) = 'decharge' THEN (SELECT d.id_bureau FROM decharges d WHERE d.id = (SELECT e.id_action FROM inventaire_etat e WHERE e.id_inventaire = i.id ORDER BY e.id DESC LIMIT 1)) END) = :b ORDER BY i.inventaire";

} // namespace

TextRows officeHoldings(AppDatabase &db, qint64 officeId)
{
    static const QString productsSql =
        QStringLiteral("SELECT * FROM (\n"
                       "  SELECT p.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, ")
        + officeQuantityExpression(u":b")
        + QStringLiteral(" AS quantite\n"
                         "    FROM produits p LEFT JOIN unites u ON u.id = p.id_unite\n"
                         ") WHERE quantite > 0 ORDER BY nom");
    const SqlParams params{{QStringLiteral("b"), officeId}};
    TextRows rows = db.queryAll(productsSql, params, 1);

    QHash<QString, QStringList> labelsByProduct;
    for (const TextRow &item : db.queryAll(kItemsInOfficeSql, params)) {
        QString label = item.text(u"libelle");
        const QString serial = item.text(u"sn");
        if (!serial.isEmpty())
            label += QStringLiteral(" (SN ") + serial + u')';
        labelsByProduct[item.text(u"id_produit")].append(label);
    }
    if (rows.isEmpty())
        return rows;
    auto columns = std::make_shared<const QStringList>(rows.first().columns() + QStringList{QStringLiteral("numeros")});
    for (TextRow &row : rows)
        row.append(columns, labelsByProduct.value(row.text(u"id")).join(QStringLiteral(", ")));
    return rows;
}

OfficeInventory readOfficeInventory(AppDatabase &db, qint64 officeId)
{
    const std::optional<TextRow> office =
        db.queryOne(u"SELECT b.bureau, s.nom AS service FROM bureaux b JOIN services s ON s.id = b.id_service WHERE b.id = :id",
                    {{QStringLiteral("id"), officeId}});
    if (!office)
        throw DatabaseError(QStringLiteral("Bureau introuvable"));
    OfficeInventory inventory{office->text(u"bureau"), office->text(u"service"), {}};
    for (const TextRow &row : officeHoldings(db, officeId)) {
        inventory.holdings.append({row.text(u"code"), row.text(u"nom"), row.text(u"unite"), row.text(u"quantite"),
                                   row.text(u"numeros")});
    }
    return inventory;
}

} // namespace inv
