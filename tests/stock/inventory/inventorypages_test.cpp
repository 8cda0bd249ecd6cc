// The three inventory pages on a small seeded stock: the attribution page
// (proposals following the ticks, serial numbers, the read-only view), the
// list of products still to number and its way to the attribution page and
// back, and the inventory sheet (signs, running balance, details buttons
// by rights, printing); pictures of the three on request.

#include "support/capturingprintservice.h"
#include "support/pagetesting.h"
#include "support/pdfreading.h"
#include "support/rootwindow.h"
#include "support/smalldataset.h"

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "common/searchpicker.h"
#include "frame/navigation.h"
#include "stock/inventory/attributionpage.h"
#include "stock/inventory/inventorysheetpage.h"
#include "stock/inventory/uninventoriedpage.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Two durable products of one category: "Chaise" (initial stock 2, a
// purchase of 3, then a hand-over of 2, a return of 1, a write-off of 1 in
// the office and one of 1 from the store) and "Table" (a purchase of 2).
struct Seeded
{
    // Row ids, used by the tests to build widget names. They are 0 until seed() has run.
    qint64 chair = 0;
    qint64 table = 0;
    qint64 chairLine = 0;
    qint64 tableLine = 0;
    qint64 purchase = 0;
    qint64 handOver = 0;
};

