/*
 * Fills a new SQLite inventory file with simulated data drawn from a seeded engine.
 * generateDataSet opens the file and a transaction, then Generator writes reference data,
 * products, dated vouchers and the last inventory numbers, in that order, since each step uses row
 * ids kept by the earlier ones. An in-memory store (lots, balances, office holdings, numbered
 * units) is updated beside each inserted line, so later draws take only what is there. After each
 * voucher, JournalWriter adds hash-chained entries describing it.
 */
#include "generator.h"

#include "catalogue.h"

#include "core/quantity.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/journal.h"
#include "stock/quantities/lotcharging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace invgen {

// The four line totals are targets that movements() works down to zero: 3,350 lines for Small and
// 1,000,000 otherwise. Categories are only an upper limit, since referenceData() stops at the
// number of models in the catalogue.
Profile profileFor(DataSetSize size)
{
    Profile p;
    if (size == DataSetSize::Small) {
        p.categories = 12;
        p.services = 6;
        p.offices = 24;
        p.suppliers = 15;
        p.products = 300;
        p.purchaseLines = 1000;
        p.handOverLines = 1800;
        p.returnLines = 300;
        p.writeOffLines = 250;
        p.years = 2;
    } else {
        // 1,000,000 voucher lines in all.
        p.categories = 20;
        p.services = 30;
        p.offices = 400;
        p.suppliers = 500;
        p.products = 20000;
        p.purchaseLines = 250000;
        p.handOverLines = 620000;
        p.returnLines = 70000;
        p.writeOffLines = 60000;
        p.years = 8;
    }
    return p;
}

namespace {

// ---------------------------------------------------------------------------
// Deterministic draws. The standard distributions are not used: their
// results differ between standard libraries, the engine's do not.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}

