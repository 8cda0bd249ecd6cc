// The register kept column by column on a copy of the small data set (with
// a unit of an Arabic-named product and an upper-case serial number): the
// same rows in the same order as the register's statement, and the same
// units found, for a table of terms in French and Arabic, as the search
// over each unit's whole search text (id, product, label, serial number,
// translated state and office, joined by spaces, lower case), also when a
// longer term searches only the rows of a shorter one, and when the units
// are found in the database before the register is read.

#include "support/smalldataset.h"

#include "common/columnsearch.h"
#include "common/entitylist.h"
#include "core/translations.h"
#include "data/connection.h"
#include "data/database.h"
#include "stock/inventory/register.h"
#include "stock/inventory/registerpage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace inv;

namespace {

// Rows found, compared as a vector: two empty QLists may differ in whether
// they hold a buffer, which QList's comparison hands to memcmp as a null
// pointer.
std::vector<int> asVector(const QList<int> &rows)
{
    return std::vector<int>(rows.begin(), rows.end());
}

// Each unit's whole search text, as the register searched it when its rows
// were TextRows: the reference.
QStringList wholeSearchTexts(const TextRows &rows, const QString &language)
{
    QStringList texts;
    for (const TextRow &row : rows) {
        const QString etat = row[u"etat"];
        const QString state = trIn(language, etat == u"decharge"  ? u"etat_decharge"
                                             : etat == u"reforme" ? u"etat_reforme"
                                                                  : u"etat_magasin");
        texts.append((row[u"id"] + u' ' + row[u"produit"] + u' ' + row[u"libelle"] + u' ' + row[u"sn"] + u' ' + state
                      + u' ' + row[u"bureau"])
                         .toLower());
    }
    return texts;
}

class RegisterSearchOnSmallSet : public testing::Test
{
protected:
    void SetUp() override
    {
        m_connection = openDatabaseFile(invtest::copySmallDataSet(m_dir.path()), {});
        AppDatabase db = database();
        // A unit of an Arabic-named product, with an upper-case serial.
        const qint64 category = db.queryScalar(u"SELECT MIN(id) FROM categories")->toLongLong();
        const qint64 product =
            db.execute(u"INSERT INTO produits (nom, code, id_categorie, type, created_at) "
                       u"VALUES ('حاسوب محمول', 'AR-1', :c, 'inventoree', '2025-03-01 10:00:00')",
                       {{QStringLiteral("c"), category}})
                .lastInsertId;
        db.execute(u"INSERT INTO inventaire (id_produit, inventaire, sn) VALUES (:p, 4711, 'SN-ÉTÉ-Z9')",
                   {{QStringLiteral("p"), product}});
    }

    AppDatabase database() { return AppDatabase(*m_connection, Session{}); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
};

TEST_F(RegisterSearchOnSmallSet, SameRowsAsTheStatement)
{
    AppDatabase db = database();
    const TextRows expected = loadRegister(db);
    const ColumnRows rows = loadRegisterRows(db);
    ASSERT_GT(expected.size(), 100);
    ASSERT_EQ(rows.rowCount(), int(expected.size()));
    ASSERT_EQ(rows.columns(), expected.first().columns());
    int handedOver = 0, writtenOff = 0, inOffice = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            ASSERT_EQ(rows.value(r, c), expected[r].values().value(c))
                << "row " << r << ", column " << rows.columns()[c].toStdString();
        }
        handedOver += expected[r][u"etat"] == u"decharge";
        writtenOff += expected[r][u"etat"] == u"reforme";
        inOffice += !expected[r][u"bureau"].isEmpty();
    }
    // The set has units in every state.
    EXPECT_GT(handedOver, 0);
    EXPECT_GT(writtenOff, 0);
    EXPECT_GT(inOffice, 0);
    // The first screen: the same newest rows.
    const ColumnRows first = loadRegisterRows(db, kRegisterFirstScreen);
    ASSERT_EQ(first.rowCount(), kRegisterFirstScreen);
    for (int r = 0; r < first.rowCount(); ++r)
        EXPECT_EQ(first.row(r).values(), expected[r].values());
}

