// The generic list page on a configuration of its own: translated values
// found by their translation, extra row buttons without the modify right,
// the actions column first, a load error with its retry, the cells and row
// buttons of long tables made for the rows in view only, buttons that wait
// for the work they started, stored markup shown as typed, and a search
// typed while a long list is still being read.

#include "support/pagetesting.h"
#include "support/workerhold.h"

#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/entitylistpage.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <thread>

using namespace inv;

namespace {

// Builds rows of id, nom and rang that share one list of column names. Each inner list needs at
// least three values, because v[0] to v[2] are read without a length check.
TextRows makeRows(const QList<QStringList> &values)
{
    auto columns = std::make_shared<const QStringList>(QStringList{QStringLiteral("id"), QStringLiteral("nom"),
                                                                    QStringLiteral("rang")});
    TextRows rows;
    for (const QStringList &v : values)
        rows.append(TextRow(columns, {v[0], v[1], v[2]}));
    return rows;
}

// The smallest configuration the tests start from; they replace the parts they are about. The id
// is not among the columns here, yet the table shows it first, so cellText column 0 is the id, 1
// is nom and 2 is rang when the actions come last.
EntityListConfig config(TextRows rows)
{
    EntityListConfig c;
    c.pageKey = QStringLiteral("produits");
    c.titleKey = QStringLiteral("produits_titre");
    c.searchHintKey = QStringLiteral("produits_recherche");
    c.addLabelKey = QStringLiteral("ajouter");
    c.emptyKey = QStringLiteral("liste_vide");
    c.columns = {ListColumn{QStringLiteral("col_nom"), [](const TextRow &r) { return r[u"nom"]; }, false,
                            std::nullopt, false},
                 ListColumn{QStringLiteral("col_rang"), [](const TextRow &r) { return r[u"rang"]; }, false,
                            std::nullopt, true}};
    // The rows are captured by value, so the load still has them after this function has returned
    // and gives the same list at each reload.
    c.load = [rows](AppDatabase &) { return rows; };
    c.formFields = [](AppDatabase &) { return FormFields{}; };
    c.rowLabel = [](const TextRow &r) { return r[u"nom"]; };
    return c;
}

// A row button that counts its clicks instead of printing. Its object name is the prefix followed
// by the row's id, as in imprimer_7. The counter is held by plain pointer, so it must live as long
// as the button can be clicked.
ExtraAction printAction(std::atomic<int> *printed)
{
    return ExtraAction{QStringLiteral("imprimer_"), QStringLiteral("print"), theme::kPrint, QStringLiteral("imprimer"),
                       [printed](QWidget *, const TextRow &) { ++*printed; }};
}

class EntityListPageTest : public invtest::PageTest
{
protected:
    // Logs in, shows the page and waits for its first load to end. The login comes first so that
    // the page is built with the rights of that session. Tests that must watch the load itself
    // create the page themselves and set the page member.
    EntityListPage *open(EntityListConfig c, const Session &session)
    {
        login(session);
        QWidget *frame = show(EntityListPage::create(std::move(c)));
        page = frame->findChild<EntityListPage *>();
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(waitFor([this] { return !page->isLoading(); }));
        return page;
    }
    QStringList headers() const
    {
        QStringList out;
        auto *model = page->table()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return out;
    }
    EntityListPage *page = nullptr;
};

TEST_F(EntityListPageTest, TranslatedValuesAreShownAndSearchedTranslated)
{
    open(config(makeRows({{QStringLiteral("1"), QStringLiteral("Ali"), QStringLiteral("role_admin")},
                          {QStringLiteral("2"), QStringLiteral("Sami"), QStringLiteral("role_user")}})),
         invtest::adminSession());
    EXPECT_EQ(page->table()->cellText(0, 2), QStringLiteral("Administrateur"));
    auto *search = find<QLineEdit>(QStringLiteral("gestion_recherche"));
    // The stored value is role_user, so this text can match only through the French translation.
    QTest::keyClicks(search, QStringLiteral("utilisat"));
    ASSERT_EQ(page->table()->visibleRowCount(), 1);
    EXPECT_EQ(page->table()->cellText(0, 1), QStringLiteral("Sami"));
    // Both rows hold this text in their stored value and neither shows it, so a search on the raw
    // keys would find two rows instead of none.
    search->setText(QStringLiteral("role_"));
    EXPECT_EQ(page->table()->visibleRowCount(), 0);

    // The cells and the search follow the language, the search text stays.
    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    // The search field found before the language change is used again here, so the page has to
    // keep that same widget.
    search->setText(trIn(u"ar", u"role_user"));
    ASSERT_EQ(page->table()->visibleRowCount(), 1);
    EXPECT_EQ(page->table()->cellText(0, 2), trIn(u"ar", u"role_user"));
}

TEST_F(EntityListPageTest, ExtraButtonsWithoutTheModifyRightActionsFirst)
{
    std::atomic<int> printed = 0;
    EntityListConfig c = config(makeRows({{QStringLiteral("7"), QStringLiteral("Ali"), QStringLiteral("x")}}));
    c.extraActions = [&printed](const TextRow &) { return QList<ExtraAction>{printAction(&printed)}; };
    c.actionsFirst = true;
    // The last flag is the modify right. Without it the add, edit and delete buttons are absent,
    // while the extra action stays and works.
    open(std::move(c), invtest::userSession({{QStringLiteral("produits"), true, false}}));
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("ACTIONS"), QStringLiteral("ID"), QStringLiteral("NOM"),
                                      QStringLiteral("RANG")}));
    EXPECT_EQ(find(QStringLiteral("gestion_ajouter")), nullptr);
    EXPECT_EQ(find(QStringLiteral("modifier_7")), nullptr);
    EXPECT_EQ(find(QStringLiteral("supprimer_7")), nullptr);
    ASSERT_TRUE(waitForWidget(QStringLiteral("imprimer_7")));
    click(QStringLiteral("imprimer_7"));
    EXPECT_EQ(printed, 1);
}

