/*
 * Builds the register page by filling a list configuration with callbacks and handing it to a
 * generic list page. The callbacks that read or change units delegate to the register's data
 * functions, each given the database to work on, while the display callbacks only turn a row into
 * text. Around that list it adds a button that prints labels for the chosen units and an Enter
 * shortcut in the search field that opens a unit's detail. Both work from the rows the page
 * currently holds, so they depend on the column names the loaders give.
 */
#include "stock/inventory/registerpage.h"

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "common/exportbutton.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/translations.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "stock/inventory/itemlabels.h"
#include "stock/inventory/labelprinting.h"
#include "stock/inventory/register.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace inv {

namespace {

ListColumn column(const QString &headerKey, const QString &field, bool isolate = false,
                  std::optional<CellStyle> style = std::nullopt)
{
    // The field name is captured by value because the reader runs long after this call has
    // returned.
    return ListColumn{headerKey, [field](const TextRow &row) { return row[field]; }, isolate, style, false};
}

} // namespace

// These must stay the same fields, in the same order, as the text findRegisterRows assembles, or a
// search would find different units depending on which side answers it. The state carries a prefix
// so that its translated wording is searched, not the stored word.
QList<SearchColumn> registerSearchColumns()
{
    return {{QStringLiteral("id"), {}},
            {QStringLiteral("produit"), {}},
            {QStringLiteral("libelle"), {}},
            {QStringLiteral("sn"), {}},
            {QStringLiteral("etat"), QStringLiteral("etat_")},
            {QStringLiteral("bureau"), {}}};
}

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
    // The state column yields a translation key rather than display text: "decharge" becomes
    // "etat_decharge". It alone sets the last flag.
    config.columns = {
        column(QStringLiteral("achats_produit"), QStringLiteral("produit")),
        column(QStringLiteral("registre_inventaire"), QStringLiteral("libelle"), true, semiBold),
        column(QStringLiteral("registre_sn"), QStringLiteral("sn"), true),
        ListColumn{QStringLiteral("col_etat"),
                   [](const TextRow &row) { return QStringLiteral("etat_") + row[u"etat"]; }, false, std::nullopt,
                   true},
        column(QStringLiteral("registre_bureau"), QStringLiteral("bureau")),
    };
    // A positive limit runs the joined statement with its LIMIT; without one, the next loader
    // reads each table once and assembles the rows itself. Both give the same columns, newest
    // first.
    config.loadFirstRows = [](AppDatabase &db) { return loadRegisterRows(db, kRegisterFirstScreen); };
    config.loadRows = [](AppDatabase &db) { return loadRegisterRows(db); };
    config.formFields = [](AppDatabase &) {
        FormFieldSpec serial;
        serial.key = QStringLiteral("sn");
        serial.labelKey = QStringLiteral("registre_sn");
        serial.inputKind = InputKind::Code;
        return FormFields{serial};
    };
    // The key "sn" ties the form field, its starting value and the update together, so it has to
    // change in all three at once.
    config.editValues = [](const TextRow &row) { return FormValues{{QStringLiteral("sn"), row[u"sn"]}}; };
    config.update = [](AppDatabase &db, qint64 id, const FormValues &values) {
        return updateSerialNumber(db, id, values.value(QStringLiteral("sn")));
    };
    config.searchColumns = registerSearchColumns();
    // The default lookup limit applies: up to 2000 units found are placed one by one, beyond that
    // the places of every unit are read.
    config.findRows = [](AppDatabase &db, const QString &term, const QString &language) {
        return findRegisterRows(db, term, language);
    };
    // A unit with any state row is refused, so the action can fail on a listed unit.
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
    auto *page = new EntityListPage(registerPageConfig());
    // Rows may be ticked (click, Ctrl+click, Shift+click) to label just them.
    QTableView *view = page->table()->view();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Labels of the ticked items, or of every item in view (as the search
    // filters them) when none is ticked.
    auto *labels = new QPushButton(materialIcon(QStringLiteral("qr_code_2"), QColor(0x4A, 0x55, 0x68)),
                                   inv::tr(u"etiquettes"), page);
    labels->setObjectName(QStringLiteral("etiquettes"));
    labels->setProperty("variant", QStringLiteral("outline"));
    labels->setCursor(Qt::PointingHandCursor);
    labels->setToolTip(inv::tr(u"etiquettes_aide"));
    // The button's texts are fixed when set, so they are set again on a language change. Using the
    // button as context ends the connection with it.
    QObject::connect(&AppState::instance(), &AppState::languageChanged, labels, [labels] {
        labels->setText(inv::tr(u"etiquettes"));
        labels->setToolTip(inv::tr(u"etiquettes_aide"));
    });
    QObject::connect(labels, &QPushButton::clicked, page, [page] {
        const DataTableModel *model = page->table()->model();
        QList<int> viewRows;
        for (const QModelIndex &index : page->table()->view()->selectionModel()->selectedRows())
            viewRows.append(index.row());
        // Selected rows come in no guaranteed order; sorting makes the labels follow the list as
        // displayed.
        std::sort(viewRows.begin(), viewRows.end());
        if (viewRows.isEmpty()) {
            for (int row = 0; row < model->rowCount(); ++row)
                viewRows.append(row);
        }
        const ColumnRows &rows = page->rows();
        const int idColumn = rows.columnIndex(u"id");
        QList<qint64> ids;
        ids.reserve(viewRows.size());
        // View positions differ from positions in the page's rows once the list is filtered, so
        // each is converted before its id is read.
        for (int row : std::as_const(viewRows))
            ids.append(rows.text(model->sourceRow(row), idColumn).toLongLong());
        // The reader keeps its own copy of the ids, so it doesn't depend on this handler's locals
        // or on the rows staying unchanged.
        printInventoryLabels(page, [ids](AppDatabase &db) { return readItemLabels(db, ids); });
    });
    // A label typed or scanned in full (a hand scanner ends with Enter)
    // opens its item.
    if (auto *search = page->findChild<QLineEdit *>(QStringLiteral("gestion_recherche"))) {
        QObject::connect(search, &QLineEdit::returnPressed, page, [page, search] {
            const QString typed = search->text().trimmed();
            const ColumnRows &rows = page->rows();
            const int label = rows.columnIndex(u"libelle");
            const int id = rows.columnIndex(u"id");
            // The label test stops the loop before any cell is read when the column is absent.
            for (int row = 0; label >= 0 && row < rows.rowCount(); ++row) {
                // The whole label must match, ignoring case: "12/ab/2024" opens "12/AB/2024",
                // while "12/AB" opens nothing. The first match wins.
                if (rows.textView(row, label).compare(typed, Qt::CaseInsensitive) == 0) {
                    openRoute(page, QStringLiteral("/inventaire_detail"), rows.text(row, id).toLongLong());
                    return;
                }
            }
        });
    }
    return new PageFrame(QStringLiteral("registre_titre"), QStringLiteral("registre_inventaire"), page,
                         {page->exportButton(), labels});
}

} // namespace inv
