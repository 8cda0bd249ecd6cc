// The products page on the small generated data set: its columns, the
// add form's proposed values, a refused rule shown in the form, and
// pictures on request.

#include "support/rootwindow.h"
#include "support/scopedclock.h"
#include "support/smalldataset.h"
#include "support/testsupport.h"

#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/entitylistpage.h"
#include "core/formatting.h"
#include "core/appstate.h"
#include "shell/approot.h"
#include "frame/navigation.h"
#include "core/session.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Drives the products page inside the whole application window, on a copy of the small data set.
// SetUp points the database at the copy, open starts a session, goes to the page and waits for its
// rows, and the tests then work through root and list, which hold good until the window closes.
// TearDown undoes this from the window down to the configuration, because session, language and
// database are shared by the whole process. The picture test calls both by hand to start afresh
// for each language.
class ProductsPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pages that write copy the set; the others read the shared one.
        configureDatabase({invtest::copySmallDataSet(dir.path()), {}});
    }
    // The window goes first, so no page is left asking for data while the session and the database
    // end. This must also work when open was never called, as in a skipped test.
    void TearDown() override
    {
        shown.close();
        endSession();
        // The language belongs to a singleton that outlives the test, so it is put back for the
        // next one.
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
        closeDatabase();
        // The worker is drained before the configuration is emptied, so that no queued work meets
        // an empty one.
        DatabaseWorker::instance().drain();
        configureDatabase({});
    }

    // The session must carry a user id, which is read without a check. Assertions that stop need a
    // void function, so the results are left in root and list.
    void open(const Session &session, int width = 1280)
    {
        startSession(false, session.rights, *session.userId, session.rank, session.username);
        shown.open(QSize(width, 720));
        root = shown.root();
        navigateTo(root, QStringLiteral("/produits"));
        list = root->currentPage()->findChild<EntityListPage *>();
        ASSERT_TRUE(list);
        // Loading goes on after the navigation, so rows read before this point could be missing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }, 20000));
    }

    // Declared first and so destroyed last: the folder of the copy outlives the window.
    QTemporaryDir dir;
    // A fixed date keeps what depends on today the same at each run.
    invtest::ScopedClock clock{QDate(2026, 12, 1), QTime(9, 0)};
    invtest::RootWindow shown;
    AppRoot *root = nullptr;
    EntityListPage *list = nullptr;
};

