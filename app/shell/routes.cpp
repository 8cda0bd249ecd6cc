/*
 * Turns a route and its argument into a new page widget. buildPage applies its numbered rules from
 * top to bottom and the first match wins: the state of the session comes first, then the right to
 * the route, then the choice of page. Routes that need no argument go through pageOfTable, and the
 * others read the argument as a row id or pass it on whole. A route that no rule settles ends at a
 * placeholder page.
 */
#include "shell/routes.h"

#include "accounts/loginpage.h"
#include "accounts/profilepage.h"
#include "accounts/rightseditorpage.h"
#include "accounts/userspage.h"
#include "backup/backuppage.h"
#include "frame/pageframe.h"
#include "core/pagetable.h"
#include "frame/placeholderpage.h"
#include "journal/journalpage.h"
#include "core/session.h"
#include "reference/establishmentpage.h"
#include "reference/referencepages.h"
#include "stock/inventory/attributionpage.h"
#include "stock/inventory/inventorysheetpage.h"
#include "stock/inventory/uninventoriedpage.h"
#include "stock/monitoring/dashboardpage.h"
#include "stock/monitoring/expirypage.h"
#include "stock/monitoring/officeinventorypage.h"
#include "stock/products/productspage.h"
#include "stock/movements/movementeditorpage.h"
#include "stock/movements/movementdetailpage.h"
#include "stock/movements/movementhistorypage.h"
#include "stock/purchases/purchaseeditorpage.h"
#include "stock/purchases/purchasedetailpage.h"
#include "stock/purchases/purchasehistorypage.h"
#include "stock/inventory/itemdetailpage.h"
#include "stock/inventory/registerpage.h"

#include <QMetaType>
#include <QVariantMap>

