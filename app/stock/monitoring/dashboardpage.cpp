/*
 * Shows the dashboard in two steps, so that the slow expiry count does not hold back the rest. The
 * constructor builds the fixed widgets and calls reload, which reads everything but that count on
 * the worker; showData then rebuilds the tiles, and a second read fills the tile left empty and
 * draws again. retranslate writes the texts and the operations table, both after a load and when
 * the language changes. m_data is the shared state behind all of this, and m_loaded tells whether
 * it may be drawn.
 */
#include "stock/monitoring/dashboardpage.h"

#include "common/datatablecard.h"
#include "common/loadarea.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/flowlayout.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace inv {

namespace {

constexpr int kTileWidth = 250;
constexpr int kTileHeight = 104;
// The operations table shows its rows without scrolling of its own: the
// page scrolls.
constexpr int kHeaderHeight = 44;
// Together with kHeaderHeight this must match what the table really draws, since the card's fixed
// height is computed from them.
constexpr int kRowHeight = 48;
constexpr int kEmptyHeight = 80;

// One tile: a card with a stripe of its colour on the starting edge, the
// caption, the value in large figures and the icon at the end. A button,
// so that it is reached and pressed like any other control.
QPushButton *createTile(const TileValue &value, QWidget *parent)
{
    // The tile pointer is followed without a check, so a TileValue must be bound to an entry of
    // the tile table before it comes here.
    const DashboardTile &tile = *value.tile;
    const QColor color = QColor::fromRgb(tile.color);
    auto *button = new QPushButton(parent);
    // retranslate finds the tile again by this name, so both places must build it in the same way.
    button->setObjectName(QStringLiteral("tuile_") + tile.pageKey.toString());
    button->setFixedWidth(kTileWidth);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #E3E6EA;"
                                         " border-radius: 12px; padding: 0; text-align: left; }"
                                         "QPushButton:hover { border-color: %1; }")
                              .arg(color.name()));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 16, 0);
    row->setSpacing(14);
    auto *stripe = new QWidget(button);
    stripe->setFixedWidth(6);
    stripe->setAttribute(Qt::WA_StyledBackground);
    stripe->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(color.name()));
    row->addWidget(stripe);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 14, 0, 14);
    texts->setSpacing(4);
    auto *caption = new QLabel(inv::tr(tile.labelKey), button);
    caption->setObjectName(QStringLiteral("legende"));
    caption->setProperty("role", QStringLiteral("muet"));
    caption->setTextFormat(Qt::PlainText);
    // "…" while the count is still being read.
    auto *figure = new QLabel(value.value.isEmpty() ? QStringLiteral("…") : isolateLtr(value.value), button);
    figure->setObjectName(QStringLiteral("valeur"));
    figure->setTextFormat(Qt::PlainText);
    QFont big = figure->font();
    big.setPointSize(28);
    big.setBold(true);
    figure->setFont(big);
    figure->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    texts->addWidget(caption);
    texts->addWidget(figure);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(tile.icon.toString(), 36, color, button), 0, Qt::AlignVCenter);
    button->setFixedHeight(kTileHeight);
    const QString route = tile.route.toString();
    // The route is copied into the handler because the tile value may be replaced while the button
    // lives. With the button as context, the connection ends when showData deletes it.
    QObject::connect(button, &QPushButton::clicked, button, [button, route] { navigateTo(button, route); });
    return button;
}

} // namespace

