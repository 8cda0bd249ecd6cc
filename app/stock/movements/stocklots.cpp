#include "stock/movements/stocklots.h"

#include "common/formatting.h"
#include "data/rowstream.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace inv {

// Step 1: the lots (initial stock, then purchase lines).
const QStringView kLotsSql =
    u"SELECT NULL AS id_ligne, p.id AS id_produit, p.code, p.nom, COALESCE(u.nom, '') AS unite, '' AS num_bon,\n"
    u"       p.created_at AS date, COALESCE(p.peremption_stock_initial, '') AS peremption, p.stock_initial AS quantite\n"
    u"  FROM produits p LEFT JOIN unites u ON u.id = p.id_unite\n"
    u" WHERE p.stock_initial > 0 AND (:produit IS NULL OR p.id = :produit)\n"
    u"UNION ALL\n"
    u"SELECT ad.id, p.id, p.code, p.nom, COALESCE(u.nom, ''), a.num_achat, a.`date`, COALESCE(ad.date_peremption, ''),\n"
    u"       ad.quantite\n"
    u"  FROM achats_details ad JOIN achats a ON a.id = ad.id_achat JOIN produits p ON p.id = ad.id_produit\n"
    u"  LEFT JOIN unites u ON u.id = p.id_unite\n"
    u" WHERE :produit IS NULL OR p.id = :produit";

// Step 2: net exits not tied to a lot.
const QStringView kExitsSql =
    u"SELECT p.id, COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd WHERE dd.id_produit = p.id), 0) - COALESCE((SELECT SUM(rd.quantite) FROM retours_details rd WHERE rd.id_produit = p.id), 0)\n"
    u"       + COALESCE((SELECT SUM(fd.quantite) FROM reformes_details fd WHERE fd.id_produit = p.id\n"
    u"                    AND fd.id_bureau IS NULL AND fd.id_achats_details IS NULL), 0) AS sorties\n"
    u"  FROM produits p WHERE :produit IS NULL OR p.id = :produit";

// Step 3: write-offs from the store that name a lot.
const QStringView kLotWriteOffsSql =
    u"SELECT id_achats_details AS lot, SUM(quantite) AS q FROM reformes_details WHERE id_achats_details IS NOT NULL AND id_bureau IS NULL GROUP BY id_achats_details";

namespace {

// One text per distinct run of equal values: consecutive rows often repeat
// a voucher number, a date or an expiry, which then share one QString.
class RepeatedText
{
public:
    const QString &get(QByteArrayView bytes)
    {
        if (!m_valid || std::size_t(bytes.size()) != m_bytes.size()
            || std::memcmp(bytes.data(), m_bytes.data(), m_bytes.size()) != 0) {
            m_bytes.assign(bytes.data(), std::size_t(bytes.size()));
            m_text = QString::fromUtf8(bytes);
            m_valid = true;
        }
        return m_text;
    }

private:
    std::string m_bytes;
    QString m_text;
    bool m_valid = false;
};

// The number yyyymmdd of a YYYY-MM-DD text, or -1 for any other text.
int dateKey(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return -1;
    int key = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        key = key * 10 + (c - '0');
    }
    return key;
}

// One text per distinct date: expiry dates repeat across many lots.
class DateTexts
{
public:
    QString get(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return QString();
        const int key = dateKey(bytes);
        if (key < 0)
            return QString::fromUtf8(bytes);
        auto found = m_texts.constFind(key);
        if (found == m_texts.constEnd())
            found = m_texts.insert(key, QString::fromUtf8(bytes));
        return *found;
    }

private:
    QHash<int, QString> m_texts;
};

// Id -> number (a product's group, a purchase line's lot): a plain table
// for the usual small ids, a hash for the others.
class IdIndex
{
public:
    int find(qint64 id) const
    {
        if (id >= 0 && id < kDenseLimit) {
            const auto at = std::size_t(id);
            return at < m_dense.size() ? m_dense[at] - 1 : -1;
        }
        return m_sparse.value(id, -1);
    }
    void add(qint64 id, int value)
    {
        if (id >= 0 && id < kDenseLimit) {
            const auto at = std::size_t(id);
            if (at >= m_dense.size())
                m_dense.resize(std::max(at + 1, m_dense.size() * 2), 0);
            m_dense[at] = value + 1;
        } else {
            m_sparse.insert(id, value);
        }
    }

private:
    static constexpr qint64 kDenseLimit = qint64(1) << 21;
    std::vector<int> m_dense; // value + 1, 0 when none
    QHash<qint64, int> m_sparse;
};

