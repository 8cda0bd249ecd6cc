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

    // By product id: its name's and code's places among the distinct
    // values, plus one (0: not met yet).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> productCodes;
    static const QString sql = QStringLiteral("SELECT i.id, i.id_produit, p.nom, p.code, ") + kItemLabelSql.toString()
                               + QStringLiteral(" AS libelle, COALESCE(i.sn, '') AS sn FROM inventaire i ")
                               + kItemLabelJoinsSql.toString() + QStringLiteral(" ORDER BY i.id DESC");
    forEachRow(db, sql, {}, [&](const RowCursor &row) {
        const qint64 id = row.integer(0);
        rows.appendInteger(Id, id);
        const qint64 productId = row.integer(1);
        std::pair<std::uint32_t, std::uint32_t> product = valueAt(productCodes, productId);
        if (product.first == 0) {
            const auto distinct = [&](int column, int field) {
                return row.isNull(field) ? ColumnRows::kNull
                                         : rows.addDistinct(column, row.text(field).value_or(QString()));
            };
            product = {distinct(Product, 2) + 1, distinct(Code, 3) + 1}; // (both columns are NOT NULL)
            putAt(productCodes, productId, product);
        }
        rows.appendCode(Product, product.first - 1);
        rows.appendCode(Code, product.second - 1);
        for (const auto &[field, column] : {std::pair{4, int(Label)}, std::pair{5, int(Serial)}}) {
            if (row.isNull(field))
                rows.appendNull(column);
            else
                rows.appendText(column, QString::fromUtf8(row.utf8(field)));
        }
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
