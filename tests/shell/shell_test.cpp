// Routes, the page frame, the side menu, language switching and logout,
// driven through the application root as a user would.

#include "support/rootwindow.h"
#include "support/testsupport.h"

#include "core/appstate.h"
#include "shell/approot.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "shell/routes.h"
#include "core/session.h"
#include "core/translations.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace inv;

namespace {

// One row of the routing table test: who is logged in, what is asked for, and which page must come
// out. The page is recognised by its object name, so a redirection shows as the name of another
// page.
struct RouteCase
{
    const char *name;
    // A default Session has nobody logged in.
    Session session;
    QString route;
    // Its type counts as well as its value: detail pages want an integer, see the ArgumentKinds
    // test.
    QVariant argument;
    QString expectedPage; // objectName of the page shown
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RouteCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RouteCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each tuple is a page name, the right to see it and the right to modify it. An empty list gives a
// logged-in user without rights on any page.
Session withRights(std::initializer_list<std::tuple<QString, bool, bool>> rights)
{
    return invtest::userSession(rights);
}

// An administrator who still has to change the password, to show that this comes before even the
// widest rights.
Session forced()
{
    Session s = invtest::adminSession();
    s.mustChangePassword = true;
    return s;
}

// The session is global to the program, so it is ended after each case; otherwise the case without
// a login would inherit the user of an earlier one.
class RouteRules : public testing::TestWithParam<RouteCase>
{
protected:
    void TearDown() override { endSession(); }
};

TEST_P(RouteRules, ShowThePageTheSessionAllows)
{
    const RouteCase &c = GetParam();
    // userId is an optional that is dereferenced in the call, which is valid only with somebody
    // logged in. Without a login, no session is started and buildPage meets the ended one.
    if (c.session.loggedIn())
        startSession(c.session.mustChangePassword, c.session.rights, *c.session.userId, c.session.rank,
                     c.session.username);
    // The page is built without a parent, so the test has to delete it.
    std::unique_ptr<QWidget> page(buildPage(c.route, c.argument));
    EXPECT_EQ(page->objectName(), c.expectedPage);
}

// Pages the session may not see and unknown routes fall back to the dashboard, while a detail page
// without a usable id falls back to its list. The right to modify does not include the right to
// see: {false, true} on produits still ends on page_home. The case names become part of the test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteRules,
    testing::Values(
        RouteCase{"nobody_any_route", Session{}, QStringLiteral("/produits"), {}, QStringLiteral("page_login")},
        RouteCase{"forced_change_even_home", forced(), QStringLiteral("/home"), {}, QStringLiteral("page_profil_force")},
        RouteCase{"admin_users", invtest::adminSession(), QStringLiteral("/users"), {}, QStringLiteral("page_users")},
        RouteCase{"user_users_is_dashboard", withRights({}), QStringLiteral("/users"), {}, QStringLiteral("page_home")},
        RouteCase{"user_backup_is_dashboard", withRights({}), QStringLiteral("/sauvegarde"), {}, QStringLiteral("page_home")},
        RouteCase{"unknown_route_is_dashboard", invtest::adminSession(), QStringLiteral("/nulle_part"), {},
                  QStringLiteral("page_home")},
        RouteCase{"group_page_with_voir", withRights({{QStringLiteral("produits"), true, false}}),
                  QStringLiteral("/produits"), {}, QStringLiteral("page_produits")},
        RouteCase{"group_page_without_voir", withRights({{QStringLiteral("produits"), false, true}}),
                  QStringLiteral("/produits"), {}, QStringLiteral("page_home")},
        RouteCase{"inventorier_not_in_menu_but_reachable", withRights({{QStringLiteral("inventorier"), true, false}}),
                  QStringLiteral("/inventorier"), QVariantMap{{QStringLiteral("achat"), 3}},
                  QStringLiteral("page_inventorier")},
        RouteCase{"detail_without_id_is_parent_placeholder", invtest::adminSession(),
                  QStringLiteral("/inventaire_detail"), {}, QStringLiteral("page_registre_inventaire")},
        RouteCase{"movement_detail_without_id_is_history", invtest::adminSession(),
                  QStringLiteral("/historique_retour_detail"), QStringLiteral("12"),
                  QStringLiteral("page_historique_retour")},
        RouteCase{"always_available_for_users", withRights({}), QStringLiteral("/documentation"), {},
                  QStringLiteral("page_documentation")}),
    [](const testing::TestParamInfo<RouteCase> &param) { return std::string(param.param.name); });

// Both integer widths are read, but the text "12" is not converted. That is why the movement
// detail case above, given "12" as a string, ends on the history page.
TEST(Routes, ArgumentKinds)
{
    EXPECT_EQ(integerArgument(QVariant(12)), std::optional<qint64>(12));
    EXPECT_EQ(integerArgument(QVariant(qint64(7))), std::optional<qint64>(7));
    EXPECT_FALSE(integerArgument(QVariant(QStringLiteral("12"))).has_value());
    EXPECT_FALSE(integerArgument(QVariant()).has_value());
}

// A root in a window of a given size, with a session started.
class ShellTest : public testing::Test
{
protected:
    // The session comes first because the root and its menu depend on who is logged in. It must be
    // a logged-in one, since userId is dereferenced. The pending events are then processed so that
    // the layout has settled before a test looks at it.
    void open(const Session &session, int width = 1280)
    {
        startSession(session.mustChangePassword, session.rights, *session.userId, session.rank, session.username);
        shown.open(QSize(width, 720));
        root = shown.root();
        navigateTo(root, QStringLiteral("/home"));
        QCoreApplication::processEvents();
    }
    // Closes the window while the session still exists, then resets the session and language,
    // which outlive the fixture and would leak into the next test. Screenshots also calls this by
    // hand between its pictures, so it must bear being run again.
    void TearDown() override
    {
        shown.close();
        endSession();
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }
    // Searches the current page only and gives null when nothing matches. The side menu exists
    // twice, in the permanent panel and in the drawer, so for a menu name this may return either
    // copy.
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        return root->currentPage()->findChild<T *>(name);
    }
    // Asks whether the widget would show if the page did, which leaves the state of the window
    // itself out of the answer.
    bool visible(const QString &name) const
    {
        QWidget *w = find(name);
        return w && w->isVisibleTo(root->currentPage());
    }

