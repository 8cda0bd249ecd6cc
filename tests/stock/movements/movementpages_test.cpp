// The movement history and detail screens and the "Voir inventaire"
// dialog, through the routes, as an administrator and as a user who may
// only look; and their pictures in French and Arabic on request.

#include "stock/movements/movementseed.h"

#include "support/pagetesting.h"
#include "support/rootwindow.h"
#include "support/textfit.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "frame/navigation.h"
#include "stock/movements/assignmentdialog.h"
#include "stock/movements/movementdetailpage.h"
#include "stock/movements/movementhistorypage.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

using namespace inv;

namespace {

class MovementPages : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        seed = sync([](AppDatabase &db) { return invtest::seedMovements(db); });
    }
    void TearDown() override
    {
        // The window is closed first, so that no page is still on show while the base class tears
        // down.
        shown.close();
        PageTest::TearDown();
    }

    // Logs in, opens the window if needed, navigates and waits until the page has loaded.
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a failure
    // is recorded but the test goes on; the result may then be null, and callers that depend on it
    // should check it.
    template<class Page>
    Page *go(const inv::Session &session, const QString &route, const QVariant &argument = {})
    {
        login(session);
        // An open window is kept with its size, so a test that needs another size has to open it
        // itself before navigating.
        if (!shown.isOpen())
            shown.open(QSize(1280, 800));
        navigateTo(shown.root(), route, argument);
        auto *page = shown.page()->findChild<Page *>();
        EXPECT_TRUE(page);
        EXPECT_TRUE(page && waitFor([&] { return !page->isLoading(); }));
        QTest::qWait(20);
        return page;
    }
    MovementDetailPage *detail(const inv::Session &session = invtest::adminSession())
    {
        return go<MovementDetailPage>(session, QStringLiteral("/historique_decharge_detail"), seed.handOver);
    }
    // `row` is the position of the line in the voucher, counted from 0. The waits follow the
    // dialog's own steps: it appears, it finishes loading, then it shows either the list or the
    // notice that there is nothing to choose. Once they have passed, a test can click the items.
    AssignmentDialog *openItems(int row)
    {
        click(QStringLiteral("voir_inventaire_") + QString::number(row));
        EXPECT_TRUE(waitForWidget(QStringLiteral("dialogue_affectation")));
        auto *dialog = find<AssignmentDialog>(QStringLiteral("dialogue_affectation"));
        EXPECT_TRUE(dialog && waitFor([&] { return !dialog->isLoading(); }));
        EXPECT_TRUE(waitFor([] {
            return find(QStringLiteral("affectation_liste")) || find(QStringLiteral("affectation_aucun"));
        }));
        return dialog;
    }
    // Looks the box up by the item's id, not by its place in the list, so tests hold even though
    // attached items are moved to the top.
    static QCheckBox *item(int id) { return find<QCheckBox>(QStringLiteral("article_") + QString::number(id)); }

    invtest::MovementSeed seed;
    invtest::RootWindow shown;
};

TEST_F(MovementPages, HistoryListsSearchesAndOpensTheDetail)
{
    // A later hand-over for another office, without lines. It is written before the page opens so
    // that the first load already includes it, and it comes out as row 0 above the seeded voucher.
    sync([](AppDatabase &db) {
        db.execute(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-00002', '2025-03-05 08:00:00', 2)");
    });
    auto *page = go<MovementHistoryPage>(invtest::adminSession(), QStringLiteral("/historique_decharge"));
    ASSERT_TRUE(waitFor([&] { return page->isComplete(); }));
    DataTableCard *table = page->table();
    ASSERT_EQ(table->visibleRowCount(), 2);
    EXPECT_EQ(table->cellText(0, 1), isolateLtr(QStringLiteral("DCH-00002")));
    // The new voucher has no durable line, so there is nothing to assign and the column shows a
    // dash; the seeded one below still waits for 2 numbers.
    EXPECT_EQ(table->cellText(0, 4), QStringLiteral("-"));
    EXPECT_EQ(table->cellText(1, 3), QStringLiteral("Bureau du directeur - Direction"));
    EXPECT_EQ(table->cellText(1, 4), QStringLiteral("À affecter (") + isolateLtr(QStringLiteral("2")) + u')');
    EXPECT_TRUE(find(QStringLiteral("mvt_nouveau")));

    typeInto(QStringLiteral("historique_recherche"), QStringLiteral("secr"));
    EXPECT_EQ(table->visibleRowCount(), 1);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("historique_nombre"))->text().endsWith(isolateLtr(QStringLiteral("1"))));

    // The button is named after the voucher, not its visible row: one row is left after the
    // search, yet its button is still number 2.
    click(QStringLiteral("details_2"));
    ASSERT_TRUE(waitFor([&] { return shown.page()->findChild<MovementDetailPage *>() != nullptr; }));
    EXPECT_EQ(currentRoute(), QStringLiteral("/historique_decharge_detail"));
}

