// Saves, backups and restores while the disk fails: every I/O call of a
// kind (write, sync, read, truncate, lock, delete) is made to fail in turn,
// through a VFS that wraps SQLite's own, until the operation runs without
// reaching the failure. Each time the program must say it failed, the file
// must stay whole (integrity_check, the whole voucher with its journal
// entry or nothing of it, no number given twice) and the next attempt, the
// fault gone, must work on the same connection.

#include "support/backupfixture.h"
#include "support/faultvfs.h"
#include "support/scopedclock.h"
#include "support/stockfixture.h"
#include "support/testsupport.h"

#include "backup/backup.h"
#include "core/translations.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/databaseworker.h"
#include "data/journal.h"
#include "stock/movements/movements.h"
#include "stock/purchases/purchases.h"
#include "stock/quantities/movementkinds.h"
#include "stock/vouchers/vouchernumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

using namespace inv;
using invtest::IoCall;
namespace faultvfs = invtest::faultvfs;

namespace {

constexpr IoCall kCalls[] = {IoCall::Write, IoCall::Sync, IoCall::Read, IoCall::Truncate, IoCall::Lock, IoCall::Delete};

// A save stops long before this many calls of one kind: reaching it means
// the loop no longer ends.
constexpr int kMostCalls = 2000;

qint64 number(AppDatabase &db, QStringView sql, const SqlParams &params = {})
{
    return db.queryScalar(sql, params).value_or(QStringLiteral("-1")).toLongLong();
}

// What every file left by a failure must satisfy, whatever was saved:
// SQLite finds it whole, and no voucher number of any kind is used twice.
void expectWholeFile(AppDatabase &db)
{
    const TextRows integrity = db.queryAll(u"PRAGMA integrity_check");
    ASSERT_EQ(integrity.size(), 1);
    EXPECT_EQ(integrity.first().text(u"integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(number(db, u"SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
    for (const auto &[table, column] : {std::pair{u"achats", u"num_achat"}, std::pair{u"decharges", u"num_decharge"}}) {
        EXPECT_EQ(number(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 GROUP BY %2 COLLATE NOCASE HAVING COUNT(*) > 1)")
                                 .arg(QString::fromUtf16(table), QString::fromUtf16(column))),
                  0)
            << QString::fromUtf16(table).toStdString();
    }
}

// A stock of ten durable products bought on one voucher, every unit
// numbered, and two offices: enough for every hand-over the loop saves.
class SaveFaults : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i) {
            const qint64 product = fixture.product(QStringLiteral("Article %1").arg(i), QStringLiteral("consommable"), 1e6);
            products.append(product);
        }
        for (int i = 0; i < 10; ++i) {
            const qint64 product = fixture.product(QStringLiteral("Durable %1").arg(i), QStringLiteral("inventoree"));
            durables.append(product);
        }
        office = fixture.office(fixture.service(), QStringLiteral("Bureau 1"));
        // The numbered voucher: each line of 4 units, two of them numbered.
        const qint64 supplier =
            fixture.db()
                .execute(u"INSERT INTO fournisseurs (nom, created_at) VALUES ('Fournisseur', '2025-01-01 08:00:00')")
                .lastInsertId;
        const qint64 voucher = fixture.db()
                                   .execute(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) "
                                            u"VALUES ('BA-NUM', '2025-01-10 10:00:00', :f)",
                                            {{QStringLiteral("f"), supplier}})
                                   .lastInsertId;
        purchaseId = voucher;
        for (const qint64 product : std::as_const(durables)) {
            const qint64 line = fixture.db()
                                    .execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) "
                                             u"VALUES (:a, :p, 100, 4)",
                                             {{QStringLiteral("a"), voucher}, {QStringLiteral("p"), product}})
                                    .lastInsertId;
            fixture.number(product, line);
            fixture.number(product, line);
        }
    }

    // A connection of its own on the fixture's file, through the faulty VFS.
    std::unique_ptr<Connection> openThroughFaults()
    {
        return Connection::open(fixture.folder() + QStringLiteral("/database.db"), false);
    }

    // A hand-over of the ten consumables, one line each, under the next number.
    MovementVoucher handOver(AppDatabase &db) const
    {
        const MovementKind &kind = *movementKindNamed(u"decharge");
        MovementVoucher voucher;
        voucher.number = proposeVoucherNumber(db, kind.table, kind.numberColumn, kind.prefix);
        voucher.date = QStringLiteral("2025-06-02 09:30:00");
        voucher.officeId = office;
        for (const qint64 product : products) {
            MovementLine line;
            line.productId = product;
            line.productType = QStringLiteral("consommable");
            line.quantity = 1.5;
            voucher.lines.append(line);
        }
        return voucher;
    }

    invtest::StockFixture fixture;
    QList<qint64> products;
    QList<qint64> durables;
    qint64 office = 0;
    qint64 purchaseId = 0;
};