    invtest::RootWindow shown;
    // Null until open() has run; find() and visible() use it without a check.
    AppRoot *root = nullptr;
};

// Entries the user may not see are absent, not merely hidden, hence find() instead of visible().
// The achats group is there for bon_achat alone, without its sibling historique_achat.
TEST_F(ShellTest, MenuShowsOnlyWhatTheUserMaySee)
{
    open(withRights({{QStringLiteral("bon_achat"), true, false}}));
    EXPECT_TRUE(visible(QStringLiteral("menu_home")));
    EXPECT_TRUE(find(QStringLiteral("groupe_achats")));
    EXPECT_TRUE(find(QStringLiteral("menu_bon_achat")));
    EXPECT_FALSE(find(QStringLiteral("menu_historique_achat")));
    EXPECT_FALSE(find(QStringLiteral("groupe_parametres")));
    EXPECT_TRUE(find(QStringLiteral("menu_documentation")));
    EXPECT_TRUE(find(QStringLiteral("menu_profil")));
    EXPECT_FALSE(find(QStringLiteral("menu_users")));
    EXPECT_FALSE(find(QStringLiteral("menu_sauvegarde")));
    EXPECT_TRUE(find(QStringLiteral("menu_logout")));
}

TEST_F(ShellTest, CurrentGroupIsExpandedAndChoosingTheCurrentPageStays)
{
    // At 800 pixels the window is below the 992 limit, so the menu is reached through the button
    // and its drawer.
    open(invtest::adminSession(), 800);
    navigateTo(root, QStringLiteral("/produits"));
    QWidget *page = root->currentPage();
    // Goes through the drawer because the permanent panel holds a section of the same name.
    auto *section = page->findChild<QWidget *>(QStringLiteral("menu_tiroir"))
                        ->findChild<QWidget *>(QStringLiteral("groupe_parametres_pages"));
    ASSERT_TRUE(section);
    // The drawer is still closed, so isVisible() would be false for anything in it. isHidden()
    // looks at the section's own flag, which is what expanding changes.
    EXPECT_FALSE(section->isHidden());
    QTest::mouseClick(find<QWidget>(QStringLiteral("menu_bouton")), Qt::LeftButton);
    QWidget *drawer = find(QStringLiteral("menu_tiroir"));
    EXPECT_TRUE(drawer->isVisible());
    QTest::mouseClick(drawer->findChild<QPushButton *>(QStringLiteral("menu_produits")), Qt::LeftButton);
    EXPECT_FALSE(drawer->isVisible());
    // The same pointer shows that choosing the page already open only closes the drawer.
    EXPECT_EQ(root->currentPage(), page); // not rebuilt
}

