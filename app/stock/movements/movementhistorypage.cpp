/*
 * Shows the vouchers of one movement kind in a table filtered by a search text, reading them away
 * from the interface thread. The constructor builds the widgets, sets their texts and starts
 * reload, which sends two readings under one generation number. An accepted answer goes through
 * receive to showRows, which hands the table a row builder; applyFilter then sets the visible rows
 * and the count. m_loading, m_complete and m_shown tell these steps how far the reading has got. A
 * language change rebuilds the rows already shown without a new reading.
 */
#include "stock/movements/movementhistorypage.h"

#include "common/exportbutton.h"
#include "common/busyindicator.h"
#include "common/datatablecard.h"
#include "common/entitylist.h"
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
#include "stock/movements/itemassignment.h"
#include "stock/movements/movementbadges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace inv {

namespace {

// Positions counted from 0 in the headers of retranslate and the cells of showRows (id, number,
// date, detail, chip, actions); all three places must change together.
constexpr int kChipColumn = 4;
constexpr int kActionColumn = 5;

// For the kind "retour" and the suffix "_detail" this gives "/historique_retour_detail".
QString route(const MovementKind &kind, QStringView suffix = {})
{
    return QStringLiteral("/historique_") + kind.kind.toString() + suffix.toString();
}

} // namespace

MovementHistoryPage::MovementHistoryPage(const MovementKind &kind, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("historique_") + kind.kind.toString());
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_periods = new PeriodSelector(m_period, [this](const Period &period) { setPeriod(period); }, content);
    layout->addWidget(m_periods);
    m_search = createSearchBox(content);
    m_search->setObjectName(QStringLiteral("historique_recherche"));
    connect(m_search, &QLineEdit::textChanged, this, &MovementHistoryPage::applyFilter);
    layout->addWidget(m_search);
    auto *countRow = new QHBoxLayout;
    countRow->setSpacing(8);
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("historique_nombre"));
    m_count->setStyleSheet(QStringLiteral("font-weight: 600;"));
    countRow->addWidget(m_count);
    m_more = new BusyIndicator(16, theme::kAccent, content);
    m_more->setObjectName(QStringLiteral("historique_suite"));
    m_more->hide();
    countRow->addWidget(m_more);
    countRow->addStretch(1);
    layout->addLayout(countRow);
    m_table = new DataTableCard(content);
    // A Qt view does not take ownership of its delegate, so the card is made its parent and
    // deletes it.
    m_table->view()->setItemDelegateForColumn(kChipColumn, new BadgeDelegate(m_table));
    m_table->setActionColumn(kActionColumn, [this](int row) {
        // value() gives a default row for an index out of range. The id is copied into the action,
        // so a click opens the voucher the button was made for even if m_rows has been replaced
        // since.
        const qint64 id = m_rows.value(row).id;
        return QList<RowAction>{RowAction{QStringLiteral("details_") + QString::number(id), QStringLiteral("visibility"),
                                          theme::kEdit, inv::tr(this, u"achats_details").toUpper(),
                                          [this, id] { navigateTo(this, route(m_kind, u"_detail"), id); }}};
    });
    layout->addWidget(m_table, 1);
    m_area = new LoadArea(content, this);
    connect(m_area, &LoadArea::retryRequested, this, &MovementHistoryPage::reload);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);

    // m_add stays null without the right to modify, so create and retranslate test it. It gets no
    // layout here: create passes it to the frame.
    if (canModify(kind.voucherPage)) {
        m_add = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white), QString(), this);
        m_add->setObjectName(QStringLiteral("mvt_nouveau"));
        m_add->setProperty("variant", QStringLiteral("success"));
        m_add->setCursor(Qt::PointingHandCursor);
        connect(m_add, &QPushButton::clicked, this,
                [this] { navigateTo(this, QStringLiteral("/") + m_kind.voucherPage.toString()); });
    }
    connect(&AppState::instance(), &AppState::languageChanged, this, &MovementHistoryPage::retranslate);
    retranslate();
    reload();
}

QWidget *MovementHistoryPage::create(const MovementKind &kind)
{
    auto *page = new MovementHistoryPage(kind);
    auto *exporter = new ExportButton(page->table(), QStringLiteral("menu_") + kind.historyPage.toString(), page);
    exporter->setColumnKinds({ExportKind::Quantity, ExportKind::Text, ExportKind::DateTime});
    QList<QWidget *> actions{exporter};
    if (page->m_add)
        actions.append(page->m_add);
    return new PageFrame(QStringLiteral("menu_") + kind.historyPage.toString(), kind.historyPage.toString(), page,
                         actions);
}

void MovementHistoryPage::setPeriod(const Period &period)
{
    m_period = period;
    m_periods->setPeriod(period);
    reload();
}

