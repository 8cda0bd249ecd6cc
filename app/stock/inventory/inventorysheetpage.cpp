/*
 * Lets the user pick a product, reads its stock movements through the database worker and draws
 * them as a table with links to vouchers. loadProducts fills m_products and the picker, choose
 * records an index into that list, and loadSheet reads the movements of the product at that index.
 * A successful read replaces m_shownId, m_shownName and m_movements together, and showSheet draws
 * from these three alone. A language change can therefore redraw the sheet without a new read,
 * while print goes back to the database with m_shownId.
 */
#include "stock/inventory/inventorysheetpage.h"

#include "common/datatablecard.h"
#include "common/loadarea.h"
#include "common/searchpicker.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "documents/documentprinting.h"
#include "documents/layouts.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "stock/inventory/inventorysheet.h"
#include "stock/inventory/uninventoried.h"
#include "stock/products/productsheet.h"
#include "stock/inventory/inventorywidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

namespace {

const QColor kPurple{0x6F, 0x42, 0xC1};
const QColor kCyan{0x0D, 0xCA, 0xF0};
// Zero-based position of the last of the eight columns set in showSheet; it has to move with them
// when a column is added or removed.
constexpr int kDetailsColumn = 7;

// The initial stock goes through displayDate, every other movement through displayTimestamp.
QString lineDate(const ProductMovement &movement)
{
    return isolateLtr(movement.type == u"stock_initial" ? displayDate(movement.date) : displayTimestamp(movement.date));
}

// The signed quantity, isolated; the left-to-right marks around it keep the
// sign before the number in Arabic (the table's drawing would otherwise put
// it after).
QString signedCell(const ProductMovement &movement)
{
    return isolateLtr(QChar(0x200E) + signedQuantityText(movement) + QChar(0x200E));
}

} // namespace

InventorySheetPage::InventorySheetPage(std::optional<qint64> productId, QWidget *parent)
    : QWidget(parent), m_initialId(productId)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *pick = new QHBoxLayout;
    pick->setSpacing(10);
    m_productLabel = new QLabel(content);
    m_productLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    pick->addWidget(m_productLabel);
    SearchPickerConfig config;
    config.key = QStringLiteral("fiche_produit");
    config.hintKey = QStringLiteral("achats_recherche_produit");
    // The option number is used as an index into m_products without a check, so the picker's
    // option count has to follow that list; loadProducts sets both in the same callback.
    config.optionText = [this](int option) {
        const TextRow &product = m_products[option];
        return PickerOptionText{isolateLtr(product[u"code"]) + QStringLiteral("  ") + product[u"nom"], QString()};
    };
    // Placeholder that matches nothing while m_products is still empty; loadProducts puts the real
    // rule in its place.
    config.matches = [](int, const QString &) { return false; };
    config.chosenText = [this](int option) { return m_products[option][u"nom"]; };
    m_picker = new SearchPicker(std::move(config), content);
    m_picker->setMaximumWidth(520);
    connect(m_picker, &SearchPicker::optionChosen, this, &InventorySheetPage::choose);
    pick->addWidget(m_picker, 1);
    m_show = coloredButton(QStringLiteral("fiche_afficher"), QStringLiteral("search"), kPurple, content);
    connect(m_show, &QPushButton::clicked, this, &InventorySheetPage::loadSheet);
    pick->addWidget(m_show);
    pick->addStretch(0);
    column->addLayout(pick);

    m_sheet = new QWidget(content);
    auto *sheet = new QVBoxLayout(m_sheet);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    m_sheetTitle = new QLabel(m_sheet);
    m_sheetTitle->setTextFormat(Qt::PlainText);
    m_sheetTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    titleRow->addWidget(m_sheetTitle, 1);
    m_print = coloredButton(QStringLiteral("fiche_imprimer"), QStringLiteral("print"), theme::kSuccess, m_sheet);
    connect(m_print, &QPushButton::clicked, this, &InventorySheetPage::print);
    titleRow->addWidget(m_print);
    sheet->addLayout(titleRow);
    m_table = new DataTableCard(m_sheet);
    sheet->addWidget(m_table, 1);
    // Stays hidden until showSheet has a loaded product to draw.
    m_sheet->hide();
    column->addWidget(m_sheet, 1);
    column->addStretch(0);

    m_area = new LoadArea(content, this);
    // Retry repeats the product list only; a failed read of a sheet is reported by a message in
    // loadSheet instead.
    connect(m_area, &LoadArea::retryRequested, this, &InventorySheetPage::loadProducts);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    connect(&AppState::instance(), &AppState::languageChanged, this, &InventorySheetPage::retranslate);
    // The label and buttons were created without text, so this call gives them their first one.
    // The showSheet inside it returns at once, since no product is shown yet.
    retranslate();
    loadProducts();
}

