// The statement runner on a real schema: results of each statement kind,
// text rows, duplicate and reference checks, action results, transactions.

#include "support/testsupport.h"

#include "core/appstate.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "data/rowstream.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <limits>
#include <vector>

using namespace inv;
using invtest::TempDatabase;

namespace {

// Each test gets a TempDatabase of its own and writes through db, whose session is let through by
// the write guard. Tests that need a refusal ask the same temp for a second AppDatabase carrying a
// restricted session, so both views work on the same data.
class AppDatabaseTest : public testing::Test
{
protected:
    // Must stay above db: members are initialised in declaration order, and the initialiser of db
    // calls temp.db(). Destruction runs the other way, so db goes before the database it uses.
    TempDatabase temp;
    AppDatabase db = temp.db();
};

TEST_F(AppDatabaseTest, StatementResultsByKind)
{
    const QueryResult insert =
        db.execute(u"INSERT INTO unites (nom) VALUES (:nom)", {{QStringLiteral("nom"), QStringLiteral("kg")}});
    EXPECT_EQ(insert.changes, 1);
    EXPECT_GT(insert.lastInsertId, 0);
    EXPECT_TRUE(insert.rows.isEmpty());

    // The schema already fills this key, so the insert is skipped without an error. SQLite's own
    // last rowid would still be the one of the 'kg' insert above; execute has to report 0 instead,
    // or a caller would take an old id for a new row.
    const QueryResult ignored = db.execute(
        u"INSERT OR IGNORE INTO parametres (cle, valeur) VALUES ('alerte_peremption_jours', '5')");
    EXPECT_EQ(ignored.changes, 0);
    EXPECT_EQ(ignored.lastInsertId, 0);

    // Only one unit exists at this point, so id 999 matches nothing. That counts as zero changes
    // and does not throw; a caller that needs the row to exist has to look at changes itself.
    const QueryResult none = db.execute(u"UPDATE unites SET nom = 'x' WHERE id = :id",
                                        {{QStringLiteral("id"), 999}});
    EXPECT_EQ(none.changes, 0);
    const QueryResult one = db.execute(u"UPDATE unites SET nom = 'g' WHERE id = :id",
                                       {{QStringLiteral("id"), insert.lastInsertId}});
    EXPECT_EQ(one.changes, 1);

    const QueryResult select = db.execute(u"SELECT id, nom FROM unites");
    EXPECT_EQ(select.columns, (QStringList{QStringLiteral("id"), QStringLiteral("nom")}));
    // ASSERT rather than EXPECT, because the next line indexes the first row and would read past
    // the end of an empty list.
    ASSERT_EQ(select.rows.size(), 1);
    EXPECT_EQ(select.rows[0][1].toString(), QStringLiteral("g"));
}

TEST_F(AppDatabaseTest, TextRowsConvertEveryStorageClass)
{
    // A SELECT without FROM yields exactly one row, so the optional can be dereferenced at once.
    // The columns cover NULL, integers, reals and text, and the last two arrive as bound
    // parameters to check the way in as well as the way out.
    const TextRow row = *db.queryOne(
        u"SELECT NULL AS n, 0 AS zero, -3 AS neg, 3.0 AS trois, 2.5 AS demi, 0.1 + 0.2 AS somme, "
        u"1e300 AS grand, 'texte é' AS t, :bool AS b, :quote AS q",
        {{QStringLiteral("bool"), true}, {QStringLiteral("quote"), QStringLiteral("l'a \"b\"")}});
    // NULL has to be asked for through get(), which returns an optional. The lines below use the
    // bracket form, which gives the text directly.
    EXPECT_FALSE(row.get(u"n").has_value());
    EXPECT_EQ(row[u"zero"], QStringLiteral("0"));
    EXPECT_EQ(row[u"neg"], QStringLiteral("-3"));
    // A whole real keeps its ".0", so its text stays distinct from an integer's: the real 3.0
    // reads "3.0" while the integer 0 above reads "0".
    EXPECT_EQ(row[u"trois"], QStringLiteral("3.0"));
    EXPECT_EQ(row[u"demi"], QStringLiteral("2.5"));
    EXPECT_EQ(row[u"somme"].toDouble(), 0.1 + 0.2); // reads back to the same value
    EXPECT_EQ(row[u"grand"], QStringLiteral("1e+300"));
    EXPECT_EQ(row[u"t"], QStringLiteral("texte é"));
    // SQLite has no boolean storage class, so a bound true is stored as the integer 1 and comes
    // back as "1".
    EXPECT_EQ(row[u"b"], QStringLiteral("1"));
    // Both kinds of quote come back unchanged because the value is bound, not pasted into the
    // statement, so it needs no escaping.
    EXPECT_EQ(row[u"q"], QStringLiteral("l'a \"b\""));
    EXPECT_EQ(row.columns().first(), QStringLiteral("n"));

    // queryOne gives nothing when there is no row. queryScalar also gives nothing when there is a
    // row but its value is NULL, so its caller cannot take an empty result as proof that no row
    // matched.
    EXPECT_FALSE(db.queryOne(u"SELECT 1 WHERE 0").has_value());
    EXPECT_FALSE(db.queryScalar(u"SELECT NULL").has_value());
    EXPECT_EQ(db.queryScalar(u"SELECT 4.0"), std::optional<QString>(QStringLiteral("4.0")));
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM produits"), std::optional<QString>(QStringLiteral("0")));
}

// The general shortest form, with ".0" when it has neither point nor exponent.
QString generalRealText(double value)
{
    // Shortest means the fewest digits that still read back to the same double. Traced: 1200 gives
    // "1200", has neither point nor exponent and becomes "1200.0"; 100000 gives "1e+05" and stays
    // as it is; 0.5 already has its point.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

TEST(NumberTexts, WholeRealsReadLikeTheGeneralShortestForm)
{
    // Whole numbers take a quicker way; it must write exactly what the
    // general one does, around the runs of zeros that switch to exponents
    // and at the ends of its range.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 100.0, 1000.0, 1200.0, 100000.0, -900000.0,
                                  999999999999999.0, -999999999999999.0, 1e15, -1e15, 1e15 + 2, 123456789012345.0,
                                  4503599627370496.0, 0.5, -2.25, 1e-7, 1e300};
    // Every whole number on both sides of zero, past 100000 where the shortest form turns to an
    // exponent. An error that depends on the count of trailing zeros or on the sign shows up here.
    for (int i = -120000; i <= 120000; ++i)
        values.push_back(double(i));
    // p takes the sixteen powers of ten from 1 to 1e15, each still exact as a double. The factors
    // put different digits before the zeros, for example 120 * 1000 = 120000, and carry the
    // largest values beyond 1e15, where the listed values probe the edge.
    for (double p = 1; p < 1e16; p *= 10) {
        for (double k : {1.0, 7.0, 10.0, 11.0, 101.0, 120.0, 1001.0})
            values.push_back(p * k);
    }
    // There are about 240,000 values, so ASSERT stops at the first mismatch instead of printing
    // one message for each. The streamed value tells which one failed.
    for (double v : values)
        ASSERT_EQ(realToText(v), generalRealText(v)) << v;
    // Two results written out by hand, so that realToText and generalRealText cannot pass by
    // sharing the same mistake: one value with few trailing zeros and one that switches to the
    // exponent.
    EXPECT_EQ(realToText(1200.0), QStringLiteral("1200.0"));
    EXPECT_EQ(realToText(100000.0), QStringLiteral("1e+05"));

    // The lowest qint64 has no positive counterpart, since its magnitude is one more than the
    // highest value. A conversion that first drops the sign by negating would overflow on it,
    // hence its place next to the highest.
    for (qint64 v : {qint64(0), qint64(-7), qint64(1234567890123), std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max()})
        EXPECT_EQ(integerToText(v), QString::number(v));
}

TEST_F(AppDatabaseTest, DuplicatesIgnoreCaseAndTheRowItself)
{
    // The first row of an empty table takes id 1. The literal 1 used below, for the office's
    // service and for the row to leave out, relies on this insert coming first.
    db.execute(u"INSERT INTO services (nom) VALUES ('Moyens')");
    const qint64 other = db.execute(u"INSERT INTO services (nom) VALUES ('Finances')").lastInsertId;
    const qint64 office = db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'B1')").lastInsertId;

