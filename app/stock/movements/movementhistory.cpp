/*
 * Builds the history and detail views of one movement kind's vouchers from SQL assembled out of
 * the kind's table and column names, and deletes a saved voucher or one of its lines. The listing
 * reads its rows by column position, so the statement builder and its reader must change together.
 * Both deletions read the lines and work out the affected products and offices first, then
 * journal, release items, delete and re-check quantities inside one transaction. The re-check uses
 * what was read beforehand, because the deleted rows can no longer supply it.
 */
#include "stock/movements/movementhistory.h"

#include "core/quantity.h"
#include "core/translations.h"
#include "data/journal.h"
#include "data/rowstream.h"
#include "stock/movements/availability.h"
#include "stock/movements/itemassignment.h"

namespace inv {

namespace {

// The quantities a deletion touches, read before its transaction: every
// line's product, and the (product, office) pair of every line that has an
// office (the write-off line's own office, the voucher's office otherwise).
struct AffectedQuantities
{
    // A product that appears on two lines is listed twice, since nothing here removes duplicates;
    // the same holds for the pairs.
    QList<qint64> products;
    QList<ProductOffice> pairs;
};

AffectedQuantities affectedQuantities(AppDatabase &db, const MovementKind &kind, qint64 voucherId,
                                      const QList<MovementLine> &lines)
{
    // Only hand-overs and returns use this value. For write-offs the loop below takes the office
    // from each line instead.
    std::optional<QString> voucherOffice;
    if (isWriteOff(kind))
        voucherOffice = db.queryScalar(u"SELECT NULL AS id_bureau");
    else
        voucherOffice = db.queryScalar(QStringLiteral("SELECT id_bureau FROM ") + kind.table.toString()
                                           + QStringLiteral(" WHERE id = :id"),
                                       {{QStringLiteral("id"), voucherId}});
    AffectedQuantities affected;
    for (const MovementLine &line : lines) {
        affected.products.append(line.productId);
        if (isWriteOff(kind)) {
            // A write-off line without an office was taken from the store, so it adds its product
            // but no office pair.
            if (line.officeId)
                affected.pairs.append({line.productId, *line.officeId});
        } else if (voucherOffice) {
            affected.pairs.append({line.productId, voucherOffice->toLongLong()});
        }
    }
    return affected;
}

} // namespace

QString movementHistorySql(const MovementKind &kind, bool limited)
{
    const bool writeOff = isWriteOff(kind);
    const QString lines = kind.detailsTable.toString();
    const QString voucher = kind.voucherColumn.toString();
    // The end bound is exclusive and a null bound leaves that side open. The text is used both
    // inside the limited subquery and in the outer query, so both must call the voucher table m.
    const QString period = QStringLiteral("(:debut IS NULL OR m.`date` >= :debut) AND (:fin IS NULL OR m.`date` < :fin)");
    // The limit is applied before the joins and the per-voucher counts, so a long history pays for
    // these on the first vouchers only. The outer ORDER BY is still needed, because a subquery's
    // order is not guaranteed to survive.
    const QString from = limited ? QStringLiteral("(SELECT * FROM ") + kind.table.toString()
                                       + QStringLiteral(" m WHERE ") + period
                                       + QStringLiteral(" ORDER BY m.`date` DESC, m.id DESC LIMIT :premiers)")
                                 : kind.table.toString();
    // a_affecter is the durable quantity minus the items whose state is this kind and whose action
    // is this voucher. With durable lines of 3 and 2 and 4 items attached, it gives 5 - 4 = 1.
    // COALESCE makes the sum 0 for a voucher without durable lines, where SUM alone would give
    // NULL.
    return QStringLiteral("SELECT m.id, m.") + kind.numberColumn.toString() + QStringLiteral(" AS num, m.`date`, ")
           + (writeOff ? QStringLiteral("m.motif") : QStringLiteral("b.bureau || ' - ' || s.nom"))
           + QStringLiteral(" AS detail,\n       ") + (writeOff ? QStringLiteral("m.num_pv") : QStringLiteral("''"))
           + QStringLiteral(" AS num_pv,\n       (SELECT COUNT(*) FROM ") + lines
           + QStringLiteral(" l JOIN produits p ON p.id = l.id_produit\n         WHERE l.") + voucher
           + QStringLiteral(" = m.id AND p.type = 'inventoree') AS nb_inventoree,\n       COALESCE((SELECT SUM(l.quantite) FROM ")
           + lines + QStringLiteral(" l JOIN produits p ON p.id = l.id_produit\n         WHERE l.") + voucher
           + QStringLiteral(" = m.id AND p.type = 'inventoree'), 0)\n"
                            "       - (SELECT COUNT(*) FROM inventaire_etat e WHERE e.etat = '")
           + kind.kind.toString() + QStringLiteral("' AND e.id_action = m.id) AS a_affecter\n  FROM ") + from
           + QStringLiteral(" m ")
           + (writeOff ? QString()
                       : QStringLiteral("JOIN bureaux b ON b.id = m.id_bureau JOIN services s ON s.id = b.id_service"))
           + QStringLiteral("\n WHERE ") + period + QStringLiteral("\n ORDER BY m.`date` DESC, m.id DESC");
}

QList<MovementHistoryRow> listMovements(AppDatabase &db, const MovementKind &kind, const Period &period, int first)
{
    SqlParams params = periodParams(period);
    // The :premiers placeholder exists only in the limited statement, so this test must stay the
    // same as the one passed to movementHistorySql below.
    if (first > 0)
        params.insert(QStringLiteral("premiers"), first);
    QList<MovementHistoryRow> rows;
    forEachRow(db, movementHistorySql(kind, first > 0), params, [&](const RowCursor &row) {
        // Positions 0 to 6 follow the SELECT list of movementHistorySql; a column added or moved
        // there shifts them. Null texts become empty strings.
        rows.append(MovementHistoryRow{row.integer(0), row.text(1).value_or(QString()),
                                       row.text(2).value_or(QString()), row.text(3).value_or(QString()),
                                       row.text(4).value_or(QString()), row.integer(5),
                                       roundQuantity(row.number(6))});
    });
    return rows;
}

QString historyDetailText(const MovementKind &kind, const MovementHistoryRow &row, QStringView language)
{
    if (!isWriteOff(kind))
        return row.detail;
    // The stored motif is a value, not a label: it completes the translation key, so each value
    // needs its own "motif_" entry.
    QString text = trIn(language, QStringLiteral("motif_") + row.detail);
    if (!row.pvNumber.isEmpty())
        text += QStringLiteral(" - ") + isolateLtr(row.pvNumber);
    return text;
}

QString historySearchText(const MovementKind &kind, const MovementHistoryRow &row, QStringView language)
{
    QString text = row.number + u' ' + historyDetailText(kind, row, language);
    // The isolation marks around a PV number are invisible, and would keep typed text that spans
    // the number's edge from matching.
    text.remove(QChar(0x2066));
    text.remove(QChar(0x2069));
    // Text compared with this result has to be lower-cased too.
    return text.toLower();
}

MovementDetail loadMovement(AppDatabase &db, const MovementKind &kind, qint64 voucherId)
{
    // Each kind's statement selects only its own columns, while the reads further down are shared.
    // They therefore count on the row accepting names it does not hold, such as id_bureau for a
    // write-off.
    const bool writeOff = isWriteOff(kind);
    const QString sql =
        writeOff ? QStringLiteral("SELECT m.id, m.num_reforme AS num, m.`date`, m.motif, m.num_pv, m.observations "
                                  "FROM reformes m WHERE m.id = :id")
                 : QStringLiteral("SELECT m.id, m.") + kind.numberColumn.toString()
                       + QStringLiteral(" AS num, m.`date`, m.id_bureau, b.bureau, s.nom AS service")
                       + (kind.kind == u"retour" ? QStringLiteral(", m.motif") : QString()) + QStringLiteral(" FROM ")
                       + kind.table.toString()
                       + QStringLiteral(" m JOIN bureaux b ON b.id = m.id_bureau JOIN services s ON s.id = "
                                        "b.id_service WHERE m.id = :id");
    MovementDetail detail;
    const std::optional<TextRow> row = db.queryOne(sql, {{QStringLiteral("id"), voucherId}});
    // An unknown voucher returns with no header and no lines; the lines are not even queried.
    if (!row)
        return detail;
    MovementHeader header;
    header.id = row->text(u"id").toLongLong();
    header.number = row->text(u"num");
    header.date = row->text(u"date");
    if (const std::optional<QString> office = row->get(u"id_bureau"))
        header.officeId = office->toLongLong();
    header.office = row->text(u"bureau");
    header.service = row->text(u"service");
    header.motif = row->text(u"motif");
    header.pvNumber = row->text(u"num_pv");
    header.observations = row->text(u"observations");
    detail.header = header;
    detail.lines = movementLines(db, kind, voucherId);
    return detail;
}

bool hasDurableLine(const QList<MovementLine> &lines)
{
    for (const MovementLine &line : lines) {
        if (line.productType == u"inventoree")
            return true;
    }
    return false;
}

bool isComplete(const QList<MovementLine> &lines)
{
    for (const MovementLine &line : lines) {
        // Quantities are floating point, so the difference is rounded before the test to keep a
        // tiny residue from counting as a missing item. With quantity 3 and 2 assigned, the result
        // is -1 and the voucher is incomplete; more items than needed still counts as complete.
        if (line.productType == u"inventoree" && roundQuantity(line.assigned - line.quantity) < 0)
            return false;
    }
    return true;
}

ActionResult deleteMovementLine(AppDatabase &db, const MovementKind &kind, qint64 voucherId, qint64 lineId)
{
    return runAction(QStringLiteral("mvt_ok_ligne_supprimee"), [&] {
        // The line as stored: its product and office decide what is re-checked.
        const QList<MovementLine> lines = movementLines(db, kind, voucherId, lineId);
        // The code below relies on refuse() not returning, here and inside the transaction.
        if (lines.isEmpty())
            refuse(QStringLiteral("err_introuvable"));
        const AffectedQuantities affected = affectedQuantities(db, kind, voucherId, lines);
        db.inTransaction([&](AppDatabase &t) {
            // A line taken off is a change of its voucher.
            journalWrite(t, {journal::kChange.toString(), kind.table.toString(), voucherId});
            // Items are released while the line they belong to still exists.
            releaseLineItems(t, kind, voucherId, lineId);
            // The voucher condition keeps a line id that belongs to another voucher from being
            // deleted through this one.
            const QueryResult deleted =
                t.execute(QStringLiteral("DELETE FROM ") + kind.detailsTable.toString()
                              + QStringLiteral(" WHERE id = :id AND ") + kind.voucherColumn.toString()
                              + QStringLiteral(" = :bon"),
                          {{QStringLiteral("id"), lineId}, {QStringLiteral("bon"), voucherId}});
            // The lines were read before the transaction, so the line may have gone since.
            // Refusing here, inside the transaction, gives up the journal entry and the release
            // along with it.
            if (deleted.changes == 0)
                refuse(QStringLiteral("err_introuvable"));
            // Undoing a movement can leave the store or an office short, so the check must see the
            // state after the delete and before the commit.
            recheckAvailability(t, affected.products, affected.pairs);
        });
    });
}

ActionResult deleteMovement(AppDatabase &db, const MovementKind &kind, qint64 voucherId)
{
    return runAction(QStringLiteral("mvt_ok_supprime"), [&] {
        // Unlike the single-line deletion, an empty list is no refusal here: a voucher without
        // lines can still be deleted, and the count of deleted rows decides whether it existed.
        const QList<MovementLine> lines = movementLines(db, kind, voucherId);
        const AffectedQuantities affected = affectedQuantities(db, kind, voucherId, lines);
        db.inTransaction([&](AppDatabase &t) {
            journalWrite(t, {journal::kDelete.toString(), kind.table.toString(), voucherId});
            // Items are released line by line, before the voucher row goes. lineId is optional
            // because the same type also describes lines that are not saved yet.
            for (const MovementLine &line : lines)
                releaseLineItems(t, kind, voucherId, line.lineId.value_or(0));
            // Only the voucher row is named here; removal of its detail rows is left to the
            // database schema.
            const QueryResult deleted = t.execute(QStringLiteral("DELETE FROM ") + kind.table.toString()
                                                      + QStringLiteral(" WHERE id = :id"),
                                                  {{QStringLiteral("id"), voucherId}});
            if (deleted.changes == 0)
                refuse(QStringLiteral("err_introuvable"));
            recheckAvailability(t, affected.products, affected.pairs);
        });
    });
}

} // namespace inv