TEST_F(MovementPages, WriteOffHistoryFindsItsTranslatedMotifAndTheDayPeriodIsEmpty)
{
    auto *page = go<MovementHistoryPage>(invtest::adminSession(), QStringLiteral("/historique_reforme"));
    ASSERT_TRUE(waitFor([&] { return page->isComplete(); }));
    EXPECT_EQ(page->table()->cellText(0, 3), QStringLiteral("Panne - ") + isolateLtr(QStringLiteral("PV-2025-07")));
    // Typed in capitals while the table shows "Panne", so the search has to ignore case.
    typeInto(QStringLiteral("historique_recherche"), QStringLiteral("PANNE"));
    EXPECT_EQ(page->table()->visibleRowCount(), 1);
    // The search text stays in place. It matched one row a moment ago, so the empty table comes
    // from the period. Changing the period loads again, hence the second wait.
    page->setPeriod(Period{QStringLiteral("jour"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitFor([&] { return page->isComplete(); }));
    EXPECT_EQ(page->table()->visibleRowCount(), 0);
}

TEST_F(MovementPages, AttachingEveryItemCompletesTheVoucherAndAllowsPrinting)
{
    MovementDetailPage *page = detail();
    ASSERT_TRUE(page);
    EXPECT_TRUE(find(QStringLiteral("mvt_incomplet")));
    // Printing stays disabled as long as a durable line lacks numbers.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("mvt_imprimer"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("voir_inventaire_1"))); // the paper is not numbered

    AssignmentDialog *dialog = openItems(0);
    ASSERT_TRUE(dialog);
    item(1)->click();
    item(3)->click();
    EXPECT_EQ(dialog->chosen(), (QList<qint64>{1, 3}));
    EXPECT_FALSE(item(2)->isEnabled()); // the line takes two
    // Unticking gives a place back, so item 2 can be chosen again. The choice goes from {1, 3}
    // through {1} to {1, 2}, and that last one is saved.
    item(3)->click();
    EXPECT_TRUE(item(2)->isEnabled());
    item(2)->click();
    click(QStringLiteral("affectation_enregistrer"));
    // Two waits, because two things follow one another: the dialog closes once the save has
    // succeeded, then the page behind it shows the new state.
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_affectation")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("mvt_complet")) != nullptr; }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Numéros d'inventaire enregistrés."));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("mvt_imprimer"))->isEnabled());
    EXPECT_EQ(page->detail().lines[0].assigned, 2);

    // The attached items come first, ticked; unticking one reopens the voucher.
    openItems(0);
    EXPECT_TRUE(item(1)->isChecked());
    // Items 1 and 2 already fill both places of the line, so item 3 cannot be ticked until one of
    // them is released.
    EXPECT_FALSE(item(3)->isEnabled());
    item(2)->click();
    // A partial choice may be saved: with 1 of 2 attached, the voucher simply counts as incomplete
    // again.
    click(QStringLiteral("affectation_enregistrer"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("mvt_incomplet")) != nullptr; }));
}

TEST_F(MovementPages, AnItemTakenMeanwhileKeepsTheDialogOpenWithTheError)
{
    detail();
    openItems(0);
    item(1)->click();
    // Writes off item 1 while the dialog still shows it as available. The fixed id 2 relies on the
    // seed holding exactly one write-off, so that this voucher becomes the second.
    sync([](AppDatabase &db) {
        db.execute(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES ('RF-00002', '2025-03-07 10:00:00', 'perte')");
        db.execute(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite) VALUES (2, 1, 1)");
        db.execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (1, 'reforme', 2)");
    });
    click(QStringLiteral("affectation_enregistrer"));
    ASSERT_TRUE(waitFor([&] { return find<QLabel>(QStringLiteral("affectation_erreur")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("affectation_erreur"))->text(),
              QStringLiteral("Un article choisi n'est plus à la provenance (déjà sorti). Rouvrez la liste."));
    // The refused save keeps the choice and leaves the button usable, so the user can correct the
    // selection without starting over.
    EXPECT_TRUE(item(1)->isChecked());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("affectation_enregistrer"))->isEnabled());
}

TEST_F(MovementPages, WithoutTheModifyRightNothingCanBeChanged)
{
    // The two flags allow looking and refuse modifying. The delete buttons are then missing
    // altogether rather than disabled.
    detail(invtest::userSession({{QStringLiteral("historique_decharge"), true, false}}));
    EXPECT_FALSE(find(QStringLiteral("mvt_supprimer")));
    EXPECT_FALSE(find(QStringLiteral("mvt_supprimer_ligne_0")));
    // Looking at the numbers is still allowed: the dialog opens, but its boxes are disabled and it
    // has no save button.
    openItems(0);
    EXPECT_FALSE(item(1)->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("affectation_enregistrer")));
}

