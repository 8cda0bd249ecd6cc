/*
 * Shows one movement voucher as a card of fields, a banner telling whether its items are all
 * attached, a table of lines and a row of buttons. reload fetches the voucher through the database
 * worker into m_detail, and showDetail redraws everything from that copy, also after a language
 * change. Row actions carry an index into m_detail.lines, so table rows and that list must keep
 * the same order. m_busy holds the object names of controls whose action is still running. Saving
 * an assignment or deleting a line ends in a reload; deleting the voucher leaves for the history
 * page.
 */
#include "stock/movements/movementdetailpage.h"

#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/loadarea.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/fittedlabel.h"
#include "frame/flowlayout.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "stock/movements/assignmentdialog.h"
#include "stock/movements/movementbadges.h"
#include "stock/movements/movementprint.h"

#include <QStyledItemDelegate>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace inv {

namespace {

const QColor kViewItems{0x17, 0xA2, 0xB8};

// The route is built from the kind's own name: the kind "retour" gives "/historique_retour".
QString historyRoute(const MovementKind &kind)
{
    return QStringLiteral("/historique_") + kind.kind.toString();
}

// The text stays empty until retranslate sets it. The object name matters beyond styling: setBusy
// finds the button by it.
QPushButton *pageButton(const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(materialIcon(icon, Qt::white), QString(), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// One "label : value" pair of the card, the label in bold; the value as
// plain text, next to the label in either direction.
QWidget *pair(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *name = new QLabel(label + QStringLiteral(" :"), row);
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The value takes the rest of the line, starting next to the label in
    // the page's direction whatever its text's own (a code reads left to
    // right); long texts (observations, a motif) wrap within the card.
    auto *text = new FittedLabel(FittedLabel::Wrap, value, row);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

MovementDetailPage::MovementDetailPage(const MovementKind &kind, qint64 voucherId, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_voucherId(voucherId), m_canModify(canModify(kind.historyPage))
{
    setObjectName(QStringLiteral("detail_") + kind.kind.toString());
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_card = new QFrame(content);
    m_card->setObjectName(QStringLiteral("mvt_fiche"));
    m_card->setProperty("role", QStringLiteral("carte"));
    m_pairs = new QVBoxLayout(m_card);
    m_pairs->setContentsMargins(20, 16, 20, 16);
    m_pairs->setSpacing(6);
    layout->addWidget(m_card);

    m_banner = new QFrame(content);
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(16, 12, 16, 12);
    bannerLayout->setSpacing(12);
    m_bannerIcon = new QLabel(m_banner);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setWordWrap(true);
    bannerLayout->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    bannerLayout->addWidget(m_bannerText, 1);
    m_banner->hide();
    layout->addWidget(m_banner);

    m_lines = new DataTableCard(content);
    // One delegate serves the page's whole life: a view does not take ownership of a column
    // delegate, so the card is its parent, and showLines hands the same object over at each
    // redraw.
    m_badges = new BadgeDelegate(m_lines);
    layout->addWidget(m_lines, 1);

    auto *buttons = new QWidget(content);
    auto *flow = new FlowLayout(buttons, 10, 10);
    m_print = pageButton(QStringLiteral("mvt_imprimer"), QStringLiteral("print"), buttons);
    m_print->setProperty("variant", QStringLiteral("success"));
    connect(m_print, &QPushButton::clicked, this, [this] { printMovement(this, m_kind, m_voucherId); });
    flow->addWidget(m_print);
    // Without the right to modify there is no delete button at all, which is why retranslate and
    // startDelete test m_delete before using it.
    if (m_canModify) {
        m_delete = pageButton(QStringLiteral("mvt_supprimer"), QStringLiteral("delete"), buttons);
        m_delete->setProperty("variant", QStringLiteral("danger"));
        connect(m_delete, &QPushButton::clicked, this, &MovementDetailPage::startDelete);
        flow->addWidget(m_delete);
    }
    m_back = pageButton(QStringLiteral("mvt_retour_historique"), QStringLiteral("arrow_back"), buttons);
    m_back->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; font-weight: bold; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(theme::kPrint.name(), theme::kPrint.darker(115).name()));
    connect(m_back, &QPushButton::clicked, this, [this] { navigateTo(this, historyRoute(m_kind)); });
    flow->addWidget(m_back);
    layout->addWidget(buttons);

    m_area = new LoadArea(content, this);
    connect(m_area, &LoadArea::retryRequested, this, &MovementDetailPage::reload);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);

    connect(&AppState::instance(), &AppState::languageChanged, this, &MovementDetailPage::retranslate);
    // Gives the buttons their texts at once, so they are not blank while the voucher is being
    // read.
    retranslate();
    reload();
}

QWidget *MovementDetailPage::create(const MovementKind &kind, qint64 voucherId)
{
    // The frame receives the same history page that the constructor checks the right to modify
    // against.
    return new PageFrame(QStringLiteral("mvt_detail_") + kind.kind.toString(), kind.historyPage.toString(),
                         new MovementDetailPage(kind, voucherId));
}

bool MovementDetailPage::isLoading() const
{
    return m_area->isLoading();
}

void MovementDetailPage::reload()
{
    // The query takes the kind and the voucher id instead of the page, so the work on the database
    // side touches no widget; m_detail is replaced only in the callback that receives the result.
    // Once the last callback has cleared m_shown, a language change no longer calls showDetail,
    // which would bring the old content back.
    loadInto(m_area, this, kPageLoad,
             [kind = &m_kind, id = m_voucherId](AppDatabase &db) { return loadMovement(db, *kind, id); },
             [this](MovementDetail &detail) {
                 m_detail = std::move(detail);
                 showDetail();
             },
             [this] { m_shown = false; });
}

void MovementDetailPage::showDetail()
{
    m_shown = bool(m_detail.header);
    // No header means the voucher was not found. Returning here keeps fillCard, which reads the
    // header without a test, from running on an empty one.
    if (!m_detail.header) {
        m_area->showMessage(inv::tr(this, u"err_introuvable"));
        return;
    }
    fillCard();
    const bool complete = isComplete(m_detail.lines);
    // A voucher without durable lines has nothing to attach, so it shows no banner in either
    // state.
    m_banner->setVisible(hasDurableLine(m_detail.lines));
    m_banner->setObjectName(complete ? QStringLiteral("mvt_complet") : QStringLiteral("mvt_incomplet"));
    const QColor color = complete ? theme::kSuccess : badge::kPending;
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would also
    // draw the border around the icon and the text. The pending colour gives rgba(232, 106, 0,
    // 0.14) with a border of #e86a00.
    m_banner->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, 0.14); border: 1px solid %5; "
                                           "border-radius: 10px; }")
                                .arg(m_banner->objectName())
                                .arg(color.red())
                                .arg(color.green())
                                .arg(color.blue())
                                .arg(color.name()));
    m_bannerIcon->setPixmap(materialIcon(complete ? QStringLiteral("check_circle") : QStringLiteral("info"), color, 24)
                                .pixmap(24, 24));
    m_bannerText->setText(inv::tr(this, complete ? u"mvt_tout_inventorie" : u"mvt_a_affecter"));
    m_bannerText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.darker(130).name()));
    // Printing waits until the voucher is complete. The busy test keeps a redraw from enabling the
    // button in the middle of its own action; setBusy applies the same two conditions.
    m_print->setEnabled(complete && !m_busy.contains(m_print->objectName()));
    m_print->setToolTip(complete ? QString() : inv::tr(this, u"mvt_a_affecter"));
    showLines();
    m_area->showContent();
}

