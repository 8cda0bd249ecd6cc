/*
 * Checks the product form, writes it to `produits`, and reads products back as list rows with
 * their stock balance and expiry state. Both writing paths go through validateProduct, whose
 * ProductValues supply the parameters the insert and update share; each path then adds the one its
 * own statement still lacks. Insert, update and remove do their checks and their write inside one
 * runAction call and give up at the first refuse. Loading picks one of two statements, looks up
 * the nearest expiring lots for the rows found, and adds a state to each row. Those two statements
 * must keep the same columns and the same balance formula, since the code after them does not know
 * which one ran.
 */
#include "stock/products/products.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/stocklots.h"

#include <QRandomGenerator>

#include <cmath>

namespace inv {

// Each detail table is read once, grouped by product, and joined to the
// products; the computed quantities are rounded to six decimals.
const QStringView kProductsLoadSql =
    u"    SELECT p.id, p.code, p.nom, p.id_categorie, c.nom AS categorie, p.type, p.id_unite, u.nom AS unite,\n"
    u"           p.stock_initial, p.prix_achat, p.peremption_stock_initial, p.created_at,\n"
    u"           ROUND(COALESCE(a.total, 0), 6) AS achats, ROUND(COALESCE(d.total, 0), 6) AS decharges,\n"
    u"           ROUND(COALESCE(r.total, 0), 6) AS retours, ROUND(COALESCE(f.total, 0), 6) AS reformes,\n"
    u"           ROUND(p.stock_initial + COALESCE(a.total, 0) - COALESCE(d.total, 0) + COALESCE(r.total, 0)\n"
    u"                 - COALESCE(f.total, 0), 6) AS balance\n"
    u"      FROM produits p JOIN categories c ON c.id = p.id_categorie LEFT JOIN unites u ON u.id = p.id_unite\n"
    u"      LEFT JOIN (SELECT id_produit, SUM(quantite) AS total FROM achats_details GROUP BY id_produit) a\n"
    u"             ON a.id_produit = p.id\n"
    u"      LEFT JOIN (SELECT id_produit, SUM(quantite) AS total FROM decharges_details GROUP BY id_produit) d\n"
    u"             ON d.id_produit = p.id\n"
    u"      LEFT JOIN (SELECT id_produit, SUM(quantite) AS total FROM retours_details GROUP BY id_produit) r\n"
    u"             ON r.id_produit = p.id\n"
    u"      LEFT JOIN (SELECT id_produit, SUM(quantite) AS total FROM reformes_details\n"
    u"                  WHERE id_bureau IS NULL GROUP BY id_produit) f\n"
    u"             ON f.id_produit = p.id\n"
    u"     ORDER BY p.id DESC\n"
    u"  ";

namespace {

// The load statement for the newest products only, each summed through the
// detail tables' product indexes: the same columns and values.
constexpr QStringView kNewestProductsSql =
    u"    WITH t AS (\n"
    u"      SELECT p.*, c.nom AS categorie, u.nom AS unite,\n"
    u"             (SELECT SUM(quantite) FROM achats_details WHERE id_produit = p.id) AS a,\n"
    u"             (SELECT SUM(quantite) FROM decharges_details WHERE id_produit = p.id) AS d,\n"
    u"             (SELECT SUM(quantite) FROM retours_details WHERE id_produit = p.id) AS r,\n"
    u"             (SELECT SUM(quantite) FROM reformes_details WHERE id_produit = p.id AND id_bureau IS NULL) AS f\n"
    u"        FROM produits p JOIN categories c ON c.id = p.id_categorie LEFT JOIN unites u ON u.id = p.id_unite\n"
    u"       ORDER BY p.id DESC LIMIT :limite)\n"
    u"    SELECT id, code, nom, id_categorie, categorie, type, id_unite, unite,\n"
    u"           stock_initial, prix_achat, peremption_stock_initial, created_at,\n"
    u"           ROUND(COALESCE(a, 0), 6) AS achats, ROUND(COALESCE(d, 0), 6) AS decharges,\n"
    u"           ROUND(COALESCE(r, 0), 6) AS retours, ROUND(COALESCE(f, 0), 6) AS reformes,\n"
    u"           ROUND(stock_initial + COALESCE(a, 0) - COALESCE(d, 0) + COALESCE(r, 0) - COALESCE(f, 0), 6) AS balance\n"
    u"      FROM t ORDER BY id DESC\n"
    u"  ";

// `:creation` is bound by insertProduct alone; the other placeholders come from
// ProductValues::params.
constexpr QStringView kInsertSql =
    u"        INSERT INTO produits (code, nom, id_categorie, type, id_unite, stock_initial, prix_achat,\n"
    u"                              peremption_stock_initial, created_at)\n"
    u"        VALUES (:code, :nom, :categorie, :type, :unite, :stock, :prix, :peremption, :creation)\n"
    u"      ";

// `created_at` is left out on purpose of the columns set here, so an edited product keeps its
// creation time. `:id` is added by updateProduct.
constexpr QStringView kUpdateSql =
    u"        UPDATE produits SET code = :code, nom = :nom, id_categorie = :categorie, type = :type, id_unite = :unite,\n"
    u"               stock_initial = :stock, prix_achat = :prix, peremption_stock_initial = :peremption\n"
    u"         WHERE id = :id\n"
    u"      ";

// The two accepted values of `type`, compared exactly as stored. The durable one also requires a
// whole initial stock.
const QString kConsumable = QStringLiteral("consommable");
const QString kDurable = QStringLiteral("inventoree");

// Gives no value for empty text, for text that is not a whole decimal number and for one beyond 64
// bits: " 12 " gives 12, "12.5" gives nothing.
std::optional<qint64> readInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

ProductValidation invalid(const char *key)
{
    return ProductValidation{std::nullopt, QString::fromLatin1(key)};
}

// `sql` must return a single number and name its only parameter `:id`.
qint64 count(AppDatabase &db, QStringView sql, qint64 id)
{
    return qint64(toNumber(db.queryScalar(sql, {{QStringLiteral("id"), id}})));
}

} // namespace

QString proposeProductCode(AppDatabase &db, const std::function<quint32()> &draw)
{
    for (;;) {
        // The mask keeps the low 24 bits, so the number fits in six hexadecimal digits whatever
        // the source returns. A draw of 0x01001A2B becomes 0x1A2B and, padded with zeros,
        // "PRD-001A2B".
        const quint32 number = draw() & 0xFFFFFFu;
        const QString candidate = QStringLiteral("PRD-")
                                  + QString::number(number, 16).toUpper().rightJustified(6, u'0');
        // The id 0 stands for a new product, as in validateProduct. The loop has no limit on its
        // tries, so a source of draws must sooner or later give a free number. The code returned
        // is not reserved: another product may take it before the form is saved, which is why rule
        // 9 of validateProduct checks it again.
        if (!db.isDuplicate(u"produits", u"code", candidate, 0))
            return candidate;
    }
}

QString proposeProductCode(AppDatabase &db)
{
    // The upper bound is exclusive, so draws run from 0 to 0xFFFFFF and the mask in the other
    // overload changes none of them.
    return proposeProductCode(db, [] { return QRandomGenerator::system()->bounded(0x1000000u); });
}

SqlParams ProductValues::params() const
{
    // The keys must match the placeholders of both kInsertSql and kUpdateSql. An empty unit or
    // expiry becomes a null QVariant, which is bound as SQL NULL rather than as 0 or an empty
    // text.
    return {{QStringLiteral("code"), code},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("categorie"), categorie},
            {QStringLiteral("type"), type},
            {QStringLiteral("unite"), unite ? QVariant(*unite) : QVariant()},
            {QStringLiteral("stock"), stock},
            {QStringLiteral("prix"), prix},
            {QStringLiteral("peremption"), peremption ? QVariant(*peremption) : QVariant()}};
}

