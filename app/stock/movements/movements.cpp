/*
 * Works out what a movement may take and saves movement vouchers. The listing functions derive
 * quantities from the stored voucher lines, so they reflect earlier movements. saveMovement drives
 * a save: validateMovement checks a copy of the voucher, rounding and merging its lines, then
 * writeMovement inserts the header, the lines and the journal entry in one transaction. Stock is
 * checked only after the inserts, so a shortage is raised as an exception that makes the
 * transaction undo them.
 */
#include "stock/movements/movements.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "data/journal.h"
#include "data/rowstream.h"
#include "stock/movements/availability.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/lotcharging.h"

#include <cmath>

namespace inv {

namespace {

bool isReturn(const MovementKind &kind)
{
    return kind.kind == u"retour";
}

bool isWriteOff(const MovementKind &kind)
{
    return kind.kind == u"reforme";
}

ActionResult refusal(const char *key, const QString &detail = QString())
{
    return ActionResult::failure(QString::fromLatin1(key), detail);
}

// The lot-named write-offs from the store of one product, by lot.
constexpr QStringView kProductLotWriteOffsSql =
    u"SELECT id_achats_details AS lot, SUM(quantite) AS q FROM reformes_details "
    u"WHERE id_achats_details IS NOT NULL AND id_bureau IS NULL AND id_produit = :produit GROUP BY id_achats_details";

} // namespace

std::optional<qint64> provenanceOffice(const MovementKind &kind, std::optional<qint64> office)
{
    if (isReturn(kind) || isWriteOff(kind))
        return office;
    return std::nullopt;
}

// listMovementProducts reads the seven columns by position, so both variants must keep their
// order; without an office a literal 0 holds the seventh place. With one, 10 handed over, 3
// returned and 2 written off give 5. Each joined subquery has at most one row per product, so the
// joins cannot multiply products, and COALESCE turns a missing row into 0.
QString movementProductsSql(bool withOffice)
{
    const QString columns = QStringLiteral("    SELECT p.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, ")
                            + storeBalanceExpression(u"p") + QStringLiteral(" AS balance,\n           ");
    const QString products = QStringLiteral("\n      FROM produits p LEFT JOIN unites u ON u.id = p.id_unite");
    if (!withOffice)
        return columns + QStringLiteral("0 AS quantite_bureau") + products + QStringLiteral(" ORDER BY p.nom\n  ");
    // What the office holds is read once, grouped by product, from the
    // office's own vouchers (found through their office index), rather than
    // once per product through every voucher line of the product: the
    // products are still scanned, joined and sorted as without an office.
    return columns
           + QStringLiteral("(COALESCE(tenu.total, 0) - COALESCE(rendu.total, 0) - COALESCE(sorti.total, 0))"
                            " AS quantite_bureau")
           + products
           + QStringLiteral("\n      LEFT JOIN (SELECT dd.id_produit, SUM(dd.quantite) AS total FROM decharges d"
                            " JOIN decharges_details dd ON dd.id_decharge = d.id"
                            "\n                  WHERE d.id_bureau = :bureau GROUP BY dd.id_produit) tenu"
                            " ON tenu.id_produit = p.id"
                            "\n      LEFT JOIN (SELECT rd.id_produit, SUM(rd.quantite) AS total FROM retours r"
                            " JOIN retours_details rd ON rd.id_retour = r.id"
                            "\n                  WHERE r.id_bureau = :bureau GROUP BY rd.id_produit) rendu"
                            " ON rendu.id_produit = p.id"
                            "\n      LEFT JOIN (SELECT fd.id_produit, SUM(fd.quantite) AS total FROM reformes_details fd"
                            "\n                  WHERE fd.id_bureau = :bureau GROUP BY fd.id_produit) sorti"
                            " ON sorti.id_produit = p.id"
                            "\n     ORDER BY p.nom\n  ");
}

QList<MovementProduct> listMovementProducts(AppDatabase &db, const MovementKind &kind,
                                            std::optional<qint64> office)
{
    const std::optional<qint64> place = provenanceOffice(kind, office);
    QList<MovementProduct> products;
    if (isReturn(kind) && !place)
        return products; // a return lists nothing until its office is chosen
    SqlParams params;
    if (place)
        params.insert(QStringLiteral("bureau"), *place);
    const bool fromOffice = place.has_value();
    forEachRow(db, movementProductsSql(fromOffice), params, [&](const RowCursor &row) {
        MovementProduct product;
        // Rounded before the test, so that a tiny residue from adding doubles need not list a
        // product as held. Only returns skip products at 0; a write-off from an office still lists
        // them.
        product.officeQuantity = roundQuantity(row.number(6));
        if (isReturn(kind) && !(product.officeQuantity > 0))
            return;
        product.id = row.integer(0);
        product.code = row.text(1).value_or(QString());
        product.name = row.text(2).value_or(QString());
        product.type = row.text(3).value_or(QString());
        product.unit = row.text(4).value_or(QString());
        product.balance = roundQuantity(row.number(5));
        product.available = fromOffice ? product.officeQuantity : product.balance;
        products.append(std::move(product));
    });
    return products;
}

// Works in passes over one list: the lots as received, less the write-offs naming them, less the
// product's other net exits. The order matters, since the general exits are spread over what the
// named write-offs leave.
QList<StockLot> productLotsInStore(AppDatabase &db, qint64 productId)
{
    const SqlParams params{{QStringLiteral("produit"), productId}};
    QList<StockLot> lots;
    for (const TextRow &row : db.queryAll(kLotsSql, params)) {
        StockLot lot;
        if (!row.isNull(u"id_ligne"))
            lot.lineId = row.text(u"id_ligne").toLongLong();
        lot.productId = productId;
        lot.code = row.text(u"code");
        lot.name = row.text(u"nom");
        lot.unit = row.text(u"unite");
        lot.voucherNumber = row.text(u"num_bon");
        lot.date = row.text(u"date");
        lot.expiry = row.text(u"peremption");
        lot.quantity = roundQuantity(toNumber(row.get(u"quantite")));
        lot.remaining = lot.quantity;
        lots.append(lot);
    }
    if (lots.isEmpty())
        return lots;
    // Lot-named write-offs from the store first, on their own lot only.
    for (const TextRow &row : db.queryAll(kProductLotWriteOffsSql, params)) {
        const qint64 line = row.text(u"lot").toLongLong();
        for (StockLot &lot : lots) {
            // An empty lineId never equals a number, so the initial stock is not touched. The
            // statement gives one row per lot, so remaining is set once from the full quantity
            // instead of being reduced step by step.
            if (lot.lineId == line)
                lot.remaining = leftAfterNamedWriteOffs(lot.quantity, toNumber(row.get(u"q")));
        }
    }
    // Then the product's net exits, first expiring first.
    const TextRows exits = db.queryAll(kExitsSql, params);
    // kExitsSql leaves out write-offs that name a lot, so what was taken above is not charged
    // twice.
    const double charged = exits.isEmpty() ? 0 : toNumber(exits.first().get(u"sorties"));
    // With 5 left in the lot that expires first and 10 in the next, exits of 8 leave 0 and 7. The
    // last callback must return a reference, because the charge is written through it.
    chargeFirstExpiringFirst(
        lots.begin(), lots.end(), charged,
        [](const StockLot &lot) { return lotOrder(lot.lineId, lot.date, lot.expiry); },
        [](StockLot &lot) -> double & { return lot.remaining; });
    // The initial stock, which has no lineId, is removed only after charging: it must absorb its
    // share of the exits, or they would all fall on the purchase lots and these would show too
    // little.
    lots.removeIf([](const StockLot &lot) { return !lot.lineId || !(roundQuantity(lot.remaining) > 0); });
    return lots;
}

QList<MovementLine> mergeMovementLines(const QList<MovementLine> &lines)
{
    QList<MovementLine> merged;
    for (const MovementLine &line : lines) {
        // Two empty optionals compare equal, so store lines without a lot merge too: 2 and 3
        // become one line of 5. The other fields stay those of the first line.
        auto same = std::find_if(merged.begin(), merged.end(), [&line](const MovementLine &kept) {
            return kept.productId == line.productId && kept.officeId == line.officeId && kept.lotId == line.lotId;
        });
        if (same == merged.end())
            merged.append(line);
        else
            same->quantity = roundQuantity(same->quantity + line.quantity);
    }
    return merged;
}

const QStringList &writeOffMotifs()
{
    static const QStringList motifs{QStringLiteral("panne"), QStringLiteral("vetuste"), QStringLiteral("perte"),
                                    QStringLiteral("peremption"), QStringLiteral("autre")};
    return motifs;
}

bool isWriteOffMotif(const QString &motif)
{
    return writeOffMotifs().contains(motif);
}

ActionResult validateMovement(AppDatabase &db, const MovementKind &kind, MovementVoucher &voucher)
{
    // Cleaned the same way as in writeMovement, so the uniqueness check looks up the text that
    // will be stored; change both places together. voucher.number itself stays as typed.
    const QString number = withoutInvisibleMarks(voucher.number).trimmed();
    if (number.isEmpty())
        return refusal("mvt_err_num");
    if (!parseDateTime(voucher.date))
        return refusal("achats_err_date");
    if (!isWriteOff(kind) && !voucher.officeId)
        return refusal("mvt_err_bureau_choisi");
    if (isWriteOff(kind) && !isWriteOffMotif(voucher.motif))
        return refusal("mvt_err_motif");
    if (voucher.lines.isEmpty())
        return refusal("achats_err_lignes");
    for (MovementLine &line : voucher.lines) {
        line.quantity = roundQuantity(line.quantity);
        if (!(line.quantity > 0) || !isQuantityWithinLimit(line.quantity))
            return refusal("achats_err_quantite", nameDetail(line.productName));
        // Inventoried goods move in whole units: 2.5 has floor 2 and is refused, 3 passes.
        if (line.productType == u"inventoree" && std::floor(line.quantity) != line.quantity)
            return refusal("achats_err_quantite_entiere", nameDetail(line.productName));
    }
    // Merging waits until each line has passed alone: lines of -1 and 3 would otherwise merge into
    // an acceptable 2.
    voucher.lines = mergeMovementLines(voucher.lines);
    if (db.isDuplicate(kind.table, kind.numberColumn, number, 0))
        return refusal("mvt_err_num_existe");
    return ActionResult::success(QStringLiteral("mvt_ok_enregistre"));
}

// Expects a voucher that validateMovement has passed and merged. It must run inside a transaction:
// a refusal thrown midway leaves the header and earlier lines inserted until the rollback.
qint64 writeMovement(AppDatabase &db, const MovementKind &kind, const MovementVoucher &voucher)
{
    SqlParams header{{QStringLiteral("num"), withoutInvisibleMarks(voucher.number).trimmed()}, {QStringLiteral("date"), voucher.date}};
    if (isWriteOff(kind)) {
        header.insert(QStringLiteral("motif"), voucher.motif.trimmed());
        header.insert(QStringLiteral("pv"), withoutInvisibleMarks(voucher.pvNumber).trimmed());
        header.insert(QStringLiteral("observations"), voucher.observations.trimmed());
    } else {
        header.insert(QStringLiteral("bureau"), voucher.officeId ? QVariant(*voucher.officeId) : QVariant());
        if (isReturn(kind))
            header.insert(QStringLiteral("motif"), voucher.motif.trimmed());
    }
    QString insertVoucher;
    if (isWriteOff(kind)) {
        insertVoucher = QStringLiteral("INSERT INTO reformes (num_reforme, `date`, motif, num_pv, observations) "
                                       "VALUES (:num, :date, :motif, :pv, :observations)");
    } else if (isReturn(kind)) {
        insertVoucher = QStringLiteral("INSERT INTO retours (num_retour, `date`, id_bureau, motif) "
                                       "VALUES (:num, :date, :bureau, :motif)");
    } else {
        insertVoucher = QStringLiteral("INSERT INTO decharges (num_decharge, `date`, id_bureau) "
                                       "VALUES (:num, :date, :bureau)");
    }
    // The entry starts with the voucher number but no record id, because the id exists only after
    // the insert; journalRecord then passes it on.
    journalWrite(db, {journal::kCreate.toString(), kind.table.toString(), std::nullopt, header.value(QStringLiteral("num")).toString()});
    const qint64 voucherId = db.execute(insertVoucher, header).lastInsertId;
    journalRecord(db, voucherId);

    // A write-off keeps the office and the lot on each line, while the other kinds keep the office
    // in the header. Table and column names come from the kind; the values are bound.
    const QString insertLine = isWriteOff(kind)
        ? QStringLiteral("INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau, id_achats_details) "
                         "VALUES (:bon, :p, :q, :bureau, :lot)")
        : QStringLiteral("INSERT INTO ") + kind.detailsTable.toString() + QStringLiteral(" (")
              + kind.voucherColumn.toString() + QStringLiteral(", id_produit, quantite) VALUES (:bon, :p, :q)");
    QList<qint64> products;
    QList<ProductOffice> pairs;
    for (const MovementLine &line : voucher.lines) {
        SqlParams params{{QStringLiteral("bon"), voucherId},
                         {QStringLiteral("p"), line.productId},
                         {QStringLiteral("q"), line.quantity}};
        if (isWriteOff(kind)) {
            // A named lot must be a purchase line of the same product; an unknown lot has no owner
            // and is refused as well. Lot 12 of product 7, named on a line for product 9, stops
            // the save.
            if (line.lotId) {
                const std::optional<QString> owner = db.queryScalar(
                    u"SELECT id_produit FROM achats_details WHERE id = :l", {{QStringLiteral("l"), *line.lotId}});
                if (!owner || owner->toLongLong() != line.productId)
                    throw ActionRefused(refusal("mvt_err_lot", nameDetail(line.productName)));
            }
            params.insert(QStringLiteral("bureau"), line.officeId ? QVariant(*line.officeId) : QVariant());
            params.insert(QStringLiteral("lot"), line.lotId ? QVariant(*line.lotId) : QVariant());
        }
        db.execute(insertLine, params);

        const std::optional<qint64> office = isWriteOff(kind) ? line.officeId : voucher.officeId;
        if (office)
            pairs.append({line.productId, *office});
        // Only these movements lower the store balance: a return raises it, and a write-off from
        // an office leaves it alone.
        if (kind.kind == u"decharge" || (isWriteOff(kind) && !line.officeId))
            products.append(line.productId);
    }
    // Runs after the last insert, so that the voucher's lines count together. Write-offs of 6 and
    // 5 from two lots of one product would each fit a stock of 10, but not both.
    recheckAvailability(db, products, pairs);
    return voucherId;
}

ActionResult saveMovement(AppDatabase &db, const MovementKind &kind, const MovementVoucher &voucher)
{
    // Validation rounds and merges in place, so it gets a copy and the caller's voucher stays
    // unchanged.
    MovementVoucher checked = voucher;
    return runAction(QStringLiteral("mvt_ok_enregistre"), [&]() -> qint64 {
        // Checked before the transaction opens, so a refused voucher starts none. Throwing hands
        // the refusal to runAction, which turns it into the result.
        const ActionResult check = validateMovement(db, kind, checked);
        if (!check.ok)
            throw ActionRefused(check);
        return db.inTransaction([&](AppDatabase &t) { return writeMovement(t, kind, checked); });
    });
}

} // namespace inv
