/*
 * Loads purchase vouchers for editing, turns typed entries into numbers, and checks and writes the
 * result. loadPurchaseEditor() gathers the suppliers, the products and the voucher;
 * addPurchaseEntry() and readPurchaseEntries() work on the typed texts in memory. savePurchase()
 * then runs validatePurchase() on the voucher's own values and, if they pass, writePurchase() in a
 * transaction. What depends on the stored state, such as existing inventory numbers and stock
 * balances, is checked by writePurchase() itself, which undoes its work by refusing.
 */
#include "stock/purchases/purchases.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "data/journal.h"
#include "stock/movements/availability.h"
#include "stock/quantities/balances.h"
#include "stock/vouchers/vouchernumbers.h"

#include <cmath>

namespace inv {

namespace {

// None for a missing value as well as for text that isn't a whole number: " 42 " gives 42, "12.0"
// gives none.
std::optional<qint64> integerOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isWhole(double quantity)
{
    // Rounded as writePurchase() does before storing, so the test applies to the value that
    // reaches the database. For 2.5 the floor is 2, so it isn't whole.
    const double q = roundQuantity(quantity);
    return std::floor(q) == q;
}

// The expiry as stored (YYYY-MM-DD), none when it is not a date.
std::optional<QDate> expiryDate(const QString &expiry)
{
    const std::optional<QDateTime> parsed = parseDateTime(expiry.trimmed());
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

// Blank text becomes an empty value and a readable date its stored form. Other text is kept
// trimmed, a case that savePurchase() doesn't reach because validatePurchase() refuses it first.
QVariant expiryValue(const QString &expiry)
{
    if (expiry.trimmed().isEmpty())
        return QVariant();
    const std::optional<QDate> day = expiryDate(expiry);
    return day ? QVariant(formatStoredDate(*day)) : QVariant(expiry.trimmed());
}

QString storedDate(const QString &date)
{
    // A date that can't be read is returned unchanged. The common form matters because
    // writePurchase() compares years by the first four characters.
    const std::optional<QDateTime> parsed = parseDateTime(date.trimmed());
    return parsed ? formatTimestamp(*parsed) : date;
}

void appendOnce(QList<qint64> &ids, qint64 id)
{
    if (!ids.contains(id))
        ids.append(id);
}

} // namespace

TextRows loadPurchaseSuppliers(AppDatabase &db)
{
    return db.queryAll(u"SELECT id, nom, telephone, adresse FROM fournisseurs ORDER BY nom");
}

// The price offered is that of the product's latest purchase, with the higher line id deciding
// between equal dates, or the product's own price when there is no purchase. A product listed at
// 10 and last bought at 12 shows 12. The text is assembled at program start, since the balance
// expression comes from a function that expects the products alias.
const QString kPurchaseProductsSql =
    QStringLiteral("SELECT p.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, ")
    + storeBalanceExpression(u"p")
    + QStringLiteral(" AS balance, COALESCE((SELECT ad.prix_achat FROM achats_details ad JOIN achats a "
                     "ON a.id = ad.id_achat WHERE ad.id_produit = p.id ORDER BY a.`date` DESC, ad.id DESC "
                     "LIMIT 1), p.prix_achat) AS prix FROM produits p LEFT JOIN unites u ON u.id = p.id_unite "
                     "ORDER BY p.nom");

TextRows loadPurchaseProducts(AppDatabase &db)
{
    return db.queryAll(kPurchaseProductsSql);
}

std::optional<PurchaseVoucher> loadPurchase(AppDatabase &db, qint64 id)
{
    const SqlParams params{{QStringLiteral("id"), id}};
    const std::optional<TextRow> header =
        db.queryOne(u"SELECT id, num_achat, `date`, id_fournisseur FROM achats WHERE id = :id", params);
    if (!header)
        return std::nullopt;
    PurchaseVoucher voucher;
    voucher.id = id;
    voucher.number = header->text(u"num_achat");
    voucher.date = header->text(u"date");
    // A voucher stored without a supplier loads with none, and validatePurchase() then asks for
    // one before it can be saved.
    voucher.supplierId = integerOf(header->get(u"id_fournisseur"));
    const TextRows lines = db.queryAll(
        u"SELECT ad.id, ad.id_produit, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, ad.prix_achat, "
        u"ad.quantite, COALESCE(ad.date_peremption, '') AS peremption, "
        u"(SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id) AS numeros "
        u"FROM achats_details ad JOIN produits p ON p.id = ad.id_produit LEFT JOIN unites u ON u.id = p.id_unite "
        u"WHERE ad.id_achat = :id ORDER BY ad.id",
        params);
    for (const TextRow &row : lines) {
        PurchaseLine line;
        // This id ties the line to its stored row; writePurchase() updates lines that carry one
        // and inserts those that don't.
        line.lineId = integerOf(row.get(u"id"));
        line.productId = integerOf(row.get(u"id_produit")).value_or(0);
        line.productCode = row.text(u"code");
        line.productName = row.text(u"nom");
        line.productType = row.text(u"type");
        line.unitName = row.text(u"unite");
        line.price = toNumber(row.get(u"prix_achat"));
        line.quantity = roundQuantity(toNumber(row.get(u"quantite")));
        line.expiry = row.text(u"peremption");
        // How many units of the line have a number at load time. writePurchase() counts them
        // again, as more may have been added since.
        line.numbers = int(integerOf(row.get(u"numeros")).value_or(0));
        voucher.lines.append(line);
    }
    return voucher;
}

PurchaseEditorData loadPurchaseEditor(AppDatabase &db, std::optional<qint64> id)
{
    PurchaseEditorData data;
    data.suppliers = loadPurchaseSuppliers(db);
    data.products = loadPurchaseProducts(db);
    if (!id) {
        // A proposal for the user to keep or change; validatePurchase() checks at save time that
        // the number is still free.
        data.voucher.number = proposeVoucherNumber(db, u"achats", u"num_achat", u"BA-");
        return data;
    }
    std::optional<PurchaseVoucher> voucher = loadPurchase(db, *id);
    // The result has no way to express a missing voucher, so this is raised as an error with its
    // own message key.
    if (!voucher)
        throw DatabaseError(QStringLiteral("introuvable"), 0, QStringLiteral("achats_introuvable"));
    data.voucher = std::move(*voucher);
    return data;
}

// Reports the first problem met and writes nothing. Problems on a line carry the product's name as
// detail.
ActionResult validatePurchase(AppDatabase &db, const PurchaseVoucher &voucher)
{
    // Marks are removed before trimming, so a number made of nothing else counts as empty.
    // writePurchase() cleans it the same way, which makes the duplicate check below apply to the
    // text that is stored.
    const QString number = withoutInvisibleMarks(voucher.number).trimmed();
    if (number.isEmpty())
        return ActionResult::failure(QStringLiteral("achats_err_num"));
    const std::optional<QDateTime> date = parseDateTime(voucher.date.trimmed());
    if (!date)
        return ActionResult::failure(QStringLiteral("achats_err_date"));
    // The test for a missing supplier comes first, because the query dereferences the id.
    if (!voucher.supplierId
        || db.queryScalar(u"SELECT COUNT(*) FROM fournisseurs WHERE id = :id",
                          {{QStringLiteral("id"), *voucher.supplierId}})
               .value_or(QStringLiteral("0"))
               == u"0")
        return ActionResult::failure(QStringLiteral("achats_err_fournisseur"));
    if (voucher.lines.isEmpty())
        return ActionResult::failure(QStringLiteral("achats_err_lignes"));
    const QDate voucherDay = date->date();
    for (const PurchaseLine &line : voucher.lines) {
        const QString detail = nameDetail(line.productName);
        const double quantity = roundQuantity(line.quantity);
        // Written as !(quantity > 0) so that a NaN, which fails every comparison, is refused along
        // with zero and negatives. The price test below does the same but accepts 0.
        if (!(quantity > 0) || !isQuantityWithinLimit(quantity))
            return ActionResult::failure(QStringLiteral("achats_err_quantite"), detail);
        // Durable units are numbered one by one, so 2.5 of them is refused while other product
        // types may have fractions.
        if (line.productType == u"inventoree" && !isWhole(quantity))
            return ActionResult::failure(QStringLiteral("achats_err_quantite_entiere"), detail);
        if (!(line.price >= 0) || !isPriceWithinLimit(line.price))
            return ActionResult::failure(QStringLiteral("achats_err_prix"), detail);
        if (!line.expiry.trimmed().isEmpty()) {
            const std::optional<QDate> expiry = expiryDate(line.expiry);
            // Days are compared without the time: goods expiring on the voucher's own day pass,
            // those expiring the day before don't.
            if (!expiry || *expiry < voucherDay)
                return ActionResult::failure(QStringLiteral("achats_err_peremption"), detail);
        }
    }
    // The voucher's own id is left out of the search, so saving it with an unchanged number isn't
    // a duplicate.
    if (db.isDuplicate(u"achats", u"num_achat", number, voucher.id.value_or(0)))
        return ActionResult::failure(QStringLiteral("achats_err_num_existe"));
    return ActionResult::success(QString());
}

// Expects a voucher that validatePurchase() has accepted; quantities, prices and dates aren't
// checked for validity again here.
qint64 writePurchase(AppDatabase &db, const PurchaseVoucher &voucher)
{
    // Refusals can come after several writes, so the caller must hold a transaction that undoes
    // them together.
    if (!db.inTransaction())
        throw DatabaseError(QStringLiteral("Le bon d'achat s'enregistre dans une transaction"));
    const QString date = storedDate(voucher.date);
    const QVariant supplier = voucher.supplierId ? QVariant(*voucher.supplierId) : QVariant();
    // Products whose balance is rechecked at the end: those of the voucher now, and further down
    // those of its stored lines, so that a product whose line was removed is covered too.
    QList<qint64> products;
    for (const PurchaseLine &line : voucher.lines)
        appendOnce(products, line.productId);

    const QString number = withoutInvisibleMarks(voucher.number).trimmed();
    journalWrite(db, {(voucher.id ? journal::kChange : journal::kCreate).toString(), QStringLiteral("achats"), voucher.id,
                number});
    qint64 id = 0;
    if (!voucher.id) {
        id = db.execute(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES (:num, :date, :fournisseur)",
                        {{QStringLiteral("num"), withoutInvisibleMarks(voucher.number).trimmed()},
                         {QStringLiteral("date"), date},
                         {QStringLiteral("fournisseur"), supplier}})
                 .lastInsertId;
        // The entry above was written without an id, which a new voucher gets from this insert.
        journalRecord(db, id);
    } else {
        id = *voucher.id;
        const SqlParams idParam{{QStringLiteral("id"), id}};
        const std::optional<QString> storedDay = db.queryScalar(u"SELECT `date` FROM achats WHERE id = :id", idParam);
        // Counted over the whole voucher: a single number on one line is enough to fix the year.
        const QString numbered = db.queryScalar(u"SELECT COUNT(*) FROM inventaire i JOIN achats_details ad "
                                                u"ON ad.id = i.id_achats_details WHERE ad.id_achat = :id",
                                                idParam)
                                     .value_or(QStringLiteral("0"));
        // The year enters every inventory label of the voucher's units.
        if (storedDay && numbered != u"0" && storedDay->left(4) != date.left(4))
            refuse(QStringLiteral("achats_err_annee_numeros"));
        const qint64 changed = db.execute(u"UPDATE achats SET num_achat = :num, `date` = :date, "
                                          u"id_fournisseur = :fournisseur WHERE id = :id",
                                          {{QStringLiteral("num"), withoutInvisibleMarks(voucher.number).trimmed()},
                                           {QStringLiteral("date"), date},
                                           {QStringLiteral("fournisseur"), supplier},
                                           {QStringLiteral("id"), id}})
                                   .changes;
        // No row matched, so the voucher was deleted after it was opened.
        if (changed == 0)
            refuse(QStringLiteral("err_introuvable"));
        // Stored lines are compared with the edited ones before any line is written, to find
        // removed lines and quantities cut too far.
        const TextRows stored = db.queryAll(
            u"SELECT ad.id, ad.id_produit, p.nom, (SELECT COUNT(*) FROM inventaire i WHERE i.id_achats_details = ad.id) AS n "
            u"FROM achats_details ad JOIN produits p ON p.id = ad.id_produit WHERE ad.id_achat = :id",
            idParam);
        for (const TextRow &row : stored) {
            const qint64 lineId = integerOf(row.get(u"id")).value_or(0);
            const qint64 numbers = integerOf(row.get(u"n")).value_or(0);
            appendOnce(products, integerOf(row.get(u"id_produit")).value_or(0));
            // Matched by line id, not by product, as a product may appear on several lines. New
            // lines have no id and match none.
            const auto kept = std::find_if(voucher.lines.cbegin(), voucher.lines.cend(),
                                           [lineId](const PurchaseLine &line) { return line.lineId == lineId; });
            // A line missing from the edited voucher counts as removed, and is deleted if none of
            // its units has a number.
            if (kept == voucher.lines.cend()) {
                if (numbers > 0)
                    refuse(QStringLiteral("achats_err_ligne_numeros"), nameDetail(row.text(u"nom")));
                db.execute(u"DELETE FROM achats_details WHERE id = :id", {{QStringLiteral("id"), lineId}});
            } else if (roundQuantity(kept->quantity) < double(numbers)) {
                // The quantity can't drop below the units already numbered: with 3 numbers, 3
                // passes and 2 is refused.
                refuse(QStringLiteral("achats_err_numeros"),
                       QStringLiteral(" (") + isolateData(row.text(u"nom")) + QStringLiteral(" : ")
                           + QString::number(numbers) + u')');
            }
        }
    }

    for (const PurchaseLine &line : voucher.lines) {
        SqlParams params{{QStringLiteral("achat"), id},
                         {QStringLiteral("prix"), line.price},
                         {QStringLiteral("quantite"), roundQuantity(line.quantity)},
                         {QStringLiteral("peremption"), expiryValue(line.expiry)}};
        // The product is bound for the insert alone. An existing line keeps its stored product;
        // its price, quantity and expiry are what the update changes.
        if (!line.lineId) {
            params.insert(QStringLiteral("produit"), line.productId);
            db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite, date_peremption) "
                       u"VALUES (:achat, :produit, :prix, :quantite, :peremption)",
                       params);
        } else {
            params.insert(QStringLiteral("id"), *line.lineId);
            // A line of another voucher (or one removed meanwhile) is never
            // counted as written.
            if (db.execute(u"UPDATE achats_details SET prix_achat = :prix, quantite = :quantite, "
                           u"date_peremption = :peremption WHERE id = :id AND id_achat = :achat",
                           params)
                    .changes
                == 0)
                refuse(QStringLiteral("err_introuvable"), nameDetail(line.productName));
        }
    }

