#pragma once

// The read side of the inventory pages: the durable products that still
// have units without a number, and the products the inventory sheet can
// show. Database worker (or synchronously in tests).

#include "data/appdatabase.h"

namespace inv {

// The list's statement.
inline constexpr QStringView kUninventoriedSql =
    u"SELECT * FROM (\n"
    u"  SELECT p.id, p.code, p.nom, c.nom AS categorie, MAX(0, ROUND(p.stock_initial + COALESCE((SELECT SUM(ad.quantite) "
    u"FROM achats_details ad WHERE ad.id_produit = p.id), 0) - (SELECT COUNT(*) FROM inventaire i WHERE i.id_produit = p.id), 6)) "
    u"AS restant\n"
    u"    FROM produits p JOIN categories c ON c.id = p.id_categorie WHERE p.type = 'inventoree'\n"
    u") WHERE restant > 0 ORDER BY nom";

// id, code, nom, categorie and restant (initial stock plus purchases minus
// numbered units, never below 0) of every durable product with a unit
// left to number, by name.
TextRows loadUninventoriedProducts(AppDatabase &db);

// id, code, nom, type and unite (blank when none) of every product, by name.
TextRows loadSheetProducts(AppDatabase &db);

} // namespace inv
