// Pictures of the reference, users and rights screens, and of the search
// picker and the date pick, in French and in Arabic, written when
// INVENTAIRE_SCREENSHOTS names a folder (skipped otherwise), to look at
// them.

#include "support/pagetesting.h"

#include "accounts/rights.h"
#include "accounts/users.h"
#include "common/datetimepick.h"
#include "common/periodselector.h"
#include "common/searchpicker.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "shell/approot.h"
#include "frame/navigation.h"
#include "reference/categories.h"
#include "reference/establishment.h"
#include "reference/offices.h"
#include "reference/services.h"
#include "reference/suppliers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPainter>

using namespace inv;
using invtest::form;

namespace {

// Writes PNG pictures of widgets for a person to look at; little is asserted beyond the files
// being saved and the picker and date dialogs opening. The fixture fills the database, puts an
// AppRoot in a window of a given width, moves it to a route and grabs a widget into the folder
// held in `dir`. A test must therefore set `dir` before `save`, and call `openRoot` before `go`.
// One test walks the application's routes for each language and width, the other builds a small
// page by hand around a search picker and then opens the date and time dialogs. Dialogs are closed
// by cancelling or rejecting, so the seeded data stays the same from one pass to the next.
class ScreensScreenshots : public invtest::PageTest
{
protected:
    // The order of the inserts matters, because later code names rows by id: the offices point at
    // services, and the tests press buttons such as `modifier_1` and `supprimer_2`.
    void seed()
    {
        sync([](AppDatabase &db) {
            saveEstablishment(db, form({{u"nom", u"Lycée Ibn Khaldoun"}, {u"tutel", u"Ministère de l'Éducation"},
                                        {u"adresse", u"12 boulevard de la Soummam, Oran"}, {u"lieu", u"Oran"}}));
            for (const auto &[nom, code] : {std::pair{u"Mobilier de bureau", u"MOB"}, {u"Matériel informatique", u"INF"},
                                            {u"Fournitures", u"FRN"}, {u"Produits d'entretien", u"ENT"}})
                insertCategory(db, form({{u"nom", nom}, {u"code", code}}));
            for (QStringView nom : {u"Scolarité", u"Comptabilité", u"Direction"})
                insertService(db, form({{u"nom", nom}}));
            // With ids given in insertion order, service 3 is "Direction" and service 1 is
            // "Scolarité"; reordering the service list would attach the offices elsewhere.
            insertOffice(db, form({{u"bureau", u"Bureau du directeur"}, {u"id_service", u"3"}}));
            insertOffice(db, form({{u"bureau", u"Bureau 1"}, {u"id_service", u"1"}}));
            insertSupplier(db, form({{u"nom", u"SARL Bureautique Plus"}, {u"adresse", u"Oran"}, {u"telephone", u"0555 12 34 56"}}));
            createUser(db, QStringLiteral("agent"), QStringLiteral("1234"), QStringLiteral("user"), true);
            createUser(db, QStringLiteral("magasinier"), QStringLiteral("1234"), QStringLiteral("user"), false);
            // User 2 gets a preset here so that the rights page opened later with argument 2 has a
            // mix to show.
            saveRights(db, 2, presetRights(RightsPreset::Consultation));
        });
    }
    // Each call builds a new window and points `root` at the new AppRoot, so `go` acts on the
    // latest one. The height is fixed at 760 and only the width varies.
    void openRoot(int width)
    {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        // Without margins the root fills the holder, so the picture has exactly the requested
        // width.
        layout->setContentsMargins(0, 0, 0, 0);
        root = new AppRoot(holder);
        layout->addWidget(root);
        show(holder, QSize(width, 760));
    }
    void go(const QString &route, const QVariant &argument = {})
    {
        navigateTo(root, route, argument);
        // Wait for the page's reading, then for its layout and painting.
        QTest::qWait(0);
        // The pages share no single marker, so any one of three object names counts as loaded. The
        // result is not used: when none appears within the limit, the picture is taken of whatever
        // is there.
        waitFor([] { return find(QStringLiteral("tableau_vue")) || find(QStringLiteral("voir_categories"))
                            || find(QStringLiteral("etab_details")); },
                3000);
        QTest::qWait(50);
    }
    void save(QWidget *w, const QString &name)
    {
        // Pending layout and show events are delivered first, so that the grab does not catch an
        // earlier state.
        QCoreApplication::processEvents();
        // A grab covers the widget and its children but not other top-level windows, which is why
        // open drop-downs are painted in separately by the tests. A failed write is reported with
        // the picture's name and the run goes on.
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
    }
    // Waits before the lookup, as a dialog may appear only after events have run.
    QDialog *dialogNamed(const QString &name)
    {
        waitForWidget(name);
        return find<QDialog>(name);
    }

