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

// The number yyyymmddhhmmss of a "YYYY-MM-DD HH:MM:SS" text, or -1 for any
// other text.
qint64 timestampKey(QByteArrayView text)
{
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return -1;
    const int day = dateKey(text.first(10));
    if (day < 0)
        return -1;
    qint64 key = day;
    for (int i : {11, 12, 14, 15, 17, 18}) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        key = key * 10 + (c - '0');
    }
    return key;
}

// No expiry at all (dateKey gives -1 for a text that is not YYYY-MM-DD).
constexpr int kNoExpiry = -2;

// What the charging order needs of a lot, in read order.
struct LotFigures
{
    qint64 lineId = 0;
    qint64 productId = 0;
    qint64 dateKey = -1;   // timestampKey of the date
    double quantity = 0;
    double remaining = 0;
    int expiryKey = kNoExpiry; // dateKey of the expiry, kNoExpiry without one
    int group = 0;             // the product's number
    std::uint32_t read = 0;    // position in read order
    bool hasLine = false;
};

// A lot's texts, as numbers in the tables of distinct texts.
struct LotTexts
{
    std::uint32_t voucherNumber = 0;
    std::uint32_t date = 0;
    std::uint32_t expiry = 0;
};

// Distinct texts, each kept once: a run of equal texts in a row (a voucher's
// number and date on its lines) or, for YYYY-MM-DD dates, any repetition.
class TextTable
{
public:
    TextTable() { m_texts.push_back(QString()); } // 0: ""

    std::uint32_t add(QByteArrayView bytes, bool dates)
    {
        if (bytes.isEmpty())
            return 0;
        if (m_last > 0 && std::size_t(bytes.size()) == m_lastBytes.size()
            && std::memcmp(bytes.data(), m_lastBytes.data(), m_lastBytes.size()) == 0)
            return m_last;
        m_lastBytes.assign(bytes.data(), std::size_t(bytes.size()));
        const int key = dates ? dateKey(bytes) : -1;
        if (key >= 0) {
            const auto found = m_byDate.constFind(key);
            if (found != m_byDate.constEnd())
                return m_last = *found;
        }
        m_last = std::uint32_t(m_texts.size());
        m_texts.push_back(QString::fromUtf8(bytes));
        if (key >= 0)
            m_byDate.insert(key, m_last);
        return m_last;
    }
    const QString &operator[](std::uint32_t index) const { return m_texts[index]; }

private:
    std::vector<QString> m_texts;
    QHash<int, std::uint32_t> m_byDate;
    std::string m_lastBytes;
    std::uint32_t m_last = 0;
};

struct LotTextTables
{
    TextTable vouchers, dates, expiries;
};

struct ProductTexts
{
    QString code, name, unit;
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Lots with an expiry first; then by expiry text, then by date text (both
// sort as dates). Compares the keys when both texts have the usual form,
// the texts otherwise. 0 when equal.
int compareForCharging(const LotFigures &a, const LotFigures &b, const std::vector<LotTexts> &texts,
                       const LotTextTables &tables)
{
    const bool aDated = a.expiryKey != kNoExpiry;
    const bool bDated = b.expiryKey != kNoExpiry;
    if (aDated != bDated)
        return aDated ? -1 : 1;
    if (aDated) {
        if (a.expiryKey >= 0 && b.expiryKey >= 0) {
            if (a.expiryKey != b.expiryKey)
                return a.expiryKey < b.expiryKey ? -1 : 1;
        } else if (const int c = QString::compare(tables.expiries[texts[a.read].expiry],
                                                  tables.expiries[texts[b.read].expiry])) {
            return sign(c);
        }
    }
    if (a.dateKey >= 0 && b.dateKey >= 0)
        return a.dateKey == b.dateKey ? 0 : (a.dateKey < b.dateKey ? -1 : 1);
    return sign(QString::compare(tables.dates[texts[a.read].date], tables.dates[texts[b.read].date]));
}

} // namespace

namespace {

// The lots of every product with what remains of each (steps 1 to 4), in
// the order listStockLots returns them, before they become StockLot records.
struct LotComputation
{
    std::vector<LotFigures> grouped; // product after product, charging order
    std::vector<LotTexts> texts;     // by read position
    std::vector<ProductTexts> groupTexts;
    LotTextTables tables;