// Lots with an expiry first; then by expiry text, then by date text.
bool chargedBefore(const StockLot &a, const StockLot &b)
{
    const bool aDated = !a.expiry.isEmpty();
    const bool bDated = !b.expiry.isEmpty();
    if (aDated != bDated)
        return aDated;
    if (a.expiry != b.expiry)
        return a.expiry < b.expiry;
    return a.date < b.date;
}

} // namespace

QList<StockLot> listStockLots(AppDatabase &db)
{
    const SqlParams noProduct{{QStringLiteral("produit"), QVariant()}};

    // 1. The lots in read order; products numbered in order of first
    //    appearance (their group).
    QList<StockLot> lots;
    std::vector<int> groupOfLot;
    IdIndex groups;
    IdIndex lotOfLine;
    struct ProductTexts
    {
        QString code, name, unit;
    };
    std::vector<ProductTexts> groupTexts;
    RepeatedText voucherTexts, dateTexts;
    DateTexts expiryTexts;

    forEachRow(db, kLotsSql, noProduct, [&](const RowCursor &row) {
        StockLot &lot = lots.emplaceBack();
        if (!row.isNull(0)) {
            lot.lineId = row.integer(0);
            lotOfLine.add(*lot.lineId, int(lots.size() - 1));
        }
        lot.productId = row.integer(1);
        int group = groups.find(lot.productId);
        if (group < 0) {
            group = int(groupTexts.size());
            groups.add(lot.productId, group);
            groupTexts.push_back({row.text(2).value_or(QString()), row.text(3).value_or(QString()),
                                  row.text(4).value_or(QString())});
        }
        const ProductTexts &texts = groupTexts[std::size_t(group)];
        lot.code = texts.code;
        lot.name = texts.name;
        lot.unit = texts.unit;
        lot.voucherNumber = voucherTexts.get(row.utf8(5));
        lot.date = dateTexts.get(row.utf8(6));
        lot.expiry = expiryTexts.get(row.utf8(7));
        lot.quantity = row.number(8);
        lot.remaining = lot.quantity;
        groupOfLot.push_back(group);
    });

    // 2. Net exits of each product with lots.
    std::vector<double> exits(groupTexts.size(), 0.0);
    forEachRow(db, kExitsSql, noProduct, [&](const RowCursor &row) {
        const int group = groups.find(row.integer(0));
        if (group >= 0)
            exits[std::size_t(group)] = row.number(1);
    });

    // 3. Lot-named write-offs from the store, on their own lot only, within
    //    0 and the lot's quantity.
    forEachRow(db, kLotWriteOffsSql, {}, [&](const RowCursor &row) {
        if (row.isNull(0))
            return;
        const int at = lotOfLine.find(row.integer(0));
        if (at < 0)
            return;
        StockLot &lot = lots[at];
        lot.remaining = std::clamp(lot.remaining - row.number(1), 0.0, std::max(lot.quantity, 0.0));
    });

    // 4. Each product's lots in charging order (the read order breaks ties),
    //    then its exits charged to them.
    const std::size_t count = std::size_t(lots.size());
    std::vector<std::uint32_t> groupStart(groupTexts.size() + 1, 0);
    for (const int group : groupOfLot)
        ++groupStart[std::size_t(group) + 1];
    for (std::size_t g = 1; g < groupStart.size(); ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<std::uint32_t> order(count);
    {
        std::vector<std::uint32_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t i = 0; i < count; ++i)
            order[next[std::size_t(groupOfLot[i])]++] = std::uint32_t(i);
    }
    for (std::size_t g = 0; g + 1 < groupStart.size(); ++g) {
        const auto first = order.begin() + std::ptrdiff_t(groupStart[g]);
        const auto last = order.begin() + std::ptrdiff_t(groupStart[g + 1]);
        const QList<StockLot> &read = lots;
        std::sort(first, last, [&read](std::uint32_t a, std::uint32_t b) {
            if (chargedBefore(read[a], read[b]))
                return true;
            if (chargedBefore(read[b], read[a]))
                return false;
            return a < b;
        });
        double left = exits[g];
        for (auto at = first; at != last && left > 0; ++at) {
            StockLot &lot = lots[*at];
            const double taken = std::min(left, lot.remaining);
            if (taken <= 0)
                continue;
            lot.remaining -= taken;
            left -= taken;
        }
    }

    // 5. Every lot, product after product: the list put in that order in place.
    std::vector<bool> placed(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i] || order[i] == i) {
            placed[i] = true;
            continue;
        }
        StockLot first = std::move(lots[qsizetype(i)]);
        std::size_t at = i;
        for (;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == i) {
                lots[qsizetype(at)] = std::move(first);
                break;
            }
            lots[qsizetype(at)] = std::move(lots[qsizetype(from)]);
            at = from;
        }
    }
    return lots;
}

