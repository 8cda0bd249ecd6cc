// The establishment record: created once, then updated in place; cleared
// entirely.

#include "reference/establishment.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

class EstablishmentTest : public testing::Test
{
protected:
    invtest::TempDatabase temp;
    AppDatabase db = temp.db(invtest::adminSession());
};

TEST_F(EstablishmentTest, CreatedOnceThenUpdated)
{
    EXPECT_FALSE(loadEstablishment(db).has_value());

    EXPECT_EQ(key(saveEstablishment(db, form({{u"nom", u"Lycée Ibn Khaldoun"}}))), "ok_modifie");
    const std::optional<TextRow> created = loadEstablishment(db);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ((*created)[u"tutel"], QString()); // stored "", not NULL
    EXPECT_FALSE(created->isNull(u"adresse"));

    EXPECT_EQ(key(saveEstablishment(db, form({{u"nom", u"Lycée"}, {u"tutel", u"Direction"}, {u"adresse", u"Oran"}}))),
              "ok_modifie");
    EXPECT_EQ(tableRows(db, u"etablissement"),
              (std::vector<std::string>{(*created)[u"id"].toStdString() + "|Lycée|Direction|Oran"}));
}

TEST_F(EstablishmentTest, EmptyNameWritesNothing)
{
    ASSERT_TRUE(saveEstablishment(db, form({{u"nom", u"Lycée"}})).ok);
    const auto before = tableRows(db, u"etablissement");
    EXPECT_EQ(key(saveEstablishment(db, form({{u"nom", u"   "}, {u"tutel", u"Direction"}}))), "err_nom_obligatoire");
    EXPECT_EQ(tableRows(db, u"etablissement"), before);
}

TEST_F(EstablishmentTest, WorksOnTheFirstRowAndClearRemovesEvery)
{
    db.execute(u"INSERT INTO etablissement (nom) VALUES ('Premier')");
    db.execute(u"INSERT INTO etablissement (nom) VALUES ('Second')");
    ASSERT_TRUE(saveEstablishment(db, form({{u"nom", u"Renommé"}})).ok);
    EXPECT_EQ((*loadEstablishment(db))[u"nom"], QStringLiteral("Renommé"));
    EXPECT_EQ(db.queryScalar(u"SELECT nom FROM etablissement WHERE id = 2"),
              std::optional<QString>(QStringLiteral("Second")));

    EXPECT_EQ(clearEstablishment(db), ActionResult::success(QStringLiteral("etab_ok_vide")));
    EXPECT_FALSE(loadEstablishment(db).has_value());
    EXPECT_TRUE(tableRows(db, u"etablissement").empty());
}

} // namespace
