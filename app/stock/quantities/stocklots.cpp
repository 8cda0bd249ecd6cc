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

// A lot's date or expiry: its key (lotcharging.h) and its text's slot.
struct LotText
{
    qint64 key = kOtherForm;
    std::uint32_t slot = 0;
};

// The texts of the dates, or of the expiries, of the lots: a slot for each
// run of equal keys in a row (a voucher's lines share one), made into text
// only when a record first asks for it; a text outside the usual form is
// kept as it was read. Slot 0 is "".
class KeyedTexts
{
public:
    using FromKey = QString (*)(qint64 key);
    explicit KeyedTexts(FromKey fromKey) : m_fromKey(fromKey)
    {
        m_slots.push_back(oddSlot(0));
        m_odd.push_back(QString());
        m_made.push_back(QString()); // 0: not made yet
    }

    LotText add(qint64 key, QAnyStringView text)
    {
        if (key < 0 && text.isEmpty())
            return {key, 0};
        if (key >= 0 && key == m_slots[m_last])
            return {key, m_last};
        m_last = std::uint32_t(m_slots.size());
        if (key >= 0) {
            m_slots.push_back(key);
        } else {
            m_slots.push_back(oddSlot(m_odd.size()));
            m_odd.push_back(text.toString());
        }
        return {key, m_last};
    }
    // The text of a slot outside the usual form.
    const QString &odd(std::uint32_t slot) const { return m_odd[std::size_t(-1 - m_slots[slot])]; }
    QString text(std::uint32_t slot)
    {
        if (m_slots[slot] < 0)
            return odd(slot);
        if (m_madeAt.size() < m_slots.size())
            m_madeAt.resize(m_slots.size(), 0);
        std::uint32_t &at = m_madeAt[slot];
        if (at == 0) {
            at = std::uint32_t(m_made.size());
            m_made.push_back(m_fromKey(m_slots[slot]));
        }
        return m_made[at];
    }

private:
    static qint64 oddSlot(std::size_t at) { return -1 - qint64(at); }

    FromKey m_fromKey;
    std::vector<qint64> m_slots; // the key, or -1 - the number of a kept text
    std::vector<QString> m_odd;  // the texts outside the usual form
    std::vector<QString> m_made;         // the texts made of the keys
    std::vector<std::uint32_t> m_madeAt; // by slot: its text in m_made, 0: none yet
    std::uint32_t m_last = 0;
};

// One lot as the charging order needs it.
struct LotFigures
{
    qint64 lineId = 0;
    qint64 dateKey = kOtherForm;
    double quantity = 0;
    double remaining = 0;
    int expiryKey = kNoExpiry;
    int group = 0;                 // the product's number
    std::uint32_t voucherNumber = 0; // in the voucher numbers' table (0: "")
    std::uint32_t dateSlot = 0;    // the date's text (KeyedTexts)
    std::uint32_t expirySlot = 0;  // the expiry's text
    bool hasLine = false;          // a purchase line, not the initial stock
};

// Voucher numbers, each run of equal numbers in a row (a voucher's lines)
// kept once.
class TextRuns
{
public:
    TextRuns() { m_texts.push_back(QString()); } // 0: ""

    std::uint32_t add(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return 0;
        if (m_last > 0 && std::size_t(bytes.size()) == m_lastBytes.size()
            && std::memcmp(bytes.data(), m_lastBytes.data(), m_lastBytes.size()) == 0)
            return m_last;
        m_lastBytes.assign(bytes.data(), std::size_t(bytes.size()));
        m_last = std::uint32_t(m_texts.size());
        m_texts.push_back(QString::fromUtf8(bytes));
        return m_last;
    }
    const QString &operator[](std::uint32_t index) const { return m_texts[index]; }

private:
    std::vector<QString> m_texts;
    std::string m_lastBytes;
    std::uint32_t m_last = 0;
};

struct ProductTexts
{
    QString code, name, unit;
};

