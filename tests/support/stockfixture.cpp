/*
 * Fills a fresh database with stock rows through plain SQL, each helper returning a row id that
 * later calls take as argument. Reference rows and products come first, then purchases,
 * hand-overs, returns and write-offs, each written as a voucher row followed by one line pointing
 * to it. The voucher counter, the inventory counter and the default category are shared by all
 * calls on one fixture.
 */
#include "support/stockfixture.h"

using inv::SqlParams;

namespace invtest {

namespace {
QString s(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

StockFixture::StockFixture() : m_db(m_temp.db())
{
    // product() files its rows under this category, so it has to exist before the first product is
    // inserted.
    m_category = category(QStringLiteral("GEN"));
}

qint64 StockFixture::insert(QStringView sql, const SqlParams &params)
{
    return m_db.execute(sql, params).lastInsertId;
}

// One counter serves every prefix: a first purchase gets BA-00001 and a hand-over right after it
// DCH-00002. Padding never shortens, so numbers above 99999 simply grow longer.
QString StockFixture::nextNumber(const char *prefix)
{
    return s(prefix) + QString::number(++m_vouchers).rightJustified(5, u'0');
}

qint64 StockFixture::category(const QString &code)
{
    return insert(u"INSERT INTO categories (nom, code) VALUES (:nom, :code)",
                  {{s("nom"), QStringLiteral("Catégorie ") + code}, {s("code"), code}});
}

qint64 StockFixture::unit(const QString &name)
{
    return insert(u"INSERT INTO unites (nom) VALUES (:nom)", {{s("nom"), name}});
}

qint64 StockFixture::service(const QString &name)
{
    return insert(u"INSERT INTO services (nom) VALUES (:nom)", {{s("nom"), name}});
}

qint64 StockFixture::office(qint64 serviceId, const QString &name)
{
    return insert(u"INSERT INTO bureaux (id_service, bureau) VALUES (:s, :b)",
                  {{s("s"), serviceId}, {s("b"), name}});
}

qint64 StockFixture::product(const QString &name, const QString &type, double initialStock,
                             const QString &initialExpiry, const QString &createdAt)
{
    // The code is derived from the name, so two products of the same name also share a code. An
    // empty expiry is stored as NULL, not as an empty string.
    return insert(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, "
                  u"peremption_stock_initial, created_at) VALUES (:code, :nom, :c, :t, :stock, 100, :exp, :at)",
                  {{s("code"), QStringLiteral("P-") + name},
                   {s("nom"), name},
                   {s("c"), m_category},
                   {s("t"), type},
                   {s("stock"), initialStock},
                   {s("exp"), initialExpiry.isEmpty() ? QVariant() : QVariant(initialExpiry)},
                   {s("at"), createdAt}});
}

qint64 StockFixture::buy(qint64 productId, double quantity, const QString &expiry, const QString &date)
{
    const qint64 voucher = insert(u"INSERT INTO achats (num_achat, `date`) VALUES (:n, :d)",
                                  {{s("n"), nextNumber("BA-")}, {s("d"), date}});
    // The id returned is the line's, not the voucher's: it is what writeOff() and number() expect
    // as lotId.
    return insert(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite, date_peremption) "
                  u"VALUES (:a, :p, 100, :q, :e)",
                  {{s("a"), voucher},
                   {s("p"), productId},
                   {s("q"), quantity},
                   {s("e"), expiry.isEmpty() ? QVariant() : QVariant(expiry)}});
}

qint64 StockFixture::handOver(qint64 productId, qint64 officeId, double quantity)
{
    // The fixed dates put hand-overs on 1 February, returns on the 2nd and write-offs on the 3rd,
    // all after the default purchase date of 10 January.
    const qint64 voucher =
        insert(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES (:n, '2025-02-01 10:00:00', :b)",
               {{s("n"), nextNumber("DCH-")}, {s("b"), officeId}});
    insert(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (:v, :p, :q)",
           {{s("v"), voucher}, {s("p"), productId}, {s("q"), quantity}});
    return voucher;
}

qint64 StockFixture::giveBack(qint64 productId, qint64 officeId, double quantity)
{
    const qint64 voucher =
        insert(u"INSERT INTO retours (num_retour, `date`, id_bureau) VALUES (:n, '2025-02-02 10:00:00', :b)",
               {{s("n"), nextNumber("RT-")}, {s("b"), officeId}});
    insert(u"INSERT INTO retours_details (id_retour, id_produit, quantite) VALUES (:v, :p, :q)",
           {{s("v"), voucher}, {s("p"), productId}, {s("q"), quantity}});
    return voucher;
}

qint64 StockFixture::writeOff(qint64 productId, double quantity, qint64 officeId, qint64 lotId)
{
    const qint64 voucher = insert(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES (:n, "
                                  u"'2025-02-03 10:00:00', 'perte')",
                                  {{s("n"), nextNumber("RF-")}});
    // Office 0 becomes NULL, which means the store, and lot 0 becomes NULL, which names no
    // purchase line. After buying 10 and handing over 4, writing off 1 with office 0 leaves 5 in
    // the store and 4 in the office; with that office's id it leaves 6 and 3.
    insert(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau, id_achats_details) "
           u"VALUES (:v, :p, :q, :b, :l)",
           {{s("v"), voucher},
            {s("p"), productId},
            {s("q"), quantity},
            {s("b"), officeId > 0 ? QVariant(officeId) : QVariant()},
            {s("l"), lotId > 0 ? QVariant(lotId) : QVariant()}});
    return voucher;
}

qint64 StockFixture::number(qint64 productId, qint64 lotId)
{
    // Inventory numbers count 1, 2, 3 across all products of the fixture, independently of the
    // voucher numbers.
    return insert(u"INSERT INTO inventaire (id_achats_details, id_produit, inventaire) VALUES (:l, :p, :n)",
                  {{s("l"), lotId > 0 ? QVariant(lotId) : QVariant()}, {s("p"), productId}, {s("n"), ++m_numbers}});
}

} // namespace invtest
