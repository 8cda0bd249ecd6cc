#pragma once

// The date picks of the voucher editors and forms, as window-modal dialogs
// that nothing waits on: a calendar, then for a voucher date a clock. Each
// answers through `done` with the stored form of what was chosen, and only
// when something was: a dismissed calendar changes nothing. The dialogs are
// children of `parent` and go with it. Texts in the interface language,
// digits in Latin figures. Interface thread.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace inv {

using PickedFunction = std::function<void(const QString &stored)>;

// A voucher's date and time: a calendar (2000-01-01 to 2100-01-01) on the
// day of `current`, then a clock on its hour and minute. done receives the
// chosen day at the chosen hour and minute, seconds 0, as formatTimestamp
// writes it; when the clock is dismissed, the hour and minute of `current`
// stay.
void pickDateTime(QWidget *parent, const QDateTime &current, PickedFunction done);

// One day up to 2100-01-01 from `first` (from 2000-01-01 when `first` is
// invalid), the calendar opened on `current` (on the first day offered
// when `current` is invalid or earlier). done receives it as YYYY-MM-DD.
void pickDay(QWidget *parent, QDate current, PickedFunction done, QDate first = QDate());

} // namespace inv
