/*
 * Lets the user tick which numbered items belong to one line of a voucher, up to the line's
 * quantity. The lists of assigned and available items are read in the background, then become
 * check boxes. Ticks are kept in a list of chosen ids, apart from the boxes, and any change of
 * ticks or of the saving state goes through one refresh that recomputes the title and what is
 * enabled. Saving sends the whole chosen list; on success the dialog closes and then calls the
 * caller back, on failure it stays open with the message.
 */
#include "stock/movements/assignmentdialog.h"

#include "common/busyindicator.h"
#include "common/dialogbuttons.h"
#include "core/formatting.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/fittedlabel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace inv {

AssignmentDialog::AssignmentDialog(const MovementKind &kind, qint64 voucherId, MovementLine line, bool canModify,
                                   Done onSaved, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_voucherId(voucherId), m_line(std::move(line)), m_canModify(canModify),
      m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("dialogue_affectation"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    // At the start of the line in both directions (a plain label would
    // follow its text's direction: a product name in Latin letters), as
    // high as its lines.
    m_title = new FittedLabel(FittedLabel::Wrap, QString(), this);
    m_title->setObjectName(QStringLiteral("affectation_titre"));
    m_title->setProperty("role", QStringLiteral("titre_section"));
    layout->addWidget(m_title);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("affectation_erreur"));
    m_error->setProperty("role", QStringLiteral("erreur"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    // Sits in the body while the lists are read; showItems removes it with the rest of the body's
    // content.
    auto *busy = new BusyIndicator(32, theme::kAccent, this);
    m_body->addWidget(busy, 0, Qt::AlignCenter);
    layout->addLayout(m_body, 1);

    const DialogButtons buttons = dialogButtons(this, QStringLiteral("affectation_annuler"),
                                                QStringLiteral("affectation_enregistrer"), inv::tr(this, u"enregistrer"));
    m_cancel = buttons.cancel;
    m_save = buttons.confirm;
    connect(m_save, &QPushButton::clicked, this, &AssignmentDialog::save);
    // Without the right to modify, the button is removed altogether and the pointer set to null,
    // which refresh tests before using it.
    if (!m_canModify) {
        buttons.row->removeWidget(m_save);
        delete m_save;
        m_save = nullptr;
    } else {
        m_save->setEnabled(false); // until the lists are read
    }
    layout->addLayout(buttons.row);
    setMinimumWidth(520);
    // Gives the title its first text, with 0 chosen, before the answer arrives.
    refresh();
    load();
}

// Opens without blocking and returns at once. The dialog deletes itself when closed, so the
// returned pointer must not be kept beyond that.
AssignmentDialog *AssignmentDialog::openFor(QWidget *parent, const MovementKind &kind, qint64 voucherId,
                                            const MovementLine &line, bool canModify, Done onSaved)
{
    auto *dialog = new AssignmentDialog(kind, voucherId, line, canModify, std::move(onSaved), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Rounds to the nearest whole number instead of cutting, so a quantity held as 2.9999999 allows 3
// items and not 2.
int AssignmentDialog::limit() const
{
    return int(std::lround(m_line.quantity));
}

void AssignmentDialog::load()
{
    // The voucher id and the line are copied into the task, so the worker does not read those
    // members while the interface thread runs.
    dbRead(
        this,
        [kind = &m_kind, voucherId = m_voucherId, line = m_line](AppDatabase &db) {
            return lineItems(db, *kind, voucherId, line);
        },
        [this](const DbOutcome<LineItems> &outcome) {
            m_loading = false;
            if (!outcome.ok()) {
                m_error->setText(inv::tr(this, u"erreur_db") + outcome.errorText());
                m_error->show();
                showItems();
                return;
            }
            m_items = outcome.value();
            m_chosen.clear();
            // An id is kept once even if the list repeats it, since the size of m_chosen is what
            // counts against the limit.
            for (const MovementItem &item : m_items.assigned) {
                if (!m_chosen.contains(item.id))
                    m_chosen.append(item.id);
            }
            showItems();
        });
}

// Empties the body and fills it again from m_items, taking the ticks from m_chosen, which must
// therefore be set first.
void AssignmentDialog::showItems()
{
    // takeAt only detaches the item from the layout: the widget and the item each have to be
    // deleted. Deleting the widgets at once also keeps old boxes out of the search made by
    // refresh.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_items.assigned.isEmpty() && m_items.available.isEmpty()) {
        auto *none = new QLabel(inv::tr(this, u"mvt_aucun_article"), this);
        none->setObjectName(QStringLiteral("affectation_aucun"));
        none->setProperty("role", QStringLiteral("muet"));
        none->setWordWrap(true);
        m_body->addWidget(none);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("affectation_liste"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::StyledPanel);
        scroll->setMinimumSize(480, 420);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(8, 8, 8, 8);
        rows->setSpacing(4);
        for (const MovementItem &item : m_items.assigned)
            rows->addWidget(checkRow(item, true));
        // The line separates the assigned items from the available ones, so it is drawn only when
        // both groups have rows.
        if (!m_items.assigned.isEmpty() && !m_items.available.isEmpty()) {
            auto *divider = new QFrame(list);
            divider->setObjectName(QStringLiteral("affectation_separateur"));
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #DEE2E6;"));
            rows->addWidget(divider);
        }
        for (const MovementItem &item : m_items.available)
            rows->addWidget(checkRow(item, false));
        rows->addStretch(1);
        scroll->setWidget(list);
        m_body->addWidget(scroll);
    }
    refresh();
}

// Builds the row of one item. An attached item that is not removable is marked "fige": its box
// stays disabled whatever the count, and a note gives the reason.
QWidget *AssignmentDialog::checkRow(const MovementItem &item, bool attached)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(10);
    auto *box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("article_") + QString::number(item.id));
    box->setProperty("article", item.id);
    box->setProperty("fige", attached && !item.removable);
    // Set before the signal is connected, so that restoring a tick does not go through toggle and
    // refresh for each row built.
    box->setChecked(m_chosen.contains(item.id));
    box->setCursor(Qt::PointingHandCursor);
    connect(box, &QCheckBox::toggled, this, [this, id = item.id](bool ticked) { toggle(id, ticked); });
    layout->addWidget(box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel(isolateLtr(item.label), row);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // Placed by the layout, which follows the dialog's direction (the label
    // would align by its text's: a code reads left to right).
    texts->addWidget(label, 0, Qt::AlignLeft);
    QStringList notes;
    if (!item.serial.isEmpty())
        notes.append(QStringLiteral("SN ") + isolateLtr(item.serial));
    if (attached && !item.removable)
        notes.append(inv::tr(this, u"mvt_err_article_bouge"));
    if (!notes.isEmpty()) {
        // The row's whole width, its lines all shown (a wrapping label
        // placed by an alignment would get fewer lines than it needs).
        auto *note = new FittedLabel(FittedLabel::Wrap, notes.join(QStringLiteral(" - ")), row);
        note->setProperty("role", QStringLiteral("muet"));
        note->setProperty("taille", QStringLiteral("petit"));
        texts->addWidget(note);
    }
    layout->addLayout(texts, 1);
    return row;
}

// Keeps m_chosen free of duplicates and in the order of ticking, then refreshes, as one tick can
// open or close the other boxes.
void AssignmentDialog::toggle(qint64 id, bool ticked)
{
    if (ticked && !m_chosen.contains(id))
        m_chosen.append(id);
    else if (!ticked)
        m_chosen.removeAll(id);
    refresh();
}

// Recomputes everything that depends on the chosen items, the rights, the loading and the saving.
// It may run before the rows exist, when the search for boxes finds none.
void AssignmentDialog::refresh()
{
    const QString title = m_line.productName + QStringLiteral(" : ") + isolateLtr(QString::number(m_chosen.size()))
                          + QStringLiteral(" / ") + isolateLtr(QString::number(limit()));
    m_title->setFullText(title);
    setWindowTitle(inv::tr(this, u"mvt_voir_inventaire"));
    // At the limit the unticked boxes close while the ticked ones stay open, so that one can be
    // exchanged. With 3 / 3 nothing can be added; unticking one gives 2 / 3 and opens the others
    // again.
    const bool full = m_chosen.size() >= limit();
    for (QCheckBox *box : findChildren<QCheckBox *>()) {
        const bool ticked = box->isChecked();
        box->setEnabled(m_canModify && !m_saving && !box->property("fige").toBool() && (ticked || !full));
    }
    if (m_save)
        m_save->setEnabled(!m_saving && !m_loading);
    m_cancel->setEnabled(!m_saving);
    fitHeight();
}

// A window keeps its size as its content changes, and its least height
// leaves out texts that wrap: the dialog grows when the title or the rows
// need more lines than it has room for (a window on the screen).
void AssignmentDialog::fitHeight()
{
    // Once the new rows have their style and the layout its new content.
    QTimer::singleShot(0, this, [this] {
        QLayout *all = layout();
        if (!all || !all->hasHeightForWidth())
            return;
        const int needed = all->totalHeightForWidth(width());
        // Grows only: at a height of 500, a need of 560 resizes it to 560, while a need of 450
        // changes nothing.
        if (needed > height())
            resize(width(), needed);
    });
}

void AssignmentDialog::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

void AssignmentDialog::save()
{
    // Ignores a click while the lists are being read or an earlier save is running.
    if (m_saving || m_loading)
        return;
    setSaving(true);
    // The boxes stop additions at the limit, but a line can start above it. With a quantity of 2
    // and 3 items already assigned, the title reads 3 / 2 and the save is refused until one is
    // unticked.
    if (m_line.quantity < m_chosen.size()) {
        m_error->setText(inv::tr(this, u"mvt_err_trop_articles"));
        m_error->show();
        setSaving(false);
        return;
    }
    dbCall(
        this,
        [kind = &m_kind, voucherId = m_voucherId, line = m_line, chosen = m_chosen](AppDatabase &db) {
            return saveAssignment(db, *kind, voucherId, line, chosen);
        },
        [this](const DbOutcome<ActionResult> &outcome) {
            const ActionResult result = actionResultOf(outcome);
            // Done before the result is looked at, so that a refusal leaves the boxes and buttons
            // usable for another try.
            setSaving(false);
            if (!result.ok) {
                m_error->setText(resultMessage(result, this));
                m_error->show();
                return;
            }
            // Copied before accept(), because closing leads to the dialog's deletion. The callback
            // then runs on local copies, after the dialog has closed, and may be empty.
            const Done done = m_onSaved;
            accept();
            if (done)
                done(result);
        });
}

} // namespace inv