// The one computation of the lots: products numbered (their group) in the
// order they are added, their lots read in, the write-offs naming a lot
// taken off it, then every product's lots put in charging order and its net
// exits charged (chargeFirstExpiringFirst). Dates and expiries are read as
// their keys; their texts are made when a record needs them.
class LotEngine
{
public:
    // Room for `lots` lots and purchase lines up to `lastLine`.
    void reserve(std::size_t lots, qint64 lastLine)
    {
        m_lots.reserve(lots);
        m_lotOfLine.reserve(lastLine + 1);
    }

    // --- Reading -----------------------------------------------------------
    int group(qint64 productId) const { return m_groups.find(productId); }
    int addProduct(qint64 productId)
    {
        const int group = int(m_productIds.size());
        m_groups.add(productId, group);
        m_productIds.push_back(productId);
        return group;
    }
    // With the code, name and unit its records show.
    int addProduct(qint64 productId, ProductTexts texts)
    {
        const int group = addProduct(productId);
        m_productTexts.resize(std::size_t(group));
        m_productTexts.push_back(std::move(texts));
        return group;
    }
    std::size_t productCount() const { return m_productIds.size(); }
    qint64 productId(const LotFigures &lot) const { return m_productIds[std::size_t(lot.group)]; }

    LotText date(QAnyStringView text) { return m_dates.add(dateKey(text), text); }
    LotText expiry(QAnyStringView text) { return m_expiries.add(expiryKey(text), text); }

    // A lot of product `group`, nothing charged to it yet; a purchase line
    // is found again by lotOfLine.
    void addLot(int group, std::optional<qint64> lineId, LotText date, LotText expiry, double quantity,
                QByteArrayView voucherNumber = {})
    {
        LotFigures lot;
        if (lineId) {
            lot.lineId = *lineId;
            lot.hasLine = true;
            m_lotOfLine.add(lot.lineId, int(m_lots.size()));
        }
        lot.group = group;
        lot.dateKey = date.key;
        lot.dateSlot = date.slot;
        lot.expiryKey = int(expiry.key);
        lot.expirySlot = expiry.slot;
        lot.quantity = quantity;
        lot.remaining = quantity;
        lot.voucherNumber = m_vouchers.add(voucherNumber);
        m_lots.push_back(lot);
    }
    std::size_t lotCount() const { return m_lots.size(); }
    // The lot of a purchase line, -1 when it has none.
    int lotOfLine(qint64 lineId) const { return m_lotOfLine.find(lineId); }
    // What is left of lot `at` after the store write-offs naming it.
    void writeOffNamed(int at, double writtenOff)
    {
        LotFigures &lot = m_lots[std::size_t(at)];
        lot.remaining = leftAfterNamedWriteOffs(lot.quantity, writtenOff);
    }

    // --- Charging ----------------------------------------------------------
    // The lots grouped by product (read order kept within a product), each
    // product's lots put in charging order and its net exits charged,
    // `exitsOf(group)` asked only for the products with lots. The lots are
    // then read product by product (lots, nearestOf).
    template <typename ExitsOf>
    void charge(ExitsOf exitsOf)
    {
        m_groupStart.assign(m_productIds.size() + 1, 0);
        for (const LotFigures &lot : m_lots)
            ++m_groupStart[std::size_t(lot.group) + 1];
        for (std::size_t g = 1; g < m_groupStart.size(); ++g)
            m_groupStart[g] += m_groupStart[g - 1];
        std::vector<LotFigures> grouped(m_lots.size());
        {
            std::vector<std::uint32_t> next(m_groupStart.begin(), m_groupStart.end() - 1);
            for (const LotFigures &lot : m_lots)
                grouped[next[std::size_t(lot.group)]++] = lot;
        }
        m_lots = std::move(grouped);
        const auto orderOf = [this](const LotFigures &lot) { return order(lot); };
        const auto remainingOf = [](LotFigures &lot) -> double & { return lot.remaining; };
        for (std::size_t g = 0; g + 1 < m_groupStart.size(); ++g) {
            const auto first = m_lots.begin() + std::ptrdiff_t(m_groupStart[g]);
            const auto last = m_lots.begin() + std::ptrdiff_t(m_groupStart[g + 1]);
            if (first != last)
                chargeFirstExpiringFirst(first, last, exitsOf(g), orderOf, remainingOf);
        }
    }