    // Runs after the lines are written, so the balances include the new quantities. If 10 units
    // were bought here and nowhere else and 7 were issued, cutting the line to 5 would leave -2.
    // The movement's message key is exchanged for the purchase one with the same detail, and other
    // refusals pass through.
    try {
        recheckAvailability(db, products, {});
    } catch (const ActionRefused &refusal) {
        if (refusal.result().messageKey != u"mvt_err_balance")
            throw;
        // Goods of the voucher already left the store.
        refuse(QStringLiteral("achats_err_balance"), refusal.result().detail);
    }
    return id;
}

ActionResult savePurchase(AppDatabase &db, const PurchaseVoucher &voucher)
{
    const QString okKey = voucher.id ? QStringLiteral("achats_ok_modifie") : QStringLiteral("achats_ok_enregistre");
    // The checks read the file too: a failure of theirs is the save's.
    return runAction(okKey, [&] {
        // Runs before the transaction opens, so an invalid voucher leads to no write at all.
        const ActionResult checked = validatePurchase(db, voucher);
        // Thrown rather than returned, because the lambda's normal result is the voucher's id; the
        // refusal keeps its key and detail.
        if (!checked.ok)
            throw ActionRefused(checked);
        return db.inTransaction([&](AppDatabase &transaction) { return writePurchase(transaction, voucher); });
    });
}

