// The purchase voucher editor as a user meets it: the exact-code Enter,
// lines merged in the table, numbered lines that cannot be deleted, the
// question before leaving unsaved lines, and the save that goes on to the
// voucher's detail.

#include "support/pagetesting.h"
#include "support/rootwindow.h"
#include "support/scopedclock.h"
#include "support/testsupport.h"

#include "common/datatablecard.h"
#include "common/searchpicker.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/purchases/purchaseeditorpage.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Works the purchase editor through its named fields and buttons, then checks the page's entries
// or the rows saved. SetUp stores one supplier, three products and voucher BA-00007, which the
// tests rely on for the next number, the last price and the line that cannot be deleted. Tests
// show the editor alone through open, or inside a whole RootWindow when leaving or the route after
// a save matters. Loading and saving end later than the call that starts them, so each is waited
// for before its result is read.
class PurchaseEditorTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        // The base must be set up first: both the login and the inserts below need its database.
        PageTest::SetUp();
        login(invtest::adminSession());
        // sync hands back what the lambda returns, here the id of the stored voucher.
        voucherId = sync([](AppDatabase &db) {
            auto insert = [&db](QStringView sql) { return db.execute(sql).lastInsertId; };
            insert(u"INSERT INTO fournisseurs (nom, telephone, adresse, created_at) VALUES ('ACME', '0550', 'Oran', "
                   u"'2025-01-01 08:00:00')");
            const qint64 category = insert(u"INSERT INTO categories (nom, code) VALUES ('Bureau', 'BUR')");
            const QString product = QStringLiteral(
                "INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) "
                "VALUES (:code, :nom, :c, :t, 0, :prix, '2025-01-01 08:00:00')");
            auto add = [&](const char *code, const char *name, const char *type, double price) {
                return db
                    .execute(product, {{QStringLiteral("code"), QString::fromUtf8(code)},
                                       {QStringLiteral("nom"), QString::fromUtf8(name)},
                                       {QStringLiteral("c"), category},
                                       {QStringLiteral("t"), QString::fromUtf8(type)},
                                       {QStringLiteral("prix"), price}})
                    .lastInsertId;
            };
            // A10 goes in with no purchase of its own, so the editor has to propose the product's
            // price of 5.
            const qint64 stapler = add("A10", "Agrafeuse", "consommable", 5);
            // Priced at 3 here but bought at 4 below: the gap shows which of the two prices the
            // editor proposes.
            const qint64 zebra = add("A1", "Zèbre", "consommable", 3);
            const qint64 computer = add("PC1", "Ordinateur", "inventoree", 900);
            // Supplier 1 is the ACME inserted above, the first row of its table. The number makes
            // BA-00008 the next one proposed.
            const qint64 voucher = insert(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES "
                                          u"('BA-00007', '2025-03-10 09:30:00', 1)");
            const QString line = QStringLiteral("INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) "
                                                "VALUES (:a, :p, :prix, :q)");
            const qint64 numbered = db.execute(line, {{QStringLiteral("a"), voucher}, {QStringLiteral("p"), computer},
                                                      {QStringLiteral("prix"), 850.0}, {QStringLiteral("q"), 2}})
                                        .lastInsertId;
            db.execute(line, {{QStringLiteral("a"), voucher}, {QStringLiteral("p"), zebra},
                              {QStringLiteral("prix"), 4.0}, {QStringLiteral("q"), 10}});
            // One inventory number on one of the two units is enough to keep the whole line from
            // being deleted.
            db.execute(u"INSERT INTO inventaire (id_achats_details, id_produit, inventaire) VALUES (:l, :p, 1)",
                       {{QStringLiteral("l"), numbered}, {QStringLiteral("p"), computer}});
            Q_UNUSED(stapler);
            return voucher;
        });
    }

    // No id opens a new voucher, an id opens the stored one. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    PurchaseEditorPage *open(std::optional<qint64> id, QSize size = QSize(1280, 800))
    {
        QWidget *frame = show(PurchaseEditorPage::create(id), size);
        auto *page = frame->findChild<PurchaseEditorPage *>();
        EXPECT_TRUE(page);
        EXPECT_TRUE(waitFor([page] { return !page->isLoading(); }));
        return page;
    }

    // Sends the key straight to the named field, whether or not it has the focus.
    static void press(const QString &key, int code)
    {
        auto *field = find<QLineEdit>(key);
        ASSERT_TRUE(field) << key.toStdString();
        QTest::keyClick(field, Qt::Key(code));
    }

    // Picks a product as a user would: its name, the first suggestion.
    static void choose(const QString &search)
    {
        typeInto(QStringLiteral("achat_produit"), search);
        // Down highlights the first suggestion, and Return then takes it.
        press(QStringLiteral("achat_produit"), Qt::Key_Down);
        press(QStringLiteral("achat_produit"), Qt::Key_Return);
    }

    // Later than the stored voucher's date, so a kept date can be told from today's.
    invtest::ScopedClock clock{QDate(2025, 6, 1), QTime(8, 0)};
    qint64 voucherId = 0;
};

