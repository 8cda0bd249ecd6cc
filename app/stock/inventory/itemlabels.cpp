/*
 * Reads what is printed on item labels and stores the chosen sheet grid in the settings table.
 * Both label readers start from the same SELECT, kLabelColumns, add their own condition and turn
 * rows into labels through labelOf. The grid key is written only after it is found among the known
 * grids and the user's rights are checked.
 */
#include "stock/inventory/itemlabels.h"

#include "data/accesschecks.h"
#include "stock/quantities/items.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace inv {

namespace {

// Ends after the joins, so each reader appends its WHERE. The names libelle, produit and sn are
// the ones labelOf reads, and the aliases p and ad used by the conditions come from the shared
// joins. A missing serial number becomes an empty string.
const QString kLabelColumns = QStringLiteral("SELECT i.id, ") + kItemLabelSql.toString()
                              + QStringLiteral(" AS libelle, p.nom AS produit, COALESCE(i.sn, '') AS sn FROM inventaire i ")
                              + kItemLabelJoinsSql.toString();

InventoryLabel labelOf(const TextRow &row)
{
    return InventoryLabel{row.text(u"libelle"), row.text(u"produit"), row.text(u"sn")};
}

} // namespace

QList<InventoryLabel> readItemLabels(AppDatabase &db, const QList<qint64> &itemIds)
{
    QJsonArray ids;
    for (qint64 id : itemIds)
        ids.append(id);
    // The ids travel as one JSON parameter: no statement text is made of them.
    static const QString sql =
        kLabelColumns + QStringLiteral(" WHERE i.id IN (SELECT value FROM json_each(:ids))");
    // The IN condition promises no order and yields an item once, so rows are first indexed by id.
    // Walking the requested list then restores its order and repeats: ids 7, 3, 7 give the labels
    // of 7, 3 and 7 again.
    QHash<qint64, InventoryLabel> byId;
    for (const TextRow &row : db.queryAll(sql, {{QStringLiteral("ids"),
                                                 QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))}}))
        byId.insert(row.text(u"id").toLongLong(), labelOf(row));
    QList<InventoryLabel> labels;
    labels.reserve(byId.size());
    for (qint64 id : itemIds) {
        if (const auto found = byId.constFind(id); found != byId.cend())
            labels.append(*found);
    }
    return labels;
}

QList<InventoryLabel> readPurchaseItemLabels(AppDatabase &db, qint64 purchaseId)
{
    static const QString sql = kLabelColumns + QStringLiteral(" WHERE ad.id_achat = :achat ORDER BY p.nom, i.inventaire");
    QList<InventoryLabel> labels;
    for (const TextRow &row : db.queryAll(sql, {{QStringLiteral("achat"), purchaseId}}))
        labels.append(labelOf(row));
    return labels;
}

QString readLabelGridKey(AppDatabase &db)
{
    const std::optional<TextRow> row = db.queryOne(u"SELECT valeur FROM parametres WHERE cle = :cle",
                                                   {{QStringLiteral("cle"), kLabelGridSetting.toString()}});
    return row ? row->text(u"valeur") : QString();
}

ActionResult saveLabelGridKey(AppDatabase &db, const QString &key)
{
    const auto grids = labelGrids();
    // An unknown key is refused before the action starts, so the stored choice stays as it was.
    if (std::none_of(grids.begin(), grids.end(), [&key](const LabelGrid &grid) { return grid.key == key; }))
        return ActionResult::failure(QStringLiteral("err_introuvable"));
    return runAction(QStringLiteral("ok_modifie"), [&] {
        // The settings table is written freely as far as the write guard
        // goes: the grid is shared by every user, so only those who may
        // change the numbered items of a page that prints labels choose it.
        checkModifyAllowed(db.session(), {u"registre_inventaire", u"historique_achat"});
        // There is one row per setting: the first save inserts it and later ones replace its
        // value. This relies on cle being unique in the table.
        db.execute(u"INSERT INTO parametres (cle, valeur) VALUES (:cle, :valeur) "
                   u"ON CONFLICT(cle) DO UPDATE SET valeur = excluded.valeur",
                   {{QStringLiteral("cle"), kLabelGridSetting.toString()}, {QStringLiteral("valeur"), key}});
    });
}

} // namespace inv
