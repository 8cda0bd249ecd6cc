/*
 * Holds the database structure as SQL text, grouped into steps that each raise a file's schema by
 * one version. The step arrays are gathered in one ordered table, and the functions below it
 * answer from that table alone: the list of steps, the current version number and the tables that
 * a given version contains. No statement is run here; a caller has to execute them in order,
 * because indexes, inserts and later steps rely on tables created earlier. Nothing is modified at
 * run time, apart from a pattern built on first use.
 */
#include "data/schema.h"

#include <QRegularExpression>

namespace inv {

namespace {

// Version 1: the whole schema, its indexes and the first rows. The
// administrator's password hash is bound as :mot_de_passe.
constexpr QStringView kStep1[] = {
    u"CREATE TABLE etablissement (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL DEFAULT '', tutel TEXT NOT NULL DEFAULT '', adresse TEXT NOT NULL DEFAULT '')",
    u"CREATE TABLE utilisateurs (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE COLLATE NOCASE, password TEXT NOT NULL, `rank` TEXT NOT NULL DEFAULT 'user' CHECK (`rank` IN ('admin', 'user', 'fournisseur')), changer_mdp INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)",
    u"CREATE TABLE droits (id INTEGER PRIMARY KEY AUTOINCREMENT, id_utilisateur INTEGER NOT NULL REFERENCES utilisateurs (id) ON DELETE CASCADE, page TEXT NOT NULL, voir INTEGER NOT NULL DEFAULT 0 CHECK (voir IN (0, 1)), modifier INTEGER NOT NULL DEFAULT 0 CHECK (modifier IN (0, 1)), UNIQUE (id_utilisateur, page))",
    u"CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL, code TEXT NOT NULL UNIQUE COLLATE NOCASE)",
    u"CREATE TABLE unites (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL)",
    u"CREATE TABLE services (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL)",
    u"CREATE TABLE bureaux (id INTEGER PRIMARY KEY AUTOINCREMENT, id_service INTEGER NOT NULL REFERENCES services (id) ON DELETE RESTRICT, bureau TEXT NOT NULL)",
    u"CREATE TABLE fournisseurs (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL, adresse TEXT NULL, telephone TEXT NULL, created_at TEXT NOT NULL)",
    u"CREATE TABLE produits (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL UNIQUE COLLATE NOCASE, nom TEXT NOT NULL, id_categorie INTEGER NOT NULL REFERENCES categories (id) ON DELETE RESTRICT, type TEXT NOT NULL CHECK (type IN ('consommable', 'inventoree')), id_unite INTEGER NULL REFERENCES unites (id) ON DELETE RESTRICT, stock_initial REAL NOT NULL DEFAULT 0 CHECK (stock_initial >= 0), prix_achat REAL NOT NULL DEFAULT 0, peremption_stock_initial TEXT NULL, created_at TEXT NOT NULL)",
    u"CREATE TABLE achats (id INTEGER PRIMARY KEY AUTOINCREMENT, num_achat TEXT NOT NULL UNIQUE, `date` TEXT NOT NULL, id_fournisseur INTEGER NULL REFERENCES fournisseurs (id) ON DELETE RESTRICT)",
    u"CREATE TABLE achats_details (id INTEGER PRIMARY KEY AUTOINCREMENT, id_achat INTEGER NOT NULL REFERENCES achats (id) ON DELETE CASCADE, id_produit INTEGER NOT NULL REFERENCES produits (id) ON DELETE RESTRICT, prix_achat REAL NOT NULL, quantite REAL NOT NULL CHECK (quantite > 0), date_peremption TEXT NULL)",
    u"CREATE TABLE decharges (id INTEGER PRIMARY KEY AUTOINCREMENT, num_decharge TEXT NOT NULL UNIQUE, `date` TEXT NOT NULL, id_bureau INTEGER NOT NULL REFERENCES bureaux (id) ON DELETE RESTRICT)",
    u"CREATE TABLE decharges_details (id INTEGER PRIMARY KEY AUTOINCREMENT, id_decharge INTEGER NOT NULL REFERENCES decharges (id) ON DELETE CASCADE, id_produit INTEGER NOT NULL REFERENCES produits (id) ON DELETE RESTRICT, quantite REAL NOT NULL CHECK (quantite > 0))",
    u"CREATE TABLE retours (id INTEGER PRIMARY KEY AUTOINCREMENT, num_retour TEXT NOT NULL UNIQUE, `date` TEXT NOT NULL, id_bureau INTEGER NOT NULL REFERENCES bureaux (id) ON DELETE RESTRICT, motif TEXT NOT NULL DEFAULT '')",
    u"CREATE TABLE retours_details (id INTEGER PRIMARY KEY AUTOINCREMENT, id_retour INTEGER NOT NULL REFERENCES retours (id) ON DELETE CASCADE, id_produit INTEGER NOT NULL REFERENCES produits (id) ON DELETE RESTRICT, quantite REAL NOT NULL CHECK (quantite > 0))",
    u"CREATE TABLE reformes (id INTEGER PRIMARY KEY AUTOINCREMENT, num_reforme TEXT NOT NULL UNIQUE, `date` TEXT NOT NULL, motif TEXT NOT NULL CHECK (motif IN ('panne', 'vetuste', 'perte', 'peremption', 'autre')), num_pv TEXT NOT NULL DEFAULT '', observations TEXT NOT NULL DEFAULT '')",
    u"CREATE TABLE reformes_details (id INTEGER PRIMARY KEY AUTOINCREMENT, id_reforme INTEGER NOT NULL REFERENCES reformes (id) ON DELETE CASCADE, id_produit INTEGER NOT NULL REFERENCES produits (id) ON DELETE RESTRICT, quantite REAL NOT NULL CHECK (quantite > 0), id_bureau INTEGER NULL REFERENCES bureaux (id) ON DELETE RESTRICT, id_achats_details INTEGER NULL REFERENCES achats_details (id) ON DELETE RESTRICT)",
    u"CREATE TABLE inventaire (id INTEGER PRIMARY KEY AUTOINCREMENT, id_achats_details INTEGER NULL REFERENCES achats_details (id) ON DELETE RESTRICT, id_produit INTEGER NOT NULL REFERENCES produits (id) ON DELETE RESTRICT, inventaire INTEGER NOT NULL, sn TEXT NULL)",
    u"CREATE TABLE inventaire_etat (id INTEGER PRIMARY KEY AUTOINCREMENT, id_inventaire INTEGER NOT NULL REFERENCES inventaire (id) ON DELETE CASCADE, etat TEXT NOT NULL CHECK (etat IN ('decharge', 'retour', 'reforme')), id_action INTEGER NOT NULL)",
    u"CREATE TABLE compteurs_inventaire (id_categorie INTEGER PRIMARY KEY REFERENCES categories (id) ON DELETE CASCADE, dernier INTEGER NOT NULL DEFAULT 0)",
    u"CREATE TABLE parametres (cle TEXT PRIMARY KEY, valeur TEXT NULL)",
    u"CREATE INDEX idx_droits_utilisateur ON droits (id_utilisateur)",
    u"CREATE INDEX idx_bureaux_service ON bureaux (id_service)",
    u"CREATE INDEX idx_produits_categorie ON produits (id_categorie)",
    u"CREATE INDEX idx_achats_fournisseur ON achats (id_fournisseur)",
    u"CREATE INDEX idx_achats_details_achat ON achats_details (id_achat)",
    u"CREATE INDEX idx_achats_details_produit ON achats_details (id_produit, quantite)",
    u"CREATE INDEX idx_achats_details_peremption ON achats_details (date_peremption)",
    u"CREATE INDEX idx_decharges_bureau ON decharges (id_bureau)",
    u"CREATE INDEX idx_decharges_details_decharge ON decharges_details (id_decharge)",
    u"CREATE INDEX idx_decharges_details_produit ON decharges_details (id_produit, quantite)",
    u"CREATE INDEX idx_retours_bureau ON retours (id_bureau)",
    u"CREATE INDEX idx_retours_details_retour ON retours_details (id_retour)",
    u"CREATE INDEX idx_retours_details_produit ON retours_details (id_produit, quantite)",
    u"CREATE INDEX idx_reformes_details_reforme ON reformes_details (id_reforme)",
    u"CREATE INDEX idx_reformes_details_produit ON reformes_details (id_produit, quantite)",
    u"CREATE INDEX idx_inventaire_produit ON inventaire (id_produit)",
    u"CREATE INDEX idx_inventaire_achats_details ON inventaire (id_achats_details)",
    u"CREATE INDEX idx_inventaire_etat_inventaire ON inventaire_etat (id_inventaire)",
    u"CREATE INDEX idx_inventaire_etat_action ON inventaire_etat (etat, id_action)",
    u"INSERT INTO utilisateurs (username, password, `rank`, changer_mdp, created_at) VALUES ('admin', :mot_de_passe, 'admin', 1, strftime('%Y-%m-%d %H:%M:%S', 'now', '+1 hour'))",
    u"INSERT INTO parametres (cle, valeur) VALUES ('alerte_peremption_jours', '30')",
};

// Version 2: the journal. Files are already at this version, so a later
// table comes as a step of its own, never as a statement added here.
constexpr QStringView kStep2[] = {
    // The journal of every write and security event. Each entry's empreinte
    // is the SHA-256 (hex) of its own fields and of the previous entry's
    // empreinte; ids follow each other without gaps.
    u"CREATE TABLE journal (id INTEGER PRIMARY KEY, horodatage TEXT NOT NULL, id_utilisateur INTEGER NULL, utilisateur TEXT NOT NULL DEFAULT '', page TEXT NOT NULL DEFAULT '', action TEXT NOT NULL, table_cible TEXT NOT NULL DEFAULT '', id_cible INTEGER NULL, libelle TEXT NOT NULL DEFAULT '', avant TEXT NULL, apres TEXT NULL, empreinte TEXT NOT NULL)",
    u"CREATE INDEX idx_journal_horodatage ON journal (horodatage)",
};

// Version 3: the place of signature on documents, and the failed-login
// counters that slow down repeated wrong passwords across restarts.
constexpr QStringView kStep3[] = {
    u"ALTER TABLE etablissement ADD COLUMN lieu TEXT NOT NULL DEFAULT ''",
    // One row per user name typed (known or not): failures since the last
    // success, and the application time before which no attempt is checked.
    u"CREATE TABLE tentatives_connexion (username TEXT PRIMARY KEY COLLATE NOCASE, echecs INTEGER NOT NULL DEFAULT 0, bloque_jusqua TEXT NULL)",
};

// The position is the version: kStep1 at index 0 leads to version 1, and kStep3 at index 2 leads
// to version 3. A new step therefore goes at the end; inserting, removing or reordering one would
// change what the version number of an existing file means. The order also matters to the SQL
// itself, since kStep3 alters the etablissement table that kStep1 creates. Inner spans are used
// because the steps have different lengths.
constexpr std::span<const QStringView> kSteps[] = {kStep1, kStep2, kStep3};

} // namespace

// Hands out a view of the table without copying it. The arrays and the string literals behind them
// have static storage, so the spans stay valid for the whole run and a caller may keep them.
// Whoever runs the statements must bind :mot_de_passe for the insert into utilisateurs in the
// first step; it is the only statement that takes a parameter.
std::span<const std::span<const QStringView>> migrationSteps()
{
    return kSteps;
}

// The version is counted from the table, not written down separately, so appending a step to
// kSteps raises it with nothing else to edit. With the three steps above it is 3.
int schemaVersion()
{
    return int(std::size(kSteps));
}

// Finds the tables by scanning the SQL of the steps, so there is no second list to keep in line
// with the schema. Version 1 gives the 21 tables of the first step, version 2 adds journal, and
// version 3 adds tentatives_connexion, which makes 23.
QStringList tablesOfVersion(int version)
{
    // Built once and kept for later calls. The match is case-sensitive and anchored at the start,
    // so a step has to write its creations exactly as "CREATE TABLE name", with single spaces and
    // an unquoted name. "CREATE TABLE IF NOT EXISTS x" would yield "IF" as the name, and a name in
    // backticks would not be found.
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE (\\w+)"));
    QStringList tables;
    const auto steps = migrationSteps();
    // Both bounds are needed: version 0 or a negative one gives an empty list, and a version above
    // the last step, such as 5, stops after the third instead of reading past the span. The cast
    // to int keeps the comparison signed.
    for (int step = 0; step < version && step < int(steps.size()); ++step) {
        for (QStringView statement : steps[step]) {
            const QRegularExpressionMatch match = createTable.match(statement.toString());
            // CREATE INDEX, INSERT and ALTER TABLE statements fall through here. Only creations
            // count, so a future step that drops or renames a table would need its own handling in
            // this loop.
            if (match.hasMatch())
                tables.append(match.captured(1));
        }
    }
    // The names are in creation order, in which a table comes after the tables its foreign keys
    // refer to: services before bureaux, achats before achats_details. SQLite's own
    // sqlite_sequence, which it adds for AUTOINCREMENT, is not among them.
    return tables;
}

} // namespace inv
