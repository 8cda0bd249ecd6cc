// The establishment record: created once, then updated in place; cleared
// entirely.

#include "reference/establishment.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// Checks the functions that load, save and clear the establishment record, on a temporary database
// opened under an administrator session. Saving creates the row when there is none and otherwise
// updates the first one, so the tests call it repeatedly and compare the whole table, ids
// included. The journal is read straight from its table to see what a change recorded. The member
// db comes from temp, which must stay declared before it.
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
    // A null QString equals an empty one, so the comparison above cannot tell "" from NULL; isNull
    // can.
    EXPECT_FALSE(created->isNull(u"adresse"));

    EXPECT_EQ(key(saveEstablishment(db, form({{u"nom", u"Lycée"}, {u"tutel", u"Direction"}, {u"adresse", u"Oran"}}))),
              "ok_modifie");
    // Expecting the id of the first save proves that the row was updated and not replaced. The
    // last bar is followed by the empty place of signature.
    EXPECT_EQ(tableRows(db, u"etablissement"),
              (std::vector<std::string>{(*created)[u"id"].toStdString() + "|Lycée|Direction|Oran|"}));
}

// The place of signature is optional, saved like the other fields, and the
// journal entry of a change says what it was and what it became.
TEST_F(EstablishmentTest, PlaceOfSignatureSavedAndJournaled)
{
    ASSERT_TRUE(saveEstablishment(db, form({{u"nom", u"Lycée"}, {u"lieu", u" Oran "}})).ok);
    EXPECT_EQ((*loadEstablishment(db))[u"lieu"], QStringLiteral("Oran"));
    ASSERT_TRUE(saveEstablishment(db, form({{u"nom", u"Lycée"}, {u"lieu", u"Tlemcen"}})).ok);
    EXPECT_EQ((*loadEstablishment(db))[u"lieu"], QStringLiteral("Tlemcen"));

    // Parsing the JSON keeps the comparison free of key order and spacing; a NULL column gives an
    // empty map.
    const auto fields = [](const std::optional<QString> &json) {
        return json ? QJsonDocument::fromJson(json->toUtf8()).object().toVariantMap() : QVariantMap();
    };
    // The highest id is the latest entry, the change from Oran to Tlemcen. The name was sent again
    // unchanged, so it appears on neither side.
    const std::optional<TextRow> entry =
        db.queryOne(u"SELECT action, table_cible, avant, apres FROM journal ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ((*entry)[u"action"], QStringLiteral("modification"));
    EXPECT_EQ((*entry)[u"table_cible"], QStringLiteral("etablissement"));
    EXPECT_EQ(fields(entry->get(u"avant")), (QVariantMap{{QStringLiteral("lieu"), QStringLiteral("Oran")}}));
    EXPECT_EQ(fields(entry->get(u"apres")), (QVariantMap{{QStringLiteral("lieu"), QStringLiteral("Tlemcen")}}));

    // Emptied: the place is stored "", never NULL.
    ASSERT_TRUE(saveEstablishment(db, form({{u"nom", u"Lycée"}})).ok);
    // A field missing from the form is saved as empty and does not keep Tlemcen. In SQLite,
    // quote() gives '' for an empty string and NULL for a null.
    EXPECT_EQ(db.queryScalar(u"SELECT quote(lieu) FROM etablissement"), std::optional<QString>(QStringLiteral("''")));
}

TEST_F(EstablishmentTest, EmptyNameWritesNothing)
{
    ASSERT_TRUE(saveEstablishment(db, form({{u"nom", u"Lycée"}})).ok);
    const auto before = tableRows(db, u"etablissement");
    // The other field is valid, but one failing rule refuses the whole form.
    EXPECT_EQ(key(saveEstablishment(db, form({{u"nom", u"   "}, {u"tutel", u"Direction"}}))), "err_nom_obligatoire");
    EXPECT_EQ(tableRows(db, u"etablissement"), before);
}

TEST_F(EstablishmentTest, WorksOnTheFirstRowAndClearRemovesEvery)
{
    // Saving never adds a second row, so two rows have to be inserted by hand. The save below must
    // change id 1 and leave id 2 alone.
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