void MovementHistoryPage::reload()
{
    const int generation = ++m_generation;
    m_loading = true;
    m_complete = false;
    // Until an answer arrives, typing in the search box must not filter or count the previous
    // rows; applyFilter stops on this flag.
    m_shown = false;
    m_area->showLoading();
    // The latest vouchers first, so that a long history shows its first
    // screen at once; then the whole period, in the same queue.
    for (const int first : {kFirstScreen, 0}) {
        // The period is copied because the reading runs off the interface thread. m_kind is a
        // reference, so &m_kind is the address of the caller's kind, not of a page member; that
        // kind must outlive the reading.
        dbRead(
            this, first > 0 ? QStringLiteral("premieres_lignes") : QStringLiteral("lignes"),
            [kind = &m_kind, period = m_period, first](AppDatabase &db) {
                return listMovements(db, *kind, period, first);
            },
            [this, generation, first](const DbOutcome<QList<MovementHistoryRow>> &outcome) {
                // Drops an answer when a newer reload has started, or when the first answer
                // already settled this one.
                if (generation != m_generation || m_complete)
                    return;
                if (!outcome.ok()) {
                    m_loading = false;
                    // Marks the reading as settled, so an answer still queued cannot replace the
                    // error with rows.
                    m_complete = true;
                    m_shown = false;
                    m_more->hide();
                    m_area->showError(outcome.errorText());
                    return;
                }
                // Fewer rows than asked for means there are no more: 45 for a limit of 60 is the
                // whole period, and the second answer is dropped. Exactly 60 may leave older
                // vouchers out, so the list waits for the unlimited reading (first = 0).
                receive(outcome.value(), first == 0 || outcome.value().size() < first);
            });
    }
}

void MovementHistoryPage::receive(const QList<MovementHistoryRow> &rows, bool whole)
{
    m_loading = false;
    m_shown = true;
    m_complete = whole;
    m_rows = rows;
    m_more->setVisible(!whole);
    showRows();
}

void MovementHistoryPage::showRows()
{
    m_searchTexts.clear();
    const QString language = languageOf(this);
    // The builder holds its own copy of the list, so its indexes keep matching even if m_rows
    // changes.
    m_table->setRows(int(m_rows.size()), [this, rows = m_rows, language](int index) {
        const MovementHistoryRow &row = rows[index];
        // Stays "-" without durable lines. With some, a toAssign of 0 gives the done badge and 3
        // gives the pending badge ending in "(3)".
        TableCell chip{QStringLiteral("-"), std::nullopt};
        if (row.durableLines > 0 && row.toAssign <= 0)
            chip = badgeCell(trIn(language, u"achats_inventorie").toUpper(), badge::kDone);
        else if (row.durableLines > 0)
            chip = badgeCell(trIn(language, u"mvt_a_affecter_court") + QStringLiteral(" (")
                                 + isolateLtr(formatQuantity(row.toAssign)) + u')',
                             badge::kPending);
        return TableRow{{QString::number(row.id), std::nullopt},
                        {isolateLtr(row.number), std::nullopt},
                        {isolateLtr(displayTimestamp(row.date)), std::nullopt},
                        {historyDetailText(m_kind, row, language), std::nullopt},
                        chip,
                        {}};
    });
    m_area->showContent();
    // Applies the term already typed to the new rows, so a filter survives the arrival of the full
    // list.
    applyFilter();
}

void MovementHistoryPage::applyFilter()
{
    if (!m_shown)
        return;
    const QString term = m_search->text();
    if (term.trimmed().isEmpty()) {
        m_table->showAllRows();
    } else {
        if (m_searchTexts.isEmpty()) {
            const QString language = languageOf(this);
            m_searchTexts.reserve(m_rows.size());
            for (const MovementHistoryRow &row : m_rows)
                m_searchTexts.append(historySearchText(m_kind, row, language));
        }
        m_table->setVisibleRows(filterRows(m_searchTexts, term));
    }
    // The figure is left out while only the first vouchers are read, since 60 would pass for the
    // period's total; afterwards it counts the rows that pass the filter.
    m_count->setText(inv::tr(this, u"achats_nb_bons") + QStringLiteral(" : ")
                     + (m_complete ? isolateLtr(QString::number(m_table->visibleRowCount())) : QString()));
}

void MovementHistoryPage::retranslate()
{
    m_search->setPlaceholderText(inv::tr(this, u"mvt_recherche"));
    m_area->retranslate();
    if (m_add)
        m_add->setText(inv::tr(this, QStringLiteral("menu_") + m_kind.voucherPage.toString()).toUpper());
    m_table->setHeaders({QStringLiteral("#"), inv::tr(this, u"mvt_numero"), inv::tr(this, u"col_date"),
                         inv::tr(this, isWriteOff(m_kind) ? u"mvt_motif" : u"mvt_bureau"),
                         inv::tr(this, u"groupe_inventaire"), inv::tr(this, u"col_actions")});
    m_table->setEmptyText(inv::tr(this, u"mvt_aucun"));
    if (m_shown)
        showRows();
}

} // namespace inv