    // Draws past the last full multiple of n are thrown away, because a bare modulo would favour
    // the low results. For n = 10 the limit ends in ...610 while the largest draw ends in ...615,
    // so the top six values are redrawn. With n of 0 or 1 the result is 0 and the engine does not
    // advance.
    std::uint64_t below(std::uint64_t n) // uniform in [0, n)
    {
        if (n <= 1)
            return 0;
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t x;
        do {
            x = m_engine();
        } while (x >= limit);
        return x % n;
    }
    // An empty or reversed range gives lo without using a draw. The + 1 makes hi reachable:
    // between(1, 3) is 1 + below(3).
    std::int64_t between(std::int64_t lo, std::int64_t hi) // inclusive
    {
        return hi <= lo ? lo : lo + std::int64_t(below(std::uint64_t(hi - lo) + 1));
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The
    // result is in [0, 1), so chance(0) is false and chance(1) is true.
    double unit() { return double(m_engine() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    // The list must not be empty: below(0) returns 0, which would index past its end.
    template<class T>
    const T &pick(std::span<const T> items)
    {
        return items[below(items.size())];
    }

private:
    std::mt19937_64 m_engine;
};

// ---------------------------------------------------------------------------
// Calendar arithmetic on day numbers (days since 1970-01-01).
std::int64_t daysFromCivil(int y, int m, int d)
{
    // Counts years from March, so that the leap day is the last day of the year and shifts no
    // later month. January and February belong to the previous year: 1970-01-01 is handled with y
    // = 1969.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0. January is month 10 of that year, so 1 January gives
    // (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil. Day 0 becomes 719468, era 4, doe 135080, yoe 369, doy 306 and month
// index 10, which gives 1970-01-01.
void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    // Integer division truncates toward zero, so negative values are shifted first to get a floor.
    // Otherwise dates before the era start would land in the wrong era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The divisions take out the leap days met so far, so that dividing by 365 gives the year of
    // the era even on the last day of a leap year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// Zero padding makes the text sort in date order for four-digit years. day() reads this same form
// back.
std::string dateText(std::int64_t day)
{
    int y, m, d;
    civilFromDays(day, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string timestampText(std::int64_t seconds)
{
    // Floor division, so the time of day stays within 0 to 86399 for negative input too: -1 gives
    // day -1 and rest 86399, that is 1969-12-31 23:59:59.
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t rest = seconds - day * 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60),
                  int(rest % 60));
    return dateText(day) + buf;
}

std::string utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toStdString();
}

// Pads to at least five digits and lets longer numbers grow: numbered("BA-", 7) is BA-00007, and
// 123456 gives BA-123456.
std::string numbered(const char *prefix, std::int64_t n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05lld", prefix, static_cast<long long>(n));
    return buf;
}

// ---------------------------------------------------------------------------
// A prepared insert, bound by position.
class Insert
{
public:
    Insert(sqlite3 *db, const char *sql) : m_db(db)
    {
        // PERSISTENT tells SQLite that the statement will be kept and reused many times. When
        // preparing fails, SQLite leaves m_stmt null, so throwing from the constructor leaks
        // nothing.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    // The object owns its statement; a copy would finalize it a second time.
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    Insert &integer(int i, std::int64_t v) { return check(sqlite3_bind_int64(m_stmt, i, v)); }
    Insert &real(int i, double v) { return check(sqlite3_bind_double(m_stmt, i, v)); }
    // TRANSIENT makes SQLite take its own copy of the bytes during the call, so the caller's
    // string may be a temporary.
    Insert &text(int i, const std::string &v)
    {
        return check(sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    Insert &null(int i) { return check(sqlite3_bind_null(m_stmt, i)); }
    // Zero and negative values become NULL. Callers use 0 for "none": no supplier, no unit, or the
    // initial stock instead of a purchase line.
    Insert &optionalInteger(int i, std::int64_t v) { return v > 0 ? integer(i, v) : null(i); }
    Insert &optionalText(int i, const std::string &v) { return v.empty() ? null(i) : text(i, v); }

    // Inserts the row, then resets the statement, as SQLite refuses to bind to one that has been
    // stepped and not reset. Clearing the bindings keeps a value from leaking into the next row.
    // The returned row id belongs to the connection's latest insert, so it has to be read before
    // any other insert runs.
    std::int64_t run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        ++m_count;
        return sqlite3_last_insert_rowid(m_db);
    }
    std::int64_t count() const { return m_count; }

private:
    // Returns the object so that the bindings of a row can be chained up to run(). The first
    // failed binding throws, before the row is inserted.
    Insert &check(int rc)
    {
        if (rc != SQLITE_OK)
            fail();
        return *this;
    }
    [[noreturn]] void fail()
    {
        throw std::runtime_error(std::string("SQLite : ") + sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::int64_t m_count = 0;
};

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is allocated by SQLite: it is copied first, then freed, since the throw
        // leaves no later chance to free it.
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("SQLite : " + text);
    }
}

// A set of small integers with uniform random choice (vector + positions).
class IndexedSet
{
public:
    bool contains(int x) const { return m_pos.count(x) != 0; }
    // A value already in the set is left alone. emplace gets the size before the push, which is
    // the slot the new value will take.
    void add(int x)
    {
        if (m_pos.emplace(x, int(m_items.size())).second)
            m_items.push_back(x);
    }
    // Constant-time removal: the last value moves into the freed slot. Removing 4 from [4, 7, 9]
    // leaves [9, 7], with 9 now at position 0. A value that is not in the set is ignored.
    void remove(int x)
    {
        const auto it = m_pos.find(x);
        if (it == m_pos.end())
            return;
        const int at = it->second;
        const int last = m_items.back();
        m_items[std::size_t(at)] = last;
        m_pos[last] = at;
        m_items.pop_back();
        // Erased last, because when x is itself the last value the line that stores m_pos[last]
        // has just written its entry again.
        m_pos.erase(x);
    }
    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    int at(std::size_t i) const { return m_items[i]; }
    // The set must not be empty; callers test empty() or size() first.
    int pick(Random &rng) const { return m_items[rng.below(m_items.size())]; }

private:
    std::vector<int> m_items;
    std::unordered_map<int, int> m_pos;
};

// ---------------------------------------------------------------------------
// The simulated store.

struct LotSim
{
    std::int64_t lineId = 0; // 0: the initial stock
    double quantity = 0;
    double named = 0; // written off from the store naming this lot
    // Empty when the lot has no expiry date.
    std::string expiry;
    // Timestamp of the purchase, or of the product's creation for the initial stock.
    std::string date;
};

// The quantities obey one rule: balance equals the sum of the lots' quantity minus named, less
// exits. Each movement has to change both sides. Buying 10 adds a lot of 10 and 10 to balance;
// handing over 3 takes 3 from balance and adds 3 to exits.
struct ProductSim
{
    std::int64_t id = 0;
    int category = 0;
    const ItemModel *model = nullptr;
    bool durable = false;
    bool divisible = false;
    double price = 0;
    double balance = 0; // store balance
    double exits = 0;   // hand-overs − returns + store write-offs naming no lot
    // Lots are only appended, so a lot's index stays valid for m_expiring and m_expired. Index 0
    // is the initial stock when there was one.
    std::vector<LotSim> lots;
    // May hold fewer units than the balance, because some durable lots are left without numbers.
    std::vector<std::int64_t> storeItems; // numbered units in the store
};

struct ItemSim
{
    std::int64_t lineId = 0;
};

// Adds `delta` to a running quantity, rounded as every computed quantity.
void add(double &total, double delta)
{
    total = inv::roundQuantity(total + delta);
}

// What is left of each lot, charged as listStockLots charges it.
std::vector<double> lotRemainings(const ProductSim &p)
{
    // Only the indices in order are handed over for arranging. The result keeps the order of
    // p.lots, so callers can subscript it with a lot index.
    const std::size_t n = p.lots.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<inv::LotOrder> orders(n);
    std::vector<double> remaining(n);
    for (std::size_t i = 0; i < n; ++i) {
        const LotSim &lot = p.lots[i];
        // The initial stock has no purchase line, so its 0 is passed as an absent id.
        orders[i] = inv::lotOrder(lot.lineId > 0 ? std::optional<qint64>(lot.lineId) : std::nullopt,
                                  QUtf8StringView(lot.date), QUtf8StringView(lot.expiry));
        // Write-offs that name a lot are taken from that lot first. Only p.exits, which names
        // none, is then spread over what is left of the lots.
        remaining[i] = inv::leftAfterNamedWriteOffs(lot.quantity, lot.named);
    }
    inv::chargeFirstExpiringFirst(
        order.begin(), order.end(), p.exits, [&orders](std::size_t i) -> const inv::LotOrder & { return orders[i]; },
        [&remaining](std::size_t i) -> double & { return remaining[i]; });
    return remaining;
}

// Product in the high 32 bits, office in the low 32: product 3 and office 5 give 3 * 2^32 + 5 =
// 12884901893. The casts to 32 bits keep a sign extension of the office from spilling into the
// product half.
std::uint64_t pairKey(int product, int office)
{
    return (std::uint64_t(std::uint32_t(product)) << 32) | std::uint32_t(office);
}

// The journal the program would have written: one entry per voucher (its
// header and a summary of its lines, as the program records a creation),
// one per numbering of a purchase's units and one login a working day,
// chained by the program's own hash.
class JournalWriter
{
public:
    explicit JournalWriter(sqlite3 *db)
        : m_db(db),
          m_insert(db, "INSERT INTO journal (id, horodatage, id_utilisateur, utilisateur, page, action, table_cible, "
                       "id_cible, libelle, avant, apres, empreinte) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)")
    {
        // The chain goes on from the entries of the file's creation, if any.
        sqlite3_stmt *last = nullptr;
        // Both the last id and the last hash are needed: the id is itself a hashed field, so it is
        // assigned here and not by SQLite. With no row, m_id stays 0 and the first entry written
        // gets id 1.
        if (sqlite3_prepare_v2(db, "SELECT id, empreinte FROM journal ORDER BY id DESC LIMIT 1", -1, &last, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite : ") + sqlite3_errmsg(db));
        if (sqlite3_step(last) == SQLITE_ROW) {
            m_id = sqlite3_column_int64(last, 0);
            // QByteArray makes its own copy here, before the statement that owns the text is
            // finalized.
            m_previous = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(last, 1)));
        }
        sqlite3_finalize(last);
    }

    // The fields of row `id` of `table` and, for a voucher, its lines
    // summed up as the program's journal does, as a JSON object.
    std::string rowFields(const char *table, std::int64_t id, const char *lines = nullptr, const char *key = nullptr)
    {
        QJsonObject object;
        // A table name cannot be bound as a parameter, so it is joined into the SQL. The names
        // come from the literals stored in m_written.
        const std::string sql = std::string("SELECT * FROM ") + table + " WHERE id = ?";
        sqlite3_stmt *stmt = prepared(sql);
        sqlite3_bind_int64(stmt, 1, id);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
                // The column type is asked before the text, since reading text may convert the
                // value and leave the type undefined. NULL becomes a JSON null and everything else
                // a JSON string, numbers included.
                object.insert(name, sqlite3_column_type(stmt, c) == SQLITE_NULL
                                        ? QJsonValue()
                                        : QJsonValue(QString::fromUtf8(
                                              reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)))));
            }
        }
        // The statement stays in the cache, so it is reset to end its read and accept the next id.
        sqlite3_reset(stmt);
        if (lines) {
            // The inner query sorts the lines by id before they are joined. Quantities 2.5 of
            // product 12 and 0.5 of product 40 give "12 x 2.5; 40 x 0.5".
            const std::string linesSql = std::string("SELECT group_concat(ligne, '; ') FROM (SELECT id_produit || ' x ' "
                                                     "|| quantite AS ligne FROM ")
                                         + lines + " WHERE " + key + " = ? ORDER BY id)";
            sqlite3_stmt *summary = prepared(linesSql);
            sqlite3_bind_int64(summary, 1, id);
            // group_concat over no rows is NULL; the "lignes" key is then left out.
            if (sqlite3_step(summary) == SQLITE_ROW && sqlite3_column_type(summary, 0) != SQLITE_NULL)
                object.insert(QStringLiteral("lignes"),
                              QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(summary, 0))));
            sqlite3_reset(summary);
        }
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }

    // The values are listed twice, once for the hash and once for the row. Both lists must agree
    // in order, in content and in what is NULL, or the stored hash no longer fits its row.
    void write(const std::string &when, const char *page, const char *action, const char *table, std::int64_t recordId,
               const std::string &label, const std::string &after)
    {
        const std::int64_t id = ++m_id;
        const std::string idText = std::to_string(id);
        const std::string recordText = recordId > 0 ? std::to_string(recordId) : std::string();
        auto bytes = [](const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); };
        const std::optional<QByteArray> fields[inv::kJournalHashedFields] = {
            bytes(idText), bytes(when), QByteArray("1"), QByteArray("admin"), QByteArray(page), QByteArray(action),
            QByteArray(table), recordId > 0 ? std::optional<QByteArray>(bytes(recordText)) : std::nullopt,
            bytes(label), std::nullopt, after.empty() ? std::nullopt : std::optional<QByteArray>(bytes(after))};
        // Takes the previous entry's hash as input and replaces it. Entry 6 is therefore bound to
        // entry 5, and entries have to be written in their final order.
        m_previous = inv::journalHash(m_previous, fields);
        m_insert.integer(1, id)
            .text(2, when)
            .integer(3, 1)
            .text(4, "admin")
            .text(5, page)
            .text(6, action)
            .text(7, table)
            .optionalInteger(8, recordId)
            .text(9, label)
            .optionalText(10, after)
            .text(11, m_previous.toStdString())
            .run();
    }

    std::int64_t written() const { return m_insert.count(); }

    ~JournalWriter()
    {
        // Cached statements must be finalized before the connection is closed.
        for (auto &[sql, stmt] : m_statements)
            sqlite3_finalize(stmt);
    }

