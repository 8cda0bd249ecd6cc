// The purchase history and detail screens on a copy of the small data set:
// the list with its search and summary, the buttons each right shows, the
// detail with its lines, the deletion from the detail, a voucher that no
// longer exists, and pictures on request.

#include "support/smallsetpagetest.h"
#include "support/textfit.h"
#include "support/rootwindow.h"
#include "support/scopedclock.h"
#include "support/smalldataset.h"
#include "support/testsupport.h"
#include "support/typing.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "core/session.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/purchases/purchasedetailpage.h"
#include "stock/purchases/purchaseeditorpage.h"
#include "stock/purchases/purchasehistory.h"
#include "stock/purchases/purchasehistorypage.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Drives the purchase pages in a real window: tests read or insert rows through sync(), start a
// session, navigate by path and check widgets found by object name. Pages load after navigation,
// so openHistory() and openDetail() wait for the loading to end before the checks read the tables.
// The session starts before the window opens, and a test that changes session or language closes
// the window or tears the fixture down first. The clock is set to 1 December 2026, one day after
// the date of the vouchers inserted here.
class PurchasePagesTest : public invtest::SmallSetPageTest
{
protected:
    void login(const Session &session)
    {
        // Needs a session with a user id, which is dereferenced here. A test that logs in twice
        // closes the window and ends the session in between.
        startSession(false, session.rights, *session.userId, session.rank, session.username);
        shown.open(QSize(1280, 760));
    }

    PurchaseHistoryPage *openHistory()
    {
        navigateTo(shown.root(), QStringLiteral("/historique_achat"));
        // EXPECT is used because the ASSERT macros need a function returning void. A missing page
        // therefore comes back as null, and the caller has to stop on it before using the result.
        auto *page = shown.page()->findChild<PurchaseHistoryPage *>();
        EXPECT_TRUE(page);
        if (page)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 20000));
        return page;
    }

    PurchaseDetailPage *openDetail(qint64 id)
    {
        // The voucher id travels as the argument of the route. An id that no longer exists still
        // gives a page, which the deletion test relies on to read the message shown there.
        navigateTo(shown.root(), QStringLiteral("/historique_achat_detail"), id);
        auto *page = shown.page()->findChild<PurchaseDetailPage *>();
        EXPECT_TRUE(page);
        if (page)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 20000));
        return page;
    }

    // A new voucher of a new consumable, which nothing has used since.
    qint64 deletableVoucher()
    {
        return sync([](AppDatabase &db) {
            const qint64 product =
                db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, created_at) VALUES "
                           u"('T-PAGE', 'Chemise', (SELECT MIN(id) FROM categories), 'consommable', "
                           u"'2026-01-01 08:00:00')")
                    .lastInsertId;
            const qint64 voucher =
                db.execute(u"INSERT INTO achats (num_achat, `date`) VALUES ('BA-T-1', '2026-11-30 10:00:00')")
                    .lastInsertId;
            db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) VALUES (:a, :p, 4, 5)",
                       {{QStringLiteral("a"), voucher}, {QStringLiteral("p"), product}});
            return voucher;
        });
    }

    invtest::ScopedClock clock{QDate(2026, 12, 1), QTime(9, 0)};
};

TEST_F(PurchasePagesTest, HistoryListsSearchesAndSumsTheKeptVouchers)
{
    login(invtest::adminSession());
    PurchaseHistoryPage *page = openHistory();
    ASSERT_TRUE(page);
    const int vouchers = sync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM achats")->toInt(); });
    ASSERT_GT(vouchers, 0);
    EXPECT_EQ(page->table()->visibleRowCount(), vouchers);
    EXPECT_NE(shown.find(QStringLiteral("nouveau_bon_achat")), nullptr);

    // Search by a supplier's name in another case: the count and the total
    // follow the rows kept.
    const QString supplier = page->rows().first()[u"fournisseur"];
    // An empty name would keep every row and the search would prove nothing. The same goes for a
    // supplier who owns all the vouchers, hence the strict comparison below.
    ASSERT_FALSE(supplier.isEmpty());
    // Typed in capitals while the expected rows are filtered with the original spelling, so the
    // counts agree only if letter case is ignored.
    invtest::typeInto(shown.find<QLineEdit>(QStringLiteral("historique_recherche")), supplier.toUpper());
    const QList<int> kept = filterPurchases(page->rows(), supplier);
    EXPECT_EQ(page->table()->visibleRowCount(), kept.size());
    EXPECT_LT(kept.size(), vouchers);
    // The expected text wraps its figures with isolateLtr() just as the label does; plain numbers
    // would not compare equal.
    const QString summary = shown.find<QLabel>(QStringLiteral("achats_resume"))->text();
    EXPECT_EQ(summary, QStringLiteral("Bons : ") + isolateLtr(QString::number(kept.size())) + QStringLiteral("    Total : ")
                           + isolateLtr(formatAmount(purchasesTotal(page->rows(), kept))));
    for (int r = 0; r < page->table()->visibleRowCount(); ++r)
        EXPECT_EQ(page->table()->cellText(r, 3), supplier);

    // The details button of a row opens its voucher.
    const QString id = page->table()->cellText(0, 0);
    // Column 0 holds the voucher id, and the button's object name is details_ followed by it.
    // After the search this is the first row kept, not the first of the whole history.
    auto *details = shown.find<QPushButton>(QStringLiteral("details_") + id);
    ASSERT_NE(details, nullptr);
    details->click();
    // The detail page is looked up straight after the click, so the navigation has to happen
    // within the click; only the loading is waited for.
    auto *detail = shown.page()->findChild<PurchaseDetailPage *>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->isLoading(); }, 10000));
    EXPECT_GT(detail->lines()->visibleRowCount(), 0);
    EXPECT_NE(shown.find(QStringLiteral("achat_imprimer")), nullptr);
}

