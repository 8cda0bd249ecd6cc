// The categories page driven through its element keys as a user would:
// add, a refused save that keeps the form, edit, delete with its
// confirmation, search, and what a user without the modify right sees.

#include "support/pagetesting.h"

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "core/translations.h"
#include "reference/categories.h"
#include "reference/referencepages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace inv;
using invtest::form;

namespace {

// Each test seeds the categories it needs, opens the page, then drives its widgets by object name.
// Checks are made on two sides: shownRows() reads what the table displays, rowsOf() what the
// database holds, so a table that merely looks right does not pass. open() must come before
// shownRows(), which reads through the page pointer that open() sets.
class CategoriesPageTest : public invtest::PageTest
{
protected:
    // Logs in before creating the page, so the session's rights are already in force when the page
    // builds its controls. Returns once the first load has ended, so a test may read the rows
    // straight away; rows seeded beforehand are part of that load.
    EntityListPage *open(const Session &session)
    {
        login(session);
        QWidget *frame = show(createReferencePage(u"categories"));
        EXPECT_EQ(frame->objectName(), QStringLiteral("page_categories"));
        page = frame->findChild<EntityListPage *>();
        EXPECT_TRUE(waitFor([this] { return !page->isLoading(); }));
        return page;
    }

    // The table as shown: one "id|nom|code" text per visible row, isolation
    // marks removed.
    QStringList shownRows() const
    {
        QStringList rows;
        DataTableCard *table = page->table();
        // Counts the rows left by the search, so a filtered-out category is absent from the
        // result.
        for (int r = 0; r < table->visibleRowCount(); ++r) {
            QString text = table->cellText(r, 0) + u'|' + table->cellText(r, 1) + u'|' + table->cellText(r, 2);
            // These invisible characters would make a cell differ from the plain literals of the
            // tests, such as "1|Mobilier|MOB".
            text.remove(QChar(0x2066)).remove(QChar(0x2069));
            rows.append(text);
        }
        return rows;
    }

    void type(const QString &field, const QString &text) { typeInto(QStringLiteral("champ_") + field, text); }

    // Sets the whole term at once. Callers read the rows right after without waiting, so they rely
    // on the filter being applied within setText.
    static void search(const QString &text)
    {
        find<QLineEdit>(QStringLiteral("gestion_recherche"))->setText(text);
    }

    // Inserts in list order into an empty table, which gives ids 1, 2, 3; the tests count on them
    // in keys such as "supprimer_1". A failed ASSERT leaves this function only, not the calling
    // test.
    static void seed(std::initializer_list<std::pair<QStringView, QStringView>> categories)
    {
        for (const auto &[nom, code] : categories) {
            const ActionResult r = sync([&](AppDatabase &db) {
                return insertCategory(db, form({{u"nom", nom}, {u"code", code}}));
            });
            ASSERT_TRUE(r.ok) << r.messageKey.toStdString();
        }
    }