TEST_F(RegisterSearchOnSmallSet, FindsWhatTheWholeSearchTextFinds)
{
    AppDatabase db = database();
    const TextRows expected = loadRegister(db);
    const ColumnRows rows = loadRegisterRows(db);
    ASSERT_FALSE(expected.isEmpty());
    // Terms made from the set itself: a label, its number, a product's last
    // word with the start of its label (two fields), an office.
    const TextRow &newest = expected.first();
    const TextRow *inOffice = nullptr;
    for (const TextRow &row : expected) {
        if (!row[u"bureau"].isEmpty() && !inOffice)
            inOffice = &row;
    }
    ASSERT_TRUE(inOffice);
    const QString label = (*inOffice)[u"libelle"];
    const QString productWord = (*inOffice)[u"produit"].split(u' ').last();

    struct Case
    {
        const char *language;
        QString term;
    };
    const Case cases[] = {
        {"fr", QString()},
        {"fr", QStringLiteral("   ")},
        {"fr", QStringLiteral("dans un")},        // a translated state, with a space
        {"fr", QStringLiteral("EN MAGASIN")},     // upper case
        {"fr", QStringLiteral("réformé")},
        {"fr", QStringLiteral("في مكتب")},        // Arabic state word, French interface
        {"ar", QStringLiteral("في مكتب")},
        {"ar", QStringLiteral("المخزن")},
        {"ar", QStringLiteral("dans")},           // French state word, Arabic interface
        {"ar", QStringLiteral("حاسوب")},          // an Arabic product name
        {"fr", QStringLiteral("محمول 4711/")},    // product and label
        {"fr", label},
        {"fr", label.toUpper()},
        {"fr", QStringLiteral(" ") + label.section(u'/', 0, 0) + QStringLiteral("/ ")}, // the label's number
        {"fr", label.section(u'/', 1, 1)},        // a category code
        {"fr", newest[u"code"]},                  // a product code (not searched)
        {"fr", QStringLiteral("12")},             // part of numbers
        {"fr", QStringLiteral("1")},
        {"fr", QStringLiteral(" - ")},            // the office's separator, serial numbers
        {"ar", QStringLiteral("تم إصلاحه")},       // the written-off state in Arabic
        {"ar", (*inOffice)[u"bureau"]},           // a whole office, Arabic interface
        {"fr", QStringLiteral("/20")},
        {"fr", newest[u"id"]},
        {"fr", QStringLiteral("sn-été")},
        {"fr", QStringLiteral("Z9 en")},          // serial number and state
        {"fr", productWord + u' ' + label.left(2)}, // product and label
        {"fr", (*inOffice)[u"bureau"].left(4)},
        {"fr", QStringLiteral("bureau ") + (*inOffice)[u"bureau"].left(2)}, // state and office
        {"ar", QStringLiteral("مكتب ") + (*inOffice)[u"bureau"].left(2)},
        {"fr", QStringLiteral("nothing like it")},
    };
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        const QStringList texts = wholeSearchTexts(expected, lang);
        const ColumnSearch search(rows, registerSearchColumns(), lang);
        for (const Case &c : cases) {
            if (lang != QString::fromLatin1(c.language))
                continue;
            SCOPED_TRACE((lang + QStringLiteral(": \"") + c.term + u'"').toStdString());
            const QList<int> wanted = filterRows(texts, c.term);
            const std::optional<QList<int>> found = search.find(c.term);
            ASSERT_TRUE(found);
            EXPECT_EQ(asVector(*found), asVector(wanted));
            // The same rows found in the database, whole, the units placed
            // one by one or all together.
            for (const int lookupLimit : {0, 1000000}) {
                const ColumnRows fromDatabase = findRegisterRows(db, c.term, lang, lookupLimit);
                ASSERT_EQ(fromDatabase.rowCount(), int(wanted.size())) << "looked up: " << lookupLimit;
                for (int r = 0; r < fromDatabase.rowCount(); ++r) {
                    ASSERT_EQ(fromDatabase.row(r).values(), expected[wanted[r]].values())
                        << "row " << r << ", looked up: " << lookupLimit;
                }
            }
            // Typed one more character at a time, each term searching the
            // rows of the one before.
            QList<int> within = *search.find(QString());
            for (int n = 1; n <= int(c.term.size()); ++n) {
                const std::optional<QList<int>> narrowed = search.find(c.term.left(n), &within);
                ASSERT_TRUE(narrowed);
                EXPECT_EQ(asVector(*narrowed), asVector(filterRows(texts, c.term.left(n))))
                    << "after " << n << " characters";
                if (c.term.left(n).trimmed().toLower().contains(c.term.left(n - 1).trimmed().toLower()))
                    within = *narrowed;
                else
                    within = *search.find(QString());
            }
        }
    }
}

TEST_F(RegisterSearchOnSmallSet, AReplacedSearchStops)
{
    AppDatabase db = database();
    const ColumnSearch search(loadRegisterRows(db), registerSearchColumns(), QStringLiteral("fr"));
    EXPECT_FALSE(search.find(QStringLiteral("magasin"), nullptr, [] { return true; }));
    EXPECT_TRUE(search.find(QStringLiteral("magasin"), nullptr, [] { return false; }));
}

} // namespace