private:
    // Caches by SQL text. Only a few texts occur, one pair for each voucher table, so each is
    // parsed once and then reused for every voucher.
    sqlite3_stmt *prepared(const std::string &sql)
    {
        auto it = m_statements.find(sql);
        if (it != m_statements.end())
            return it->second;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite : ") + sqlite3_errmsg(m_db));
        m_statements.emplace(sql, stmt);
        return stmt;
    }

    sqlite3 *m_db;
    Insert m_insert;
    std::int64_t m_id = 0;
    QByteArray m_previous;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};

class Generator
{
public:
    // Each insert is prepared here, so the tables must already exist in db; a missing one throws
    // before any row is written. The options are kept by reference and have to outlive the
    // generator.
    Generator(const GeneratorOptions &options, sqlite3 *db)
        : m_options(options), m_profile(profileFor(options.size)), m_rng(options.seed), m_db(db),
          m_etablissement(db, "INSERT INTO etablissement (nom, tutel, adresse) VALUES (?, ?, ?)"),
          m_categorie(db, "INSERT INTO categories (nom, code) VALUES (?, ?)"),
          m_unite(db, "INSERT INTO unites (nom) VALUES (?)"),
          m_service(db, "INSERT INTO services (nom) VALUES (?)"),
          m_bureau(db, "INSERT INTO bureaux (id_service, bureau) VALUES (?, ?)"),
          m_fournisseur(db, "INSERT INTO fournisseurs (nom, adresse, telephone, created_at) VALUES (?, ?, ?, ?)"),
          m_produit(db, "INSERT INTO produits (code, nom, id_categorie, type, id_unite, stock_initial, "
                        "prix_achat, peremption_stock_initial, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          m_achat(db, "INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES (?, ?, ?)"),
          m_achatLigne(db, "INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite, "
                           "date_peremption) VALUES (?, ?, ?, ?, ?)"),
          m_decharge(db, "INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES (?, ?, ?)"),
          m_dechargeLigne(db, "INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (?, ?, ?)"),
          m_retour(db, "INSERT INTO retours (num_retour, `date`, id_bureau, motif) VALUES (?, ?, ?, ?)"),
          m_retourLigne(db, "INSERT INTO retours_details (id_retour, id_produit, quantite) VALUES (?, ?, ?)"),
          m_reforme(db, "INSERT INTO reformes (num_reforme, `date`, motif, num_pv, observations) VALUES (?, ?, ?, ?, ?)"),
          m_reformeLigne(db, "INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau, "
                             "id_achats_details) VALUES (?, ?, ?, ?, ?)"),
          m_inventaire(db, "INSERT INTO inventaire (id_achats_details, id_produit, inventaire, sn) VALUES (?, ?, ?, ?)"),
          m_etat(db, "INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (?, ?, ?)"),
          m_compteur(db, "INSERT INTO compteurs_inventaire (id_categorie, dernier) VALUES (?, ?)"),
          m_journal(db)
    {
        int y = 0, m = 0, d = 0;
        if (std::sscanf(options.until.toStdString().c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1
            || m > 12 || d < 1 || d > 31)
            throw std::runtime_error("--until attend une date AAAA-MM-JJ");
        m_lastDay = daysFromCivil(y, m, d);
        // Years count as 365 days. With 2 years ending on 2024-12-31 the first day is 730 days
        // earlier, 2023-01-01.
        m_firstDay = m_lastDay - 365 * std::int64_t(m_profile.years);
    }

    // The order is fixed: products need the category and unit ids, movements need products,
    // offices and suppliers, and counters() saves totals that numbering has finished changing.
    void run()
    {
        referenceData();
        products();
        movements();
        counters();
    }

private:
    void progress(const std::string &text)
    {
        if (m_options.progress)
            m_options.progress(QString::fromStdString(text));
    }

    // -- Reference data -----------------------------------------------------
    void referenceData()
    {
        m_etablissement.text(1, "Établissement public NORDAVEL")
            .text(2, "Ministère de l'Intérieur et des Collectivités locales")
            .text(3, "12, boulevard de l'Indépendance, Alger")
            .run();

        const auto models = categoryModels();
        // The position in m_categoryIds is also the position in the catalogue and in m_counters;
        // ProductSim::category relies on this.
        const int categories = std::min<int>(m_profile.categories, int(models.size()));
        for (int c = 0; c < categories; ++c) {
            m_categoryIds.push_back(
                m_categorie.text(1, utf8(models[std::size_t(c)].name)).text(2, utf8(models[std::size_t(c)].code)).run());
        }
        m_counters.assign(std::size_t(categories), 0);

        // Every unit is inserted in catalogue order, because products() finds the row id by using
        // the Unit value as an index.
        for (const char16_t *name : unitNames())
            m_unitIds.push_back(m_unite.text(1, utf8(name)).run());

        const auto services = serviceNames();
        // Once the names run out they start again with a suffix. With a list of 20 names, service
        // 20 would get the first name followed by " 2".
        for (int s = 0; s < m_profile.services; ++s) {
            std::string name = utf8(services[std::size_t(s) % services.size()]);
            if (std::size_t(s) >= services.size())
                name += " " + std::to_string(s / int(services.size()) + 1);
            m_serviceIds.push_back(m_service.text(1, name).run());
        }
        const auto named = officeNames();
        for (int o = 0; o < m_profile.offices; ++o) {
            // Offices are dealt to the services in turn, so no service has more than one office
            // above another. The small profile gives each of its 6 services 4 offices.
            const int s = o % m_profile.services;
            const int j = o / m_profile.services; // rank of the office within its service
            std::string name;
            // The first four offices of a service take listed names, starting at a different place
            // for each service. The others are numbered by floor: rank 4 gives Bureau 104 and rank
            // 13 gives Bureau 213.
            if (j < 4)
                name = utf8(named[std::size_t(s + j) % named.size()]);
            else
                name = "Bureau " + std::to_string(100 * (1 + j / 10) + j);
            m_officeIds.push_back(m_bureau.integer(1, m_serviceIds[std::size_t(s)]).text(2, name).run());
        }
        // Sized once and not resized later, so giveBack() can hold a reference to one element.
        m_officeHeld.resize(m_officeIds.size());

        for (int f = 0; f < m_profile.suppliers; ++f) {
            const std::string name = utf8(m_rng.pick(supplierForms())) + " "
                                     + utf8(m_rng.pick(supplierTrades())) + " "
                                     + utf8(m_rng.pick(familyNames()));
            std::string address;
            if (m_rng.chance(0.85)) {
                address = (m_rng.chance(0.5) ? "Zone d'activités, lot " : "Cité des 500 logements, bâtiment ")
                          + std::to_string(m_rng.between(1, 120)) + ", " + utf8(m_rng.pick(cities()));
            }
            std::string phone;
            if (m_rng.chance(0.8)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "0%d %02d %02d %02d %02d", int(m_rng.between(5, 7)),
                              int(m_rng.between(10, 99)), int(m_rng.between(0, 99)),
                              int(m_rng.between(0, 99)), int(m_rng.between(0, 99)));
                phone = buf;
            }
            // One second apart from 09:00 on the first day, so creation times follow insertion
            // order: supplier 61 gets 09:01:01.
            m_supplierIds.push_back(m_fournisseur.text(1, name)
                                        .optionalText(2, address)
                                        .optionalText(3, phone)
                                        .text(4, timestampText(m_firstDay * 86400 + 9 * 3600 + f))
                                        .run());
        }
    }

    // -- Products and their initial stock -------------------------------------
    void products()
    {
        const auto models = categoryModels();
        std::unordered_set<std::uint32_t> codes;
        // Products are created over the first 20 days, and vouchers start 30 days after the first
        // day, so no voucher comes before its products. With 300 products they are 5,760 seconds
        // apart.
        const std::int64_t creationSpan = 20 * 86400;
        for (int i = 0; i < m_profile.products; ++i) {
            ProductSim p;
            p.category = int(m_rng.below(m_categoryIds.size()));
            const CategoryModel &category = models[std::size_t(p.category)];
            p.model = &m_rng.pick(category.items);
            p.durable = p.model->durable;
            p.divisible = isDivisible(p.model->unit);
            // Integer division rounds the price down to a multiple of ten: 1247 becomes 1240.
            p.price = double(m_rng.between(p.model->priceMin, p.model->priceMax) / 10 * 10);

            std::uint32_t code;
            // Redraws until the code is new. This ends quickly only while the products are few
            // beside the 16,777,216 possible codes.
            do {
                code = std::uint32_t(m_rng.below(0x1000000));
            } while (!codes.insert(code).second);
            char codeText[16];
            std::snprintf(codeText, sizeof codeText, "PRD-%06X", code);

            const std::string name = utf8(p.model->name) + " " + utf8(m_rng.pick(category.qualifiers));
            const std::string created = timestampText(
                m_firstDay * 86400 + 8 * 3600 + creationSpan * i / std::max(1, m_profile.products));

            double stock = 0;
            std::string expiry;
            if (m_rng.chance(0.35)) {
                // Durable goods start with 1 to 12 units, divisible ones with 2 to 100 by halves,
                // others with 5 to 250.
                if (p.durable)
                    stock = double(m_rng.between(1, 12));
                else
                    stock = p.divisible ? double(m_rng.between(4, 200)) * 0.5 : double(m_rng.between(5, 250));
                if (p.model->expiry && m_rng.chance(0.8))
                    expiry = dateText(m_firstDay + m_rng.between(60, 900));
            }
            // A few products get no unit in their row. The simulation still uses the model's unit
            // to decide whether halves are allowed.
            const bool noUnit = m_rng.chance(0.04);
            p.id = m_produit.text(1, codeText)
                       .text(2, name)
                       .integer(3, m_categoryIds[std::size_t(p.category)])
                       .text(4, p.durable ? "inventoree" : "consommable")
                       .optionalInteger(5, noUnit ? 0 : m_unitIds[std::size_t(p.model->unit)])
                       .real(6, stock)
                       .real(7, p.price)
                       .optionalText(8, expiry)
                       .text(9, created)
                       .run();
            // p is moved from here, so the code below works on m_products.back(). The index
            // identifies the product in all the sets and maps from now on; it stays valid because
            // nothing is removed from m_products.
            m_products.push_back(std::move(p));
            const int index = int(m_products.size()) - 1;
            if (stock > 0) {
                ProductSim &added = m_products.back();
                added.lots.push_back(LotSim{0, stock, 0, expiry, created});
                added.balance = stock;
                m_inStock.add(index);
                // The initial stock is the product's first lot, hence lot index 0.
                if (!expiry.empty())
                    m_expiring.push({std::int64_t(day(expiry)), index, 0});
                // One durable initial stock in ten is left without numbers; its units can still be
                // handed over, but no item state is recorded for them.
                if (added.durable && m_rng.chance(0.9))
                    numberUnits(index, 0, int(stock));
            }
        }
        progress(std::to_string(m_products.size()) + " produits");
    }

    static std::int64_t day(const std::string &date)
    {
        int y = 0, m = 0, d = 0;
        std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d);
        return daysFromCivil(y, m, d);
    }

