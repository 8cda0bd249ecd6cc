/*
 * Builds the SQL that ties numbered items to voucher lines, and adds or removes those ties. An
 * inventaire_etat row is written with the item, the kind and the voucher but no line, so
 * assignedFilter works out the line and the queries share it. Reading goes through movementLines,
 * assignedItems and availableItems; saveAssignment repeats these reads inside its transaction,
 * then deletes and inserts only the difference. The highest inventaire_etat id of an item counts
 * as its latest state, which decides what may still be undone.
 */
#include "stock/movements/itemassignment.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "data/journal.h"
#include "data/rowstream.h"
#include "stock/quantities/items.h"

#include <QSet>

namespace inv {

namespace {

const QString kVoucher = QStringLiteral("bon");
const QString kLine = QStringLiteral("ligne");

// Columns are read by position: id, label, serial, then removable and state row id. The query for
// available items selects only the first three, so the last two are read for attached items alone.
MovementItem itemOf(const RowCursor &row, bool attached)
{
    MovementItem item;
    item.id = row.integer(0);
    item.label = row.text(1).value_or(QString());
    item.serial = row.text(2).value_or(QString());
    if (attached) {
        item.removable = row.integer(3) == 1;
        item.stateRowId = row.integer(4);
    }
    return item;
}

QList<MovementItem> readItems(AppDatabase &db, const QString &sql, const SqlParams &params, bool attached)
{
    QList<MovementItem> items;
    forEachRow(db, sql, params, [&](const RowCursor &row) { items.append(itemOf(row, attached)); });
    return items;
}

// The office a line's items come from: none for a hand-over and for a
// write-off line from the store; the return's office (none when the return
// is gone); the write-off line's office.
std::optional<qint64> provenanceOffice(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                                       const MovementLine &line, bool *known)
{
    *known = true;
    if (isWriteOff(kind))
        return line.officeId;
    if (kind.kind != u"retour")
        return std::nullopt;
    // A return that is gone must not look like a line without office: that answer means the store,
    // and availableItems would then offer store items. Hence the separate flag.
    const std::optional<QString> office =
        db.queryScalar(u"SELECT id_bureau FROM retours WHERE id = :id", {{QStringLiteral("id"), voucherId}});
    *known = office.has_value();
    if (!office)
        return std::nullopt;
    return office->toLongLong();
}

QList<qint64> idsOf(const QList<MovementItem> &items)
{
    QList<qint64> ids;
    ids.reserve(items.size());
    for (const MovementItem &item : items)
        ids.append(item.id);
    return ids;
}

} // namespace

bool isWriteOff(const MovementKind &kind)
{
    // The write-off kind is the third entry of movementKinds(), so reordering that table changes
    // this answer and the SQL built on it.
    return kind.kind == movementKinds()[2].kind;
}

QString assignedFilter(const MovementKind &kind)
{
    QString filter = QStringLiteral("e.etat = '") + kind.kind.toString()
                     + QStringLiteral("' AND e.id_action = :bon AND i.id_produit = l.id_produit");
    // One write-off can take the same product from several offices, so the office tells its lines
    // apart. Take an item with rows 12 (decharge, office 4) and 20 (this write-off): the newest
    // row below 20 is 12, which gives office 4 and matches the line with id_bureau 4. Had row 12
    // been a retour, CASE would give NULL, and IS, unlike =, matches NULL with a line that has no
    // office.
    if (isWriteOff(kind))
        filter += QStringLiteral(
            " AND (SELECT CASE WHEN e2.etat = 'decharge' THEN (SELECT d.id_bureau FROM decharges d WHERE d.id = "
            "e2.id_action) END FROM inventaire_etat e2 WHERE e2.id_inventaire = e.id_inventaire AND e2.id < e.id "
            "ORDER BY e2.id DESC LIMIT 1) IS l.id_bureau");
    return filter;
}

QList<MovementLine> movementLines(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                                  std::optional<qint64> lineId)
{
    const bool writeOff = isWriteOff(kind);
    // Kinds other than the write-off fill columns 7 to 9 with NULL or an empty text, so the reader
    // below can use the same positions for them all. A null :ligne switches the line filter off.
    const QString sql =
        QStringLiteral("SELECT l.id, l.id_produit, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, l.quantite,\n       ")
        + (writeOff ? QStringLiteral("l.id_bureau, COALESCE(b.bureau || ' - ' || s.nom, '') AS bureau, l.id_achats_details")
                    : QStringLiteral("NULL AS id_bureau, '' AS bureau, NULL AS id_achats_details"))
        + QStringLiteral(",\n       (SELECT COUNT(*) FROM inventaire_etat e JOIN inventaire i ON i.id = e.id_inventaire\n"
                         "         WHERE ")
        + assignedFilter(kind) + QStringLiteral(") AS affectes\n  FROM ") + kind.detailsTable.toString()
        + QStringLiteral(" l JOIN produits p ON p.id = l.id_produit LEFT JOIN unites u ON u.id = p.id_unite\n")
        + (writeOff ? QStringLiteral("  LEFT JOIN bureaux b ON b.id = l.id_bureau LEFT JOIN services s ON s.id = b.id_service\n")
                    : QString())
        + QStringLiteral(" WHERE l.") + kind.voucherColumn.toString()
        + QStringLiteral(" = :bon AND (:ligne IS NULL OR l.id = :ligne) ORDER BY l.id");
    QList<MovementLine> lines;
    forEachRow(db, sql, {{kVoucher, voucherId}, {kLine, lineId ? QVariant(*lineId) : QVariant()}},
               [&](const RowCursor &row) {
                   MovementLine line;
                   line.lineId = row.integer(0);
                   line.productId = row.integer(1);
                   line.productCode = row.text(2).value_or(QString());
                   line.productName = row.text(3).value_or(QString());
                   line.productType = row.text(4).value_or(QString());
                   line.unitName = row.text(5).value_or(QString());
                   line.quantity = roundQuantity(row.number(6));
                   // A null must stay an unset officeId, because that means the store; read as a
                   // number it would pass for an office id.
                   if (!row.isNull(7))
                       line.officeId = row.integer(7);
                   line.officeLabel = row.text(8).value_or(QString());
                   if (!row.isNull(9))
                       line.lotId = row.integer(9);
                   line.assigned = int(row.integer(10));
                   lines.append(line);
               });
    return lines;
}

QList<MovementItem> assignedItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId)
{
    // The line table is joined on the line id alone, to give assignedFilter its l. An attachment
    // is removable when its row has the item's highest id: with rows 12 and 15 for one item, 12
    // gives 0 and 15 gives 1.
    const QString sql =
        QStringLiteral("SELECT i.id, ") + kItemLabelSql.toString()
        + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn,\n"
                         "       CASE WHEN e.id = (SELECT MAX(e3.id) FROM inventaire_etat e3 WHERE e3.id_inventaire = i.id)\n"
                         "            THEN 1 ELSE 0 END AS retirable, e.id AS id_etat\n"
                         "  FROM inventaire_etat e JOIN inventaire i ON i.id = e.id_inventaire ")
        + kItemLabelJoinsSql.toString() + QStringLiteral("\n  JOIN ") + kind.detailsTable.toString()
        + QStringLiteral(" l ON l.id = :ligne\n WHERE ") + assignedFilter(kind)
        + QStringLiteral("\n ORDER BY i.inventaire, i.id, e.id");
    return readItems(db, sql, {{kVoucher, voucherId}, {kLine, lineId}}, true);
}

