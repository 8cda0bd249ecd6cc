/*
 * Shows one purchase voucher and runs the actions on it. A reload reads the voucher into m_detail,
 * and showDetail then rebuilds the card, the table and the buttons from that copy; a language
 * change repeats the rebuild without a new query. Buttons depend on the user's rights, on the
 * durable lines and on the inventory state. Deletion goes through a confirmation and a database
 * call, with m_deleting blocking a second start and keeping the delete button disabled across
 * rebuilds.
 */
#include "stock/purchases/purchasedetailpage.h"

#include "stock/inventory/itemlabels.h"
#include "stock/inventory/labelprinting.h"
#include "common/datatablecard.h"
#include "common/detailbody.h"
#include "common/entityformdialog.h"
#include "common/loadarea.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/flowlayout.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "stock/purchases/purchasehistorypage.h"
#include "stock/purchases/purchasevoucherprint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

namespace {

// The button has no parent until the caller adds it to a layout. The object name matters beyond
// styling: startDelete finds the delete button by it. The icon is white, so the style should bring
// a coloured background.
QPushButton *button(const QString &objectName, const QString &icon, const QString &text, const QString &style)
{
    auto *b = new QPushButton(materialIcon(icon, Qt::white), text.toUpper());
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}

// The hover shade divides the colour's brightness by 1.15, so 230 becomes about 200. The disabled
// shade is fixed and does not depend on the colour passed in.
QString filled(const QColor &color)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; font-weight: bold; }"
                          "QPushButton:hover { background: %2; }"
                          "QPushButton:disabled { background: #B8C0F2; }")
        .arg(color.name(), color.darker(115).name());
}


// The cells must stay in the order of the headers set in showDetail, as nothing else ties a cell
// to its column.
TableRow lineCells(const TextRow &line)
{
    const QString expiry = line[u"peremption"];
    const bool durable = line[u"type"] == u"inventoree";
    const double quantity = toNumber(line.get(u"quantite"));
    return TableRow{
        TableCell{isolateLtr(line[u"code"]), std::nullopt},
        TableCell{line[u"nom"], std::nullopt},
        TableCell{isolateLtr(formatAmount(toNumber(line.get(u"prix_achat")))), std::nullopt},
        TableCell{isolateLtr(formatQuantity(quantity)) + u' ' + line[u"unite"], std::nullopt},
        TableCell{expiry.isEmpty() ? QStringLiteral("-") : isolateLtr(displayDate(expiry)), std::nullopt},
        TableCell{isolateLtr(formatAmount(toNumber(line.get(u"montant")))), std::nullopt},
        TableCell{durable ? isolateLtr(line[u"numeros"] + QStringLiteral(" / ") + formatQuantity(quantity))
                          : QStringLiteral("-"),
                  std::nullopt},
    };
}

} // namespace

// The widgets and the signal connections are set up before the first reload, because showing its
// result uses the card layout, the table and the button layout. The children are parented to the
// widget that carries the content layout, not to the page itself.
PurchaseDetailPage::PurchaseDetailPage(qint64 purchaseId, QWidget *parent) : QWidget(parent), m_id(purchaseId)
{
    setObjectName(QStringLiteral("detail_achat"));
    m_body = createDetailBody(this);
    QWidget *detail = m_body.content->parentWidget();
    // Also sets m_cardLayout through the pointer; the member has no value before this call, and
    // fillCard works on it.
    QFrame *card = detailCard(&m_cardLayout);
    m_lines = new DataTableCard(detail);
    m_lines->setMinimumHeight(220);
    m_buttons = new QWidget(detail);
    m_buttonLayout = new FlowLayout(m_buttons, 10, 10);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_body.content->addWidget(card);
    m_body.content->addWidget(m_lines, 1);
    m_body.content->addWidget(m_buttons);
    connect(m_body.area, &LoadArea::retryRequested, this, &PurchaseDetailPage::reload);
    connect(&AppState::instance(), &AppState::languageChanged, this, &PurchaseDetailPage::retranslate);
    reload();
}

QWidget *PurchaseDetailPage::create(qint64 purchaseId)
{
    return new PageFrame(QStringLiteral("achats_detail_titre"), QStringLiteral("historique_achat"),
                         new PurchaseDetailPage(purchaseId));
}

bool PurchaseDetailPage::isLoading() const
{
    return m_body.area->isLoading();
}

void PurchaseDetailPage::reload()
{
    // The id is copied into the database function so that it does not reach into the widget. The
    // loaded detail is moved into m_detail and kept, since later rebuilds and the delete question
    // read from it.
    loadInto(m_body.area, this, [id = m_id](AppDatabase &db) { return loadPurchaseDetail(db, id); },
             [this](PurchaseDetail &detail) {
                 m_detail = std::move(detail);
                 showDetail();
             });
}

