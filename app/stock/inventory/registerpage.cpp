#include "stock/inventory/registerpage.h"

#include "common/entitylistpage.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "frame/navigation.h"
#include "stock/inventory/register.h"

namespace inv {

namespace {

ListColumn column(const QString &headerKey, const QString &field, bool isolate = false,
                  std::optional<CellStyle> style = std::nullopt)
{
    return ListColumn{headerKey, [field](const TextRow &row) { return row[field]; }, isolate, style, false};
}

} // namespace

EntityListConfig registerPageConfig()
{
    EntityListConfig config;
    config.pageKey = QStringLiteral("registre_inventaire");
    config.titleKey = QStringLiteral("registre_titre");
    config.searchHintKey = QStringLiteral("registre_recherche");
    config.emptyKey = QStringLiteral("registre_vide");
    config.canAdd = false;
    config.actionsFirst = false;
    const CellStyle semiBold{true, 0, QColor()};
    config.columns = {
        column(QStringLiteral("achats_produit"), QStringLiteral("produit")),
        column(QStringLiteral("registre_inventaire"), QStringLiteral("libelle"), true, semiBold),
        column(QStringLiteral("registre_sn"), QStringLiteral("sn"), true),
        ListColumn{QStringLiteral("col_etat"),
                   [](const TextRow &row) { return QStringLiteral("etat_") + row[u"etat"]; }, false, std::nullopt,
                   true},
        column(QStringLiteral("registre_bureau"), QStringLiteral("bureau")),
    };
    config.loadFirst = [](AppDatabase &db) { return loadRegister(db, kRegisterFirstScreen); };
    config.load = [](AppDatabase &db) { return loadRegister(db); };
    config.formFields = [](AppDatabase &) {
        FormFieldSpec serial;
        serial.key = QStringLiteral("sn");
        serial.labelKey = QStringLiteral("registre_sn");
        return FormFields{serial};
    };
    config.editValues = [](const TextRow &row) { return FormValues{{QStringLiteral("sn"), row[u"sn"]}}; };
    config.update = [](AppDatabase &db, qint64 id, const FormValues &values) {
        return updateSerialNumber(db, id, values.value(QStringLiteral("sn")));
    };
    // The text a unit is found by: its id and cells, the state in the
    // current language (made straight from the row: the register is long).
    config.searchText = [](const TextRow &row) {
        return row[u"id"] + u' ' + row[u"produit"] + u' ' + row[u"libelle"] + u' ' + row[u"sn"] + u' '
               + inv::tr(QStringLiteral("etat_") + row[u"etat"]) + u' ' + row[u"bureau"];
    };
    config.remove = deleteItem;
    config.rowLabel = [](const TextRow &row) { return row[u"produit"] + u' ' + row[u"libelle"]; };
    config.extraActions = [](const TextRow &) {
        return QList<ExtraAction>{ExtraAction{
            QStringLiteral("details_"), QStringLiteral("visibility"), QColor(0x0D, 0xCA, 0xF0),
            QStringLiteral("achats_details"), [](QWidget *context, const TextRow &row) {
                openRoute(context, QStringLiteral("/inventaire_detail"), row[u"id"].toLongLong());
            }}};
    };
    return config;
}

QWidget *createRegisterPage()
{
    return EntityListPage::create(registerPageConfig());
}

} // namespace inv