// The groups the user opened or closed stay so through a language switch
// and a rename of the logged-in account (which rebuild the menu), for as
// long as the page lasts; the next page starts again from its own group.
TEST_F(ShellTest, GroupSectionsKeepTheirStateWhileThePageLasts)
{
    open(invtest::adminSession());
    navigateTo(root, QStringLiteral("/produits"));
    // The permanent panel's widget of that name (the drawer holds another).
    auto inPanel = [this](const QString &name) -> QWidget * {
        // Looks the widget up at each call, because a menu rebuild replaces the widgets and a
        // pointer kept from before would dangle.
        QWidget *page = root->currentPage();
        const QWidget *drawer = page->findChild<QWidget *>(QStringLiteral("menu_tiroir"));
        for (QWidget *w : page->findChildren<QWidget *>(name)) {
            if (!drawer->isAncestorOf(w))
                return w;
        }
        return nullptr;
    };
    // The name is composed from the group: "achats" gives groupe_achats_pages. A missing section
    // counts as not expanded.
    auto expanded = [&](const char *group) {
        QWidget *section = inPanel(QStringLiteral("groupe_%1_pages").arg(QLatin1String(group)));
        return section && !section->isHidden();
    };
    ASSERT_TRUE(expanded("parametres"));
    ASSERT_FALSE(expanded("achats"));
    // Opens achats and closes parametres, the exact opposite of the page's starting state, so a
    // rebuild that fell back to the default would be noticed for both groups.
    QTest::mouseClick(inPanel(QStringLiteral("groupe_achats")), Qt::LeftButton);
    QTest::mouseClick(inPanel(QStringLiteral("groupe_parametres")), Qt::LeftButton);

    // These run one after the other on the same page, so the state has to survive three rebuilds
    // in a row. The last one goes back to French.
    const std::pair<const char *, std::function<void()>> rebuilds[] = {
        {"arabic", [] { AppState::instance().setCurrentLanguage(QStringLiteral("ar")); }},
        {"rename", [] { setSessionUsername(QStringLiteral("administrateur")); }},
        {"french", [] { AppState::instance().setCurrentLanguage(QStringLiteral("fr")); }}};
    for (const auto &[name, rebuild] : rebuilds) {
        SCOPED_TRACE(name);
        rebuild();
        EXPECT_TRUE(expanded("achats"));
        EXPECT_FALSE(expanded("parametres"));
    }
    // This page belongs to parametres too, so the new page opens that group and forgets the
    // choices made on the previous one.
    navigateTo(root, QStringLiteral("/unites"));
    EXPECT_TRUE(expanded("parametres"));
    EXPECT_FALSE(expanded("achats"));
}

TEST_F(ShellTest, WideFromNineHundredNinetyTwoPixels)
{
    // One pixel below the limit: the menu button shows and the user's name does not. At 992 the
    // two swap.
    open(invtest::adminSession(), 991);
    EXPECT_TRUE(visible(QStringLiteral("menu_bouton")));
    EXPECT_FALSE(visible(QStringLiteral("entete_utilisateur")));
    shown.window()->resize(992, 720);
    // Lets the resize reach the page before its widgets are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(visible(QStringLiteral("menu_bouton")));
    EXPECT_TRUE(visible(QStringLiteral("entete_utilisateur")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("entete_utilisateur"))->text(), QStringLiteral("admin (Administrateur)"));
}