QHash<qint64, StockLot> nearestExpiryByProduct(const QList<StockLot> &lots)
{
    QHash<qint64, const StockLot *> kept;
    for (const StockLot &lot : lots) {
        if (lot.expiry.isEmpty() || !(lot.remaining > 0))
            continue;
        const StockLot *&first = kept[lot.productId];
        if (!first || lot.expiry < first->expiry)
            first = &lot;
    }
    QHash<qint64, StockLot> nearest;
    nearest.reserve(kept.size());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        nearest.insert(it.key(), *it.value());
    return nearest;
}

QHash<qint64, StockLot> nearestExpiryByProduct(AppDatabase &db)
{
    return nearestExpiryByProduct(listStockLots(db));
}

QList<StockLot> datedLotsInStock(const QList<StockLot> &lots)
{
    QList<StockLot> dated;
    for (const StockLot &lot : lots) {
        if (!lot.expiry.isEmpty() && lot.remaining > 0)
            dated.append(lot);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const StockLot &a, const StockLot &b) { return a.expiry < b.expiry; });
    return dated;
}

QList<StockLot> datedLotsInStock(AppDatabase &db)
{
    return datedLotsInStock(listStockLots(db));
}

int alertDelayDays(AppDatabase &db)
{
    const std::optional<QString> value =
        db.queryScalar(u"SELECT valeur FROM parametres WHERE cle = 'alerte_peremption_jours'");
    if (!value)
        return kDefaultAlertDelayDays;
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString text = value->trimmed();
    if (!whole.match(text).hasMatch())
        return kDefaultAlertDelayDays;
    bool ok = false;
    const int days = text.toInt(&ok);
    return ok ? days : kDefaultAlertDelayDays;
}

std::optional<qint64> daysLeft(const StockLot &lot, const QDateTime &now)
{
    // The stored form YYYY-MM-DD directly; any other through parseDateTime.
    if (lot.expiry.size() == 10) {
        const QByteArray latin = lot.expiry.toLatin1();
        const int key = dateKey(latin);
        if (key >= 0) {
            const QDate date(key / 10000, key / 100 % 100, key % 100);
            if (!date.isValid())
                return std::nullopt;
            return now.date().daysTo(date);
        }
    }
    const std::optional<QDateTime> expiry = parseDateTime(lot.expiry);
    if (!expiry)
        return std::nullopt;
    return now.date().daysTo(expiry->date());
}

QString expiryState(const StockLot &lot, const QDateTime &now, int delay)
{
    const std::optional<qint64> days = daysLeft(lot, now);
    if (!days)
        return QString();
    if (*days < 0)
        return kExpiryExpired.toString();
    if (*days > delay)
        return kExpiryValid.toString();
    return kExpirySoon.toString();
}

int countExpiryAlerts(AppDatabase &db)
{
    const QList<StockLot> lots = datedLotsInStock(db);
    const int delay = alertDelayDays(db);
    const QDateTime now = appNow();
    int count = 0;
    for (const StockLot &lot : lots) {
        if (expiryState(lot, now, delay) != kExpiryValid)
            ++count;
    }
    return count;
}

} // namespace inv
