// The dashboard, the expiry alerts and the office inventory as the user
// meets them in the application root: what each right shows, the doors of
// the tiles and operations, the filter chips, "Réformer", the delay dialog,
// the office picker; and pictures of the three pages on request.

#include "support/pagetesting.h"
#include "support/rootwindow.h"
#include "support/scopedclock.h"

#include "common/datatablecard.h"
#include "common/searchpicker.h"
#include "core/appstate.h"
#include "core/translations.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "stock/monitoring/dashboardpage.h"
#include "stock/monitoring/expirypage.h"
#include "stock/monitoring/officeinventorypage.h"
#include "stock/quantities/stocklots.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>

using namespace inv;

namespace {

// The usual path of a test is to seed the stock, open a route with a session, wait until the page
// has loaded, then act on widgets found by object name.
class MonitoringPages : public invtest::PageTest
{
protected:
    void TearDown() override
    {
        // The window goes first, so that its pages are gone before the base class undoes what they
        // were using.
        shown.close();
        PageTest::TearDown();
    }

    // A small stock: two offices, a few products with dated lots, vouchers
    // of every kind, two numbered screens in office B12.
    static void seed()
    {
        // Later rows refer to earlier ones by literal ids, so parents are inserted first and the
        // tables must start empty with ids counting from 1. For the same reason it may run just
        // once per test.
        sync([](AppDatabase &db) {
            const auto run = [&db](QStringView sql) { db.execute(sql); };
            run(u"INSERT INTO categories (nom, code) VALUES ('Informatique', 'INF'), ('Hygiène', 'HYG')");
            run(u"INSERT INTO unites (nom) VALUES ('Pièce'), ('Litre')");
            run(u"INSERT INTO services (nom) VALUES ('Finances'), ('Scolarité')");
            run(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'Bureau 12'), (2, 'Bureau 3')");
            run(u"INSERT INTO fournisseurs (nom, created_at) VALUES ('SARL Bureautique Plus', '2025-01-01 08:00:00')");
            run(u"INSERT INTO produits (code, nom, id_categorie, type, id_unite, stock_initial, peremption_stock_initial, "
                u"created_at) VALUES "
                u"('INF-001', 'Écran 24 pouces', 1, 'inventoree', 1, 0, NULL, '2025-01-01 08:00:00'), "
                u"('HYG-001', 'Gel hydroalcoolique', 2, 'consommable', 2, 6, '2025-05-20', '2025-01-01 08:00:00'), "
                u"('HYG-002', 'Savon liquide', 2, 'consommable', 2, 0, NULL, '2025-01-01 08:00:00')");
            // Four purchase lines follow, with ids 1 to 4 in the order written: screens, gel of 10
            // June, soap, gel of 20 June. The tests' button names and the numbered units below
            // depend on this order.
            run(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES "
                u"('BA-2025-001', '2025-03-02 09:00:00', 1), ('BA-2025-002', '2025-05-28 10:00:00', 1)");
            run(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite, date_peremption) VALUES "
                u"(1, 1, 30000, 3, NULL), (1, 2, 400, 10, '2025-06-10'), (2, 3, 250, 8, '2025-12-31'), "
                u"(2, 2, 400, 5, '2025-06-20')");
            // Office 1 receives 2 screens and 2 units of soap, and gives 1 soap back in the return
            // below. It is left with 2 screens and 1 soap, the figures the office inventory test
            // expects.
            run(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-2025-001', '2025-05-29 11:00:00', 1)");
            run(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (1, 1, 2), (1, 3, 2)");
            run(u"INSERT INTO retours (num_retour, `date`, id_bureau) VALUES ('RT-2025-001', '2025-05-30 15:00:00', 1)");
            run(u"INSERT INTO retours_details (id_retour, id_produit, quantite) VALUES (1, 3, 1)");
            run(u"INSERT INTO reformes (num_reforme, `date`, motif, num_pv) VALUES ('RF-2025-001', '2025-05-31 16:00:00', "
                u"'peremption', 'PV-7')");
            run(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite) VALUES (1, 2, 1)");
            run(u"INSERT INTO inventaire (id_achats_details, id_produit, inventaire, sn) VALUES (1, 1, 1, 'SN-A1'), "
                u"(1, 1, 2, NULL)");
            // Puts both numbered screens in the handed-over state under action 1, which matches
            // the id of the one handover.
            run(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (1, 'decharge', 1), "
                u"(2, 'decharge', 1)");
        });
    }

    // The login comes first because the window must be built for the right user. The zero wait
    // lets the pending events of the navigation run before the test looks at the page.
    void open(const Session &session, const QString &route, QSize size = QSize(1280, 800))
    {
        login(session);
        shown.open(size);
        navigateTo(shown.root(), route);
        QTest::qWait(0);
    }
    // Searches only inside the page on display, and gives null when there is none or when it is of
    // another kind.
    template<class T>
    T *page() const
    {
        return shown.page() ? shown.page()->findChild<T *>() : nullptr;
    }
    // The page is looked up again at each try, because navigation may create it after the wait has
    // begun. On a timeout the failure is recorded but the test goes on, so callers must check the
    // result for null before using it.
    template<class T>
    T *waitLoaded()
    {
        T *p = nullptr;
        EXPECT_TRUE(waitFor([&] { return (p = page<T>()) && !p->isLoading(); }));
        // A short pause after loading, which leaves time for events queued by the new data, such
        // as layout, to be handled.
        QTest::qWait(20);
        return p;
    }
    QWidget *element(const QString &name) const { return shown.find(name); }
    // ASSERT only works in a function returning void, and it leaves this function alone: after a
    // missing widget the calling test continues with its next line.
    void clickOn(const QString &name)
    {
        QWidget *w = element(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Today is 2025-06-01 (UTC+1) in every test.
    invtest::ScopedClock clock{QDate(2025, 6, 1), QTime(9, 0)};
    // Declared after the clock, therefore built after it and destroyed before it: the window never
    // lives with the real time.
    invtest::RootWindow shown;
};

TEST_F(MonitoringPages, DashboardWithoutRightsExplainsAndListsNothing)
{
    seed();
    // An empty list of rights still logs in as an ordinary user: the greeting appears, and an
    // explanation takes the place of the table and its heading.
    open(invtest::userSession({}), QStringLiteral("/home"));
    auto *dashboard = waitLoaded<DashboardPage>();
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("home_bienvenue"))->text(), QStringLiteral("Bienvenue, agent"));
    EXPECT_TRUE(shown.visible(QStringLiteral("home_aucun_droit")));
    EXPECT_FALSE(shown.visible(QStringLiteral("tableau")));
    EXPECT_FALSE(shown.visible(QStringLiteral("home_dernieres")));
}

TEST_F(MonitoringPages, DashboardTilesReplaceItAndOperationsOpenOnTop)
{
    seed();
    open(invtest::adminSession(), QStringLiteral("/home"));
    auto *dashboard = waitLoaded<DashboardPage>();
    ASSERT_TRUE(dashboard);
    EXPECT_FALSE(shown.visible(QStringLiteral("home_aucun_droit")));
    // An administrator gets the full set of seven tiles, the same number as in the test of the
    // dashboard's data.
    EXPECT_EQ(dashboard->data().tiles.size(), 7);
    // Newest first: the write-off of 31 May, then the return.
    DataTableCard *table = dashboard->table();
    // Two purchases, one handover, one return and one write-off make five operations, fewer than
    // the limit of eight.
    ASSERT_EQ(table->visibleRowCount(), 5);
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("Réforme"));
    // Column 3 depends on the kind of operation: the report number for a write-off, the office
    // with its service for a return.
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("PV-7"));
    EXPECT_EQ(table->cellText(1, 3), QStringLiteral("Bureau 12 - Finances"));