ProductValidation validateProduct(AppDatabase &db, const FormValues &values, qint64 id)
{
    // Filled rule by rule and handed out only at the end, so a failed validation never exposes
    // half-checked values.
    ProductValues v;
    // 1, 2. Code and name.
    v.code = withoutInvisibleMarks(values.value(QStringLiteral("code"))).trimmed();
    if (isBlankText(v.code))
        return invalid("produits_err_code");
    v.nom = values.value(QStringLiteral("nom")).trimmed();
    if (isBlankText(v.nom))
        return invalid("err_nom_obligatoire");

    // 3. An existing category.
    const std::optional<qint64> category = readInteger(values.value(QStringLiteral("id_categorie")));
    // The test for a missing integer has to come first, since the query dereferences it. The count
    // comes back as text, hence the comparison with "0".
    if (!category
        || db.queryScalar(u"SELECT COUNT(*) FROM categories WHERE id = :id",
                          {{QStringLiteral("id"), *category}})
               == QStringLiteral("0"))
        return invalid("produits_err_categorie");
    v.categorie = *category;

    // 4. Type.
    v.type = values.value(QStringLiteral("type")).trimmed();
    // The comparison is case-sensitive: "Consommable" is refused.
    if (v.type != kConsumable && v.type != kDurable)
        return invalid("produits_err_type");

    // 5. Unit: empty or not an integer means none.
    const std::optional<qint64> unit = readInteger(values.value(QStringLiteral("id_unite")));
    // Unlike the category, the unit is optional. "abc" leaves it empty without an error, while an
    // integer that matches no row of `unites` is refused.
    if (unit) {
        if (db.queryScalar(u"SELECT COUNT(*) FROM unites WHERE id = :id", {{QStringLiteral("id"), *unit}})
            == QStringLiteral("0"))
            return invalid("produits_err_unite");
        v.unite = unit;
    }

    // 6. Initial stock.
    const QString stockText = values.value(QStringLiteral("stock_initial")).trimmed();
    // An empty field counts as 0, whereas text that cannot be read as a number leaves no value and
    // is refused by the next test.
    const std::optional<double> stock = stockText.isEmpty() ? 0.0 : parseDecimal(stockText);
    if (!stock || *stock < 0 || !isQuantityWithinLimit(*stock))
        return invalid("produits_err_stock");
    // A durable product is counted in whole pieces: 3 passes, 2.5 is refused because its
    // truncation is 2. A consumable may keep 2.5.
    if (v.type == kDurable && *stock != std::trunc(*stock))
        return invalid("produits_err_stock_entier");
    v.stock = *stock;

    // 7. Price.
    const QString priceText = values.value(QStringLiteral("prix_achat")).trimmed();
    const std::optional<double> price = priceText.isEmpty() ? 0.0 : parseDecimal(priceText);
    // Zero is accepted, so a product can be saved without a known price.
    if (!price || *price < 0 || !isPriceWithinLimit(*price))
        return invalid("produits_err_prix");
    v.prix = *price;

    // 8. Expiry of the initial stock.
    const QString expiry = values.value(QStringLiteral("peremption_stock_initial")).trimmed();
    if (!expiry.isEmpty()) {
        // Parsing only checks the text; what is stored is the trimmed text itself, not a date
        // rebuilt from it.
        if (!parseDateTime(expiry))
            return invalid("produits_err_peremption");
        v.peremption = expiry;
    }

    // 9. A code no other product has, in any letter case.
    if (db.isDuplicate(u"produits", u"code", v.code, id))
        return invalid("produits_err_code_existe");

    return ProductValidation{std::move(v), QString()};
}

