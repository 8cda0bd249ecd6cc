#include "stock/inventory/register.h"

#include "core/formatting.h"
#include "data/rowstream.h"
#include "stock/quantities/items.h"

#include <vector>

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

namespace {

using Storage = ColumnRows::Storage;

const QStringList &registerColumns()
{
    static const QStringList columns{QStringLiteral("id"),  QStringLiteral("produit"), QStringLiteral("code"),
                                     QStringLiteral("libelle"), QStringLiteral("sn"), QStringLiteral("etat"),
                                     QStringLiteral("bureau")};
    return columns;
}

const QList<Storage> kRegisterStorages{Storage::Integer, Storage::Shared, Storage::Shared, Storage::Text,
                                       Storage::Text,    Storage::Shared, Storage::Shared};

// A growing table indexed by id.
template<class T>
void putAt(std::vector<T> &table, qint64 id, T value)
{
    if (id < 0)
        return;
    if (std::size_t(id) >= table.size())
        table.resize(std::size_t(id) + 1);
    table[std::size_t(id)] = value;
}

template<class T>
T valueAt(const std::vector<T> &table, qint64 id)
{
    return id >= 0 && std::size_t(id) < table.size() ? table[std::size_t(id)] : T{};
}

} // namespace

ColumnRows loadRegisterRows(AppDatabase &db, int limit)
{
    if (limit > 0)
        return ColumnRows::fromTextRows(loadRegister(db, limit), kRegisterStorages);

    // Where each item is, from its latest state row (the rows walked in
    // order, the later ones replacing the earlier), instead of looking the
    // latest row up several times per item.
    enum Column { Id, Product, Code, Label, Serial, State, Office };
    ColumnRows rows(registerColumns(), kRegisterStorages);
    QList<QByteArray> states;      // distinct stored states, 1-based in lastState
    std::vector<quint8> lastState; // by item id; 0: no state row
    std::vector<qint64> lastAction;
    forEachRow(db, u"SELECT id_inventaire, etat, id_action FROM inventaire_etat ORDER BY id", {},
               [&](const RowCursor &row) {
                   const QByteArrayView etat = row.utf8(1);
                   qsizetype index = 0;
                   while (index < states.size() && QByteArrayView(states[index]) != etat)
                       ++index;
                   if (index == states.size()) {
                       if (states.size() >= 255)
                           throw DatabaseError(QStringLiteral("etat"));
                       states.append(etat.toByteArray());
                   }
                   const qint64 item = row.integer(0);
                   putAt(lastState, item, quint8(index + 1));
                   putAt(lastAction, item, row.isNull(2) ? qint64(-1) : row.integer(2));
               });
    // The office of every hand-over, and each office's text.
    std::vector<qint64> officeOf; // by hand-over id; 0: none
    forEachRow(db, u"SELECT id, id_bureau FROM decharges WHERE id_bureau IS NOT NULL", {},
               [&](const RowCursor &row) { putAt(officeOf, row.integer(0), row.integer(1)); });
    const std::uint32_t noOffice = rows.addDistinct(Office, QString());
    std::vector<std::uint32_t> officeCode; // by office id
    forEachRow(db, u"SELECT b.id, b.bureau || ' - ' || s.nom FROM bureaux b JOIN services s ON s.id = b.id_service",
               {}, [&](const RowCursor &row) {
                   putAt(officeCode, row.integer(0) + 1,
                         row.isNull(1) ? noOffice + 1 : rows.addDistinct(Office, row.text(1).value_or(QString())) + 1);
               });
    const std::uint32_t inStore = rows.addDistinct(State, QStringLiteral("magasin"));
    std::vector<std::uint32_t> stateCode(std::size_t(states.size()) + 1, inStore);
    std::uint32_t handedOver = ColumnRows::kNull;
    for (qsizetype s = 0; s < states.size(); ++s) {
        if (states[s] != "retour")
            stateCode[std::size_t(s) + 1] = rows.addDistinct(State, QString::fromUtf8(states[s]));
        if (states[s] == "decharge")
            handedOver = stateCode[std::size_t(s) + 1];
    }

    // The label of kItemLabelSql, from its parts read once per product,
    // purchase line and voucher rather than joined to every item:
    // "<number>/<category code>/<year>",
    // the year of the purchase voucher's date when the item has a voucher
    // with a date, else of the product's creation; NULL when a part is.
    struct ProductParts
    {
        std::uint32_t name = 0, code = 0; // places among the distinct values, plus one (0: no such product)
        std::optional<QString> category;  // "<category code>/"
        std::uint32_t year = 0;           // place in `years`, plus one (0: NULL)
    };
    QStringList years;
    const auto yearOf = [&years](const RowCursor &row, int field) -> std::uint32_t {
        if (row.isNull(field))
            return 0;
        const QString year = QString::fromUtf8(row.utf8(field));
        qsizetype at = years.indexOf(year);
        if (at < 0) {
            at = years.size();
            years.append(year);
        }
        return std::uint32_t(at) + 1;
    };
    std::vector<ProductParts> products; // by product id: the products with a category only (joined)
    forEachRow(db,
               u"SELECT p.id, p.nom, p.code, c.code || '/', strftime('%Y', p.created_at) FROM produits p "
               u"JOIN categories c ON c.id = p.id_categorie",
               {}, [&](const RowCursor &row) {
                   ProductParts product;
                   // (name and code are NOT NULL)
                   product.name = rows.addDistinct(Product, row.text(1).value_or(QString())) + 1;
                   product.code = rows.addDistinct(Code, row.text(2).value_or(QString())) + 1;
                   product.category = row.text(3);
                   product.year = yearOf(row, 4);
                   putAt(products, row.integer(0), product);
               });
    // By voucher id: its date's year, plus one (0: NULL), and whether it has a date.
    std::vector<std::uint32_t> voucherYear;
    std::vector<quint8> voucherDated;
    forEachRow(db, u"SELECT id, strftime('%Y', `date`), `date` IS NOT NULL FROM achats", {},
               [&](const RowCursor &row) {
                   putAt(voucherYear, row.integer(0), yearOf(row, 1));
                   putAt(voucherDated, row.integer(0), quint8(row.integer(2) != 0));
               });
    std::vector<qint64> lineVoucher; // by purchase line id
    forEachRow(db, u"SELECT id, id_achat FROM achats_details WHERE id_achat IS NOT NULL", {},
               [&](const RowCursor &row) { putAt(lineVoucher, row.integer(0), row.integer(1)); });

    forEachRow(db,
               u"SELECT id, id_produit, inventaire || '/', id_achats_details, COALESCE(sn, '') FROM inventaire "
               u"ORDER BY id DESC",
               {}, [&](const RowCursor &row) {
        const ProductParts product = valueAt(products, row.integer(1));
        if (product.name == 0)
            return; // no product, or a product without its category: not in the register
        const qint64 id = row.integer(0);
        rows.appendInteger(Id, id);
        rows.appendCode(Product, product.name - 1);
        rows.appendCode(Code, product.code - 1);
        const qint64 voucher = row.isNull(3) ? 0 : valueAt(lineVoucher, row.integer(3));
        const std::uint32_t year = voucher > 0 && valueAt(voucherDated, voucher) ? valueAt(voucherYear, voucher)
                                                                                 : product.year;
        if (row.isNull(2) || !product.category || year == 0) {
            rows.appendNull(Label);
        } else {
            QString label = QString::fromUtf8(row.utf8(2));
            label.append(*product.category).append(years.at(qsizetype(year) - 1));
            rows.appendText(Label, label);
        }
        rows.appendText(Serial, QString::fromUtf8(row.utf8(4)));
        const std::uint32_t state = stateCode[valueAt(lastState, id)];
        rows.appendCode(State, state);
        std::uint32_t office = noOffice;
        if (state == handedOver) {
            const std::uint32_t found = valueAt(officeCode, valueAt(officeOf, valueAt(lastAction, id)) + 1);
            if (found > 0)
                office = found - 1;
        }
        rows.appendCode(Office, office);
    });
    rows.squeeze();
    return rows;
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
