/*
 * Shows the vouchers of a period in a searchable table that is filled in two passes. reload() asks
 * for a short first list and for the whole period; either result replaces m_rows and goes through
 * showRows(), which rebuilds the table and ends in applyFilter(). The filter sets m_kept, the
 * indexes into m_rows that the table shows and that summary() counts and totals. A new period or a
 * retry reads the database again, while typing in the search box works on the rows already held.
 */
#include "stock/purchases/purchasehistorypage.h"

#include "common/exportbutton.h"
#include "common/datatablecard.h"
#include "common/loadarea.h"
#include "common/periodselector.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "stock/purchases/purchasehistory.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

namespace {

// The order is shared by the cells of cellsOf(), the headers set in retranslate() and the export
// kinds set in create(); a column added or moved here has to change in all three.
enum Column { Id, Number, Date, Supplier, Total, Details, Inventory };

// Used for both the state cell and the numbering button, so the two can't disagree about a
// voucher.
InventoryState stateOf(const TextRow &row)
{
    return inventoryState(toNumber(row.get(u"nb_inventoree")), toNumber(row.get(u"a_inventorier")));
}

TableCell inventoryCell(const TextRow &row)
{
    const InventoryState state = stateOf(row);
    switch (state.kind) {
    case InventoryState::Kind::None:
        return TableCell{QStringLiteral("-"), std::nullopt};
    // The count is isolated as left-to-right text so that it keeps its order inside a
    // right-to-left label.
    case InventoryState::Kind::ToInventory:
        return TableCell{inv::tr(u"achats_a_inventorier") + QStringLiteral(" (")
                             + isolateLtr(formatQuantity(state.remaining)) + u')',
                         CellStyle{true, 0, kToInventoryColor}};
    case InventoryState::Kind::Inventoried:
        break;
    }
    return TableCell{inv::tr(u"achats_inventorie").toUpper(), CellStyle{true, 12, QColor(0x08, 0x7E, 0x96)}};
}

TableRow cellsOf(const TextRow &row)
{
    // One cell per Column value, in that order. The empty one is the Details column, whose buttons
    // come from actionsFor().
    return TableRow{
        TableCell{row[u"id"], std::nullopt},
        TableCell{isolateLtr(row[u"num_achat"]), std::nullopt},
        TableCell{isolateLtr(displayTimestamp(row.get(u"date"))), std::nullopt},
        TableCell{row[u"fournisseur"], std::nullopt},
        TableCell{isolateLtr(formatAmount(toNumber(row.get(u"total")))), std::nullopt},
        TableCell{},
        inventoryCell(row),
    };
}

} // namespace

bool mayEditPurchases()
{
    // The editor is a page of the menu's groups: its route is open to those
    // who may see it.
    return currentSession().loggedIn() && canSee(u"bon_achat") && canModify(u"bon_achat");
}

PurchaseHistoryPage::PurchaseHistoryPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("historique_achats"));
    // The new period is stored before reload(), which takes its bounds from m_period.
    m_periods = new PeriodSelector(m_period, [this](const Period &period) {
        m_period = period;
        reload();
    }, this);
    m_search = createSearchBox(this);
    m_search->setObjectName(QStringLiteral("historique_recherche"));
    connect(m_search, &QLineEdit::textChanged, this, &PurchaseHistoryPage::applyFilter);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    m_summary = new QLabel(content);
    m_summary->setObjectName(QStringLiteral("achats_resume"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_table = new DataTableCard(content);
    contentLayout->addWidget(m_summary);
    contentLayout->addWidget(m_table, 1);
    // Wraps the summary and the table, so the period chips and the search box stay outside the
    // area and remain in view during a load.
    m_area = new LoadArea(content, this);
    connect(m_area, &LoadArea::retryRequested, this, &PurchaseHistoryPage::reload);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_periods);
    layout->addWidget(m_search);
    layout->addWidget(m_area, 1);

    connect(&AppState::instance(), &AppState::languageChanged, this, &PurchaseHistoryPage::retranslate);
    // Needs the search box, the area and the table to exist already, and sets the headers before
    // the first rows are requested.
    retranslate();
    reload();
}

QWidget *PurchaseHistoryPage::create()
{
    auto *page = new PurchaseHistoryPage;
    auto *exporter = new ExportButton(page->table(), QStringLiteral("historique_achats_titre"), page);
    exporter->setColumnKinds({ExportKind::Quantity, ExportKind::Text, ExportKind::DateTime, ExportKind::Text,
                              ExportKind::Amount, ExportKind::Text, ExportKind::Text});
    QList<QWidget *> actions{exporter};
    // Decided once, when the page is created; a later change of rights shows up when the page is
    // built again.
    if (mayEditPurchases()) {
        auto *add = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white), QString());
        add->setObjectName(QStringLiteral("nouveau_bon_achat"));
        add->setProperty("variant", QStringLiteral("success"));
        add->setCursor(Qt::PointingHandCursor);
        add->setText(inv::tr(u"achats_creer").toUpper());
        connect(add, &QPushButton::clicked, page, [page] { navigateTo(page, QStringLiteral("/bon_achat")); });
        // The button itself is the context object, so the connection ends with it and the captured
        // pointer isn't used after its destruction.
        connect(&AppState::instance(), &AppState::languageChanged, add,
                [add] { add->setText(inv::tr(u"achats_creer").toUpper()); });
        actions.append(add);
    }
    return new PageFrame(QStringLiteral("historique_achats_titre"), QStringLiteral("historique_achat"), page,
                         actions);
}