    // Gives the next numbers of the product's category to `count` units of
    // the lot; they are then in the store.
    void numberUnits(int product, std::int64_t lineId, int count)
    {
        // Numbers run on within a category, across its products and lots. With the counter at 12,
        // three units get 13, 14 and 15.
        ProductSim &p = m_products[std::size_t(product)];
        for (int u = 0; u < count; ++u) {
            const std::int64_t number = ++m_counters[std::size_t(p.category)];
            std::string serial;
            if (m_rng.chance(0.35)) {
                char buf[24];
                std::snprintf(buf, sizeof buf, "SN%010llX",
                              static_cast<unsigned long long>(m_rng.below(0xFFFFFFFFFFull)));
                serial = buf;
            }
            const std::int64_t item = m_inventaire.optionalInteger(1, lineId)
                                          .integer(2, p.id)
                                          .integer(3, number)
                                          .optionalText(4, serial)
                                          .run();
            p.storeItems.push_back(item);
            // Remembers the lot of each unit, so that takeItems() can prefer the units of a lot
            // being written off.
            m_itemLine.emplace(item, lineId);
        }
    }

    // -- Vouchers ---------------------------------------------------------------
    enum Kind { Purchase, HandOver, Return, WriteOff, KindCount };
    // movements() draws 1 to 2 * average - 1 lines, whose mean is the average: purchases have 1 to
    // 11, returns 1 to 3. The order must match Kind, as must targets and m_numbers.
    static constexpr double kAverageLines[KindCount] = {6, 4, 2, 3};