QWidget *InventorySheetPage::create(std::optional<qint64> productId)
{
    return new PageFrame(QStringLiteral("menu_fiche_inventaire"), QStringLiteral("fiche_inventaire"),
                         new InventorySheetPage(productId));
}

void InventorySheetPage::loadProducts()
{
    m_loading = true;
    loadInto(
        m_area, this, kPageLoad, [](AppDatabase &db) { return loadSheetProducts(db); },
        [this](TextRows &products) {
            // The list is replaced before the match rule and the option count, because the
            // picker's callbacks index into it.
            m_products = std::move(products);
            QStringList texts;
            texts.reserve(m_products.size());
            // Texts are added in list order, so text number i belongs to option i. Code and name
            // are joined by a space, which makes both searchable.
            for (const TextRow &product : std::as_const(m_products))
                texts.append(product[u"code"] + u' ' + product[u"nom"]);
            m_picker->setMatchRule(SearchPicker::containing(texts));
            m_picker->setOptionCount(int(m_products.size()));
            m_area->showContent();
            if (m_initialId) {
                // Row values are text, so the id is turned into text once and compared as such. An
                // id that is not in the list leaves the page without a choice and shows no
                // message.
                const QString wanted = QString::number(*m_initialId);
                for (qsizetype i = 0; i < m_products.size(); ++i) {
                    if (m_products[i][u"id"] == wanted) {
                        m_picker->setText(m_products[i][u"nom"]);
                        // Set here directly, because loadSheet goes by m_chosen and not by the
                        // text in the picker.
                        m_chosen = int(i);
                        loadSheet();
                        break;
                    }
                }
            }
        },
        [this] { m_loading = false; });
}

// A choice loads its sheet at once; the show button runs the same load again for the index kept
// here.
void InventorySheetPage::choose(int option)
{
    m_chosen = option;
    loadSheet();
}

void InventorySheetPage::loadSheet()
{
    // Covers both no choice yet and an index beyond the end of the current list. The sheet already
    // on screen is left as it was.
    if (!m_chosen || *m_chosen >= m_products.size()) {
        showMessage(this, inv::tr(this, u"achats_err_produit"), false);
        return;
    }
    // Id and name are taken now and travel by value into the callbacks, so the result is stored
    // under the product that was asked for, even if m_chosen changes before the answer arrives.
    const TextRow product = m_products[*m_chosen];
    const qint64 id = product[u"id"].toLongLong();
    m_sheetLoading = true;
    m_show->setEnabled(false);
    dbRead(this, QStringLiteral("fiche"), [id](AppDatabase &db) { return loadProductMovements(db, id); },
           [this, id, name = product[u"nom"]](DbOutcome<QList<ProductMovement>> &outcome) {
               // Both are reset before the outcome is examined, so that a failed read does not
               // leave the button disabled or the page marked as loading.
               m_sheetLoading = false;
               m_show->setEnabled(true);
               // An error returns before the shown fields are touched: the previous sheet stays
               // visible and can still be printed.
               if (!outcome.ok()) {
                   showMessage(this, inv::tr(this, u"erreur_db") + outcome.errorText(), false);
                   return;
               }
               // These three change together, since showSheet and print rely on them describing
               // the same product.
               m_shownId = id;
               m_shownName = name;
               m_movements = std::move(outcome.value());
               showSheet();
           });
}

