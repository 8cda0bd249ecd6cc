// The suppliers page while a save is running: the form cannot be closed or
// submitted again, and once the answer arrives it shows its message, reads
// the list again and the supplier exists once.

#include "support/pagetesting.h"
#include "support/workerhold.h"

#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/entitylistpage.h"
#include "core/translations.h"
#include "reference/referencepages.h"

#include <QPointer>

using namespace inv;

namespace {

class SuppliersPageTest : public invtest::PageTest
{
protected:
    void open()
    {
        login(invtest::adminSession());
        page = show(createReferencePage(u"fournisseurs"))->findChild<EntityListPage *>();
        ASSERT_TRUE(waitFor([this] { return !page->isLoading(); }));
    }

    EntityListPage *page = nullptr;
};

TEST_F(SuppliersPageTest, PendingSaveKeepsTheFormOpenAndAddsOnce)
{
    open();
    click(QStringLiteral("gestion_ajouter"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    typeInto(QStringLiteral("champ_nom"), QStringLiteral("SARL Bureautique"));
    QPointer<EntityFormDialog> dialog = find<EntityFormDialog>(QStringLiteral("dialogue_formulaire"));
    ASSERT_TRUE(dialog);
    {
        invtest::WorkerHold hold;
        click(QStringLiteral("gestion_enregistrer"));
        click(QStringLiteral("gestion_enregistrer"));
        QTest::keyClick(find(QStringLiteral("champ_nom")), Qt::Key_Return);
        // Escape from the field, then the window's close button.
        QTest::keyClick(find(QStringLiteral("champ_nom")), Qt::Key_Escape);
        dialog->close();
        QTest::qWait(20);
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_TRUE(dialog->isBusy());
        EXPECT_FALSE(find(QStringLiteral("gestion_annuler"))->isEnabled());
        EXPECT_FALSE(find(QStringLiteral("gestion_enregistrer"))->isEnabled());
        EXPECT_TRUE(currentMessage().isEmpty());
    }
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_formulaire")));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"ok_ajoute"));
    ASSERT_TRUE(waitFor([this] { return !page->isLoading() && page->table()->visibleRowCount() == 1; }));
    EXPECT_EQ(page->table()->cellText(0, 1), QStringLiteral("SARL Bureautique"));
    EXPECT_EQ(rowsOf(u"fournisseurs").size(), 1u);
}

} // namespace