// The later inserts name ids such as 1 and 2 outright, so this needs empty tables and this order
// of inserts: Chaise is product 1, Table product 2. A row added in between would shift the
// references.
Seeded seed(AppDatabase &db)
{
    const auto id = [&](QStringView sql) { return db.execute(sql).lastInsertId; };
    id(u"INSERT INTO categories (nom, code) VALUES ('Mobilier', 'MOB')");
    id(u"INSERT INTO services (nom) VALUES ('Finances')");
    id(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'B2')");
    id(u"INSERT INTO fournisseurs (nom, created_at) VALUES ('Meubles du Sud', '2024-01-01 08:00:00')");
    Seeded s;
    // Created in 2024 while the purchase is dated 2025, so a label's year tells the initial stock
    // from bought units.
    s.chair = id(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) "
                 u"VALUES ('C-01', 'Chaise', 1, 'inventoree', 2, 100, '2024-03-05 08:00:00')");
    s.table = id(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) "
                 u"VALUES ('T-01', 'Table', 1, 'inventoree', 0, 100, '2024-03-05 08:00:00')");
    s.purchase = id(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES ('BA-00001', '2025-01-10 10:00:00', 1)");
    s.chairLine = id(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) VALUES (1, 1, 100, 3)");
    s.tableLine = id(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) VALUES (1, 2, 100, 2)");
    s.handOver = id(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-00001', '2025-02-01 10:00:00', 1)");
    id(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (1, 1, 2)");
    id(u"INSERT INTO retours (num_retour, `date`, id_bureau) VALUES ('RT-00001', '2025-02-02 10:00:00', 1)");
    id(u"INSERT INTO retours_details (id_retour, id_produit, quantite) VALUES (1, 1, 1)");
    id(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES ('RF-00001', '2025-02-03 10:00:00', 'panne')");
    // With an office the unit is written off where it was handed over, and the store balance does
    // not change. The second write-off has no office and takes one from the store.
    id(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau) VALUES (1, 1, 1, 1)");
    id(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES ('RF-00002', '2025-02-04 10:00:00', 'perte')");
    id(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite) VALUES (2, 1, 1)");
    return s;
}

class InventoryPagesTest : public invtest::PageTest
{
protected:
    // The base class is set up first, then the rows are written, so they are in place before a
    // test shows a page.
    void SetUp() override
    {
        PageTest::SetUp();
        s = sync([](AppDatabase &db) { return seed(db); });
    }
    QString labelText(const QString &name)
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Wraps the text in a left-to-right isolate (U+2066 to U+2069), so it keeps its order inside
    // Arabic text. The characters are invisible but part of the label, so an expected text without
    // them does not match.
    static QString ltr(const QString &text) { return QChar(0x2066) + text + QChar(0x2069); }

    Seeded s;
};

TEST_F(InventoryPagesTest, AttributionProposalsFollowTheTicksAndTheButtonNumbers)
{
    login(invtest::adminSession());
    QWidget *frame = show(AttributionPage::create(QVariant()));
    auto *page = frame->findChild<AttributionPage *>();
    // The page fills after it is shown, so its labels and fields are looked up only once this wait
    // succeeds.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->isComplete(); }));
    // Widget names carry the lot and then the unit, counted from 0. A purchase lot goes by its
    // line id; the initial stock has no line and goes by "initial_" and the product id.
    const QString chairInitial = QStringLiteral("initial_%1").arg(s.chair);
    const QString chairLine = QString::number(s.chairLine);
    const QString tableLine = QString::number(s.tableLine);
    // C-01 (initial stock 2, purchase 3), then T-01: one run of numbers.
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_1").arg(chairInitial)), ltr(QStringLiteral("2/MOB/2024")));
    // The initial stock takes 1 and 2, the Chaise purchase 3 to 5 and Table 6 and 7. Unit 0 of the
    // purchase is therefore 3, and unit 1 of Table is 7.
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_0").arg(chairLine)), ltr(QStringLiteral("3/MOB/2025")));
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_1").arg(tableLine)), ltr(QStringLiteral("7/MOB/2025")));

    // Unticking the first lot moves the later proposals down and disables its fields.
    find<QCheckBox>(QStringLiteral("inv_lot_") + chairInitial)->setChecked(false);
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_0").arg(chairInitial)), QStringLiteral("-"));
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("inv_sn_%1_0").arg(chairInitial))->isEnabled());
    // Two numbers are freed, so both later lots move down by 2: 3 becomes 1 and 7 becomes 5.
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_0").arg(chairLine)), ltr(QStringLiteral("1/MOB/2025")));
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_1").arg(tableLine)), ltr(QStringLiteral("5/MOB/2025")));

    // Unit 2 is the third of the purchase and gets number 3. The spaces around the serial number
    // must be gone in the table.
    typeInto(QStringLiteral("inv_sn_%1_2").arg(chairLine), QStringLiteral("  SN-77 "));
    click(QStringLiteral("inv_attribuer"));
    ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Numéros d'inventaire attribués : ") + ltr(QStringLiteral("5")));
    // After the message the page loads its lots again; the checks below need the new lots, not
    // those just numbered.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->isComplete(); }));
    // Rows 1 to 3 are the Chaise purchase and 4 and 5 are Table. The fields left blank are stored
    // as NULL, not as empty strings.
    EXPECT_EQ(rowsOf(u"inventaire"),
              (std::vector<std::string>{"1|1|1|1|<null>", "2|1|1|2|<null>", "3|1|1|3|SN-77", "4|2|2|4|<null>",
                                        "5|2|2|5|<null>"}));
    // Only the initial stock is left, numbered after the counter.
    ASSERT_EQ(page->lots().size(), 1);
    // The lot left unticked is offered again. The counter is now at 5, so its first unit gets 6,
    // with its own year 2024.
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_0").arg(chairInitial)), ltr(QStringLiteral("6/MOB/2024")));
}

// The first flag of a right lets the user see the page, the second lets them change data. Here
// only the first is given.
TEST_F(InventoryPagesTest, AttributionWithoutModifyRightShowsProposalsOnly)
{
    login(invtest::userSession({{QStringLiteral("inventorier"), true, false}}));
    // The "produit" parameter limits the page to one product. Without the Chaise lots before it,
    // Table starts at 1 instead of 6.
    QWidget *frame = show(AttributionPage::create(QVariantMap{{QStringLiteral("produit"), s.table}}));
    auto *page = frame->findChild<AttributionPage *>();
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->isComplete(); }));
    EXPECT_EQ(labelText(QStringLiteral("inv_propose_%1_0").arg(s.tableLine)), ltr(QStringLiteral("1/MOB/2025")));
    // Tick box and button are not created at all, whereas the serial field exists but is disabled.
    // The way back stays available.
    EXPECT_EQ(find(QStringLiteral("inv_lot_%1").arg(s.tableLine)), nullptr);
    EXPECT_EQ(find(QStringLiteral("inv_attribuer")), nullptr);
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("inv_sn_%1_0").arg(s.tableLine))->isEnabled());
    EXPECT_NE(find(QStringLiteral("inv_retour")), nullptr);
}