void InventorySheetPage::showSheet()
{
    // Reached without a sheet when retranslate runs before the first load; the sheet widget then
    // stays hidden.
    if (!m_shownId)
        return;
    m_sheetTitle->setText(inv::tr(this, u"achats_produit") + QStringLiteral(" : ") + m_shownName);
    // The order of these headers must match the order of the cells built below, and the last one
    // is the action column kDetailsColumn.
    m_table->setHeaders({QStringLiteral("#"), inv::tr(this, u"col_type_action").toUpper(),
                         inv::tr(this, u"col_date").toUpper(), inv::tr(this, u"col_num").toUpper(),
                         inv::tr(this, u"col_quantite").toUpper(), inv::tr(this, u"col_detail").toUpper(),
                         inv::tr(this, u"col_balance").toUpper(), inv::tr(this, u"achats_details").toUpper()});
    const CellStyle bold{true, 0, QColor()};
    QList<TableRow> rows;
    rows.reserve(m_movements.size());
    // Rows keep the order of m_movements, so a table row number is also an index into that list;
    // the action column below depends on this. The first column counts from 1, so m_movements[0]
    // is shown as 1.
    for (qsizetype i = 0; i < m_movements.size(); ++i) {
        const ProductMovement &line = m_movements[i];
        // The second cell's translation key is "mvt_" plus the type, for example
        // "mvt_stock_initial", so a new movement type also needs its translation. The last cell is
        // left empty because the action column fills that place.
        rows.append(TableRow{
            TableCell{isolateLtr(QString::number(i + 1)), std::nullopt},
            TableCell{inv::tr(this, QStringLiteral("mvt_") + line.type), std::nullopt},
            TableCell{lineDate(line), std::nullopt},
            TableCell{isolateLtr(line.number), std::nullopt},
            TableCell{signedCell(line), std::nullopt},
            TableCell{line.detail, std::nullopt},
            TableCell{isolateLtr(formatQuantity(line.balance)), bold},
            TableCell{QString(), std::nullopt},
        });
    }
    m_table->setRows(std::move(rows));
    // The callback reads m_movements when it is called and not a copy made now, hence the range
    // check on the row it is given.
    m_table->setActionColumn(kDetailsColumn, [this](int row) {
        QList<RowAction> actions;
        if (row < 0 || row >= m_movements.size())
            return actions;
        const ProductMovement &line = m_movements[row];
        const std::optional<QString> route = openableDetailRoute(line);
        if (!route)
            return actions;
        // openableDetailRoute returns a route only for a movement that has a voucher id, so this
        // needs no check of its own.
        const qint64 voucher = *line.voucherId;
        // The key joins type and voucher id: type "achat" with voucher 12 gives
        // "details_achat_12". Route and id are captured by value, so the action does not depend on
        // m_movements still holding this movement.
        actions.append(RowAction{QStringLiteral("details_%1_%2").arg(line.type).arg(voucher),
                                 QStringLiteral("visibility"), kCyan, inv::tr(this, u"achats_details"),
                                 [this, route = *route, voucher] { openRoute(this, route, voucher); }});
        return actions;
    });
    m_sheet->show();
}

void InventorySheetPage::print()
{
    if (!m_shownId)
        return;
    // The sheet is read again by its id, so the paper shows the stock as it is when printed, which
    // may be newer than the table. The id is copied into the reader, which then uses no member of
    // the page.
    printFromDatabase(
        this,
        [id = *m_shownId](AppDatabase &db) { return readProductSheet(db, id, QStringLiteral("menu_fiche_inventaire")); },
        productSheetContent, [](const ProductSheet &sheet) { return QStringLiteral("Fiche ") + sheet.code; });
}

// Runs once from the constructor and again at each language change. Headers, movement types and
// title hold translated text, so showSheet rebuilds them from the stored movements.
void InventorySheetPage::retranslate()
{
    m_productLabel->setText(inv::tr(this, u"achats_produit"));
    m_show->setText(inv::tr(this, u"fiche_afficher").toUpper());
    m_print->setText(inv::tr(this, u"imprimer").toUpper());
    m_area->retranslate();
    showSheet();
}

} // namespace inv
