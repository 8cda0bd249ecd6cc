// inventaire_crash_check [--rounds N] [--seed S]
//     Creates a database in a temporary folder, then for N rounds (default
//     30) starts itself as a child that saves vouchers, kills it with
//     SIGKILL after a random delay, reopens the file and checks it. Exits
//     non-zero at the first violated check.
// inventaire_crash_check --child <folder> <seed>
//     The child: saves vouchers on <folder>/database.db until killed.

#include "crashcheck.h"

#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/database.h"
#include "stock/quantities/balances.h"
#include "support/stockfixture.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QLoggingCategory>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <optional>
#include <random>

namespace crashcheck {

namespace {

using inv::AppDatabase;
using inv::SqlParams;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A violated check: the message says what and where.
struct Violation
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw Violation{message};
}

struct Vouchers
{
    QStringView table;
    QStringView detailsTable;
    QStringView voucherColumn;
    QStringView numberColumn;
};

// The voucher tables and their lines, by the kind the child prints.
const QHash<QString, Vouchers> &voucherTables()
{
    static const QHash<QString, Vouchers> tables{
        {QStringLiteral("achat"), {u"achats", u"achats_details", u"id_achat", u"num_achat"}},
        {QStringLiteral("decharge"), {u"decharges", u"decharges_details", u"id_decharge", u"num_decharge"}},
        {QStringLiteral("retour"), {u"retours", u"retours_details", u"id_retour", u"num_retour"}},
        {QStringLiteral("reforme"), {u"reformes", u"reformes_details", u"id_reforme", u"num_reforme"}},
    };
    return tables;
}

qint64 count(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return db.queryScalar(sql, params).value_or(QStringLiteral("0")).toLongLong();
}

// The reference data the child works with: two categories, units, two
// services with five offices, three suppliers, consumable and durable
// products (some with an initial stock).
void createReferenceData(invtest::StockFixture &fixture)
{
    AppDatabase &db = fixture.db();
    const qint64 furniture = fixture.category(QStringLiteral("MOB"));
    const qint64 services[] = {fixture.service(QStringLiteral("Moyens généraux")),
                               fixture.service(QStringLiteral("Informatique"))};
    for (int i = 1; i <= 5; ++i)
        fixture.office(services[i % 2], QStringLiteral("Bureau %1").arg(i));
    for (int i = 1; i <= 3; ++i) {
        db.execute(u"INSERT INTO fournisseurs (nom, created_at) VALUES (:nom, '2025-01-01 08:00:00')",
                   {{QStringLiteral("nom"), QStringLiteral("Fournisseur %1").arg(i)}});
    }
    for (int i = 1; i <= 24; ++i) {
        const bool durable = i % 3 == 0;
        const qint64 product = fixture.product(
            QStringLiteral("Article %1").arg(i, 2, 10, QLatin1Char('0')),
            durable ? QStringLiteral("inventoree") : QStringLiteral("consommable"), i % 4 == 0 ? 10 : 0);
        if (durable && i % 2 == 0) {
            db.execute(u"UPDATE produits SET id_categorie = :c WHERE id = :p",
                       {{QStringLiteral("c"), furniture}, {QStringLiteral("p"), product}});
        }
    }
}

// The checks of a reopened file that hold whatever moment the child was
// killed at.
void checkFile(AppDatabase &db)
{
    const inv::TextRows integrity = db.queryAll(u"PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity.first().text(u"integrity_check") != u"ok") {
        QStringList lines;
        for (const inv::TextRow &row : integrity)
            lines.append(row.text(u"integrity_check"));
        fail(QStringLiteral("integrity_check : ") + lines.join(u"; "));
    }
    if (const qint64 broken = count(db, QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_check")))
        fail(QStringLiteral("%1 références cassées (foreign_key_check)").arg(broken));

    for (const Vouchers &t : voucherTables()) {
        const QString table = t.table.toString(), details = t.detailsTable.toString(),
                      column = t.voucherColumn.toString();
        const qint64 empty = count(db, QStringLiteral("SELECT COUNT(*) FROM ") + table
                                           + QStringLiteral(" v WHERE NOT EXISTS (SELECT 1 FROM ") + details
                                           + QStringLiteral(" d WHERE d.") + column + QStringLiteral(" = v.id)"));
        if (empty)
            fail(QStringLiteral("%1 bon(s) sans lignes dans %2").arg(empty).arg(table));
        const qint64 orphans = count(db, QStringLiteral("SELECT COUNT(*) FROM ") + details
                                             + QStringLiteral(" d WHERE NOT EXISTS (SELECT 1 FROM ") + table
                                             + QStringLiteral(" v WHERE v.id = d.") + column + u')');
        if (orphans)
            fail(QStringLiteral("%1 ligne(s) sans bon dans %2").arg(orphans).arg(details));
    }
    const qint64 strayStates = count(
        db, QStringLiteral("SELECT COUNT(*) FROM inventaire_etat e WHERE NOT EXISTS (SELECT 1 FROM decharges v "
                           "WHERE e.etat = 'decharge' AND v.id = e.id_action) AND NOT EXISTS (SELECT 1 FROM retours v "
                           "WHERE e.etat = 'retour' AND v.id = e.id_action) AND NOT EXISTS (SELECT 1 FROM reformes v "
                           "WHERE e.etat = 'reforme' AND v.id = e.id_action)"));
    if (strayStates)
        fail(QStringLiteral("%1 affectation(s) d'article sans leur bon").arg(strayStates));

    const inv::TextRows negative = db.queryAll(
        QStringLiteral("SELECT code, b FROM (SELECT p.code, ROUND(") + inv::storeBalanceExpression(u"p")
        + QStringLiteral(", 6) AS b FROM produits p) WHERE b < 0"));
    if (!negative.isEmpty())
        fail(QStringLiteral("solde négatif : %1 = %2").arg(negative.first().text(u"code"), negative.first().text(u"b")));
    const QString officeSql = QStringLiteral("SELECT code, q FROM (SELECT p.code, ROUND(")
                              + inv::officeQuantityExpression(u":b") + QStringLiteral(", 6) AS q FROM produits p) WHERE q < 0");
    for (const inv::TextRow &office : db.queryAll(u"SELECT id FROM bureaux")) {
        const inv::TextRows below = db.queryAll(officeSql, {{QStringLiteral("b"), office.text(u"id").toLongLong()}});
        if (!below.isEmpty()) {
            fail(QStringLiteral("quantité négative au bureau %1 : %2 = %3")
                     .arg(office.text(u"id"), below.first().text(u"code"), below.first().text(u"q")));
        }
    }

    const inv::TextRows twice = db.queryAll(
        u"SELECT p.id_categorie AS c, i.inventaire AS n FROM inventaire i JOIN produits p ON p.id = i.id_produit "
        u"GROUP BY p.id_categorie, i.inventaire HAVING COUNT(*) > 1");
    if (!twice.isEmpty())
        fail(QStringLiteral("numéro d'inventaire %1 donné deux fois (catégorie %2)")
                 .arg(twice.first().text(u"n"), twice.first().text(u"c")));
    const qint64 overNumbered = count(
        db, QStringLiteral("SELECT COUNT(*) FROM achats_details ad WHERE (SELECT COUNT(*) FROM inventaire i "
                           "WHERE i.id_achats_details = ad.id) > ad.quantite"));
    if (overNumbered)
        fail(QStringLiteral("%1 lot(s) avec plus de numéros que d'unités").arg(overNumbered));
}

// Whether the voucher `number` of `kind` is there; when it is, it must hold
// `lines` lines (or `otherLines`: a change cut short leaves the voucher as
// it was before).
struct StoredVoucher
{
    qint64 id = 0;
    qint64 lines = 0;
};

std::optional<StoredVoucher> voucherPresent(AppDatabase &db, const QString &kind, const QString &number, qint64 lines,
                                            std::optional<qint64> id = std::nullopt,
                                            std::optional<qint64> otherLines = std::nullopt)
{
    const Vouchers &t = voucherTables().value(kind);
    const std::optional<QString> found =
        db.queryScalar(QStringLiteral("SELECT id FROM ") + t.table.toString() + QStringLiteral(" WHERE ")
                           + t.numberColumn.toString() + QStringLiteral(" = :n"),
                       {{QStringLiteral("n"), number}});
    if (!found)
        return std::nullopt;
    if (id && found->toLongLong() != *id)
        fail(QStringLiteral("le bon %1 %2 porte l'id %3 au lieu de %4").arg(kind, number, *found).arg(*id));
    const qint64 stored = count(db, QStringLiteral("SELECT COUNT(*) FROM ") + t.detailsTable.toString()
                                        + QStringLiteral(" WHERE ") + t.voucherColumn.toString() + QStringLiteral(" = :v"),
                                {{QStringLiteral("v"), found->toLongLong()}});
    if (stored != lines && stored != otherLines)
        fail(QStringLiteral("le bon %1 %2 a %3 ligne(s) au lieu de %4").arg(kind, number).arg(stored).arg(lines));
    return StoredVoucher{found->toLongLong(), stored};
}

// A report of the child: what it names must be in the file.
void checkReport(AppDatabase &db, const QStringList &f)
{
    const QString &kind = f.value(0);
    if (voucherTables().contains(kind)) {
        if (!voucherPresent(db, kind, f.value(2), f.value(3).toLongLong(), f.value(1).toLongLong()))
            fail(QStringLiteral("le bon %1 %2 (id %3) annoncé enregistré est absent").arg(kind, f.value(2), f.value(1)));
    } else if (kind == u"affectation") {
        const qint64 attached =
            count(db, QStringLiteral("SELECT COUNT(*) FROM inventaire_etat e JOIN inventaire i ON i.id = e.id_inventaire "
                                     "WHERE e.etat = :k AND e.id_action = :v AND i.id_produit = :p"),
                  {{QStringLiteral("k"), f.value(1)},
                   {QStringLiteral("v"), f.value(2).toLongLong()},
                   {QStringLiteral("p"), f.value(3).toLongLong()}});
        if (attached != f.value(4).toLongLong()) {
            fail(QStringLiteral("affectation %1 %2 (produit %3) : %4 article(s) au lieu de %5")
                     .arg(f.value(1), f.value(2), f.value(3)).arg(attached).arg(f.value(4)));
        }
    } else if (kind == u"numeros") {
        // Numbers are never removed: every row up to the last one reported
        // is still there.
        const qint64 last = f.value(2).toLongLong();
        const qint64 kept = count(db, QStringLiteral("SELECT COUNT(*) FROM inventaire WHERE id <= :l"),
                                  {{QStringLiteral("l"), last}});
        if (kept != last)
            fail(QStringLiteral("numéros perdus : %1 ligne(s) d'inventaire jusqu'à l'id %2").arg(kept).arg(last));
    } else {
        fail(QStringLiteral("ligne de l'enfant inattendue : ") + f.join(u' '));
    }
}

// What a report is about: a voucher (kind and id), an assignment (kind,
// voucher and product) or the attributions (the latest one covers the
// earlier ones).
QString reportKey(const QStringList &fields)
{
    if (fields.value(0) == u"affectation")
        return fields.mid(0, 4).join(u' ');
    if (fields.value(0) == u"numeros")
        return fields.value(0);
    return fields.mid(0, 2).join(u' ');
}

// The rollback journal beside the database as a kill left it. A save
// first writes the journal with a zeroed header and only completes the
// header, synced, just before it changes the database file: a journal
// whose first byte is zero is not hot, SQLite ignores it (and leaves it
// there until the next save replaces it), and one with its header is
// played back by the next opening.
struct Journal
{
    enum State { None, Begun, Hot } state = None;
    QByteArray head; // tells a journal from the one a round found already there

    static Journal of(const QString &folder)
    {
        QFile file(QDir(folder).filePath(QStringLiteral("database.db-journal")));
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            return {};
        Journal journal;
        journal.head = file.read(32);
        journal.state = journal.head.startsWith('\0') ? Begun : Hot;
        return journal;
    }
};

struct Totals
{
    int rounds = 0;
    // Where each kill fell. In a save: after it had begun changing the
    // database (a hot journal, played back by the next opening), after it
    // had begun its journal but before it touched the database, or before
    // its first write or after its commit (no journal of its own). Between
    // two saves nothing may be left to play back.
    int killsChangingDatabase = 0;
    int killsJournalBegun = 0;
    int killsNoJournal = 0;
    int killsBetweenSaves = 0;
    qint64 verified = 0;
    int committedUnreported = 0; // new vouchers cut short after their commit
    QMap<QString, qint64> byKind; // reports verified, by kind
};

class Parent
{
public:
    Parent(std::uint64_t seed) : m_random(seed) { createReferenceData(m_fixture); }

    QString folder() const { return m_fixture.folder(); }

    void round(int index)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child"), folder(), QString::number(m_random())});
        const Journal before = Journal::of(folder());
        child.start();
        if (!child.waitForStarted())
            fail(QStringLiteral("l'enfant ne démarre pas : ") + child.errorString());
        // Most kills within the first saves; some after a longer run, so
        // that later kills meet a bigger file and long saves.
        const int delay = std::uniform_int_distribution<int>(0, 9)(m_random) == 0
                              ? std::uniform_int_distribution<int>(150, 1500)(m_random)
                              : std::uniform_int_distribution<int>(1, 150)(m_random);
        QThread::msleep(ulong(delay));
        if (child.state() != QProcess::Running || child.waitForFinished(0)) {
            fail(QStringLiteral("l'enfant s'est arrêté seul (code %1) : ").arg(child.exitCode())
                 + QString::fromUtf8(child.readAllStandardError()));
        }
        child.kill(); // SIGKILL
        child.waitForFinished(-1);
        ++m_totals.rounds;

        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        Journal journal = Journal::of(folder());
        if (journal.state == Journal::Begun && journal.head == before.head)
            journal.state = Journal::None; // an earlier round's, not this child's

        // The latest report of each voucher (a purchase may be changed
        // after it was first saved), assignment and attribution.
        QMap<QString, QStringList> reports;
        std::optional<QStringList> started;
        for (const QString &line : lines) {
            QStringList fields = line.split(u' ');
            if (fields.value(0) == u"debut") {
                fields.removeFirst();
                started = fields;
            } else if (fields.value(0) == u"echec") { // a save refused: nothing of it is in the file
                started.reset();
            } else {
                started.reset();
                reports.insert(reportKey(fields), fields);
            }
        }
        if (!started) {
            ++m_totals.killsBetweenSaves;
            if (journal.state == Journal::Hot) {
                fail(QStringLiteral("tour %1 (arrêt après %2 ms) : journal à rejouer alors qu'aucun enregistrement "
                                    "n'était en cours ; dernière ligne de l'enfant : « %3 »")
                         .arg(index + 1)
                         .arg(delay)
                         .arg(lines.value(lines.size() - 1)));
            }
        } else if (journal.state == Journal::Hot) {
            ++m_totals.killsChangingDatabase;
        } else if (journal.state == Journal::Begun) {
            ++m_totals.killsJournalBegun;
        } else {
            ++m_totals.killsNoJournal;
        }

        const std::unique_ptr<inv::Connection> connection = inv::openDatabaseFile(folder(), {});
        AppDatabase db(*connection, inv::Session());
        try {
            checkFile(db);
            // The save cut short is either whole or absent (as it was, for
            // a change). When it was committed, what the file holds of it is
            // what later rounds must find.
            std::optional<QStringList> committed;
            if (started && voucherTables().contains(started->value(0))) {
                const QString &kind = started->value(0);
                const std::optional<StoredVoucher> stored = voucherPresent(
                    db, kind, started->value(1), started->value(2).toLongLong(), std::nullopt,
                    started->size() > 3 ? std::optional<qint64>(started->value(3).toLongLong()) : std::nullopt);
                if (stored) {
                    committed = QStringList{kind, QString::number(stored->id), started->value(1),
                                            QString::number(stored->lines)};
                    if (started->size() <= 3) // a new voucher: there means committed
                        ++m_totals.committedUnreported;
                }
            }
            // A report of this round that the save cut short changed again
            // (the same purchase edited twice) is superseded by what that
            // save committed.
            for (const QStringList &report : reports) {
                if (!committed || reportKey(report) != reportKey(*committed))
                    checkReport(db, report);
            }
            m_totals.verified += reports.size();
            for (const QStringList &report : std::as_const(reports)) {
                ++m_totals.byKind[report.value(0)];
                m_allReports.insert(reportKey(report), report);
            }
            if (committed) // after the reports: it is the latest state
                m_allReports.insert(reportKey(*committed), *committed);
            // Every 50 rounds and at the end, all that was ever reported.
            if (index % 50 == 49) {
                for (const QStringList &report : std::as_const(m_allReports))
                    checkReport(db, report);
            }
        } catch (const Violation &violation) {
            fail(QStringLiteral("tour %1 (arrêt après %2 ms) : %3").arg(index + 1).arg(delay).arg(violation.message));
        }
    }

    void finalCheck()
    {
        const std::unique_ptr<inv::Connection> connection = inv::openDatabaseFile(folder(), {});
        AppDatabase db(*connection, inv::Session());
        checkFile(db);
        for (const QStringList &report : std::as_const(m_allReports))
            checkReport(db, report);
    }

    const Totals &totals() const { return m_totals; }

private:
    invtest::StockFixture m_fixture;
    std::mt19937_64 m_random;
    Totals m_totals;
    QMap<QString, QStringList> m_allReports;
};

int runParent(int rounds, std::uint64_t seed)
{
    QElapsedTimer clock;
    clock.start();
    out() << "graine " << seed << ", " << rounds << " tours" << Qt::endl;
    try {
        Parent parent(seed);
        for (int i = 0; i < rounds; ++i) {
            parent.round(i);
            if ((i + 1) % 100 == 0)
                out() << "  " << (i + 1) << " tours" << Qt::endl;
        }
        parent.finalCheck();
        const Totals &t = parent.totals();
        const qint64 size = QFileInfo(QDir(parent.folder()).filePath(QStringLiteral("database.db"))).size();
        out() << "rounds " << t.rounds << ", vouchers verified " << t.verified << ", file " << size / 1024
              << " KiB, " << clock.elapsed() / 1000.0 << " s" << Qt::endl;
        out() << "  kills in a save changing the database (journal played back): " << t.killsChangingDatabase
              << Qt::endl;
        out() << "  kills in a save with its journal begun, database untouched: " << t.killsJournalBegun << Qt::endl;
        out() << "  kills in a save before its first write or after its commit: " << t.killsNoJournal
              << " (new vouchers found committed: " << t.committedUnreported << ")" << Qt::endl;
        out() << "  kills between two saves: " << t.killsBetweenSaves << Qt::endl;
        QStringList kinds;
        for (auto it = t.byKind.cbegin(); it != t.byKind.cend(); ++it)
            kinds.append(it.key() + u' ' + QString::number(it.value()));
        out() << "  " << kinds.join(QStringLiteral(", ")) << Qt::endl;
        return 0;
    } catch (const Violation &violation) {
        out() << "ÉCHEC " << violation.message << Qt::endl;
    } catch (const inv::DataLayerError &error) {
        out() << "ÉCHEC base de données : " << error.message() << Qt::endl;
    }
    return 1;
}

} // namespace

} // namespace crashcheck

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Not the "SQLite : <path>" line of every opening.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QStringList args = app.arguments();
    if (args.value(1) == u"--child")
        return crashcheck::runChild(args.value(2), args.value(3).toULongLong());
    int rounds = 30;
    std::uint64_t seed = std::random_device()();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rounds")
            rounds = args.value(++i).toInt();
        else if (args[i] == u"--seed")
            seed = args.value(++i).toULongLong();
    }
    return crashcheck::runParent(rounds, seed);
}