int addPurchaseEntry(QList<PurchaseEntry> &entries, const PurchaseLine &line)
{
    for (int i = 0; i < entries.size(); ++i) {
        PurchaseEntry &entry = entries[i];
        // The expiry is compared as text, so the same day written in two ways makes two entries.
        if (entry.line.productId == line.productId && entry.line.expiry == line.expiry) {
            // Merging keeps the price already typed and ignores that of the added line. Unreadable
            // text counts as 0: "3" plus 2 gives 5, "abc" plus 2 gives 2.
            const double quantity = parseDecimal(entry.quantityText).value_or(0);
            entry.quantityText = formatQuantity(roundQuantity(quantity + line.quantity));
            return i;
        }
    }
    // Price and quantity become editable text here and are read back by readPurchaseEntries().
    entries.append(PurchaseEntry{line, formatQuantity(line.price), formatQuantity(line.quantity)});
    return int(entries.size()) - 1;
}

// Stops at the first text that can't be read; the entries before it are already updated, while the
// failing one keeps its old numbers. Ranges aren't tested here: "-1" is read as a number and
// refused later by validatePurchase().
ActionResult readPurchaseEntries(QList<PurchaseEntry> &entries)
{
    for (PurchaseEntry &entry : entries) {
        const std::optional<double> quantity = parseDecimal(entry.quantityText);
        if (!quantity)
            return ActionResult::failure(QStringLiteral("achats_err_quantite"), nameDetail(entry.line.productName));
        const std::optional<double> price = parseDecimal(entry.priceText);
        if (!price)
            return ActionResult::failure(QStringLiteral("achats_err_prix"), nameDetail(entry.line.productName));
        entry.line.quantity = roundQuantity(*quantity);
        entry.line.price = *price;
    }
    return ActionResult::success(QString());
}

double entrySubtotal(const PurchaseEntry &entry)
{
    // Unreadable text counts as 0, so a subtotal can be shown while the user is still typing:
    // "12.5" by "4" gives 50, "12.5" by "abc" gives 0. The quantity is rounded as in
    // readPurchaseEntries(), the price isn't.
    return parseDecimal(entry.priceText).value_or(0) * roundQuantity(parseDecimal(entry.quantityText).value_or(0));
}

double entriesTotal(const QList<PurchaseEntry> &entries)
{
    // An unreadable entry adds 0 and the others still count; without entries the total is 0.
    double total = 0;
    for (const PurchaseEntry &entry : entries)
        total += entrySubtotal(entry);
    return total;
}

} // namespace inv
