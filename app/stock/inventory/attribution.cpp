/*
 * Lists the lots of durable products with the count of units already numbered, and writes numbers
 * for the units that lack one. A reader calls loadLots, then readCounters on the result, and gives
 * both to proposeNumbers, which computes without touching the database. attributeNumbers does the
 * writing: in one transaction it has numberLot insert the units of each chosen lot, then adds a
 * journal entry. The proposals are not passed to it, so the numbers written follow the database as
 * it stands at that moment. Both paths start from lastInventoryNumber.
 */
#include "stock/inventory/attribution.h"

#include "core/formatting.h"
#include "data/journal.h"

#include <cmath>

namespace inv {

namespace {

QVariant optionalId(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant();
}

// A stored quantity as a whole count of units.
qint64 wholeUnits(const std::optional<QString> &text)
{
    // Halves round away from zero: 2.5 gives 3 and 2.4 gives 2. loadLots and numberLot both round
    // here, so the page and the check inside the transaction count units the same way.
    return qint64(std::llround(toNumber(text)));
}

// Numbers the units of one lot, in the open transaction.
void numberLot(AppDatabase &db, const LotChoice &choice)
{
    const InventoryLot &lot = choice.lot;
    // A lot is identified by its purchase line or, without one, by its product. The parameter
    // bound here has to match the placeholder in both statements below.
    const SqlParams lotParams = lot.lineId ? SqlParams{{QStringLiteral("l"), *lot.lineId}}
                                           : SqlParams{{QStringLiteral("p"), lot.productId}};
    const qint64 count =
        db.queryScalar(lot.lineId ? u"SELECT COUNT(*) FROM inventaire WHERE id_achats_details = :l"
                                  : u"SELECT COUNT(*) FROM inventaire WHERE id_produit = :p AND id_achats_details IS NULL",
                       lotParams)
            .value_or(QString()).toLongLong();
    const qint64 quantity = wholeUnits(db.queryScalar(lot.lineId ? u"SELECT quantite FROM achats_details WHERE id = :l"
                                                                 : u"SELECT stock_initial FROM produits WHERE id = :p",
                                                      lotParams));
    // Keeps a lot from being numbered past its stored quantity when either has changed since the
    // page loaded. With quantity 5 and 3 units numbered, two serials pass (5 < 5 is false) and
    // three throw, which abandons the whole transaction.
    if (quantity < count + choice.serials.size())
        throw DatabaseError(QStringLiteral("Plus d'articles que la quantité du lot"));

    // Read after the earlier lots of this transaction have moved the counter, so two lots of one
    // category follow on. From 41, three serials get 42, 43 and 44, and 44 is stored below as the
    // last number.
    qint64 number = lastInventoryNumber(db, lot.categoryId);
    for (const QString &serial : choice.serials) {
        const QString trimmed = withoutInvisibleMarks(serial).trimmed();
        db.execute(u"INSERT INTO inventaire (id_achats_details, id_produit, inventaire, sn) "
                   u"VALUES (:ligne, :produit, :n, :sn)",
                   {{QStringLiteral("ligne"), optionalId(lot.lineId)},
                    {QStringLiteral("produit"), lot.productId},
                    {QStringLiteral("n"), ++number},
                    {QStringLiteral("sn"), trimmed.isEmpty() ? QVariant() : QVariant(trimmed)}});
    }
    // The first numbering in a category inserts its row; later ones meet the conflict and
    // overwrite it.
    db.execute(u"INSERT INTO compteurs_inventaire (id_categorie, dernier) VALUES (:c, :d) "
               u"ON CONFLICT (id_categorie) DO UPDATE SET dernier = excluded.dernier",
               {{QStringLiteral("c"), lot.categoryId}, {QStringLiteral("d"), number}});
}

} // namespace

QList<InventoryLot> loadLots(AppDatabase &db, std::optional<qint64> purchaseId, std::optional<qint64> productId)
{
    const TextRows rows = db.queryAll(
        kInventoryLotsSql, {{QStringLiteral("achat"), optionalId(purchaseId)}, {QStringLiteral("produit"), optionalId(productId)}});
    QList<InventoryLot> lots;
    lots.reserve(rows.size());
    for (const TextRow &row : rows) {
        InventoryLot lot;
        // Initial stock has NULL here and leaves lineId unset, which is what sends numberLot to
        // its product statements.
        if (const std::optional<QString> line = row.get(u"id_ligne"))
            lot.lineId = line->toLongLong();
        lot.productId = row.text(u"id_produit").toLongLong();
        lot.productCode = row.text(u"code");
        lot.productName = row.text(u"nom");
        lot.categoryId = row.text(u"id_categorie").toLongLong();
        lot.categoryCode = row.text(u"code_categorie");
        lot.year = row.text(u"annee");
        lot.voucherNumber = row.text(u"num_bon");
        lot.date = row.text(u"date");
        lot.quantity = wholeUnits(row.get(u"quantite"));
        lot.numbered = row.text(u"numerotes").toLongLong();
        lots.append(std::move(lot));
    }
    return lots;
}

qint64 lastInventoryNumber(AppDatabase &db, qint64 categoryId)
{
    // Both COALESCE calls matter: in SQLite, MAX with two arguments yields NULL as soon as one of
    // them is NULL, as for a category without a counter row. Counter 12 and highest unit 9 give
    // 12; no counter row and highest unit 9 give 9.
    return db.queryScalar(
                 u"SELECT MAX(COALESCE((SELECT dernier FROM compteurs_inventaire WHERE id_categorie = :c), 0), "
                 u"COALESCE((SELECT MAX(i.inventaire) FROM inventaire i JOIN produits p ON p.id = i.id_produit "
                 u"WHERE p.id_categorie = :c), 0))",
                 {{QStringLiteral("c"), categoryId}})
        .value_or(QString()).toLongLong();
}

InventoryCounters readCounters(AppDatabase &db, const QList<InventoryLot> &lots)
{
    InventoryCounters counters;
    for (const InventoryLot &lot : lots) {
        // Lots can share a category, so its counter is queried once only.
        if (!counters.contains(lot.categoryId))
            counters.insert(lot.categoryId, lastInventoryNumber(db, lot.categoryId));
    }
    return counters;
}

QList<std::optional<qint64>> proposeNumbers(const QList<LotChoice> &lots, InventoryCounters counters)
{
    QList<std::optional<qint64>> firsts;
    firsts.reserve(lots.size());
    for (const LotChoice &choice : lots) {
        if (!choice.selected) {
            firsts.append(std::nullopt);
            continue;
        }
        // Lots of one category draw on the same entry. With the counter at 10 and two lots of 3
        // and 2 units left, the firsts are 11 and 14; with the first lot unticked they are none
        // and 11. A category absent from the hash starts from 0.
        qint64 &counter = counters[choice.lot.categoryId];
        firsts.append(counter + 1);
        // A lot with more numbers than its quantity has a negative remainder, which must not pull
        // the counter back.
        counter += std::max<qint64>(choice.lot.remaining(), 0);
    }
    return firsts;
}

QString inventoryLabel(qint64 number, const InventoryLot &lot)
{
    return QString::number(number) + u'/' + lot.categoryCode + u'/' + lot.year;
}

ActionResult attributeNumbers(AppDatabase &db, const QList<LotChoice> &lots)
{
    QList<LotChoice> chosen;
    for (const LotChoice &choice : lots) {
        if (choice.selected && !choice.serials.isEmpty())
            chosen.append(choice);
    }
    if (chosen.isEmpty())
        return ActionResult::failure(QStringLiteral("inv_err_aucun"));
    try {
        const qint64 given = db.inTransaction([&](AppDatabase &tx) {
            qint64 total = 0;
            QStringList numbered;
            for (const LotChoice &choice : chosen) {
                numberLot(tx, choice);
                total += choice.serials.size();
                numbered.append(choice.lot.productCode + QStringLiteral(" x ")
                                + QString::number(choice.serials.size()));
            }
            // Written through tx, so that the entry is kept only together with the numbers. Its
            // field reads like "P1 x 3; P2 x 1".
            journalWrite(tx, {journal::kNumberItems.toString(), QStringLiteral("inventaire"), std::nullopt, QString(),
                        std::nullopt, JournalFields{{QStringLiteral("lots"), numbered.join(QStringLiteral("; "))}}});
            return total;
        });
        return ActionResult::success(QStringLiteral("inv_ok_attribues"), given);
    } catch (const AccessDenied &) {
        return ActionResult::failure(QStringLiteral("acces_refuse"));
    } catch (const DatabaseError &) {
        return ActionResult::failure(QStringLiteral("inv_err_quantite"));
    }
}

} // namespace inv