    // --- The charged lots ----------------------------------------------------
    const std::vector<LotFigures> &lots() const { return m_lots; }

    // A lot the expiry alerts show: with an expiry, something left in store.
    static bool datedInStore(const LotFigures &lot) { return lot.expiryKey != kNoExpiry && lot.remaining > 0; }
    // Whether a's expiry sorts before b's.
    bool expiresBefore(const LotFigures &a, const LotFigures &b)
    {
        if (a.expiryKey >= 0 && b.expiryKey >= 0)
            return a.expiryKey < b.expiryKey;
        return expiryText(a) < expiryText(b);
    }
    // Of product `group`'s lots, the one in store expiring first (the first
    // in charging order among equal expiries), or none.
    const LotFigures *nearestOf(std::size_t group)
    {
        const LotFigures *kept = nullptr;
        for (std::uint32_t at = m_groupStart[group]; at < m_groupStart[group + 1]; ++at) {
            const LotFigures &lot = m_lots[at];
            if (datedInStore(lot) && (!kept || expiresBefore(lot, *kept)))
                kept = &lot;
        }
        return kept;
    }

    QString expiryText(const LotFigures &lot) { return m_expiries.text(lot.expirySlot); }

    // The record of a lot; code, name and unit are those the lot's product
    // was added with ("" without).
    StockLot record(const LotFigures &figures)
    {
        StockLot lot;
        if (figures.hasLine)
            lot.lineId = figures.lineId;
        lot.productId = productId(figures);
        if (std::size_t(figures.group) < m_productTexts.size()) {
            const ProductTexts &product = m_productTexts[std::size_t(figures.group)];
            lot.code = product.code;
            lot.name = product.name;
            lot.unit = product.unit;
        }
        lot.voucherNumber = m_vouchers[figures.voucherNumber];
        lot.date = m_dates.text(figures.dateSlot);
        lot.expiry = m_expiries.text(figures.expirySlot);
        lot.quantity = figures.quantity;
        lot.remaining = figures.remaining;
        return lot;
    }

private:
    // Where a lot stands in the charging order.
    LotOrder order(const LotFigures &lot) const
    {
        LotOrder order;
        order.expiry = lot.expiryKey;
        if (lot.expiryKey == kOtherForm)
            order.expiryText = m_expiries.odd(lot.expirySlot);
        order.date = lot.dateKey;
        if (lot.dateKey == kOtherForm)
            order.dateText = m_dates.odd(lot.dateSlot);
        if (lot.hasLine)
            order.lineId = lot.lineId;
        return order;
    }

    std::vector<LotFigures> m_lots; // read order, then grouped by charge
    std::vector<std::uint32_t> m_groupStart; // a group's first lot once charged
    IdIndex m_groups;
    IdIndex m_lotOfLine;
    std::vector<qint64> m_productIds;        // by group
    std::vector<ProductTexts> m_productTexts; // by group, when added with them
    TextRuns m_vouchers;
    KeyedTexts m_dates{dateFromKey};
    KeyedTexts m_expiries{[](qint64 key) { return expiryFromKey(int(key)); }};
};

