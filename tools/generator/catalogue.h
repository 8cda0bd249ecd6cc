#pragma once

// Word lists of the data-set generator: categories with their kinds of
// articles, units, services, offices, suppliers. Constant data.

#include <span>

namespace invgen {

enum Unit : int {
    Piece, Boite, Ramette, Paquet, Carton, Litre, Kilogramme, Metre, Rouleau, Flacon, Bidon,
    Lot, Paire, Sachet, UnitCount
};

// Units whose quantities may be fractional (multiples of 0.5).
bool isDivisible(int unit);

struct ItemModel
{
    const char16_t *name;
    bool durable;   // 'inventoree'
    int unit;
    bool expiry;    // lots usually carry an expiry date
    int priceMin;   // DA
    int priceMax;
};

struct CategoryModel
{
    const char16_t *code;
    const char16_t *name;
    std::span<const ItemModel> items;
    std::span<const char16_t *const> qualifiers;
};

std::span<const CategoryModel> categoryModels();
std::span<const char16_t *const> unitNames();          // indexed by Unit
std::span<const char16_t *const> serviceNames();
std::span<const char16_t *const> officeNames();        // named offices; others are "Bureau n"
std::span<const char16_t *const> supplierForms();      // SARL, EURL...
std::span<const char16_t *const> supplierTrades();
std::span<const char16_t *const> familyNames();
std::span<const char16_t *const> cities();
std::span<const char16_t *const> returnReasons();
std::span<const char16_t *const> writeOffObservations();

} // namespace invgen
