// The date picks: a voucher date chosen on the calendar then the clock
// (by the buttons and by the keyboard), the clock dismissed, the calendar
// dismissed, the Arabic texts with Latin digits, and the day pick with its
// first day.

#include "common/datetimepick.h"
#include "core/appstate.h"
#include "core/formatting.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace inv;

namespace {

// Drives pickDateTime and pickDay on a real host window, finding their dialogs by object name and
// acting on them with clicks and keys. A test opens a pick, waits for its dialog, changes, accepts
// or dismisses it, then compares the strings the callback gathered in picked. A voucher date
// passes through two dialogs, the calendar then the clock, and is reported when the clock closes;
// a day pick ends at the calendar. Language and layout direction belong to the whole application,
// so they are put back after each test.
class DateTimePickTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        window->show();
    }
    void TearDown() override
    {
        // Deleting the window first takes with it the dialogs still parented to it, before the
        // language changes under them.
        window.reset();
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The shown dialog of that name, if any.
    QDialog *shown(const char *name) const
    {
        // Hidden dialogs are passed over: a closed one may still be a child of the window when a
        // second pick opens another of the same name.
        for (QDialog *d : window->findChildren<QDialog *>(QString::fromLatin1(name))) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    QDialog *dialog(const char *name) const
    {
        // Events run while it waits, at most two seconds. The result is null on timeout, so
        // callers assert it before use.
        return QTest::qWaitFor([&] { return shown(name) != nullptr; }, 2000) ? shown(name) : nullptr;
    }
    bool gone(const char *name) const
    {
        // Also true when the dialog never opened, so it proves a closing only after dialog() has
        // found it.
        return QTest::qWaitFor([&] { return shown(name) == nullptr; }, 2000);
    }
    static void press(QDialog *d, const char *button)
    {
        QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    void pickVoucherDate()
    {
        // The 42 seconds show that the stored value is cut to the minute: 09:07:42 comes back as
        // 09:07:00.
        pickDateTime(window.get(), QDateTime(QDate(2026, 3, 5), QTime(9, 7, 42)),
                     [this](const QString &stored) { picked.append(stored); });
    }

    std::unique_ptr<QWidget> window;
    // Each report is appended, so comparing the whole list also catches a value reported twice.
    QStringList picked;
};

TEST_F(DateTimePickTest, CalendarThenClock)
{
    pickVoucherDate();
    QDialog *calendarDialog = dialog("selecteur_date");
    ASSERT_NE(calendarDialog, nullptr);
    auto *calendar = calendarDialog->findChild<QCalendarWidget *>(QStringLiteral("calendrier"));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 5));
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    // Another month and year, with a day above 12, so that a swapped day and month would show in
    // the clock's label.
    calendar->setSelectedDate(QDate(2027, 1, 31));
    press(calendarDialog, "date_valider");

    QDialog *clockDialog = dialog("selecteur_heure");
    ASSERT_NE(clockDialog, nullptr);
    auto *clock = clockDialog->findChild<QTimeEdit *>(QStringLiteral("heure_valeur"));
    EXPECT_EQ(clock->time(), QTime(9, 7));
    EXPECT_EQ(clockDialog->findChild<QLabel *>(QStringLiteral("heure_jour"))->text(),
              isolateLtr(QStringLiteral("31/01/2027")));
    // Accepting the calendar alone reports nothing yet.
    EXPECT_TRUE(picked.isEmpty());
    clock->setTime(QTime(14, 35));
    press(clockDialog, "heure_valider");
    // Checked with no wait, so the report has to come while the click is handled.
    EXPECT_EQ(picked, QStringList{QStringLiteral("2027-01-31 14:35:00")});
}

TEST_F(DateTimePickTest, ByTheKeyboard)
{
    pickVoucherDate();
    QDialog *calendarDialog = dialog("selecteur_date");
    ASSERT_NE(calendarDialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(calendarDialog));
    // The calendar's inner day grid is reached through the focus, which also proves that the keys
    // work without a first click.
    QWidget *days = QApplication::focusWidget();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right); // the next day
    QTest::keyClick(days, Qt::Key_Return);
    QDialog *clockDialog = dialog("selecteur_heure");
    ASSERT_NE(clockDialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(clockDialog));
    auto *clock = clockDialog->findChild<QTimeEdit *>(QStringLiteral("heure_valeur"));
    ASSERT_EQ(QApplication::focusWidget(), clock);
    // The hour is the section stepped first: 09:07 becomes 10:07, and with the day moved from 5 to
    // 6 March the result is 2026-03-06 10:07:00.
    QTest::keyClick(clock, Qt::Key_Up); // hour + 1
    QTest::keyClick(clock, Qt::Key_Return);
    ASSERT_TRUE(gone("selecteur_heure"));
    EXPECT_EQ(picked, QStringList{QStringLiteral("2026-03-06 10:07:00")});
}