// Runs `attempt` with the Nth call of each kind failing (from the moment it
// calls armNow, once it has prepared what it saves), for N from 1 until
// the attempt runs without reaching the failure; `check(failed)` looks at
// the file after each attempt (failed: the fault was reached). Returns the
// cases run per kind.
QString everyFailure(const std::function<bool(const std::function<void()> &armNow)> &attempt,
                     const std::function<void(bool)> &check)
{
    QStringList counts;
    for (const IoCall call : kCalls) {
        int n = 1;
        for (; n < kMostCalls; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 n°%2").arg(QLatin1String(invtest::ioCallName(call))).arg(n).toStdString());
            const bool ok = attempt([call, n] { faultvfs::arm(call, n); });
            const bool fired = faultvfs::fired();
            faultvfs::disarm();
            if (fired)
                EXPECT_FALSE(ok) << "reported as done";
            else
                EXPECT_TRUE(ok) << "failed without a fault";
            check(fired);
            if (!fired || testing::Test::HasFatalFailure())
                break;
        }
        EXPECT_LT(n, kMostCalls);
        counts.append(QLatin1String(invtest::ioCallName(call)) + u' ' + QString::number(n));
    }
    return counts.join(QStringLiteral(", "));
}

TEST_F(SaveFaults, AHandOverOfTenLinesIsWholeOrAbsentAfterEveryFailingCall)
{
    faultvfs::Scope scope;
    const std::unique_ptr<Connection> connection = openThroughFaults();
    AppDatabase db(*connection, invtest::adminSession());
    const MovementKind &kind = *movementKindNamed(u"decharge");
    QString tried;
    const QString cases = everyFailure(
        [&](const std::function<void()> &armNow) {
            const MovementVoucher voucher = handOver(db);
            tried = voucher.number;
            armNow();
            return saveMovement(db, kind, voucher).ok;
        },
        [&](bool failed) {
            expectWholeFile(db);
            const qint64 lines = number(db, u"SELECT COUNT(*) FROM decharges_details d JOIN decharges v ON v.id = d.id_decharge "
                                            u"WHERE v.num_decharge = :n",
                                        {{QStringLiteral("n"), tried}});
            const bool saved = number(db, u"SELECT COUNT(*) FROM decharges WHERE num_decharge = :n", {{QStringLiteral("n"), tried}}) == 1;
            EXPECT_EQ(lines, saved ? 10 : 0) << tried.toStdString();
            EXPECT_NE(saved, failed) << tried.toStdString();
            // Each voucher in the file came with its journal entry.
            EXPECT_EQ(number(db, u"SELECT COUNT(*) FROM journal WHERE action = 'creation' AND table_cible = 'decharges'"),
                      number(db, u"SELECT COUNT(*) FROM decharges"));
            // The fault gone, the next save on the same connection works.
            const MovementVoucher next = handOver(db);
            const ActionResult again = saveMovement(db, kind, next);
            EXPECT_TRUE(again.ok) << again.messageKey.toStdString() << again.detail.toStdString();
            EXPECT_EQ(number(db, u"SELECT COUNT(*) FROM decharges_details d JOIN decharges v ON v.id = d.id_decharge "
                                 u"WHERE v.num_decharge = :n",
                             {{QStringLiteral("n"), next.number}}),
                      10);
        });
    std::printf("[ cas ] remise de 10 lignes : %s\n", qPrintable(cases));
}

