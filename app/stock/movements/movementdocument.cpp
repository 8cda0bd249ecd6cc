#include "stock/movements/movementdocument.h"

#include "documents/layouts.h"
#include "stock/movements/itemassignment.h"
#include "stock/quantities/items.h"

namespace inv {

namespace {

QString itemsText(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId)
{
    const QString sql = QStringLiteral("SELECT ") + kItemLabelSql.toString()
                        + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn\n"
                                         "  FROM inventaire_etat e JOIN inventaire i ON i.id = e.id_inventaire ")
                        + kItemLabelJoinsSql.toString() + QStringLiteral("\n  JOIN ") + kind.detailsTable.toString()
                        + QStringLiteral(" l ON l.id = :ligne\n WHERE ") + assignedFilter(kind)
                        + QStringLiteral("\n ORDER BY i.inventaire");
    QStringList texts;
    for (const TextRow &item : db.queryAll(sql, {{QStringLiteral("bon"), voucherId}, {QStringLiteral("ligne"), lineId}})) {
        QString text = item.text(u"libelle");
        if (!item.text(u"sn").isEmpty())
            text += QStringLiteral(" (SN ") + item.text(u"sn") + u')';
        texts.append(text);
    }
    return texts.join(QStringLiteral(", "));
}

} // namespace

MovementVoucherDocument readMovementVoucher(AppDatabase &db, const MovementKind &kind, qint64 voucherId)
{
    const SqlParams params{{QStringLiteral("id"), voucherId}};
    const QString table = kind.table.toString();
    const QString number = kind.numberColumn.toString();
    const std::optional<TextRow> header = db.queryOne(
        isWriteOff(kind)
            ? QStringLiteral("SELECT m.") + number
                  + QStringLiteral(" AS num, m.`date`, m.motif, m.num_pv, m.observations FROM ") + table
                  + QStringLiteral(" m WHERE m.id = :id")
            : QStringLiteral("SELECT m.") + number + QStringLiteral(" AS num, m.`date`, b.bureau, s.nom AS service, ")
                  + (kind.kind == u"retour" ? QStringLiteral("m.motif") : QStringLiteral("'' AS motif"))
                  + QStringLiteral(" FROM ") + table
                  + QStringLiteral(" m JOIN bureaux b ON b.id = m.id_bureau JOIN services s ON s.id = b.id_service "
                                   "WHERE m.id = :id"),
        params);
    if (!header)
        throw DatabaseError(QStringLiteral("Bon introuvable"));

    MovementVoucherDocument voucher;
    voucher.kind = kind.kind.toString();
    voucher.header = {header->text(u"num"),    header->text(u"date"),   header->text(u"bureau"),
                      header->text(u"service"), header->text(u"motif"), header->text(u"num_pv"),
                      header->text(u"observations")};
    voucher.signatureKeys = movementSignatureKeys(kind.kind);

    const QString lines = QStringLiteral(
        "SELECT l.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, l.quantite, %1\n"
        "  FROM %2 l JOIN produits p ON p.id = l.id_produit LEFT JOIN unites u ON u.id = p.id_unite %3\n"
        " WHERE l.%4 = :id ORDER BY l.id")
        .arg(isWriteOff(kind) ? QStringLiteral("l.id_bureau, COALESCE(b.bureau || ' - ' || s.nom, '') AS bureau")
                              : QStringLiteral("NULL AS id_bureau, '' AS bureau"),
             kind.detailsTable.toString(),
             isWriteOff(kind) ? QStringLiteral("LEFT JOIN bureaux b ON b.id = l.id_bureau "
                                               "LEFT JOIN services s ON s.id = b.id_service")
                              : QString(),
             kind.voucherColumn.toString());
    for (const TextRow &line : db.queryAll(lines, params)) {
        MovementVoucherLine printed{line.text(u"code"), line.text(u"nom"), line.text(u"type"),
                                    line.text(u"unite"), line.text(u"quantite"), std::nullopt};
        if (!line.isNull(u"id_bureau"))
            printed.officeLabel = line.text(u"bureau");
        voucher.itemTexts.append(printed.type == u"inventoree"
                                     ? itemsText(db, kind, voucherId, line.text(u"id").toLongLong())
                                     : QString());
        voucher.lines.append(printed);
    }
    return voucher;
}

} // namespace inv
