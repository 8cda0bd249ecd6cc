/*
 * Holds the shell that voucher editors derive from: a responsive layout, translated labels, a date
 * field, a leave question and a save. A derived editor registers its groups, labels and date
 * field, then calls retranslateShell for the texts. A save runs from the button through the
 * derived save() to saveVoucher, which blocks the button, hands the work to dbCall and shows the
 * outcome. Success sets m_saved, which turns off the leave question before moving to the voucher's
 * detail.
 */
#include "common/vouchereditor.h"

#include "common/datetimepick.h"
#include "common/entityformdialog.h"
#include "common/loadarea.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace inv {

VoucherEditor::VoucherEditor(const QString &keyPrefix, bool canModify, QWidget *parent)
    : QWidget(parent), m_keyPrefix(keyPrefix), m_canModify(canModify), m_date(appNow())
{
    // `leave` is the continuation of the navigation: askBeforeLeaving calls it to let the user go,
    // and not calling it keeps the editor open.
    setLeaveCheck(this, [this](std::function<void()> leave) { askBeforeLeaving(std::move(leave)); });
}

LoadArea *VoucherEditor::setContent(QWidget *content)
{
    m_area = new LoadArea(content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    return m_area;
}

// --- Groups and labels -------------------------------------------------------------

void VoucherEditor::addGroup(QBoxLayout *group)
{
    m_groups.append(group);
}

void VoucherEditor::updateLayout()
{
    // Measures the whole window and not this widget, so side panels do not count: from 1100 the
    // groups stand side by side, at 1099 they stack.
    m_wide = window()->width() >= kWideWindow;
    for (QBoxLayout *group : std::as_const(m_groups))
        group->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void VoucherEditor::addLabel(QLabel *label, const QString &key)
{
    // Only records the pair; the text appears with the next retranslateShell().
    m_labels.append({label, key});
}

void VoucherEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void VoucherEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new parent can mean a different window, whose width may call for the other direction even
    // if this widget is not resized.
    if (event->type() == QEvent::ParentChange)
        updateLayout();
}

void VoucherEditor::retranslateShell()
{
    for (const auto &[label, key] : std::as_const(m_labels))
        label->setText(inv::tr(key));
    if (m_validate)
        m_validate->setText(inv::tr(u"achats_valider").toUpper());
}

// --- Date --------------------------------------------------------------------------

void VoucherEditor::setDateField(QLineEdit *field)
{
    m_dateField = field;
    // The filter turns a click on the field into the date pick; the date itself appears only with
    // showDate() or setVoucherDate().
    field->installEventFilter(this);
}

void VoucherEditor::setVoucherDate(const QDateTime &date)
{
    m_date = date;
    showDate();
}

void VoucherEditor::showDate()
{
    if (m_dateField)
        m_dateField->setText(isolateLtr(formatDateTime(m_date)));
}

void VoucherEditor::pickVoucherDate()
{
    if (!m_canModify)
        return;
    pickDateTime(this, m_date, [this](const QString &stored) {
        // A stored text that does not parse leaves the voucher date as it was.
        if (const std::optional<QDateTime> chosen = parseDateTime(stored))
            setVoucherDate(*chosen);
    });
}

bool VoucherEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateField && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        pickVoucherDate();
    // The click is not consumed, so the field still handles it in its usual way.
    return QWidget::eventFilter(watched, event);
}

// --- Leaving -----------------------------------------------------------------------

void VoucherEditor::askBeforeLeaving(std::function<void()> leave)
{
    if (m_saved || !hasUnsavedWork()) {
        leave();
        return;
    }
    confirmAction(this, inv::tr(u"achats_quitter_question").toHtmlEscaped(), inv::tr(u"achats_quitter"),
                  [leave = std::move(leave)](bool confirmed) {
                      // If the user declines, `leave` is dropped without being called and the
                      // entries stay.
                      if (confirmed)
                          leave();
                  },
                  m_keyPrefix + QStringLiteral("_quitter_confirmer"), QStringLiteral("logout"));
}

// --- Saving ------------------------------------------------------------------------

QPushButton *VoucherEditor::createValidateButton()
{
    m_validate = new QPushButton(materialIcon(QStringLiteral("check"), Qt::white), QString());
    m_validate->setObjectName(m_keyPrefix + QStringLiteral("_valider"));
    m_validate->setProperty("variant", QStringLiteral("success"));
    m_validate->setCursor(Qt::PointingHandCursor);
    connect(m_validate, &QPushButton::clicked, this, &VoucherEditor::save);
    // Applies the current busy state and the right to modify to the new button, which would
    // otherwise start enabled.
    setBusy(m_busy);
    return m_validate;
}

void VoucherEditor::setBusy(bool busy)
{
    m_busy = busy;
    // Seeing the page is not the right to save (the write guard would
    // refuse it anyway).
    if (m_validate)
        m_validate->setEnabled(!busy && m_canModify);
}

void VoucherEditor::saveVoucher(std::function<ActionResult(AppDatabase &)> work, const QString &detailRoute)
{
    // Set before the call so that a second click cannot start another save while the first one
    // runs.
    setBusy(true);
    dbCall(this, std::move(work), [this, detailRoute](const DbOutcome<ActionResult> &outcome) {
        setBusy(false);
        showSaveOutcome(outcome, detailRoute);
    });
}

// The one place where a save's outcome reaches the user.
void VoucherEditor::showSaveOutcome(const DbOutcome<ActionResult> &outcome, const QString &detailRoute)
{
    const ActionResult result = actionResultOf(outcome);
    // Success also requires an id, because the navigation below dereferences it.
    if (!result.ok || !result.value) {
        showMessage(this, resultMessage(result, this), false);
        return;
    }
    // Must be set before navigateTo, or a leave check made on the way would ask about entries
    // already written.
    m_saved = true;
    showMessage(this, resultMessage(result, this), true);
    navigateTo(this, detailRoute, QVariant::fromValue<qint64>(*result.value));
}

} // namespace inv