    // visualRect gives coordinates inside the viewport, so the click goes to the viewport; sent to
    // the view itself it would be shifted by the headers. Row 1 is the return, hence the route
    // expected next.
    const QRect cell = table->view()->visualRect(table->model()->index(1, 1));
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(currentRoute(), QStringLiteral("/historique_retour_detail"));
    // The detail was put on top of the dashboard, so going back is possible. A tile instead
    // replaces the dashboard, and the depth is 1 again further down.
    EXPECT_EQ(historyDepth(), 2);

    goBack(shown.root());
    // Going back may load the dashboard again, so the test waits before it clicks a tile.
    ASSERT_TRUE(waitLoaded<DashboardPage>());
    clickOn(QStringLiteral("tuile_peremptions"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/peremptions"));
    EXPECT_EQ(historyDepth(), 1);
}

TEST_F(MonitoringPages, ExpiryChipsReformerAndTheDelayDialog)
{
    seed();
    open(invtest::adminSession(), QStringLiteral("/peremptions"));
    auto *expiry = waitLoaded<ExpiryPage>();
    ASSERT_TRUE(expiry);
    DataTableCard *table = expiry->table();
    // Gel: initial stock (20 May, expired), 10 on 10 June and 5 on 20 June
    // (soon); soap: 31 December (valid), hidden by the first filter.
    ASSERT_EQ(table->visibleRowCount(), 3);
    EXPECT_EQ(table->cellText(0, 2), QStringLiteral("Stock initial"));
    // From 20 May to 1 June is 12 days past. The text is held in a left-to-right isolate (U+2066
    // to U+2069), and the mark U+200E in front ties the minus sign to the digits.
    EXPECT_EQ(table->cellText(0, 4), QStringLiteral("\u2066\u200E-12\u2069"));
    // The minus sign stays before the digits in a right-to-left page.
    EXPECT_EQ(invtest::visualOrder(table->cellText(0, 4), Qt::RightToLeft), QStringLiteral("-12"));
    EXPECT_EQ(invtest::visualOrder(QStringLiteral("-12"), Qt::RightToLeft), QStringLiteral("12-")); // what it guards against
    EXPECT_EQ(table->cellText(0, 6), QStringLiteral("Périmé"));
    // The initial lot's button is named after the product, here 2, the gel. A purchase's button is
    // named after its line, so per_reformer_2 would be the gel of 10 June, which has not expired.
    EXPECT_NE(element(QStringLiteral("per_reformer_initial_2")), nullptr);
    EXPECT_EQ(element(QStringLiteral("per_reformer_2")), nullptr); // a lot that is not expired
    // Dropping the state filter adds the soap, 3 + 1 = 4; the next chip keeps the expired initial
    // stock alone.
    clickOn(QStringLiteral("per_filtre_tous"));
    EXPECT_EQ(table->visibleRowCount(), 4);
    clickOn(QStringLiteral("per_filtre_perime"));
    EXPECT_EQ(table->visibleRowCount(), 1);
    clickOn(QStringLiteral("per_filtre_tous"));
    // Typed in lower case to show that case does not matter. The second purchase has two dated
    // lines, the soap and the gel of 20 June, and both are found because the filter is back on
    // "tous".
    typeInto(QStringLiteral("gestion_recherche"), QStringLiteral("ba-2025-002"));
    EXPECT_EQ(table->visibleRowCount(), 2);

    // The delay: letters cannot be typed; an empty entry and a negative one
    // change nothing and say why; 5 days is saved and the states follow.
    EXPECT_EQ(expiry->delayButton()->text(), QStringLiteral("Délai d'alerte : \u206630\u2069 jours"));
    // Two different refusals: letters never reach the field, which leaves it empty, while "-3" can
    // be typed and is turned down on saving.
    const struct
    {
        const char *typed;
        const char *kept; // what the field holds
    } refused[] = {{"abc", ""}, {"-3", "-3"}};
    for (const auto &entry : refused) {
        SCOPED_TRACE(entry.typed);
        clickOn(QStringLiteral("per_regler"));
        ASSERT_TRUE(waitForWidget(QStringLiteral("per_delai_champ")));
        typeInto(QStringLiteral("per_delai_champ"), QString::fromUtf8(entry.typed));
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("per_delai_champ"))->text(), QString::fromUtf8(entry.kept));
        click(QStringLiteral("per_delai_enregistrer"));
        // The dialog closes even when the entry is refused; the reason is then given in the
        // message bar.
        ASSERT_TRUE(waitUntilGone(QStringLiteral("per_delai_champ")));
        EXPECT_EQ(currentMessage(), trIn(u"fr", u"per_err_delai"));
        // A refused entry must not start a reload. The delay is then checked twice, in the page's
        // data and in the database, since either could change without the other.
        EXPECT_FALSE(expiry->isLoading());
        EXPECT_EQ(expiry->data().delay, 30);
        EXPECT_EQ(sync([](AppDatabase &db) { return alertDelayDays(db); }), 30);
    }
    clickOn(QStringLiteral("per_regler"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("per_delai_champ")));
    typeInto(QStringLiteral("per_delai_champ"), QStringLiteral("5"));
    click(QStringLiteral("per_delai_enregistrer"));
    // Both conditions are needed: before the save has begun the page is not loading either, so the
    // new delay is what shows that the reload really took place.
    ASSERT_TRUE(waitFor([&] { return expiry->data().delay == 5 && !expiry->isLoading(); }));
    EXPECT_EQ(expiry->delayButton()->text(), QStringLiteral("Délai d'alerte : \u20665\u2069 jours"));
    clickOn(QStringLiteral("per_filtre_alertes"));
    // The search is kept: only the expired initial stock is left of the gel.
    typeInto(QStringLiteral("gestion_recherche"), QString());
    // With a delay of 5 days, the gel of 10 June (9 days ahead) and that of 20 June (19 days
    // ahead) have become valid and leave the alerts.
    EXPECT_EQ(table->visibleRowCount(), 1);