    EXPECT_TRUE(db.isDuplicate(u"services", u"nom", QStringLiteral("MOYENS")));
    // The last argument is the id of the row being edited. Without it, saving 'Moyens' again, or
    // changing only its case, would be reported as a duplicate of itself.
    EXPECT_FALSE(db.isDuplicate(u"services", u"nom", QStringLiteral("moyens"), 1));
    EXPECT_FALSE(db.isDuplicate(u"services", u"nom", QStringLiteral("Autre")));
    // An office name is unique within its service only.
    EXPECT_TRUE(db.isDuplicate(u"bureaux", u"bureau", QStringLiteral("b1"), 0, u" AND id_service = :service",
                               {{QStringLiteral("service"), 1}}));
    // The extra condition is added to the query as text, so it brings its own leading " AND", and
    // its parameter goes in the last argument. The 0 stands where a row's own id would be, for a
    // new row that has none yet.
    EXPECT_FALSE(db.isDuplicate(u"bureaux", u"bureau", QStringLiteral("b1"), 0, u" AND id_service = :service",
                                {{QStringLiteral("service"), other}}));
    EXPECT_TRUE(db.exists(u"bureaux", u"id_service", 1));
    // Finances has no office, so the same query that finds a reference to service 1 finds none
    // here. That is the question to settle before a service is deleted.
    EXPECT_FALSE(db.exists(u"bureaux", u"id_service", other));
    EXPECT_GT(office, 0);
}

