/*
 * Constant tables describe the pages, the menu groups they fall under and the detail screens
 * reached from them, and small linear searches read them. A lookup by route first passes through
 * parentRoute(), so a detail screen is answered with the descriptor of the list it belongs to.
 * Nothing here changes at run time, so the pointers and spans handed out stay valid for the whole
 * program and need no lock.
 */
#include "core/pagetable.h"

namespace inv {

namespace {

using S = PageSection;

// Keys and routes must be unique, since the lookups return the first match. The fifth value
// repeats the first value of a kGroups row and is empty for the Always and Admin pages. The list
// after it feeds writes(): a page with an empty list, such as peremptions, answers false for every
// table.
constexpr PageDescriptor kPages[] = {
    // Always available
    {u"home", u"/home", u"home", false, {}, {}, true, S::Always},
    {u"documentation", u"/documentation", u"menu_book", false, {}, {}, true, S::Always},
    {u"profil", u"/profil", u"account_circle", false, {}, {}, true, S::Always},
    // Group pages
    {u"etablissement", u"/etablissement", u"apartment", false, u"parametres", {u"etablissement"}, true, S::Group},
    {u"categories", u"/categories", u"sell", false, u"parametres", {u"categories"}, true, S::Group},
    {u"unites", u"/unites", u"straighten", false, u"parametres", {u"unites"}, true, S::Group},
    {u"produits", u"/produits", u"inventory_2", false, u"parametres", {u"produits"}, true, S::Group},
    {u"services", u"/services", u"settings", false, u"parametres", {u"services"}, true, S::Group},
    {u"bureaux", u"/bureaux", u"meeting_room", false, u"parametres", {u"bureaux"}, true, S::Group},
    {u"fournisseurs", u"/fournisseurs", u"local_shipping", false, u"parametres", {u"fournisseurs"}, true, S::Group},
    {u"bon_achat", u"/bon_achat", u"add_shopping_cart", true, u"achats", {u"achats", u"achats_details"}, true, S::Group},
    {u"historique_achat", u"/historique_achat", u"receipt_long", false, u"achats",
     {u"achats", u"achats_details", u"inventaire"}, true, S::Group},
    {u"registre_inventaire", u"/registre_inventaire", u"list_alt", false, u"inventaire", {u"inventaire"}, true, S::Group},
    {u"fiche_inventaire", u"/fiche_inventaire", u"description", false, u"inventaire", {}, true, S::Group},
    {u"produits_non_inventories", u"/produits_non_inventories", u"error_outline", true, u"inventaire", {}, true, S::Group},
    {u"inventorier", u"/inventorier", u"qr_code_2", true, u"inventaire",
     {u"inventaire", u"compteurs_inventaire"}, false, S::Group},
    {u"inventaire_bureau", u"/inventaire_bureau", u"chair", false, u"inventaire", {}, true, S::Group},
    {u"peremptions", u"/peremptions", u"event_busy", false, u"inventaire", {}, true, S::Group},
    {u"bon_decharge", u"/bon_decharge", u"outbox", false, u"decharges", {u"decharges", u"decharges_details"}, true, S::Group},
    {u"historique_decharge", u"/historique_decharge", u"history", true, u"decharges",
     {u"decharges", u"decharges_details", u"inventaire_etat"}, true, S::Group},
    {u"bon_retour", u"/bon_retour", u"move_to_inbox", false, u"retours", {u"retours", u"retours_details"}, true, S::Group},
    {u"historique_retour", u"/historique_retour", u"history", true, u"retours",
     {u"retours", u"retours_details", u"inventaire_etat"}, true, S::Group},
    {u"bon_reforme", u"/bon_reforme", u"delete_sweep", false, u"reformes", {u"reformes", u"reformes_details"}, true, S::Group},
    {u"historique_reforme", u"/historique_reforme", u"history", true, u"reformes",
     {u"reformes", u"reformes_details", u"inventaire_etat"}, true, S::Group},
    // Administration pages
    {u"users", u"/users", u"manage_accounts", false, {}, {}, true, S::Admin},
    {u"droits", u"/droits", u"admin_panel_settings", false, {}, {}, false, S::Admin},
    {u"sauvegarde", u"/sauvegarde", u"backup", false, {}, {}, true, S::Admin},
    {u"journal", u"/journal", u"verified_user", false, {}, {}, true, S::Admin},
};

constexpr MenuGroup kGroups[] = {
    {u"parametres", u"tune", true},
    {u"achats", u"shopping_bag", false},
    {u"inventaire", u"assessment", false},
    {u"decharges", u"outbox", false},
    {u"retours", u"move_to_inbox", false},
    {u"reformes", u"delete_sweep", false},
};

struct DetailRoute
{
    QStringView route;
    QStringView parent;
};

// Each parent must be a route of kPages itself: parentRoute() maps once and does not follow a
// chain.
constexpr DetailRoute kDetailRoutes[] = {
    {u"/historique_achat_detail", u"/historique_achat"},
    {u"/inventaire_detail", u"/registre_inventaire"},
    {u"/historique_decharge_detail", u"/historique_decharge"},
    {u"/historique_retour_detail", u"/historique_retour"},
    {u"/historique_reforme_detail", u"/historique_reforme"},
};

} // namespace

// An empty name never matches, as empty slots are skipped. For bon_achat, "ACHATS_DETAILS" gives
// true and "inventaire" false, while historique_achat gives true for both.
bool PageDescriptor::writes(QStringView table) const
{
    for (QStringView t : writtenTables) {
        // SQLite reads table names without regard to case, so must the guard.
        if (!t.isEmpty() && t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::span<const PageDescriptor> pageTable()
{
    return kPages;
}

std::span<const MenuGroup> menuGroups()
{
    return kGroups;
}

// The comparison is exact and case-sensitive, unlike the one in writes(); an unknown key gives
// nullptr.
const PageDescriptor *pageByKey(QStringView key)
{
    for (const PageDescriptor &p : kPages) {
        if (p.key == key)
            return &p;
    }
    return nullptr;
}

QStringView parentRoute(QStringView route)
{
    for (const DetailRoute &d : kDetailRoutes) {
        if (d.route == route)
            return d.parent;
    }
    // A route that is not a detail screen comes back unchanged, known or not. The view then still
    // points at the caller's characters and must not outlive them.
    return route;
}

const PageDescriptor *pageForRoute(QStringView route)
{
    // "/inventaire_detail" becomes "/registre_inventaire" here and finds that page, while
    // "/produits" passes through as it is. A route absent from kPages, such as "/", gives nullptr,
    // so callers must check the result.
    const QStringView target = parentRoute(route);
    for (const PageDescriptor &p : kPages) {
        if (p.route == target)
            return &p;
    }
    return nullptr;
}

} // namespace inv