TEST_F(EntityListPageTest, AddButtonOnlyWhenAllowedAndModifyButtonsWithTheRight)
{
    EntityListConfig c = config(makeRows({{QStringLiteral("7"), QStringLiteral("Ali"), QStringLiteral("x")}}));
    c.canAdd = false;
    open(std::move(c), invtest::userSession({{QStringLiteral("produits"), true, true}}));
    EXPECT_EQ(find(QStringLiteral("gestion_ajouter")), nullptr);
    EXPECT_TRUE(waitForWidget(QStringLiteral("modifier_7")));
    EXPECT_TRUE(find(QStringLiteral("supprimer_7")));
    EXPECT_EQ(headers().last(), QStringLiteral("ACTIONS"));
}

TEST_F(EntityListPageTest, LoadErrorThenRetry)
{
    auto failures = std::make_shared<std::atomic<int>>(1);
    EntityListConfig c = config({});
    c.load = [failures](AppDatabase &) -> TextRows {
        // The counter starts at 1: the first read sees 1 and throws, leaving 0, and the retry sees
        // 0 and returns the row. It is shared because the configuration holds a copy of the
        // lambda.
        if ((*failures)-- > 0)
            throw DatabaseError(QStringLiteral("disque plein"));
        return makeRows({{QStringLiteral("1"), QStringLiteral("Ali"), QStringLiteral("x")}});
    };
    open(std::move(c), invtest::adminSession());
    ASSERT_TRUE(waitForWidget(QStringLiteral("erreur_chargement")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("erreur_chargement"))->text(),
              QStringLiteral("Erreur de base de données : disque plein"));
    // A failed load is told inside the page, not in the message bar as well.
    EXPECT_TRUE(currentMessage().isEmpty());
    click(QStringLiteral("reessayer"));
    ASSERT_TRUE(waitFor([this] { return page->table()->visibleRowCount() == 1; }));
}