void PurchaseHistoryPage::reload()
{
    // Stays true until the last callback of loadInto() below; the quick read relies on it to know
    // whether its result is still wanted.
    m_loading = true;
    // The jobs run on the database worker and take their own copy, so a period chosen meanwhile
    // doesn't alter a read under way.
    const Period period = m_period;
    // The first screen comes first; the whole period follows in the next job.
    dbRead(
        this, QStringLiteral("premieres_lignes"), [period](AppDatabase &db) { return listPurchases(db, period, kPurchaseHistoryFirstScreen); },
        [this](const DbOutcome<TextRows> &outcome) {
            // Once the whole period has arrived, the short list is dropped so that it can't
            // replace the full one. A failure is dropped too, because the full read goes ahead
            // regardless.
            if (!m_loading || !outcome.ok())
                return;
            m_rows = outcome.value();
            showRows();
        });
    loadInto(
        m_area, this, QStringLiteral("lignes"), [period](AppDatabase &db) { return listPurchases(db, period); },
        [this](TextRows &rows) {
            m_rows = std::move(rows);
            showRows();
        },
        [this] { m_loading = false; });
}

void PurchaseHistoryPage::showRows()
{
    // The cell builder holds its own copy of the rows, so replacing m_rows later doesn't change
    // what it reads. actionsFor() reads m_rows itself, hence its range check.
    m_table->setRows(int(m_rows.size()), [rows = m_rows](int index) { return cellsOf(rows[index]); });
    m_table->setActionColumn(Details, [this](int row) { return actionsFor(row); });
    // Long supplier names are elided so that the inventory column stays in view.
    QHeaderView *header = m_table->view()->horizontalHeader();
    // Narrows without widening: a section of 300 becomes 240, one of 180 stays at 180.
    header->resizeSection(Supplier, qMin(header->sectionSize(Supplier), 240));
    // Has to precede applyFilter(), which returns at once while the area is loading.
    m_area->showContent();
    applyFilter();
}

void PurchaseHistoryPage::applyFilter()
{
    // Text typed during a load isn't lost: showRows() applies the current search when rows arrive.
    if (m_area->isLoading())
        return;
    m_kept = filterPurchases(m_rows, m_search->text());
    // The filter returns each index at most once, so equal sizes mean that nothing was filtered
    // out.
    if (m_kept.size() == m_rows.size())
        m_table->showAllRows();
    else
        m_table->setVisibleRows(m_kept);
    m_summary->setText(summary());
}

QString PurchaseHistoryPage::summary() const
{
    // Reads m_kept together with m_rows, so it is right once applyFilter() has run on the current
    // rows.
    return inv::tr(u"achats_nb_bons") + QStringLiteral(" : ") + isolateLtr(QString::number(m_kept.size()))
           + QStringLiteral("    ") + inv::tr(u"achats_total") + QStringLiteral(" : ")
           + isolateLtr(formatAmount(purchasesTotal(m_rows, m_kept)));
}

QList<RowAction> PurchaseHistoryPage::actionsFor(int index) const
{
    QList<RowAction> actions;
    if (index < 0 || index >= m_rows.size())
        return actions;
    const TextRow &row = m_rows[index];
    const qint64 id = row[u"id"].toLongLong();
    // The method is const, but navigation takes a page that isn't. The handlers capture the
    // voucher's id instead of the row, so they still work after m_rows is replaced.
    auto *page = const_cast<PurchaseHistoryPage *>(this);
    actions.append(RowAction{QStringLiteral("details_") + row[u"id"], QStringLiteral("visibility"), theme::kEdit,
                             inv::tr(u"achats_voir_details"),
                             [page, id] { navigateTo(page, QStringLiteral("/historique_achat_detail"), id); }});
    const InventoryState state = stateOf(row);
    // Offered when units remain and the user may modify "inventorier"; a voucher without durable
    // lines or fully numbered gets the details button alone.
    if (state.kind == InventoryState::Kind::ToInventory && canModify(u"inventorier")) {
        actions.append(RowAction{
            QStringLiteral("inventorier_") + row[u"id"], QStringLiteral("qr_code_2"), kToInventoryColor,
            inv::tr(u"achats_a_inventorier") + QStringLiteral(" (") + formatQuantity(state.remaining) + u')',
            [page, id] {
                openRoute(page, QStringLiteral("/inventorier"), QVariantMap{{QStringLiteral("achat"), id}});
            }});
    }
    return actions;
}

void PurchaseHistoryPage::retranslate()
{
    m_search->setPlaceholderText(inv::tr(u"achats_recherche"));
    m_area->retranslate();
    m_table->setHeaders({QStringLiteral("#"), inv::tr(u"achats_numero"), inv::tr(u"col_date"),
                         inv::tr(u"achats_fournisseur"), inv::tr(u"achats_total"), inv::tr(u"achats_details"),
                         inv::tr(u"groupe_inventaire")});
    m_table->setEmptyText(inv::tr(u"achats_aucun"));
    // The cells hold translated text and must be rebuilt for the new language. An empty list needs
    // just its summary, and during a load showRows() will follow with the result.
    if (!m_area->isLoading() && !m_rows.isEmpty())
        showRows();
    else if (!m_area->isLoading())
        m_summary->setText(summary());
}

} // namespace inv
