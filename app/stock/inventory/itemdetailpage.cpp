/*
 * Shows one inventory item, read by its id, as a card of facts, a button to its purchase voucher
 * and a table of its movements. The constructor builds the empty widgets and calls reload, whose
 * result is stored in m_detail and drawn by showDetail. Everything on screen comes from m_detail,
 * so a language change redraws without a new read. A result without a header means the item was
 * not found. create puts the page in its frame with a back button that keeps its own text and
 * arrow up to date.
 */
#include "stock/inventory/itemdetailpage.h"

#include "common/datatablecard.h"
#include "common/detailbody.h"
#include "common/loadarea.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

namespace {

// Background and text colours of a state badge.
std::pair<QColor, QColor> badgeColours(const QString &state)
{
    if (state == u"decharge")
        return {QColor(0x0D, 0xCA, 0xF0), QColor(0x05, 0x3B, 0x47)};
    if (state == u"reforme")
        return {theme::kError, Qt::white};
    // Every state not named above gets the success colours, an unknown one included.
    return {theme::kSuccess, Qt::white};
}

QWidget *stateLine(const TextRow &header)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(inv::tr(u"col_etat") + QStringLiteral(" : "), line);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    const QString state = header[u"etat"];
    // The state is part of the translation key, so "reforme" looks up "etat_reforme"; a new state
    // needs its own entry.
    QString text = inv::tr(QStringLiteral("etat_") + state);
    // The office is added only when there is one, so the badge does not end in a bare colon.
    if (!header[u"bureau"].isEmpty())
        text += QStringLiteral(" : ") + header[u"bureau"];
    auto *badge = new QLabel(text, line);
    badge->setObjectName(QStringLiteral("inv_etat"));
    // The office name is stored data; as plain text, any markup characters in it are shown as
    // typed.
    badge->setTextFormat(Qt::PlainText);
    const auto [background, foreground] = badgeColours(state);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: bold; border-radius: 6px;"
                                        " padding: 3px 10px;")
                             .arg(background.name(), foreground.name()));
    layout->addWidget(label);
    layout->addWidget(badge);
    layout->addStretch(1);
    return line;
}

QString origin(const TextRow &h)
{
    // An item without a purchase line comes from the initial stock, so its creation date stands in
    // for the voucher's details.
    if (h.isNull(u"id_achats_details"))
        return inv::tr(u"mvt_stock_initial") + QStringLiteral(" (") + isolateLtr(displayDate(h.get(u"created_at")))
               + u')';
    // Joins voucher number, time, supplier and price with dashes. Number, time and price are
    // isolated one by one so that each keeps its left-to-right order inside an Arabic sentence.
    return inv::tr(u"mvt_achat") + u' ' + isolateLtr(h[u"num_achat"]) + QStringLiteral(" - ")
           + isolateLtr(displayTimestamp(h.get(u"date_achat"))) + QStringLiteral(" - ") + h[u"fournisseur"]
           + QStringLiteral(" - ") + isolateLtr(formatAmount(toNumber(h.get(u"prix_achat"))));
}

TableRow historyCells(const TextRow &row)
{
    const QString state = row[u"etat"];
    // For "reforme" the detail holds the code of a reason, translated through a "motif_" key; for
    // other states it is shown as stored.
    const QString detail =
        state == u"reforme" ? inv::tr(QStringLiteral("motif_") + row[u"detail"]) : row[u"detail"];
    // Five cells for the five headers of showDetail; the empty last one is the place of the action
    // button.
    return TableRow{
        TableCell{inv::tr(QStringLiteral("mvt_") + state), std::nullopt},
        TableCell{isolateLtr(row[u"num"]), std::nullopt},
        TableCell{isolateLtr(displayTimestamp(row.get(u"date"))), std::nullopt},
        TableCell{detail, std::nullopt},
        TableCell{},
    };
}

} // namespace

ItemDetailPage::ItemDetailPage(qint64 itemId, QWidget *parent) : QWidget(parent), m_id(itemId)
{
    setObjectName(QStringLiteral("detail_inventaire"));
    m_body = createDetailBody(this);
    // The widget that carries the content layout, used as parent for the widgets added to it
    // below.
    QWidget *detail = m_body.content->parentWidget();
    QVBoxLayout *layout = m_body.content;
    // detailCard hands back the card's inner layout through m_cardLayout, which showDetail empties
    // and fills again at each drawing.
    layout->addWidget(detailCard(&m_cardLayout));
    m_purchase = new QPushButton(materialIcon(QStringLiteral("receipt"), theme::kAccent), QString(), detail);
    m_purchase->setObjectName(QStringLiteral("inv_bon_achat"));
    m_purchase->setProperty("variant", QStringLiteral("text"));
    m_purchase->setCursor(Qt::PointingHandCursor);
    // The voucher id is read from m_detail at the click, so the button follows the latest load;
    // without a header the click does nothing.
    connect(m_purchase, &QPushButton::clicked, this, [this] {
        if (m_detail.header)
            openRoute(this, QStringLiteral("/historique_achat_detail"), (*m_detail.header)[u"id_achat"].toLongLong());
    });
    layout->addWidget(m_purchase, 0, Qt::AlignLeading);
    m_historyTitle = new QLabel(detail);
    m_historyTitle->setProperty("role", QStringLiteral("titre_section"));
    layout->addWidget(m_historyTitle);
    m_history = new DataTableCard(detail);
    m_history->setMinimumHeight(200);
    layout->addWidget(m_history, 1);
    connect(m_body.area, &LoadArea::retryRequested, this, &ItemDetailPage::reload);
    connect(&AppState::instance(), &AppState::languageChanged, this, &ItemDetailPage::retranslate);
    // Comes last because its result is drawn into the widgets created above.
    reload();
}