void PurchaseDetailPage::showDetail()
{
    // Leaving here is required for a voucher that was not found: fillCard and fillButtons
    // dereference the header without testing it.
    if (!m_detail.header) {
        showDetailBody(m_body, std::nullopt);
        return;
    }
    showDetailBody(m_body, u' ' + isolateLtr((*m_detail.header)[u"num_achat"]));
    fillCard();
    // Set again on each rebuild because the texts are translated at this moment. The seven headers
    // follow the order of the cells in lineCells.
    m_lines->setHeaders({inv::tr(u"col_code"), inv::tr(u"achats_produit"), inv::tr(u"col_prix_achat"),
                         inv::tr(u"col_quantite"), inv::tr(u"achats_peremption"), inv::tr(u"achats_sous_total"),
                         inv::tr(u"achats_numeros_attribues")});
    m_lines->setEmptyText(inv::tr(u"achats_aucune_ligne"));
    QList<TableRow> rows;
    for (const TextRow &line : m_detail.lines)
        rows.append(lineCells(line));
    m_lines->setRows(rows);
    fillButtons();
}

void PurchaseDetailPage::fillCard()
{
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. Without this, a rebuild after a language change would add a second set of lines below
    // the first.
    while (QLayoutItem *item = m_cardLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TextRow &h = *m_detail.header;
    QStringList supplier;
    // Empty parts are skipped before joining, so a supplier without a telephone reads "name -
    // address" with no doubled separator. Each part is isolated on its own, which keeps its text
    // direction from disturbing its neighbours.
    for (const char16_t *column : {u"fournisseur", u"telephone", u"adresse"}) {
        if (!h[column].isEmpty())
            supplier.append(isolateData(h[column]));
    }
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("col_id"), h[u"id"]));
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("achats_numero"), isolateLtr(h[u"num_achat"])));
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("col_date"), isolateLtr(displayTimestamp(h.get(u"date")))));
    m_cardLayout->addWidget(detailCardLine(QStringLiteral("achats_fournisseur"), supplier.join(QStringLiteral(" - "))));
    m_cardLayout->addWidget(
        detailCardLine(QStringLiteral("achats_total"), isolateLtr(formatAmount(toNumber(h.get(u"total"))))));
}

