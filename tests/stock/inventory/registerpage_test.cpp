// The register and the unit detail on a copy of the small data set: the
// search by the translated state, the serial-number form, the detail of a
// unit handed over then opened from the register, a unit that no longer
// exists, and pictures on request.

#include "support/smallsetpagetest.h"
#include "support/rootwindow.h"
#include "support/scopedclock.h"
#include "support/smalldataset.h"
#include "support/testsupport.h"
#include "support/typing.h"

#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/entitylistpage.h"
#include "core/appstate.h"
#include "core/session.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/inventory/itemdetailpage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Drives the register and the unit detail in a real window, clicking and typing as a user would.
// SetUp prepares the data through sync before any page reads it, and keeps in handedOver the id of
// the unit that several tests look for. The pages load asynchronously, so openRegister and
// waitForDetail run the event loop until loading has ended, and the tests read cells and labels
// after that. A session must be started before navigating, because the pages are opened under its
// rights.
class RegisterPageTest : public invtest::SmallSetPageTest
{
protected:
    void SetUp() override
    {
        SmallSetPageTest::SetUp();
        // The newest unit goes to an office of its own: "B2 - Finances".
        handedOver = sync([](AppDatabase &db) {
            // The highest id is the newest unit, which the register lists first. The tests rely on
            // this when they read row 0.
            const qint64 item = db.queryScalar(u"SELECT MAX(id) FROM inventaire")->toLongLong();
            // Clearing any earlier history makes the hand-over below the unit's sole movement, so
            // its detail page must show exactly one history row.
            db.execute(u"DELETE FROM inventaire_etat WHERE id_inventaire = :i", {{QStringLiteral("i"), item}});
            const qint64 service =
                db.execute(u"INSERT INTO services (nom) VALUES ('Finances')").lastInsertId;
            const qint64 office = db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (:s, 'B2')",
                                             {{QStringLiteral("s"), service}})
                                      .lastInsertId;
            // The voucher is dated the day before the fixed clock, 30 November against 1 December
            // 2026.
            const qint64 voucher =
                db.execute(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) "
                           u"VALUES ('DCH-T-1', '2026-11-30 10:00:00', :b)",
                           {{QStringLiteral("b"), office}})
                    .lastInsertId;
            // The state row carries the voucher's id. Through it the register reaches the office,
            // and the history reaches the voucher's number and date.
            db.execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (:i, 'decharge', :v)",
                       {{QStringLiteral("i"), item}, {QStringLiteral("v"), voucher}});
            return item;
        });
    }

    // Returns null when the list page is not found, so callers must assert on the result before
    // using it.
    EntityListPage *openRegister(const Session &session)
    {
        startSession(false, session.rights, *session.userId, session.rank, session.username);
        shown.open(QSize(1280, 760));
        navigateTo(shown.root(), QStringLiteral("/registre_inventaire"));
        auto *list = shown.page()->findChild<EntityListPage *>();
        // A googletest ASSERT returns without a value and cannot be used in a function that
        // returns a pointer, hence an EXPECT followed by a null check.
        EXPECT_TRUE(list);
        if (list)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }, 20000));
        return list;
    }

    // Waits twice: first for the page to exist, then for its data to arrive. It returns null if
    // the page never appears.
    ItemDetailPage *waitForDetail()
    {
        ItemDetailPage *page = nullptr;
        // The condition assigns page at each poll, so once the wait succeeds the pointer is
        // already set.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (page = shown.page()->findChild<ItemDetailPage *>()) != nullptr; },
                                    10000));
        if (page)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 10000));
        return page;
    }

    // As a member, the clock is fixed before SetUp runs and stays so for the whole test, so
    // neither the data nor the pages depend on the day the test is run.
    invtest::ScopedClock clock{QDate(2026, 12, 1), QTime(9, 0)};
    qint64 handedOver = 0;
};

