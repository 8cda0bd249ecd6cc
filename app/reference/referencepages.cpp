/*
 * Builds an EntityListConfig for each reference table and turns the one asked for into a list
 * page. Small helpers make the columns and form fields. referenceConfig joins them with the load,
 * insert, update and remove functions of the table, and the office and supplier builders then
 * adjust what differs. referencePageConfig picks the builder by page key, and createReferencePage
 * hands its result to EntityListPage. The field names written here must match the columns the load
 * queries return and the form values the write functions read, since they are plain strings that
 * no compiler check ties together.
 */
#include "reference/referencepages.h"

#include "common/entitylistpage.h"
#include "core/formatting.h"
#include "reference/categories.h"
#include "reference/offices.h"
#include "reference/services.h"
#include "reference/suppliers.h"
#include "reference/units.h"

namespace inv {

namespace {

// A column showing one field of the row as it is ("" when missing).
ListColumn column(const char16_t *headerKey, const char16_t *field, bool isolate = false)
{
    // The name is converted once and captured by value, so the column still has it after this call
    // has returned.
    const QString name = QString::fromUtf16(field);
    return ListColumn{QString::fromUtf16(headerKey), [name](const TextRow &row) { return row[name]; }, isolate,
                      std::nullopt, false};
}

// Fields are required unless the caller passes false, as the supplier's address and telephone do.
FormFieldSpec textField(const char16_t *key, const char16_t *labelKey, bool required = true)
{
    FormFieldSpec field;
    field.key = QString::fromUtf16(key);
    field.labelKey = QString::fromUtf16(labelKey);
    field.required = required;
    return field;
}

// A code field: typed without invisible marks.
FormFieldSpec codeField(const char16_t *key, const char16_t *labelKey)
{
    FormFieldSpec field = textField(key, labelKey);
    field.inputKind = InputKind::Code;
    return field;
}

// The name field and column shared by every table that holds a name.
FormFieldSpec nameField()
{
    return textField(u"nom", u"col_nom");
}

// Reads the row's "nom", so it suits only tables whose load query selects that column. The office
// page builds its own columns instead.
ListColumn nameColumn()
{
    return column(u"col_nom", u"nom");
}

// What every reference page shares: the list texts, the operations, the
// rows named by their "nom" in the delete confirmation, and form fields
// that need no database (the office form reads its drop-down instead).
template<class Load, class Insert, class Update, class Remove>
EntityListConfig referenceConfig(const char16_t *pageKey, const char16_t *titleKey, const char16_t *searchHintKey,
                                 QList<ListColumn> columns, FormFields fields, Load load, Insert insert,
                                 Update update, Remove remove)
{
    EntityListConfig config;
    config.pageKey = QString::fromUtf16(pageKey);
    config.titleKey = QString::fromUtf16(titleKey);
    config.searchHintKey = QString::fromUtf16(searchHintKey);
    config.addLabelKey = QStringLiteral("ajouter");
    config.emptyKey = QStringLiteral("liste_vide");
    config.columns = std::move(columns);
    config.load = load;
    // The field list is moved into the function, which returns a copy of it at each call and
    // ignores the database it is given. A form whose choices depend on stored rows has to replace
    // this function, as officesConfig does.
    config.formFields = [fields = std::move(fields)](AppDatabase &) { return fields; };
    config.insert = insert;
    config.update = update;
    config.remove = remove;
    // Needs a "nom" in the loaded row. A table that names its rows otherwise must set its own
    // label after this call.
    config.rowLabel = [](const TextRow &row) { return row[u"nom"]; };
    return config;
}

EntityListConfig categoriesConfig()
{
    return referenceConfig(u"categories", u"categories_titre", u"categories_recherche",
                           {nameColumn(), column(u"col_code", u"code", true)},
                           {nameField(), codeField(u"code", u"categories_code")}, loadCategories, insertCategory,
                           updateCategory, removeCategory);
}

EntityListConfig unitsConfig()
{
    return referenceConfig(u"unites", u"unites_titre", u"unites_recherche", {nameColumn()}, {nameField()},
                           loadUnits, insertUnit, updateUnit, removeUnit);
}

EntityListConfig servicesConfig()
{
    // The count comes from the subquery in loadServices. A row without that value shows "0" rather
    // than an empty cell.
    ListColumn offices{QStringLiteral("services_nb_bureaux"),
                       [](const TextRow &row) { return row.get(u"nb_bureaux").value_or(QStringLiteral("0")); },
                       false, std::nullopt, false};
    return referenceConfig(u"services", u"services_titre", u"services_recherche", {nameColumn(), offices},
                           {nameField()}, loadServices, insertService, updateService, removeService);
}

EntityListConfig officesConfig()
{
    // The empty field list is only a filler, because formFields is replaced below. The add label
    // and the row label are replaced too, so these assignments must stay after the call to
    // referenceConfig.
    EntityListConfig config = referenceConfig(
        u"bureaux", u"bureaux_titre", u"bureaux_recherche",
        {column(u"bureaux_nom", u"bureau"), column(u"bureaux_service", u"service")}, {}, loadOffices, insertOffice,
        updateOffice, removeOffice);
    config.addLabelKey = QStringLiteral("bureaux_ajouter");
    // The services are read each time the form opens, so the choice is current.
    config.formFields = [](AppDatabase &db) {
        // The key is the column that links an office to its service, and each option's value is a
        // service id, so the form yields the id while the user sees the name.
        FormFieldSpec service = textField(u"id_service", u"bureaux_service");
        service.options = serviceOptions(db);
        return FormFields{textField(u"bureau", u"bureaux_nom"), service};
    };
    // The office columns read "bureau" and "service", not "nom", so the label joins the office
    // name with its service as a detail.
    config.rowLabel = [](const TextRow &row) {
        return isolateData(row[u"bureau"]) + nameDetail(row[u"service"]);
    };
    return config;
}

EntityListConfig suppliersConfig()
{
    // Address and telephone are optional here because supplierRefusal checks nothing but the name.
    // Making either one compulsory would need a rule there as well.
    FormFieldSpec address = textField(u"adresse", u"col_adresse", false);
    address.maxLines = 2;
    FormFieldSpec telephone = textField(u"telephone", u"col_telephone", false);
    telephone.inputKind = InputKind::Telephone;
    // The stored stamp is turned into display text only here. get() hands over an optional, so a
    // row without a stamp reaches displayTimestamp as no value rather than as an empty text.
    ListColumn created{QStringLiteral("col_creation"),
                       [](const TextRow &row) { return displayTimestamp(row.get(u"created_at")); }, true,
                       std::nullopt, false};
    return referenceConfig(u"fournisseurs", u"fournisseurs_titre", u"fournisseurs_recherche",
                           {nameColumn(), column(u"col_adresse", u"adresse"),
                            column(u"col_telephone", u"telephone", true), created},
                           {nameField(), address, telephone}, loadSuppliers, insertSupplier, updateSupplier,
                           removeSupplier);
}

} // namespace

// A key is a route without its leading slash: "/unites" in the route builder arrives here as
// "unites". The comparison is exact, so "Unites" or "/unites" gives none. The route builder relies
// on that answer to fall back to its placeholder page.
std::optional<EntityListConfig> referencePageConfig(QStringView pageKey)
{
    if (pageKey == u"categories")
        return categoriesConfig();
    if (pageKey == u"unites")
        return unitsConfig();
    if (pageKey == u"services")
        return servicesConfig();
    if (pageKey == u"bureaux")
        return officesConfig();
    if (pageKey == u"fournisseurs")
        return suppliersConfig();
    return std::nullopt;
}

QWidget *createReferencePage(QStringView pageKey)
{
    // The configuration is moved into the page, so it must not be read again after the create
    // call.
    std::optional<EntityListConfig> config = referencePageConfig(pageKey);
    return config ? EntityListPage::create(std::move(*config)) : nullptr;
}

} // namespace inv