TEST_F(AppDatabaseTest, RunActionMapsOutcomes)
{
    // This session may see unites but not change them: the two flags are the right to view and the
    // right to write. The insert tried through it below must be refused while the same kind of
    // insert through db passes.
    AppDatabase viewer = temp.db(invtest::userSession({{QStringLiteral("unites"), true, false}}));
    EXPECT_EQ(runAction(QStringLiteral("ok_ajoute"), [&] { db.execute(u"INSERT INTO unites (nom) VALUES ('l')"); }),
              ActionResult::success(QStringLiteral("ok_ajoute")));
    EXPECT_EQ(runAction(QStringLiteral("ok_ajoute"), [&] { viewer.execute(u"INSERT INTO unites (nom) VALUES ('m')"); }),
              ActionResult::failure(QStringLiteral("acces_refuse")));
    // SQLite refuses the NULL with a constraint failure. That has no text of its own, so it falls
    // back to "err_db", and runAction adds no detail to it.
    EXPECT_EQ(runAction(QStringLiteral("ok_ajoute"), [&] { db.execute(u"INSERT INTO unites (nom) VALUES (NULL)"); }),
              ActionResult::failure(QStringLiteral("err_db")));
    // SQLite by itself reads an unbound parameter as NULL and would run this. The runner throws
    // instead, so a misspelt parameter name ends as an error rather than as a silent NULL.
    EXPECT_EQ(runAction(QStringLiteral("ok_ajoute"), [&] { db.execute(u"SELECT :absent"); }),
              ActionResult::failure(QStringLiteral("err_db")));
    // A refusal brings its finished ActionResult with it. runAction returns that result, detail
    // included, and ignores the success key it was given.
    EXPECT_EQ(runAction(QStringLiteral("ok"),
                        [&] { throw ActionRefused(ActionResult::failure(QStringLiteral("mvt_err_balance"), QStringLiteral(" (x)"))); }),
              ActionResult::failure(QStringLiteral("mvt_err_balance"), QStringLiteral(" (x)")));
    // When the action returns a number, as an insert does with its new id, it travels in the value
    // of the success result. The actions above return nothing.
    const ActionResult valued = runAction(QStringLiteral("ok"), [] { return qint64(42); });
    EXPECT_EQ(valued.value, std::optional<qint64>(42));
    // Only the exceptions meant for the user become results. A std::runtime_error passes through
    // runAction, so a programming error is not shown as a database problem.
    EXPECT_THROW(runAction(QStringLiteral("ok"), [] { throw std::runtime_error("autre"); }), std::runtime_error);
    // Just the first insert, 'l', has left a row; the refused and failed ones added nothing.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM unites"), std::optional<QString>(QStringLiteral("1")));
}

