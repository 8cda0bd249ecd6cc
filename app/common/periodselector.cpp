/*
 * Lets the user choose a period from a row of chips or, for a free range, on a calendar in a
 * dialog. A chip click goes through choose, which either stores the new period and calls the
 * callback, or opens the dialog, whose acceptance does the same. The look of the chips is derived
 * from m_period in refresh, so a changed period needs that call to show. The dialog keeps its own
 * pair of days, where an invalid last day marks a range that is only half picked.
 */
#include "common/periodselector.h"

#include "common/dialogbuttons.h"
#include "common/entityformdialog.h"
#include "frame/flowlayout.h"
#include "core/appstate.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace inv {

namespace {

const QString kChosen = QStringLiteral("choisie");

// A half-picked range has no valid last day and is written with nothing after the dash.
QString rangeText(QDate first, QDate last)
{
    return isolateLtr(formatDate(first) + QStringLiteral(" - ") + (last.isValid() ? formatDate(last) : QString()));
}

} // namespace

// PeriodSelector --------------------------------------------------------------

PeriodSelector::PeriodSelector(Period current, ChangeFunction onChanged, QWidget *parent)
    : QWidget(parent), m_period(std::move(current)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("selecteur_periode"));
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString css = QStringLiteral(
        "QPushButton { background: white; color: #495057; border: 1px solid #CED4DA; border-radius: 16px;"
        " padding: 5px 14px; }"
        "QPushButton:hover { background: #F1F3F5; }"
        "QPushButton:checked { background: rgba(102, 126, 234, 0.14); color: %1; border-color: %1;"
        " font-weight: bold; }")
                            .arg(theme::kAccent.name());
    // The chips are created in the order of keys(), and refresh pairs m_chips[i] with all[i], so
    // the two lists must keep the same order and length.
    for (const QString &key : keys()) {
        auto *chip = new QPushButton(this);
        chip->setObjectName(QStringLiteral("periode_") + key);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(css);
        connect(chip, &QPushButton::clicked, this, [this, key] { choose(key); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    connect(&AppState::instance(), &AppState::languageChanged, this, &PeriodSelector::refresh);
    refresh();
}

QStringList PeriodSelector::keys()
{
    return {QStringLiteral("tout"), QStringLiteral("jour"), QStringLiteral("semaine"),
            QStringLiteral("mois"), QStringLiteral("annee"), kChosen};
}

void PeriodSelector::setPeriod(const Period &period)
{
    m_period = period;
    refresh();
}

void PeriodSelector::refresh()
{
    const QStringList all = keys();
    for (int i = 0; i < int(m_chips.size()); ++i) {
        const QString &key = all[i];
        QPushButton *chip = m_chips[i];
        chip->setChecked(m_period.key == key);
        // Both dates are optional and are tested before they are read; without them the chip keeps
        // its translated label.
        if (key == kChosen && m_period.key == kChosen && m_period.first && m_period.last)
            chip->setText(rangeText(*m_period.first, *m_period.last));
        else
            chip->setText(inv::tr(QStringLiteral("periode_") + key));
    }
    updateGeometry();
}

void PeriodSelector::choose(const QString &key)
{
    refresh(); // a click toggles the chip; the period decides what is checked
    if (key == kChosen) {
        openRangePicker();
        return;
    }
    // These periods carry no dates, so a range picked earlier is dropped and the picker next opens
    // on its default range.
    m_period = Period{key, std::nullopt, std::nullopt};
    refresh();
    if (m_onChanged)
        m_onChanged(m_period);
}

void PeriodSelector::openRangePicker()
{
    QDate first;
    QDate last;
    if (m_period.first && m_period.last) {
        first = *m_period.first;
        last = *m_period.last;
    } else {
        // Without a stored range the picker proposes the current month so far: on 17 May, 1 May to
        // 17 May.
        const QDate today = appNow().date();
        first = QDate(today.year(), today.month(), 1);
        last = today;
    }
    auto *dialog = new DateRangeDialog(first, last, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself once closed, so the handler reaches it through a guarded pointer.
    QPointer<DateRangeDialog> picker(dialog);
    connect(dialog, &QDialog::accepted, this, [this, picker] {
        if (!picker)
            return;
        // The confirm button is enabled only while both days are valid, so a range confirmed with
        // it is complete.
        m_period = Period{kChosen, picker->first(), picker->last()};
        refresh();
        if (m_onChanged)
            m_onChanged(m_period);
    });
    dialog->open();
}

// DateRangeDialog -------------------------------------------------------------

DateRangeDialog::DateRangeDialog(QDate first, QDate last, QWidget *parent)
    : QDialog(parent), m_first(first), m_last(last)
{
    setObjectName(QStringLiteral("selecteur_dates"));
    setModal(true);
    setWindowTitle(inv::tr(u"periode_choisie"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("periode_plage"));
    m_summary->setProperty("role", QStringLiteral("titre_section"));
    m_summary->setAlignment(Qt::AlignCenter);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendrier"));
    prepareCalendar(m_calendar, this);
    if (first.isValid())
        m_calendar->setSelectedDate(first);
    const DialogButtons buttonRow = dialogButtons(this, QStringLiteral("periode_annuler"),
                                                  QStringLiteral("periode_valider"), inv::tr(u"valider"));
    m_ok = buttonRow.confirm;
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    QHBoxLayout *buttons = buttonRow.row;
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::pick);
    // Only the days around the month shown are highlighted, so turning the page has to highlight
    // again.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DateRangeDialog::refresh);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->addWidget(m_summary);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);
    refresh();
}

// A click starts a new range when none is begun or the present one is complete; otherwise it
// completes the range, swapping the days if needed. Clicks on 10, 4 and 20 give 10 alone, then 4
// to 10, then 20 alone. Two clicks on the same day give a range of one day.
void DateRangeDialog::pick(QDate day)
{
    if (!day.isValid() || day < firstSelectableDay() || day > lastSelectableDay())
        return;
    if (!m_first.isValid() || m_last.isValid()) {
        m_first = day;
        m_last = QDate();
    } else if (day < m_first) {
        m_last = m_first;
        m_first = day;
    } else {
        m_last = day;
    }
    refresh();
}

void DateRangeDialog::refresh()
{
    m_summary->setText(m_first.isValid() ? rangeText(m_first, m_last) : QString());
    m_ok->setEnabled(m_first.isValid() && m_last.isValid());
    // Highlight the range on the month shown (the formats of other months
    // are never needed).
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    // The null date above has already cleared the formats of every day, so no old highlight
    // remains when leaving here.
    if (!m_first.isValid())
        return;
    const QDate last = m_last.isValid() ? m_last : m_first;
    // The window reaches past the month on both sides to cover the neighbouring days on the page:
    // for May 2024 it runs from 24 April to 13 June. It also limits the loop to 51 days however
    // long the range is.
    const QDate pageStart = QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1).addDays(-7);
    const QDate pageEnd = pageStart.addDays(50);
    QTextCharFormat inRange;
    inRange.setBackground(QColor(102, 126, 234, 60));
    for (QDate d = qMax(m_first, pageStart); d <= qMin(last, pageEnd); d = d.addDays(1))
        m_calendar->setDateTextFormat(d, inRange);
}

} // namespace inv