QList<MovementItem> availableItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                                   const MovementLine &line)
{
    bool known = true;
    const std::optional<qint64> office = provenanceOffice(db, kind, voucherId, line, &known);
    if (!known)
        return {};
    // An unsaved line binds NULL to :ligne; l.id = NULL is never true, so the NOT EXISTS below
    // then excludes nothing.
    SqlParams params{{QStringLiteral("p"), line.productId},
                     {kVoucher, voucherId},
                     {kLine, line.lineId ? QVariant(*line.lineId) : QVariant()}};
    QString place;
    // Office items are found by their office, store items by their state; :bureau is bound only in
    // the branch whose SQL names it.
    if (office) {
        place = kItemOfficeSql.toString() + QStringLiteral(" = :bureau");
        params.insert(QStringLiteral("bureau"), *office);
    } else {
        place = kItemStateSql.toString() + QStringLiteral(" = 'magasin'");
    }
    const QString sql = QStringLiteral("SELECT i.id, ") + kItemLabelSql.toString()
                        + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn\n  FROM inventaire i ")
                        + kItemLabelJoinsSql.toString() + QStringLiteral("\n WHERE i.id_produit = :p AND ") + place
                        // An item handed over then returned is in the store
                        // again, yet still attached to its hand-over's line:
                        // it is listed there once, as attached.
                        + QStringLiteral("\n   AND NOT EXISTS (SELECT 1 FROM inventaire_etat e JOIN ")
                        + kind.detailsTable.toString()
                        + QStringLiteral(" l ON l.id = :ligne WHERE e.id_inventaire = i.id AND ") + assignedFilter(kind)
                        + QStringLiteral(")\n ORDER BY i.inventaire, i.id");
    return readItems(db, sql, params, false);
}