TEST_F(ProductsPageTest, ListsEveryProductWithItsBalanceAndActionsFirst)
{
    open(invtest::adminSession());
    DataTableCard *table = list->table();
    ASSERT_GT(table->visibleRowCount(), 100);
    // Called on the spot, so the list of headers can be const.
    const QStringList headers = [&] {
        QStringList h;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            h.append(table->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return h;
    }();
    EXPECT_EQ(headers.first(), QStringLiteral("ACTIONS"));
    EXPECT_EQ(headers.at(1), QStringLiteral("ID"));
    // Column 12 is also the one read for the balance and its font below; a moved column must be
    // changed in all these places.
    EXPECT_EQ(headers.at(12), QStringLiteral("BALANCE"));
    EXPECT_EQ(headers.last(), QStringLiteral("PÉREMPTION"));

    // The first row is the newest product; its balance is the computed one.
    const TextRow first = list->row(0);
    EXPECT_EQ(table->cellText(0, 1), first[u"id"]);
    // The cell is compared with the row's own balance passed through the same formatting, so the
    // check does not depend on the product that happens to be first.
    EXPECT_EQ(table->cellText(0, 12), formatQuantity(toNumber(first.get(u"balance"))));
    const QFont font = table->model()->data(table->model()->index(0, 12), Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(table->cellText(0, 2), isolateLtr(first[u"code"]));
    EXPECT_NE(root->currentPage()->findChild<QPushButton *>(QStringLiteral("modifier_") + first[u"id"]), nullptr);

    // A product type is found by its translated name.
    auto *search = root->currentPage()->findChild<QLineEdit *>(QStringLiteral("gestion_recherche"));
    // The stored value is "inventoree", which does not contain this text, so a match has to come
    // from the label shown.
    search->setText(QStringLiteral("inventorié"));
    // Without this, an empty result would skip the loop and pass.
    ASSERT_GT(table->visibleRowCount(), 0);
    for (int r = 0; r < table->visibleRowCount(); ++r)
        EXPECT_EQ(table->cellText(r, 5), QStringLiteral("Inventorié"));
}

TEST_F(ProductsPageTest, AddFormProposesACodeAndShowsARefusedRule)
{
    open(invtest::adminSession());
    QTest::mouseClick(root->currentPage()->findChild<QPushButton *>(QStringLiteral("gestion_ajouter")), Qt::LeftButton);
    EntityFormDialog *dialog = nullptr;
    // The lambda keeps the dialog it finds, since the form opens some time after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = root->findChild<EntityFormDialog *>()) != nullptr; }, 10000));
    auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("champ_code"));
    // PRD- and six hexadecimal digits in capitals, such as PRD-00A1B2.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PRD-[0-9A-F]{6}$")).match(code->text()).hasMatch());
    // Reads the stored value behind the choice, which does not change with the language.
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("champ_type"))->currentData().toString(),
              QStringLiteral("inventoree"));
    // Nothing chosen for the category: the first failing rule comes back.
    dialog->findChild<QLineEdit *>(QStringLiteral("champ_nom"))->setText(QStringLiteral("Agrafeuse"));
    dialog->findChild<QComboBox *>(QStringLiteral("champ_id_categorie"))->setCurrentIndex(0);
    // The comma is read as a decimal mark, and 2.5 is refused because an inventoried product is
    // counted in whole units. This rule is told before the missing category.
    dialog->findChild<QLineEdit *>(QStringLiteral("champ_stock_initial"))->setText(QStringLiteral("2,5"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("gestion_enregistrer")), Qt::LeftButton);
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("formulaire_erreur"));
    // Waits for both, as the label may only be read once the refused save has ended. isHidden
    // looks at the label's own flag, whatever its parents do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy() && !error->isHidden(); }, 10000));
    EXPECT_EQ(error->text(), trIn(u"fr", u"produits_err_stock_entier"));
    // A refusal leaves the form open, with what was typed.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ProductsPageTest, ViewerSeesNoModifyingControls)
{
    open(invtest::userSession({{QStringLiteral("produits"), true, false}}));
    // For this user the buttons are absent, not merely disabled.
    EXPECT_EQ(root->currentPage()->findChild<QPushButton *>(QStringLiteral("gestion_ajouter")), nullptr);
    EXPECT_EQ(root->currentPage()->findChild<QPushButton *>(QStringLiteral("modifier_") + list->row(0)[u"id"]),
              nullptr);
    // The product sheet's print button is the one row action left.
    EXPECT_NE(root->currentPage()->findChild<QPushButton *>(QStringLiteral("imprimer_") + list->row(0)[u"id"]),
              nullptr);
}

TEST_F(ProductsPageTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        // Set before open, so that the page is built in this language from the start.
        AppState::instance().setCurrentLanguage(language);
        open(invtest::adminSession());
        shown.window()->grab().save(QStringLiteral("%1/produits_%2.png").arg(folder, language));
        // The quantity columns, at the far end of the table.
        QScrollBar *across = list->table()->view()->horizontalScrollBar();
        across->setValue(across->maximum());
        // Gives the event loop time to repaint after the scroll; the picture would otherwise risk
        // showing the old position.
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/produits_quantites_%2.png").arg(folder, language));
        const TextRow row = list->row(0);
        QTest::mouseClick(root->currentPage()->findChild<QPushButton *>(QStringLiteral("modifier_") + row[u"id"]),
                          Qt::LeftButton);
        EntityFormDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = root->findChild<EntityFormDialog *>()) != nullptr; }, 10000));
        QTest::qWait(50);
        dialog->grab().save(QStringLiteral("%1/produits_formulaire_%2.png").arg(folder, language));
        // Closes the form without saving, before the window under it goes.
        dialog->reject();
        // Starts the next language with a new window, session and copy. It also puts French back,
        // which is why the language is set at the top of each turn, and SetUp leaves something for
        // the final TearDown to undo.
        TearDown();
        SetUp();
    }
}

} // namespace
