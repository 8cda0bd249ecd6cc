// The offices page: its form's drop-down of services (current, ordered by
// name, value = service id), an initial service that is no longer among the
// choices, and the row label of the delete confirmation.

#include "support/pagetesting.h"

#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/entitylistpage.h"
#include "core/translations.h"
#include "reference/offices.h"
#include "reference/referencepages.h"
#include "reference/services.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace inv;
using invtest::form;

namespace {

// Tests the offices page and its form, with two services inserted before the login. The first test
// goes through the whole page: add, refusal, save, edit, and the text of the delete confirmation.
// The second builds the dialog by itself from the page's own field list, with a submit function
// that records what was sent, because it needs an initial value that no service matches. open()
// must come before any use of page, which it sets.
class OfficesPageTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so that one is called by hand, before sync and
        // login are used.
        PageTest::SetUp();
        // Inserted against the alphabetical order: Scolarité gets id 1 and Comptabilité id 2.
        // Ordering by name therefore differs from ordering by id, and the first choice in the
        // drop-down has the value 2.
        for (QStringView nom : {u"Scolarité", u"Comptabilité"})
            sync([nom](AppDatabase &db) { return insertService(db, form({{u"nom", nom}})); });
        login(invtest::adminSession());
    }
    EntityListPage *open()
    {
        QWidget *frame = show(createReferencePage(u"bureaux"));
        EXPECT_EQ(frame->objectName(), QStringLiteral("page_bureaux"));
        page = frame->findChild<EntityListPage *>();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitFor([this] { return !page->isLoading(); }));
        return page;
    }
    EntityListPage *page = nullptr;
};

TEST_F(OfficesPageTest, AddWithTheServiceChosenInTheDropDown)
{
    open();
    EXPECT_EQ(find<QPushButton>(QStringLiteral("gestion_ajouter"))->text(), QStringLiteral("AJOUTER UN BUREAU"));
    click(QStringLiteral("gestion_ajouter"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_id_service")));
    auto *services = find<QComboBox>(QStringLiteral("champ_id_service"));
    ASSERT_EQ(services->count(), 2);
    EXPECT_EQ(services->itemText(0), QStringLiteral("Comptabilité")); // ordered by name
    EXPECT_EQ(services->itemData(0).toString(), QStringLiteral("2"));
    // Were the first service preselected, a user who forgot this field would save a wrong service
    // without any message.
    EXPECT_EQ(services->currentIndex(), -1); // nothing chosen yet

    QTest::keyClicks(find(QStringLiteral("champ_bureau")), QStringLiteral("Bureau 1"));
    click(QStringLiteral("gestion_enregistrer"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("formulaire_erreur")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("formulaire_erreur"))->text(), trIn(u"fr", u"bureaux_err_service"));

    // Index 1 is Scolarité, the second by name. The office name typed before the refusal is still
    // in the form.
    services->setCurrentIndex(1);
    click(QStringLiteral("gestion_enregistrer"));
    // Waits for the row and for the end of the reload, since the cells are read and the row's
    // buttons clicked right after.
    ASSERT_TRUE(waitFor([this] { return page->table()->visibleRowCount() == 1 && !page->isLoading(); }));
    EXPECT_EQ(page->table()->cellText(0, 1), QStringLiteral("Bureau 1"));
    EXPECT_EQ(page->table()->cellText(0, 2), QStringLiteral("Scolarité"));

    // The edit form opens on the office's service; the delete names both.
    click(QStringLiteral("modifier_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_id_service")));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("champ_id_service"))->currentText(), QStringLiteral("Scolarité"));
    click(QStringLiteral("gestion_annuler"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_formulaire")));
    click(QStringLiteral("supprimer_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmation_texte")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("confirmation_texte"))->text(),
              QStringLiteral("Voulez-vous vraiment supprimer <b>Bureau 1 (Scolarité)</b> ?"));
}

TEST_F(OfficesPageTest, InitialServiceNotAmongTheChoicesOpensWithNoSelectionAndSavesEmpty)
{
    // Run through sync because the field list reads the services from the database to fill the
    // drop-down.
    const FormFields fields = sync([](AppDatabase &db) { return referencePageConfig(u"bureaux")->formFields(db); });
    ASSERT_EQ(fields.size(), 2);
    EXPECT_TRUE(fields[0].required);
    EXPECT_TRUE(fields[1].required);
    // Stays empty until the form is submitted. Declared before the dialog, whose submit function
    // keeps a reference to it.
    std::optional<FormValues> sent;
    EntityFormDialog dialog(QStringLiteral("Modifier"), fields,
                            form({{u"bureau", u"Bureau 9"}, {u"id_service", u"99"}}),
                            [&sent](const FormValues &values, std::function<void(const ActionResult &)> done) {
                                sent = values;
                                // Answers at once with a refusal, which the dialog must show
                                // without closing.
                                done(ActionResult::failure(QStringLiteral("bureaux_err_service")));
                            });
    dialog.show();
    // The services have ids 1 and 2, so 99 matches no choice.
    EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("champ_id_service"))->currentIndex(), -1);
    QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("gestion_enregistrer")), Qt::LeftButton);
    // Both fields are marked required, yet the dialog submits with no service chosen: the refusal
    // is left to the submit function.
    ASSERT_TRUE(sent.has_value());
    // The default "absent" tells a missing key from an empty value: the key must be sent, with
    // nothing in it.
    EXPECT_EQ(sent->value(QStringLiteral("id_service"), QStringLiteral("absent")), QString());
    EXPECT_EQ(sent->value(QStringLiteral("bureau")), QStringLiteral("Bureau 9"));
    EXPECT_TRUE(dialog.isVisible()); // refused: the form stays open
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("formulaire_erreur"))->text(),
              trIn(u"fr", u"bureaux_err_service"));
}

} // namespace
