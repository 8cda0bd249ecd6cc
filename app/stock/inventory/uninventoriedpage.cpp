/*
 * Builds the settings that turn the generic list page into a read-only list of products with units
 * left to number. loadUninventoriedProducts supplies the rows, the column functions pick each
 * cell's text from them, and the write callbacks hold plain refusals because nothing here is
 * edited. The one way onward is the row button, which hands the row's product id to the
 * /inventorier route.
 */
#include "stock/inventory/uninventoriedpage.h"

#include "common/entitylistpage.h"
#include "core/formatting.h"
#include "core/session.h"
#include "frame/navigation.h"
#include "stock/inventory/uninventoried.h"

namespace inv {

namespace {

const QColor kOrange{0xFD, 0x7E, 0x14};

// The field name is captured by value, since the column's function runs long after the caller's
// temporary string is gone.
ListColumn textColumn(const QString &headerKey, const QString &field, bool isolate = false)
{
    return ListColumn{headerKey, [field](const TextRow &row) { return row[field]; }, isolate, std::nullopt, false};
}

// The list writes nothing: its add, update and delete answer "err_db".
ActionResult nothingToWrite()
{
    return ActionResult::failure(QStringLiteral("err_db"));
}

} // namespace

EntityListConfig uninventoriedPageConfig()
{
    EntityListConfig config;
    config.pageKey = QStringLiteral("produits_non_inventories");
    config.titleKey = QStringLiteral("menu_produits_non_inventories");
    config.searchHintKey = QStringLiteral("produits_recherche");
    config.emptyKey = QStringLiteral("pni_vide");
    config.canAdd = false;
    config.actionsFirst = false;
    config.columns = {
        textColumn(QStringLiteral("col_code"), QStringLiteral("code"), true),
        textColumn(QStringLiteral("col_nom"), QStringLiteral("nom")),
        textColumn(QStringLiteral("col_categorie"), QStringLiteral("categorie")),
        ListColumn{QStringLiteral("pni_restant"),
                   [](const TextRow &row) { return formatQuantity(toNumber(row.get(u"restant"))); }, false,
                   CellStyle{true, 0, kOrange}, false},
    };
    config.load = loadUninventoriedProducts;
    config.formFields = [](AppDatabase &) { return FormFields(); };
    config.insert = [](AppDatabase &, const FormValues &) { return nothingToWrite(); };
    config.update = [](AppDatabase &, qint64, const FormValues &) { return nothingToWrite(); };
    config.remove = [](AppDatabase &, qint64) { return nothingToWrite(); };
    // Nothing to edit or delete here, whatever the rights.
    config.editable = false;
    config.deletable = [](const TextRow &) { return false; };
    config.rowLabel = [](const TextRow &row) { return row[u"nom"]; };
    // Without access to /inventorier the row gets an empty list, so no button leads to a page the
    // user may not open.
    config.extraActions = [](const TextRow &) {
        if (!canAccessRoute(QStringLiteral("/inventorier")))
            return QList<ExtraAction>();
        return QList<ExtraAction>{ExtraAction{
            QStringLiteral("inventorier_produit_"), QStringLiteral("qr_code_2"), kOrange,
            QStringLiteral("pni_inventorier"), [](QWidget *context, const TextRow &row) {
                // The id is read as text and passed on as a number: a row with id 42 opens the
                // route with produit = 42.
                navigateTo(context, QStringLiteral("/inventorier"),
                           QVariantMap{{QStringLiteral("produit"), row.text(u"id").toLongLong()}});
            }}};
    };
    return config;
}

QWidget *createUninventoriedPage()
{
    return EntityListPage::create(uninventoriedPageConfig());
}

} // namespace inv
