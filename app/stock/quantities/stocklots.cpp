#include "stock/quantities/stocklots.h"

#include "core/formatting.h"
#include "data/rowstream.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/lotcharging.h"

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

// Step 2: net exits not tied to a lot (write-offs from an office are not
// exits of the store: their goods left it with the hand-over).
const QString kExitsSql = QStringLiteral("SELECT p.id, ") + handOversSum(u"p.id") + QStringLiteral(" - ")
                          + returnsSum(u"p.id") + QStringLiteral("\n       + ")
                          + storeWriteOffsSum(u"p.id", true)
                          + QStringLiteral(" AS sorties\n  FROM produits p WHERE :produit IS NULL OR p.id = :produit");

// Step 3: write-offs from the store that name a lot.
const QStringView kLotWriteOffsSql =
    u"SELECT id_achats_details AS lot, SUM(quantite) AS q FROM reformes_details WHERE id_achats_details IS NOT NULL AND id_bureau IS NULL GROUP BY id_achats_details";

// The lots with an expiry, in the columns of kLotsSql. "> ''" keeps the
// texts that are not empty (NULL and '' are no expiry); the purchase lines
// are read in one pass over their table ("+" keeps SQLite from going
// through the expiry's index, a lookup for every dated line).
const QStringView kDatedLotsSql =
    u"SELECT NULL AS id_ligne, p.id AS id_produit, p.code, p.nom, COALESCE(u.nom, '') AS unite, '' AS num_bon,\n"
    u"       p.created_at AS date, p.peremption_stock_initial AS peremption, p.stock_initial AS quantite\n"
    u"  FROM produits p LEFT JOIN unites u ON u.id = p.id_unite\n"
    u" WHERE p.stock_initial > 0 AND p.peremption_stock_initial > ''\n"
    u"UNION ALL\n"
    u"SELECT ad.id, p.id, p.code, p.nom, COALESCE(u.nom, ''), a.num_achat, a.`date`, ad.date_peremption, ad.quantite\n"
    u"  FROM achats_details ad JOIN achats a ON a.id = ad.id_achat JOIN produits p ON p.id = ad.id_produit\n"
    u"  LEFT JOIN unites u ON u.id = p.id_unite\n"
    u" WHERE +ad.date_peremption > ''";

// The net exits of kExitsSql for the products that have a lot with an
// expiry (those of kDatedLotsSql) only: the others have no lot to charge.
// The products of the dated lines are gathered once, in one pass over their
// table (a look at each product's lines would read every line through the
// product's index).
const QString kDatedExitsSql =
    QStringLiteral("SELECT p.id, ") + handOversSum(u"p.id") + QStringLiteral(" - ") + returnsSum(u"p.id")
    + QStringLiteral("\n       + ") + storeWriteOffsSum(u"p.id", true)
    + QStringLiteral(" AS sorties\n  FROM produits p\n"
                     " WHERE (p.stock_initial > 0 AND p.peremption_stock_initial > '')\n"
                     "    OR p.id IN (SELECT ad.id_produit FROM achats_details ad WHERE +ad.date_peremption > '')");