TEST_F(RegisterPageTest, SearchFindsTheTranslatedStateAndTheDetailShowsTheOffice)
{
    EntityListPage *list = openRegister(invtest::adminSession());
    ASSERT_TRUE(list);
    // The expected count comes straight from the database, which shows that the list holds the
    // whole register and not just a first part of it.
    const int units = sync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM inventaire")->toInt(); });
    EXPECT_EQ(list->table()->visibleRowCount(), units);
    EXPECT_EQ(list->table()->cellText(0, 0), QString::number(handedOver)); // newest first
    EXPECT_EQ(list->table()->cellText(0, 4), QStringLiteral("Dans un bureau"));
    EXPECT_EQ(list->table()->cellText(0, 5), QStringLiteral("B2 - Finances"));

    // French: "dans un" keeps exactly the units in an office.
    auto *search = shown.find<QLineEdit>(QStringLiteral("gestion_recherche"));
    invtest::typeInto(search, QStringLiteral("dans un"));
    // Without this check an empty result would let the loop below pass without comparing anything.
    ASSERT_GT(list->table()->visibleRowCount(), 0);
    for (int r = 0; r < list->table()->visibleRowCount(); ++r)
        EXPECT_EQ(list->table()->cellText(r, 4), QStringLiteral("Dans un bureau"));
    // SetUp created this office for a single unit, so part of its name, in lower case, must leave
    // one row.
    invtest::typeInto(search, QStringLiteral("b2 - fin"));
    EXPECT_EQ(list->table()->visibleRowCount(), 1);

    // The eye button opens the unit on top of the register.
    shown.find<QPushButton>(QStringLiteral("details_") + QString::number(handedOver))->click();
    ItemDetailPage *detail = waitForDetail();
    ASSERT_TRUE(detail);
    // The register counts for one and the detail opened over it for the second.
    EXPECT_EQ(historyDepth(), 2);
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("inv_etat"))->text(), QStringLiteral("Dans un bureau : B2 - Finances"));
    ASSERT_EQ(detail->history()->visibleRowCount(), 1);
    EXPECT_EQ(detail->history()->cellText(0, 0), QStringLiteral("Décharge"));
    // The voucher number and the date are expected in the form isolateLtr gives them, while the
    // state and the office are compared as bare text.
    EXPECT_EQ(detail->history()->cellText(0, 1), isolateLtr(QStringLiteral("DCH-T-1")));
    EXPECT_EQ(detail->history()->cellText(0, 2), isolateLtr(QStringLiteral("30/11/2026 10:00")));
    EXPECT_EQ(detail->history()->cellText(0, 3), QStringLiteral("B2 - Finances"));
}

TEST_F(RegisterPageTest, AScannedLabelOpensItsItem)
{
    EntityListPage *list = openRegister(invtest::adminSession());
    ASSERT_TRUE(list);
    // Row 0 is the unit handed over in SetUp, which is why the detail opened by its label must
    // show "B2 - Finances" at the end.
    const QString label = list->row(0)[u"libelle"];
    auto *search = shown.find<QLineEdit>(QStringLiteral("gestion_recherche"));
    // A partial label and Enter stay on the register.
    invtest::typeInto(search, label.left(label.size() - 1));
    QTest::keyClick(search, Qt::Key_Return);
    // Lets pending events run first, so that a page opened by mistake would show in the depth
    // checked next.
    QCoreApplication::processEvents();
    EXPECT_EQ(historyDepth(), 1);
    // A hand scanner types the whole label, then Enter.
    invtest::typeInto(search, QStringLiteral("  ") + label.toLower() + QStringLiteral(" "));
    QTest::keyClick(search, Qt::Key_Return);
    ItemDetailPage *detail = waitForDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(historyDepth(), 2);
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("inv_etat"))->text(), QStringLiteral("Dans un bureau : B2 - Finances"));
}

TEST_F(RegisterPageTest, LabelsOfTheTickedItemsOrOfTheWholeView)
{
    EntityListPage *list = openRegister(invtest::adminSession());
    ASSERT_TRUE(list);
    // The grid dialog is a window of its own.
    const auto inDialog = [](const QString &name) -> QWidget * {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // A closed dialog can live on hidden until it is deleted. Asking for a visible one
            // makes the lookup return null as soon as the dialog is closed.
            if (top->isVisible() && top->objectName() == u"dialogue_etiquettes")
                return top->findChild<QWidget *>(name);
        }
        return nullptr;
    };
    // Opens the label dialog, reads its count line, cancels it and returns the text, so it can be
    // called again for another selection.
    const auto labelCount = [&]() {
        shown.find<QPushButton>(QStringLiteral("etiquettes"))->click();
        QLabel *count = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (count = qobject_cast<QLabel *>(inDialog(QStringLiteral("etiquettes_nombre")))) != nullptr; },
            10000));
        // The text is copied before the dialog is cancelled, since the label may be destroyed with
        // it. If no dialog came up, the empty text makes the caller's comparison fail without a
        // null dereference.
        const QString text = count ? count->text() : QString();
        if (auto *cancel = qobject_cast<QPushButton *>(inDialog(QStringLiteral("etiquettes_annuler"))))
            cancel->click();
        // Waits until the dialog is gone, otherwise the next call could read the count of the
        // previous one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return inDialog(QStringLiteral("etiquettes_nombre")) == nullptr; }, 10000));
        return text;
    };
    // Nothing ticked: every item the search keeps.
    invtest::typeInto(shown.find<QLineEdit>(QStringLiteral("gestion_recherche")), QStringLiteral("en magasin"));
    const int inView = list->table()->visibleRowCount();
    // Rows 0 and 2 are ticked below, so at least three are needed. It also keeps the count of the
    // whole view different from the 2 expected for the ticked rows.
    ASSERT_GT(inView, 2);
    EXPECT_EQ(labelCount(), QStringLiteral("Étiquettes à imprimer : ") + QString::number(inView));
    // Two rows ticked: just those.
    QTableView *view = list->table()->view();
    // Select adds to the selection without clearing it, so this row stays ticked when the next one
    // is. The search is still in force, and the indexes are those of the filtered view.
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(labelCount(), QStringLiteral("Étiquettes à imprimer : 2"));
}