ActionResult insertProduct(AppDatabase &db, const FormValues &values)
{
    return runAction(QStringLiteral("ok_ajoute"), [&] {
        const ProductValidation validation = validateProduct(db, values, 0);
        // The lines below dereference the validated values, so they rely on refuse not returning.
        if (!validation.ok())
            refuse(validation.errorKey);
        SqlParams params = validation.values->params();
        params.insert(QStringLiteral("creation"), formatTimestamp(appNow()));
        db.execute(kInsertSql, params);
    });
}

ActionResult updateProduct(AppDatabase &db, qint64 id, const FormValues &values)
{
    return runAction(QStringLiteral("ok_modifie"), [&] {
        // 1. Validation.
        const ProductValidation validation = validateProduct(db, values, id);
        if (!validation.ok())
            refuse(validation.errorKey);
        const ProductValues &v = *validation.values;

        // 2. The stored product.
        const std::optional<TextRow> stored =
            db.queryOne(u"SELECT id_categorie, type, stock_initial FROM produits WHERE id = :id",
                        {{QStringLiteral("id"), id}});
        // The product may have been removed while its form was open; without this test the update
        // would match no row.
        if (!stored)
            refuse(QStringLiteral("err_introuvable"));

        // 3. Numbers given fix the category and the type.
        if (count(db, u"SELECT COUNT(*) FROM inventaire WHERE id_produit = :id", id) > 0) {
            // Row values are text, so the new category is turned into text before the comparison.
            if (stored->text(u"id_categorie") != QString::number(v.categorie))
                refuse(QStringLiteral("produits_err_categorie_numeros"));
            if (stored->text(u"type") != v.type)
                refuse(QStringLiteral("produits_err_type_numeros"));
        }

        // 4. Numbers given to the initial stock.
        const qint64 initialNumbers = count(
            db, u"SELECT COUNT(*) FROM inventaire WHERE id_produit = :id AND id_achats_details IS NULL", id);
        // Numbers without a purchase line belong to the initial stock, which must stay large
        // enough to cover them. With 5 such numbers, a new stock of 5 passes and 4 is refused.
        if (v.stock < double(initialNumbers))
            refuse(QStringLiteral("produits_err_stock_numeros"));

        // 5. The balance may not become negative.
        const double storedStock = toNumber(stored->get(u"stock_initial"));
        // The current balance already contains the stored initial stock, so that is taken out and
        // the new one put in. With a balance of 3 and a stored stock of 10, a new stock of 7 gives
        // 0 and passes, while 6 gives -1 and is refused. Rounding first keeps a tiny
        // floating-point remainder from counting as negative.
        if (roundQuantity(productBalance(db, id) - storedStock + v.stock) < 0)
            refuse(QStringLiteral("produits_err_balance"));

        // 6. Write.
        SqlParams params = v.params();
        params.insert(QStringLiteral("id"), id);
        db.execute(kUpdateSql, params);
    });
}

