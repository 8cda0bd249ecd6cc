/*
 * Supplies the wording of the generated data: units, articles with their qualifiers by category,
 * services, offices, parts of supplier names, cities, return reasons and write-off remarks. The
 * texts are constexpr arrays private to this file; category() binds an article array to its
 * qualifier array, and kCategories gathers the results. The functions at the end hand out spans
 * over these arrays, so callers read static storage that they neither own nor free. Nothing is
 * drawn at random here: choosing and combining entries is left to the caller.
 */
#include "catalogue.h"

namespace invgen {

namespace {

// The names run parallel to the unit enumerators used in the article rows, such as Piece, Boite
// and Ramette. The enumerators carry no accents; these are the texts with their proper spelling.
constexpr const char16_t *kUnits[] = {
    u"Pièce", u"Boîte", u"Ramette", u"Paquet", u"Carton", u"Litre", u"Kilogramme",
    u"Mètre", u"Rouleau", u"Flacon", u"Bidon", u"Lot", u"Paire", u"Sachet",
};
// Catches a name added or removed without its enumerator, but not two names that have changed
// places: the count stays 14 and an article would silently get the wrong unit.
static_assert(std::size(kUnits) == UnitCount);

// --- Articles by category --------------------------------------------------

constexpr ItemModel kInformatique[] = {
    {u"Ordinateur de bureau", true, Piece, false, 65000, 180000},
    {u"Ordinateur portable", true, Piece, false, 80000, 240000},
    {u"Écran 24 pouces", true, Piece, false, 22000, 45000},
    {u"Imprimante laser", true, Piece, false, 30000, 120000},
    {u"Imprimante multifonction", true, Piece, false, 45000, 160000},
    {u"Scanner à plat", true, Piece, false, 18000, 60000},
    {u"Onduleur 1000 VA", true, Piece, false, 15000, 40000},
    {u"Vidéoprojecteur", true, Piece, false, 55000, 140000},
    {u"Clavier", false, Piece, false, 900, 3500},
    {u"Souris optique", false, Piece, false, 600, 2500},
    {u"Disque dur externe 1 To", true, Piece, false, 7000, 14000},
    {u"Clé USB 32 Go", false, Piece, false, 900, 2200},
};
// Not parallel to the articles: 12 articles stand beside 13 qualifiers, so a qualifier belongs to
// the category and not to the row at the same position. Together they allow at most 12 x 13 = 156
// different pairs. The same holds for the other arrays ending in Q, so either list can grow alone.
constexpr const char16_t *kInformatiqueQ[] = {
    u"HP", u"Dell", u"Lenovo", u"Acer", u"Asus", u"Canon", u"Epson", u"Samsung", u"Brother",
    u"Condor", u"modèle 2023", u"modèle 2024", u"modèle 2025",
};

// Cable is counted by the metre and is the one row here whose unit isDivisible accepts. Connectors
// come by the bag, which counts as whole.
constexpr ItemModel kReseau[] = {
    {u"Commutateur 24 ports", true, Piece, false, 25000, 90000},
    {u"Routeur", true, Piece, false, 12000, 60000},
    {u"Point d'accès Wi-Fi", true, Piece, false, 9000, 30000},
    {u"Câble réseau RJ45", false, Metre, false, 40, 120},
    {u"Connecteur RJ45", false, Sachet, false, 600, 1800},
    {u"Baie de brassage", true, Piece, false, 45000, 120000},
    {u"Panneau de brassage", true, Piece, false, 7000, 18000},
};
constexpr const char16_t *kReseauQ[] = {
    u"Cisco", u"TP-Link", u"D-Link", u"Netgear", u"Ubiquiti", u"catégorie 6", u"catégorie 5e",
};

// The one category where the first flag is true in all rows. Throughout the catalogue the rows
// with that flag use Piece, a unit that cannot be divided; keep to this when adding one, since the
// generator test requires whole quantities for products of type inventoree.
constexpr ItemModel kMobilier[] = {
    {u"Bureau", true, Piece, false, 18000, 75000},
    {u"Chaise de bureau", true, Piece, false, 6000, 28000},
    {u"Fauteuil de direction", true, Piece, false, 25000, 90000},
    {u"Armoire métallique", true, Piece, false, 22000, 55000},
    {u"Armoire en bois", true, Piece, false, 28000, 70000},
    {u"Table de réunion", true, Piece, false, 35000, 150000},
    {u"Caisson à tiroirs", true, Piece, false, 9000, 22000},
    {u"Étagère métallique", true, Piece, false, 8000, 25000},
    {u"Porte-manteau", true, Piece, false, 2500, 9000},
    {u"Banc d'attente 3 places", true, Piece, false, 15000, 40000},
};
// Colours, finishes and sizes instead of makers, so they can follow the name of nearly any piece
// of furniture.
constexpr const char16_t *kMobilierQ[] = {
    u"noir", u"gris", u"hêtre", u"wengé", u"blanc", u"à roulettes", u"2 portes", u"ergonomique",
    u"grand modèle", u"petit modèle",
};

// The longest list, with 20 articles. The pen colours are articles of their own because the
// qualifiers below carry makers, packs and quality, but no colour. The calculator is the one row
// with the first flag set.
constexpr ItemModel kFournitures[] = {
    {u"Ramette papier A4 80 g", false, Ramette, false, 650, 1100},
    {u"Ramette papier A3 80 g", false, Ramette, false, 1300, 2200},
    {u"Stylo à bille bleu", false, Boite, false, 450, 1200},
    {u"Stylo à bille noir", false, Boite, false, 450, 1200},
    {u"Stylo à bille rouge", false, Boite, false, 450, 1200},
    {u"Crayon HB", false, Boite, false, 300, 900},
    {u"Gomme", false, Boite, false, 200, 700},
    {u"Agrafeuse", false, Piece, false, 500, 2500},
    {u"Agrafes 24/6", false, Boite, false, 90, 300},
    {u"Classeur à levier", false, Piece, false, 250, 600},
    {u"Chemise cartonnée", false, Paquet, false, 400, 1200},
    {u"Registre 200 pages", false, Piece, false, 500, 1500},
    {u"Enveloppe kraft", false, Paquet, false, 300, 1100},
    {u"Bloc-notes", false, Piece, false, 120, 400},
    {u"Surligneur", false, Boite, false, 400, 1300},
    {u"Colle en bâton", false, Piece, false, 80, 250},
    {u"Ruban adhésif", false, Rouleau, false, 60, 250},
    {u"Trombones", false, Boite, false, 60, 200},
    {u"Correcteur", false, Piece, false, 90, 300},
    {u"Calculatrice", true, Piece, false, 1200, 6000},
};
// With 20 articles these ten qualifiers allow 200 pairs, the most of any category.
constexpr const char16_t *kFournituresQ[] = {
    u"Bic", u"Pilot", u"Maped", u"Stabilo", u"Double A", u"Navigator", u"Papeterie El Feth",
    u"lot de 10", u"format standard", u"qualité supérieure",
};

// The second flag is set for toner and ink but not for the drum, the ribbon or the paper, so it
// follows the article and not the category. No row has the first flag set.
constexpr ItemModel kImpression[] = {
    {u"Toner noir", false, Piece, true, 4000, 18000},
    {u"Cartouche d'encre noire", false, Piece, true, 1800, 6500},
    {u"Cartouche d'encre couleur", false, Piece, true, 2200, 8000},
    {u"Tambour d'imagerie", false, Piece, false, 6000, 22000},
    {u"Ruban pour imprimante matricielle", false, Piece, false, 600, 1800},
    {u"Papier photocopieur couleur", false, Ramette, false, 900, 1800},
};
// The article names above stay general; the exact reference of a cartridge comes from here.
constexpr const char16_t *kImpressionQ[] = {
    u"HP 85A", u"HP 26A", u"Canon 728", u"Brother TN-2420", u"Epson 664", u"Samsung D111",
    u"compatible", u"d'origine",
};

// Liquids and washing powder have the second flag set, while cloths, tools and paper goods do not.
// The rows use eight different units, of which Litre and Kilogramme are divisible; a Bidon or a
// Flacon counts containers and stays whole, even though it holds a liquid.
constexpr ItemModel kEntretien[] = {
    {u"Eau de Javel", false, Bidon, true, 120, 450},
    {u"Détergent liquide", false, Bidon, true, 300, 900},
    {u"Savon liquide", false, Litre, true, 150, 500},
    {u"Désinfectant de surface", false, Litre, true, 250, 900},
    {u"Nettoyant vitres", false, Flacon, true, 180, 500},
    {u"Désodorisant", false, Flacon, true, 200, 650},
    {u"Serpillière", false, Piece, false, 150, 450},
    {u"Balai", false, Piece, false, 250, 800},
    {u"Seau", false, Piece, false, 300, 900},
    {u"Sacs poubelle 100 L", false, Rouleau, false, 250, 700},
    {u"Papier hygiénique", false, Paquet, false, 350, 900},
    {u"Essuie-tout", false, Paquet, false, 300, 800},
    {u"Gants de ménage", false, Paire, false, 120, 350},
    {u"Poudre à laver", false, Kilogramme, true, 250, 600},
};
// A size such as "5 L" is only part of the wording. The unit in which the article is counted is
// the one in its row.
constexpr const char16_t *kEntretienQ[] = {
    u"Isis", u"Aigle", u"Henkel", u"Venus", u"Lilas", u"parfum citron", u"parfum lavande",
    u"format économique", u"5 L", u"1 L",
};

// The two kinds of batteries are the rows with the second flag set, and the power generator is the
// one with the first. In each row of the catalogue the two closing figures stand lower first; keep
// that order when adding a row.
constexpr ItemModel kElectricite[] = {
    {u"Ampoule LED 12 W", false, Piece, false, 150, 500},
    {u"Tube LED 120 cm", false, Piece, false, 450, 1200},
    {u"Rallonge électrique", false, Piece, false, 600, 1800},
    {u"Multiprise 5 prises", false, Piece, false, 700, 2200},
    {u"Câble électrique 2,5 mm²", false, Metre, false, 60, 180},
    {u"Disjoncteur", false, Piece, false, 600, 2500},
    {u"Interrupteur", false, Piece, false, 150, 500},
    {u"Prise murale", false, Piece, false, 150, 500},
    {u"Piles AA", false, Paquet, true, 200, 700},
    {u"Piles AAA", false, Paquet, true, 200, 700},
    {u"Groupe électrogène", true, Piece, false, 90000, 350000},
};
constexpr const char16_t *kElectriciteQ[] = {
    u"Philips", u"Legrand", u"Schneider", u"Osram", u"Duracell", u"Energizer", u"Sonelgaz",
    u"blanc", u"standard",
};

// The pipe is sold by the metre and so is divisible; the water heater is the single row with the
// first flag set.
constexpr ItemModel kPlomberie[] = {
    {u"Robinet mélangeur", false, Piece, false, 1500, 6000},
    {u"Flexible de raccordement", false, Piece, false, 300, 900},
    {u"Siphon", false, Piece, false, 350, 1200},
    {u"Joint d'étanchéité", false, Sachet, false, 150, 400},
    {u"Vanne d'arrêt", false, Piece, false, 700, 2500},
    {u"Tuyau PVC", false, Metre, false, 150, 500},
    {u"Chauffe-eau électrique", true, Piece, false, 25000, 60000},
};
constexpr const char16_t *kPlomberieQ[] = {
    u"diamètre 20", u"diamètre 32", u"diamètre 40", u"chromé", u"laiton", u"Grohe", u"standard",
};

// Each row has exactly one of the two flags set: the first eight the second flag, and the kit and
// the thermometer the first.
constexpr ItemModel kMedical[] = {
    {u"Compresses stériles", false, Boite, true, 250, 800},
    {u"Alcool à 70°", false, Flacon, true, 150, 450},
    {u"Solution antiseptique", false, Flacon, true, 250, 700},
    {u"Pansements adhésifs", false, Boite, true, 200, 600},
    {u"Gants d'examen", false, Boite, true, 600, 1500},
    {u"Masques chirurgicaux", false, Boite, true, 400, 1200},
    {u"Sérum physiologique", false, Boite, true, 200, 500},
    {u"Gel hydroalcoolique", false, Flacon, true, 300, 900},
    {u"Trousse de premiers secours", true, Piece, false, 3500, 9000},
    {u"Thermomètre frontal", true, Piece, false, 2500, 7000},
};
// Sizes and pack counts stand beside makers, so the wording of a pair is plausible rather than
// exact.
constexpr const char16_t *kMedicalQ[] = {
    u"Saidal", u"Biopharm", u"taille M", u"taille L", u"boîte de 50", u"boîte de 100", u"500 ml",
    u"100 ml",
};

// All rows but the disposable cups have the second flag set, and none has the first. Coffee, sugar
// and milk powder go by the kilogramme and are divisible, while water and biscuits go by whole
// cartons.
constexpr ItemModel kAlimentation[] = {
    {u"Café moulu", false, Kilogramme, true, 900, 2200},
    {u"Thé vert", false, Paquet, true, 150, 450},
    {u"Sucre", false, Kilogramme, true, 90, 140},
    {u"Eau minérale 1,5 L", false, Carton, true, 180, 360},
    {u"Lait en poudre", false, Kilogramme, true, 450, 900},
    {u"Biscuits", false, Carton, true, 600, 1800},
    {u"Gobelets jetables", false, Paquet, false, 150, 400},
};
constexpr const char16_t *kAlimentationQ[] = {
    u"Facto", u"Bonal", u"Cevital", u"Ifri", u"Saïda", u"Bimo", u"Elio", u"Lahlou",
};

// No row has the second flag set, so this category offers nothing of that kind. The headset and
// the cord are the two rows with neither flag.
constexpr ItemModel kTelephonie[] = {
    {u"Téléphone fixe", true, Piece, false, 2500, 9000},
    {u"Téléphone IP", true, Piece, false, 9000, 30000},
    {u"Télécopieur", true, Piece, false, 15000, 35000},
    {u"Standard téléphonique", true, Piece, false, 60000, 250000},
    {u"Casque téléphonique", false, Piece, false, 2000, 9000},
    {u"Cordon téléphonique", false, Piece, false, 150, 500},
};
constexpr const char16_t *kTelephonieQ[] = {
    u"Panasonic", u"Alcatel", u"Yealink", u"Grandstream", u"Gigaset", u"noir", u"blanc",
};

// The fluids have the second flag set and the parts do not. Oil and coolant are counted in litres,
// but brake fluid by the bottle, so only the first two can have a fractional quantity.
constexpr ItemModel kVehicules[] = {
    {u"Huile moteur 10W40", false, Litre, true, 650, 1500},
    {u"Liquide de refroidissement", false, Litre, true, 300, 800},
    {u"Liquide de frein", false, Flacon, true, 400, 1000},
    {u"Filtre à huile", false, Piece, false, 600, 1800},
    {u"Filtre à air", false, Piece, false, 800, 2500},
    {u"Pneu 195/65 R15", false, Piece, false, 9000, 18000},
    {u"Batterie 12 V", true, Piece, false, 9000, 22000},
    {u"Plaquettes de frein", false, Paire, false, 2500, 7000},
    {u"Balai d'essuie-glace", false, Paire, false, 900, 2500},
};
// Makers are mixed with the vehicle a part fits, the latter written with "pour" so that it reads
// on after the article name.
constexpr const char16_t *kVehiculesQ[] = {
    u"Naftal", u"Total", u"Bosch", u"Valeo", u"Michelin", u"Iris", u"pour Renault Symbol",
    u"pour Toyota Hilux", u"pour Hyundai Accent",
};

// The screwdriver set is the one article of the catalogue counted in Lot.
constexpr ItemModel kOutillage[] = {
    {u"Perceuse à percussion", true, Piece, false, 6000, 25000},
    {u"Caisse à outils", true, Piece, false, 4500, 18000},
    {u"Jeu de tournevis", false, Lot, false, 900, 3500},
    {u"Marteau", false, Piece, false, 500, 1800},
    {u"Échelle 3 m", true, Piece, false, 9000, 25000},
    {u"Escabeau 5 marches", true, Piece, false, 5000, 14000},
    {u"Pince universelle", false, Piece, false, 600, 2000},
    {u"Mètre ruban 5 m", false, Piece, false, 300, 900},
};
constexpr const char16_t *kOutillageQ[] = {
    u"Bosch", u"Makita", u"Stanley", u"Facom", u"Total Tools", u"Ingco", u"professionnel",
};

// The refrigerant gas is divisible, being counted by the kilogramme, yet its second flag is clear:
// a divisible unit does not imply that flag.
constexpr ItemModel kClimatisation[] = {
    {u"Climatiseur split 12000 BTU", true, Piece, false, 45000, 90000},
    {u"Climatiseur split 18000 BTU", true, Piece, false, 65000, 130000},
    {u"Radiateur électrique", true, Piece, false, 5000, 15000},
    {u"Ventilateur sur pied", true, Piece, false, 3500, 9000},
    {u"Chauffage à gaz", true, Piece, false, 12000, 35000},
    {u"Gaz réfrigérant R410A", false, Kilogramme, false, 1500, 3500},
};
constexpr const char16_t *kClimatisationQ[] = {
    u"Condor", u"Brandt", u"Samsung", u"LG", u"Iris", u"Géant", u"ENIEM",
};

// The two extinguishers are the only rows of the catalogue with both flags set. They show that the
// flags are independent, so code that reads a row must not treat one as excluding the other.
constexpr ItemModel kSecurite[] = {
    {u"Extincteur à poudre 6 kg", true, Piece, true, 6000, 14000},
    {u"Extincteur CO2 2 kg", true, Piece, true, 8000, 16000},
    {u"Détecteur de fumée", false, Piece, false, 1500, 4500},
    {u"Cadenas", false, Piece, false, 400, 1500},
    {u"Caméra de surveillance", true, Piece, false, 9000, 35000},
    {u"Gilet de signalisation", false, Piece, false, 400, 1000},
    {u"Coffre-fort", true, Piece, false, 45000, 160000},
};
constexpr const char16_t *kSecuriteQ[] = {
    u"Sicli", u"Hikvision", u"Dahua", u"Abus", u"norme EN3", u"intérieur", u"extérieur",
};

// Five articles and six qualifiers allow 30 pairs, the smallest number in the catalogue, shared
// with the protocol and sports categories. A caller that wants many distinct names from one of
// these would soon run out.
constexpr ItemModel kArchives[] = {
    {u"Boîte d'archives", false, Piece, false, 150, 450},
    {u"Carton d'archivage", false, Paquet, false, 900, 2500},
    {u"Étiquettes autocollantes", false, Paquet, false, 300, 1100},
    {u"Rayonnage d'archives", true, Piece, false, 18000, 60000},
    {u"Chariot de manutention", true, Piece, false, 9000, 30000},
};
constexpr const char16_t *kArchivesQ[] = {
    u"Exacompta", u"Elba", u"dos 8 cm", u"dos 10 cm", u"grand format", u"renforcé",
};

// The cable is the one row without the first flag; no row here has the second.
constexpr ItemModel kAudiovisuel[] = {
    {u"Téléviseur 43 pouces", true, Piece, false, 45000, 90000},
    {u"Appareil photo numérique", true, Piece, false, 35000, 120000},
    {u"Sonorisation portable", true, Piece, false, 25000, 80000},
    {u"Microphone sans fil", true, Piece, false, 6000, 25000},
    {u"Écran de projection", true, Piece, false, 9000, 30000},
    {u"Câble HDMI", false, Piece, false, 600, 2500},
};
constexpr const char16_t *kAudiovisuelQ[] = {
    u"Samsung", u"Sony", u"Canon", u"Nikon", u"Shure", u"Condor", u"Stream System",
};

// Paint and filler go by the kilogramme and are divisible, but cement goes by the bag, so half a
// bag does not arise. No row has the first flag set.
constexpr ItemModel kBatiment[] = {
    {u"Peinture vinylique blanche", false, Kilogramme, true, 250, 600},
    {u"Enduit de lissage", false, Kilogramme, true, 80, 200},
    {u"Ciment", false, Sachet, true, 650, 900},
    {u"Serrure de porte", false, Piece, false, 1200, 4500},
    {u"Poignée de porte", false, Piece, false, 500, 1800},
    {u"Vitre 4 mm", false, Piece, false, 1500, 5000},
    {u"Rouleau de peinture", false, Piece, false, 300, 900},
};
constexpr const char16_t *kBatimentQ[] = {
    u"ENAP", u"Granitex", u"Lafarge", u"Tenax", u"blanc", u"intérieur", u"extérieur",
};

// The qualifiers that go with these articles are sizes and finishes, without any maker.
constexpr ItemModel kProtocole[] = {
    {u"Drapeau national", false, Piece, false, 1500, 6000},
    {u"Cadre photo officiel", true, Piece, false, 2500, 9000},
    {u"Coupe de distinction", false, Piece, false, 2500, 12000},
    {u"Porte-drapeau", true, Piece, false, 4000, 15000},
    {u"Plateau de service", false, Piece, false, 900, 3500},
};
constexpr const char16_t *kProtocoleQ[] = {
    u"grand format", u"moyen format", u"petit format", u"doré", u"argenté", u"en bois",
};

// The net and the stopwatch have the first flag set; balls, mats and clothing have neither.
constexpr ItemModel kEquipementsSportifs[] = {
    {u"Ballon de football", false, Piece, false, 1500, 6000},
    {u"Tapis de sol", false, Piece, false, 1200, 4000},
    {u"Filet de volley-ball", true, Piece, false, 4000, 12000},
    {u"Tenue de sport", false, Piece, false, 1800, 6000},
    {u"Chronomètre", true, Piece, false, 900, 4000},
};
constexpr const char16_t *kEquipementsSportifsQ[] = {
    u"Adidas", u"Nike", u"Puma", u"Decathlon", u"taille 5", u"compétition",
};

// Takes both arrays by reference so that the compiler deduces their lengths: kInformatique gives N
// = 12 and kInformatiqueQ gives M = 13. As plain pointers they would lose their size and it would
// have to be written by hand. The spans do not copy, so the arrays passed must outlive the result,
// as the constants above do.
template<std::size_t N, std::size_t M>
constexpr CategoryModel category(const char16_t *code, const char16_t *name, const ItemModel (&items)[N],
                                 const char16_t *const (&qualifiers)[M])
{
    return CategoryModel{code, name, std::span<const ItemModel>(items, N),
                         std::span<const char16_t *const>(qualifiers, M)};
}

// Twenty categories, in an order of their own that differs from that of the arrays above. An
// article array that is not listed here is never handed out. The compiler checks neither that a
// code is unique nor that an article array stands with its own qualifiers: a mixed-up pair would
// build without a warning, so check both when adding a line.
constexpr CategoryModel kCategories[] = {
    category(u"FRN", u"Fournitures de bureau", kFournitures, kFournituresQ),
    category(u"INF", u"Matériel informatique", kInformatique, kInformatiqueQ),
    category(u"MOB", u"Mobilier de bureau", kMobilier, kMobilierQ),
    category(u"ENT", u"Produits d'entretien", kEntretien, kEntretienQ),
    category(u"IMP", u"Consommables d'impression", kImpression, kImpressionQ),
    category(u"ELE", u"Matériel électrique", kElectricite, kElectriciteQ),
    category(u"MED", u"Fournitures médicales", kMedical, kMedicalQ),
    category(u"ALI", u"Produits alimentaires", kAlimentation, kAlimentationQ),
    category(u"TEL", u"Téléphonie", kTelephonie, kTelephonieQ),
    category(u"VEH", u"Pièces et entretien des véhicules", kVehicules, kVehiculesQ),
    category(u"SEC", u"Sécurité et incendie", kSecurite, kSecuriteQ),
    category(u"RES", u"Réseau informatique", kReseau, kReseauQ),
    category(u"PLB", u"Plomberie", kPlomberie, kPlomberieQ),
    category(u"OUT", u"Outillage", kOutillage, kOutillageQ),
    category(u"CLI", u"Climatisation et chauffage", kClimatisation, kClimatisationQ),
    category(u"ARC", u"Archives", kArchives, kArchivesQ),
    category(u"AUD", u"Audiovisuel", kAudiovisuel, kAudiovisuelQ),
    category(u"BAT", u"Entretien des bâtiments", kBatiment, kBatimentQ),
    category(u"PRO", u"Protocole", kProtocole, kProtocoleQ),
    category(u"SPO", u"Équipements sportifs", kEquipementsSportifs, kEquipementsSportifsQ),
};

// Thirty distinct names. The three in Arabic put right-to-left text beside the French names in the
// same lists; their meaning repeats services already present in French, such as the archives, but
// as texts they differ.
constexpr const char16_t *kServices[] = {
    u"Direction",
    u"Secrétariat général",
    u"Service du personnel",
    u"Service des finances et de la comptabilité",
    u"Service des moyens généraux",
    u"Service informatique",
    u"Service juridique et du contentieux",
    u"Service de l'état civil",
    u"Service technique",
    u"Service des archives",
    u"Bureau d'ordre général",
    u"Service des affaires sociales",
    u"Service de la réglementation",
    u"Service de l'urbanisme",
    u"Service de l'hygiène et de l'environnement",
    u"مصلحة المستخدمين",
    u"مصلحة الحالة المدنية",
    u"مصلحة الأرشيف",
    u"Service des marchés publics",
    u"Service de la formation",
    u"Service de la communication",
    u"Parc automobile",
    u"Service des sports et de la culture",
    u"Service de la statistique",
    u"Inspection générale",
    u"Cellule de veille",
    u"Service de la sécurité",
    u"Service du budget",
    u"Service des équipements",
    u"Service de l'action sociale",
};

// General names that suit any service, so the same one can serve in several of them. The last two
// are Arabic wordings of the first two kinds of office, the head of service and the secretariat.
constexpr const char16_t *kOffices[] = {
    u"Secrétariat", u"Bureau du chef de service", u"Accueil", u"Salle de réunion", u"Archives",
    u"Guichet 1", u"Guichet 2", u"Guichet 3", u"Magasin annexe", u"Salle informatique",
    u"مكتب رئيس المصلحة", u"الأمانة",
};

// Supplier names are kept in parts. A caller that joins one legal form, one trade and one family
// name has 6 x 14 x 24 = 2016 combinations from 44 short texts.
constexpr const char16_t *kSupplierForms[] = {
    u"SARL", u"EURL", u"Ets", u"SPA", u"Entreprise", u"Groupe",
};
constexpr const char16_t *kSupplierTrades[] = {
    u"Bureautique", u"Informatique", u"Papeterie", u"Équipement", u"Distribution",
    u"Fournitures", u"Technologies", u"Services", u"Négoce", u"Mobilier", u"Hygiène",
    u"Froid et climatisation", u"Électricité générale", u"Pièces auto",
};
// The last four entries are Arabic words of the kind used as business names rather than surnames,
// so a name built from them mixes both directions of writing.
constexpr const char16_t *kFamilyNames[] = {
    u"Benali", u"Haddad", u"Mansouri", u"Khelifi", u"Boudiaf", u"Saadi", u"Brahimi",
    u"Zerrouki", u"Ait Ahmed", u"Cherif", u"Belkacem", u"Meziane", u"Hamidi", u"Rahmani",
    u"Toumi", u"Bouzid", u"Ferhat", u"Guerroudj", u"Lounis", u"Ouali", u"النور", u"الأمل",
    u"الفتح", u"الوفاء",
};
constexpr const char16_t *kCities[] = {
    u"Alger", u"Oran", u"Constantine", u"Blida", u"Sétif", u"Annaba", u"Tlemcen", u"Béjaïa",
    u"Tizi Ouzou", u"Batna", u"Médéa", u"Boumerdès",
};
constexpr const char16_t *kReturnReasons[] = {
    u"Fin d'affectation", u"Matériel inutilisé", u"Déménagement du bureau", u"Surplus",
    u"Réaffectation", u"Départ de l'agent", u"", u"",
};
constexpr const char16_t *kWriteOffObservations[] = {
    u"", u"", u"", u"Constat de la commission de réforme", u"Irréparable selon le technicien",
    u"Lot retiré du magasin", u"Déclaration de perte établie",
};

} // namespace

// Tells whether a fraction of the unit makes sense: 2.5 litres does, 2.5 boxes does not. Any
// number other than these three gives false, including one outside the enumeration, so a new unit
// counts as whole until it is added here.
bool isDivisible(int unit)
{
    return unit == Litre || unit == Kilogramme || unit == Metre;
}

// Each function converts its array to a span, which takes the length from the array: adding an
// entry above needs no change here. The arrays are constant-initialised, so the spans can be read
// even while other static objects are being built, and they stay valid until the program ends.
std::span<const CategoryModel> categoryModels() { return kCategories; }
// Has UnitCount entries, as the assertion at the top of the file guarantees, so each unit number
// from 0 to UnitCount - 1 is a valid index.
std::span<const char16_t *const> unitNames() { return kUnits; }
std::span<const char16_t *const> serviceNames() { return kServices; }
std::span<const char16_t *const> officeNames() { return kOffices; }
// The parts of a supplier name are handed out one list at a time; their order and the separators
// between them are the caller's choice.
std::span<const char16_t *const> supplierForms() { return kSupplierForms; }
std::span<const char16_t *const> supplierTrades() { return kSupplierTrades; }
std::span<const char16_t *const> familyNames() { return kFamilyNames; }
std::span<const char16_t *const> cities() { return kCities; }
std::span<const char16_t *const> returnReasons() { return kReturnReasons; }
std::span<const char16_t *const> writeOffObservations() { return kWriteOffObservations; }

} // namespace invgen