// The lots read by `lotsSql` (the columns of kLotsSql) with what remains of
// each after all movements, the net exits of their products read by
// `exitsSql` (the columns of kExitsSql, with :produit NULL when it has it).
void computeLots(AppDatabase &db, LotEngine &lots, QStringView lotsSql = kLotsSql, QStringView exitsSql = kExitsSql)
{
    const SqlParams noProduct{{QStringLiteral("produit"), QVariant()}};
    const bool exitsTakeProduct = exitsSql.contains(u":produit");

    // Room for every lot at once: growing these arrays row after row costs
    // more than reading the rows (each step copies them into fresh memory).
    // Lots are purchase lines and initial stocks, so the highest line id
    // plus the number of products bounds their number; the pages of what
    // is reserved and not filled are never touched.
    const qint64 lastLine = db.queryScalar(u"SELECT IFNULL(MAX(id), 0) FROM achats_details").value_or(QString()).toLongLong();
    const qint64 bound = lastLine + db.queryScalar(u"SELECT COUNT(*) FROM produits").value_or(QString()).toLongLong();
    lots.reserve(std::size_t(std::clamp<qint64>(bound, 0, kMaxReservedLots)), lastLine);

    // 1. The lots in read order; products numbered in order of first
    //    appearance.
    forEachRow(db, lotsSql, noProduct, [&](const RowCursor &row) {
        const qint64 productId = row.integer(1);
        int group = lots.group(productId);
        if (group < 0) {
            group = lots.addProduct(productId, {row.text(2).value_or(QString()), row.text(3).value_or(QString()),
                                                row.text(4).value_or(QString())});
        }
        lots.addLot(group, row.isNull(0) ? std::nullopt : std::optional<qint64>(row.integer(0)),
                    lots.date(utf8View(row.utf8(6))), lots.expiry(utf8View(row.utf8(7))), row.number(8),
                    row.utf8(5));
    });

    // 2. Net exits of each product with lots.
    std::vector<double> exits(lots.productCount(), 0.0);
    forEachRow(db, exitsSql, exitsTakeProduct ? noProduct : SqlParams{}, [&](const RowCursor &row) {
        const int group = lots.group(row.integer(0));
        if (group >= 0)
            exits[std::size_t(group)] = row.number(1);
    });

    // 3. Lot-named write-offs from the store, on their own lot only, within
    //    0 and the lot's quantity.
    forEachRow(db, kLotWriteOffsSql, {}, [&](const RowCursor &row) {
        if (row.isNull(0))
            return;
        const int at = lots.lotOfLine(row.integer(0));
        if (at >= 0)
            lots.writeOffNamed(at, row.number(1));
    });

    // 4. Each product's lots in charging order, its exits charged.
    lots.charge([&exits](std::size_t group) { return exits[group]; });
}

} // namespace