    StockLot lot(const LotFigures &figure) const
    {
        StockLot lot;
        if (figure.hasLine)
            lot.lineId = figure.lineId;
        lot.productId = figure.productId;
        const ProductTexts &product = groupTexts[std::size_t(figure.group)];
        lot.code = product.code;
        lot.name = product.name;
        lot.unit = product.unit;
        const LotTexts &own = texts[figure.read];
        lot.voucherNumber = tables.vouchers[own.voucherNumber];
        lot.date = tables.dates[own.date];
        lot.expiry = tables.expiries[own.expiry];
        lot.quantity = figure.quantity;
        lot.remaining = figure.remaining;
        return lot;
    }
    bool hasExpiry(const LotFigures &figure) const { return figure.expiryKey != kNoExpiry; }
    // Whether a's expiry text sorts before b's.
    bool expiresBefore(const LotFigures &a, const LotFigures &b) const
    {
        if (a.expiryKey >= 0 && b.expiryKey >= 0)
            return a.expiryKey < b.expiryKey;
        return tables.expiries[texts[a.read].expiry] < tables.expiries[texts[b.read].expiry];
    }
};

LotComputation computeLots(AppDatabase &db)
{
    const SqlParams noProduct{{QStringLiteral("produit"), QVariant()}};
    LotComputation out;

    // 1. The lots in read order: figures and sort keys in a compact array,
    //    texts beside it; products numbered (their group) in order of first
    //    appearance.
    std::vector<LotFigures> figures;
    std::vector<LotTexts> &texts = out.texts;
    IdIndex groups;
    IdIndex lotOfLine;
    std::vector<ProductTexts> &groupTexts = out.groupTexts;
    LotTextTables &tables = out.tables;

    forEachRow(db, kLotsSql, noProduct, [&](const RowCursor &row) {
        LotFigures lot;
        lot.read = std::uint32_t(figures.size());
        if (!row.isNull(0)) {
            lot.lineId = row.integer(0);
            lot.hasLine = true;
            lotOfLine.add(lot.lineId, int(lot.read));
        }
        lot.productId = row.integer(1);
        int group = groups.find(lot.productId);
        if (group < 0) {
            group = int(groupTexts.size());
            groups.add(lot.productId, group);
            groupTexts.push_back({row.text(2).value_or(QString()), row.text(3).value_or(QString()),
                                  row.text(4).value_or(QString())});
        }
        lot.group = group;
        const QByteArrayView date = row.utf8(6);
        const QByteArrayView expiry = row.utf8(7);
        lot.dateKey = timestampKey(date);
        lot.expiryKey = expiry.isEmpty() ? kNoExpiry : dateKey(expiry);
        lot.quantity = row.number(8);
        lot.remaining = lot.quantity;
        figures.push_back(lot);
        texts.push_back({tables.vouchers.add(row.utf8(5), false), tables.dates.add(date, true),
                         tables.expiries.add(expiry, true)});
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
        LotFigures &lot = figures[std::size_t(at)];
        lot.remaining = std::clamp(lot.remaining - row.number(1), 0.0, std::max(lot.quantity, 0.0));
    });

    // 4. The lots grouped by product (read order kept within a product),
    //    each product's lots put in charging order and its exits charged.
    const std::size_t count = figures.size();
    std::vector<std::uint32_t> groupStart(groupTexts.size() + 1, 0);
    for (const LotFigures &lot : figures)
        ++groupStart[std::size_t(lot.group) + 1];
    for (std::size_t g = 1; g < groupStart.size(); ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<LotFigures> &grouped = out.grouped;
    grouped.resize(count);
    {
        std::vector<std::uint32_t> next(groupStart.begin(), groupStart.end() - 1);
        for (const LotFigures &lot : figures)
            grouped[next[std::size_t(lot.group)]++] = lot;
    }
    const auto before = [&texts, &tables](const LotFigures &a, const LotFigures &b) {
        const int order = compareForCharging(a, b, texts, tables);
        return order != 0 ? order < 0 : a.read < b.read;
    };
    for (std::size_t g = 0; g + 1 < groupStart.size(); ++g) {
        const auto first = grouped.begin() + std::ptrdiff_t(groupStart[g]);
        const auto last = grouped.begin() + std::ptrdiff_t(groupStart[g + 1]);
        std::sort(first, last, before);
        double left = exits[g];
        for (auto lot = first; lot != last && left > 0; ++lot) {
            const double taken = std::min(left, lot->remaining);
            if (taken <= 0)
                continue;
            lot->remaining -= taken;
            left -= taken;
        }
    }

    return out;
}

} // namespace

QList<StockLot> listStockLots(AppDatabase &db)
{
    const LotComputation lots = computeLots(db);
    // 5. Every lot, product after product.
    QList<StockLot> result;
    result.reserve(qsizetype(lots.grouped.size()));
    for (const LotFigures &figure : lots.grouped)
        result.append(lots.lot(figure));
    return result;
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
    // The same walk as over listStockLots, making records of the kept lots only.
    const LotComputation lots = computeLots(db);
    QHash<qint64, const LotFigures *> kept;
    for (const LotFigures &figure : lots.grouped) {
        if (!lots.hasExpiry(figure) || !(figure.remaining > 0))
            continue;
        const LotFigures *&first = kept[figure.productId];
        if (!first || lots.expiresBefore(figure, *first))
            first = &figure;
    }
    QHash<qint64, StockLot> nearest;
    nearest.reserve(kept.size());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        nearest.insert(it.key(), lots.lot(*it.value()));
    return nearest;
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
    // As over listStockLots, making records of the dated lots in store only.
    const LotComputation lots = computeLots(db);
    QList<StockLot> dated;
    for (const LotFigures &figure : lots.grouped) {
        if (lots.hasExpiry(figure) && figure.remaining > 0)
            dated.append(lots.lot(figure));
    }
    return datedLotsInStock(dated);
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