TEST_F(ShellTest, LanguageSwitchKeepsThePageAndMirrors)
{
    open(invtest::adminSession());
    QWidget *page = root->currentPage();
    // The field belongs to the page and would be deleted with it, so finding its text intact needs
    // the page to be kept and not rebuilt.
    auto *typed = new QLineEdit(page); // stands for any typed entry on the page
    typed->setText(QStringLiteral("saisie"));
    auto *language = find<QPushButton>(QStringLiteral("autre_langue"));
    EXPECT_EQ(language->text(), QStringLiteral("العربية"));
    QTest::mouseClick(language, Qt::LeftButton);
    EXPECT_EQ(currentLanguage(), QStringLiteral("ar"));
    EXPECT_EQ(root->currentPage(), page);
    EXPECT_EQ(typed->text(), QStringLiteral("saisie"));
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("menu_home"))->text(), QStringLiteral("لوحة التحكم"));
    // Found by name again, so the check holds whether the switch relabels the button or replaces
    // it.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("autre_langue"))->text(), QStringLiteral("Français"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("autre_langue")), Qt::LeftButton);
    EXPECT_EQ(page->layoutDirection(), Qt::LeftToRight);
}

TEST_F(ShellTest, StandardDialogsSpeakTheInterfaceLanguage)
{
    open(invtest::adminSession());
    // A new box for each call takes its label from the translation in force at that moment. The
    // ampersand marking the keyboard shortcut is removed before comparing.
    auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text().remove(u'&');
    };
    EXPECT_EQ(cancelText(), QStringLiteral("Annuler"));
    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    EXPECT_EQ(cancelText(), QStringLiteral("ألغِ")); // Qt's own Arabic text
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

// Qt's own widgets (the print dialog's spin boxes, date fields) write Latin
// digits in Arabic too, like every number of the interface.
TEST_F(ShellTest, QtWidgetsWriteLatinDigitsInBothLanguages)
{
    open(invtest::adminSession());
    for (const auto &[language, expected] : {std::pair{QStringLiteral("fr"), QLocale::French},
                                             std::pair{QStringLiteral("ar"), QLocale::Arabic}}) {
        SCOPED_TRACE(language.toStdString());
        AppState::instance().setCurrentLanguage(language);
        EXPECT_EQ(QLocale().language(), expected);
        EXPECT_EQ(QLocale().toString(123), QStringLiteral("123"));
        // Created after the language change and without a parent, so it takes the default locale
        // just set.
        QSpinBox copies;
        // A QSpinBox stops at 99 by default, so without this range 2026 would be cut to 99.
        copies.setRange(1, 9999);
        copies.setValue(2026);
        EXPECT_EQ(copies.text(), QStringLiteral("2026"));
        QDateEdit date(QDate(2026, 3, 5));
        // Only the year is looked for, because the order and separators of a date differ between
        // the two locales.
        EXPECT_TRUE(date.text().contains(QStringLiteral("2026"))) << date.text().toStdString();
    }
}

// Height of the lower-case letters a widget draws, in points: texts whose
// letters are as high read at the same size, whatever their fonts (what
// CSS's font-size-adjust matches).
double xHeightPoints(QWidget *w)
{
    // Style sheet fonts are applied when a widget is polished; before that, font() could still
    // give the unstyled font.
    w->ensurePolished();
    const QFont font = w->font();
    QRawFont raw = QRawFont::fromFont(font);
    // At 1000 pixels to the em, the x-height divided by 1000 is the share of the em it takes. A
    // font with an x-height of 500 shown at 12 points gives 0.5 * 12 = 6 points.
    raw.setPixelSize(1000);
    // QFontInfo gives the size of the font really used, and does so in points even when the font
    // was asked for in pixels.
    return raw.xHeight() / 1000.0 * QFontInfo(font).pointSizeF();
}