    void movements()
    {
        std::int64_t targets[KindCount] = {m_profile.purchaseLines, m_profile.handOverLines,
                                           m_profile.returnLines, m_profile.writeOffLines};
        const std::int64_t total = targets[0] + targets[1] + targets[2] + targets[3];
        std::int64_t left[KindCount];
        std::copy(std::begin(targets), std::end(targets), std::begin(left));
        // Vouchers start 30 days in, and span covers the rest of the period up to the last day.
        const std::int64_t firstSecond = (m_firstDay + 30) * 86400;
        const std::int64_t span = (m_lastDay - m_firstDay - 30) * 86400;
        std::int64_t done = 0;
        int failures = 0;
        std::int64_t vouchers = 0;
        int reported = 0;

        while (left[0] + left[1] + left[2] + left[3] > 0) {
            // The time line advances with the lines written; each voucher at
            // working hours, strictly after the previous one.
            const std::int64_t x = firstSecond + std::int64_t(double(span) * double(done) / double(total));
            const std::int64_t dayNumber = x / 86400;
            // Squeezes the 24 hours of x into 8.5 working hours from 08:00. Noon, 43200 seconds,
            // becomes 15300 seconds after 08:00, that is 12:15.
            const std::int64_t inDay = 8 * 3600 + (x % 86400) * 30600 / 86400;
            // The position on the time line is used when it is later; otherwise the voucher
            // follows the previous one by 1 to 60 seconds. Expiry handling relies on m_now not
            // going back.
            m_now = std::max(m_now + 1 + std::int64_t(m_rng.below(60)), dayNumber * 86400 + inDay);

            double weights[KindCount];
            double sum = 0;
            for (int k = 0; k < KindCount; ++k) {
                // Lines left divided by lines per voucher estimates the vouchers left, so all
                // kinds run out at about the same time. The small profile starts with about 167,
                // 450, 150 and 83, a sum of 850.
                weights[k] = double(left[k]) / kAverageLines[k];
                sum += weights[k];
            }
            double draw = m_rng.unit() * sum;
            int kind = 0;
            // Subtracts the weights until the draw turns negative. With those figures a draw of
            // 425 leaves 258 after Purchase, then falls below zero at HandOver. A kind with
            // nothing left weighs 0 and is passed over, except the last, where the loop must stop.
            while (kind < KindCount - 1 && (draw -= weights[kind]) >= 0)
                ++kind;
            if (left[kind] == 0) // rounding at the very end
                kind = int(std::find_if(left, left + KindCount, [](std::int64_t l) { return l > 0; }) - left);

            // Limited to the lines left of this kind, so left[kind] cannot go below zero. The
            // movements may write fewer lines than wanted, but not more.
            const int wanted = int(std::min<std::int64_t>(
                left[kind], m_rng.between(1, 2 * std::int64_t(kAverageLines[kind]) - 1)));
            int written = 0;
            switch (kind) {
            case Purchase: written = purchase(wanted); break;
            case HandOver: written = handOver(wanted); break;
            case Return: written = giveBack(wanted); break;
            case WriteOff: written = writeOff(wanted); break;
            }
            journalWritten();
            if (written == 0) {
                // A kind can be impossible for a while, such as a return when no office holds
                // anything; another draw may then choose a different kind. Only a long unbroken
                // run of failures is treated as a dead end.
                if (++failures > 100000)
                    throw std::runtime_error("le générateur ne trouve plus de mouvement possible");
                continue;
            }
            failures = 0;
            left[kind] -= written;
            done += written;
            // Commits in batches to bound the size of a transaction. BEGIN follows at once,
            // because the inserts after it and the final COMMIT in generateDataSet expect an open
            // transaction.
            if (++vouchers % 20000 == 0) {
                exec(m_db, "COMMIT");
                exec(m_db, "BEGIN");
            }
            const int percent = int(100 * done / total);
            if (percent >= reported + 10) {
                // Rounded down to a multiple of ten, so a jump from 9 to 23 percent reports 20
                // once.
                reported = percent / 10 * 10;
                progress(std::to_string(reported) + " % des lignes (" + std::to_string(done) + ")");
            }
        }
    }

    // The journal entries of the voucher just written: the day's login
    // first, then the voucher, then the numbering of its units.
    void journalWritten()
    {
        // Id 0 means that the last attempt wrote no voucher, so there is nothing to record.
        if (m_written.id == 0)
            return;
        if (today() != m_loginDay) {
            m_loginDay = today();
            m_journal.write(timestampText(m_now - 120), "", "connexion", "utilisateurs", 1, "admin", std::string());
        }
        // Runs after the voucher's lines are inserted, as rowFields() reads the header and the
        // lines back from the database.
        m_journal.write(now(), m_written.page, "creation", m_written.table, m_written.id, m_written.number,
                        m_journal.rowFields(m_written.table, m_written.id, m_written.lines, m_written.key));
        if (m_numberedNow > 0)
            m_journal.write(now(), "inventorier", "numerotation", "inventaire", 0, m_written.number,
                            "{\"articles\":\"" + std::to_string(m_numberedNow) + "\"}");
        // Cleared so that a following attempt that writes nothing does not journal this voucher
        // again.
        m_written = {};
        m_numberedNow = 0;
    }

    std::string now() const { return timestampText(m_now); }
    std::int64_t today() const { return m_now / 86400; }

    double purchaseQuantity(const ProductSim &p)
    {
        if (p.durable)
            return double(m_rng.between(1, 8));
        // Dearer goods are bought in smaller numbers: 2 to 20 above 5000, 5 to 60 above 1000, 10
        // to 300 below. Divisible units draw twice the range and halve it, which gives steps of
        // 0.5.
        std::int64_t lo = 10, hi = 300;
        if (p.price > 5000) {
            lo = 2;
            hi = 20;
        } else if (p.price > 1000) {
            lo = 5;
            hi = 60;
        }
        return p.divisible ? double(m_rng.between(2 * lo, 2 * hi)) * 0.5 : double(m_rng.between(lo, hi));
    }

    // A quantity taken out of `available` (> 0): small, whole for durable
    // goods, by halves for divisible units.
    double takeQuantity(const ProductSim &p, double available, std::int64_t most)
    {
        double q;
        if (p.durable)
            q = double(m_rng.between(1, std::max<std::int64_t>(1, std::min<std::int64_t>(most, std::int64_t(available)))));
        else if (p.divisible)
            q = double(m_rng.between(1, 2 * most)) * 0.5;
        else
            q = double(m_rng.between(1, most));
        // The cap keeps stock from going negative. A divisible product with 1.5 available and a
        // draw of 3.0 gives 1.5.
        return std::min(q, available);
    }

    std::int64_t mostTaken(const ProductSim &p) const
    {
        if (p.durable)
            return 3;
        if (p.price > 5000)
            return 2;
        if (p.price > 1000)
            return 6;
        return 20;
    }