    // "Réformer" replaces the page by the write-off editor.
    clickOn(QStringLiteral("per_reformer_initial_2"));
    // The button leads to the editor and the depth stays 1, so the back button does not return to
    // alerts that the write-off may have changed.
    EXPECT_EQ(currentRoute(), QStringLiteral("/bon_reforme"));
    EXPECT_EQ(historyDepth(), 1);
}

TEST_F(MonitoringPages, ExpiryWithoutTheWriteOffRightOrAdministration)
{
    seed();
    // The user may see the write-off page but not modify it, and is not an administrator. This
    // shows that the see right alone brings no write-off button.
    open(invtest::userSession({{QStringLiteral("peremptions"), true, false},
                               {QStringLiteral("bon_reforme"), true, false}}),
         QStringLiteral("/peremptions"));
    auto *expiry = waitLoaded<ExpiryPage>();
    ASSERT_TRUE(expiry);
    // The button is not created at all for this user, so code using delayButton() must allow for
    // null.
    EXPECT_EQ(expiry->delayButton(), nullptr);
    EXPECT_EQ(element(QStringLiteral("per_regler")), nullptr);
    EXPECT_EQ(expiry->table()->model()->columnCount(), 6); // no actions column
    EXPECT_EQ(element(QStringLiteral("per_reformer_initial_2")), nullptr);
}