    QString dir;
    // Set by `openRoot`; null until then.
    AppRoot *root = nullptr;
};

// At 1280 a language gives 14 pictures, at 900 just the categories page, so a full run writes 2 ×
// 15 = 30 files.
TEST_F(ScreensScreenshots, ReferenceUsersAndRights)
{
    dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    // Creates missing parent folders too; saving a picture would not create them.
    QDir().mkpath(dir);
    seed();
    login(invtest::adminSession());
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        // Set before the root is built, so that the page is created in this language.
        AppState::instance().setCurrentLanguage(lang);
        for (int width : {1280, 900}) {
            // For French at 1280 this gives "_fr_1280", hence "categories_fr_1280.png".
            const QString suffix = QStringLiteral("_%1_%2").arg(lang).arg(width);
            openRoot(width);
            go(QStringLiteral("/categories"));
            save(window(), QStringLiteral("categories") + suffix);
            if (width != 1280)
                continue;
            click(QStringLiteral("supprimer_2"));
            save(dialogNamed(QStringLiteral("dialogue_confirmation")), QStringLiteral("confirmation") + suffix);
            // Cancelled rather than confirmed: the category must still be there for the Arabic
            // pass.
            click(QStringLiteral("annuler_suppression"));
            // Dialogs are found by object name, so the old one has to be gone before the next step
            // looks for widgets.
            waitUntilGone(QStringLiteral("dialogue_confirmation"));

            go(QStringLiteral("/bureaux"));
            save(window(), QStringLiteral("bureaux") + suffix);
            click(QStringLiteral("modifier_1"));
            // This local hides the `form` helper imported at the top, which is not needed in this
            // block.
            QDialog *form = dialogNamed(QStringLiteral("dialogue_formulaire"));
            save(form, QStringLiteral("bureaux_formulaire") + suffix);
            auto *combo = find<QComboBox>(QStringLiteral("champ_id_service"));
            combo->showPopup();
            QTest::qWait(50);
            // The form with its open drop-down drawn over it.
            QPixmap picture = form->grab();
            {
                // The inner block ends the painter before the pixmap is saved; painting must be
                // finished by then.
                QPainter p(&picture);
                // The view sits inside a popup window of its own, and it is that window, frame
                // included, that gets drawn.
                QWidget *popup = combo->view()->window();
                // Both origins are taken in screen coordinates and subtracted, giving the popup's
                // place inside the form: a popup at (340, 420) over a form at (300, 200) is drawn
                // at (40, 220).
                p.drawPixmap(popup->mapToGlobal(QPoint()) - form->mapToGlobal(QPoint()), popup->grab());
            }
            picture.save(QDir(dir).filePath(QStringLiteral("bureaux_liste") + suffix + QStringLiteral(".png")));
            // An open popup takes the mouse, so it is closed before the form's cancel button is
            // clicked.
            combo->hidePopup();
            click(QStringLiteral("gestion_annuler"));
            waitUntilGone(QStringLiteral("dialogue_formulaire"));

            go(QStringLiteral("/fournisseurs"));
            save(window(), QStringLiteral("fournisseurs") + suffix);
            go(QStringLiteral("/services"));
            save(window(), QStringLiteral("services") + suffix);
            go(QStringLiteral("/etablissement"));
            save(window(), QStringLiteral("etablissement") + suffix);

            go(QStringLiteral("/users"));
            save(window(), QStringLiteral("users") + suffix);
            click(QStringLiteral("modifier_2"));
            save(dialogNamed(QStringLiteral("dialogue_utilisateur")), QStringLiteral("users_dialogue") + suffix);
            click(QStringLiteral("user_annuler"));
            waitUntilGone(QStringLiteral("dialogue_utilisateur"));

            // The argument is the user id: 2 has the preset saved by `seed`, and 1 gives the
            // administrator's picture below.
            go(QStringLiteral("/droits"), 2);
            save(window(), QStringLiteral("droits") + suffix);
            go(QStringLiteral("/droits"), 1);
            save(window(), QStringLiteral("droits_admin") + suffix);

            // Shown as a window of its own, outside the root. The callback can stay empty because
            // the range picker is rejected below and no period is chosen.
            PeriodSelector selector(Period{QStringLiteral("choisie"), QDate(2026, 3, 1), QDate(2026, 3, 15)}, {});
            selector.resize(700, 50);
            selector.show();
            save(&selector, QStringLiteral("periode") + suffix);
            click(QStringLiteral("periode_choisie"));
            save(dialogNamed(QStringLiteral("selecteur_dates")), QStringLiteral("periode_dates") + suffix);
            find<QDialog>(QStringLiteral("selecteur_dates"))->reject();
        }
    }
}