    // Has to follow every change of balance. Were an emptied product to stay in m_inStock,
    // handOver() could draw it with nothing to take.
    void updateStock(int product)
    {
        if (m_products[std::size_t(product)].balance > 0)
            m_inStock.add(product);
        else
            m_inStock.remove(product);
    }

    // Keeps three records in step: the quantity held, the office's set of products and the set of
    // offices holding anything. A product at zero leaves the office's set, and an office whose set
    // is empty leaves m_officesHolding, so picks from either find a positive quantity.
    void changeOffice(int product, int office, double delta)
    {
        double &held = m_officeQuantity[pairKey(product, office)];
        add(held, delta);
        IndexedSet &set = m_officeHeld[std::size_t(office)];
        if (held > 0) {
            set.add(product);
            m_officesHolding.add(office);
        } else {
            set.remove(product);
            if (set.empty())
                m_officesHolding.remove(office);
        }
    }

    // Moves up to `count` numbered items out of `from` and records their new
    // state; items of `preferredLine` first.
    std::vector<std::int64_t> takeItems(std::vector<std::int64_t> &from, double count,
                                        std::int64_t preferredLine = 0)
    {
        // Returns the ids taken; the caller passes them to recordStates(), which inserts the
        // states.
        std::vector<std::int64_t> taken;
        // Units without a number have no item to move, so fewer ids than count may come back: a
        // count of 3 with two numbered units gives two.
        std::size_t wanted = std::size_t(std::min<double>(count, double(from.size())));
        if (preferredLine > 0) {
            for (std::size_t i = 0; i < from.size() && taken.size() < wanted;) {
                if (m_itemLine[from[i]] == preferredLine) {
                    taken.push_back(from[i]);
                    // The last item fills the gap, so i stays where it is to examine that item
                    // next.
                    from[i] = from.back();
                    from.pop_back();
                } else {
                    ++i;
                }
            }
        }
        while (taken.size() < wanted) {
            const std::size_t at = m_rng.below(from.size());
            taken.push_back(from[at]);
            from[at] = from.back();
            from.pop_back();
        }
        // Sorted so that the state rows are inserted in item order.
        std::sort(taken.begin(), taken.end());
        return taken;
    }

    // The voucher id is stored without its table; the state text tells which kind of voucher it
    // refers to. An empty list writes nothing.
    void recordStates(const std::vector<std::int64_t> &items, const char *state, std::int64_t voucher)
    {
        for (std::int64_t item : items)
            m_etat.integer(1, item).text(2, state).integer(3, voucher).run();
    }

    int purchase(int wanted)
    {
        const std::string number = numbered("BA-", ++m_numbers[Purchase]);
        const std::int64_t voucher = m_achat.text(1, number)
                                         .text(2, now())
                                         .optionalInteger(3, m_rng.chance(0.95)
                                                                 ? m_supplierIds[m_rng.below(m_supplierIds.size())]
                                                                 : 0)
                                         .run();
        m_written = {"bon_achat", "achats", "achats_details", "id_achat", voucher, number};
        std::vector<int> chosen;
        for (int l = 0; l < wanted; ++l) {
            int product;
            // A product appears once in a voucher. The loop ends because a purchase has at most 11
            // lines and both profiles have far more products.
            do {
                product = int(m_rng.below(m_products.size()));
            } while (std::find(chosen.begin(), chosen.end(), product) != chosen.end());
            chosen.push_back(product);
            ProductSim &p = m_products[std::size_t(product)];
            const double q = purchaseQuantity(p);
            // The price paid varies from 0.90 to 1.15 times the reference price, rounded to two
            // decimals. A price of 1000 and a draw of 0.5 give 1025.00.
            const double price = std::round(p.price * (0.9 + 0.25 * m_rng.unit()) * 100.0) / 100.0;
            std::string expiry;
            // One dated lot in ten is short-lived, 20 to 120 days; the others last 120 to 1100
            // days. The short ones supply expired lots early in the period.
            if (p.model->expiry && m_rng.chance(0.9))
                expiry = dateText(today() + (m_rng.chance(0.1) ? m_rng.between(20, 120) : m_rng.between(120, 1100)));
            const std::int64_t line = m_achatLigne.integer(1, voucher)
                                          .integer(2, p.id)
                                          .real(3, price)
                                          .real(4, q)
                                          .optionalText(5, expiry)
                                          .run();
            p.lots.push_back(LotSim{line, q, 0, expiry, now()});
            add(p.balance, q);
            updateStock(product);
            // The lot has just been appended, so its index is size - 1. Pushing to the queue
            // before adding the lot would point at the wrong one.
            if (!expiry.empty())
                m_expiring.push({day(expiry), product, int(p.lots.size()) - 1});
            // Most durable lots are numbered at once; a few wait ("À inventorier").
            if (p.durable && m_rng.chance(0.92)) {
                numberUnits(product, line, int(q));
                // Counted for the numbering entry that journalWritten() writes after the purchase.
                m_numberedNow += std::int64_t(q);
            }
        }
        return wanted;
    }

    int handOver(int wanted)
    {
        // Tested before the header is inserted, so an impossible hand-over uses no voucher number
        // and leaves no voucher without lines.
        if (m_inStock.empty())
            return 0;
        const int office = int(m_rng.below(m_officeIds.size()));
        const std::string number = numbered("DCH-", ++m_numbers[HandOver]);
        const std::int64_t voucher = m_decharge.text(1, number)
                                         .text(2, now())
                                         .integer(3, m_officeIds[std::size_t(office)])
                                         .run();
        m_written = {"bon_decharge", "decharges", "decharges_details", "id_decharge", voucher, number};
        std::vector<int> chosen;
        // A product that runs out leaves m_inStock but stays in chosen. While the set is larger
        // than chosen, it must contain a product not chosen yet, so the redraw below can end. The
        // voucher may stop short of wanted.
        for (int l = 0; l < wanted && chosen.size() < m_inStock.size(); ++l) {
            int product;
            do {
                product = m_inStock.pick(m_rng);
            } while (std::find(chosen.begin(), chosen.end(), product) != chosen.end());
            chosen.push_back(product);
            ProductSim &p = m_products[std::size_t(product)];
            const double q = takeQuantity(p, p.balance, mostTaken(p));
            m_dechargeLigne.integer(1, voucher).integer(2, p.id).real(3, q).run();
            // Balance and exits move by opposite amounts. The lots are left alone, because
            // lotRemainings() spreads the exits over them when needed.
            add(p.balance, -q);
            add(p.exits, q);
            updateStock(product);
            changeOffice(product, office, q);
            if (p.durable) {
                // The numbered units move from the store's list to the list for this product and
                // office, from which a return or a write-off later takes them.
                const auto items = takeItems(p.storeItems, q);
                recordStates(items, "decharge", voucher);
                auto &there = m_officeItems[pairKey(product, office)];
                there.insert(there.end(), items.begin(), items.end());
            }
        }
        return int(chosen.size());
    }