    EntityListPage *page = nullptr;
};

// Follows one record through its whole life, each step starting from the state left by the one
// before. The refused save must use up no id, since the accepted one is expected as row 1.
TEST_F(CategoriesPageTest, AddRefusedThenAcceptedEditAndDelete)
{
    open(invtest::adminSession());
    EXPECT_EQ(shownRows(), QStringList());
    EXPECT_EQ(find<QLabel>(QStringLiteral("tableau_vide"))->text(), QStringLiteral("Aucun enregistrement."));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("gestion_ajouter"))->text(), QStringLiteral("AJOUTER"));

    // A refused save keeps the form open with what was typed.
    click(QStringLiteral("gestion_ajouter"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    EXPECT_EQ(find(QStringLiteral("dialogue_formulaire"))->focusWidget(), find(QStringLiteral("champ_nom")));
    // The outer spaces are deliberate: the name stays in the form through the refusal and must
    // come out as "Informatique" after the second save.
    type(QStringLiteral("nom"), QStringLiteral("  Informatique  "));
    type(QStringLiteral("code"), QStringLiteral("A/B"));
    click(QStringLiteral("gestion_enregistrer"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("formulaire_erreur")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("formulaire_erreur"))->text(),
              trIn(u"fr", u"categories_err_code_barre"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("champ_code"))->text(), QStringLiteral("A/B"));
    EXPECT_TRUE(find(QStringLiteral("gestion_enregistrer"))->isEnabled());
    // The refusal must come before anything is written, not only show an error.
    EXPECT_EQ(rowsOf(u"categories"), std::vector<std::string>());

    // Enter in a one-line field saves; the values are trimmed.
    type(QStringLiteral("code"), QStringLiteral("INF"));
    QTest::keyClick(find(QStringLiteral("champ_code")), Qt::Key_Return);
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_formulaire")));
    // The dialog closing does not prove that the table has been reloaded, so the new row is
    // awaited separately.
    ASSERT_TRUE(waitFor([this] { return shownRows().size() == 1; }));
    EXPECT_EQ(shownRows(), QStringList(QStringLiteral("1|Informatique|INF")));
    EXPECT_EQ(currentMessage(), QStringLiteral("Ajouté avec succès."));

    // Edit: the form opens on the row's values.
    click(QStringLiteral("modifier_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("champ_code"))->text(), QStringLiteral("INF"));
    type(QStringLiteral("nom"), QStringLiteral("Matériel informatique"));
    click(QStringLiteral("gestion_enregistrer"));
    // Waits on the row's full text: the count is 1 before and after an edit and would not show
    // that the change has arrived.
    ASSERT_TRUE(waitFor([this] { return shownRows() == QStringList(QStringLiteral("1|Matériel informatique|INF")); }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Modifié avec succès."));

    // Delete: cancelling keeps the row; confirming removes it.
    click(QStringLiteral("supprimer_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmer_suppression")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("confirmation_texte"))->text(),
              QStringLiteral("Voulez-vous vraiment supprimer <b>Matériel informatique</b> ?"));
    click(QStringLiteral("annuler_suppression"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("confirmer_suppression")));
    EXPECT_EQ(rowsOf(u"categories").size(), 1u);

    click(QStringLiteral("supprimer_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmer_suppression")));
    click(QStringLiteral("confirmer_suppression"));
    // Also waits for the load to end, so that the message and the database are checked once the
    // page has settled.
    ASSERT_TRUE(waitFor([this] { return shownRows().isEmpty() && !page->isLoading(); }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Supprimé avec succès."));
    EXPECT_EQ(rowsOf(u"categories"), std::vector<std::string>());
}

TEST_F(CategoriesPageTest, ArabicConfirmationEndsWithArabicQuestionMark)
{
    seed({{u"Mobilier", u"MOB"}});
    open(invtest::adminSession());
    // The language changes after the page is open, so the confirmation must take its text from the
    // language current at the click.
    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    click(QStringLiteral("supprimer_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmation_texte")));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("confirmation_texte"))->text().endsWith(QStringLiteral("</b>؟")));
}

TEST_F(CategoriesPageTest, SearchByIdCodeAndSpaces)
{
    // The code "abc" is in lower case so that the term "ABC" proves the search ignores case.
    seed({{u"Mobilier", u"MOB"}, {u"Informatique", u"abc"}, {u"Outillage", u"OUT"}});
    open(invtest::adminSession());
    const QStringList all{QStringLiteral("3|Outillage|OUT"), QStringLiteral("2|Informatique|abc"),
                          QStringLiteral("1|Mobilier|MOB")};
    EXPECT_EQ(shownRows(), all); // the order of the load: newest first

    // Spaces around a term are dropped: "   " filters nothing and " 3 " finds id 3. The letter "i"
    // occurs in all three names, so it returns every row, still in load order.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("   "), all},
        {QStringLiteral("ABC"), {QStringLiteral("2|Informatique|abc")}},
        {QStringLiteral(" 3 "), {QStringLiteral("3|Outillage|OUT")}},
        {QStringLiteral("i"), {QStringLiteral("3|Outillage|OUT"), QStringLiteral("2|Informatique|abc"),
                               QStringLiteral("1|Mobilier|MOB")}},
        {QStringLiteral("mob"), {QStringLiteral("1|Mobilier|MOB")}},
        {QStringLiteral("1 Mob"), {QStringLiteral("1|Mobilier|MOB")}}, // id and cells joined by spaces
        {QString(QChar(0x2066)), {}},                                   // isolation marks are not searched
        {QStringLiteral("zzz"), {}},
    };
    for (const auto &[term, expected] : cases) {
        search(term);
        EXPECT_EQ(shownRows(), expected) << term.toStdString();
    }
    // A search without match shows the empty text under the header row.
    EXPECT_TRUE(find(QStringLiteral("tableau_vide")));
}

TEST_F(CategoriesPageTest, WithoutTheModifyRightNoModifyingControl)
{
    seed({{u"Mobilier", u"MOB"}});
    open(invtest::userSession({{QStringLiteral("categories"), true, false}}));
    EXPECT_EQ(shownRows(), QStringList(QStringLiteral("1|Mobilier|MOB")));
    EXPECT_EQ(find(QStringLiteral("gestion_ajouter")), nullptr);
    EXPECT_EQ(find(QStringLiteral("modifier_1")), nullptr);
    // The three columns are id, name and code; an actions column would make four.
    EXPECT_EQ(find(QStringLiteral("supprimer_1")), nullptr);
    // No action of either kind: no actions column.
    EXPECT_EQ(page->table()->model()->columnCount(), 3);
    // And a write attempted anyway is refused by the write guard.
    const Session session = invtest::userSession({{QStringLiteral("categories"), true, false}});
    const auto refused = runSync([](AppDatabase &db) { return removeCategory(db, 1); }, session);
    // Two levels of result: ok() says the task ran, while the refusal itself is in the message key
    // of the value it returned.
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.value().messageKey, QStringLiteral("acces_refuse"));
    EXPECT_EQ(rowsOf(u"categories").size(), 1u);
}

TEST_F(CategoriesPageTest, RefusedDeleteShowsTheReasonInRed)
{
    seed({{u"Mobilier", u"MOB"}});
    sync([](AppDatabase &db) {
        // The product refers to category 1, the one just seeded, which makes its deletion refused.
        db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, created_at) "
                   u"VALUES ('P1', 'Chaise', 1, 'consommable', '2026-01-01 00:00:00')");
    });
    open(invtest::adminSession());
    click(QStringLiteral("supprimer_1"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmer_suppression")));
    click(QStringLiteral("confirmer_suppression"));
    // The row stays in place after a refusal, so the message is the only change to wait for.
    ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"categories_err_utilisee"));
    EXPECT_TRUE(find(QStringLiteral("message_bar"))->styleSheet().contains(QStringLiteral("#dc3545")));
    EXPECT_EQ(rowsOf(u"categories").size(), 1u);
}

} // namespace
