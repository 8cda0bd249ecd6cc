#pragma once

// Numbered items (table inventaire): their printed label and where each one
// is now, as SQL fragments shared by every statement that shows or moves
// items (attribution, register, movements, office inventory). The fragments
// assume the item row is aliased "i"; the label also needs the joins below
// (aliases p, c, ad, a).

#include <QStringView>

namespace inv {

// The inventory label n/code/year: the item's number, its category code and
// the year of its purchase voucher (of the product's creation for items of
// the initial stock).
inline constexpr QStringView kItemLabelSql =
    u"i.inventaire || '/' || c.code || '/' || strftime('%Y', COALESCE(a.`date`, p.created_at))";

// The joins kItemLabelSql reads, to follow "FROM inventaire i".
inline constexpr QStringView kItemLabelJoinsSql =
    u"JOIN produits p ON p.id = i.id_produit JOIN categories c ON c.id = p.id_categorie "
    u"LEFT JOIN achats_details ad ON ad.id = i.id_achats_details LEFT JOIN achats a ON a.id = ad.id_achat";

// The item's state from its latest state row: 'magasin' (no row, or a
// return), 'decharge' (in an office) or 'reforme' (written off, final).
inline constexpr QStringView kItemStateSql =
    u"(CASE COALESCE((SELECT e.etat FROM inventaire_etat e WHERE e.id_inventaire = i.id ORDER BY e.id DESC LIMIT 1), 'retour') "
    u"WHEN 'retour' THEN 'magasin' "
    u"ELSE (SELECT e.etat FROM inventaire_etat e WHERE e.id_inventaire = i.id ORDER BY e.id DESC LIMIT 1) END)";

// The office the item is in (the office of the hand-over of its latest state
// row), NULL when it is not in an office.
inline constexpr QStringView kItemOfficeSql =
    u"(CASE WHEN (SELECT e.etat FROM inventaire_etat e WHERE e.id_inventaire = i.id ORDER BY e.id DESC LIMIT 1) = 'decharge' "
    u"THEN (SELECT d.id_bureau FROM decharges d WHERE d.id = "
    u"(SELECT e.id_action FROM inventaire_etat e WHERE e.id_inventaire = i.id ORDER BY e.id DESC LIMIT 1)) END)";

} // namespace inv
