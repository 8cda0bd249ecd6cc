#pragma once

// The movement editor's product statement as it was first written, with one
// correlated sum per product for what the office bound to :bureau holds:
// the reference the statement in use must give the same rows as, in the
// same order (tests on the small set, and the benchmark on the large one).

#include <QStringView>

namespace invtest {

inline constexpr QStringView kCorrelatedMovementProductsSql =
    u"    SELECT p.id, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, "
    u"(p.stock_initial + COALESCE((SELECT SUM(ad.quantite) FROM achats_details ad WHERE ad.id_produit = p.id), 0)"
    u" - COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd WHERE dd.id_produit = p.id), 0)"
    u" + COALESCE((SELECT SUM(rd.quantite) FROM retours_details rd WHERE rd.id_produit = p.id), 0)"
    u" - COALESCE((SELECT SUM(fd.quantite) FROM reformes_details fd WHERE fd.id_produit = p.id AND fd.id_bureau IS NULL), 0))"
    u" AS balance,\n           "
    u"(COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge"
    u" WHERE dd.id_produit = p.id AND d.id_bureau = :bureau), 0)"
    u" - COALESCE((SELECT SUM(rd.quantite) FROM retours_details rd JOIN retours r ON r.id = rd.id_retour"
    u" WHERE rd.id_produit = p.id AND r.id_bureau = :bureau), 0)"
    u" - COALESCE((SELECT SUM(fd.quantite) FROM reformes_details fd WHERE fd.id_produit = p.id AND fd.id_bureau = :bureau), 0))"
    u" AS quantite_bureau\n      FROM produits p LEFT JOIN unites u ON u.id = p.id_unite ORDER BY p.nom\n  ";

} // namespace invtest