// Amiri draws its letters small in their em: in Arabic every text (body,
// titles, message bar, the smaller and larger labels) is set larger, so
// that it reads at the size of the same text in French, also when the
// language changes on a page already shown.
TEST_F(ShellTest, ArabicTextReadsAsLargeAsFrench)
{
    open(invtest::adminSession());
    navigateTo(root, QStringLiteral("/profil"));
    // The message bar is among the widgets measured, so it is given a text first.
    showMessage(root->currentPage(), QStringLiteral("Enregistré"), true);
    struct Screen
    {
        bool loggedIn;
        QStringList names;
    };
    // The login page has to come last: reaching it logs out, and the widgets of the first entry
    // need the session.
    const Screen screens[] = {
        {true,
         {QStringLiteral("menu_documentation"), QStringLiteral("page_titre"), QStringLiteral("app_titre"),
          QStringLiteral("message_bar"), QStringLiteral("profil_username")}},
        {false, {QStringLiteral("login_copyright")}}};
    for (const Screen &screen : screens) {
        if (!screen.loggedIn)
            logout(root);
        // Searches the whole window and not a page, since logging out puts another page in place.
        auto widget = [this](const QString &name) { return shown.window()->findChild<QWidget *>(name); };
        std::map<QString, double> french;
        for (const QString &name : screen.names) {
            ASSERT_TRUE(widget(name)) << name.toStdString();
            // The French height is the reference, measured on the same widget before the language
            // changes.
            french[name] = xHeightPoints(widget(name));
        }
        AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
        // Checks the family actually resolved, so a missing Amiri replaced by another font fails
        // here and not as an odd ratio below.
        EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Amiri"));
        // The heights may differ by five percent: 6 points in French allow from 5.7 to 6.3 in
        // Arabic.
        for (const QString &name : screen.names)
            EXPECT_NEAR(xHeightPoints(widget(name)) / french[name], 1.0, 0.05) << name.toStdString();
        // The next screen must be measured in French first.
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }
}

TEST_F(ShellTest, LogoutEmptiesTheHistory)
{
    open(invtest::adminSession());
    // Adds an entry on top of /home, which makes the depth 2. The 12 is passed as an integer, as
    // the detail page requires.
    openRoute(root, QStringLiteral("/historique_retour_detail"), 12);
    EXPECT_EQ(historyDepth(), 2);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("menu_logout")), Qt::LeftButton);
    EXPECT_FALSE(currentSession().loggedIn());
    EXPECT_EQ(historyDepth(), 1);
    EXPECT_EQ(currentRoute(), QStringLiteral("/"));
    // With a single entry left there is nothing to go back to, so the pages seen before the logout
    // stay out of reach.
    goBack(root);
    EXPECT_EQ(historyDepth(), 1);
}

// Pictures of the shell for looking at: written only when
// INVENTAIRE_SCREENSHOTS names a folder.
TEST_F(ShellTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(dir);
    const std::pair<const char *, Session> users[] = {
        {"admin", invtest::adminSession()},
        {"user", withRights({{QStringLiteral("bon_achat"), true, false}})}};
    for (const auto &[who, session] : users) {
        // One width on each side of the 992 limit, for the permanent panel and for the drawer.
        for (int width : {1280, 900}) {
            for (const char *lang : {"fr", "ar"}) {
                open(session, width);
                // Set after open() on every turn, because TearDown() puts French back.
                AppState::instance().setCurrentLanguage(QString::fromLatin1(lang));
                navigateTo(root, QStringLiteral("/documentation"));
                QCoreApplication::processEvents();
                // Gives for example shell_user_900_ar.png, and shell_user_900_ar_tiroir.png for
                // the same page with its drawer open.
                const QString name = QStringLiteral("%1/shell_%2_%3_%4.png").arg(dir, QString::fromLatin1(who))
                                         .arg(width).arg(QString::fromLatin1(lang));
                shown.window()->grab().save(name);
                if (width < 992) {
                    QTest::mouseClick(find<QWidget>(QStringLiteral("menu_bouton")), Qt::LeftButton);
                    shown.window()->grab().save(QString(name).replace(QStringLiteral(".png"), QStringLiteral("_tiroir.png")));
                }
                // open() runs eight times within this one test, so each window and session must be
                // closed before the next; GoogleTest calls TearDown() only once, at the end.
                TearDown();
            }
        }
    }
}

} // namespace