TEST_F(PurchaseEditorTest, EnterOnAnExactCodeAddsOneUnitAtTheLastPrice)
{
    PurchaseEditorPage *page = open(std::nullopt);
    // One more than the stored BA-00007.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_num"))->text(), u"BA-00008");

    // "a1" also names A10, listed first and highlighted: the exact code wins.
    typeInto(QStringLiteral("achat_produit"), QStringLiteral(" a1 "));
    // Highlights A10, so that Return has to choose between the suggestion and the code typed. The
    // spaces and the small letter in " a1 " must not prevent the match.
    press(QStringLiteral("achat_produit"), Qt::Key_Down);
    press(QStringLiteral("achat_produit"), Qt::Key_Return);
    ASSERT_EQ(page->entries().size(), 1);
    EXPECT_EQ(page->entries()[0].line.productCode, u"A1");
    EXPECT_EQ(page->entries()[0].quantityText, u"1");
    EXPECT_EQ(page->entries()[0].priceText, u"4"); // the last purchase, not the product's 3
    EXPECT_EQ(page->entries()[0].line.expiry, u"");
    // The field is emptied and keeps the focus, so the next code can be typed at once.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_produit"))->text(), u"");
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("achat_produit"))->hasFocus());

    // No exact code: Enter takes the highlighted suggestion and adds nothing.
    choose(QStringLiteral("agraf"));
    // Still the line of A1: taking a suggestion fills the fields and leaves the adding to the
    // user.
    EXPECT_EQ(page->entries().size(), 1);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_produit"))->text(), u"A10 - Agrafeuse");
    // A10 was never bought, so the price is the product's own.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_prix"))->text(), u"5");
}

TEST_F(PurchaseEditorTest, SameProductMergesInTheTableAndTotalsFollowTheFields)
{
    PurchaseEditorPage *page = open(std::nullopt);
    // Pressed with the product field empty, which must add nothing.
    click(QStringLiteral("achat_ajouter"));
    EXPECT_EQ(page->entries().size(), 0); // no product chosen

    choose(QStringLiteral("agraf"));
    typeInto(QStringLiteral("achat_quantite"), QStringLiteral("2"));
    // Return in the quantity field does the work of the add button.
    press(QStringLiteral("achat_quantite"), Qt::Key_Return);
    choose(QStringLiteral("agraf"));
    // A price other than the line's: merging adds the quantities and keeps the price already in
    // the table, so 99 is dropped.
    typeInto(QStringLiteral("achat_prix"), QStringLiteral("99"));
    typeInto(QStringLiteral("achat_quantite"), QStringLiteral("3,5"));
    click(QStringLiteral("achat_ajouter"));
    ASSERT_EQ(page->entries().size(), 1);
    // 2 + 3.5, shown with a comma as it was typed.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("ligne_quantite_0"))->text(), u"5,5");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("ligne_prix_0"))->text(), u"5");
    // 5.5 × 5 = 27.5.
    EXPECT_EQ(find<QLabel>(QStringLiteral("achat_total"))->text(), isolateLtr(formatAmount(27.5)));

    typeInto(QStringLiteral("ligne_prix_0"), QStringLiteral("2"));
    // Typing in the row is enough to change the total, with no button pressed: 5.5 × 2 = 11.
    EXPECT_EQ(find<QLabel>(QStringLiteral("achat_total"))->text(), isolateLtr(formatAmount(11)));

    // A quantity that is not a number is refused before any line is added.
    choose(QStringLiteral("ordin"));
    // Zero is refused like text that is no number, so the table keeps its single line.
    typeInto(QStringLiteral("achat_quantite"), QStringLiteral("0"));
    click(QStringLiteral("achat_ajouter"));
    EXPECT_EQ(page->entries().size(), 1);

    click(QStringLiteral("ligne_supprimer_0"));
    EXPECT_TRUE(page->entries().isEmpty());
    // The total goes away with the last line instead of showing zero.
    EXPECT_EQ(find(QStringLiteral("achat_total")), nullptr);
    EXPECT_EQ(page->linesTable()->visibleRowCount(), 0);
}