void MovementDetailPage::fillCard()
{
    // takeAt only detaches the entry, and deleting a layout item does not delete its widget, so
    // both are deleted; otherwise the old pairs would stay on the card under the new ones.
    while (QLayoutItem *item = m_pairs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const MovementHeader &h = *m_detail.header;
    auto add = [this](QStringView key, const QString &value) { m_pairs->addWidget(pair(inv::tr(this, key), value, m_card)); };
    // Numbers, codes and dates are isolated as left to right, so they keep their order on a
    // right-to-left page.
    add(u"col_id", isolateLtr(QString::number(h.id)));
    add(u"mvt_numero", isolateLtr(h.number));
    add(u"col_date", isolateLtr(displayTimestamp(h.date)));
    if (!isWriteOff(m_kind)) {
        add(u"mvt_bureau", isolateData(h.office) + QStringLiteral(" - ") + isolateData(h.service));
        // A return's motif is shown as it was stored, and only when there is one. For a write-off
        // the stored motif is a key instead, completed with "motif_" and translated below.
        if (m_kind.kind == u"retour" && !h.motif.isEmpty())
            add(u"mvt_motif", h.motif);
        return;
    }
    add(u"mvt_motif", inv::tr(this, QStringLiteral("motif_") + h.motif));
    if (!h.pvNumber.isEmpty())
        add(u"mvt_num_pv", h.pvNumber);
    if (!h.observations.isEmpty())
        add(u"mvt_observations", h.observations);
}

void MovementDetailPage::showLines()
{
    const bool writeOff = isWriteOff(m_kind);
    QStringList headers{QStringLiteral("#"), inv::tr(this, u"achats_produit")};
    if (writeOff)
        headers.append(inv::tr(this, u"mvt_provenance"));
    headers << inv::tr(this, u"col_quantite") << inv::tr(this, u"mvt_affecter") << inv::tr(this, u"col_actions");
    // The last two columns are the badge and the actions, so both are counted from the end. A
    // write-off has six headers, which puts the badge at 4 and the actions at 5; other kinds have
    // five, which gives 3 and 4.
    const int badgeColumn = int(headers.size()) - 2;
    m_lines->setHeaders(headers);
    m_lines->view()->setItemDelegateForColumn(badgeColumn, m_badges);
    QList<TableRow> rows;
    for (const MovementLine &line : m_detail.lines) {
        TableRow row{{QString::number(line.lineId.value_or(0)), std::nullopt}, {line.productName, std::nullopt}};
        // A line without an office id was taken from the store, so the store's name stands where
        // the office label would be.
        if (writeOff)
            row.append(TableCell{line.officeId ? line.officeLabel : inv::tr(this, u"mvt_magasin"), std::nullopt});
        row.append(TableCell{isolateLtr(formatQuantity(line.quantity)) + u' ' + line.unitName, std::nullopt});
        // Lines of other product types take no numbered items; their empty cell has no colour, so
        // the delegate draws no badge. With quantity 3, two attached items give "2 / 3" in orange
        // and three give the green text.
        if (line.productType != u"inventoree")
            row.append(TableCell{});
        else if (line.assigned >= line.quantity)
            row.append(badgeCell(inv::tr(this, u"achats_inventorie"), badge::kComplete));
        else
            row.append(badgeCell(isolateLtr(QString::number(line.assigned) + QStringLiteral(" / ")
                                            + formatQuantity(line.quantity)),
                                 badge::kPending));
        // Holds the place of the action column, so that each row has as many cells as there are
        // headers.
        row.append(TableCell{});
        rows.append(row);
    }
    m_lines->setRows(std::move(rows));
    m_lines->setActionColumn(int(headers.size()) - 1, [this](int index) {
        QList<RowAction> actions;
        // The line is looked up when the actions are asked for, not captured. value() returns a
        // default line for an index out of range instead of reading past the list.
        const MovementLine line = m_detail.lines.value(index);
        const QString n = QString::number(index);
        if (line.productType == u"inventoree")
            actions.append(RowAction{QStringLiteral("voir_inventaire_") + n, QStringLiteral("visibility"), kViewItems,
                                     inv::tr(this, u"mvt_voir_inventaire").toUpper(), [this, index] { openAssignment(index); }});
        // startDeleteLine builds this same name from the row number; if the two differed, the busy
        // state would never reach the button.
        if (m_canModify)
            actions.append(RowAction{QStringLiteral("mvt_supprimer_ligne_") + n, QStringLiteral("delete"), theme::kError,
                                     inv::tr(this, u"mvt_confirmer_ligne"), [this, index] { startDeleteLine(index); }});
        // Taken from m_busy each time the actions are built, so a row drawn again during a
        // deletion keeps its button disabled.
        for (RowAction &action : actions)
            action.enabled = !m_busy.contains(action.objectName);
        return actions;
    });
    m_lines->setEmptyText(inv::tr(this, u"achats_aucune_ligne"));
}

void MovementDetailPage::retranslate()
{
    m_area->retranslate();
    const QString which = inv::tr(this, QStringLiteral("mvt_le_") + m_kind.kind.toString());
    m_print->setText((inv::tr(this, u"imprimer") + u' ' + which).toUpper());
    if (m_delete)
        m_delete->setText((inv::tr(this, u"supprimer") + u' ' + which).toUpper());
    m_back->setText(inv::tr(this, u"achats_retour_historique").toUpper());
    // Banner, card, headers and badges hold translated text, so they are rebuilt from m_detail
    // without reading the database again. When nothing is shown, there is nothing to rebuild.
    if (m_shown)
        showDetail();
}

void MovementDetailPage::setBusy(const QString &control, bool busy)
{
    // The list is the lasting record and the button only its current picture: a row button may
    // have been replaced or be gone when its action ends, so findChild may well find nothing.
    if (busy)
        m_busy.append(control);
    else
        m_busy.removeAll(control);
    // The end of an action must not enable printing on an incomplete voucher, so the print button
    // has to pass the completeness test as well.
    if (auto *button = findChild<QPushButton *>(control))
        button->setEnabled(!busy && (button != m_print || isComplete(m_detail.lines)));
}

void MovementDetailPage::openAssignment(int row)
{
    if (row < 0 || row >= m_detail.lines.size())
        return;
    // The dialog's callback may run after the page is gone, so it holds a guarded pointer and does
    // nothing once that is null.
    const QPointer<MovementDetailPage> self(this);
    AssignmentDialog::openFor(this, m_kind, m_voucherId, m_detail.lines[row], m_canModify,
                              [self](const ActionResult &result) {
                                  if (!self)
                                      return;
                                  showMessage(self, resultMessage(result, self), result.ok);
                                  // Attachment counts, badges, banner and print button all depend
                                  // on the saved choice, so the voucher is read again instead of
                                  // being patched here.
                                  self->reload();
                              });
}

void MovementDetailPage::startDeleteLine(int row)
{
    if (row < 0 || row >= m_detail.lines.size())
        return;
    // Copied, because a reload while the question is open replaces m_detail.lines, and the row
    // number could then mean another line.
    const MovementLine line = m_detail.lines[row];
    const QString control = QStringLiteral("mvt_supprimer_ligne_") + QString::number(row);
    if (m_busy.contains(control))
        return;
    // Marked busy before the question appears, so a second click on the same row is ignored. Each
    // way out with the page still alive, cancelling or the database's answer, has to clear the
    // mark.
    setBusy(control, true);
    const QPointer<MovementDetailPage> self(this);
    confirmAction(
        this,
        inv::tr(this, u"mvt_confirmer_ligne").toHtmlEscaped() + u' ' + line.productName.toHtmlEscaped()
            + QStringLiteral(" ?"),
        inv::tr(this, u"supprimer"), [self, line, control](bool confirmed) {
            if (!self)
                return;
            if (!confirmed) {
                self->setBusy(control, false);
                return;
            }
            dbCall(
                self.data(),
                [kind = &self->m_kind, id = self->m_voucherId, lineId = line.lineId.value_or(0)](AppDatabase &db) {
                    return deleteMovementLine(db, *kind, id, lineId);
                },
                [self, control](const DbOutcome<ActionResult> &outcome) {
                    const ActionResult result = actionResultOf(outcome);
                    // Cleared before the reload: names go by row number, so after row 2 is deleted
                    // the next line takes its place and would otherwise inherit the disabled
                    // button.
                    self->setBusy(control, false);
                    showMessage(self, resultMessage(result, self), result.ok);
                    if (result.ok)
                        self->reload();
                });
        });
}

void MovementDetailPage::startDelete()
{
    // Refuses while no voucher is loaded, without the right to modify, or while a deletion is
    // already running. m_delete is tested first because the last check reads its name.
    if (!m_detail.header || !m_delete || m_busy.contains(m_delete->objectName()))
        return;
    setBusy(m_delete->objectName(), true);
    const QPointer<MovementDetailPage> self(this);
    confirmAction(
        this,
        inv::tr(this, u"mvt_confirmer_suppr").toHtmlEscaped() + u' ' + m_detail.header->number.toHtmlEscaped()
            + QStringLiteral(" ?"),
        inv::tr(this, u"supprimer"), [self](bool confirmed) {
            if (!self)
                return;
            const QString control = self->m_delete->objectName();
            if (!confirmed) {
                self->setBusy(control, false);
                return;
            }
            dbCall(
                self.data(),
                [kind = &self->m_kind, id = self->m_voucherId](AppDatabase &db) { return deleteMovement(db, *kind, id); },
                [self, control](const DbOutcome<ActionResult> &outcome) {
                    const ActionResult result = actionResultOf(outcome);
                    self->setBusy(control, false);
                    showMessage(self, resultMessage(result, self), result.ok);
                    // The voucher no longer exists, so a reload would only show the not-found
                    // message. After a refusal the page stays as it was, with its delete button
                    // enabled again.
                    if (result.ok)
                        navigateTo(self, historyRoute(self->m_kind));
                });
        });
}

} // namespace inv
