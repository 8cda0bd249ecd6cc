#pragma once

// The period filter of the history screens: six choice chips ("tout",
// "jour", "semaine", "mois", "annee", "choisie") in a wrapping row. Any chip
// but "choisie" reports its period at once; "choisie" opens a date-range
// picker (2000-01-01 to 2100-01-01) and reports the picked range, a
// cancelled picker changing nothing. While the period is "choisie" its chip
// shows the range. Interface thread.

#include "core/formatting.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCalendarWidget;
class QLabel;
class QPushButton;

namespace inv {

class PeriodSelector : public QWidget
{
    Q_OBJECT
public:
    using ChangeFunction = std::function<void(const Period &)>;

    PeriodSelector(Period current, ChangeFunction onChanged, QWidget *parent = nullptr);

    const Period &period() const { return m_period; }
    // Shows `period` as the current one (does not report it).
    void setPeriod(const Period &period);

    static QStringList keys();

private:
    void choose(const QString &key);
    void openRangePicker();
    void refresh();

    Period m_period;
    ChangeFunction m_onChanged;
    QList<QPushButton *> m_chips;
};

// The date-range picker of the "choisie" chip: one calendar on which the
// first click sets the first day and the second the last day (in either
// order), the range highlighted and written above it. Interface thread.
class DateRangeDialog : public QDialog
{
    Q_OBJECT
public:
    DateRangeDialog(QDate first, QDate last, QWidget *parent = nullptr);

    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    // What a click on `day` does (first click: the first day; second: the
    // last day).
    void pick(QDate day);
    QCalendarWidget *calendar() const { return m_calendar; }

    static QDate firstSelectableDay() { return QDate(2000, 1, 1); }
    static QDate lastSelectableDay() { return QDate(2100, 1, 1); }

private:
    void refresh();

    QCalendarWidget *m_calendar;
    QLabel *m_summary;
    QPushButton *m_ok;
    QDate m_first;
    QDate m_last;
    QDate m_shownFirst; // highlighted range, to clear it
    QDate m_shownLast;
};

} // namespace inv