DashboardPage::DashboardPage(QWidget *parent) : QWidget(parent)
{
    // The widgets get no text here: retranslate supplies it, through showData after a load or on a
    // change of language.
    setObjectName(QStringLiteral("tableau_de_bord"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    m_welcome = new QLabel(content);
    m_welcome->setObjectName(QStringLiteral("home_bienvenue"));
    m_welcome->setTextFormat(Qt::PlainText); // holds the user name
    m_welcome->setProperty("role", QStringLiteral("titre_section"));
    layout->addWidget(m_welcome);

    m_noRight = new QFrame(content);
    m_noRight->setObjectName(QStringLiteral("home_aucun_droit"));
    m_noRight->setStyleSheet(QStringLiteral("QFrame#home_aucun_droit { background: #FFF8E1; border: 1px solid #FFE08A;"
                                            " border-radius: 12px; }"));
    auto *noRightLayout = new QHBoxLayout(m_noRight);
    noRightLayout->setContentsMargins(18, 14, 18, 14);
    noRightLayout->addWidget(iconLabel(QStringLiteral("info"), 24, QColor(0xB7, 0x79, 0x1F), m_noRight));
    m_noRightText = new QLabel(m_noRight);
    m_noRightText->setWordWrap(true);
    noRightLayout->addWidget(m_noRightText, 1);
    layout->addWidget(m_noRight);

    m_tiles = new QWidget(content);
    m_tiles->setObjectName(QStringLiteral("home_tuiles"));
    m_tileLayout = new FlowLayout(m_tiles, 16, 16);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tiles);

    m_recentTitle = new QLabel(content);
    m_recentTitle->setObjectName(QStringLiteral("home_dernieres"));
    m_recentTitle->setProperty("role", QStringLiteral("titre_section"));
    layout->addSpacing(8);
    layout->addWidget(m_recentTitle);
    m_table = new DataTableCard(content);
    m_table->view()->setCursor(Qt::PointingHandCursor);
    // The clicked row is a position in the view; sourceRow turns it into the index of the
    // operation in m_data.recent, which is what openOperation expects.
    connect(m_table->view(), &QTableView::clicked, this,
            [this](const QModelIndex &index) { openOperation(m_table->model()->sourceRow(index.row())); });
    layout->addWidget(m_table);
    layout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("page_fond"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    m_area = new LoadArea(scroll, this);
    connect(m_area, &LoadArea::retryRequested, this, &DashboardPage::reload);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);

    connect(&AppState::instance(), &AppState::languageChanged, this, &DashboardPage::retranslate);
    // Comes last because the load needs m_area and its result fills the widgets built above.
    reload();
}

QWidget *DashboardPage::create()
{
    return new PageFrame(QStringLiteral("menu_home"), QStringLiteral("home"), new DashboardPage);
}

void DashboardPage::reload()
{
    // m_loaded is lowered at once, so a language change during the load updates the fixed texts
    // without redrawing tiles or operations from the previous data.
    m_loading = true;
    m_loaded = false;
    // The tiles and the last operations first; the expiry count, the
    // longest to read, follows in its own job and fills its tile.
    loadInto(
        m_area, this, kPageLoad, [](AppDatabase &db) { return loadDashboard(db, false); },
        [this](DashboardData &data) {
            m_data = std::move(data);
            m_loaded = true;
            showData();
            // An empty value is the mark of the expiry tile still to be counted. A user who may
            // not see that page has no such tile, and the second read is not started.
            const auto pending = std::find_if(m_data.tiles.begin(), m_data.tiles.end(),
                                              [](const TileValue &tile) { return tile.value.isEmpty(); });
            if (pending == m_data.tiles.end())
                return;
            m_loading = true; // until the expiry tile has its count
            dbRead(this, [](AppDatabase &db) { return expiryTileValue(db); },
                   [this](const DbOutcome<QString> &count) {
                       // A failed count puts "-" in the tile: the value is no longer empty, so the
                       // waiting sign goes away while the other figures stay on screen.
                       m_loading = false;
                       for (TileValue &tile : m_data.tiles) {
                           if (tile.value.isEmpty())
                               tile.value = count.ok() ? count.value() : QStringLiteral("-");
                       }
                       // The whole page is drawn again for one figure; the operations are rebuilt
                       // from m_data, with no new query for them.
                       showData();
                   });
        },
        [this] { m_loading = false; });
}

void DashboardPage::showData()
{
    // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
    // are deleted. The widgets go at once rather than later, so that retranslate below finds only
    // the new tiles under m_tiles.
    while (QLayoutItem *item = m_tileLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TileValue &value : std::as_const(m_data.tiles))
        m_tileLayout->addWidget(createTile(value, m_tiles));
    m_tiles->setVisible(!m_data.tiles.isEmpty());
    // The notice and the tiles exclude each other: no visible tile means that the user has no
    // right on any of the tiles' pages.
    m_noRight->setVisible(m_data.tiles.isEmpty());
    m_recentTitle->setVisible(m_data.showsRecent);
    m_table->setVisible(m_data.showsRecent);
    // Needed after a load as well, because this call also fills the operations table. It relies on
    // m_loaded being already true.
    retranslate();
    m_area->showContent();
}

void DashboardPage::retranslate()
{
    m_area->retranslate();
    m_welcome->setText(inv::tr(u"home_bienvenue") + isolateData(currentSession().username));
    m_noRightText->setText(inv::tr(u"home_aucun_droit"));
    m_recentTitle->setText(inv::tr(u"home_dernieres"));
    m_table->setEmptyText(inv::tr(u"home_aucune"));
    // Before the first successful load there are no tiles or operations to translate, only the
    // fixed texts above.
    if (!m_loaded)
        return;
    // Tiles and operations in the language now in force.
    for (QPushButton *tile : m_tiles->findChildren<QPushButton *>()) {
        // The button keeps no link to its tile, so the label key is found by comparing names. Only
        // the caption is rewritten; the figure does not depend on this step.
        for (const DashboardTile &t : dashboardTiles()) {
            if (tile->objectName() == QStringLiteral("tuile_") + t.pageKey.toString())
                tile->findChild<QLabel *>(QStringLiteral("legende"))->setText(inv::tr(t.labelKey));
        }
    }
    if (!m_data.showsRecent)
        return;
    m_table->setHeaders({inv::tr(u"col_type"), inv::tr(u"col_num"), inv::tr(u"col_date"), inv::tr(u"col_detail")});
    QList<TableRow> rows;
    for (const TextRow &row : std::as_const(m_data.recent)) {
        // The type doubles as a translation key: "achat" is looked up as "op_achat". A new source
        // therefore needs its own op_ text.
        rows.append({TableCell{inv::tr(QStringLiteral("op_") + row[u"type"]), std::nullopt},
                     TableCell{isolateLtr(row[u"num"]), std::nullopt},
                     TableCell{isolateLtr(displayTimestamp(row.get(u"date"))), std::nullopt},
                     TableCell{row[u"detail"], std::nullopt}});
    }
    // Computed before the rows are moved into the table, after which their number could no longer
    // be read. Three operations give 3 * 48 = 144, then 44 + 144 + 4 = 192 for the card; with none
    // it is 44 + 80 + 4 = 128.
    const int height = rows.isEmpty() ? kEmptyHeight : int(rows.size()) * kRowHeight;
    m_table->setRows(std::move(rows));
    m_table->setFixedHeight(kHeaderHeight + height + 4);
}

void DashboardPage::openOperation(int row)
{
    // Rejects an index outside the loaded list, such as -1, before it is used to read a row.
    if (row < 0 || row >= m_data.recent.size())
        return;
    const TextRow &operation = m_data.recent[row];
    // The id is unique only within its own table, so the type picks the route and the id picks the
    // voucher there.
    openRoute(this, operationRoute(operation[u"type"]), operation[u"id"].toLongLong());
}

} // namespace inv
