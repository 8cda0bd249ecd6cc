// The movement voucher editor as the user meets it: the product list that
// follows the write-off's provenance, an office typed in full, the exact
// code and the merge of lines, and the write-off opened from the expiry
// alerts with a product, a quantity and a lot.

#include "support/pagetesting.h"

#include "common/datatablecard.h"
#include "common/searchpicker.h"
#include "core/appstate.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/movements/movementeditorpage.h"

#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QTableView>

using namespace inv;

namespace {

// Drives the voucher editor through its widgets, found by their keys, and checks both what the
// page shows and which rows reach the database. SetUp writes a small stock, and each test then
// opens the editor for one kind, either directly with open() or inside an AppRoot when navigation
// matters. Loading and saving finish later than the action that starts them, so the tests wait for
// a visible state before reading results. The picture test walks through the same steps and writes
// images instead of checking values.
class MovementEditorPageTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        login(invtest::adminSession());
        // Offices "Caisse - Finances" (1) and "Accueil - Scolarité" (2); pens
        // (10 in store, 4 in the cash office), paper (20 in store, bought as
        // one dated lot) and a durable.
        lot = sync([](AppDatabase &db) {
            // The ids 1, 2 and 3 used in these inserts and in the tests rest on empty tables and
            // on the order of the rows, so a row added in the middle would shift them.
            db.execute(u"INSERT INTO categories (nom, code) VALUES ('Fournitures', 'FRN')");
            db.execute(u"INSERT INTO services (nom) VALUES ('Finances'), ('Scolarité')");
            db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'Caisse'), (2, 'Accueil')");
            // Quantities in store follow from these rows: Stylo 14 - 4 handed over = 10, Papier 0
            // + 20 bought = 20, Ordinateur 2.
            db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) VALUES "
                       u"('STY', 'Stylo', 1, 'consommable', 14, 10, '2025-01-01 08:00:00'),"
                       u"('PAP', 'Papier', 1, 'consommable', 0, 10, '2025-01-01 08:00:00'),"
                       u"('ORD', 'Ordinateur', 1, 'inventoree', 2, 10, '2025-01-01 08:00:00')");
            db.execute(u"INSERT INTO achats (num_achat, `date`) VALUES ('BA-00001', '2025-01-05 10:00:00')");
            // The id of the purchase line is what identifies a lot, so it is returned and kept for
            // the tests.
            const qint64 line = db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite, "
                                           u"date_peremption) VALUES (1, 2, 10, 20, '2025-06-30')")
                                    .lastInsertId;
            db.execute(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-00001', '2025-02-01 10:00:00', 1)");
            db.execute(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (1, 1, 4)");
            return line;
        });
    }

    // The kind is an index into movementKinds(): 0 for a hand-over, 1 for a return, 2 for a
    // write-off. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    MovementEditorPage *open(int kind, const QVariant &argument = {})
    {
        auto *page = new MovementEditorPage(movementKinds()[kind], argument);
        show(page);
        EXPECT_TRUE(waitFor([page] { return !page->isLoading(); }));
        return page;
    }

    // Puts order, names and quantities in one string, such as "Papier=20 Stylo=10", so a single
    // comparison covers the whole list.
    static QString names(const MovementEditorPage *page)
    {
        QStringList texts;
        for (const MovementProduct &p : page->products())
            texts.append(p.name + u'=' + QString::number(p.available));
        return texts.join(u' ');
    }

    // Picks the first suggestion for the text, as a user would from the keyboard. A failed ASSERT
    // in here leaves only this helper, and the calling test goes on.
    static void choose(const QString &pickerKey, const QString &text)
    {
        typeInto(pickerKey, text);
        auto *picker = find<SearchPicker>(pickerKey);
        ASSERT_NE(picker, nullptr);
        ASSERT_FALSE(picker->suggestions().isEmpty()) << text.toStdString();
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Return);
    }

    qint64 lot = 0;
};