// The common failures of SQLite are told apart, in French and Arabic, with
// SQLite's own text kept as the detail; the others stay "err_db" alone.
TEST_F(AppDatabaseTest, CommonSqliteFailuresHaveTheirOwnTexts)
{
    struct Case
    {
        int code;
        const char *key;     // a write's; "" for the plain "err_db"
        const char *loading; // a loading's, when it differs
    };
    // Extended codes stand beside the primary ones because SQLite keeps the primary code in the
    // low byte: SQLITE_READONLY_DBMOVED is 1032, that is 4 * 256 + 8, and 8 is SQLITE_READONLY.
    // Code 0 is an error that did not come with a SQLite code.
    const Case cases[] = {
        {SQLITE_NOTADB, "err_base_pas_une_base", nullptr},
        {SQLITE_CORRUPT, "err_base_endommagee", nullptr},
        {SQLITE_CORRUPT_INDEX, "err_base_endommagee", nullptr},
        {SQLITE_READONLY, "err_enr_lecture_seule", "err_base_lecture_seule"},
        {SQLITE_READONLY_DBMOVED, "err_enr_lecture_seule", "err_base_lecture_seule"},
        {SQLITE_BUSY, "err_base_occupee", nullptr},
        {SQLITE_LOCKED, "err_base_occupee", nullptr},
        {SQLITE_FULL, "err_enr_disque_plein", "err_disque_plein"},
        {SQLITE_IOERR_WRITE, "err_enr_disque", "err_disque_lecture_ecriture"},
        {SQLITE_IOERR_FSYNC, "err_enr_disque", "err_disque_lecture_ecriture"},
        {SQLITE_CONSTRAINT_NOTNULL, "", nullptr},
        {0, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // For SQLITE_BUSY this gives "database is locked (code 5)". The text differs for each
        // case, so a detail that lost or replaced it would be noticed.
        const QString text = QString::fromUtf8(sqlite3_errstr(c.code)) + QStringLiteral(" (code ")
                             + QString::number(c.code) + u')';
        const ActionResult result =
            runAction(QStringLiteral("ok_ajoute"), [&] { throw DatabaseError(text, c.code); });
        const QString key = QString::fromUtf8(c.key);
        // The plain "err_db" of runAction carries no detail, while a write job's result does, as
        // WriteOutcome below expects. The comparison of the two further down therefore holds only
        // for the failures with a key of their own.
        if (key.isEmpty()) {
            EXPECT_EQ(result, ActionResult::failure(QStringLiteral("err_db")));
            continue;
        }
        EXPECT_EQ(result.messageKey, key);
        EXPECT_EQ(result.detail, QStringLiteral(" (") + isolateText(text) + u')');
        // A write job that fails the same way says the same; a loading
        // failure shows the text after "erreur_db", in either language.
        const DbFailure failure = DbFailure::of(DatabaseError(text, c.code));
        EXPECT_EQ(failure.actionResult(), result);
        // A loading uses the write's key unless the table names another one. A full disk gives
        // "err_enr_disque_plein" for a write and "err_disque_plein" for a loading, while a busy
        // file gives "err_base_occupee" for both.
        const QString loading = c.loading ? QString::fromUtf8(c.loading) : key;
        for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            // The language is process-wide state, and failure.text() takes none as argument. The
            // failure was built before this loop, so its text has to be translated when asked for,
            // not when the error was caught.
            AppState::instance().setCurrentLanguage(language);
            // The next line calls trIn on its expected side too, so it would not notice a key
            // without a translation. This check does, for each language.
            EXPECT_NE(trIn(language, key), key);
            EXPECT_EQ(failure.text(), trIn(language, loading) + result.detail);
        }
        // Puts the shared language back, otherwise the cases and tests that run after this one
        // would start in Arabic.
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }

    // The same from SQLite itself: a write on a connection that may only
    // read, and a file that is not a database.
    db.execute(u"PRAGMA query_only = ON");
    const ActionResult readOnly =
        runAction(QStringLiteral("ok_ajoute"), [&] { db.execute(u"INSERT INTO unites (nom) VALUES ('kg')"); });
    db.execute(u"PRAGMA query_only = OFF");
    // With query_only on, SQLite raises its read-only error for the insert, so the key is reached
    // from a real failure and not from a code written in the table.
    EXPECT_EQ(readOnly.messageKey, QStringLiteral("err_enr_lecture_seule"));
    EXPECT_TRUE(readOnly.detail.contains(QStringLiteral("readonly"))) << readOnly.detail.toStdString();

    const QString garbage = temp.folder() + QStringLiteral("/autre.db");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content matters: SQLite takes an empty file for a new, empty database. These bytes are
    // long enough to be read as a header and do not match the one SQLite expects.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const ActionResult notADatabase = runAction(QStringLiteral("ok"), [&] {
        // Opening and reading are both inside the action, because SQLite can accept the file and
        // look at its header only when the first statement runs. The connection must outlive the
        // AppDatabase made from it on the next line.
        std::unique_ptr<Connection> other = Connection::openReadOnly(garbage);
        AppDatabase(*other, Session{}).queryAll(u"SELECT name FROM sqlite_master");
    });
    EXPECT_EQ(notADatabase.messageKey, QStringLiteral("err_base_pas_une_base"));
    EXPECT_TRUE(notADatabase.detail.contains(QStringLiteral("file is not a database")))
        << notADatabase.detail.toStdString();
}

