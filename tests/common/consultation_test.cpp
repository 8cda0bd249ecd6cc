// Editors and forms opened with the right to see but not to modify: the
// "consultation" banner at their top, their inputs read-only, their pickers
// offering nothing, and nothing added to a voucher by the keyboard; with
// the right to modify, none of that.

#include "support/pagetesting.h"

#include "common/searchpicker.h"
#include "core/appstate.h"
#include "core/translations.h"
#include "shell/routes.h"
#include "stock/movements/movementeditorpage.h"
#include "stock/movements/movements.h"
#include "stock/purchases/purchaseeditorpage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inv;

namespace {

class ConsultationTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        sync([](AppDatabase &db) {
            db.execute(u"INSERT INTO fournisseurs (nom, telephone, adresse, created_at) VALUES "
                       u"('ACME', '0550', 'Oran', '2025-01-01 08:00:00')");
            db.execute(u"INSERT INTO categories (nom, code) VALUES ('Fournitures', 'FRN')");
            db.execute(u"INSERT INTO services (nom) VALUES ('Finances')");
            db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'Caisse')");
            db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) "
                       u"VALUES ('STY', 'Stylo', 1, 'consommable', 14, 10, '2025-01-01 08:00:00')");
            db.execute(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES "
                       u"('BA-00001', '2025-01-05 10:00:00', 1)");
            db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) VALUES (1, 1, 10, 5)");
        });
    }
};

struct Screen
{
    const char *route;
    int argument;         // 0: none
    const char *pageKey;  // the page whose rights are given
    const char *numberKey; // the voucher number field ("" for the forms that have none)
    const char *addKey;    // the button that adds a line ("" when none)
};

const Screen kScreens[] = {
    {"/bon_achat", 0, "bon_achat", "achat_num", "achat_ajouter"},
    {"/bon_achat", 1, "historique_achat", "achat_num", "achat_ajouter"},
    {"/bon_decharge", 0, "bon_decharge", "mvt_num", "mvt_ajouter"},
    {"/bon_retour", 0, "bon_retour", "mvt_num", "mvt_ajouter"},
    {"/bon_reforme", 0, "bon_reforme", "mvt_num", "mvt_ajouter"},
    {"/etablissement", 0, "etablissement", "", ""},
    {"/categories", 0, "categories", "", ""},
    {"/inventorier", 0, "inventorier", "", ""},
};

// The visible inputs of the page, the search boxes of lists left aside.
QList<QWidget *> inputsOf(QWidget *page)
{
    QList<QWidget *> inputs;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page))
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            inputs.append(w);
    }
    return inputs;
}

bool writable(QWidget *input)
{
    if (auto *line = qobject_cast<QLineEdit *>(input))
        return input->isEnabled() && !line->isReadOnly();
    return input->isEnabled();
}

TEST_F(ConsultationTest, SeeingWithoutModifyingShowsTheBannerAndReadOnlyInputs)
{
    for (const Screen &screen : kScreens) {
        for (const bool modify : {false, true}) {
            const QString route = QString::fromUtf8(screen.route);
            SCOPED_TRACE(route.toStdString() + (screen.argument ? " (id)" : "") + (modify ? " modify" : " see"));
            // The editor of a saved purchase is reached through "/bon_achat".
            login(invtest::userSession(
                {{QStringLiteral("bon_achat"), true, false}, {QString::fromUtf8(screen.pageKey), true, modify}}));
            QWidget *page = show(buildPage(route, screen.argument ? QVariant(qint64(screen.argument)) : QVariant()));
            const QString numberKey = QString::fromUtf8(screen.numberKey);
            // Loaded: the number proposed or read, the establishment's card shown.
            if (!numberKey.isEmpty()) {
                ASSERT_TRUE(waitFor([&] {
                    auto *number = find<QLineEdit>(numberKey);
                    return number && !number->text().isEmpty();
                }));
            }
            for (int round = 0; round < 3; ++round) { // the answers of the loads
                DatabaseWorker::instance().drain();
                QCoreApplication::processEvents();
            }

            auto *banner = find<QLabel>(QStringLiteral("bandeau_consultation"));
            if (modify) {
                EXPECT_EQ(banner, nullptr);
            } else {
                ASSERT_NE(banner, nullptr);
                EXPECT_EQ(banner->text(), trIn(u"fr", u"consultation_bandeau"));
            }
            if (!numberKey.isEmpty()) {
                // No input of an editor seen only can be written, nor its
                // add button pressed.
                for (QWidget *input : inputsOf(page))
                    EXPECT_TRUE(modify || !writable(input)) << input->objectName().toStdString();
                auto *add = find<QPushButton>(QString::fromUtf8(screen.addKey));
                ASSERT_NE(add, nullptr);
                EXPECT_EQ(add->isEnabled(), modify);
                auto *number = find<QLineEdit>(numberKey);
                const QString proposed = number->text();
                number->setFocus();
                QTest::keyClick(number, Qt::Key_End);
                QTest::keyClicks(number, QStringLiteral("9"));
                EXPECT_EQ(number->text() == proposed, !modify);
            }
        }
    }
}