// Runs in a whole window with navigation, since the pages replace each other there. The user needs
// the right to the list and the right to change on the attribution page.
TEST_F(InventoryPagesTest, UninventoriedListOpensTheAttributionPageAndBack)
{
    login(invtest::userSession({{QStringLiteral("produits_non_inventories"), true, false},
                                {QStringLiteral("inventorier"), true, true}}));
    invtest::RootWindow shown;
    shown.open();
    navigateTo(shown.root(), QStringLiteral("/produits_non_inventories"));
    auto *list = shown.page()->findChild<EntityListPage *>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    EXPECT_EQ(list->table()->visibleRowCount(), 2);
    EXPECT_EQ(list->table()->cellText(0, 2), QStringLiteral("Chaise"));
    // Units still to number: initial stock 2 plus purchase 3. The hand-over, return and write-offs
    // do not lower it.
    EXPECT_EQ(list->table()->cellText(0, 4), QStringLiteral("5"));

    const QString button = QStringLiteral("inventorier_produit_%1").arg(s.table);
    // The row button is waited for separately, as it may appear later than the loaded rows.
    ASSERT_TRUE(waitFor([&] { return shown.find<QPushButton>(button) != nullptr; }));
    QTest::mouseClick(shown.find<QPushButton>(button), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown.page()->findChild<AttributionPage *>() != nullptr; }));
    auto *page = shown.page()->findChild<AttributionPage *>();
    EXPECT_EQ(shown.page()->objectName(), QStringLiteral("page_inventorier"));
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->isComplete(); }));
    // One lot only: the button passed on its product, so the Chaise lots are not shown.
    ASSERT_EQ(page->lots().size(), 1);
    QTest::mouseClick(shown.find<QPushButton>(QStringLiteral("inv_attribuer")), Qt::LeftButton);
    // Waits for the reload after numbering. With no lot left, the page shows its "all numbered"
    // notice instead.
    ASSERT_TRUE(waitFor([&] { return page->lots().isEmpty() && !page->isLoading(); }));
    EXPECT_TRUE(shown.visible(QStringLiteral("inv_tout_numerote")));

    QTest::mouseClick(shown.find<QPushButton>(QStringLiteral("inv_retour")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown.page()->findChild<EntityListPage *>() != nullptr; }));
    // The list is looked up again rather than reusing the earlier pointer, which belongs to the
    // page shown before navigating. Table has dropped out of it, leaving Chaise alone.
    list = shown.page()->findChild<EntityListPage *>();
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    EXPECT_EQ(list->table()->visibleRowCount(), 1);
}

// The right to the list is enough to see both products, but the button also depends on the right
// to the page it opens.
TEST_F(InventoryPagesTest, UninventoriedListWithoutAttributionRightHasNoButton)
{
    login(invtest::userSession({{QStringLiteral("produits_non_inventories"), true, false}}));
    QWidget *frame = show(createUninventoriedPage());
    auto *list = frame->findChild<EntityListPage *>();
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    EXPECT_EQ(list->table()->visibleRowCount(), 2);
    EXPECT_EQ(find(QStringLiteral("inventorier_produit_%1").arg(s.table)), nullptr);
}

// The user may open purchases and write-offs but not hand-overs or returns, so one sheet shows
// rows with and without a details button.
TEST_F(InventoryPagesTest, SheetShowsSignsBalanceAndOnlyTheDetailsTheUserMayOpen)
{
    login(invtest::userSession({{QStringLiteral("fiche_inventaire"), true, false},
                                {QStringLiteral("historique_achat"), true, false},
                                {QStringLiteral("historique_reforme"), true, false}}));
    // Catches print jobs in memory. It must exist before the print button is clicked and outlive
    // the checks on its jobs.
    invtest::CapturingPrintService service;
    QWidget *frame = show(InventorySheetPage::create(s.chair), QSize(1400, 800));
    auto *page = frame->findChild<InventorySheetPage *>();
    // The sheet loads in the background; the shown product changes to Chaise when its rows are
    // there.
    ASSERT_TRUE(waitFor([&] { return page->shownProduct() == s.chair; }));
    DataTableCard *table = page->table();
    ASSERT_EQ(table->visibleRowCount(), 6);
    // The running balance is 2, +3 = 5, -2 = 3, +1 = 4. The write-off in the office carries no
    // sign and leaves 4, as that unit had already left the store; the one from the store makes it
    // 3.
    const struct
    {
        const char *type;
        const char *date;
        const char *quantity;
        const char *balance;
    } expected[] = {
        {"Stock initial", "05/03/2024", "+2", "2"}, {"Achat", "10/01/2025 10:00", "+3", "5"},
        {"Décharge", "01/02/2025 10:00", "-2", "3"}, {"Retour", "02/02/2025 10:00", "+1", "4"},
        {"Réforme", "03/02/2025 10:00", "1", "4"},   {"Réforme", "04/02/2025 10:00", "-1", "3"},
    };
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(table->cellText(row, 0), ltr(QString::number(row + 1)));
        EXPECT_EQ(table->cellText(row, 1), QString::fromUtf8(expected[row].type)) << row;
        EXPECT_EQ(table->cellText(row, 2), ltr(QString::fromUtf8(expected[row].date))) << row;
        // The quantity has left-to-right marks (U+200E) on both sides inside the isolate, which
        // hold the sign in front of the digits in right-to-left text.
        EXPECT_EQ(table->cellText(row, 4), ltr(QChar(0x200E) + QString::fromUtf8(expected[row].quantity) + QChar(0x200E))) << row;
        EXPECT_EQ(table->cellText(row, 6), ltr(QString::fromUtf8(expected[row].balance))) << row;
    }
    EXPECT_EQ(table->cellText(2, 5), QStringLiteral("B2 - Finances"));
    // Purchase and write-offs: buttons; hand-over and return: none (no right).
    EXPECT_NE(find(QStringLiteral("details_achat_%1").arg(s.purchase)), nullptr);
    // The ids written as 1 are the first write-off and the only return, each the first row of its
    // table.
    EXPECT_NE(find(QStringLiteral("details_reforme_1")), nullptr);
    EXPECT_EQ(find(QStringLiteral("details_decharge_%1").arg(s.handOver)), nullptr);
    EXPECT_EQ(find(QStringLiteral("details_retour_1")), nullptr);

    click(QStringLiteral("fiche_imprimer"));
    ASSERT_TRUE(waitFor([&] { return !service.jobs.isEmpty(); }));
    EXPECT_EQ(service.jobs[0].name, QStringLiteral("Fiche C-01"));
    // Reads back the PDF that was captured. It is checked to be readable before its first page is
    // searched for the title.
    invtest::PdfReading pdf(service.jobs[0].pdf);
    ASSERT_TRUE(pdf.ok());
    EXPECT_TRUE(pdf.pageText(0).contains(QStringLiteral("Fiche d'inventaire"))) << pdf.pageText(0).toStdString();
}