TEST_F(MovementEditorPageTest, WriteOffProvenanceReloadsTheProductList)
{
    MovementEditorPage *page = open(2);
    EXPECT_EQ(names(page), QStringLiteral("Ordinateur=2 Papier=20 Stylo=10"));
    choose(QStringLiteral("mvt_produit"), QStringLiteral("styl"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mvt_produit"))->text(), QStringLiteral("STY - Stylo"));

    auto *provenance = find<QComboBox>(QStringLiteral("mvt_provenance"));
    ASSERT_NE(provenance, nullptr);
    EXPECT_EQ(provenance->itemText(0), QStringLiteral("Magasin"));
    EXPECT_EQ(provenance->itemText(1), QStringLiteral("Caisse - Finances"));
    provenance->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user,
    // so the test emits it itself.
    Q_EMIT provenance->activated(1);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mvt_produit"))->text(), QString()); // selection dropped
    // Products the office does not hold stay listed with 0 for a write-off, while the return page
    // leaves them out.
    ASSERT_TRUE(waitFor([page] { return names(page) == u"Ordinateur=0 Papier=0 Stylo=4"; })) << names(page).toStdString();

    // A line from the office and one from the store stay two lines.
    choose(QStringLiteral("mvt_produit"), QStringLiteral("stylo"));
    click(QStringLiteral("mvt_ajouter"));
    provenance->setCurrentIndex(0);
    Q_EMIT provenance->activated(0);
    // The new line takes its available quantity from the loaded list, so the store's figures must
    // be back before the product is chosen.
    ASSERT_TRUE(waitFor([page] { return names(page).endsWith(u"Stylo=10"); }));
    choose(QStringLiteral("mvt_produit"), QStringLiteral("stylo"));
    click(QStringLiteral("mvt_ajouter"));
    // The product is the same on both lines; the provenance alone keeps them from merging. Each
    // also keeps the quantity available at its own place.
    ASSERT_EQ(page->lineRows().size(), 2);
    EXPECT_EQ(page->lineRows()[0].line.officeId, 1);
    EXPECT_EQ(page->lineRows()[0].available, 4);
    // The store is expressed by having no office id, though the line still has a label to show.
    EXPECT_FALSE(page->lineRows()[1].line.officeId);
    EXPECT_EQ(page->lineRows()[1].line.officeLabel, QStringLiteral("Magasin"));
    auto *table = find<QTableView>(QStringLiteral("tableau_vue"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("Caisse - Finances"));
}

TEST_F(MovementEditorPageTest, WriteOffFromTheStoreMayNameALot)
{
    MovementEditorPage *page = open(2);
    auto *lots = find<QComboBox>(QStringLiteral("mvt_lot"));
    EXPECT_EQ(lots, nullptr); // no product chosen yet
    choose(QStringLiteral("mvt_produit"), QStringLiteral("papi"));
    // The box appears only after the product is chosen and is filled later, so it is looked up
    // again at each try. Two entries are expected: the one lot comes at index 1, after the default
    // entry.
    ASSERT_TRUE(waitFor([] { return find<QComboBox>(QStringLiteral("mvt_lot"))
                                    && find<QComboBox>(QStringLiteral("mvt_lot"))->count() == 2; }));
    lots = find<QComboBox>(QStringLiteral("mvt_lot"));
    EXPECT_TRUE(lots->itemText(1).contains(QStringLiteral("BA-00001")));
    lots->setCurrentIndex(1);
    Q_EMIT lots->activated(1);
    click(QStringLiteral("mvt_ajouter"));
    ASSERT_EQ(page->lineRows().size(), 1);
    EXPECT_EQ(page->lineRows()[0].line.lotId, lot);
    // The next line starts without a lot.
    choose(QStringLiteral("mvt_produit"), QStringLiteral("papi"));
    click(QStringLiteral("mvt_ajouter"));
    // Again the same product from the same place, yet two lines: the lot also counts when deciding
    // whether lines merge.
    ASSERT_EQ(page->lineRows().size(), 2);
    EXPECT_FALSE(page->lineRows()[1].line.lotId);
}

TEST_F(MovementEditorPageTest, ReturnListsWhatTheChosenOfficeHolds)
{
    MovementEditorPage *page = open(1);
    // Nothing can be returned before an office is known, so the list starts empty.
    EXPECT_TRUE(page->products().isEmpty());
    choose(QStringLiteral("mvt_bureau"), QStringLiteral("caisse"));
    ASSERT_TRUE(waitFor([page] { return names(page) == u"Stylo=4"; })) << names(page).toStdString();
}

TEST_F(MovementEditorPageTest, OfficeTypedInFullIsAcceptedAndAPartialOneRefused)
{
    MovementEditorPage *page = open(0);
    // SetUp used DCH-00001, so the next number is proposed.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mvt_num"))->text(), QStringLiteral("DCH-00002"));
    // The exact code adds one unit whatever the quantity field holds; twice
    // gives one line of 2.
    typeInto(QStringLiteral("mvt_quantite"), QStringLiteral("5"));
    for (int i = 0; i < 2; ++i) {
        // The code is stored as STY, so blanks around it and the case of the letters are ignored.
        // Two entries give 1 + 1 = 2, not 5 + 5 = 10.
        typeInto(QStringLiteral("mvt_produit"), QStringLiteral(" sty "));
        QTest::keyClick(find(QStringLiteral("mvt_produit")), Qt::Key_Return);
    }
    ASSERT_EQ(page->lineRows().size(), 1);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mvt_ligne_quantite_0"))->text(), QStringLiteral("2"));
    // The quantity is typed with a decimal comma and must be stored as 2.5, as the row checked
    // below shows.
    typeInto(QStringLiteral("mvt_ligne_quantite_0"), QStringLiteral("2,5"));

    // This text would find the office as a suggestion, but none is picked, and on saving it is not
    // the full label.
    typeInto(QStringLiteral("mvt_bureau"), QStringLiteral("caisse - fin"));
    click(QStringLiteral("mvt_valider"));
    ASSERT_TRUE(waitFor([page] { return !page->isBusy(); }));
    EXPECT_EQ(currentMessage(), QStringLiteral("Choisissez un bureau de la liste."));

    // The full label counts as a choice even when typed in another case.
    typeInto(QStringLiteral("mvt_bureau"), QStringLiteral("CAISSE - FINANCES"));
    click(QStringLiteral("mvt_valider"));
    ASSERT_TRUE(waitFor([] { return currentMessage() == u"Bon enregistré."; })) << currentMessage().toStdString();
    EXPECT_EQ(rowsOf(u"decharges_details").back(), "2|2|1|2.5");
    EXPECT_EQ(sync([](AppDatabase &db) { return *db.queryScalar(u"SELECT id_bureau FROM decharges WHERE id = 2"); }),
              QStringLiteral("1"));
}

TEST_F(MovementEditorPageTest, ExpiryAlertOpensAWriteOffOfThatLot)
{
    const QVariantMap argument{{QStringLiteral("produit"), 2}, {QStringLiteral("quantite"), 20.0},
                               {QStringLiteral("lot"), lot}};
    MovementEditorPage *page = open(2, argument);
    // The argument gives no reason for the write-off; the page sets it to expiry by itself when
    // opened this way.
    EXPECT_EQ(page->motif(), QStringLiteral("peremption"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("mvt_motif_reforme"))->currentText(), QStringLiteral("Péremption"));
    // The line is there without any click on the add button, and its quantity of 20 is taken from
    // the argument.
    ASSERT_EQ(page->lineRows().size(), 1);
    EXPECT_EQ(page->lineRows()[0].line.lotId, lot);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mvt_ligne_quantite_0"))->text(), QStringLiteral("20"));
    auto *table = find<QTableView>(QStringLiteral("tableau_vue"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("Magasin  (lot)"));

    click(QStringLiteral("mvt_valider"));
    ASSERT_TRUE(waitFor([] { return currentMessage() == u"Bon enregistré."; })) << currentMessage().toStdString();
    EXPECT_EQ(rowsOf(u"reformes_details"),
              (std::vector<std::string>{"1|1|2|20.0|<null>|" + std::to_string(lot)}));
}

TEST_F(MovementEditorPageTest, LeavingWithUnsavedLinesAsksFirst)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The question on leaving is raised by navigation, so the page is opened by route inside an
    // AppRoot rather than shown alone.
    auto *root = new AppRoot(holder);
    layout->addWidget(root);
    show(holder);
    navigateTo(root, QStringLiteral("/bon_reforme"),
               QVariantMap{{QStringLiteral("produit"), 2}, {QStringLiteral("quantite"), 20.0},
                           {QStringLiteral("lot"), lot}});
    ASSERT_TRUE(waitForWidget(QStringLiteral("mvt_valider")));
    auto *page = root->findChild<MovementEditorPage *>();
    // Waiting for the line matters as much as for the loading: without an unsaved line there would
    // be nothing to ask about.
    ASSERT_TRUE(waitFor([page] { return !page->isLoading() && page->lineRows().size() == 1; }));

    navigateTo(root, QStringLiteral("/home"));
    ASSERT_TRUE(waitForWidget(QStringLiteral("mvt_quitter_confirmer")));
    // The route must not change while the question is open, nor after it is cancelled, and the
    // line must survive.
    EXPECT_EQ(currentRoute(), u"/bon_reforme");
    click(QStringLiteral("annuler_suppression"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral("mvt_quitter_confirmer")));
    EXPECT_EQ(currentRoute(), u"/bon_reforme");
    EXPECT_EQ(page->lineRows().size(), 1);

    // Saved: the detail opens without a question.
    click(QStringLiteral("mvt_valider"));
    // Saving moves on to the voucher's detail page. That is navigation too, but the lines are
    // stored by then, so no question may appear.
    ASSERT_TRUE(waitFor([] { return currentRoute() == u"/historique_reforme_detail"; }));
    EXPECT_EQ(find(QStringLiteral("mvt_quitter_confirmer")), nullptr);
}

} // namespace

// Pictures of the editor of each kind, filled in, in French and in Arabic,
// written when INVENTAIRE_SCREENSHOTS names a folder (skipped otherwise).
TEST_F(MovementEditorPageTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    const auto save = [&dir](QWidget *w, const QString &name) {
        // Gives pending layout and painting time to finish, otherwise the picture could show the
        // previous state.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
    };
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        // The language is shared by the whole process. It is set back to French at the end because
        // other tests compare French messages.
        AppState::instance().setCurrentLanguage(lang);
        for (int width : {1280, 1000}) {
            // Added to each file name, for example "_fr_1280", so that the pictures of the
            // languages and widths do not overwrite one another.
            const QString suffix = QStringLiteral("_%1_%2").arg(lang).arg(width);
            for (int kind = 0; kind < 3; ++kind) {
                auto *holder = new QWidget;
                auto *layout = new QVBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *root = new AppRoot(holder);
                layout->addWidget(root);
                show(holder, QSize(width, 760));
                // Only the write-off can be opened with a line already filled in; the other kinds
                // start empty.
                const QVariant argument = kind == 2 ? QVariant(QVariantMap{{QStringLiteral("produit"), 2},
                                                                           {QStringLiteral("quantite"), 20.0},
                                                                           {QStringLiteral("lot"), lot}})
                                                    : QVariant();
                navigateTo(root, QStringLiteral("/") + movementKinds()[kind].voucherPage.toString(), argument);
                ASSERT_TRUE(waitForWidget(QStringLiteral("mvt_valider")));
                auto *page = root->findChild<MovementEditorPage *>();
                ASSERT_TRUE(waitFor([page] { return !page->isLoading(); }));
                // A return lists no products until its office is chosen, and the steps below need
                // at least one to suggest.
                if (kind != 2) {
                    choose(QStringLiteral("mvt_bureau"), QStringLiteral("caisse"));
                    ASSERT_TRUE(waitFor([page] { return !page->products().isEmpty(); }));
                }
                if (kind == 2 && width == 1280) {
                    choose(QStringLiteral("mvt_produit"), QStringLiteral("papi"));
                    waitFor([] { return find<QComboBox>(QStringLiteral("mvt_lot"))
                                        && find<QComboBox>(QStringLiteral("mvt_lot"))->count() == 2; });
                    find<QComboBox>(QStringLiteral("mvt_lot"))->setCurrentIndex(1);
                    save(window(), QStringLiteral("mouvement_reforme_lot") + suffix);
                }
                typeInto(QStringLiteral("mvt_produit"), QStringLiteral("s"));
                find<SearchPicker>(QStringLiteral("mvt_produit"))->showList();
                const QString name = QString::fromLatin1("mouvement_") + movementKinds()[kind].kind.toString();
                if (width == 1280) {
                    QPixmap picture = window()->grab();
                    {
                        // The suggestion list is a window of its own and is missing from the grab
                        // of the main window, so it is drawn on top, shifted by the difference
                        // between the two screen positions. The inner block ends the painter
                        // before the picture is saved.
                        QPainter p(&picture);
                        QWidget *popup = find<SearchPicker>(QStringLiteral("mvt_produit"))->listView()->window();
                        if (popup->isVisible())
                            p.drawPixmap(popup->mapToGlobal(QPoint()) - window()->mapToGlobal(QPoint()), popup->grab());
                    }
                    picture.save(QDir(dir).filePath(name + QStringLiteral("_suggestions") + suffix + QStringLiteral(".png")));
                }
                // Down and Return take the first suggestion, which gives the line added below a
                // product.
                QTest::keyClick(find(QStringLiteral("mvt_produit")), Qt::Key_Down);
                QTest::keyClick(find(QStringLiteral("mvt_produit")), Qt::Key_Return);
                typeInto(QStringLiteral("mvt_quantite"), QStringLiteral("2,5"));
                click(QStringLiteral("mvt_ajouter"));
                // Gives one picture per kind, language and width, such as
                // mouvement_retour_ar_1000.png.
                save(window(), name + suffix);
            }
        }
    }
    AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
}