LineItems lineItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId, const MovementLine &line)
{
    return LineItems{assignedItems(db, kind, voucherId, line.lineId.value_or(0)),
                     availableItems(db, kind, voucherId, line)};
}

ActionResult saveAssignment(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                            const MovementLine &line, const QList<qint64> &chosenIds)
{
    // Each item once, in the order chosen.
    QList<qint64> chosen;
    for (const qint64 id : chosenIds) {
        if (!chosen.contains(id))
            chosen.append(id);
    }
    // A first refusal that needs no database, on the quantity the caller holds; the same test runs
    // on the stored quantity below. With quantity 2, the ids 7, 7, 9 count as two items and pass.
    if (roundQuantity(line.quantity) < chosen.size())
        return ActionResult::failure(QStringLiteral("mvt_err_trop_articles"));
    if (!line.lineId)
        return ActionResult::failure(QStringLiteral("err_introuvable"));
    const qint64 lineId = *line.lineId;
    return runAction(QStringLiteral("mvt_ok_affectes"), [&] {
        db.inTransaction([&](AppDatabase &t) {
            journalWrite(t, {journal::kAttachItems.toString(), kind.table.toString(), voucherId});
            // The line as stored, not as the dialog was given it.
            const QList<MovementLine> stored = movementLines(t, kind, voucherId, lineId);
            if (stored.isEmpty())
                refuse(QStringLiteral("err_introuvable"));
            if (roundQuantity(stored.first().quantity) < chosen.size())
                refuse(QStringLiteral("mvt_err_trop_articles"));
            const QList<MovementItem> attached = assignedItems(t, kind, voucherId, lineId);
            // Both lists are read before the first delete, so the checks compare the choice with a
            // single state. With 7 and 9 attached and 9 and 12 chosen, 7 is deleted, 9 keeps its
            // row and 12 is inserted if it is available.
            const QList<qint64> availableIds = idsOf(availableItems(t, kind, voucherId, stored.first()));
            const SqlParams base{{QStringLiteral("etat"), kind.kind.toString()}, {kVoucher, voucherId}};
            for (const MovementItem &item : attached) {
                if (chosen.contains(item.id))
                    continue;
                // A later row means the item has moved on; deleting this one would take a step out
                // of the middle of its history.
                if (!item.removable)
                    refuse(QStringLiteral("mvt_err_article_bouge"), nameDetail(item.label));
                SqlParams params = base;
                params.insert(QStringLiteral("i"), item.id);
                params.insert(QStringLiteral("ligne_etat"), item.stateRowId);
                // The attachment's own row only, even if the item was attached
                // to this voucher before.
                t.execute(u"DELETE FROM inventaire_etat WHERE id_inventaire = :i AND etat = :etat AND id_action = :bon "
                          u"AND id = :ligne_etat",
                          params);
            }
            const QList<qint64> attachedIds = idsOf(attached);
            for (const qint64 id : chosen) {
                if (attachedIds.contains(id))
                    continue;
                // Stops an item that went elsewhere after the dialog was filled, or one of another
                // product. Only the id is known here, so the refusal carries no label.
                if (!availableIds.contains(id))
                    refuse(QStringLiteral("mvt_err_article_absent"));
                SqlParams params = base;
                params.insert(QStringLiteral("i"), id);
                // The new row becomes the item's latest, which keeps the attachment removable
                // until another movement follows.
                t.execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (:i, :etat, :bon)",
                          params);
            }
        });
    });
}

// Opens no transaction itself. Items are released one by one, so a refusal at the third leaves two
// deletes for the caller's rollback to undo.
void releaseLineItems(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId)
{
    journalWrite(db, {journal::kReleaseItems.toString(), kind.table.toString(), voucherId});
    for (const MovementItem &item : assignedItems(db, kind, voucherId, lineId)) {
        if (!item.removable)
            refuse(QStringLiteral("mvt_err_article_bouge"), nameDetail(item.label));
        db.execute(u"DELETE FROM inventaire_etat WHERE id = :ligne_etat AND id_inventaire = :i",
                   {{QStringLiteral("ligne_etat"), item.stateRowId}, {QStringLiteral("i"), item.id}});
    }
}

} // namespace inv