// A write job that does not produce its result is told to the user one
// way, whichever page issued it: a refusal as its own result, the write
// guard as "acces_refuse", a common failure of SQLite under its own key,
// and any other failure as "err_db" with the error's own text (in the
// interface language when the program wrote it) as the detail.
TEST(WriteOutcome, EveryFailureReadsTheSameWhicheverPageAsked)
{
    const QString constraint = QStringLiteral("NOT NULL constraint failed: unites.nom");
    const QString locked = QStringLiteral("database is locked");
    struct Case
    {
        // One outcome as the worker hands it over, with the result expected in each language. Only
        // the message of the program's own needs two different results, since its detail is itself
        // a translated text; elsewhere the key and the detail do not depend on the language.
        const char *name;
        DbOutcome<ActionResult> outcome;
        ActionResult fr;
        ActionResult ar;
    };
    const auto both = [](const char *key, const QString &detail = QString()) {
        return ActionResult::failure(QString::fromLatin1(key), detail);
    };
    // The shape in which an error's own text is put behind a message, for example " (database is
    // locked)". isolateText goes around the text alone, not around the parentheses.
    const auto detailOf = [](const QString &text) { return QStringLiteral(" (") + isolateText(text) + u')'; };
    // The outcomes are built once, before the loop changes the language. The failure made from
    // "init_admin_annule" must therefore keep its key and be translated later; a text fixed at
    // this point would fail in one of the two languages.
    const Case cases[] = {
        {"saved", ActionResult::success(QStringLiteral("ok_ajoute"), 7),
         ActionResult::success(QStringLiteral("ok_ajoute"), 7), ActionResult::success(QStringLiteral("ok_ajoute"), 7)},
        {"refused by the page's own rule", ActionResult::failure(QStringLiteral("mvt_err_balance"), nameDetail(QStringLiteral("Stylo"))),
         both("mvt_err_balance", nameDetail(QStringLiteral("Stylo"))), both("mvt_err_balance", nameDetail(QStringLiteral("Stylo")))},
        {"refused inside a transaction",
         DbFailure{DbFailure::Kind::Refused, QString(), both("achats_err_balance", nameDetail(QStringLiteral("Papier"))), QString()},
         both("achats_err_balance", nameDetail(QStringLiteral("Papier"))), both("achats_err_balance", nameDetail(QStringLiteral("Papier")))},
        {"write guard", DbFailure::of(DbFailure::Kind::AccessDenied, AccessDenied(QStringLiteral("Accès refusé"))),
         both("acces_refuse"), both("acces_refuse")},
        {"file locked by another program", DbFailure::of(DatabaseError(locked, SQLITE_BUSY)),
         both("err_base_occupee", detailOf(locked)), both("err_base_occupee", detailOf(locked))},
        {"any other SQLite failure", DbFailure::of(DatabaseError(constraint, SQLITE_CONSTRAINT_NOTNULL)),
         both("err_db", detailOf(constraint)), both("err_db", detailOf(constraint))},
        {"a message of the program's own",
         DbFailure::of(DatabaseError(QStringLiteral("cancelled"), 0, QStringLiteral("init_admin_annule"))),
         both("err_db", detailOf(trIn(u"fr", u"init_admin_annule"))),
         both("err_db", detailOf(trIn(u"ar", u"init_admin_annule")))},
        {"anything else raised", DbFailure{DbFailure::Kind::Other, QStringLiteral("std::bad_alloc"), {}, QString()},
         both("err_db", detailOf(QStringLiteral("std::bad_alloc"))),
         both("err_db", detailOf(QStringLiteral("std::bad_alloc")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            AppState::instance().setCurrentLanguage(language);
            const ActionResult &expected = language == u"fr" ? c.fr : c.ar;
            const ActionResult result = actionResultOf(c.outcome);
            EXPECT_EQ(result, expected) << language.toStdString();
            // resultMessage reads the current language, set just above. The detail follows the
            // translated message unchanged, so anything in it that needs translating must already
            // have been handled.
            EXPECT_EQ(resultMessage(result), trIn(language, expected.messageKey) + expected.detail);
        }
    }
    AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
}

TEST_F(AppDatabaseTest, FailedTransactionLeavesNoTrace)
{
    // The first insert succeeds and the second throws out of the lambda. inTransaction has to undo
    // the first and let the same exception go on to the caller, which is what allows an enclosing
    // runAction to map it.
    EXPECT_THROW(db.inTransaction([](AppDatabase &tx) {
        tx.execute(u"INSERT INTO unites (nom) VALUES ('kg')");
        tx.execute(u"INSERT INTO unites (nom) VALUES (NULL)"); // NOT NULL violation
    }),
                 DatabaseError);
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM unites"), std::optional<QString>(QStringLiteral("0")));
    // Called without an argument, inTransaction tells whether one is open. If the rollback were
    // missed, the connection would stay inside the failed transaction and later writes would join
    // it.
    EXPECT_FALSE(db.inTransaction());

    // A guard refusal and a business refusal roll back the same way.
    AppDatabase viewer = temp.db(invtest::userSession({{QStringLiteral("unites"), true, true}}));
    // This session may write unites but has no right on categories. The guard looks at each
    // statement as it runs, so the first insert is already done when the second is refused, and it
    // is the rollback that removes it.
    EXPECT_THROW(viewer.inTransaction([](AppDatabase &tx) {
        tx.execute(u"INSERT INTO unites (nom) VALUES ('kg')");
        tx.execute(u"INSERT INTO categories (nom, code) VALUES ('c', 'C')");
    }),
                 AccessDenied);
    // Here nothing is wrong for SQLite; the page's own rule throws. The exception type must
    // survive the rollback, because the result to show travels inside it.
    EXPECT_THROW(db.inTransaction([](AppDatabase &tx) {
        tx.execute(u"INSERT INTO unites (nom) VALUES ('kg')");
        throw ActionRefused(ActionResult::failure(QStringLiteral("mvt_err_balance")));
    }),
                 ActionRefused);
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM unites"), std::optional<QString>(QStringLiteral("0")));

    // On success the transaction is committed and the lambda's return value is passed on, here the
    // id of the new row.
    const qint64 id = db.inTransaction([](AppDatabase &tx) {
        return tx.execute(u"INSERT INTO unites (nom) VALUES ('kg')").lastInsertId;
    });
    EXPECT_EQ(db.queryScalar(u"SELECT nom FROM unites WHERE id = :id", {{QStringLiteral("id"), id}}),
              std::optional<QString>(QStringLiteral("kg")));
}

// A reader whose row callback runs more distinct statements than the cache
// keeps, and its own text again: the statement being walked stays prepared
// and streams on, and the cache stays within its capacity.
TEST_F(AppDatabaseTest, StreamedStatementSurvivesWhatItsCallbackRuns)
{
    const QString walked = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :fin) "
        "SELECT i, 'ligne ' || i FROM n");
    // With :fin at 3 the statement yields the rows (1, 'ligne 1'), (2, 'ligne 2') and (3, 'ligne
    // 3').
    const SqlParams params{{QStringLiteral("fin"), 3}};
    QList<qint64> seen;
    int inner = 0;
    forEachRow(db, walked, params, [&](const RowCursor &row) {
        // inner keeps counting from one row to the next, so each "SELECT n" is a text the cache
        // has not seen. Eight more than its capacity are run per row, enough to push out whatever
        // may be pushed out. ASSERT_EQ leaves only this callback, not the whole test.
        for (qsizetype k = 0; k < Connection::kStatementCacheCapacity + 8; ++k, ++inner) {
            ASSERT_EQ(db.queryScalar(QStringLiteral("SELECT %1").arg(inner)),
                      std::optional<QString>(QString::number(inner)));
        }
        // The same text as the statement being walked. If the cache handed out the one in use,
        // running it again would reset it and the outer walk would lose its place, so this run
        // needs a statement of its own.
        EXPECT_EQ(db.queryAll(walked, params).size(), 3);
        // The row is read after the inner queries on purpose: the cursor must still stand on it,
        // with its values intact.
        seen.append(row.integer(0));
        EXPECT_EQ(row.text(1), std::optional<QString>(QStringLiteral("ligne ") + QString::number(seen.last())));
    });
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 3}));
    EXPECT_LE(temp.connection().cachedStatementCount(), Connection::kStatementCacheCapacity);
}