TEST_F(PurchaseEditorTest, NumberedLineCannotBeDeleted)
{
    PurchaseEditorPage *page = open(voucherId);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_num"))->text(), u"BA-00007");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_fournisseur"))->text(), u"ACME");
    // The voucher keeps its own date; the test's clock stands at 1 June.
    EXPECT_EQ(page->voucherDate(), QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
    ASSERT_EQ(page->entries().size(), 2);
    // The buttons are named by row, and row 0 is the computer, the line with an inventory number.
    auto *numbered = find<QPushButton>(QStringLiteral("ligne_supprimer_0"));
    auto *free = find<QPushButton>(QStringLiteral("ligne_supprimer_1"));
    ASSERT_TRUE(numbered && free);
    EXPECT_FALSE(numbered->isEnabled());
    // The disabled button tells why in its tooltip, while the free one shows its usual label.
    EXPECT_EQ(numbered->toolTip(), inv::tr(u"achats_err_ligne_numeros"));
    EXPECT_TRUE(free->isEnabled());
    EXPECT_EQ(free->toolTip(), inv::tr(u"supprimer"));
    // Called directly, past the disabled button: the page refuses by itself, so both lines stay.
    page->removeLine(0);
    EXPECT_EQ(page->entries().size(), 2);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("ligne_quantite_0"))->text(), u"2");
}

