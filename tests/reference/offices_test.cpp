// Offices: the name unique within its service only, the service chosen
// among existing ones, deletion refused while any voucher names the office.

#include "reference/offices.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// Checks the rules for offices on a temporary database seeded with two services, Moyens and
// Finances, and one office, Bureau 1, in Moyens. Two services are needed because a name may be
// repeated in another service but not within its own. Tests pass form values to the insert and
// update functions and compare message keys, then the stored rows. Vouchers are inserted by plain
// SQL, one kind at a time, to see that each blocks a deletion. The member db comes from temp,
// which must stay declared before it.
class OfficesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        moyens = db.execute(u"INSERT INTO services (nom) VALUES ('Moyens')").lastInsertId;
        finances = db.execute(u"INSERT INTO services (nom) VALUES ('Finances')").lastInsertId;
        bureau1 = db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (:s, 'Bureau 1')",
                             {{QStringLiteral("s"), moyens}})
                      .lastInsertId;
    }

    // The service travels as text, as a form sends it; an empty string means that none was chosen.
    FormValues office(QStringView name, const QString &service)
    {
        return form({{u"bureau", name}, {u"id_service", service}});
    }

    invtest::TempDatabase temp;
    AppDatabase db = temp.db(invtest::adminSession());
    qint64 moyens = 0;
    qint64 finances = 0;
    qint64 bureau1 = 0;
};

TEST_F(OfficesTest, Rules)
{
    const QString m = QString::number(moyens);
    const QString f = QString::number(finances);
    struct Case
    {
        const char *what;
        bool edit; // edits "Bureau 1"; otherwise a new row
        QStringView bureau;
        QString service;
        const char *key;
    };
    // A blank name with no service reports the name, so the name is checked first. "1a" must be
    // refused whole and not read as 1. The edit row keeps a valid name, so only service 0, which
    // does not exist, can fail.
    const Case cases[] = {
        {"empty name", false, u"", m, "bureaux_err_nom"},
        {"name before service", false, u" ", QString(), "bureaux_err_nom"},
        {"name of a zero-width space", false, u"\u200b", m, "bureaux_err_nom"},
        {"no service chosen", false, u"Bureau 2", QString(), "bureaux_err_service"},
        {"service not an integer", false, u"Bureau 2", QStringLiteral("1a"), "bureaux_err_service"},
        {"no such service", false, u"Bureau 2", QStringLiteral("999"), "bureaux_err_service"},
        {"same name, same service, another case", false, u"bureau 1", m, "bureaux_err_existe"},
        {"edit: no such service", true, u"Bureau 1", QStringLiteral("0"), "bureaux_err_service"},
    };
    // One snapshot serves all the cases, since none of them may write.
    const auto before = tableRows(db, u"bureaux");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FormValues values = office(c.bureau, c.service);
        const ActionResult result = c.edit ? updateOffice(db, bureau1, values) : insertOffice(db, values);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(key(result), c.key);
        EXPECT_EQ(tableRows(db, u"bureaux"), before);
    }

    // The same name in another service is another office.
    EXPECT_EQ(key(insertOffice(db, office(u"Bureau 1", f))), "ok_ajoute");
    // Moving the first one there now collides; renaming it in place does not.
    EXPECT_EQ(key(updateOffice(db, bureau1, office(u"Bureau 1", f))), "bureaux_err_existe");
    // The only office with this name in Moyens is the one being edited, so the duplicate check has
    // to leave out its own row.
    EXPECT_EQ(key(updateOffice(db, bureau1, office(u"BUREAU 1", m))), "ok_modifie");
    // Name and service are both valid here, so the failure comes from the update finding no row.
    EXPECT_EQ(key(updateOffice(db, 999, office(u"Bureau 9", m))), "err_db"); // no such row

    const TextRows rows = loadOffices(db);
    // The seeded office and the one added in Finances; the refused saves left nothing behind.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"service"], QStringLiteral("Finances")); // newest first
    EXPECT_EQ(rows[0][u"id_service"], f);
    EXPECT_EQ(rows[1][u"bureau"], QStringLiteral("BUREAU 1"));
    // Two offices now share a name apart from its case, so the label adds the service to tell them
    // apart.
    EXPECT_EQ(officeOptions(db).first().label, QStringLiteral("Bureau 1 - Finances"));
}

TEST_F(OfficesTest, OfficeNamedByAnyVoucherCannotBeDeleted)
{
    db.execute(u"INSERT INTO categories (nom, code) VALUES ('C', 'C')");
    // Uses category 1, inserted just above. The write-off line below needs this product in turn.
    db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, created_at) "
               u"VALUES ('P1', 'Chaise', 1, 'consommable', '2024-01-01 00:00:00')");
    struct Case
    {
        const char *what;
        QStringView sql; // makes a voucher that names office :b
    };
    // A write-off names its office on the line and not on the header, so a check of the voucher
    // headers alone would miss it.
    const Case cases[] = {
        {"hand-over", u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-1', 'd', :b)"},
        {"return", u"INSERT INTO retours (num_retour, `date`, id_bureau) VALUES ('RT-1', 'd', :b)"},
        {"write-off line only", u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau) "
                                u"VALUES ((SELECT id FROM reformes), 1, 1, :b)"},
    };
    // Must come before the loop: the write-off line takes its id_reforme from this single row.
    db.execute(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES ('RF-1', 'd', 'perte')");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new office for each case, named after it to stay unique within Finances, so each
        // refusal is due to one kind of voucher alone.
        const qint64 used = db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (:s, :n)",
                                       {{QStringLiteral("s"), finances}, {QStringLiteral("n"), QString::fromUtf8(c.what)}})
                                .lastInsertId;
        db.execute(c.sql, {{QStringLiteral("b"), used}});
        EXPECT_EQ(key(removeOffice(db, used)), "bureaux_err_utilise");
        EXPECT_TRUE(db.exists(u"bureaux", u"id", used));
    }
    // No voucher names this office, so it can go, even while the others stay blocked.
    EXPECT_EQ(key(removeOffice(db, bureau1)), "ok_supprime");
    EXPECT_FALSE(db.exists(u"bureaux", u"id", bureau1));
}

} // namespace