TEST_F(AppDatabaseTest, SchemaConstraintsHold)
{
    db.execute(u"INSERT INTO categories (nom, code) VALUES ('Info', 'ABC')");
    // The names differ, so it is the code that collides: 'abc' equals 'ABC' under the column's
    // rule of ignoring case.
    EXPECT_THROW(db.execute(u"INSERT INTO categories (nom, code) VALUES ('x', 'abc')"), DatabaseError);
    // Collides with the 'admin' account that the schema step creates, again by ignoring case.
    EXPECT_THROW(db.execute(u"INSERT INTO utilisateurs (username, password, created_at) VALUES ('ADMIN', 'x', 'now')"),
                 DatabaseError);
    EXPECT_THROW(db.execute(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES ('RF-1', 'd', 'vol')"),
                 DatabaseError);
    db.execute(u"INSERT INTO services (nom) VALUES ('S')");
    db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'B')");
    // Office 'B' still refers to service 1, so the deletion fails and both rows stay. This and the
    // cascades below depend on foreign keys being switched on for the connection.
    EXPECT_THROW(db.execute(u"DELETE FROM services WHERE id = 1"), DatabaseError); // RESTRICT
    db.execute(u"INSERT INTO achats (num_achat, `date`) VALUES ('BA-1', '2026-01-01 10:00:00')");
    // The purchase line below refers to a purchase and to a product, and the product to category
    // 1, so the rows have to be added in this order.
    db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, created_at) VALUES ('P', 'p', 1, 'consommable', 'n')");
    db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) VALUES (1, 1, 2.0, 3)");
    db.execute(u"DELETE FROM achats WHERE id = 1"); // CASCADE
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM achats_details"), std::optional<QString>(QStringLiteral("0")));
    db.execute(u"INSERT INTO droits (id_utilisateur, page, voir) VALUES (1, 'produits', 1)");
    // Deletes the account the schema step created. Its rights go with it, so a later account
    // cannot inherit rows left behind under the same id.
    db.execute(u"DELETE FROM utilisateurs WHERE id = 1");
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM droits"), std::optional<QString>(QStringLiteral("0")));
}

} // namespace