TEST_F(EntityListPageTest, RowButtonsFollowTheRowsInView)
{
    QList<QStringList> values;
    // Counting down puts row 500 at the top and row 1 at the bottom, so the two ends of the list
    // are told apart by their button names.
    for (int i = 500; i >= 1; --i)
        values.append({QString::number(i), QStringLiteral("Nom %1").arg(i), QStringLiteral("x")});
    login(invtest::adminSession());
    // open() would return after the load, too late to see the table being filled. The page is
    // created directly so that the counting is connected before the rows arrive.
    page = show(EntityListPage::create(config(makeRows(values))))->findChild<EntityListPage *>();
    // However the table is laid out when the rows arrive, it never holds
    // buttons for more than the rows in view.
    qsizetype most = 0;
    // Keeps the highest number seen, not the last one, so a short burst of buttons during a reset
    // or a scroll is caught even if they are removed again at once.
    auto count = [this, &most] { most = qMax(most, page->findChildren<ActionIconButton *>().size()); };
    QObject::connect(page->table()->model(), &QAbstractItemModel::modelReset, page, count);
    QObject::connect(page->table()->view()->verticalScrollBar(), &QScrollBar::valueChanged, page, count);
    ASSERT_TRUE(waitFor([this] { return !page->isLoading(); }));
    ASSERT_TRUE(waitForWidget(QStringLiteral("modifier_500")));
    EXPECT_EQ(find(QStringLiteral("modifier_1")), nullptr);
    count();
    // Edit and delete buttons for all 500 rows would make 1000, so a bound of 80 leaves room for
    // the rows in view and fails clearly if each row gets its own.
    EXPECT_LT(most, 80);

    QScrollBar *bar = page->table()->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitForWidget(QStringLiteral("modifier_1")));
    // Buttons are removed when their row leaves the view, otherwise scrolling through the list
    // would pile them up.
    EXPECT_EQ(find(QStringLiteral("modifier_500")), nullptr);

    count();
    EXPECT_LT(most, 80);

    // Filtering keeps the buttons on the rows shown.
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("gestion_recherche")), QStringLiteral("Nom 250"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("supprimer_250")));
}

TEST_F(EntityListPageTest, LongListsFormatTheRowsInViewAndSearchEveryRow)
{
    QList<QStringList> values;
    for (int i = 3000; i >= 1; --i)
        values.append({QString::number(i), QStringLiteral("Nom %1").arg(i), QStringLiteral("x")});
    auto formatted = std::make_shared<std::atomic<int>>(0);
    EntityListConfig c = config(makeRows(values));
    // The column's value function now counts its calls, which shows how many cells were formatted.
    // The counter is atomic and shared, so the test and the copies of the lambda use the same one.
    c.columns.first().value = [formatted](const TextRow &r) {
        ++*formatted;
        return r[u"nom"];
    };
    open(std::move(c), invtest::adminSession());
    ASSERT_TRUE(waitForWidget(QStringLiteral("modifier_3000")));
    EXPECT_EQ(page->table()->visibleRowCount(), 3000);
    EXPECT_LT(*formatted, 150) << *formatted; // the rows measured for the widths and those in view

    // The search reads every row, the last one included.
    auto *search = find<QLineEdit>(QStringLiteral("gestion_recherche"));
    search->setText(QStringLiteral(" NOM 1")); // Nom 1, 10 to 19, 100 to 199, 1000 to 1999
    // 1 + 10 + 100 + 1000 = 1111 rows. The leading space and the capitals of the typed text must
    // not matter. The ids go down, so the last match, at index 1110, is row 1.
    ASSERT_EQ(page->table()->visibleRowCount(), 1111);
    EXPECT_EQ(page->table()->cellText(1110, 1), QStringLiteral("Nom 1"));
    search->clear();
    EXPECT_EQ(page->table()->visibleRowCount(), 3000);
    EXPECT_EQ(page->table()->cellText(2999, 0), QStringLiteral("1"));
}

// A long list whose whole read waits for `open` (the first screen does not),
// and whose database search answers a term with the rows holding it.
struct SlowList
{
    // Shared pointers, so that the copies of this struct captured by the lambdas and the one in
    // the test act on the same gate and counters.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> searches = std::make_shared<std::atomic<int>>(0);
};

