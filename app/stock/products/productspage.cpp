/*
 * Fills one EntityListConfig with columns, form fields, database functions and row actions, from
 * which the generic list page makes the products page. Small helpers build the columns from field
 * names, so those names must match the ones in the rows loadProducts returns. The callbacks are
 * stored rather than run here: nothing is read from the database until the list page calls them.
 * The product sheet's print button joins in as an extra action.
 */
#include "stock/products/productspage.h"

#include "common/entitylistpage.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "reference/categories.h"
#include "reference/units.h"
#include "stock/products/products.h"
#include "stock/products/productsheetprint.h"

namespace inv {

namespace {

// A column showing a quantity of the row.
ListColumn quantityColumn(const QString &headerKey, const QString &field,
                          std::optional<CellStyle> style = std::nullopt)
{
    // The field name is captured by value because the cell function outlives this call. The number
    // is formatted for display, while ExportKind::Quantity marks the column as a quantity for the
    // export.
    return ListColumn{headerKey, [field](const TextRow &row) { return formatQuantity(toNumber(row.get(field))); },
                      false, style, false, ExportKind::Quantity};
}

// A column showing a text of the row as it is.
ListColumn textColumn(const QString &headerKey, const QString &field, bool isolate = false)
{
    return ListColumn{headerKey, [field](const TextRow &row) { return row[field]; }, isolate, std::nullopt, false};
}

// A column whose value is a translation key made of a prefix and a field.
ListColumn keyColumn(const QString &headerKey, const QString &prefix, const QString &field)
{
    // The closing `true` sets this column apart from the others: the cell gives a translation key,
    // not text to show as it is. A type of "consommable" becomes "type_consommable", the same key
    // the form uses for that choice.
    return ListColumn{headerKey,
                      [prefix, field](const TextRow &row) {
                          const QString value = row[field];
                          // An empty field stays empty, otherwise the bare prefix, such as
                          // "type_", would be taken for a key.
                          return value.isEmpty() ? QString() : prefix + value;
                      },
                      false, std::nullopt, true};
}

FormFieldSpec field(const QString &key, const QString &labelKey, bool required = false)
{
    FormFieldSpec definition;
    definition.key = key;
    definition.labelKey = labelKey;
    definition.required = required;
    return definition;
}

// Needs the database for the category and unit choices. The config keeps this function and not its
// result, so the choices and the translated type labels are those current when it is called.
FormFields productFormFields(AppDatabase &db)
{
    FormFields fields;
    FormFieldSpec code = field(QStringLiteral("code"), QStringLiteral("col_code"), true);
    code.inputKind = InputKind::Code;
    fields.append(code);
    fields.append(field(QStringLiteral("nom"), QStringLiteral("col_nom"), true));
    // Required, and the product sheet relies on it: its query uses an inner join on categories, so
    // a product without one would be reported as "Produit introuvable". The unit may be left out,
    // as that query uses a left join for it.
    FormFieldSpec category = field(QStringLiteral("id_categorie"), QStringLiteral("col_categorie"), true);
    category.options = categoryOptions(db);
    fields.append(category);
    FormFieldSpec type = field(QStringLiteral("type"), QStringLiteral("col_type"), true);
    // The first of each pair is the value other code compares with, for instance the purchase
    // detail page testing for "inventoree"; only the second is translated.
    type.options = FieldOptions{{QStringLiteral("consommable"), inv::tr(u"type_consommable")},
                                {QStringLiteral("inventoree"), inv::tr(u"type_inventoree")}};
    fields.append(type);
    FormFieldSpec unit = field(QStringLiteral("id_unite"), QStringLiteral("col_unite"));
    unit.options = unitOptions(db);
    fields.append(unit);
    FormFieldSpec stock = field(QStringLiteral("stock_initial"), QStringLiteral("col_stock_initial"));
    stock.inputKind = InputKind::Decimal;
    stock.helperKey = QStringLiteral("produits_aide_stock");
    fields.append(stock);
    FormFieldSpec price = field(QStringLiteral("prix_achat"), QStringLiteral("col_prix_achat"));
    price.inputKind = InputKind::Decimal;
    fields.append(price);
    // Applies to the initial stock alone. The product sheet passes it to lotOrder to place that
    // stock among the purchase lots when it values exits.
    FormFieldSpec expiry = field(QStringLiteral("peremption_stock_initial"), QStringLiteral("produits_peremption"));
    expiry.isDate = true;
    expiry.helperKey = QStringLiteral("produits_aide_peremption");
    fields.append(expiry);
    return fields;
}

} // namespace

EntityListConfig productsPageConfig()
{
    EntityListConfig config;
    config.pageKey = QStringLiteral("produits");
    config.titleKey = QStringLiteral("produits_titre");
    config.searchHintKey = QStringLiteral("produits_recherche");
    config.addLabelKey = QStringLiteral("ajouter");
    config.emptyKey = QStringLiteral("liste_vide");
    const CellStyle balance{true, 16, QColor(0x0D, 0x6E, 0xFD)};
    // The "peremption" field of these rows has to hold a state code, since it is appended to
    // "per_" to make a key. In purchase lines the same field name holds a date.
    config.columns = {
        textColumn(QStringLiteral("col_code"), QStringLiteral("code"), true),
        textColumn(QStringLiteral("col_nom"), QStringLiteral("nom")),
        textColumn(QStringLiteral("col_categorie"), QStringLiteral("categorie")),
        keyColumn(QStringLiteral("col_type"), QStringLiteral("type_"), QStringLiteral("type")),
        textColumn(QStringLiteral("col_unite"), QStringLiteral("unite")),
        quantityColumn(QStringLiteral("col_stock_initial"), QStringLiteral("stock_initial")),
        quantityColumn(QStringLiteral("col_achats"), QStringLiteral("achats")),
        quantityColumn(QStringLiteral("col_decharges"), QStringLiteral("decharges")),
        quantityColumn(QStringLiteral("col_retours"), QStringLiteral("retours")),
        quantityColumn(QStringLiteral("col_reformes"), QStringLiteral("reformes")),
        quantityColumn(QStringLiteral("col_balance"), QStringLiteral("balance"), balance),
        ListColumn{QStringLiteral("col_prix_achat"),
                   [](const TextRow &row) { return isolateLtr(formatAmount(toNumber(row.get(u"prix_achat")))); },
                   false, std::nullopt, false, ExportKind::Amount},
        keyColumn(QStringLiteral("achats_peremption"), QStringLiteral("per_"), QStringLiteral("peremption")),
    };
    // Both loaders go through loadProducts, so the first screen and the complete list offer the
    // same fields to the columns; they differ only in the kProductsFirstScreen argument.
    config.loadFirst = [](AppDatabase &db) { return loadProducts(db, kProductsFirstScreen); };
    config.load = [](AppDatabase &db) { return loadProducts(db); };
    config.formFields = productFormFields;
    config.insert = insertProduct;
    config.update = updateProduct;
    config.remove = removeProduct;
    config.rowLabel = [](const TextRow &row) { return isolateData(row[u"nom"]) + nameDetail(row[u"code"]); };
    config.addDefaults = productAddDefaults;
    config.editValues = productEditValues;
    config.extraActions = [](const TextRow &) { return QList<ExtraAction>{productSheetAction()}; };
    config.actionsFirst = true;
    config.canAdd = true;
    return config;
}

QWidget *createProductsPage()
{
    return EntityListPage::create(productsPageConfig());
}

} // namespace inv
