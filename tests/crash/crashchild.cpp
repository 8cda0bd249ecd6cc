/*
 * Runs an endless series of randomly drawn stock operations against one database and reports them
 * on standard output. A single step picks one operation, builds its input from rows read back from
 * the database, and calls the data layer to save it. A "debut" line goes out before a save and a
 * result line after it returns, with "echec" closing a save that was refused; that order lets a
 * reader tell a save cut short from one that finished. The database handle and the random
 * generator are shared by all the operations, so what one step saves becomes material for later
 * ones.
 */
#include "crashcheck.h"

#include "core/quantity.h"
#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/database.h"
#include "stock/inventory/attribution.h"
#include "stock/movements/itemassignment.h"
#include "stock/movements/movements.h"
#include "stock/purchases/purchases.h"
#include "stock/quantities/movementkinds.h"
#include "stock/vouchers/vouchernumbers.h"
#include "support/testsupport.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace crashcheck {

namespace {

using inv::AppDatabase;
using inv::MovementKind;

// The voucher date: after every product's creation, and the expiry dates
// below come after it.
const QString kVoucherDate = QStringLiteral("2025-06-02 09:30:00");

// One line on standard output, flushed at once so that a kill right after
// it cannot lose it.
void say(const QString &line)
{
    // The UTF-8 bytes are held in a local variable so that the pointer passed to fwrite stays
    // valid, and the length is counted in bytes, not characters.
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Holds one random generator for its whole life: adding, removing or reordering a draw anywhere
// shifts the draws that follow, so the same seed then gives a different run.
class Child
{
public:
    Child(AppDatabase &db, std::uint64_t seed) : m_db(db), m_random(seed) {}

    void step()
    {
        // One draw from 0 to 99 is compared with cumulative limits, so the weight of a branch is
        // the gap to the previous limit: 18% ordinary purchases, 3% long ones, 4% edits, 23%
        // decharge, 15% retour, 15% reforme and 22% attributions. Moving one limit also changes
        // the share of the branch after it.
        const int draw = between(0, 99);
        if (draw < 18)
            purchase(false);
        else if (draw < 21)
            purchase(true); // every product on one voucher: a long save
        else if (draw < 25)
            editPurchase();
        else if (draw < 48)
            movement(u"decharge");
        else if (draw < 63)
            movement(u"retour");
        else if (draw < 78)
            movement(u"reforme");
        else
            attribution();
    }

private:
    // Both bounds are included, and low must not exceed high, or the distribution is undefined.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return between(0, 99) < percent; }

    // Takes the list by value, so the shuffle leaves the caller's list alone. It returns distinct
    // positions, fewer than `count` if the list is short and none if it is empty; callers
    // therefore use value(0) or make sure that there is an element before first().
    template<class T>
    QList<T> pick(QList<T> items, int count)
    {
        std::shuffle(items.begin(), items.end(), m_random);
        return items.mid(0, std::min<qsizetype>(count, items.size()));
    }

    struct Product
    {
        qint64 id = 0;
        QString name;
        QString type;
    };

    QList<Product> products()
    {
        QList<Product> list;
        for (const inv::TextRow &row : m_db.queryAll(u"SELECT id, nom, type FROM produits ORDER BY id"))
            list.append({row.text(u"id").toLongLong(), row.text(u"nom"), row.text(u"type")});
        return list;
    }

    QList<qint64> ids(QStringView sql)
    {
        QList<qint64> list;
        for (const inv::TextRow &row : m_db.queryAll(sql))
            list.append(row.text(u"id").toLongLong());
        return list;
    }

    // A quantity of at most `available`: whole for durable products,
    // with up to three decimals for the others; 0 when nothing fits.
    double quantityUpTo(double available, bool whole)
    {
        if (whole) {
            // The small margin absorbs floating-point error: 2.9999999999 counts as 3 rather than
            // 2. The draw is then capped at 4 units so that one line seldom empties a large stock.
            const int most = int(std::floor(available + 1e-9));
            return most < 1 ? 0 : between(1, std::min(most, 4));
        }
        // Works in whole thousandths, with a margin for products such as 1000.9999999 that should
        // count as 1001. With 0.25 available the draw runs from 1 to 250, giving 0.001 to 0.25;
        // the cap of 40000 limits a line to 40.
        const int thousandths = int(std::floor(available * 1000 + 1e-6));
        if (thousandths < 1)
            return 0;
        return inv::roundQuantity(between(1, std::min(thousandths, 40000)) / 1000.0);
    }

    void purchase(bool everyProduct)
    {
        inv::PurchaseVoucher voucher;
        voucher.number = inv::proposeVoucherNumber(m_db, u"achats", u"num_achat", u"BA-");
        voucher.date = kVoucherDate;
        // With no supplier in the table, value(0) gives the id 0 instead of reading past the end
        // of the list.
        voucher.supplierId = pick(ids(u"SELECT id FROM fournisseurs"), 1).value(0);
        const QList<Product> all = products();
        for (const Product &product : everyProduct ? all : pick(all, between(1, 4))) {
            inv::PurchaseLine line;
            line.productId = product.id;
            line.productName = product.name;
            line.productType = product.type;
            const bool durable = product.type == u"inventoree";
            // Durable goods come in whole units from 1 to 5, the others from 0.001 to 50 in steps
            // of a thousandth.
            line.quantity = durable ? between(1, 5) : inv::roundQuantity(between(1, 50000) / 1000.0);
            line.price = between(100, 90000) / 100.0;
            // The month is padded to two digits, so a draw of 3 gives 2027-03-15. Durable lines
            // get no expiry date.
            if (!durable && chance(60))
                line.expiry = QStringLiteral("2027-%1-15").arg(between(1, 12), 2, 10, QLatin1Char('0'));
            voucher.lines.append(line);
        }
        const QString lines = QString::number(voucher.lines.size());
        // Must be printed before the save: a kill during savePurchase then leaves a trace of which
        // voucher was in progress and how many lines it had.
        say(QStringLiteral("debut achat ") + voucher.number + u' ' + lines);
        const inv::ActionResult result = inv::savePurchase(m_db, voucher);
        if (result.ok)
            say(QStringLiteral("achat ") + QString::number(*result.value) + u' ' + voucher.number + u' ' + lines);
        else
            say(QStringLiteral("echec"));
    }

    // A saved purchase changed as the editor would: some quantities up or
    // down, maybe a line without numbers removed, maybe a line added.
    void editPurchase()
    {
        const QList<qint64> saved = ids(u"SELECT id FROM achats");
        if (saved.isEmpty())
            return;
        std::optional<inv::PurchaseVoucher> voucher = inv::loadPurchase(m_db, pick(saved, 1).first());
        if (!voucher)
            return;
        // Counted before any change, because the "debut" line reports both the old and the new
        // number of lines; a kill may leave either state to compare with.
        const qsizetype before = voucher->lines.size();
        for (inv::PurchaseLine &line : voucher->lines) {
            if (!chance(40))
                continue;
            // The quantity never drops below the line's count of numbers, nor below 1: with a
            // quantity of 5, 4 numbers and a draw of -2, the result is max(1, 4, 3) = 4.
            if (line.productType == u"inventoree")
                line.quantity = std::max<double>({1, double(line.numbers), line.quantity + between(-2, 2)});
            else
                line.quantity = std::max(0.001, inv::roundQuantity(line.quantity * between(50, 150) / 100.0));
        }
        // At least one line remains, and a drawn line that carries numbers is left in place
        // instead of another being tried.
        if (voucher->lines.size() > 1 && chance(30)) {
            const qsizetype index = between(0, int(voucher->lines.size()) - 1);
            if (voucher->lines[index].numbers == 0)
                voucher->lines.removeAt(index);
        }
        if (chance(40)) {
            // The product may already be on the voucher, which then has two lines for it. first()
            // relies on the product table not being empty.
            const Product product = pick(products(), 1).first();
            inv::PurchaseLine line;
            line.productId = product.id;
            line.productName = product.name;
            line.productType = product.type;
            line.quantity = between(1, 5);
            line.price = between(100, 90000) / 100.0;
            voucher->lines.append(line);
        }
        const QString lines = QString::number(voucher->lines.size());
        const QString id = QString::number(*voucher->id);
        say(QStringLiteral("debut achat ") + voucher->number + u' ' + lines + u' ' + QString::number(before));
        if (inv::savePurchase(m_db, *voucher).ok)
            say(QStringLiteral("achat ") + id + u' ' + voucher->number + u' ' + lines);
        else
            say(QStringLiteral("echec"));
    }

    void movement(QStringView kindName)
    {
        // The lookup result is dereferenced unchecked, so kindName has to be a known kind, as the
        // three names passed by step() are.
        const MovementKind &kind = *inv::movementKindNamed(kindName);
        const bool writeOff = inv::isWriteOff(kind);
        inv::MovementVoucher voucher;
        voucher.number = inv::proposeVoucherNumber(m_db, kind.table, kind.numberColumn, kind.prefix);
        voucher.date = kVoucherDate;
        const QList<qint64> offices = ids(u"SELECT id FROM bureaux");
        std::optional<qint64> office = pick(offices, 1).value(0);
        // A write-off carries a motif and a PV number and takes goods from an office or, half the
        // time, from the store, shown by an empty `office`. The other kinds always name an office
        // on the voucher itself.
        if (writeOff) {
            voucher.motif = pick(inv::writeOffMotifs(), 1).value(0);
            voucher.pvNumber = QStringLiteral("PV-") + QString::number(between(1, 999));
            if (chance(50))
                office.reset(); // from the store
        } else {
            voucher.officeId = office;
            if (kindName == u"retour")
                voucher.motif = QStringLiteral("Fin d'usage");
        }
        // Has to follow the choice above, since the products offered and their available
        // quantities are requested for that office, or for the store when it is empty.
        const QList<inv::MovementProduct> offered = inv::listMovementProducts(m_db, kind, office);
        for (const inv::MovementProduct &product : pick(offered, between(1, 3))) {
            const bool durable = product.type == u"inventoree";
            inv::MovementLine line;
            line.productId = product.id;
            line.productName = product.name;
            line.productType = product.type;
            line.officeId = writeOff ? office : std::nullopt;
            double available = product.available;
            if (writeOff && !office && chance(50)) {
                // Name the lot the goods come from.
                const QList<inv::StockLot> lots = inv::productLotsInStore(m_db, product.id);
                if (!lots.isEmpty()) {
                    const inv::StockLot lot = pick(lots, 1).first();
                    line.lotId = lot.lineId;
                    // The smaller limit wins: with 10 available but 3 left in the lot, the line
                    // may take at most 3.
                    available = std::min(available, lot.remaining);
                }
            }
            line.quantity = quantityUpTo(available, durable);
            if (line.quantity > 0)
                voucher.lines.append(line);
        }
        // Every line may have been dropped for lack of stock; returning here, before "debut",
        // means no save is announced that will not be attempted.
        if (voucher.lines.isEmpty())
            return;
        const QString lines = QString::number(voucher.lines.size());
        say(QStringLiteral("debut ") + kind.kind.toString() + u' ' + voucher.number + u' ' + lines);
        const inv::ActionResult result = inv::saveMovement(m_db, kind, voucher);
        if (!result.ok) {
            say(QStringLiteral("echec"));
            return;
        }
        const qint64 voucherId = *result.value;
        say(kind.kind.toString() + u' ' + QString::number(voucherId) + u' ' + voucher.number + u' ' + lines);
        if (chance(70))
            assignItems(kind, voucherId);
    }

    // Attaches numbered items to the durable lines of a saved voucher, one
    // line at a time as the assignment dialog does.
    void assignItems(const MovementKind &kind, qint64 voucherId)
    {
        // The lines are read back from the database rather than reused from the voucher just
        // built, so the assignment works on what was stored.
        for (const inv::MovementLine &line : inv::movementLines(m_db, kind, voucherId)) {
            if (line.productType != u"inventoree")
                continue;
            QList<qint64> chosen;
            for (const inv::MovementItem &item : inv::availableItems(m_db, kind, voucherId, line)) {
                // Takes items in the order offered until the line's quantity is reached. Fewer may
                // be available, in which case the assignment is partial; with none, the line is
                // skipped.
                if (chosen.size() < qsizetype(line.quantity))
                    chosen.append(item.id);
            }
            if (chosen.isEmpty())
                continue;
            say(QStringLiteral("debut affectation"));
            if (inv::saveAssignment(m_db, kind, voucherId, line, chosen).ok) {
                say(QStringLiteral("affectation ") + kind.kind.toString() + u' ' + QString::number(voucherId) + u' '
                    + QString::number(line.productId) + u' ' + QString::number(chosen.size()));
            } else {
                say(QStringLiteral("echec"));
            }
        }
    }

    void attribution()
    {
        QList<inv::LotChoice> choices;
        for (const inv::InventoryLot &lot : inv::loadLots(m_db, std::nullopt, std::nullopt)) {
            if (lot.remaining() <= 0 || !chance(40))
                continue;
            inv::LotChoice choice{lot, true, {}};
            // Adds one entry per remaining unit, keeping the list as long as the lot's remainder;
            // about 70% of the entries are null strings, meaning units without a serial.
            for (qint64 unit = 0; unit < lot.remaining(); ++unit)
                choice.serials.append(chance(30) ? QStringLiteral("SN-%1").arg(between(1, 999999)) : QString());
            choices.append(choice);
        }
        if (choices.isEmpty())
            return;
        say(QStringLiteral("debut numeros"));
        const inv::ActionResult result = inv::attributeNumbers(m_db, choices);
        if (!result.ok) {
            say(QStringLiteral("echec"));
            return;
        }
        // Read only after the attribution has succeeded, so the highest id includes the new rows.
        const QString last = m_db.queryScalar(u"SELECT MAX(id) FROM inventaire").value_or(QString());
        say(QStringLiteral("numeros ") + QString::number(*result.value) + u' ' + last);
    }

    AppDatabase &m_db;
    std::mt19937_64 m_random;
};

} // namespace

// Returns only through the exception path, with code 3; otherwise the loop runs until the process
// is killed. The connection is declared before the objects that use it, so it is destroyed after
// them when an error unwinds the block.
int runChild(const QString &folder, std::uint64_t seed)
{
    try {
        const std::unique_ptr<inv::Connection> connection = inv::openDatabaseFile(folder, {});
        AppDatabase db(*connection, invtest::adminSession());
        Child child(db, seed);
        for (;;)
            child.step();
    } catch (const inv::DataLayerError &error) {
        QTextStream(stderr) << "enfant : " << error.message() << Qt::endl;
        return 3;
    }
}

} // namespace crashcheck