TEST_F(MovementPages, DeletingALineAndTheVoucherAfterConfirmation)
{
    MovementDetailPage *page = detail();
    click(QStringLiteral("mvt_supprimer_ligne_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("dialogue_confirmation")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("confirmation_texte"))->text(),
              QStringLiteral("Supprimer la ligne Ramette papier A4 ?"));
    click(QStringLiteral("confirmer_suppression"));
    // `isLoading` may still be false from before the deletion started, so the wait also asks for
    // the shorter list of lines.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->detail().lines.size() == 1; }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Ligne supprimée."));

    click(QStringLiteral("mvt_supprimer"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("dialogue_confirmation")));
    click(QStringLiteral("confirmer_suppression"));
    // The deleted voucher has no detail to show any more, so the page has to lead back to the
    // history by itself.
    ASSERT_TRUE(waitFor([&] { return currentRoute() == QStringLiteral("/historique_decharge"); }));
    EXPECT_EQ(rowsOf(u"decharges").size(), 0u);
}

// A row of the dialog is as high as its texts: the product's name that
// wraps in the title, the serial number and the note of an attached item
// that has moved since, in both languages.
TEST_F(MovementPages, ItemRowsAndTitleShowTheirWholeTexts)
{
    sync([](AppDatabase &db) {
        // Long enough to wrap onto more than two lines, which the height check on the title below
        // depends on.
        db.execute(u"UPDATE produits SET nom = 'Bureau métal à trois tiroirs avec caisson mobile, serrure centrale "
                   u"et plateau en mélaminé chêne clair de 160 cm' WHERE id = 1");
        // Item 1 is first attached to hand-over 1, then written off in office 1. The order of the
        // two state rows matters: the write-off has to come last for the item to count as attached
        // and moved since.
        db.execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (1, 'decharge', 1)");
        db.execute(u"INSERT INTO reformes (num_reforme, `date`, motif) VALUES ('RF-00002', '2025-03-07 10:00:00', 'perte')");
        db.execute(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau) VALUES (2, 1, 1, 1)");
        db.execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (1, 'reforme', 2)");
    });
    for (QStringView language : {u"fr", u"ar"}) {
        SCOPED_TRACE(language.toString().toStdString());
        // Set before the page and its dialog are opened, so that their texts and direction are
        // those of the language under test.
        AppState::instance().setCurrentLanguage(language.toString());
        detail();
        AssignmentDialog *dialog = openItems(0);
        ASSERT_TRUE(dialog);
        QTest::qWait(20);
        // The flag marks the attached item that has moved since. Without it the note would not be
        // on show, and the text checks below would prove little.
        ASSERT_TRUE(item(1)->property("fige").toBool());
        EXPECT_GT(find<QLabel>(QStringLiteral("affectation_titre"))->height(), 2 * dialog->fontMetrics().height());
        EXPECT_EQ(invtest::cutLabels(dialog), QStringList());
        // The dialog as high as its title, list and buttons together.
        EXPECT_GE(dialog->height(), dialog->layout()->totalHeightForWidth(dialog->width()));
        if (const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS"); !dir.isEmpty())
            dialog->grab().save(QDir(dir).filePath(QStringLiteral("affectation_notes_%1.png").arg(language)));
        // Closes without saving, so the second language meets the same data. The dialog must be
        // gone before the next round looks one up by the same name.
        dialog->reject();
        ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_affectation")));
    }
}

// A return whose motif runs over thousands of characters: the card shows it
// whole, the lines keep their rows in view, and the page scrolls to them.
TEST_F(MovementPages, AVeryLongMotifScrollsThePageAndKeepsTheLines)
{
    const qint64 back = sync([](AppDatabase &db) {
        QString motif;
        // The sentence has 75 characters with its closing space, so 80 copies give exactly 6000
        // and the loop stops there.
        while (motif.size() < 6000)
            motif += QStringLiteral("Matériel rendu au magasin après la fin du projet de rénovation des salles. ");
        const qint64 id = db.execute(u"INSERT INTO retours (num_retour, `date`, id_bureau, motif) "
                                     u"VALUES ('RT-00001', '2025-03-08 09:00:00', 1, :m)",
                                     {{QStringLiteral("m"), motif}})
                              .lastInsertId;
        db.execute(u"INSERT INTO retours_details (id_retour, id_produit, quantite) VALUES (:r, 2, 1)",
                   {{QStringLiteral("r"), id}});
        db.execute(u"INSERT INTO retours_details (id_retour, id_produit, quantite) VALUES (:r, 2, 2)",
                   {{QStringLiteral("r"), id}});
        return id;
    });
    for (QStringView language : {u"fr", u"ar"}) {
        SCOPED_TRACE(language.toString().toStdString());
        AppState::instance().setCurrentLanguage(language.toString());
        // `go` would keep the window of the previous language or open one at 1280 x 800, so this
        // test closes, logs in and opens by itself at 1400 x 800.
        shown.close();
        login(invtest::adminSession());
        shown.open(QSize(1400, 800));
        navigateTo(shown.root(), QStringLiteral("/historique_retour_detail"), back);
        auto *page = shown.page()->findChild<MovementDetailPage *>();
        ASSERT_TRUE(page && waitFor([&] { return !page->isLoading(); }));
        QTest::qWait(50);
        // The long text must wrap within the card; if it raised the minimum width instead, the
        // window would have grown beyond the 1400 asked for.
        EXPECT_EQ(shown.window()->width(), 1400);
        auto *card = find<QWidget>(QStringLiteral("mvt_fiche"));
        ASSERT_TRUE(card);
        EXPECT_EQ(invtest::cutLabels(card), QStringList());
        EXPECT_EQ(invtest::scrollingSideways(shown.page()), QStringList());
        // Both lines in view under the header once scrolled to.
        auto *lines = page->findChild<DataTableCard *>();
        QTableView *view = lines->view();
        // Room for two rows of the default height: the tall card above must not squeeze the table
        // below its two lines.
        EXPECT_GE(view->viewport()->height(), 2 * view->verticalHeader()->defaultSectionSize());
        QScrollArea *scroll = nullptr;
        // Climbs from the table's parent to the nearest enclosing scroll area, which is the one
        // that scrolls the page. The table view is no `QScrollArea`, so it cannot be mistaken for
        // it.
        for (QWidget *w = lines->parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea *>(w);
        ASSERT_TRUE(scroll) << "the page does not scroll";
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        scroll->ensureWidgetVisible(lines);
        QTest::qWait(20);
        // The table's rectangle is translated into the viewport's coordinates, where the visible
        // part starts at (0, 0). Being contained means the whole table fits on screen after
        // scrolling, not just its top edge.
        EXPECT_TRUE(scroll->viewport()->rect().contains(
            QRect(lines->mapTo(scroll->viewport(), QPoint()), lines->size())));
        if (const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS"); !dir.isEmpty())
            shown.window()->grab().save(QDir(dir).filePath(QStringLiteral("retour_motif_long_%1.png").arg(language)));
    }
}

// Pictures ------------------------------------------------------------------------

TEST_F(MovementPages, Screenshots)
{
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    // Fills the screens: a second hand-over with a fractional quantity, and item 3 on the seeded
    // write-off with a matching line. The empty office means that it left from the store.
    sync([](AppDatabase &db) {
        db.execute(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-00002', '2025-03-05 08:00:00', 2)");
        db.execute(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (2, 2, 4.5)");
        db.execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (3, 'reforme', 1)");
        db.execute(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau) VALUES (1, 1, 1, NULL)");
    });
    // The message is cleared first so that it does not cover the picture, and the short wait lets
    // the screen repaint. A failed save is recorded without stopping, so the remaining pictures
    // are still written.
    auto save = [&](QWidget *w, const QString &name) {
        clearMessage();
        QTest::qWait(60);
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
    };
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        AppState::instance().setCurrentLanguage(lang);
        auto *history = go<MovementHistoryPage>(invtest::adminSession(), QStringLiteral("/historique_decharge"));
        // `go` waits for the first load; this goes on until the history is complete, so the
        // picture shows the full list.
        waitFor([&] { return history->isComplete(); });
        save(shown.window(), QStringLiteral("mouvements_historique_") + lang);
        go<MovementHistoryPage>(invtest::adminSession(), QStringLiteral("/historique_reforme"));
        save(shown.window(), QStringLiteral("mouvements_historique_reforme_") + lang);
        detail();
        save(shown.window(), QStringLiteral("mouvements_detail_incomplet_") + lang);
        AssignmentDialog *dialog = openItems(0);
        // Ticks the two units the line takes, so that saving below turns the same voucher from
        // incomplete to complete between the two detail pictures.
        item(1)->click();
        item(2)->click();
        save(dialog, QStringLiteral("mouvements_affectation_") + lang);
        click(QStringLiteral("affectation_enregistrer"));
        waitFor([&] { return find(QStringLiteral("mvt_complet")) != nullptr; });
        save(shown.window(), QStringLiteral("mouvements_detail_complet_") + lang);
        go<MovementDetailPage>(invtest::adminSession(), QStringLiteral("/historique_reforme_detail"), seed.writeOff);
        save(shown.window(), QStringLiteral("mouvements_detail_reforme_") + lang);
        // Back to no attachment for the next language.
        sync([](AppDatabase &db) { db.execute(u"DELETE FROM inventaire_etat WHERE etat = 'decharge'"); });
    }
}

} // namespace