namespace inv {

namespace {

// The kinds of movement vouchers, in their route names.
constexpr QStringView kMovementKinds[] = {u"decharge", u"retour", u"reforme"};

// Routes whose page is the page of their table row (rule 5).
constexpr QStringView kPlainRoutes[] = {
    u"/sauvegarde", u"/documentation",       u"/profil",
    u"/users",      u"/etablissement",       u"/categories",
    u"/unites",     u"/services",            u"/bureaux",
    u"/fournisseurs", u"/produits",          u"/historique_achat",
    u"/registre_inventaire", u"/produits_non_inventories", u"/peremptions",
    u"/inventaire_bureau", u"/journal",
};

bool isOneOf(QStringView route, std::span<const QStringView> routes)
{
    return std::find(routes.begin(), routes.end(), route) != routes.end();
}

// A route without a table row borrows the row of "home". That row is dereferenced without a test,
// so the page table must keep it.
QWidget *placeholderFor(const QString &route)
{
    const PageDescriptor *page = pageForRoute(route);
    return createPlaceholderPage(page ? *page : *pageByKey(u"home"));
}

QWidget *loginPage()
{
    return new LoginPage;
}

// Shown bare, without the PageFrame that "/profil" gets in pageOfTable, where ProfilePage receives
// false instead of true.
QWidget *forcedProfilePage()
{
    return new ProfilePage(true);
}

QWidget *dashboardPage()
{
    return DashboardPage::create();
}

// Called only for the routes in kPlainRoutes. A new plain route needs an entry there and a branch
// here, otherwise it ends at the placeholder.
QWidget *pageOfTable(const QString &route)
{
    if (route == u"/documentation")
        return createDocumentationPage();
    if (route == u"/sauvegarde")
        return BackupPage::create();
    if (route == u"/profil")
        return new PageFrame(QStringLiteral("profil_titre"), QStringLiteral("profil"), new ProfilePage(false));
    if (route == u"/users")
        return createUsersPage();
    if (route == u"/etablissement")
        return EstablishmentPage::create();
    if (route == u"/produits")
        return createProductsPage();
    if (route == u"/produits_non_inventories")
        return createUninventoriedPage();
    if (route == u"/historique_achat")
        return PurchaseHistoryPage::create();
    if (route == u"/registre_inventaire")
        return createRegisterPage();
    if (route == u"/peremptions")
        return ExpiryPage::create();
    if (route == u"/inventaire_bureau")
        return OfficeInventoryPage::create();
    if (route == u"/journal")
        return JournalPage::create();
    // Serves the five reference tables, which have no branch above. Dropping the slash turns
    // "/bureaux" into the page key "bureaux", and nullptr for another key lets the route fall
    // through.
    if (QWidget *page = createReferencePage(QStringView(route).mid(1)))
        return page;
    return placeholderFor(route);
}

} // namespace

// Only true integer types count as an id. A text such as "12", a map or an empty QVariant gives
// none, whereas calling toLongLong on everything would turn unusable values into 0 and pass that
// off as an id.
std::optional<qint64> integerArgument(const QVariant &argument)
{
    switch (argument.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return argument.toLongLong();
    default:
        return std::nullopt;
    }
}

QWidget *buildPage(const QString &requested, const QVariant &argument)
{
    // An empty route means the start page, so it meets rule 3 like "/".
    const QString route = requested.isEmpty() ? QStringLiteral("/") : requested;
    const Session &session = currentSession();
    // The two session rules stand before any look at the route, so whatever was requested, a
    // visitor without a login gets the login page, and an account that must change its password
    // gets the profile page.
    if (!session.loggedIn()) // 1
        return loginPage();
    if (session.mustChangePassword) // 2
        return forcedProfilePage();
    if (route == u"/" || route == u"/home") // 3
        return dashboardPage();
    // A refused route shows the dashboard instead of an error. The rules below do not test access
    // again, so a new rule that opens a page belongs after this one.
    if (!canAccessRoute(route)) // 4
        return dashboardPage();
    if (isOneOf(route, kPlainRoutes)) // 5
        return pageOfTable(route);
    const std::optional<qint64> id = integerArgument(argument);
    if (route == u"/droits") // 6: the rights editor of an account, else the users page
        return id ? RightsEditorPage::create(*id) : createUsersPage();
    if (route == u"/bon_achat") // 7: the purchase editor, editing `id` or new
        return PurchaseEditorPage::create(id);
    // Without an id this test fails, no later rule matches, and the route ends at the placeholder.
    // "/inventaire_detail" behaves the same way.
    if (route == u"/historique_achat_detail" && id) // 8
        return PurchaseDetailPage::create(*id);
    // The argument goes over whole, because a map is not an integer and `id` would be none here.
    if (route == u"/inventorier") // 9: the "achat" and "produit" entries of the map
        return AttributionPage::create(argument);
    if (route == u"/inventaire_detail" && id) // 10
        return ItemDetailPage::create(*id);
    if (route == u"/fiche_inventaire") // 11
        return InventorySheetPage::create(id);
    // For "retour" this loop serves "/bon_retour", "/historique_retour_detail" and
    // "/historique_retour". Each test compares the whole route, so the order of the three does not
    // matter.
    for (QStringView kind : kMovementKinds) {
        const QString k = kind.toString();
        // The result of movementKindNamed is dereferenced at once here and below, so each name in
        // kMovementKinds must be one it knows.
        if (route == QStringLiteral("/bon_") + k) // 12: the movement voucher editor
            return MovementEditorPage::create(*movementKindNamed(kind), argument);
        if (route == QStringLiteral("/historique_") + k + QStringLiteral("_detail")) { // 13
            const MovementKind &movement = *movementKindNamed(kind);
            // Without an id the history of the same kind is shown, unlike the purchase detail,
            // which falls to the placeholder.
            return id ? MovementDetailPage::create(movement, *id) : MovementHistoryPage::create(movement);
        }
        if (route == QStringLiteral("/historique_") + k) // 14
            return MovementHistoryPage::create(*movementKindNamed(kind));
    }
    return placeholderFor(route); // 15
}

} // namespace inv