// The voucher whose lines hold numbered units, edited: every quantity up
// by one. After each failure it holds all the old quantities or all the
// new ones, with as many change entries in the journal as changes made.
TEST_F(SaveFaults, APurchaseWithNumberedLinesIsWholeOrUnchangedAfterEveryFailingCall)
{
    faultvfs::Scope scope;
    const std::unique_ptr<Connection> connection = openThroughFaults();
    AppDatabase db(*connection, invtest::adminSession());
    const auto quantities = [&] {
        QStringList list;
        for (const TextRow &row : db.queryAll(u"SELECT quantite FROM achats_details WHERE id_achat = :a ORDER BY id",
                                              {{QStringLiteral("a"), purchaseId}}))
            list.append(row.text(u"quantite"));
        return list;
    };
    const auto changes = [&] {
        return number(db, u"SELECT COUNT(*) FROM journal WHERE action = 'modification' AND table_cible = 'achats' AND id_cible = :a",
                      {{QStringLiteral("a"), purchaseId}});
    };
    const auto edit = [&](const std::function<void()> &armNow) {
        PurchaseVoucher voucher = *loadPurchase(db, purchaseId);
        for (PurchaseLine &line : voucher.lines)
            line.quantity += 1;
        armNow();
        return savePurchase(db, voucher);
    };
    int saved = 0; // changes that reached the file
    QStringList before;
    const QString cases = everyFailure(
        [&](const std::function<void()> &armNow) {
            before = quantities();
            return edit(armNow).ok;
        },
        [&](bool failed) {
            expectWholeFile(db);
            const QStringList now = quantities();
            ASSERT_EQ(now.size(), 10);
            const bool changed = now != before;
            EXPECT_NE(changed, failed);
            if (changed) {
                ++saved;
                for (qsizetype i = 0; i < now.size(); ++i)
                    EXPECT_EQ(now[i].toDouble(), before[i].toDouble() + 1) << i;
            }
            EXPECT_EQ(number(db, u"SELECT COUNT(*) FROM inventaire"), 20);
            EXPECT_EQ(changes(), saved);
            const ActionResult again = edit([] {});
            EXPECT_TRUE(again.ok) << again.messageKey.toStdString() << again.detail.toStdString();
            ++saved;
            EXPECT_EQ(changes(), saved);
        });
    std::printf("[ cas ] achat aux lignes numérotées : %s\n", qPrintable(cases));
}

// Runs `save` while recording what reaches the files of `folder`, then
// rebuilds the folder as a power cut after each call could have left it
// and hands each rebuilt file, opened as the program opens it (a hot
// journal played back), to `check`. Returns the states checked.
int everyPowerCut(const QString &folder, const std::function<void()> &save,
                  const std::function<void(AppDatabase &)> &check)
{
    faultvfs::startRecording(folder);
    save();
    const faultvfs::Recording recording = faultvfs::stopRecording();
    EXPECT_FALSE(recording.ops.isEmpty());
    int states = 0;
    for (qsizetype cut = 0; cut <= recording.ops.size(); ++cut) {
        for (const QHash<QString, QByteArray> &state : faultvfs::powerCutStates(recording, cut)) {
            SCOPED_TRACE(QStringLiteral("after call %1 of %2, files %3")
                             .arg(cut)
                             .arg(recording.ops.size())
                             .arg(QStringList(state.keys()).join(u' '))
                             .toStdString());
            QTemporaryDir dir;
            for (auto it = state.cbegin(); it != state.cend(); ++it) {
                QFile file(dir.filePath(it.key()));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(it.value());
            }
            const std::unique_ptr<Connection> connection = Connection::open(dir.filePath(QStringLiteral("database.db")), false);
            AppDatabase db(*connection, invtest::adminSession());
            expectWholeFile(db);
            check(db);
            ++states;
            if (testing::Test::HasFailure())
                return states;
        }
    }
    return states;
}

