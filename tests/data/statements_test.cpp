// Named parameters, statement classification, the write guard's table
// recognition and its decisions.

#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::adminSession;
using invtest::userSession;

namespace {

// One translation: sql with its :names and params go in, expectedSql with ? marks and
// expectedValues in the order of those marks must come out.
struct BindCase
{
    const char *name;
    QString sql;
    SqlParams params;
    QString expectedSql;
    QVariantList expectedValues;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BindCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BindCase &c, std::ostream *os)
{
    *os << c.name;
}

class BindNamedParameters : public testing::TestWithParam<BindCase> {};

TEST_P(BindNamedParameters, TranslatesToPositional)
{
    const BindCase &c = GetParam();
    // Nothing is run: the statement is only rewritten, so the cases may name tables that do not
    // exist.
    const BoundStatement bound = bindNamedParameters(c.sql, c.params);
    EXPECT_EQ(bound.sql, c.expectedSql);
    EXPECT_EQ(bound.values, c.expectedValues);
}

// All the cases share this set, so each one also passes names its statement does not use. The
// value of nom holds both kinds of quote, which would upset the text if values were pasted into it
// rather than bound.
const SqlParams kParams{{QStringLiteral("id"), 7},
                        {QStringLiteral("nom"), QStringLiteral("l'atelier \"A\"")},
                        {QStringLiteral("actif"), true},
                        {QStringLiteral("inactif"), false},
                        {QStringLiteral("_x1"), 2.5},
                        {QStringLiteral("rien"), QVariant()}};

// Each occurrence of a name takes its own mark and value: ":id, :nom, :id" becomes "?, ?, ?" with
// 7, the text, 7. A name must start right after the colon with a letter or an underscore, so
// "::2", ": id" and ":1" stay as written. Quoted text is copied untouched, and a doubled quote
// does not end it: in 'l''a:id' the colon is still inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindNamedParameters,
    testing::Values(
        BindCase{"simple", QStringLiteral("SELECT * FROM t WHERE id = :id"), kParams,
                 QStringLiteral("SELECT * FROM t WHERE id = ?"), {7}},
        BindCase{"repeated", QStringLiteral("SELECT :id, :nom, :id"), kParams,
                 QStringLiteral("SELECT ?, ?, ?"), {7, QStringLiteral("l'atelier \"A\""), 7}},
        BindCase{"booleans", QStringLiteral("UPDATE t SET a = :actif, b = :inactif"), kParams,
                 QStringLiteral("UPDATE t SET a = ?, b = ?"), {1, 0}},
        BindCase{"underscore and digits", QStringLiteral("SELECT :_x1+1"), kParams,
                 QStringLiteral("SELECT ?+1"), {2.5}},
        BindCase{"null", QStringLiteral("SELECT :rien"), kParams, QStringLiteral("SELECT ?"),
                 {QVariant()}},
        BindCase{"colons in quotes",
                 QStringLiteral("SELECT strftime('%H:%M:%S', 'now'), \":nom\", `a:b` WHERE x = :id"),
                 kParams,
                 QStringLiteral("SELECT strftime('%H:%M:%S', 'now'), \":nom\", `a:b` WHERE x = ?"), {7}},
        BindCase{"doubled quote keeps content", QStringLiteral("SELECT 'l''a:id' || :id"), kParams,
                 QStringLiteral("SELECT 'l''a:id' || ?"), {7}},
        BindCase{"other quote inside quotes", QStringLiteral("SELECT 'a\"b:id' , :id"), kParams,
                 QStringLiteral("SELECT 'a\"b:id' , ?"), {7}},
        BindCase{"colon not followed by a name", QStringLiteral("SELECT 1 ::2, : id, :1"), kParams,
                 QStringLiteral("SELECT 1 ::2, : id, :1"), {}},
        BindCase{"unused entries ignored", QStringLiteral("SELECT 1"), kParams,
                 QStringLiteral("SELECT 1"), {}},
        // Comments and bracketed names are SQLite's, not text: a quote in a
        // comment opens nothing, a colon in either is no parameter.
        BindCase{"quote in a block comment", QStringLiteral("SELECT /*\"note */ :id"), kParams,
                 QStringLiteral("SELECT /*\"note */ ?"), {7}},
        BindCase{"quote in a line comment", QStringLiteral("SELECT :id -- l'article :nom\n, :nom"), kParams,
                 QStringLiteral("SELECT ? -- l'article :nom\n, ?"), {7, QStringLiteral("l'atelier \"A\"")}},
        BindCase{"comment to the end", QStringLiteral("SELECT :id /* :nom"), kParams,
                 QStringLiteral("SELECT ? /* :nom"), {7}},
        BindCase{"bracketed name", QStringLiteral("SELECT 1 AS [a:id], :id"), kParams,
                 QStringLiteral("SELECT 1 AS [a:id], ?"), {7}},
        BindCase{"minus and slash alone", QStringLiteral("SELECT :id - 1 / :id"), kParams,
                 QStringLiteral("SELECT ? - 1 / ?"), {7, 7}}),
    [](const testing::TestParamInfo<BindCase> &param) {
        // GoogleTest accepts only letters, digits and underscores in these suffixes, so "colons in
        // quotes" becomes "colons_in_quotes". Two case names must not become equal once changed,
        // since suffixes have to be unique.
        std::string n = param.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(BindNamedParametersErrors, MissingNameIsReportedWithItsColon)
{
    try {
        // The statement asks for :id and the parameters are empty, so binding must throw. FAIL is
        // reached only if it returns.
        bindNamedParameters(u"DELETE FROM t WHERE id = :id", {});
        FAIL() << "expected DatabaseError";
    } catch (const DatabaseError &e) {
        // The full text is compared, so rewording the message breaks this test.
        EXPECT_EQ(e.message(), QStringLiteral("Paramètre manquant : :id"));
    }
}

TEST(ClassifyStatement, ByFirstWord)
{
    // The word is compared whole and without regard to case: "select" is a Query, "SELECTION" is
    // Other. DELETE counts as Update and REPLACE as Insert. After WITH, the deciding word is the
    // one that follows the last parenthesised body, so neither the SELECT inside nor a table
    // expression named "update" may be taken for it.
    const std::pair<const char16_t *, StatementKind> cases[] = {
        {u"  select 1", StatementKind::Query},
        {u"\n\tWITH x AS (SELECT 1) SELECT * FROM x", StatementKind::Query},
        // A WITH clause classes as the statement it introduces.
        {u"\n\tWITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", StatementKind::Insert},
        {u"WITH RECURSIVE x(n) AS (SELECT 1 UNION SELECT n + 1 FROM x), \"update\" AS (VALUES (2)) "
         u"DELETE FROM t", StatementKind::Update},
        {u"VALUES (1), (2)", StatementKind::Query},
        // Comments before the first word are skipped.
        {u"/* lot */ -- achat\n  update t set a = 1", StatementKind::Update},
        {u"--\nINSERT INTO t VALUES (1)", StatementKind::Insert},
        {u";\n;UPDATE t SET a = 1", StatementKind::Update},
        {u"SELECTION", StatementKind::Other},
        {u"pragma user_version", StatementKind::Query},
        {u"insert into t values (1)", StatementKind::Insert},
        {u"REPLACE INTO t VALUES (1)", StatementKind::Insert},
        {u"update t set a = 1", StatementKind::Update},
        {u"DELETE FROM t", StatementKind::Update},
        {u"CREATE TABLE t (a)", StatementKind::Other},
        {u"BEGIN IMMEDIATE", StatementKind::Other},
    };
    // The statement is added to the failure message, as the kind alone would not tell which case
    // failed.
    for (const auto &[sql, kind] : cases)
        EXPECT_EQ(classifyStatement(QStringView(sql)), kind) << QString::fromUtf16(sql).toStdString();
}

TEST(TableOfWrite, RecognisesEveryWritingForm)
{
    // A nullptr means that no table is to be found, as for a SELECT, a lone DELETE or a CREATE
    // TABLE. Otherwise the bare name is expected, without quotes or schema: main.[achats] gives
    // achats, and a doubled quote inside a quoted name counts as one. A DELETE inside the
    // parentheses of a WITH does not count, since the main statement there is a SELECT.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"INSERT INTO produits (a) VALUES (1)", u"produits"},
        {u"  insert or replace into `bureaux` VALUES (1)", u"bureaux"},
        {u"REPLACE INTO \"services\" VALUES (1)", u"services"},
        {u"UPDATE achats SET a = 1", u"achats"},
        {u"update or ignore unites set nom = ''", u"unites"},
        {u"\tDelete From categories WHERE id = 1", u"categories"},
        {u"SELECT * FROM produits", nullptr},
        {u"WITH x AS (SELECT 1) DELETE FROM produits", u"produits"},
        {u"WITH \"x\" AS (SELECT ')' FROM t) INSERT INTO produits SELECT 1", u"produits"},
        {u"WITH x AS (DELETE FROM produits) SELECT 1", nullptr},
        // Quotes, brackets, comments and schema names as SQLite reads them.
        {u"DELETE FROM\"bureaux\"", u"bureaux"},
        {u"DELETE FROM [bureaux]", u"bureaux"},
        {u"INSERT INTO 'produits' VALUES (1)", u"produits"},
        {u"UPDATE/**/produits SET a = 1", u"produits"},
        {u"/* x */ DELETE -- y\n FROM main . \"bureaux\"", u"bureaux"},
        {u"INSERT INTO main.[achats] VALUES (1)", u"achats"},
        {u"INSERT INTO \"pro\"\"duits\" VALUES (1)", u"pro\"duits"},
        {u";; DELETE FROM bureaux", u"bureaux"},
        // A vertical tab inside a run of white space, as SQLite reads it.
        {u"DELETE \vFROM bureaux", u"bureaux"},
        {u"UPDATE\n\v\vproduits SET a = 1", u"produits"},
        {u"DELETE", nullptr},
        {u"CREATE TABLE produits2 (a)", nullptr},
    };
    for (const auto &[sql, table] : cases) {
        // The result is an optional, so "no table" stays distinct from a table with an empty name.
        const auto found = tableOfWrite(QStringView(sql));
        if (table)
            EXPECT_EQ(found, std::optional<QString>(QString::fromUtf16(table)));
        else
            EXPECT_FALSE(found.has_value()) << QString::fromUtf16(sql).toStdString();
    }
}

// One decision of the guard: who is logged in, what they try to run, and whether it must pass.
struct GuardCase
{
    const char *name;
    Session session;
    QString sql;
    bool allowed;
};

// Serves GuardCase as the earlier overload serves BindCase.
void PrintTo(const GuardCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(WriteGuard, Decides)
{
    const GuardCase &c = GetParam();
    if (c.allowed) {
        // The guard answers by exception: it returns quietly when the write may go on and throws
        // AccessDenied otherwise. It sees only the text and the session, so no database is opened
        // and the ? marks need no values.
        EXPECT_NO_THROW(checkWriteAllowed(c.sql, c.session));
    } else {
        EXPECT_THROW(checkWriteAllowed(c.sql, c.session), AccessDenied);
    }
}

const QString kUpdateOffice =
    QStringLiteral("UPDATE bureaux SET id_service = ?, bureau = ? WHERE id = ?");
// Each entry gives a page, the right to see it and the right to modify it. This user sees the
// offices but may not change them; the message and hardening tests below use the same session.
const Session kSeesOffices = userSession({{QStringLiteral("bureaux"), true, false}});

// A guarded table needs both rights on one of its pages, so modifying without seeing is refused. A
// table may belong to several pages: historique_achat opens inventaire, bon_achat does not. The
// tables utilisateurs and parametres pass whatever the rights. The case names serve directly as
// test suffixes, so they must be written with letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteGuard,
    testing::Values(
        GuardCase{"nobody_logged_in", Session{}, kUpdateOffice, true},
        GuardCase{"administrator", adminSession(), kUpdateOffice, true},
        GuardCase{"see_without_modify", kSeesOffices, kUpdateOffice, false},
        GuardCase{"lower_case_refused", kSeesOffices,
                  QStringLiteral("delete from bureaux where id = ?"), false},
        GuardCase{"queries_never_refused", kSeesOffices, QStringLiteral("SELECT * FROM bureaux"), true},
        GuardCase{"modify_granted", userSession({{QStringLiteral("bureaux"), true, true}}),
                  kUpdateOffice, true},
        GuardCase{"modify_without_see", userSession({{QStringLiteral("bureaux"), false, true}}),
                  kUpdateOffice, false},
        GuardCase{"unguarded_users_table", kSeesOffices,
                  QStringLiteral("UPDATE utilisateurs SET password = ?"), true},
        GuardCase{"unguarded_settings", Session(userSession({})),
                  QStringLiteral("INSERT OR REPLACE INTO parametres VALUES (?, ?)"), true},
        GuardCase{"any_page_of_the_table", userSession({{QStringLiteral("historique_achat"), true, true}}),
                  QStringLiteral("INSERT INTO inventaire (id_produit) VALUES (?)"), true},
        GuardCase{"other_page_does_not_grant", userSession({{QStringLiteral("bon_achat"), true, true}}),
                  QStringLiteral("INSERT INTO inventaire (id_produit) VALUES (?)"), false}),
    [](const testing::TestParamInfo<GuardCase> &param) { return std::string(param.param.name); });

TEST(WriteGuardMessage, NamesTheTableAsWritten)
{
    try {
        // The capital in "Bureaux" matters: the right is looked up without regard to case, yet the
        // message must repeat the name as the statement spells it.
        checkWriteAllowed(u"update Bureaux set bureau = 'x'", kSeesOffices);
        FAIL() << "expected AccessDenied";
    } catch (const AccessDenied &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Accès refusé : modification de « Bureaux » non autorisée."));
    }
}

} // namespace