EntityListConfig slowListConfig(const SlowList &slow, const TextRows &rows)
{
    EntityListConfig c = config(rows);
    const ColumnRows all = ColumnRows::fromTextRows(rows);
    // The plain load is removed and replaced by a pair: a quick read of the first rows and a
    // separate read of the whole list.
    c.load = nullptr;
    // The first two rows in list order, so 60 and 59 for the list used below.
    c.loadFirstRows = [all](AppDatabase &) { return all.select({0, 1}); };
    c.loadRows = [all, slow](AppDatabase &) {
        // Counted before the wait, so a read that is stopped halfway counts too. The test relies
        // on this to see the restart as a second read.
        ++*slow.reads;
        while (!slow.open->load()) {
            // Ends the wait by an exception once the page gives this read up. Without it the loop
            // would go on until the gate opens, and the test opens the gate only after its
            // searches have been answered.
            throwIfAbandoned();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return all;
    };
    c.searchColumns = {{QStringLiteral("id"), {}}, {QStringLiteral("nom"), {}}};
    // Matches like the page's own search: the term is trimmed, case is ignored, and the id and nom
    // are joined by a space. The matches keep the list order, so both ways of searching can be
    // compared row by row.
    c.findRows = [all, slow](AppDatabase &, const QString &term, const QString &) {
        ++*slow.searches;
        QList<int> found;
        for (int r = 0; r < all.rowCount(); ++r) {
            if ((all.text(r, 0) + u' ' + all.text(r, 1)).toLower().contains(term.trimmed().toLower()))
                found.append(r);
        }
        return all.select(found);
    };
    return c;
}

TEST_F(EntityListPageTest, ASearchTypedWhileTheWholeListIsReadIsAnsweredFirst)
{
    QList<QStringList> values;
    for (int i = 60; i >= 1; --i)
        values.append({QString::number(i), QStringLiteral("Nom %1").arg(i), QStringLiteral("x")});
    SlowList slow;
    login(invtest::adminSession());
    page = show(EntityListPage::create(slowListConfig(slow, makeRows(values))))->findChild<EntityListPage *>();
    // The ids in the table from top to bottom, which checks the order as well as the content.
    const auto shown = [this] {
        QStringList ids;
        for (int r = 0; r < page->table()->visibleRowCount(); ++r)
            ids.append(page->table()->cellText(r, 0));
        return ids.join(u',');
    };
    ASSERT_TRUE(waitFor([&] { return page->table()->visibleRowCount() == 2; }));
    auto *search = find<QLineEdit>(QStringLiteral("gestion_recherche"));

    // The whole read stops for the search, which answers with rows the
    // first screen does not hold; the whole read starts again after it.
    search->setText(QStringLiteral("NOM 4"));
    // The two states are separate: filtering ends with the answer to the search, while loading
    // goes on because the gate still holds the whole read.
    EXPECT_TRUE(page->isFiltering());
    ASSERT_TRUE(waitFor([this] { return !page->isFiltering(); }));
    EXPECT_TRUE(page->isLoading());
    // "nom 4" is contained in Nom 49 down to Nom 40 and in Nom 4, so eleven rows, none of them on
    // the first screen.
    EXPECT_EQ(shown(), QStringLiteral("49,48,47,46,45,44,43,42,41,40,4"));
    EXPECT_TRUE(waitForWidget(QStringLiteral("modifier_49")));
    // One for the read that was stopped, one for the read started again after the search.
    ASSERT_TRUE(waitFor([&] { return *slow.reads == 2; }));

    // Typed one after the other, the latest text wins.
    for (const QString &term : {QStringLiteral("5"), QStringLiteral("nom 5"), QStringLiteral("  nom 15 ")})
        search->setText(term);
    ASSERT_TRUE(waitFor([this] { return !page->isFiltering(); }));
    // The first term alone would also match 5, 25 and 50 to 59, and the second 5 and 50 to 59, so
    // a single 15 proves that the last text was answered.
    EXPECT_EQ(shown(), QStringLiteral("15"));
    QTest::qWait(50); // an answer to an earlier text arriving late would show now
    EXPECT_EQ(shown(), QStringLiteral("15"));

    // Cleared, the first screen again; a term typed again is searched again.
    search->clear();
    // Checked without waiting: the first rows are still held by the page and come back at once.
    EXPECT_EQ(shown(), QStringLiteral("60,59"));
    const int searches = *slow.searches;
    search->setText(QStringLiteral("nom 2"));
    ASSERT_TRUE(waitFor([this] { return !page->isFiltering(); }));
    EXPECT_EQ(*slow.searches, searches + 1);
    EXPECT_EQ(shown(), QStringLiteral("29,28,27,26,25,24,23,22,21,20,2"));

    // Once the whole list is read, its own search answers the same.
    slow.open->store(true);
    // The gate opens while "nom 2" is still typed, so the arriving list must be filtered by that
    // text rather than shown whole.
    ASSERT_TRUE(waitFor([this] { return !page->isLoading() && !page->isFiltering(); }));
    EXPECT_EQ(page->rowCount(), 60);
    EXPECT_EQ(shown(), QStringLiteral("29,28,27,26,25,24,23,22,21,20,2"));
    const int searchesBefore = *slow.searches;
    search->setText(QStringLiteral("nom 3"));
    ASSERT_TRUE(waitFor([this] { return !page->isFiltering(); }));
    EXPECT_EQ(shown(), QStringLiteral("39,38,37,36,35,34,33,32,31,30,3"));
    // The count of database searches has not moved: with all 60 rows in memory the page answers by
    // itself.
    EXPECT_EQ(*slow.searches, searchesBefore);
    search->clear();
    EXPECT_EQ(page->table()->visibleRowCount(), 60);
}

TEST_F(EntityListPageTest, ButtonsWaitForTheWorkTheyStarted)
{
    auto removed = std::make_shared<std::atomic<int>>(0);
    EntityListConfig c = config(makeRows({{QStringLiteral("7"), QStringLiteral("Ali"), QStringLiteral("x")}}));
    // Reports success but takes nothing out of the list, so the reload brings row 7 back and its
    // delete button can be checked again.
    c.remove = [removed](AppDatabase &, qint64) {
        ++*removed;
        return ActionResult::success(QStringLiteral("ok_supprime"));
    };
    open(std::move(c), invtest::adminSession());
    ASSERT_TRUE(waitForWidget(QStringLiteral("supprimer_7")));
    // Counts visible forms only, since a closed dialog may still be a child of the page for a
    // while.
    auto formsShown = [this] {
        int n = 0;
        for (EntityFormDialog *dialog : page->findChildren<EntityFormDialog *>())
            n += dialog->isVisible() ? 1 : 0;
        return n;
    };

    // A second click on "add" or on a row's edit button, while the form's
    // fields are read or the form is open, opens no second form.
    for (const QString button : {QStringLiteral("gestion_ajouter"), QStringLiteral("modifier_7")}) {
        {
            // Holds the worker back until the end of this block, so the form's fields cannot
            // arrive and the time between the click and the open form can be examined.
            invtest::WorkerHold hold;
            click(button);
            EXPECT_FALSE(find(button)->isEnabled()) << button.toStdString();
            // Called directly, these bypass the disabled button. The page itself must refuse a
            // second form, whether it is for adding or for editing.
            page->openAddForm();
            page->openEditForm(page->row(0));
        }
        ASSERT_TRUE(waitForWidget(QStringLiteral("dialogue_formulaire")));
        // Gives a second form the time to appear before the forms are counted.
        QTest::qWait(20);
        EXPECT_EQ(formsShown(), 1) << button.toStdString();
        page->openAddForm();
        QTest::qWait(20);
        EXPECT_EQ(formsShown(), 1) << button.toStdString();
        click(QStringLiteral("gestion_annuler"));
        ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_formulaire")));
        EXPECT_TRUE(find(button)->isEnabled()) << button.toStdString();
    }

    // The delete button waits for the confirmation, then for the deletion.
    click(QStringLiteral("supprimer_7"));
    EXPECT_FALSE(find(QStringLiteral("supprimer_7"))->isEnabled());
    click(QStringLiteral("annuler_suppression"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_confirmation")));
    EXPECT_TRUE(find(QStringLiteral("supprimer_7"))->isEnabled());
    {
        // With the worker held, the confirmed deletion stays pending: the dialog closes, but the
        // row's button must remain disabled.
        invtest::WorkerHold hold;
        click(QStringLiteral("supprimer_7"));
        click(QStringLiteral("confirmer_suppression"));
        ASSERT_TRUE(waitUntilGone(QStringLiteral("dialogue_confirmation")));
        EXPECT_FALSE(find(QStringLiteral("supprimer_7"))->isEnabled());
        page->startDelete(page->row(0)); // a second delete of the row
        QTest::qWait(20);
        EXPECT_EQ(find(QStringLiteral("dialogue_confirmation")), nullptr);
    }
    ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"ok_supprime"));
    ASSERT_TRUE(waitFor([this] { return !page->isLoading(); }));
    // The success message is followed by a reload, so the button is waited for again before it is
    // checked.
    ASSERT_TRUE(waitForWidget(QStringLiteral("supprimer_7")));
    EXPECT_TRUE(find(QStringLiteral("supprimer_7"))->isEnabled());
    EXPECT_EQ(*removed, 1);
}

TEST_F(EntityListPageTest, MarkupInStoredDataShowsAsTyped)
{
    const QString markup = QStringLiteral("<b>x</b>");
    EntityListConfig c = config(makeRows({{QStringLiteral("7"), markup, QStringLiteral("x")}}));
    c.formFields = [](AppDatabase &) {
        FormFieldSpec name;
        name.key = QStringLiteral("nom");
        name.labelKey = QStringLiteral("col_nom");
        return FormFields{name};
    };
    c.insert = [](AppDatabase &, const FormValues &values) {
        // The refusal repeats the typed name, so the error shown in the form carries the markup.
        // The removal below does the same for the message bar.
        return ActionResult::failure(QStringLiteral("err_db"), QStringLiteral(" (") + values.value(QStringLiteral("nom")) + u')');
    };
    c.remove = [markup](AppDatabase &, qint64) {
        return ActionResult::failure(QStringLiteral("err_db"), QStringLiteral(" (") + markup + u')');
    };
    open(std::move(c), invtest::adminSession());
    const QString error = trIn(u"fr", u"err_db") + QStringLiteral(" (") + markup + u')';

    // The cell's tool tip, read as the tool tip reads it.
    QTextDocument tooltip;
    tooltip.setHtml(page->table()->model()->index(0, 1).data(Qt::ToolTipRole).toString());
    // Rendering the tip as HTML and reading back its text must give the tags as characters. If the
    // value were not escaped, the result would be just "x".
    EXPECT_EQ(tooltip.toPlainText(), markup);

    click(QStringLiteral("supprimer_7"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmation_texte")));
    // This label mixes the name into rich text, so it must hold the escaped form, with &lt;b&gt;
    // in place of the tag.
    EXPECT_TRUE(find<QLabel>(QStringLiteral("confirmation_texte"))->text().contains(markup.toHtmlEscaped()));
    click(QStringLiteral("confirmer_suppression"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("message_bar")));
    auto *bar = find<QLabel>(QStringLiteral("message_bar"));
    EXPECT_EQ(bar->text(), error);
    // The bar takes the other way: the text is left unescaped and the format is fixed to plain.
    // With the automatic format, QLabel could take the tags for rich text and show a bold x.
    EXPECT_EQ(bar->textFormat(), Qt::PlainText);

    click(QStringLiteral("gestion_ajouter"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("champ_nom")));
    typeInto(QStringLiteral("champ_nom"), markup);
    click(QStringLiteral("gestion_enregistrer"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("formulaire_erreur")));
    auto *formError = find<QLabel>(QStringLiteral("formulaire_erreur"));
    // After a refused insert the form stays open and shows the error itself, in plain text like
    // the bar.
    EXPECT_EQ(formError->text(), error);
    EXPECT_EQ(formError->textFormat(), Qt::PlainText);
}

} // namespace