TEST_F(PurchasePagesTest, ButtonsFollowTheRights)
{
    const qint64 id = deletableVoucher();
    ASSERT_GT(id, 0);
    // With only the first flag of the right set, the voucher can be opened and has its print
    // button, while creating, changing and deleting have none.
    login(invtest::userSession({{QStringLiteral("historique_achat"), true, false}}));
    ASSERT_TRUE(openHistory());
    EXPECT_EQ(shown.find(QStringLiteral("nouveau_bon_achat")), nullptr);
    ASSERT_TRUE(openDetail(id));
    EXPECT_NE(shown.find(QStringLiteral("achat_imprimer")), nullptr);
    EXPECT_EQ(shown.find(QStringLiteral("achat_modifier")), nullptr);
    EXPECT_EQ(shown.find(QStringLiteral("achat_supprimer")), nullptr);
    shown.close();
    endSession();

    // Now both flags are set, for bon_achat as well, and the change and delete buttons appear on
    // the same voucher.
    login(invtest::userSession({{QStringLiteral("historique_achat"), true, true},
                                {QStringLiteral("bon_achat"), true, true}}));
    ASSERT_TRUE(openDetail(id));
    EXPECT_NE(shown.find(QStringLiteral("achat_modifier")), nullptr);
    EXPECT_NE(shown.find(QStringLiteral("achat_supprimer")), nullptr);
}

TEST_F(PurchasePagesTest, DeletingFromTheDetailReturnsToTheHistoryAndAMissingVoucherIsSaid)
{
    const qint64 id = deletableVoucher();
    ASSERT_GT(id, 0);
    login(invtest::adminSession());
    ASSERT_TRUE(openDetail(id));
    shown.find<QPushButton>(QStringLiteral("achat_supprimer"))->click();
    QPushButton *confirm = nullptr;
    // The lambda stores the button it finds, so the poll that ends the wait also leaves confirm
    // set for the click.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (confirm = shown.window()->findChild<QPushButton *>(QStringLiteral("confirmer_suppression")));
    }, 5000));
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.page()->findChild<PurchaseHistoryPage *>() != nullptr; }, 10000));
    EXPECT_EQ(currentMessage(), trIn(u"fr", u"achats_ok_supprime"));
    EXPECT_FALSE(sync([id](AppDatabase &db) { return db.exists(u"achats", u"id", id); }));

    // The voucher is gone: its detail says so, in red, without buttons.
    ASSERT_TRUE(openDetail(id));
    auto *missing = shown.find<QLabel>(QStringLiteral("introuvable"));
    ASSERT_NE(missing, nullptr);
    // Finding the label is not enough, as a hidden one would be found too.
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->text(), trIn(u"fr", u"err_introuvable"));
    EXPECT_FALSE(shown.visible(QStringLiteral("achat_imprimer")));
}

