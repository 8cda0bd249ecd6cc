#include "stock/inventory/register.h"

#include "core/formatting.h"
#include "core/searchtext.h"
#include "core/translations.h"
#include "data/rowstream.h"
#include "stock/quantities/items.h"

#include <algorithm>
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

enum Column { Id, Product, Code, Label, Serial, State, Office };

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

// `text` (UTF-8) in `out`, without a new text object when it is ASCII.
void setText(QString &out, QByteArrayView text)
{
    out.resize(0);
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out = QString::fromUtf8(text);
            return;
        }
    }
    out.append(QLatin1StringView(text));
}

// The register's rows made from its tables, each read once rather than
// joined to every item: where each item is (its latest state row, the rows
// walked in order, the later ones replacing the earlier, instead of looking
// the latest row up several times per item), each office's text, the parts
// of the labels; then the items, newest first.
class RegisterReader
{
public:
    // One item as the register shows it.
    struct Item
    {
        qint64 id = 0;
        std::uint32_t product = 0, code = 0, state = 0, office = 0; // places among the distinct values
        std::optional<QString> label;
        QString serial;
    };

    // The states a unit is shown in come first among the distinct values
    // (in store: no state row, or a return), the offices as they are read.
    RegisterReader() : m_rows(registerColumns(), kRegisterStorages)
    {
        m_noOffice = m_rows.addDistinct(Office, QString());
        m_inStore = m_rows.addDistinct(State, QStringLiteral("magasin"));
        m_handedOver = m_rows.addDistinct(State, QStringLiteral("decharge"));
        m_writtenOff = m_rows.addDistinct(State, QStringLiteral("reforme"));
    }

    const ColumnRows &rows() const { return m_rows; }

    // Each office's text: its places among the distinct values.
    void readOffices(AppDatabase &db)
    {
        forEachRow(db,
                   u"SELECT b.id, b.bureau || ' - ' || s.nom FROM bureaux b JOIN services s ON s.id = b.id_service",
                   {}, [&](const RowCursor &row) {
                       putAt(m_officeCode, row.integer(0) + 1,
                             row.isNull(1) ? m_noOffice + 1
                                           : m_rows.addDistinct(Office, row.text(1).value_or(QString())) + 1);
                   });
    }