TEST_F(PurchaseEditorTest, LeavingUnsavedLinesAsksAndASaveGoesToTheDetail)
{
    // The question and the route belong to the whole window, so the page alone would not be enough
    // here.
    invtest::RootWindow shown;
    shown.open(QSize(1280, 800));
    // Looks the page up again at each opening, since a pointer from before a departure must not be
    // used.
    auto openEditor = [&] {
        navigateTo(shown.root(), QStringLiteral("/bon_achat"));
        auto *page = shown.page()->findChild<PurchaseEditorPage *>();
        EXPECT_TRUE(page);
        EXPECT_TRUE(waitFor([page] { return !page->isLoading(); }));
        return page;
    };
    openEditor();
    navigateTo(shown.root(), QStringLiteral("/home")); // nothing typed: no question
    EXPECT_EQ(currentRoute(), u"/home");

    PurchaseEditorPage *page = openEditor();
    // True means that a product had this code, so the page now has something to lose.
    ASSERT_TRUE(page->addByExactCode(QStringLiteral("A10")));
    navigateTo(shown.root(), QStringLiteral("/home"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("achat_quitter_confirmer")));
    // The route does not change while the question is open.
    EXPECT_EQ(currentRoute(), u"/bon_achat");
    // Staying keeps the line that was added.
    click(QStringLiteral("annuler_suppression"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("achat_quitter_confirmer")));
    EXPECT_EQ(currentRoute(), u"/bon_achat");
    EXPECT_EQ(page->entries().size(), 1);
    navigateTo(shown.root(), QStringLiteral("/home"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("achat_quitter_confirmer")));
    click(QStringLiteral("achat_quitter_confirmer"));
    // Waited for, because the departure is finished after the click has returned.
    EXPECT_TRUE(waitFor([] { return currentRoute() == u"/home"; }));

    // A save: the supplier typed in another case, then the detail, unasked.
    page = openEditor();
    // Codes match in small letters here too, as they do when typed in the field.
    page->addByExactCode(QStringLiteral("a10"));
    // The spaces and the case are ignored, so this is the stored ACME.
    typeInto(QStringLiteral("achat_fournisseur"), QStringLiteral("  acme "));
    click(QStringLiteral("achat_valider"));
    // The route changes once the save has succeeded, so reaching it also shows that the voucher
    // was accepted.
    ASSERT_TRUE(waitFor([] { return currentRoute() == u"/historique_achat_detail"; }));
    EXPECT_EQ(find(QStringLiteral("achat_quitter_confirmer")), nullptr);
    const auto rows = rowsOf(u"achats");
    // The stored voucher and this one. The line abandoned earlier left nothing behind.
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(PurchaseEditorTest, SuppliersSharingANameKeepTheOneChosen)
{
    // A second "ACME", elsewhere; the stored voucher is its.
    const qint64 second = sync([this](AppDatabase &db) {
        // Same name, other telephone and town: the name alone can no longer tell the two apart.
        const qint64 id = db.execute(u"INSERT INTO fournisseurs (nom, telephone, adresse, created_at) VALUES "
                                     u"('ACME', '0770', 'Alger', '2025-02-01 08:00:00')")
                              .lastInsertId;
        // Moves the stored voucher to the second supplier, so an editor that looked the name up
        // again could fall on the first.
        db.execute(u"UPDATE achats SET id_fournisseur = :f WHERE id = :id",
                   {{QStringLiteral("f"), id}, {QStringLiteral("id"), voucherId}});
        return id;
    });
    // Gives the supplier's id as text, or empty text when there is none, hence the comparisons
    // with QString::number.
    auto supplierOf = [](const QString &number) {
        return sync([number](AppDatabase &db) {
            return db.queryScalar(u"SELECT id_fournisseur FROM achats WHERE num_achat = :n", {{QStringLiteral("n"), number}})
                .value_or(QString());
        });
    };
    invtest::RootWindow shown;
    shown.open(QSize(1280, 800));
    // Waits for the detail page, so that the row is written before supplierOf reads it.
    auto saveAndWait = [&] {
        click(QStringLiteral("achat_valider"));
        ASSERT_TRUE(waitFor([] { return currentRoute() == u"/historique_achat_detail"; }));
    };

    // Opened and saved unchanged: still the second one.
    navigateTo(shown.root(), QStringLiteral("/bon_achat"), QVariant::fromValue(voucherId));
    auto *page = shown.page()->findChild<PurchaseEditorPage *>();
    ASSERT_TRUE(page && waitFor([page] { return !page->isLoading(); }));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_fournisseur"))->text(), u"ACME");
    // Nothing was typed: the supplier's id must have been kept since loading, as the field shows
    // just "ACME".
    saveAndWait();
    EXPECT_EQ(supplierOf(QStringLiteral("BA-00007")), QString::number(second));

    // Chosen in the list (by its telephone) for a new voucher.
    navigateTo(shown.root(), QStringLiteral("/bon_achat"));
    page = shown.page()->findChild<PurchaseEditorPage *>();
    ASSERT_TRUE(page && waitFor([page] { return !page->isLoading(); }));
    page->addByExactCode(QStringLiteral("A10"));
    // The telephone of the second ACME, which the first does not share, so the first suggestion is
    // the right one.
    typeInto(QStringLiteral("achat_fournisseur"), QStringLiteral("0770"));
    press(QStringLiteral("achat_fournisseur"), Qt::Key_Down);
    press(QStringLiteral("achat_fournisseur"), Qt::Key_Return);
    // Once chosen, the field shows the name shared by both, so the choice itself has to be
    // remembered for the save.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_fournisseur"))->text(), u"ACME");
    saveAndWait();
    EXPECT_EQ(supplierOf(QStringLiteral("BA-00008")), QString::number(second));
}

TEST_F(PurchaseEditorTest, VoucherNumberIsTypedWithoutInvisibleMarks)
{
    open(std::nullopt);
    // A zero-width space and a left-to-right mark, of the kind that comes along with pasted text.
    // Kept, they would make two numbers that look alike differ.
    typeInto(QStringLiteral("achat_num"), QStringLiteral("BA-\u200b9\u200e"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("achat_num"))->text(), u"BA-9");
}

TEST_F(PurchaseEditorTest, SeeingWithoutModifyingCannotSave)
{
    // Takes the place of the administrator logged in by SetUp; the flags allow seeing and not
    // modifying.
    login(invtest::userSession({{QStringLiteral("bon_achat"), true, false}}));
    PurchaseEditorPage *page = open(std::nullopt);
    // Adds a line, so that an empty voucher cannot be the reason why the button is disabled.
    page->addByExactCode(QStringLiteral("A10"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("achat_valider"))->isEnabled());
    // Called past the disabled button: save itself must refuse, and not being busy afterwards
    // shows that nothing was started.
    page->save();
    EXPECT_FALSE(page->isBusy());
    // The voucher stored by SetUp and no other.
    EXPECT_EQ(rowsOf(u"achats").size(), 1u);
}

TEST_F(PurchaseEditorTest, Screenshots)
{
    // Without the variable the test is skipped, so an ordinary run writes no picture.
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        AppState::instance().setCurrentLanguage(language);
        // Two widths for each language, with a new and a stored voucher in each: eight pictures.
        for (const int width : {1280, 900}) {
            invtest::RootWindow shown;
            shown.open(QSize(width, 800));
            navigateTo(shown.root(), QStringLiteral("/bon_achat"));
            auto *page = shown.page()->findChild<PurchaseEditorPage *>();
            ASSERT_TRUE(waitFor([page] { return !page->isLoading(); }));
            // The same code twice gives one line with quantity 2, and PC1 adds a second line.
            page->addByExactCode(QStringLiteral("A10"));
            page->addByExactCode(QStringLiteral("A10"));
            page->addByExactCode(QStringLiteral("PC1"));
            typeInto(QStringLiteral("achat_fournisseur"), QStringLiteral("ACME"));
            // A single letter opens the list of suggestions, which is wanted in the picture.
            typeInto(QStringLiteral("achat_produit"), QStringLiteral("a"));
            QTest::qWait(50);
            const QString size = QString::number(width);
            QPixmap picture = shown.window()->grab();
            // The list may be missing or closed; the picture is then saved without it.
            if (auto *list = shown.page()->findChild<SearchPicker *>(QStringLiteral("achat_produit"))->listView();
                list && list->window()->isVisible()) {
                QPainter p(&picture);
                // The list is a window of its own, which grabbing the main window leaves out. It
                // is drawn at its place on the screen less that of the main window: a list at
                // (300, 250) over a window at (100, 50) goes to (200, 200).
                p.drawPixmap(list->window()->mapToGlobal(QPoint()) - shown.window()->mapToGlobal(QPoint()),
                             list->window()->grab());
            }
            picture.save(QStringLiteral("%1/achat_nouveau_%2_%3.png").arg(folder, size, language));
            page->addByExactCode(QStringLiteral("zz")); // nothing
            // Closed before the second window opens, so just one editor is up at a time.
            shown.close();

            invtest::RootWindow edit;
            edit.open(QSize(width, 800));
            navigateTo(edit.root(), QStringLiteral("/bon_achat"), QVariant::fromValue(voucherId));
            // Points to the page in the new window; the earlier one went with the window just
            // closed.
            page = edit.page()->findChild<PurchaseEditorPage *>();
            ASSERT_TRUE(waitFor([page] { return !page->isLoading(); }));
            QTest::qWait(50);
            edit.window()->grab().save(QStringLiteral("%1/achat_modifier_%2_%3.png").arg(folder, size, language));
        }
    }
}

} // namespace