TEST_F(DateTimePickTest, ClockDismissedKeepsTheTimeCalendarDismissedChangesNothing)
{
    pickVoucherDate();
    QDialog *calendarDialog = dialog("selecteur_date");
    ASSERT_NE(calendarDialog, nullptr);
    calendarDialog->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 2, 20));
    press(calendarDialog, "date_valider");
    QDialog *clockDialog = dialog("selecteur_heure");
    ASSERT_NE(clockDialog, nullptr);
    clockDialog->findChild<QTimeEdit *>()->setTime(QTime(18, 0));
    press(clockDialog, "heure_annuler");
    // The 18:00 set before cancelling is dropped, while the new day is kept with the starting
    // time.
    EXPECT_EQ(picked, QStringList{QStringLiteral("2026-02-20 09:07:00")});

    pickVoucherDate();
    calendarDialog = dialog("selecteur_date");
    ASSERT_NE(calendarDialog, nullptr);
    QTest::keyClick(calendarDialog, Qt::Key_Escape);
    ASSERT_TRUE(gone("selecteur_date"));
    // Leaves time for a clock opened late to appear; without it the next check could pass too
    // early.
    QTest::qWait(20);
    EXPECT_EQ(shown("selecteur_heure"), nullptr);
    // The one entry is from the first pick.
    EXPECT_EQ(picked.size(), 1);
}

TEST_F(DateTimePickTest, ArabicTextsLatinDigits)
{
    // Set before the pick, so that the dialogs are built in Arabic.
    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft); // as the application root does
    pickVoucherDate();
    QDialog *calendarDialog = dialog("selecteur_date");
    ASSERT_NE(calendarDialog, nullptr);
    EXPECT_EQ(calendarDialog->windowTitle(), QStringLiteral("اختر التاريخ"));
    EXPECT_EQ(calendarDialog->findChild<QPushButton *>(QStringLiteral("date_valider"))->text(),
              QStringLiteral("تأكيد"));
    press(calendarDialog, "date_valider");
    QDialog *clockDialog = dialog("selecteur_heure");
    ASSERT_NE(clockDialog, nullptr);
    EXPECT_EQ(clockDialog->windowTitle(), QStringLiteral("اختر الوقت"));
    auto *clock = clockDialog->findChild<QTimeEdit *>();
    EXPECT_EQ(clock->text(), QStringLiteral("09:07"));
    // The time field stays left to right although the application is now right to left.
    EXPECT_EQ(clock->layoutDirection(), Qt::LeftToRight);
    press(clockDialog, "heure_valider");
    EXPECT_EQ(picked, QStringList{QStringLiteral("2026-03-05 09:07:00")});
}

TEST_F(DateTimePickTest, DayFromAFirstDay)
{
    auto pick = [this](QDate current) {
        pickDay(window.get(), current, [this](const QString &stored) { picked.append(stored); }, QDate(2026, 3, 5));
        return dialog("selecteur_date");
    };
    // Opened on the first day when the current one is earlier or missing.
    for (QDate current : {QDate(2026, 1, 1), QDate()}) {
        QDialog *d = pick(current);
        ASSERT_NE(d, nullptr);
        auto *calendar = d->findChild<QCalendarWidget *>();
        EXPECT_EQ(calendar->minimumDate(), QDate(2026, 3, 5));
        EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 5));
        press(d, "date_annuler");
        // The next round looks for the same name, so this dialog must be gone first.
        ASSERT_TRUE(gone("selecteur_date"));
    }
    EXPECT_TRUE(picked.isEmpty());

    QDialog *d = pick(QDate(2026, 8, 14));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QCalendarWidget *>()->selectedDate(), QDate(2026, 8, 14));
    press(d, "date_valider");
    // A day pick stores the date alone, with no time part.
    EXPECT_EQ(picked, QStringList{QStringLiteral("2026-08-14")});
}

} // namespace
