/*
 * Both functions run one fixed statement without parameters; filtering, rounding and order are
 * left to the SQL.
 */
#include "stock/inventory/uninventoried.h"

namespace inv {

TextRows loadUninventoriedProducts(AppDatabase &db)
{
    return db.queryAll(kUninventoriedSql);
}

TextRows loadSheetProducts(AppDatabase &db)
{
    return db.queryAll(u"SELECT p.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite FROM produits p "
                       u"LEFT JOIN unites u ON u.id = p.id_unite ORDER BY p.nom");
}

} // namespace inv