namespace {

// Tables tied to no page pass the guard, so a spelling it failed to match to bureaux would go
// through as one of them. Each form here must therefore lead to the same refusal as the plain
// name.
TEST(WriteGuardHardening, TableNameCaseAndSchemaPrefixDoNotBypass)
{
    EXPECT_THROW(checkWriteAllowed(u"UPDATE BUREAUX SET bureau = ''", kSeesOffices), AccessDenied);
    // The part before the dot is the schema: reading "main" as the table would miss the rights on
    // bureaux.
    EXPECT_THROW(checkWriteAllowed(u"DELETE FROM main.bureaux", kSeesOffices), AccessDenied);
    EXPECT_THROW(checkWriteAllowed(u"DELETE FROM \"main\".\"bureaux\"", kSeesOffices), AccessDenied);
    // Nor do a comment, a WITH clause or a quote right after the keyword.
    EXPECT_THROW(checkWriteAllowed(u"-- x\nDELETE FROM bureaux", kSeesOffices), AccessDenied);
    // The first word here is WITH, so the guard has to reach the DELETE behind it to see a write
    // at all.
    EXPECT_THROW(checkWriteAllowed(u"WITH x AS (SELECT 1) DELETE FROM bureaux", kSeesOffices), AccessDenied);
    EXPECT_THROW(checkWriteAllowed(u"DELETE FROM\"bureaux\"", kSeesOffices), AccessDenied);
    EXPECT_THROW(checkWriteAllowed(u"DELETE \vFROM bureaux", kSeesOffices), AccessDenied);
    // Checks the recogniser directly, since a refusal alone does not show which name was read: it
    // must be produits, not main.
    EXPECT_EQ(tableOfWrite(u"INSERT INTO main.produits VALUES (1)"),
              std::optional<QString>(QStringLiteral("produits")));
}

} // namespace