QList<StockLot> listStockLots(AppDatabase &db)
{
    LotEngine lots;
    computeLots(db, lots);
    // 5. Every lot, product after product.
    QList<StockLot> result;
    result.reserve(qsizetype(lots.lotCount()));
    for (const LotFigures &figures : lots.lots())
        result.append(lots.record(figures));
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
    LotEngine lots;
    computeLots(db, lots);
    QHash<qint64, StockLot> nearest;
    nearest.reserve(qsizetype(lots.productCount()));
    for (std::size_t g = 0; g < lots.productCount(); ++g) {
        if (const LotFigures *kept = lots.nearestOf(g))
            nearest.insert(lots.productId(*kept), lots.record(*kept));
    }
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
    LotEngine lots;
    lots.reserve(groupCount + 4096, 0);
    std::vector<qint64> productIds(groupCount);
    for (std::size_t g = 0; g < groupCount; ++g) {
        const TextRow &row = rows[qsizetype(g)];
        productIds[g] = cell(row, idColumn).toLongLong();
        lots.addProduct(productIds[g]);
        const QStringView expiry = cell(row, expiryColumn);
        if (expiry.isEmpty())
            continue;
        const double quantity = cellNumber(row, stockColumn);
        if (quantity > 0)
            lots.addLot(int(g), std::nullopt, lots.date(cell(row, createdColumn)), lots.expiry(expiry), quantity);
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
    std::vector<LotText> voucherDates;
    eachRow(kExpiryVoucherDatesSql, kProductVoucherDatesSql, [&](const RowCursor &row) {
        voucherIndex.add(row.integer(0), int(voucherDates.size()));
        voucherDates.push_back(lots.date(utf8View(row.utf8(1))));
    });
    eachRow(kExpiryLinesSql, kProductExpiryLinesSql, [&](const RowCursor &row) {
        const int group = lots.group(row.integer(1));
        if (group < 0)
            return;
        const QByteArrayView expiry = row.utf8(3);
        if (expiry.isEmpty())
            return;
        const int voucher = voucherIndex.find(row.integer(4));
        if (voucher < 0)
            return;
        lots.addLot(group, row.integer(0), voucherDates[std::size_t(voucher)], lots.expiry(utf8View(expiry)),
                    row.number(2));
    });

    // 3. The store write-offs in one pass: summed per lot for those naming
    //    a lot, per product for the others.
    std::vector<double> namedOnLot(lots.lotCount(), 0.0);
    std::vector<double> unnamed(groupCount, 0.0);
    std::vector<bool> hasNamed(groupCount, false);
    eachRow(kStoreWriteOffsSql, kProductStoreWriteOffsSql, [&](const RowCursor &row) {
        const int group = lots.group(row.integer(0));
        if (row.isNull(1)) {
            if (group >= 0)
                unnamed[std::size_t(group)] += row.number(2);
            return;
        }
        if (group >= 0)
            hasNamed[std::size_t(group)] = true;
        const int at = lots.lotOfLine(row.integer(1));
        if (at >= 0)
            namedOnLot[std::size_t(at)] += row.number(2);
    });
    //    Lot-named ones on their own lot only, within 0 and the lot's
    //    quantity.
    for (std::size_t at = 0; at < namedOnLot.size(); ++at) {
        if (namedOnLot[at] != 0)
            lots.writeOffNamed(int(at), namedOnLot[at]);
    }

    // 4. Each product's lots in charging order, its net exits charged, its
    //    nearest expiry kept. Net exits: hand-overs − returns + store
    //    write-offs not naming a lot, which are all the store write-offs of
    //    the row unless the product has write-offs naming a lot (the sum
    //    above then).
    lots.charge([&](std::size_t g) {
        const TextRow &row = rows[qsizetype(g)];
        return cellNumber(row, handOversColumn) - cellNumber(row, returnsColumn)
               + (hasNamed[g] ? unnamed[g] : cellNumber(row, writeOffsColumn));
    });
    nearest.reserve(qsizetype(groupCount));
    for (std::size_t g = 0; g < groupCount; ++g) {
        if (const LotFigures *kept = lots.nearestOf(g))
            nearest.insert(lots.productId(*kept), lots.record(*kept));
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
    LotEngine lots;
    computeLots(db, lots, kDatedLotsSql, kDatedExitsSql);
    std::vector<const LotFigures *> kept;
    kept.reserve(lots.lotCount());
    for (const LotFigures &figures : lots.lots()) {
        if (LotEngine::datedInStore(figures))
            kept.push_back(&figures);
    }
    std::sort(kept.begin(), kept.end(), [&lots](const LotFigures *a, const LotFigures *b) {
        if (lots.expiresBefore(*a, *b))
            return true;
        if (lots.expiresBefore(*b, *a))
            return false;
        if (a->group != b->group)
            return lots.productId(*a) < lots.productId(*b);
        if (a->hasLine != b->hasLine)
            return !a->hasLine;
        return a->lineId < b->lineId;
    });
    QList<StockLot> dated;
    dated.reserve(qsizetype(kept.size()));
    for (const LotFigures *figures : kept)
        dated.append(lots.record(*figures));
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
    LotEngine lots;
    computeLots(db, lots, kDatedLotsSql, kDatedExitsSql);
    const int delay = alertDelayDays(db);
    const QDateTime now = appNow();
    int count = 0;
    StockLot lot;
    for (const LotFigures &figures : lots.lots()) {
        if (!LotEngine::datedInStore(figures))
            continue;
        lot.expiry = lots.expiryText(figures);
        if (expiryState(lot, now, delay) != kExpiryValid)
            ++count;
    }
    return count;
}

} // namespace inv