// Opened without a product, the page stays without a sheet; pressing the button with no choice
// made gives a message instead.
TEST_F(InventoryPagesTest, SheetLoadsOnlyOnAChoiceOrAfficher)
{
    login(invtest::adminSession());
    QWidget *frame = show(InventorySheetPage::create(std::nullopt));
    auto *page = frame->findChild<InventorySheetPage *>();
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    click(QStringLiteral("fiche_afficher"));
    EXPECT_EQ(currentMessage(), QStringLiteral("Choisissez un produit dans la liste."));

    typeInto(QStringLiteral("fiche_produit"), QStringLiteral("t-01"));
    // Lower-case "t-01" finds the code T-01. The suggestion is a position in the picker's list, so
    // 1 is the second product; Return then accepts it and loads the sheet.
    ASSERT_EQ(page->picker()->suggestions(), QList<int>{1});
    QTest::keyClick(page->picker(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return page->shownProduct() == s.table; }));
    // Table has one purchase and no other movement, so the second row is the initial stock, listed
    // even though it is 0.
    EXPECT_EQ(page->table()->visibleRowCount(), 2);
    // Editing the text alone keeps the sheet shown.
    typeInto(QStringLiteral("fiche_produit"), QStringLiteral("chai"));
    // Lets pending events run first, so that a load set off by typing would have a chance to show
    // up.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->shownProduct(), s.table);
}

// Writes pictures for a person to look at and compares them with nothing. It is skipped unless the
// environment variable names a folder.
TEST_F(InventoryPagesTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    login(invtest::adminSession());
    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        // Set before the window is built, so its pages are created in that language. Each language
        // gets a window of its own.
        AppState::instance().setCurrentLanguage(language);
        invtest::RootWindow shown;
        shown.open(QSize(1280, 800));
        navigateTo(shown.root(), QStringLiteral("/inventorier"));
        auto *page = shown.page()->findChild<AttributionPage *>();
        ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->isComplete(); }));
        // One lot is unticked and one serial number typed, so the picture shows both states of a
        // lot and a filled field.
        shown.find<QCheckBox>(QStringLiteral("inv_lot_%1").arg(s.tableLine))->setChecked(false);
        typeInto(QStringLiteral("inv_sn_%1_0").arg(s.chairLine), QStringLiteral("SN-4471"));
        // A short wait for layout and painting to finish before the window is grabbed.
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/inventorier_%2.png").arg(folder, language));

        navigateTo(shown.root(), QStringLiteral("/produits_non_inventories"));
        auto *list = shown.page()->findChild<EntityListPage *>();
        ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/produits_non_inventories_%2.png").arg(folder, language));

        // Passes the product with the route, so the sheet loads without a choice in the picker.
        navigateTo(shown.root(), QStringLiteral("/fiche_inventaire"), s.chair);
        auto *sheet = shown.page()->findChild<InventorySheetPage *>();
        ASSERT_TRUE(waitFor([&] { return sheet->shownProduct() == s.chair; }));
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/fiche_inventaire_%2.png").arg(folder, language));
    }
}

} // namespace