QWidget *ItemDetailPage::create(qint64 itemId)
{
    auto *page = new ItemDetailPage(itemId);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("registre_retour"));
    back->setProperty("variant", QStringLiteral("text"));
    back->setCursor(Qt::PointingHandCursor);
    // Called once now and again at each language change, since both the text and the side the
    // arrow points to can change.
    auto label = [back] {
        back->setIcon(materialIcon(back->isRightToLeft() ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"),
                                   theme::kAccent));
        back->setText(inv::tr(u"registre_retour"));
    };
    label();
    // The button is the context of this connection, so the captured pointer is no longer used once
    // the button is destroyed; the page plays the same part in the next one.
    QObject::connect(&AppState::instance(), &AppState::languageChanged, back, label);
    QObject::connect(back, &QPushButton::clicked, page,
                     [page] { navigateTo(page, QStringLiteral("/registre_inventaire")); });
    return new PageFrame(QStringLiteral("inv_detail_titre"), QStringLiteral("registre_inventaire"), page, {back});
}

bool ItemDetailPage::isLoading() const
{
    return m_body.area->isLoading();
}

void ItemDetailPage::reload()
{
    // The id is copied into the reader, so the database work does not touch the page; the members
    // are changed only in the result callback.
    loadInto(m_body.area, this, [id = m_id](AppDatabase &db) { return loadItem(db, id); },
             [this](ItemDetail &detail) {
                 m_detail = std::move(detail);
                 showDetail();
             });
}

void ItemDetailPage::showDetail()
{
    // The item no longer exists: the body is told so with no title, and the card and table are not
    // filled.
    if (!m_detail.header) {
        showDetailBody(m_body, std::nullopt);
        return;
    }
    const TextRow &h = *m_detail.header;
    showDetailBody(m_body, u' ' + isolateLtr(h[u"libelle"]));
    // takeAt only detaches an entry, so the widget and its layout item are both deleted here.
    // Otherwise the old card lines would stay behind the new ones after each redraw.
    while (QLayoutItem *item = m_cardLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("achats_produit"),
                                           h[u"produit"] + QStringLiteral(" (") + isolateLtr(h[u"code"])
                                               + QStringLiteral(") - ") + h[u"categorie"]));
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("registre_inventaire"), isolateLtr(h[u"libelle"])));
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("registre_sn"),
                                           h[u"sn"].isEmpty() ? QStringLiteral("-") : isolateLtr(h[u"sn"])));
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("inv_origine"), origin(h)));
    m_cardLayout->addWidget(stateLine(h));

    // Shown only when the item has both a purchase line and a voucher id, so that the click
    // handler has a voucher to open.
    m_purchase->setVisible(!h.isNull(u"id_achats_details") && !h.isNull(u"id_achat"));
    m_purchase->setText(inv::tr(u"achats_detail_titre") + u' ' + isolateLtr(h[u"num_achat"]));
    m_historyTitle->setText(inv::tr(u"inv_historique"));

    m_history->setHeaders({inv::tr(u"col_type_action"), inv::tr(u"col_num"), inv::tr(u"col_date"),
                           inv::tr(u"col_detail"), inv::tr(u"achats_details")});
    m_history->setEmptyText(inv::tr(u"inv_aucun_mouvement"));
    QList<TableRow> rows;
    // One row per history entry in the same order, so the row number given to the action callback
    // indexes m_detail.history.
    for (const TextRow &row : m_detail.history)
        rows.append(historyCells(row));
    m_history->setRows(rows);
    // Column 4 is the fifth header, counted from zero. The callback reads m_detail.history when
    // called, hence the range check.
    m_history->setActionColumn(4, [this](int index) {
        QList<RowAction> actions;
        if (index < 0 || index >= m_detail.history.size())
            return actions;
        const TextRow &row = m_detail.history[index];
        // The entry's state names the voucher page: "decharge" gives
        // "/historique_decharge_detail".
        const QString route = QStringLiteral("/historique_") + row[u"etat"] + QStringLiteral("_detail");
        const qint64 voucher = row[u"id_action"].toLongLong();
        // Keyed by position, so the first row's action is "mouvement_0".
        actions.append(RowAction{QStringLiteral("mouvement_") + QString::number(index), QStringLiteral("visibility"),
                                 QColor(0x0D, 0xCA, 0xF0), inv::tr(u"achats_details"),
                                 [this, route, voucher] { openRoute(this, route, voucher); }});
        return actions;
    });
}

void ItemDetailPage::retranslate()
{
    m_body.area->retranslate();
    // With no detail on screen there is nothing to redraw; a load still running calls showDetail
    // itself and uses the new language.
    if (detailBodyShown(m_body))
        showDetail();
}

} // namespace inv