TEST_F(RegisterPageTest, SerialNumberFormStoresTheTrimmedText)
{
    EntityListPage *list = openRegister(invtest::adminSession());
    ASSERT_TRUE(list);
    // The id is read from the table because the edit button carries it in its object name.
    const QString id = list->table()->cellText(1, 0);
    shown.find<QPushButton>(QStringLiteral("modifier_") + id)->click();
    EntityFormDialog *dialog = nullptr;
    // This dialog is looked for under the root widget, unlike the label dialog, which is a
    // separate top-level window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = shown.root()->findChild<EntityFormDialog *>()) != nullptr; },
                                10000));
    dialog->findChild<QLineEdit *>(QStringLiteral("champ_sn"))->setText(QStringLiteral("  SN-77  "));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("gestion_enregistrer")), Qt::LeftButton);
    // Saving is asynchronous. The success message tells that the write is done, so the database
    // must not be read before it appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentMessage() == trIn(u"fr", u"ok_modifie"); }, 10000));
    // Reads the stored value itself, since the page could show a trimmed text without having saved
    // one.
    EXPECT_EQ(sync([id](AppDatabase &db) {
                  return db.queryScalar(u"SELECT sn FROM inventaire WHERE id = :id", {{QStringLiteral("id"), id}});
              }),
              QStringLiteral("SN-77"));
}

TEST_F(RegisterPageTest, AMissingUnitIsSaidInRed)
{
    // The rights list is empty: the administrator's rank is enough to open the page.
    startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    shown.open(QSize(1280, 760));
    navigateTo(shown.root(), QStringLiteral("/inventaire_detail"), qint64(99999999));
    // Loading must come to an end for a missing unit too, otherwise this wait would time out.
    ASSERT_TRUE(waitForDetail());
    auto *missing = shown.find<QLabel>(QStringLiteral("introuvable"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->text(), trIn(u"fr", u"err_introuvable"));
}

TEST_F(RegisterPageTest, Screenshots)
{
    // The pictures are for a person to look at and nothing compares them, so without a folder the
    // test is skipped rather than failed.
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    // A unit from a purchase, for the origin line and the voucher button.
    const qint64 bought = sync([](AppDatabase &db) {
        return db.queryScalar(u"SELECT MAX(id) FROM inventaire WHERE id_achats_details IS NOT NULL")->toLongLong();
    });
    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        // The language is set before the register is opened, so that the page is built in it.
        AppState::instance().setCurrentLanguage(language);
        EntityListPage *list = openRegister(invtest::adminSession());
        ASSERT_TRUE(list);
        // Gives the window a moment to lay itself out and paint before it is captured.
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/registre_inventaire_%2.png").arg(folder, language));
        // Searched by the translated state.
        auto *search = shown.find<QLineEdit>(QStringLiteral("gestion_recherche"));
        // The term is the state's own wording in the current language, so the search finds the
        // units in an office in French and in Arabic alike.
        invtest::typeInto(search, trIn(language, u"etat_decharge"));
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/registre_recherche_%2.png").arg(folder, language));
        // Clears the search so that rows 1 and 3 below are taken from the full register and not
        // from the filtered one.
        invtest::typeInto(search, QString());
        // Two rows ticked for their labels.
        QTableView *view = list->table()->view();
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/registre_selection_%2.png").arg(folder, language));
        openRoute(shown.root(), QStringLiteral("/inventaire_detail"), handedOver);
        ASSERT_TRUE(waitForDetail());
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/inventaire_detail_%2.png").arg(folder, language));
        navigateTo(shown.root(), QStringLiteral("/inventaire_detail"), bought);
        ASSERT_TRUE(waitForDetail());
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/inventaire_detail_achat_%2.png").arg(folder, language));
        // Closes this round and prepares a new one, so the second language does not start from the
        // pages and the session of the first. The framework calls TearDown once more after the
        // test, which pairs with the last SetUp.
        TearDown();
        SetUp();
    }
}

} // namespace