// The pickers of a voucher seen only offer nothing, and Enter on an exact
// code adds no line.
TEST_F(ConsultationTest, PickersOfAVoucherSeenOnlyOfferNothing)
{
    login(invtest::userSession({{QStringLiteral("bon_achat"), true, false}}));
    QWidget *frame = show(PurchaseEditorPage::create(std::nullopt));
    auto *page = frame->findChild<PurchaseEditorPage *>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([page] { return !page->isLoading(); }));
    for (const QString &key : {QStringLiteral("achat_fournisseur"), QStringLiteral("achat_produit")}) {
        auto *picker = find<SearchPicker>(key);
        ASSERT_NE(picker, nullptr);
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        QTest::keyClick(picker, Qt::Key_Down);
        EXPECT_FALSE(picker->isListShown()) << key.toStdString();
    }
    page->addByExactCode(QStringLiteral("STY"));
    QTest::keyClick(find<SearchPicker>(QStringLiteral("achat_produit")), Qt::Key_Return);
    page->addFromEntry();
    EXPECT_TRUE(page->entries().isEmpty());
}

// The voucher date of an editor seen only keeps its value: neither a click
// in the field nor its calendar icon (a button or the field's own action)
// opens the calendar.
TEST_F(ConsultationTest, VoucherDateSeenOnlyOpensNoCalendar)
{
    struct DateCase
    {
        const char *route;
        const char *pageKey;
        const char *dateKey;
    };
    const DateCase cases[] = {
        {"/bon_achat", "bon_achat", "achat_date"},
        {"/bon_decharge", "bon_decharge", "mvt_date"},
        {"/bon_reforme", "bon_reforme", "mvt_date"},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.route);
        login(invtest::userSession({{QString::fromUtf8(c.pageKey), true, false}}));
        show(buildPage(QString::fromUtf8(c.route), QVariant()));
        const QString dateKey = QString::fromUtf8(c.dateKey);
        ASSERT_TRUE(waitFor([&] {
            auto *field = find<QLineEdit>(dateKey);
            return field && !field->text().isEmpty();
        }));
        auto *field = find<QLineEdit>(dateKey);
        const QString shown = field->text();

        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        if (auto *button = field->findChild<QAbstractButton *>(dateKey + QStringLiteral("_bouton")))
            button->click(); // ignored when disabled, as a user's click would be
        for (QAction *action : field->actions())
            action->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(find(QStringLiteral("selecteur_date")), nullptr);
        EXPECT_EQ(field->text(), shown);
    }
}

// Pictures of the purchase and hand-over editors seen only, in French and
// Arabic, when INVENTAIRE_SCREENSHOTS names a folder.
TEST_F(ConsultationTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "INVENTAIRE_SCREENSHOTS not set";
    QDir().mkpath(folder);
    login(invtest::userSession({{QStringLiteral("bon_achat"), true, false}, {QStringLiteral("bon_decharge"), true, false}}));
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        AppState::instance().setCurrentLanguage(language);
        for (const QString &route : {QStringLiteral("/bon_achat"), QStringLiteral("/bon_decharge")}) {
            QWidget *page = show(buildPage(route, QVariant()), QSize(1280, 800));
            page->setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
            const QString number = route == u"/bon_achat" ? QStringLiteral("achat_num") : QStringLiteral("mvt_num");
            ASSERT_TRUE(waitFor([&] {
                auto *field = find<QLineEdit>(number);
                return field && !field->text().isEmpty();
            }));
            QTest::qWait(50);
            window()->grab().save(QStringLiteral("%1/consultation%2_%3.png").arg(folder, QString(route).replace(u'/', u'_'), language));
        }
    }
}

} // namespace