TEST_F(MonitoringPages, OfficeInventoryShowsTheChosenOfficesHoldings)
{
    seed();
    open(invtest::userSession({{QStringLiteral("inventaire_bureau"), true, false}}), QStringLiteral("/inventaire_bureau"));
    auto *inventory = waitLoaded<OfficeInventoryPage>();
    ASSERT_TRUE(inventory);
    // There is nothing to print until an office has been chosen; the same button must be visible
    // after the choice.
    EXPECT_FALSE(shown.visible(QStringLiteral("ib_imprimer")));
    auto *picker = shown.find<SearchPicker>(QStringLiteral("ib_bureau"));
    ASSERT_TRUE(picker);
    invtest::typeInto(picker, QStringLiteral("bureau 12"));
    // Checked before Return is pressed, so that the key can only choose the one office that
    // matches.
    ASSERT_EQ(picker->suggestions().size(), 1);
    QTest::keyClick(picker, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !inventory->isLoading(); }));
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("ib_bureau_choisi"))->text(), QStringLiteral("Bureau : Bureau 12 - Finances"));
    EXPECT_TRUE(shown.visible(QStringLiteral("ib_imprimer")));
    DataTableCard *table = inventory->table();
    // The soap comes first with 2 - 1 = 1 unit, because the returned one no longer counts for the
    // office. It has no numbered units, so the last column holds a dash.
    ASSERT_EQ(table->visibleRowCount(), 2);
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Savon liquide"));
    EXPECT_EQ(table->cellText(0, 2), QStringLiteral("1 Litre"));
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("-"));
    EXPECT_EQ(table->cellText(1, 1), QStringLiteral("Écran 24 pouces"));
    // The numbers are joined in one cell, and the serial number is added only where there is one.
    // The isolate around the whole list keeps its order from left to right in an Arabic page.
    EXPECT_EQ(table->cellText(1, 3), QStringLiteral("\u20661/INF/2025 (SN SN-A1), 2/INF/2025\u2069"));

    // An office that holds nothing.
    invtest::typeInto(picker, QStringLiteral("bureau 3"));
    QTest::keyClick(picker, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !inventory->isLoading(); }));
    EXPECT_EQ(table->visibleRowCount(), 0);
    // An empty result shows the table's own empty notice, so the user can tell it from a page that
    // has not loaded.
    EXPECT_TRUE(shown.visible(QStringLiteral("tableau_vide")));
}