    // Where every item is: its latest state row, and the office of every
    // hand-over.
    void readPlaces(AppDatabase &db)
    {
        QList<QByteArray> states; // distinct stored states, 1-based in m_lastState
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
                       putAt(m_lastState, item, quint8(index + 1));
                       putAt(m_lastAction, item, row.isNull(2) ? qint64(-1) : row.integer(2));
                   });
        m_stateCode.assign(std::size_t(states.size()) + 1, m_inStore);
        for (qsizetype s = 0; s < states.size(); ++s)
            m_stateCode[std::size_t(s) + 1] = stateOf(states[s]);
        forEachRow(db, u"SELECT id, id_bureau FROM decharges WHERE id_bureau IS NOT NULL", {},
                   [&](const RowCursor &row) { putAt(m_officeOf, row.integer(0), row.integer(1)); });
        m_placesRead = true;
    }

    bool placesRead() const { return m_placesRead; }

    // Sets where `item` is: from the places read, else from its own latest
    // state row. After readOffices.
    void place(AppDatabase &db, Item &item) const
    {
        item.state = m_inStore;
        item.office = m_noOffice;
        qint64 action = -1;
        if (m_placesRead) {
            item.state = m_stateCode[valueAt(m_lastState, item.id)];
            action = valueAt(m_lastAction, item.id);
        } else {
            const std::optional<TextRow> latest =
                db.queryOne(u"SELECT etat, id_action FROM inventaire_etat WHERE id_inventaire = :i ORDER BY id DESC LIMIT 1",
                            {{QStringLiteral("i"), item.id}});
            if (!latest)
                return;
            item.state = stateOf((*latest)[u"etat"].toUtf8());
            action = (*latest)[u"id_action"].toLongLong();
        }
        if (item.state != m_handedOver)
            return;
        const qint64 office = m_placesRead
                                  ? valueAt(m_officeOf, action)
                                  : db.queryScalar(u"SELECT id_bureau FROM decharges WHERE id = :d",
                                                   {{QStringLiteral("d"), action}})
                                        .value_or(QString())
                                        .toLongLong();
        const std::uint32_t found = valueAt(m_officeCode, office + 1);
        if (found > 0)
            item.office = found - 1;
    }

    // The label of kItemLabelSql, from its parts read once per product,
    // purchase line and voucher: "<number>/<category code>/<year>", the
    // year of the purchase voucher's date when the item has a voucher with
    // a date, else of the product's creation; NULL when a part is.
    void readLabelParts(AppDatabase &db)
    {
        const auto yearOf = [this](const RowCursor &row, int field) -> std::uint32_t {
            if (row.isNull(field))
                return 0;
            const QString year = QString::fromUtf8(row.utf8(field));
            qsizetype at = m_years.indexOf(year);
            if (at < 0) {
                at = m_years.size();
                m_years.append(year);
            }
            return std::uint32_t(at) + 1;
        };
        forEachRow(db,
                   u"SELECT p.id, p.nom, p.code, c.code || '/', strftime('%Y', p.created_at) FROM produits p "
                   u"JOIN categories c ON c.id = p.id_categorie",
                   {}, [&](const RowCursor &row) {
                       ProductParts product;
                       // (name and code are NOT NULL)
                       product.name = m_rows.addDistinct(Product, row.text(1).value_or(QString())) + 1;
                       product.code = m_rows.addDistinct(Code, row.text(2).value_or(QString())) + 1;
                       product.category = row.text(3);
                       product.year = yearOf(row, 4);
                       putAt(m_products, row.integer(0), product);
                   });
        forEachRow(db, u"SELECT id, strftime('%Y', `date`), `date` IS NOT NULL FROM achats", {},
                   [&](const RowCursor &row) {
                       putAt(m_voucherYear, row.integer(0), yearOf(row, 1));
                       putAt(m_voucherDated, row.integer(0), quint8(row.integer(2) != 0));
                   });
        forEachRow(db, u"SELECT id, id_achat FROM achats_details WHERE id_achat IS NOT NULL", {},
                   [&](const RowCursor &row) { putAt(m_lineVoucher, row.integer(0), row.integer(1)); });
    }

    // Walks the items newest first (those of a product with its category:
    // the others are not in the register), each placed when the places have
    // been read (else in store), and hands them to `onItem`; the item is
    // the same object each time.
    template<class OnItem>
    void readItems(AppDatabase &db, OnItem onItem)
    {
        Item item;
        forEachRow(db,
                   u"SELECT id, id_produit, inventaire || '/', id_achats_details, COALESCE(sn, '') FROM inventaire "
                   u"ORDER BY id DESC",
                   {}, [&](const RowCursor &row) {
            const qint64 productId = row.integer(1);
            if (productId < 0 || std::size_t(productId) >= m_products.size()
                || m_products[std::size_t(productId)].name == 0)
                return;
            const ProductParts &product = m_products[std::size_t(productId)];
            item.id = row.integer(0);
            item.product = product.name - 1;
            item.code = product.code - 1;
            const qint64 voucher = row.isNull(3) ? 0 : valueAt(m_lineVoucher, row.integer(3));
            const std::uint32_t year = voucher > 0 && valueAt(m_voucherDated, voucher) ? valueAt(m_voucherYear, voucher)
                                                                                     : product.year;
            if (!row.isNull(2) && product.category && year != 0) {
                if (!item.label)
                    item.label.emplace();
                setText(*item.label, row.utf8(2));
                item.label->append(*product.category).append(m_years.at(qsizetype(year) - 1));
            } else {
                item.label.reset();
            }
            setText(item.serial, row.utf8(4));
            item.state = m_inStore;
            item.office = m_noOffice;
            if (m_placesRead) {
                item.state = m_stateCode[valueAt(m_lastState, item.id)];
                if (item.state == m_handedOver) {
                    const std::uint32_t found =
                        valueAt(m_officeCode, valueAt(m_officeOf, valueAt(m_lastAction, item.id)) + 1);
                    if (found > 0)
                        item.office = found - 1;
                }
            }
            onItem(item);
        });
    }

    void append(const Item &item)
    {
        m_rows.appendInteger(Id, item.id);
        m_rows.appendCode(Product, item.product);
        m_rows.appendCode(Code, item.code);
        if (item.label)
            m_rows.appendText(Label, *item.label);
        else
            m_rows.appendNull(Label);
        m_rows.appendText(Serial, item.serial);
        m_rows.appendCode(State, item.state);
        m_rows.appendCode(Office, item.office);
    }

    ColumnRows finish()
    {
        m_rows.squeeze();
        return m_rows;
    }