// A power cut at any moment of a save leaves the voucher whole or absent,
// from the files as they last reached the disk or half-written.
TEST_F(SaveFaults, APowerCutAtAnyCallLeavesEachSaveWholeOrAbsent)
{
    faultvfs::Scope scope;
    const std::unique_ptr<Connection> connection = openThroughFaults();
    AppDatabase db(*connection, invtest::adminSession());
    const MovementKind &kind = *movementKindNamed(u"decharge");
    const MovementVoucher voucher = handOver(db);
    const int handOvers = everyPowerCut(
        fixture.folder(), [&] { EXPECT_TRUE(saveMovement(db, kind, voucher).ok); },
        [&](AppDatabase &cut) {
            const qint64 lines = number(cut, u"SELECT COUNT(*) FROM decharges_details d JOIN decharges v ON v.id = d.id_decharge "
                                             u"WHERE v.num_decharge = :n",
                                        {{QStringLiteral("n"), voucher.number}});
            EXPECT_TRUE(lines == 0 || lines == 10) << lines;
            EXPECT_EQ(number(cut, u"SELECT COUNT(*) FROM journal WHERE action = 'creation' AND table_cible = 'decharges'"),
                      number(cut, u"SELECT COUNT(*) FROM decharges"));
        });

    PurchaseVoucher edited = *loadPurchase(db, purchaseId);
    for (PurchaseLine &line : edited.lines)
        line.quantity += 1;
    const int purchases = everyPowerCut(
        fixture.folder(), [&] { EXPECT_TRUE(savePurchase(db, edited).ok); },
        [&](AppDatabase &cut) {
            const TextRow range = *cut.queryOne(u"SELECT MIN(quantite) AS bas, MAX(quantite) AS haut, COUNT(*) AS n "
                                                u"FROM achats_details WHERE id_achat = :a",
                                                {{QStringLiteral("a"), purchaseId}});
            const qint64 changes = number(cut, u"SELECT COUNT(*) FROM journal WHERE action = 'modification' AND table_cible = 'achats'");
            EXPECT_EQ(range.text(u"n").toInt(), 10);
            EXPECT_EQ(range.text(u"bas").toDouble(), changes == 0 ? 4.0 : 5.0);
            EXPECT_EQ(range.text(u"haut").toDouble(), changes == 0 ? 4.0 : 5.0);
            EXPECT_EQ(number(cut, u"SELECT COUNT(*) FROM inventaire"), 20);
        });
    std::printf("[ cas ] coupures de courant : remise %d états, achat %d états\n", handOvers, purchases);
}

// What the user reads when the storage fails during a save: what happened
// and that nothing was saved, in French and Arabic, whichever call failed.
TEST_F(SaveFaults, AFailingDiskIsToldWithNothingSaved)
{
    struct Case
    {
        IoCall call;
        int code;
        const char *key;
    };
    const Case cases[] = {
        {IoCall::Write, SQLITE_IOERR_WRITE, "err_enr_disque"},
        {IoCall::Sync, SQLITE_IOERR_FSYNC, "err_enr_disque"},
        {IoCall::Read, SQLITE_IOERR_READ, "err_enr_disque"},
        {IoCall::Lock, SQLITE_IOERR_LOCK, "err_enr_disque"},
        {IoCall::Write, SQLITE_FULL, "err_enr_disque_plein"},
        {IoCall::Sync, SQLITE_FULL, "err_enr_disque_plein"},
        {IoCall::Write, SQLITE_READONLY, "err_enr_lecture_seule"},
        {IoCall::Lock, SQLITE_READONLY, "err_enr_lecture_seule"},
    };
    faultvfs::Scope scope;
    const std::unique_ptr<Connection> connection = openThroughFaults();
    AppDatabase db(*connection, invtest::adminSession());
    const MovementKind &kind = *movementKindNamed(u"decharge");
    const QString nothingSaved[] = {QStringLiteral("Rien n'a été enregistré"), QStringLiteral("لم يتم حفظ أي شيء")};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(invtest::ioCallName(c.call))).arg(c.code).toStdString());
        const qint64 before = number(db, u"SELECT COUNT(*) FROM decharges");
        const MovementVoucher voucher = handOver(db);
        faultvfs::arm(c.call, 1, c.code);
        const ActionResult result = saveMovement(db, kind, voucher);
        faultvfs::disarm();
        EXPECT_EQ(result.messageKey, QString::fromLatin1(c.key)) << result.detail.toStdString();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(number(db, u"SELECT COUNT(*) FROM decharges"), before);
        for (int i = 0; i < 2; ++i) {
            const QString text = trIn(i == 0 ? u"fr" : u"ar", result.messageKey);
            EXPECT_TRUE(text.startsWith(nothingSaved[i])) << text.toStdString();
        }
    }
}