TEST_F(MonitoringPages, Screenshots)
{
    // Writing pictures is opt-in: without the variable the test is reported as skipped, and
    // nothing is seeded or written.
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    // Seeded once for both languages: a second run would add rows whose ids no longer match the
    // literal ones.
    seed();
    // The pause lets the page finish painting before the window is captured. A file that cannot be
    // written is recorded as a failure, but the remaining pictures are still attempted.
    const auto save = [&](const QString &name) {
        QTest::qWait(50);
        EXPECT_TRUE(shown.window()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    };
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        // Set before the window opens, so that the pages are built in this language from the
        // start. It stays in force for the three sessions of this round.
        AppState::instance().setCurrentLanguage(lang);
        open(invtest::adminSession(), QStringLiteral("/home"));
        waitLoaded<DashboardPage>();
        save(QStringLiteral("tableau_de_bord_admin_") + lang);
        navigateTo(shown.root(), QStringLiteral("/peremptions"));
        waitLoaded<ExpiryPage>();
        save(QStringLiteral("peremptions_") + lang);
        clickOn(QStringLiteral("per_regler"));
        waitForWidget(QStringLiteral("per_delai_champ"));
        QTest::qWait(50);
        // The dialog is captured on its own and not through save(), since grab() draws one widget
        // with its children and a dialog is a window apart.
        find<QDialog>(QStringLiteral("dialogue_delai"))->grab().save(
            QDir(dir).filePath(QStringLiteral("peremptions_delai_") + lang + QStringLiteral(".png")));
        // Cancelled, so the delay stays at 30 days and the next language's pictures show the same
        // states.
        click(QStringLiteral("per_delai_annuler"));
        waitUntilGone(QStringLiteral("per_delai_champ"));
        navigateTo(shown.root(), QStringLiteral("/inventaire_bureau"));
        auto *inventory = waitLoaded<OfficeInventoryPage>();
        // Picks the office by its index instead of typing its name, so the step is the same in
        // both languages.
        inventory->chooseOffice(0);
        waitFor([&] { return !inventory->isLoading(); });
        save(QStringLiteral("inventaire_bureau_") + lang);
        // The window is closed before its session ends, and both are done before the next user
        // logs in, so no page is left running without a user.
        shown.close();
        endSession();

        // The same dashboard for a user with two see rights, then for one with none below: the
        // three layouts are pictured in each language.
        open(invtest::userSession({{QStringLiteral("produits"), true, false},
                                   {QStringLiteral("historique_decharge"), true, false}}),
             QStringLiteral("/home"));
        waitLoaded<DashboardPage>();
        save(QStringLiteral("tableau_de_bord_deux_droits_") + lang);
        shown.close();
        endSession();
        open(invtest::userSession({}), QStringLiteral("/home"));
        waitLoaded<DashboardPage>();
        save(QStringLiteral("tableau_de_bord_sans_droit_") + lang);
        shown.close();
        endSession();
    }
}

} // namespace
