#pragma once

// Movement vouchers with durable items for the assignment and history
// tests: a durable product with five numbered units of its initial stock,
// a consumable, two offices, and helpers that write vouchers and lines
// straight into the database.

#include "support/stockfixture.h"

#include "stock/movements/itemassignment.h"
#include "stock/quantities/movementkinds.h"

namespace invtest {

class MovementFixture : public StockFixture
{
public:
    MovementFixture()
    {
        for (int i = 0; i < 5; ++i)
            items.append(number(pc));
    }

    static const inv::MovementKind &kind(int index) { return inv::movementKinds()[index]; }
    static const inv::MovementKind &handOverKind() { return kind(0); }
    static const inv::MovementKind &returnKind() { return kind(1); }
    static const inv::MovementKind &writeOffKind() { return kind(2); }

    // A voucher of the kind (office for hand-overs and returns), no line.
    qint64 voucher(const inv::MovementKind &k, qint64 officeId = 0,
                   const QString &date = QStringLiteral("2025-03-01 10:00:00"),
                   const QString &motif = QStringLiteral("panne"), const QString &pv = QString())
    {
        const QString number = k.prefix.toString() + QString::number(++m_count).rightJustified(5, u'0');
        if (inv::isWriteOff(k))
            return db().execute(u"INSERT INTO reformes (num_reforme, `date`, motif, num_pv) VALUES (:n, :d, :m, :pv)",
                                {{QStringLiteral("n"), number}, {QStringLiteral("d"), date},
                                 {QStringLiteral("m"), motif}, {QStringLiteral("pv"), pv}})
                .lastInsertId;
        return db().execute(QStringLiteral("INSERT INTO ") + k.table.toString() + QStringLiteral(" (")
                                + k.numberColumn.toString() + QStringLiteral(", `date`, id_bureau) VALUES (:n, :d, :b)"),
                            {{QStringLiteral("n"), number}, {QStringLiteral("d"), date}, {QStringLiteral("b"), officeId}})
            .lastInsertId;
    }

    // A line of the voucher; `officeId` for write-off lines from an office.
    qint64 line(const inv::MovementKind &k, qint64 voucherId, qint64 productId, double quantity, qint64 officeId = 0)
    {
        if (inv::isWriteOff(k))
            return db().execute(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau) "
                                u"VALUES (:v, :p, :q, :b)",
                                {{QStringLiteral("v"), voucherId}, {QStringLiteral("p"), productId},
                                 {QStringLiteral("q"), quantity},
                                 {QStringLiteral("b"), officeId > 0 ? QVariant(officeId) : QVariant()}})
                .lastInsertId;
        return db().execute(QStringLiteral("INSERT INTO ") + k.detailsTable.toString() + QStringLiteral(" (")
                                + k.voucherColumn.toString() + QStringLiteral(", id_produit, quantite) VALUES (:v, :p, :q)"),
                            {{QStringLiteral("v"), voucherId}, {QStringLiteral("p"), productId}, {QStringLiteral("q"), quantity}})
            .lastInsertId;
    }

    // The saved line as the detail reads it.
    inv::MovementLine saved(const inv::MovementKind &k, qint64 voucherId, qint64 lineId)
    {
        return inv::movementLines(db(), k, voucherId, lineId).value(0);
    }

    // Attaches the items to the line (through the save) and returns its result.
    inv::ActionResult attach(const inv::MovementKind &k, qint64 voucherId, qint64 lineId, const QList<qint64> &ids)
    {
        return inv::saveAssignment(db(), k, voucherId, saved(k, voucherId, lineId), ids);
    }

    // Item i (0-based) of the durable product's units: its label.
    static QString label(int i) { return QString::number(i + 1) + QStringLiteral("/GEN/2025"); }

    qint64 stateRows() { return db().queryScalar(u"SELECT COUNT(*) FROM inventaire_etat")->toLongLong(); }

    const inv::MovementKind &D = handOverKind();
    const inv::MovementKind &R = returnKind();
    const inv::MovementKind &W = writeOffKind();
    qint64 moyens = service();
    qint64 officeA = office(moyens, QStringLiteral("Bureau A"));
    qint64 officeB = office(moyens, QStringLiteral("Bureau B"));
    qint64 pc = product(QStringLiteral("PC"), QStringLiteral("inventoree"), 5);
    qint64 paper = product(QStringLiteral("Ramette"), QStringLiteral("consommable"), 20);
    QList<qint64> items;

private:
    int m_count = 0;
};

} // namespace invtest
