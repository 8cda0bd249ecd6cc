// The establishment page: an empty record, the edit dialog that creates
// then updates the one record, the clear flow, buttons and dialog that wait
// for the work they started, and a user who may only see.

#include "support/pagetesting.h"
#include "support/workerhold.h"

#include "common/datatablecard.h"
#include "core/translations.h"
#include "reference/establishment.h"
#include "reference/establishmentpage.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace inv;
using invtest::form;

namespace {

// Drives the establishment page through its widgets, found by object name, and checks both what it
// displays and what reaches the table. A test calls open() first: it logs in, shows the page, sets
// the page pointer and waits for the first load, and value() reads cells through that pointer.
// Loads and saves end after the click that starts them, so the tests wait for a visible result
// before going on. Where the moment in between matters, a WorkerHold keeps the work pending for
// the length of a block.
class EstablishmentPageTest : public invtest::PageTest
{
protected:
    // Returns void because ASSERT_TRUE leaves the function with a bare return.
    void open(const Session &session)
    {
        login(session);
        QWidget *frame = show(EstablishmentPage::create());
        EXPECT_EQ(frame->objectName(), QStringLiteral("page_etablissement"));
        page = frame->findChild<EstablishmentPage *>();
        ASSERT_TRUE(waitFor([this] { return !page->isLoading(); }));
    }
    // Values sit in column 1; rows 1 to 4 are the name, tutel, adresse and lieu.
    QString value(int row) const { return page->findChild<DataTableCard *>()->cellText(row, 1); }

    EstablishmentPage *page = nullptr;
};

TEST_F(EstablishmentPageTest, CreateUpdateThenClear)
{
    open(invtest::adminSession());
    EXPECT_TRUE(find(QStringLiteral("etab_vide")));
    // With nothing to clear, the button is absent, not just disabled.
    EXPECT_EQ(find(QStringLiteral("etab_vider")), nullptr);
    EXPECT_EQ(value(1), QString());

    click(QStringLiteral("etab_modifier"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    // Spaces count as an empty name. The refusal leaves the dialog open, so the next typing goes
    // into the same form.
    typeInto(QStringLiteral("champ_nom"), QStringLiteral("   "));
    click(QStringLiteral("gestion_enregistrer"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("formulaire_erreur")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("formulaire_erreur"))->text(), QStringLiteral("Le nom est obligatoire."));

    typeInto(QStringLiteral("champ_nom"), QStringLiteral(" Lycée Ibn Khaldoun "));
    typeInto(QStringLiteral("champ_tutel"), QStringLiteral("Ministère"));
    click(QStringLiteral("gestion_enregistrer"));
    // Waits for the cell, which changes only once the save and the reload are done. The name
    // arrives without its outer spaces.
    ASSERT_TRUE(waitFor([this] { return value(1) == u"Lycée Ibn Khaldoun"; }));
    EXPECT_EQ(value(2), QStringLiteral("Ministère"));
    EXPECT_EQ(find(QStringLiteral("etab_vide")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("etab_vider")));

    // Saving again updates the one record.
    click(QStringLiteral("etab_modifier"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    // The form opens with the stored values, so a field left alone is sent back as it was and not
    // emptied.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("champ_tutel"))->text(), QStringLiteral("Ministère"));
    typeInto(QStringLiteral("champ_adresse"), QStringLiteral("Rue 1"));
    typeInto(QStringLiteral("champ_lieu"), QStringLiteral("Oran"));
    click(QStringLiteral("gestion_enregistrer"));
    ASSERT_TRUE(waitFor([this] { return value(3) == u"Rue 1"; }));
    EXPECT_EQ(value(4), QStringLiteral("Oran"));
    // A single row, still with id 1, shows that the second save did not insert another.
    EXPECT_EQ(rowsOf(u"etablissement"), std::vector<std::string>{"1|Lycée Ibn Khaldoun|Ministère|Rue 1|Oran"});

    click(QStringLiteral("etab_vider"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmation_texte")));
    // The label holds HTML, so the expected text is escaped the same way.
    EXPECT_EQ(find<QLabel>(QStringLiteral("confirmation_texte"))->text(),
              trIn(u"fr", u"etab_confirmer_vider").toHtmlEscaped());
    click(QStringLiteral("confirmer_suppression"));
    ASSERT_TRUE(waitFor([] { return find(QStringLiteral("etab_vide")) != nullptr; }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Fiche de l'établissement effacée."));
    EXPECT_EQ(find(QStringLiteral("etab_vider")), nullptr);
    EXPECT_EQ(rowsOf(u"etablissement"), std::vector<std::string>());
}

TEST_F(EstablishmentPageTest, ButtonsAndDialogWaitForTheirWork)
{
    open(invtest::adminSession());
    click(QStringLiteral("etab_modifier"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    EXPECT_FALSE(find(QStringLiteral("etab_modifier"))->isEnabled());
    // Called directly because the button is disabled: the method itself has to refuse a second
    // dialog.
    page->openEditDialog(); // a second dialog is not opened
    EXPECT_EQ(page->findChildren<QDialog *>().size(), 1);
    typeInto(QStringLiteral("champ_nom"), QStringLiteral("Lycée"));
    auto *dialog = find<QDialog>(QStringLiteral("dialogue_formulaire"));
    {
        // Until this block ends the save cannot finish, so Escape and close() both reach a dialog
        // that is still waiting for its answer.
        invtest::WorkerHold hold;
        click(QStringLiteral("gestion_enregistrer"));
        QTest::keyClick(find(QStringLiteral("champ_nom")), Qt::Key_Escape);
        dialog->close();
        // Runs the event loop for a moment, so a close that was only queued would take effect
        // before the check.
        QTest::qWait(20);
        EXPECT_TRUE(dialog->isVisible());
    }
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_formulaire")));
    // The first save creates the record, yet it gives the same message as an update.
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"ok_modifie"));
    ASSERT_TRUE(waitFor([this] { return value(1) == u"Lycée"; }));
    EXPECT_TRUE(find(QStringLiteral("etab_modifier"))->isEnabled());

    {
        // The confirmation is opened and accepted while the worker is held, so showing it must not
        // depend on the worker.
        invtest::WorkerHold hold;
        click(QStringLiteral("etab_vider"));
        click(QStringLiteral("confirmer_suppression"));
        EXPECT_FALSE(find(QStringLiteral("etab_vider"))->isEnabled());
        page->startClear(); // no second confirmation while the first clear runs
        // Gives the accepted confirmation time to go away and a wrongly opened second one time to
        // appear.
        QTest::qWait(20);
        EXPECT_EQ(find(QStringLiteral("dialogue_confirmation")), nullptr);
    }
    ASSERT_TRUE(waitFor([] { return find(QStringLiteral("etab_vide")) != nullptr; }));
    EXPECT_EQ(rowsOf(u"etablissement"), std::vector<std::string>());
}

TEST_F(EstablishmentPageTest, SeeingWithoutModifyingShowsNoButton)
{
    // Written before the login, because the session opened next may see the record but not change
    // it.
    sync([](AppDatabase &db) { return saveEstablishment(db, form({{u"nom", u"Lycée"}})); });
    open(invtest::userSession({{QStringLiteral("etablissement"), true, false}}));
    EXPECT_EQ(value(1), QStringLiteral("Lycée"));
    EXPECT_EQ(find(QStringLiteral("etab_modifier")), nullptr);
    // A record exists, so a user allowed to modify would have this button; its absence comes from
    // the missing right.
    EXPECT_EQ(find(QStringLiteral("etab_vider")), nullptr);
}

} // namespace