// Long texts of a voucher neither widen the window nor vanish: a voucher
// number of hundreds of characters on the detail (title and card) and in
// the editor, and a supplier with a long name and address on the card, in
// both languages.
TEST_F(PurchasePagesTest, LongTextsKeepTheWindowWidthAndShowOnTheCard)
{
    // 258 characters in all, with no blank at which a line could break.
    const QString number = QStringLiteral("BA-") + QString(255, u'7');
    const qint64 id = sync([number](AppDatabase &db) {
        const qint64 supplier =
            db.execute(u"INSERT INTO fournisseurs (nom, adresse, telephone, created_at) VALUES (:n, :a, "
                       u"'0555 12 34 56', '2026-01-01 08:00:00')",
                       {{QStringLiteral("n"), QStringLiteral("Société Algérienne de Distribution de Fournitures et "
                                                             "d'Équipements de Bureau et Informatiques SARL")},
                        {QStringLiteral("a"), QStringLiteral("Zone d'activités industrielles, lot n° 145, route "
                                                             "nationale 4, cité des 500 logements, Oued Smar, Alger")}})
                .lastInsertId;
        const qint64 voucher = db.execute(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) "
                                          u"VALUES (:n, '2026-11-30 10:00:00', :f)",
                                          {{QStringLiteral("n"), number}, {QStringLiteral("f"), supplier}})
                                   .lastInsertId;
        db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) "
                   u"VALUES (:a, (SELECT MIN(id) FROM produits WHERE type = 'consommable'), 4, 5)",
                   {{QStringLiteral("a"), voucher}});
        return voucher;
    });
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    for (QStringView language : {u"fr", u"ar"}) {
        SCOPED_TRACE(language.toString().toStdString());
        AppState::instance().setCurrentLanguage(language.toString());
        // Session and window are opened by hand instead of through login(), because the window is
        // 1400 wide here and not 1280. The rights list is empty and the rank is admin.
        startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
        shown.open(QSize(1400, 800));
        ASSERT_TRUE(openDetail(id));
        QTest::qWait(50);
        // A label that demands the full width of its text would push the window beyond the 1400 it
        // was opened with.
        EXPECT_EQ(shown.window()->width(), 1400);
        EXPECT_EQ(invtest::scrollingSideways(shown.page()), QStringList());
        auto *title = shown.find<QLabel>(QStringLiteral("page_titre"));
        ASSERT_TRUE(title);
        EXPECT_TRUE(invtest::isElidedWithTip(title)) << title->text().toStdString();
        EXPECT_TRUE(title->toolTip().contains(number));
        auto *value = shown.find<QLabel>(QStringLiteral("valeur_achats_numero"));
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->toolTip().contains(number));
        // Climbs from the value label to the enclosing card, known by its role property. The loop
        // ends with null at the top of the widget tree, which the assertion after it catches.
        QWidget *card = value;
        while (card && card->property("role") != QStringLiteral("carte"))
            card = card->parentWidget();
        ASSERT_TRUE(card);
        EXPECT_EQ(invtest::cutLabels(card), QStringList());
        auto *supplier = shown.find<QLabel>(QStringLiteral("valeur_achats_fournisseur"));
        // The end of the address is looked for, since shortening the text would drop it first.
        EXPECT_TRUE(supplier->text().contains(QStringLiteral("Oued Smar, Alger"))) << "the address is shortened";
        if (!dir.isEmpty())
            shown.window()->grab().save(QDir(dir).filePath(QStringLiteral("achat_textes_longs_%1.png").arg(language)));

        navigateTo(shown.root(), QStringLiteral("/bon_achat"), id);
        // The editor is looked up anew on each poll, so the wait covers both its appearance and
        // its loading.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto *editor = shown.page()->findChild<PurchaseEditorPage *>();
            return editor && !editor->isLoading();
        }, 20000));
        QTest::qWait(50);
        EXPECT_EQ(shown.window()->width(), 1400);
        if (!dir.isEmpty())
            shown.window()->grab().save(QDir(dir).filePath(QStringLiteral("achat_editeur_numero_long_%1.png").arg(language)));
        shown.close();
    }
}

TEST_F(PurchasePagesTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    // A voucher with durable units still to number.
    const qint64 id = sync([](AppDatabase &db) {
        // Takes the voucher with the highest id that has a durable line whose quantity exceeds its
        // numbers, for instance 3 units with 1 numbered. Without such a voucher the id is 0.
        return db
            .queryScalar(u"SELECT ad.id_achat FROM achats_details ad JOIN produits p ON p.id = ad.id_produit "
                         u"WHERE p.type = 'inventoree' AND ad.quantite > (SELECT COUNT(*) FROM inventaire i "
                         u"WHERE i.id_achats_details = ad.id) ORDER BY ad.id_achat DESC LIMIT 1")
            .value_or(QStringLiteral("0"))
            .toLongLong();
    });
    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        AppState::instance().setCurrentLanguage(language);
        login(invtest::adminSession());
        ASSERT_TRUE(openHistory());
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/historique_achat_%2.png").arg(folder, language));
        ASSERT_TRUE(openDetail(id));
        QTest::qWait(50);
        shown.window()->grab().save(QStringLiteral("%1/historique_achat_detail_%2.png").arg(folder, language));
        // Run by hand so that the second language starts from a fresh set-up. The loop has to end
        // on SetUp(), because the test framework calls TearDown() once more after the test. The
        // clock is a member of the test object and stays set throughout.
        TearDown();
        SetUp();
    }
}

} // namespace