private:
    struct ProductParts
    {
        std::uint32_t name = 0, code = 0; // places among the distinct values, plus one (0: no such product)
        std::optional<QString> category;  // "<category code>/"
        std::uint32_t year = 0;           // place in m_years, plus one (0: NULL)
    };

    // The State value of a stored state: a return puts the unit back in store.
    std::uint32_t stateOf(const QByteArray &stored) const
    {
        if (stored == "decharge")
            return m_handedOver;
        if (stored == "reforme")
            return m_writtenOff;
        return m_inStore; // 'retour', the only other state the table allows
    }

    ColumnRows m_rows;
    std::uint32_t m_inStore = 0, m_handedOver = 0, m_writtenOff = 0, m_noOffice = 0;
    // Where each item is.
    bool m_placesRead = false;
    std::vector<quint8> m_lastState;   // by item id: place of its latest state in m_stateCode (0: none)
    std::vector<qint64> m_lastAction;  // by item id
    std::vector<std::uint32_t> m_stateCode; // by place in m_lastState: its State value
    std::vector<qint64> m_officeOf;    // by hand-over id; 0: none
    std::vector<std::uint32_t> m_officeCode; // by office id plus one: its Office value, plus one
    // The parts of the labels.
    QStringList m_years;
    std::vector<ProductParts> m_products; // by product id: the products with a category only
    std::vector<std::uint32_t> m_voucherYear; // by voucher id: its date's year, plus one (0: NULL)
    std::vector<quint8> m_voucherDated;
    std::vector<qint64> m_lineVoucher; // by purchase line id
};

} // namespace

ColumnRows loadRegisterRows(AppDatabase &db, int limit)
{
    if (limit > 0)
        return ColumnRows::fromTextRows(loadRegister(db, limit), kRegisterStorages);
    RegisterReader reader;
    reader.readOffices(db);
    reader.readPlaces(db);
    reader.readLabelParts(db);
    reader.readItems(db, [&reader](const RegisterReader::Item &item) { reader.append(item); });
    return reader.finish();
}

ColumnRows findRegisterRows(AppDatabase &db, const QString &term, const QString &language, int lookupLimit)
{
    const QString needle = term.trimmed().toLower();
    if (needle.isEmpty())
        return loadRegisterRows(db);
    RegisterReader reader;
    reader.readOffices(db);
    reader.readLabelParts(db);
    // The shared values lower-cased (the states as the table shows them),
    // and those holding the term.
    const auto lowered = [&](Column column, const QString &prefix) {
        QStringList texts;
        for (const QString &value : reader.rows().distinct(column))
            texts.append((prefix.isEmpty() || value.isEmpty() ? value : trIn(language, prefix + value)).toLower());
        return texts;
    };
    const QStringList products = lowered(Product, QString());
    const QStringList states = lowered(State, QStringLiteral("etat_"));
    const QStringList offices = lowered(Office, QString());
    const auto holding = [&needle](const QStringList &texts) {
        std::vector<char> hits;
        for (const QString &text : texts)
            hits.push_back(text.contains(needle) ? 1 : 0);
        return hits;
    };
    const std::vector<char> productHits = holding(products), stateHits = holding(states),
                            officeHits = holding(offices);
    const bool spaced = needle.contains(u' ');
    // Where the units are matters to a term with a space (the whole text)
    // or held by a state or an office; otherwise only the units found are
    // placed afterwards.
    const auto any = [](const std::vector<char> &hits) { return std::find(hits.cbegin(), hits.cend(), 1) != hits.cend(); };
    if (spaced || any(stateHits) || any(officeHits))
        reader.readPlaces(db);
    const bool digitsOnly =
        std::all_of(needle.cbegin(), needle.cend(), [](QChar c) { return c.isDigit() || c == u'-'; });
    QChar digits[24];
    QString text;
    qint64 walked = 0;
    std::vector<RegisterReader::Item> found;
    reader.readItems(db, [&](const RegisterReader::Item &item) {
        if (++walked % 4096 == 0)
            throwIfAbandoned();
        text.resize(0);
        bool holds = false;
        if (spaced) {
            // The whole search text: id, product, label, serial, state, office.
            text.append(decimalText(item.id, digits)).append(u' ').append(products.at(item.product)).append(u' ');
            if (item.label)
                appendLowered(text, *item.label);
            text.append(u' ');
            appendLowered(text, item.serial);
            text.append(u' ').append(states.at(item.state)).append(u' ').append(offices.at(item.office));
            holds = text.contains(needle);
        } else if (productHits[item.product] || stateHits[item.state] || officeHits[item.office]
                   || (digitsOnly && decimalText(item.id, digits).contains(needle))) {
            holds = true; // a term without a space lies inside one value
        } else {
            if (item.label)
                appendLowered(text, *item.label);
            text.append(u' ');
            appendLowered(text, item.serial);
            holds = text.contains(needle);
        }
        if (holds)
            found.push_back(item);
    });
    if (!reader.placesRead() && found.size() > std::size_t(std::max(lookupLimit, 0)))
        reader.readPlaces(db);
    for (RegisterReader::Item &item : found) {
        if (!reader.placesRead())
            throwIfAbandoned();
        reader.place(db, item);
        reader.append(item);
    }
    return reader.finish();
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