ActionResult removeProduct(AppDatabase &db, qint64 id)
{
    return runAction(QStringLiteral("ok_supprime"), [&] {
        // Each table listed has an `id_produit` column. A new table that refers to products must
        // be added here, or its rows will not prevent a removal.
        static constexpr QStringView kReferences[] = {u"achats_details", u"decharges_details",
                                                      u"retours_details", u"reformes_details",
                                                      u"inventaire"};
        for (QStringView table : kReferences) {
            if (db.exists(table, u"id_produit", id))
                refuse(QStringLiteral("produits_err_utilise"));
        }
        db.execute(u"DELETE FROM produits WHERE id = :id", {{QStringLiteral("id"), id}});
    });
}

TextRows productsWithExpiryState(TextRows rows, const QHash<qint64, StockLot> &nearest, int delay,
                                 const QDateTime &now)
{
    // The column positions below are read from the first row, so there must be one. They are then
    // used for the whole list, which means all rows must share the same columns.
    if (rows.isEmpty())
        return rows;
    const QStringList names = rows.first().columns();
    const qsizetype idColumn = names.indexOf(QStringLiteral("id"));
    const qsizetype stateColumn = names.indexOf(QStringLiteral("peremption"));
    // Built once and shared by all rows, so that a long list does not carry one copy of the column
    // names per row.
    std::shared_ptr<const QStringList> completed;
    if (stateColumn < 0)
        completed = std::make_shared<const QStringList>(names + QStringList{QStringLiteral("peremption")});
    for (TextRow &row : rows) {
        QString state;
        if (idColumn >= 0 && !nearest.isEmpty()) {
            // A null id is treated like a product without a lot, and its state stays empty.
            const std::optional<QString> &id = row.values().at(idColumn);
            const auto lot = id ? nearest.constFind(id->toLongLong()) : nearest.constEnd();
            if (lot != nearest.constEnd())
                state = expiryState(*lot, now, delay);
        }
        // Rows that already have the column get their state replaced in place, so a second pass
        // does not add a second `peremption`.
        if (stateColumn >= 0)
            row.set(QStringLiteral("peremption"), std::move(state));
        else
            row.append(completed, std::move(state));
    }
    return rows;
}

TextRows loadProducts(AppDatabase &db, int limit)
{
    // room for the state
    TextRows rows = limit > 0 ? db.queryAll(kNewestProductsSql, {{QStringLiteral("limite"), limit}}, 1)
                              : db.queryAll(kProductsLoadSql, {}, 1);
    // Must come before the return, which moves the rows away.
    const QHash<qint64, StockLot> nearest = nearestExpiryFromRows(db, rows);
    // The time is read once for the whole list, so every product is judged against the same
    // instant.
    return productsWithExpiryState(std::move(rows), nearest, alertDelayDays(db), appNow());
}

FormValues productAddDefaults(AppDatabase &db)
{
    // The type is preselected, but validateProduct still checks both values when the form is
    // saved.
    return {{QStringLiteral("code"), proposeProductCode(db)},
            {QStringLiteral("type"), kDurable}};
}

FormValues productEditValues(const TextRow &row)
{
    FormValues values;
    // Copies every column of the row, computed ones included; validateProduct reads only the keys
    // it knows.
    for (qsizetype i = 0; i < row.size(); ++i)
        values.insert(row.columns().at(i), row.values().at(i).value_or(QString()));
    // These two inserts must follow the loop, because they replace the raw text it copied.
    values.insert(QStringLiteral("stock_initial"), formatQuantity(toNumber(row.get(u"stock_initial"))));
    values.insert(QStringLiteral("prix_achat"), formatQuantity(toNumber(row.get(u"prix_achat"))));
    return values;
}

} // namespace inv