// The database worker on a fresh file, its connection opened again through
// the faulty VFS; backups in a folder of their own.
class BackupFaults : public invtest::BackupFixture
{
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        addCategory(QStringLiteral("AAA"));
        inv::closeDatabase();
        DatabaseWorker::instance().drain();
        scope.emplace();
        addCategory(QStringLiteral("BBB")); // opens the file again, through the VFS
    }
    void TearDown() override
    {
        BackupFixture::TearDown();
        scope.reset();
    }

    static qint64 journaled(QStringView action)
    {
        return sync([action = action.toString()](AppDatabase &db) {
            return number(db, u"SELECT COUNT(*) FROM journal WHERE action = :a", {{QStringLiteral("a"), action}});
        });
    }
    QStringList backupFiles() const { return QDir(backupDir()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name); }
    static void expectWholeDatabase()
    {
        sync([](AppDatabase &db) { expectWholeFile(db); });
    }

    std::optional<faultvfs::Scope> scope;
    const QDateTime start{QDate(2026, 3, 2), QTime(9, 0), Qt::UTC};
    invtest::ScopedClock clock{start};
};

// A backup that fails leaves no file behind and no journal entry; one that
// is reported done is a usable file with its entry.
TEST_F(BackupFaults, ABackupIsAUsableFileWithItsEntryOrNothingAfterEveryFailingCall)
{
    int second = 0;
    int made = 0;
    const auto backup = [&] {
        clock.set(start.addSecs(++second)); // a name of its own
        return runSync([](AppDatabase &db) { return makeBackup(db, kUserBackupPrefix); }, invtest::adminSession());
    };
    const QString cases = everyFailure(
        [&](const std::function<void()> &armNow) {
            armNow();
            return backup().ok();
        },
        [&](bool failed) {
            const qsizetype files = backupFiles().size();
            EXPECT_EQ(files, failed ? made : made + 1);
            made = int(files);
            EXPECT_EQ(journaled(journal::kBackup), made);
            expectWholeDatabase();
            const auto again = backup();
            ASSERT_TRUE(again.ok()) << again.errorText().toStdString();
            ++made;
            EXPECT_EQ(checkDatabaseFile(again.value()), DatabaseFileCheck::Usable);
            EXPECT_EQ(journaled(journal::kBackup), made);
        });
    std::printf("[ cas ] sauvegarde : %s\n", qPrintable(cases));
}

// A restore that fails leaves the current file as it was, byte for byte;
// one reported done leaves the backup's data with the restore journaled.
TEST_F(BackupFaults, ARestoreLeavesTheCurrentFileUntouchedAfterEveryFailingCall)
{
    // The backup holds AAA alone; the current file AAA and BBB.
    sync([](AppDatabase &db) { db.execute(u"DELETE FROM categories WHERE code = 'BBB'"); });
    const QString backup = runSync([](AppDatabase &db) { return makeBackup(db, kUserBackupPrefix); }, invtest::adminSession()).value();
    addCategory(QStringLiteral("BBB"));
    const QString file = databasePath().value_or(QString());
    ASSERT_FALSE(file.isEmpty());
    QByteArray before;
    int second = 0;
    const auto restore = [&] {
        clock.set(start.addSecs(++second)); // the safety copy's name
        return runFileSync([backup](HeldConnection &held) { return restoreBackup(held, backup); }, invtest::adminSession());
    };
    const QString cases = everyFailure(
        [&](const std::function<void()> &armNow) {
            before = invtest::fileBytes(file);
            armNow();
            return restore().ok();
        },
        [&](bool failed) {
            if (failed) {
                EXPECT_TRUE(invtest::fileBytes(file) == before) << "the current file changed";
            }
            EXPECT_EQ(categories(), failed ? (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB")})
                                           : QStringList{QStringLiteral("AAA")});
            expectWholeDatabase();
            const auto again = restore();
            ASSERT_TRUE(again.ok()) << again.errorText().toStdString();
            EXPECT_EQ(categories(), QStringList{QStringLiteral("AAA")});
            addCategory(QStringLiteral("BBB"));
        });
    std::printf("[ cas ] restauration : %s\n", qPrintable(cases));
}

} // namespace