namespace {

// Bytes read from a row, as the UTF-8 text they are.
QUtf8StringView utf8View(QByteArrayView bytes)
{
    return QUtf8StringView(bytes.data(), bytes.size());
}

// Id -> number (a product's group, a purchase line's lot): a plain table
// for the usual small ids, a hash for the others.
// Lots reserved at most before reading them (a bound far above any real
// store keeps a damaged id from asking for all memory).
constexpr qint64 kMaxReservedLots = qint64(1) << 22;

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
    // Room for the ids below `limit`, made at once.
    void reserve(qint64 limit) { m_dense.reserve(std::size_t(std::clamp<qint64>(limit, 0, kDenseLimit))); }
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

// What the charging order needs of a lot, in read order.
struct LotFigures
{
    qint64 lineId = 0;
    qint64 productId = 0;
    qint64 dateKey = kOtherForm; // of the date
    double quantity = 0;
    double remaining = 0;
    int expiryKey = kNoExpiry; // of the expiry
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
        const int key = dates ? expiryKey(utf8View(bytes)) : kOtherForm;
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
    // A lot the expiry alerts show: with an expiry, something left in store.
    bool datedInStore(const LotFigures &figure) const { return hasExpiry(figure) && figure.remaining > 0; }
    // Whether a's expiry text sorts before b's.
    bool expiresBefore(const LotFigures &a, const LotFigures &b) const
    {
        if (a.expiryKey >= 0 && b.expiryKey >= 0)
            return a.expiryKey < b.expiryKey;
        return tables.expiries[texts[a.read].expiry] < tables.expiries[texts[b.read].expiry];
    }
};

// The lots read by `lotsSql` (the columns of kLotsSql) with what remains of
// each after all movements, the net exits of their products read by
// `exitsSql` (the columns of kExitsSql, with :produit NULL when it has it).
LotComputation computeLots(AppDatabase &db, QStringView lotsSql = kLotsSql, QStringView exitsSql = kExitsSql)
{
    const SqlParams noProduct{{QStringLiteral("produit"), QVariant()}};
    const bool exitsTakeProduct = exitsSql.contains(u":produit");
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

    // Room for every lot at once: growing these arrays row after row costs
    // more than reading the rows (each step copies them into fresh memory).
    // Lots are purchase lines and initial stocks, so the highest line id
    // plus the number of products bounds their number; the pages of what
    // is reserved and not filled are never touched.
    const qint64 lastLine = db.queryScalar(u"SELECT IFNULL(MAX(id), 0) FROM achats_details").value_or(QString()).toLongLong();
    const qint64 bound = lastLine + db.queryScalar(u"SELECT COUNT(*) FROM produits").value_or(QString()).toLongLong();
    const auto room = std::size_t(std::clamp<qint64>(bound, 0, kMaxReservedLots));
    figures.reserve(room);
    texts.reserve(room);
    lotOfLine.reserve(lastLine + 1);

    forEachRow(db, lotsSql, noProduct, [&](const RowCursor &row) {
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
        lot.dateKey = dateKey(utf8View(date));
        lot.expiryKey = expiryKey(utf8View(expiry));
        lot.quantity = row.number(8);
        lot.remaining = lot.quantity;
        figures.push_back(lot);
        texts.push_back({tables.vouchers.add(row.utf8(5), false), tables.dates.add(date, true),
                         tables.expiries.add(expiry, true)});
    });

    // 2. Net exits of each product with lots.
    std::vector<double> exits(groupTexts.size(), 0.0);
    forEachRow(db, exitsSql, exitsTakeProduct ? noProduct : SqlParams{}, [&](const RowCursor &row) {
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
        lot.remaining = leftAfterNamedWriteOffs(lot.quantity, row.number(1));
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
    const auto orderOf = [&texts, &tables](const LotFigures &lot) {
        LotOrder order;
        order.expiry = lot.expiryKey;
        if (lot.expiryKey == kOtherForm)
            order.expiryText = tables.expiries[texts[lot.read].expiry];
        order.date = lot.dateKey;
        if (lot.dateKey == kOtherForm)
            order.dateText = tables.dates[texts[lot.read].date];
        if (lot.hasLine)
            order.lineId = lot.lineId;
        return order;
    };
    const auto remainingOf = [](LotFigures &lot) -> double & { return lot.remaining; };
    for (std::size_t g = 0; g + 1 < groupStart.size(); ++g) {
        chargeFirstExpiringFirst(grouped.begin() + std::ptrdiff_t(groupStart[g]),
                                 grouped.begin() + std::ptrdiff_t(groupStart[g + 1]), exits[g], orderOf,
                                 remainingOf);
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

// --- The nearest expiry from the rows of the products load ------------------

// The purchase vouchers' dates, then the purchase lines with an expiry as
// the expiry needs them (a line's date is its voucher's).
const QStringView kExpiryVoucherDatesSql = u"SELECT id, `date` FROM achats";
const QStringView kExpiryLinesSql =
    u"SELECT id, id_produit, quantite, date_peremption, id_achat FROM achats_details WHERE date_peremption IS NOT NULL";

// Every write-off from the store: product, lot named (or NULL), quantity.
const QStringView kStoreWriteOffsSql =
    u"SELECT id_produit, id_achats_details, quantite FROM reformes_details WHERE id_bureau IS NULL";

namespace {

// The same three reads for one product, through its indexes, in the order
// of the whole tables' walks: a first screen of products reads its few
// products' lots without walking every line.
constexpr QStringView kProductVoucherDatesSql =
    u"SELECT DISTINCT a.id, a.`date` FROM achats_details ad JOIN achats a ON a.id = ad.id_achat "
    u"WHERE ad.id_produit = :produit AND ad.date_peremption IS NOT NULL";
constexpr QStringView kProductExpiryLinesSql =
    u"SELECT id, id_produit, quantite, date_peremption, id_achat FROM achats_details "
    u"WHERE id_produit = :produit AND date_peremption IS NOT NULL ORDER BY id";
constexpr QStringView kProductStoreWriteOffsSql =
    u"SELECT id_produit, id_achats_details, quantite FROM reformes_details "
    u"WHERE id_produit = :produit AND id_bureau IS NULL ORDER BY id";

// Up to this many products, their lots are read product by product.
constexpr std::size_t kFewProducts = 200;

} // namespace

namespace {

// One lot with an expiry as the charging order needs it.
struct ExpiryLot
{
    qint64 lineId = 0; // for a purchase line
    qint64 dateKey = kOtherForm; // of the date
    double quantity = 0;
    double remaining = 0;
    int expiryKey = kNoExpiry; // of the expiry
    int group = 0;             // the product's row
    std::uint32_t oddDate = 0;   // the date's text when not usual (index in the odd texts, 0: none)
    std::uint32_t oddExpiry = 0; // the same for the expiry
    bool line = false;           // a purchase line, not the initial stock
};

// The lots of the products of a load, with the few texts that are not in
// the usual date forms.
class ExpiryLots
{
public:
    ExpiryLots() { m_odd.push_back(QString()); }

    std::vector<ExpiryLot> lots;

    // Keys of a date and an expiry read as bytes (UTF-8) or as text.
    void setDate(ExpiryLot &lot, QByteArrayView bytes) { setDate(lot, QAnyStringView(utf8View(bytes))); }
    void setDate(ExpiryLot &lot, QAnyStringView text)
    {
        lot.dateKey = dateKey(text);
        if (lot.dateKey == kOtherForm && !text.isEmpty())
            lot.oddDate = keep(text);
    }
    void setExpiry(ExpiryLot &lot, QByteArrayView bytes) { setExpiry(lot, QAnyStringView(utf8View(bytes))); }
    void setExpiry(ExpiryLot &lot, QAnyStringView text)
    {
        lot.expiryKey = expiryKey(text);
        if (lot.expiryKey == kOtherForm)
            lot.oddExpiry = keep(text);
    }

    QString date(const ExpiryLot &lot) const
    {
        return lot.dateKey >= 0 ? dateFromKey(lot.dateKey) : m_odd[lot.oddDate];
    }
    QString expiry(const ExpiryLot &lot) const
    {
        if (lot.expiryKey == kNoExpiry)
            return QString();
        return lot.expiryKey >= 0 ? expiryFromKey(lot.expiryKey) : m_odd[lot.oddExpiry];
    }

    // Where lot `at` stands in the charging order.
    LotOrder order(std::uint32_t at) const
    {
        const ExpiryLot &lot = lots[at];
        LotOrder order;
        order.expiry = lot.expiryKey;
        if (lot.expiryKey == kOtherForm)
            order.expiryText = m_odd[lot.oddExpiry];
        order.date = lot.dateKey;
        if (lot.dateKey == kOtherForm)
            order.dateText = m_odd[lot.oddDate];
        if (lot.line)
            order.lineId = lot.lineId;
        return order;
    }
    // Whether a's expiry sorts before b's.
    bool expiresBefore(const ExpiryLot &a, const ExpiryLot &b) const
    {
        if (a.expiryKey >= 0 && b.expiryKey >= 0)
            return a.expiryKey < b.expiryKey;
        return expiry(a) < expiry(b);
    }

private:
    std::uint32_t keep(QAnyStringView text)
    {
        m_odd.push_back(text.toString());
        return std::uint32_t(m_odd.size() - 1);
    }

    std::vector<QString> m_odd; // 0: ""
};

// The position of a column in rows of one statement, -1 when absent.
qsizetype columnIndex(const TextRow &row, QStringView name)
{
    const QStringList &columns = row.columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i) == name)
            return i;
    }
    return -1;
}

QStringView cell(const TextRow &row, qsizetype column)
{
    if (column < 0)
        return {};
    const std::optional<QString> &value = row.values().at(column);
    return value ? QStringView(*value) : QStringView();
}

double cellNumber(const TextRow &row, qsizetype column)
{
    if (column < 0)
        return 0.0;
    return toNumber(row.values().at(column));
}

} // namespace

QHash<qint64, StockLot> nearestExpiryFromRows(AppDatabase &db, const TextRows &rows)
{
    QHash<qint64, StockLot> nearest;
    if (rows.isEmpty())
        return nearest;
    const TextRow &first = rows.first();
    const qsizetype idColumn = columnIndex(first, u"id");
    const qsizetype stockColumn = columnIndex(first, u"stock_initial");
    const qsizetype expiryColumn = columnIndex(first, u"peremption_stock_initial");
    const qsizetype createdColumn = columnIndex(first, u"created_at");
    const qsizetype handOversColumn = columnIndex(first, u"decharges");
    const qsizetype returnsColumn = columnIndex(first, u"retours");
    const qsizetype writeOffsColumn = columnIndex(first, u"reformes");

    // Lots without an expiry are charged after every lot with one: they
    // change no nearest expiry and are left out. So is a lot with nothing
    // in it (nothing is charged to it).
    // 1. The products (groups, in row order) and their initial-stock lots.
    const std::size_t groupCount = std::size_t(rows.size());
    std::vector<qint64> productIds(groupCount);
    IdIndex groups;
    ExpiryLots lots;
    lots.lots.reserve(groupCount + 4096);
    for (std::size_t g = 0; g < groupCount; ++g) {
        const TextRow &row = rows[qsizetype(g)];
        productIds[g] = cell(row, idColumn).toLongLong();
        groups.add(productIds[g], int(g));
        const QStringView expiry = cell(row, expiryColumn);
        if (expiry.isEmpty())
            continue;
        const double quantity = cellNumber(row, stockColumn);
        if (!(quantity > 0))
            continue;
        ExpiryLot lot;
        lot.group = int(g);
        lot.quantity = quantity;
        lot.remaining = quantity;
        lots.setDate(lot, cell(row, createdColumn));
        lots.setExpiry(lot, expiry);
        lots.lots.push_back(lot);
    }

    // A few products' lots are read product by product, in row order; many
    // products' in one pass over each table.
    const auto eachRow = [&](QStringView every, QStringView ofProduct,
                             const std::function<void(const RowCursor &row)> &onRow) {
        if (groupCount > kFewProducts) {
            forEachRow(db, every, {}, onRow);
            return;
        }
        for (const qint64 product : productIds)
            forEachRow(db, ofProduct, {{QStringLiteral("produit"), product}}, onRow);
    };

    // 2. The purchase lines of these products with an expiry, each dated by
    //    its voucher (a line without its voucher is no lot).
    IdIndex voucherIndex;
    std::vector<ExpiryLot> voucherDates;
    eachRow(kExpiryVoucherDatesSql, kProductVoucherDatesSql, [&](const RowCursor &row) {
        ExpiryLot dated;
        lots.setDate(dated, row.utf8(1));
        voucherIndex.add(row.integer(0), int(voucherDates.size()));
        voucherDates.push_back(dated);
    });
    IdIndex lotOfLine;
    eachRow(kExpiryLinesSql, kProductExpiryLinesSql, [&](const RowCursor &row) {
        const int group = groups.find(row.integer(1));
        if (group < 0)
            return;
        const QByteArrayView expiry = row.utf8(3);
        if (expiry.isEmpty())
            return;
        const int voucher = voucherIndex.find(row.integer(4));
        if (voucher < 0)
            return;
        ExpiryLot lot;
        lot.line = true;
        lot.lineId = row.integer(0);
        lot.group = group;
        lot.quantity = row.number(2);
        lot.remaining = lot.quantity;
        lot.dateKey = voucherDates[std::size_t(voucher)].dateKey;
        lot.oddDate = voucherDates[std::size_t(voucher)].oddDate;
        lots.setExpiry(lot, expiry);
        lotOfLine.add(lot.lineId, int(lots.lots.size()));
        lots.lots.push_back(lot);
    });

    // 3. The store write-offs in one pass: summed per lot for those naming
    //    a lot, per product for the others.
    std::vector<double> namedOnLot(lots.lots.size(), 0.0);
    std::vector<double> unnamed(groupCount, 0.0);
    std::vector<bool> hasNamed(groupCount, false);
    eachRow(kStoreWriteOffsSql, kProductStoreWriteOffsSql, [&](const RowCursor &row) {
        const int group = groups.find(row.integer(0));
        if (row.isNull(1)) {
            if (group >= 0)
                unnamed[std::size_t(group)] += row.number(2);
            return;
        }
        if (group >= 0)
            hasNamed[std::size_t(group)] = true;
        const int at = lotOfLine.find(row.integer(1));
        if (at >= 0)
            namedOnLot[std::size_t(at)] += row.number(2);
    });
    //    Lot-named ones on their own lot only, within 0 and the lot's
    //    quantity.
    for (std::size_t at = 0; at < lots.lots.size(); ++at) {
        ExpiryLot &lot = lots.lots[at];
        if (lot.line)
            lot.remaining = leftAfterNamedWriteOffs(lot.quantity, namedOnLot[at]);
    }

    // 4. Lot indices grouped by product, each product's lots put in charging
    //    order, its net exits charged, its nearest expiry kept. Net exits:
    //    hand-overs − returns + store write-offs not naming a lot, which are
    //    all the store write-offs of the row unless the product has
    //    write-offs naming a lot (the sum above then).
    const std::size_t count = lots.lots.size();
    std::vector<std::uint32_t> groupStart(groupCount + 1, 0);
    for (const ExpiryLot &lot : lots.lots)
        ++groupStart[std::size_t(lot.group) + 1];
    for (std::size_t g = 1; g < groupStart.size(); ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<std::uint32_t> order(count);
    {
        std::vector<std::uint32_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t i = 0; i < count; ++i)
            order[next[std::size_t(lots.lots[i].group)]++] = std::uint32_t(i);
    }
    const auto orderOf = [&lots](std::uint32_t at) { return lots.order(at); };
    const auto remainingOf = [&lots](std::uint32_t at) -> double & { return lots.lots[at].remaining; };
    nearest.reserve(qsizetype(groupCount));
    for (std::size_t g = 0; g < groupCount; ++g) {
        const auto begin = order.begin() + std::ptrdiff_t(groupStart[g]);
        const auto end = order.begin() + std::ptrdiff_t(groupStart[g + 1]);
        if (begin == end)
            continue;
        const TextRow &row = rows[qsizetype(g)];
        const double exits = cellNumber(row, handOversColumn) - cellNumber(row, returnsColumn)
                             + (hasNamed[g] ? unnamed[g] : cellNumber(row, writeOffsColumn));
        chargeFirstExpiringFirst(begin, end, exits, orderOf, remainingOf);
        const ExpiryLot *kept = nullptr;
        for (auto at = begin; at != end; ++at) {
            const ExpiryLot &lot = lots.lots[*at];
            if (lot.remaining > 0 && (!kept || lots.expiresBefore(lot, *kept)))
                kept = &lot;
        }
        if (!kept)
            continue;
        StockLot out;
        if (kept->line)
            out.lineId = kept->lineId;
        out.productId = productIds[g];
        out.date = lots.date(*kept);
        out.expiry = lots.expiry(*kept);
        out.quantity = kept->quantity;
        out.remaining = kept->remaining;
        nearest.insert(out.productId, std::move(out));
    }
    return nearest;
}

QList<StockLot> datedLotsInStock(const QList<StockLot> &lots)
{
    QList<StockLot> dated;
    for (const StockLot &lot : lots) {
        if (!lot.expiry.isEmpty() && lot.remaining > 0)
            dated.append(lot);
    }
    // Lots with the same expiry by product, the initial stock first, then
    // by purchase line: the same order whatever order they were read in.
    std::sort(dated.begin(), dated.end(), [](const StockLot &a, const StockLot &b) {
        if (const int c = a.expiry.compare(b.expiry))
            return c < 0;
        if (a.productId != b.productId)
            return a.productId < b.productId;
        if (a.lineId.has_value() != b.lineId.has_value())
            return !a.lineId.has_value();
        return a.lineId.value_or(0) < b.lineId.value_or(0);
    });
    return dated;
}

QList<StockLot> datedLotsInStock(AppDatabase &db)
{
    // As over listStockLots, reading the dated lots only (the lots without
    // expiry are charged after them and change none of them) and the exits
    // of their products, then putting those still in store in the order of
    // datedLotsInStock(lots) by their keys before making their records.
    const LotComputation lots = computeLots(db, kDatedLotsSql, kDatedExitsSql);
    std::vector<const LotFigures *> kept;
    kept.reserve(lots.grouped.size());
    for (const LotFigures &figure : lots.grouped) {
        if (lots.datedInStore(figure))
            kept.push_back(&figure);
    }
    std::sort(kept.begin(), kept.end(), [&lots](const LotFigures *a, const LotFigures *b) {
        if (lots.expiresBefore(*a, *b))
            return true;
        if (lots.expiresBefore(*b, *a))
            return false;
        if (a->productId != b->productId)
            return a->productId < b->productId;
        if (a->hasLine != b->hasLine)
            return !a->hasLine;
        return a->lineId < b->lineId;
    });
    QList<StockLot> dated;
    dated.reserve(qsizetype(kept.size()));
    for (const LotFigures *figure : kept)
        dated.append(lots.lot(*figure));
    return dated;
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
        const int key = expiryKey(lot.expiry);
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
    // Texts over the constants' own storage: no copy for each product.
    const auto text = [](QStringView state) { return QString::fromRawData(state.data(), state.size()); };
    if (*days < 0)
        return text(kExpiryExpired);
    if (*days > delay)
        return text(kExpiryValid);
    return text(kExpirySoon);
}

int countExpiryAlerts(AppDatabase &db)
{
    // The lots of datedLotsInStock, counted without putting them in order
    // or making their records: only the expiry counts.
    const LotComputation lots = computeLots(db, kDatedLotsSql, kDatedExitsSql);
    const int delay = alertDelayDays(db);
    const QDateTime now = appNow();
    int count = 0;
    StockLot lot;
    for (const LotFigures &figure : lots.grouped) {
        if (!lots.datedInStore(figure))
            continue;
        lot.expiry = lots.tables.expiries[lots.texts[figure.read].expiry];
        if (expiryState(lot, now, delay) != kExpiryValid)
            ++count;
    }
    return count;
}

} // namespace inv