    int giveBack(int wanted)
    {
        if (m_officesHolding.empty())
            return 0;
        const int office = m_officesHolding.pick(m_rng);
        const IndexedSet &held = m_officeHeld[std::size_t(office)];
        const std::string number = numbered("RT-", ++m_numbers[Return]);
        const std::int64_t voucher = m_retour.text(1, number)
                                         .text(2, now())
                                         .integer(3, m_officeIds[std::size_t(office)])
                                         .text(4, utf8(m_rng.pick(returnReasons())))
                                         .run();
        m_written = {"bon_retour", "retours", "retours_details", "id_retour", voucher, number};
        std::vector<int> chosen;
        // All products are chosen before any line is written, because changeOffice() can remove
        // products from held and so alter the set being drawn from.
        for (int l = 0; l < wanted && chosen.size() < held.size(); ++l) {
            int product;
            do {
                product = held.pick(m_rng);
            } while (std::find(chosen.begin(), chosen.end(), product) != chosen.end());
            chosen.push_back(product);
        }
        for (int product : chosen) {
            ProductSim &p = m_products[std::size_t(product)];
            // Read before changeOffice() lowers it. It is positive, since only products with a
            // quantity above zero are in the office's set.
            const double there = m_officeQuantity[pairKey(product, office)];
            const double q = takeQuantity(p, there, p.durable ? 2 : 5);
            m_retourLigne.integer(1, voucher).integer(2, p.id).real(3, q).run();
            add(p.balance, q);
            // A return undoes part of earlier hand-overs, so lotRemainings() then charges less to
            // the lots.
            add(p.exits, -q);
            updateStock(product);
            changeOffice(product, office, -q);
            if (p.durable) {
                const auto items = takeItems(m_officeItems[pairKey(product, office)], q);
                recordStates(items, "retour", voucher);
                p.storeItems.insert(p.storeItems.end(), items.begin(), items.end());
            }
        }
        return int(chosen.size());
    }

    // Either writes off expired lots or draws goods from offices and the store. Both ways insert
    // the header only with the first line, and return 0 when nothing suitable is found.
    int writeOff(int wanted)
    {
        // Lots that have expired by now become candidates for "peremption".
        while (!m_expiring.empty() && std::get<0>(m_expiring.top()) < today()) {
            // The queue gives the earliest date first, so the loop stops at the first lot still
            // valid. A lot expiring today waits until tomorrow.
            m_expired.emplace_back(std::get<1>(m_expiring.top()), std::get<2>(m_expiring.top()));
            m_expiring.pop();
        }
        // The choice holds for the whole voucher, because the motif is stored once in its header.
        const bool expiredLots = !m_expired.empty() && m_rng.chance(0.4);
        static const char *const kMotifs[] = {"panne", "vetuste", "perte", "autre"};
        const std::string motif = expiredLots ? "peremption" : kMotifs[m_rng.below(4)];

        std::int64_t voucher = 0;
        // Creates the header at the first call and returns the same id afterwards. An attempt
        // without lines thus leaves no empty voucher and no gap in the numbering.
        auto header = [&] {
            if (voucher == 0) {
                const std::int64_t number = m_numbers[WriteOff] + 1;
                int y, m, d;
                civilFromDays(today(), y, m, d);
                char pv[32];
                // Only the last three digits of the number are used: voucher 1234 in 2024 gives
                // PV-2024-234.
                std::snprintf(pv, sizeof pv, "PV-%d-%03lld", y, static_cast<long long>(number % 1000));
                m_written = {"bon_reforme", "reformes", "reformes_details", "id_reforme", 0, numbered("RF-", number)};
                voucher = m_reforme.text(1, m_written.number)
                              .text(2, now())
                              .text(3, motif)
                              .text(4, m_rng.chance(0.8) ? std::string(pv) : std::string())
                              .text(5, utf8(m_rng.pick(writeOffObservations())))
                              .run();
                m_written.id = voucher;
                ++m_numbers[WriteOff];
            }
            return voucher;
        };

        int written = 0;
        if (expiredLots) {
            // Expired lots written off whole, from the store, naming their lot
            // (the initial stock names none).
            while (written < wanted && !m_expired.empty()) {
                const std::size_t at = m_rng.below(m_expired.size());
                // Copied, not referenced, since its slot in m_expired is overwritten just below.
                const auto [product, lotIndex] = m_expired[at];
                ProductSim &p = m_products[std::size_t(product)];
                const double left = lotRemainings(p)[std::size_t(lotIndex)];
                // Removed before the remainder is tested, so a lot already used up is dropped too
                // and is not examined again.
                m_expired[at] = m_expired.back();
                m_expired.pop_back();
                if (!(left > 0))
                    continue;
                LotSim &lot = p.lots[std::size_t(lotIndex)];
                m_reformeLigne.integer(1, header()).integer(2, p.id).real(3, left).null(4)
                    .optionalInteger(5, lot.lineId).run();
                // A purchased lot is named on the line and charged directly. The initial stock is
                // not named, so its quantity goes to exits instead; counting it in both would
                // deduct it twice.
                if (lot.lineId > 0)
                    add(lot.named, left);
                else
                    add(p.exits, left);
                add(p.balance, -left);
                updateStock(product);
                // Units numbered from this lot go first. For the initial stock the line is 0,
                // which expresses no preference.
                if (p.durable)
                    recordStates(takeItems(p.storeItems, left, lot.lineId), "reforme", voucher);
                ++written;
            }
            return written;
        }

        std::vector<std::pair<int, int>> used; // (product, office or -1)
        // Draws can hit a pair already used or find nothing, so the attempts are limited: 5 wanted
        // lines allow 20.
        for (int attempt = 0; written < wanted && attempt < 4 * wanted; ++attempt) {
            if (m_rng.chance(0.65) && !m_officesHolding.empty()) {
                // From an office.
                const int office = m_officesHolding.pick(m_rng);
                const int product = m_officeHeld[std::size_t(office)].pick(m_rng);
                // The pair is compared, so one product may be written off from two offices, or
                // from an office and the store, in the same voucher.
                if (std::find(used.begin(), used.end(), std::pair(product, office)) != used.end())
                    continue;
                used.emplace_back(product, office);
                ProductSim &p = m_products[std::size_t(product)];
                const double q = takeQuantity(p, m_officeQuantity[pairKey(product, office)], p.durable ? 1 : 4);
                m_reformeLigne.integer(1, header()).integer(2, p.id).real(3, q)
                    .integer(4, m_officeIds[std::size_t(office)]).null(5).run();
                // Balance and exits are not touched: these goods left the store at the hand-over,
                // and changing them again would count the loss twice.
                changeOffice(product, office, -q);
                if (p.durable)
                    recordStates(takeItems(m_officeItems[pairKey(product, office)], q), "reforme", voucher);
                ++written;
            } else if (!m_inStock.empty()) {
                // From the store, naming a lot now and then.
                const int product = m_inStock.pick(m_rng);
                if (std::find(used.begin(), used.end(), std::pair(product, -1)) != used.end())
                    continue;
                used.emplace_back(product, -1);
                ProductSim &p = m_products[std::size_t(product)];
                std::int64_t lotLine = 0;
                double available = p.balance;
                // Some store write-offs of non-durable goods name their lot. No numbered units are
                // moved on this path, as only durable goods have them.
                if (!p.durable && m_rng.chance(0.25)) {
                    const std::vector<double> remaining = lotRemainings(p);
                    std::vector<std::size_t> candidates;
                    for (std::size_t i = 0; i < remaining.size(); ++i) {
                        // The initial stock is excluded because it has no purchase line to name.
                        if (remaining[i] > 0 && p.lots[i].lineId > 0)
                            candidates.push_back(i);
                    }
                    if (!candidates.empty()) {
                        const std::size_t i = candidates[m_rng.below(candidates.size())];
                        lotLine = p.lots[i].lineId;
                        // Limited to what remains of the chosen lot, which can be less than the
                        // product's balance.
                        available = remaining[i];
                        const double q = takeQuantity(p, available, 4);
                        m_reformeLigne.integer(1, header()).integer(2, p.id).real(3, q).null(4)
                            .integer(5, lotLine).run();
                        // Goes to named and not to exits, because the line names the lot.
                        add(p.lots[i].named, q);
                        add(p.balance, -q);
                        updateStock(product);
                        ++written;
                        continue;
                    }
                }
                // Also reached when a lot was to be named but none qualified; the line then names
                // neither office nor lot.
                const double q = takeQuantity(p, available, p.durable ? 1 : 4);
                m_reformeLigne.integer(1, header()).integer(2, p.id).real(3, q).null(4).null(5).run();
                add(p.balance, -q);
                add(p.exits, q);
                updateStock(product);
                if (p.durable)
                    recordStates(takeItems(p.storeItems, q), "reforme", voucher);
                ++written;
            }
        }
        return written;
    }