// Rebuilds the whole row, since the labels, rights and inventory state may differ from the last
// time. Needs a header to be present, which showDetail checks first.
void PurchaseDetailPage::fillButtons()
{
    while (QLayoutItem *item = m_buttonLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *print = button(QStringLiteral("achat_imprimer"), QStringLiteral("print"), inv::tr(u"imprimer"),
                         filled(theme::kSuccess));
    connect(print, &QPushButton::clicked, this, [this] { printPurchaseVoucher(this, m_id); });
    m_buttonLayout->addWidget(print);
    // Editing and deleting are granted by separate checks, so a user may see one button without
    // the other.
    if (mayEditPurchases()) {
        auto *edit = button(QStringLiteral("achat_modifier"), QStringLiteral("edit"), inv::tr(u"modifier"),
                            filled(theme::kEdit));
        connect(edit, &QPushButton::clicked, this,
                [this] { navigateTo(this, QStringLiteral("/bon_achat"), m_id); });
        m_buttonLayout->addWidget(edit);
    }
    if (canModify(u"historique_achat")) {
        auto *remove = button(QStringLiteral("achat_supprimer"), QStringLiteral("delete"), inv::tr(u"supprimer"),
                              filled(theme::kError));
        // A language change while a deletion is pending replaces the button; the new one must
        // start disabled too.
        remove->setEnabled(!m_deleting);
        connect(remove, &QPushButton::clicked, this, &PurchaseDetailPage::startDelete);
        m_buttonLayout->addWidget(remove);
    }
    // Counts lines, not units: two durable lines of five units each give 2. One such line is
    // enough to offer the labels, and the count also goes to inventoryState.
    int durableLines = 0;
    for (const TextRow &line : m_detail.lines)
        durableLines += line[u"type"] == u"inventoree" ? 1 : 0;
    if (durableLines > 0) {
        auto *labels = button(QStringLiteral("achat_etiquettes"), QStringLiteral("qr_code_2"),
                              inv::tr(u"etiquettes"), filled(theme::kAccent));
        labels->setToolTip(inv::tr(u"etiquettes_aide"));
        connect(labels, &QPushButton::clicked, this, [this] {
            const qint64 id = m_id;
            printInventoryLabels(this, [id](AppDatabase &db) { return readPurchaseItemLabels(db, id); });
        });
        m_buttonLayout->addWidget(labels);
    }
    // Combines the durable line count with the header's "a_inventorier" figure. Of the resulting
    // kinds, only ToInventory and Inventoried put something in the row.
    const InventoryState state = inventoryState(durableLines, toNumber(m_detail.header->get(u"a_inventorier")));
    const QString key = QStringLiteral("inventorier_") + QString::number(m_id);
    if (state.kind == InventoryState::Kind::ToInventory) {
        const QString text = inv::tr(u"achats_a_inventorier") + QStringLiteral(" (")
                             + isolateLtr(formatQuantity(state.remaining)) + u')';
        // Users without the right to number units still see the remaining quantity, as a plain
        // label. It carries the same object name as the button, so either form is found under one
        // key.
        if (canModify(u"inventorier")) {
            auto *number = button(key, QStringLiteral("qr_code_2"), text, filled(kToInventoryColor));
            connect(number, &QPushButton::clicked, this, [this] {
                openRoute(this, QStringLiteral("/inventorier"), QVariantMap{{QStringLiteral("achat"), m_id}});
            });
            m_buttonLayout->addWidget(number);
        } else {
            auto *label = new QLabel(text);
            label->setObjectName(key);
            label->setTextFormat(Qt::PlainText);
            label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; padding: 8px 4px;")
                                     .arg(kToInventoryColor.name()));
            m_buttonLayout->addWidget(label);
        }
    } else if (state.kind == InventoryState::Kind::Inventoried) {
        auto *badge = new QLabel(inv::tr(u"achats_inventorie").toUpper());
        badge->setObjectName(QStringLiteral("achat_inventorie"));
        badge->setTextFormat(Qt::PlainText);
        badge->setStyleSheet(QStringLiteral("background: %1; color: #053B47; font-weight: bold; font-size: 12px;"
                                            " border-radius: 6px; padding: 8px 12px;")
                                 .arg(kInventoriedColor.name()));
        m_buttonLayout->addWidget(badge);
    }
    // The arrow points towards the start of the reading direction, hence the "forward" icon in a
    // right-to-left layout. The direction is read when the button is built.
    auto *back = new QPushButton(materialIcon(layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward")
                                                                                   : QStringLiteral("arrow_back"),
                                              theme::kAccent),
                                 inv::tr(u"achats_retour_historique").toUpper());
    back->setObjectName(QStringLiteral("achat_retour"));
    back->setProperty("variant", QStringLiteral("text"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, [this] { navigateTo(this, QStringLiteral("/historique_achat")); });
    m_buttonLayout->addWidget(back);
}

// Sets m_deleting before the question opens, so a further click does nothing until the user
// cancels or the database call has answered. Both of those paths clear it again.
void PurchaseDetailPage::startDelete()
{
    if (m_deleting || !m_detail.header)
        return;
    m_deleting = true;
    // Looked up by name at each step rather than kept as a pointer, because fillButtons may have
    // deleted and replaced the button in the meantime. The lookup finds nothing when the user has
    // no delete button.
    if (auto *remove = findChild<QPushButton *>(QStringLiteral("achat_supprimer")))
        remove->setEnabled(false);
    const QString number = (*m_detail.header)[u"num_achat"];
    // Arabic has its own question mark, set without a space before it; the other languages get a
    // space and "?".
    const QString ending = languageOf(this) == u"ar" ? QStringLiteral("؟") : QStringLiteral(" ?");
    QPointer<PurchaseDetailPage> self(this);
    // The question is rich text because of the bold number, so the translated sentence and the
    // voucher number are escaped before the tags are added around them.
    confirmAction(
        this,
        (inv::tr(u"achats_confirmer_suppr") + u' ').toHtmlEscaped() + QStringLiteral("<b>")
            + isolateLtr(number).toHtmlEscaped() + QStringLiteral("</b>") + ending,
        inv::tr(u"supprimer"), [self](bool confirmed) {
            // The page may have been destroyed while the question was open; the QPointer is then
            // null and there is nothing left to update.
            if (!self)
                return;
            if (!confirmed) {
                self->m_deleting = false;
                if (auto *remove = self->findChild<QPushButton *>(QStringLiteral("achat_supprimer")))
                    remove->setEnabled(true);
                return;
            }
            dbCall(
                self.data(), [id = self->m_id](AppDatabase &db) { return deletePurchase(db, id); },
                [self](const DbOutcome<ActionResult> &outcome) {
                    const ActionResult result = actionResultOf(outcome);
                    // Cleared on success as well as on failure. After a success the page navigates
                    // to the history, so only a failure needs the button enabled again for another
                    // try.
                    self->m_deleting = false;
                    showMessage(self, resultMessage(result), result.ok);
                    if (result.ok) {
                        navigateTo(self, QStringLiteral("/historique_achat"));
                        return;
                    }
                    if (auto *remove = self->findChild<QPushButton *>(QStringLiteral("achat_supprimer")))
                        remove->setEnabled(true);
                });
        });
}

void PurchaseDetailPage::retranslate()
{
    m_body.area->retranslate();
    // The load area is retranslated in either case, but the detail only when it is on screen.
    // Before the first load has finished, m_detail has no header and showDetail would treat the
    // voucher as not found.
    if (detailBodyShown(m_body))
        showDetail();
}

} // namespace inv