// Needs neither seeded data nor a login: the options come from the two lists below.
TEST_F(ScreensScreenshots, PickerAndDatePick)
{
    dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    // `codes` and `names` run in parallel: index i in both describes option i. They are declared
    // outside the loop because the picker's callbacks refer to them.
    const QStringList codes{QStringLiteral("INF-0012"), QStringLiteral("FRN-0003"), QStringLiteral("FRN-0017"),
                            QStringLiteral("MOB-0001"), QStringLiteral("FRN-0021")};
    const QStringList names{QStringLiteral("Souris sans fil"), QStringLiteral("Stylo bleu"),
                            QStringLiteral("Stylo rouge"), QStringLiteral("Bureau métallique"),
                            QStringLiteral("Ramette papier A4")};
    for (const char *language : {"fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        AppState::instance().setCurrentLanguage(lang);
        AppRoot languageRoot; // applies the language's direction, font and style
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("page_fond"));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(new QLabel(inv::tr(u"achats_produit"), page));
        SearchPickerConfig config;
        config.key = QStringLiteral("achat_produit");
        config.hintKey = QStringLiteral("achats_recherche_produit");
        // The figures grow with the index: option 0 shows 12 and 1250.5, option 4 shows 60 and
        // 6252.5.
        config.optionText = [&](int i) {
            return PickerOptionText{isolateLtr(codes[i]) + QStringLiteral("  ") + names[i],
                                    inv::tr(u"col_balance") + QStringLiteral(" : ") + formatQuantity(12.0 * (i + 1))
                                        + QStringLiteral(" pièce   ") + inv::tr(u"achats_dernier_prix")
                                        + QStringLiteral(" : ") + isolateLtr(formatAmount(1250.5 * (i + 1)))};
        };
        // The inner lambda is called on the spot and hands over one text per option, in option
        // order, since a match is reported by index. An entry reads "FRN-0003 Stylo bleu", so a
        // search can hit the code or the name.
        config.matches = SearchPicker::containing([&] {
            QStringList texts;
            for (int i = 0; i < codes.size(); ++i)
                texts.append(codes[i] + u' ' + names[i]);
            return texts;
        }());
        config.chosenText = [&](int i) { return codes[i] + QStringLiteral(" - ") + names[i]; };
        auto *picker = new SearchPicker(std::move(config), page);
        picker->setOptionCount(int(codes.size()));
        layout->addWidget(picker);
        layout->addStretch(1);
        show(page, QSize(640, 420));
        picker->setFocus();
        // The codes holding FRN are options 1, 2 and 4; the Down key then moves the highlight from
        // the first match to the second.
        typeInto(QStringLiteral("achat_produit"), QStringLiteral("frn"));
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::qWait(50);
        // Checked before the list is drawn, as a closed popup has no useful position or content.
        ASSERT_TRUE(picker->isListShown());
        // The window with the list drawn over it.
        QPixmap picture = window()->grab();
        {
            QPainter p(&picture);
            QWidget *popup = picker->listView()->window();
            p.drawPixmap(popup->mapToGlobal(QPoint()) - window()->mapToGlobal(QPoint()), popup->grab());
        }
        picture.save(QDir(dir).filePath(QStringLiteral("selecteur_recherche_") + lang + QStringLiteral(".png")));

        // The date and the time are asked in two dialogs, one after the other: accepting the
        // calendar opens the clock. Cancelling the clock ends the sequence, so the empty callback
        // is enough.
        pickDateTime(page, QDateTime(QDate(2026, 3, 5), QTime(9, 7)), [](const QString &) {});
        QDialog *calendar = dialogNamed(QStringLiteral("selecteur_date"));
        ASSERT_NE(calendar, nullptr);
        save(calendar, QStringLiteral("date_calendrier_") + lang);
        click(QStringLiteral("date_valider"));
        QDialog *clock = dialogNamed(QStringLiteral("selecteur_heure"));
        ASSERT_NE(clock, nullptr);
        save(clock, QStringLiteral("date_heure_") + lang);
        click(QStringLiteral("heure_annuler"));
        // The next language opens dialogs under the same names and must not find this one.
        waitUntilGone(QStringLiteral("selecteur_heure"));
    }
}

} // namespace