    // Saves the last number given in each category; a category without numbered units gets no row.
    void counters()
    {
        for (std::size_t c = 0; c < m_counters.size(); ++c) {
            if (m_counters[c] > 0)
                m_compteur.integer(1, m_categoryIds[c]).integer(2, m_counters[c]).run();
        }
    }

    const GeneratorOptions &m_options;
    const Profile m_profile;
    Random m_rng;
    sqlite3 *m_db;
    std::int64_t m_firstDay = 0;
    std::int64_t m_lastDay = 0;
    std::int64_t m_now = 0;

    // These statements are finalized when the generator is destroyed, which generateDataSet
    // arranges to happen before it closes the connection.
    Insert m_etablissement, m_categorie, m_unite, m_service, m_bureau, m_fournisseur, m_produit,
        m_achat, m_achatLigne, m_decharge, m_dechargeLigne, m_retour, m_retourLigne, m_reforme,
        m_reformeLigne, m_inventaire, m_etat, m_compteur;
    JournalWriter m_journal;
    // The voucher last written, for its journal entry; the units numbered
    // with it; the day of the last login journaled.
    struct Written
    {
        const char *page = nullptr;
        const char *table = nullptr;
        const char *lines = nullptr;
        const char *key = nullptr;
        std::int64_t id = 0;
        std::string number;
    } m_written;
    std::int64_t m_numberedNow = 0;
    // No day has number -1 in the simulated period, so the first voucher is preceded by a login
    // entry.
    std::int64_t m_loginDay = -1;

    std::vector<std::int64_t> m_categoryIds, m_unitIds, m_serviceIds, m_officeIds, m_supplierIds;
    std::vector<std::int64_t> m_counters; // last number per category
    std::int64_t m_numbers[KindCount] = {0, 0, 0, 0};
    std::vector<ProductSim> m_products;
    IndexedSet m_inStock;                 // products with a positive balance
    std::vector<IndexedSet> m_officeHeld; // per office, products it holds
    IndexedSet m_officesHolding;          // offices holding something
    std::unordered_map<std::uint64_t, double> m_officeQuantity;
    std::unordered_map<std::uint64_t, std::vector<std::int64_t>> m_officeItems;
    std::unordered_map<std::int64_t, std::int64_t> m_itemLine; // item -> its purchase line
    // Dated lots by expiry day (product, lot index), soonest first.
    std::priority_queue<std::tuple<std::int64_t, int, int>, std::vector<std::tuple<std::int64_t, int, int>>,
                        std::greater<>>
        m_expiring;
    // Filled from m_expiring by writeOff(), as product and lot index. Its order has no meaning,
    // since entries are picked at random.
    std::vector<std::pair<int, int>> m_expired;
};

} // namespace

GeneratorSummary generateDataSet(const GeneratorOptions &options)
{
    QElapsedTimer timer;
    timer.start();
    if (options.folder.isEmpty())
        throw std::runtime_error("dossier de sortie manquant");
    const QString path = QDir(options.folder).filePath(QString::fromUtf16(inv::kDatabaseFileName));
    // An existing file is refused, so the generator does not add its rows to a database already in
    // use.
    if (QFileInfo::exists(path))
        throw std::runtime_error("le fichier existe déjà : " + path.toStdString());
    if (options.adminPassword.isEmpty())
        throw std::runtime_error("mot de passe administrateur initial manquant");

    // The file and its schema, through the application's own code.
    const QString password = options.adminPassword;
    std::unique_ptr<inv::Connection> connection =
        inv::openDatabaseFile(options.folder, [password] { return std::optional<QString>(password); });
    sqlite3 *db = connection->handle();
    // These settings trade crash protection for speed during the bulk load. They come before BEGIN
    // because SQLite does not change the synchronous or journal mode inside a transaction. A
    // negative cache size is in KiB: 262144 KiB is 256 MiB.
    exec(db, "PRAGMA synchronous = OFF");
    exec(db, "PRAGMA journal_mode = MEMORY");
    exec(db, "PRAGMA cache_size = -262144");

    exec(db, "BEGIN");
    try {
        // Declared inside the try block so that its statements are finalized before the journal
        // mode is changed back, and before the rollback when something throws.
        Generator generator(options, db);
        generator.run();
        exec(db, "COMMIT");
    } catch (...) {
        // Autocommit is off only while a transaction is open; a ROLLBACK without one would fail.
        // It undoes the work since the last batch commit in movements(), not the batches before
        // it. Its result is ignored so that the original exception is the one passed on.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Back to an on-disk rollback journal and full syncing, now that the load is committed.
    exec(db, "PRAGMA journal_mode = DELETE");
    exec(db, "PRAGMA synchronous = FULL");

    GeneratorSummary summary;
    static const char *const kTables[] = {
        "categories", "unites", "services", "bureaux", "fournisseurs", "produits", "achats",
        "achats_details", "decharges", "decharges_details", "retours", "retours_details", "reformes",
        "reformes_details", "inventaire", "inventaire_etat", "compteurs_inventaire", "journal"};
    for (const char *table : kTables) {
        sqlite3_stmt *stmt = nullptr;
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        // A table that cannot be queried is left out of the summary instead of raising an error.
        // Finalizing the null statement is then a no-op.
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            summary.rows[QString::fromLatin1(table)] = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // Closed before the timer is read, so the reported time includes closing the file.
    connection.reset();
    summary.seconds = double(timer.elapsed()) / 1000.0;
    return summary;
}

} // namespace invgen
