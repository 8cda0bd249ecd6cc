#include "stock/inventory/register.h"

#include "core/formatting.h"
#include "stock/quantities/items.h"

namespace inv {

namespace {

// The state and the office text of the unit "i" (office name - service of
// the hand-over of its latest state row, "" when it is not in an office).
QString stateColumns()
{
    return kItemStateSql.toString() + QStringLiteral(" AS etat, COALESCE((SELECT b.bureau || ' - ' || s.nom FROM bureaux b "
                                                     "JOIN services s ON s.id = b.id_service WHERE b.id = ")
           + kItemOfficeSql.toString() + QStringLiteral("), '') AS bureau");
}

} // namespace

QString registerSql()
{
    return QStringLiteral("SELECT i.id, p.nom AS produit, p.code, ") + kItemLabelSql.toString()
           + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn, ") + stateColumns()
           + QStringLiteral(" FROM inventaire i ") + kItemLabelJoinsSql.toString()
           + QStringLiteral(" ORDER BY i.id DESC LIMIT :limite");
}

TextRows loadRegister(AppDatabase &db, int limit)
{
    static const QString sql = registerSql();
    return db.queryAll(sql, {{QStringLiteral("limite"), limit > 0 ? limit : -1}});
}

ActionResult updateSerialNumber(AppDatabase &db, qint64 itemId, const QString &serial)
{
    const QString trimmed = withoutInvisibleMarks(serial).trimmed();
    return runAction(QStringLiteral("ok_modifie"), [&] {
        const QueryResult result =
            db.execute(u"UPDATE inventaire SET sn = :sn WHERE id = :id",
                       {{QStringLiteral("sn"), trimmed.isEmpty() ? QVariant() : QVariant(trimmed)},
                        {QStringLiteral("id"), itemId}});
        if (result.changes == 0)
            throw DatabaseError(QStringLiteral("introuvable"));
    });
}

ActionResult deleteItem(AppDatabase &db, qint64 itemId)
{
    try {
        if (db.exists(u"inventaire_etat", u"id_inventaire", itemId))
            return ActionResult::failure(QStringLiteral("registre_err_mouvement"));
    } catch (const DatabaseError &error) {
        return databaseFailureResult(error);
    }
    return runAction(QStringLiteral("ok_supprime"),
                     [&] { db.execute(u"DELETE FROM inventaire WHERE id = :id", {{QStringLiteral("id"), itemId}}); });
}

ItemDetail loadItem(AppDatabase &db, qint64 itemId)
{
    static const QString headerSql =
        QStringLiteral("SELECT i.id, p.id AS id_produit, p.nom AS produit, p.code, c.nom AS categorie, ")
        + kItemLabelSql.toString()
        + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn, i.id_achats_details, a.id AS id_achat, a.num_achat, "
                         "a.`date` AS date_achat, COALESCE(f.nom, '') AS fournisseur, ad.prix_achat, p.created_at, ")
        + stateColumns() + QStringLiteral(" FROM inventaire i ") + kItemLabelJoinsSql.toString()
        + QStringLiteral(" LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur WHERE i.id = :id");
    const SqlParams params{{QStringLiteral("id"), itemId}};
    ItemDetail detail;
    detail.header = db.queryOne(headerSql, params);
    if (!detail.header)
        return detail;
    detail.history = db.queryAll(
        u"SELECT e.etat, e.id_action, "
        u"CASE e.etat WHEN 'decharge' THEN d.num_decharge WHEN 'retour' THEN r.num_retour ELSE f.num_reforme END AS num, "
        u"CASE e.etat WHEN 'decharge' THEN d.`date` WHEN 'retour' THEN r.`date` ELSE f.`date` END AS date, "
        u"CASE e.etat WHEN 'decharge' THEN bd.bureau || ' - ' || sd.nom "
        u"WHEN 'retour' THEN br.bureau || ' - ' || sr.nom ELSE f.motif END AS detail "
        u"FROM inventaire_etat e "
        u"LEFT JOIN decharges d ON e.etat = 'decharge' AND d.id = e.id_action "
        u"LEFT JOIN bureaux bd ON bd.id = d.id_bureau LEFT JOIN services sd ON sd.id = bd.id_service "
        u"LEFT JOIN retours r ON e.etat = 'retour' AND r.id = e.id_action "
        u"LEFT JOIN bureaux br ON br.id = r.id_bureau LEFT JOIN services sr ON sr.id = br.id_service "
        u"LEFT JOIN reformes f ON e.etat = 'reforme' AND f.id = e.id_action "
        u"WHERE e.id_inventaire = :id ORDER BY e.id",
        params);
    return detail;
}

} // namespace inv
