#pragma once

// A few movement vouchers for the screen tests and pictures, written through
// the worker's runner: a hand-over DCH-00001 to "Bureau du directeur" of two
// numbered PCs (none attached yet) and one ream of paper, three PCs in the
// store (items 1, 2, 3, the first with a serial number), and a write-off
// RF-00001 ("panne", PV "PV-2025-07") of one ream from the store.

#include "data/appdatabase.h"

namespace invtest {

struct MovementSeed
{
    qint64 handOver = 0;
    qint64 writeOff = 0;
};

inline MovementSeed seedMovements(inv::AppDatabase &db)
{
    auto insert = [&db](QStringView sql) { return db.execute(sql).lastInsertId; };
    insert(u"INSERT INTO categories (nom, code) VALUES ('Matériel informatique', 'INF')");
    insert(u"INSERT INTO unites (nom) VALUES ('Pièce')");
    insert(u"INSERT INTO services (nom) VALUES ('Direction')");
    insert(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'Bureau du directeur')");
    insert(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'Secrétariat')");
    insert(u"INSERT INTO produits (code, nom, id_categorie, type, id_unite, stock_initial, prix_achat, created_at) "
           u"VALUES ('PC-01', 'Ordinateur portable', 1, 'inventoree', 1, 3, 90000, '2025-01-05 09:00:00')");
    insert(u"INSERT INTO produits (code, nom, id_categorie, type, id_unite, stock_initial, prix_achat, created_at) "
           u"VALUES ('RAM-80', 'Ramette papier A4', 1, 'consommable', 1, 50, 600, '2025-01-05 09:00:00')");
    insert(u"INSERT INTO inventaire (id_produit, inventaire, sn) VALUES (1, 1, 'SN-4471')");
    insert(u"INSERT INTO inventaire (id_produit, inventaire) VALUES (1, 2)");
    insert(u"INSERT INTO inventaire (id_produit, inventaire) VALUES (1, 3)");
    MovementSeed seed;
    seed.handOver = insert(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES ('DCH-00001', '2025-03-04 10:30:00', 1)");
    insert(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (1, 1, 2)");
    insert(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (1, 2, 1)");
    seed.writeOff = insert(u"INSERT INTO reformes (num_reforme, `date`, motif, num_pv, observations) "
                           u"VALUES ('RF-00001', '2025-03-06 14:00:00', 'panne', 'PV-2025-07', 'Écran cassé')");
    insert(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite) VALUES (1, 2, 1)");
    return seed;
}

} // namespace invtest
