/*
 * Runs the date and time picks as a chain of dialogs and callbacks. newPickDialog builds the shell
 * that openCalendar and openClock fill, and both return as soon as their dialog is open, so the
 * answer arrives later. pickDay ends after the calendar; pickDateTime opens the clock from the
 * calendar's callback, carrying the day along. The stored text is made last, in the two public
 * functions, so the dialogs deal only in QDate and QTime.
 */
#include "common/datetimepick.h"

#include "common/dialogbuttons.h"
#include "common/entityformdialog.h"
#include "core/formatting.h"
#include "core/translations.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace inv {

namespace {

// Gives back a dialog not yet shown, its title already the first item of `layout`; callers append
// below it, then call open(). It deletes itself on close, so no pointer to it or its children may
// be kept past that.
QDialog *newPickDialog(QWidget *parent, const QString &name, QStringView titleKey, QVBoxLayout *&layout)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(inv::tr(parent, titleKey));
    layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    auto *title = new QLabel(inv::tr(parent, titleKey), dialog);
    title->setProperty("role", QStringLiteral("titre_section"));
    layout->addWidget(title);
    return dialog;
}

// The calendar dialog; `chosen` receives the day when it is confirmed
// (the button, Enter or a double click on a day).
void openCalendar(QWidget *parent, QDate current, QDate first, std::function<void(QDate)> chosen)
{
    QVBoxLayout *layout = nullptr;
    QDialog *dialog = newPickDialog(parent, QStringLiteral("selecteur_date"), u"date_choisir", layout);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendrier"));
    prepareCalendar(calendar, parent);
    if (first.isValid())
        calendar->setMinimumDate(first);
    const QDate earliest = calendar->minimumDate();
    // A day before the minimum falls back to it: with `first` on 10 March and `current` on 1
    // March, 10 March is selected. An invalid `current` takes the same path.
    calendar->setSelectedDate(current.isValid() && current >= earliest ? current : earliest);
    const DialogButtons buttons = dialogButtons(dialog, QStringLiteral("date_annuler"),
                                                QStringLiteral("date_valider"), inv::tr(parent, u"valider"));
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(calendar);
    layout->addLayout(buttons.row);
    // Tied to accepted, so dismissing never calls `chosen`. The calendar can still be read here
    // because deletion on close waits for the event loop.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [calendar, chosen = std::move(chosen)] { chosen(calendar->selectedDate()); });
    dialog->open();
    calendar->setFocus();
}

// The clock dialog after the day: hour and minute, typed or moved with the
// arrows; Enter confirms. `closed` receives the chosen time, or `current`
// when the clock is dismissed.
void openClock(QWidget *parent, QDate day, QTime current, std::function<void(QTime)> closed)
{
    QVBoxLayout *layout = nullptr;
    QDialog *dialog = newPickDialog(parent, QStringLiteral("selecteur_heure"), u"heure_choisir", layout);
    auto *dayLabel = new QLabel(isolateLtr(formatDate(day)), dialog);
    dayLabel->setObjectName(QStringLiteral("heure_jour"));
    dayLabel->setProperty("role", QStringLiteral("muet"));
    auto *clock = new QTimeEdit(dialog);
    clock->setObjectName(QStringLiteral("heure_valeur"));
    // Hour then minute, Latin digits, in both languages: the direction is
    // set before the format, which a right-to-left edit would reverse.
    clock->setLayoutDirection(Qt::LeftToRight);
    clock->setLocale(QLocale::c());
    clock->setDisplayFormat(QStringLiteral("HH:mm"));
    clock->setTime(QTime(current.hour(), current.minute()));
    clock->setAlignment(Qt::AlignCenter);
    clock->setWrapping(true);
    clock->setStyleSheet(QStringLiteral("QTimeEdit { font-size: 32px; padding: 8px 16px; }"));
    clock->setMinimumWidth(200);
    const DialogButtons buttons = dialogButtons(dialog, QStringLiteral("heure_annuler"),
                                                QStringLiteral("heure_valider"), inv::tr(parent, u"valider"));
    buttons.confirm->setDefault(true);
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(dayLabel);
    layout->addWidget(clock, 0, Qt::AlignHCenter);
    layout->addLayout(buttons.row);
    // Listens to finished, not accepted, because the day is already chosen and dismissing the
    // clock must still answer. With `current` at 14:35, a clock moved to 09:10 and then dismissed
    // gives 14:35.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [clock, current, closed = std::move(closed)](int result) {
                         closed(result == QDialog::Accepted ? clock->time() : current);
                     });
    dialog->open();
    clock->setFocus();
    clock->setSelectedSection(QDateTimeEdit::HourSection);
}

} // namespace

void pickDateTime(QWidget *parent, const QDateTime &current, PickedFunction done)
{
    // Copied because the callbacks run after this function has returned, when the `current`
    // reference may be gone.
    const QTime time = current.time();
    // The final time is rebuilt from hour and minute because a dismissed clock hands back the time
    // whole: 14:35:42 becomes 14:35:00.
    openCalendar(parent, current.date(), QDate(), [parent, time, done](QDate day) {
        openClock(parent, day, time, [day, done](QTime chosen) {
            done(formatTimestamp(QDateTime(day, QTime(chosen.hour(), chosen.minute()))));
        });
    });
}

void pickDay(QWidget *parent, QDate current, PickedFunction done, QDate first)
{
    openCalendar(parent, current, first, [done = std::move(done)](QDate day) { done(formatStoredDate(day)); });
}

} // namespace inv
