// The period filter: its six chips, a chip that reports its period at
// once, and the date-range picker of "choisie" with its limits, its preset
// range taken from the application clock, a cancel that changes nothing
// and a picked range shown on the chip.

#include "support/scopedclock.h"
#include "core/formatting.h"
#include "common/periodselector.h"
#include "core/appstate.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inv;

namespace {

class PeriodSelectorTest : public testing::Test
{
protected:
    // 2026-12-16 10:00 at UTC+1, a Wednesday.
    invtest::ScopedClock clock{QDate(2026, 12, 16), QTime(9, 0)};

    void SetUp() override
    {
        selector = std::make_unique<PeriodSelector>(Period{}, [this](const Period &p) { reported.append(p); });
        selector->show();
    }
    void TearDown() override
    {
        selector.reset();
        AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }
    QPushButton *chip(const char *key) const
    {
        return selector->findChild<QPushButton *>(QStringLiteral("periode_") + QString::fromLatin1(key));
    }
    DateRangeDialog *picker() const
    {
        DateRangeDialog *dialog = selector->findChild<DateRangeDialog *>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    std::unique_ptr<PeriodSelector> selector;
    QList<Period> reported;
};

TEST_F(PeriodSelectorTest, ChipsAndImmediateChoice)
{
    QStringList labels;
    for (QPushButton *button : selector->findChildren<QPushButton *>())
        labels.append(button->objectName() + u'=' + button->text());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("periode_tout=Tout"), QStringLiteral("periode_jour=Aujourd'hui"),
                                   QStringLiteral("periode_semaine=7 jours"), QStringLiteral("periode_mois=Ce mois"),
                                   QStringLiteral("periode_annee=Cette année"),
                                   QStringLiteral("periode_choisie=Dates choisies")}));
    EXPECT_TRUE(chip("tout")->isChecked());

    QTest::mouseClick(chip("mois"), Qt::LeftButton);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.last(), (Period{QStringLiteral("mois"), std::nullopt, std::nullopt}));
    EXPECT_TRUE(chip("mois")->isChecked());
    EXPECT_FALSE(chip("tout")->isChecked());
    // Clicking the chip already chosen leaves it chosen.
    QTest::mouseClick(chip("mois"), Qt::LeftButton);
    EXPECT_TRUE(chip("mois")->isChecked());
}

TEST_F(PeriodSelectorTest, RangePickerPresetLimitsCancelAndPick)
{
    QTest::mouseClick(chip("choisie"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return picker() != nullptr; }));
    DateRangeDialog *dialog = picker();
    EXPECT_EQ(dialog->first(), QDate(2026, 12, 1)); // first day of the month to today
    EXPECT_EQ(dialog->last(), QDate(2026, 12, 16));
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2100, 1, 1));
    EXPECT_FALSE(chip("choisie")->isChecked());
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([this] { return picker() == nullptr; }));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(chip("tout")->isChecked());

    QTest::mouseClick(chip("choisie"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return picker() != nullptr; }));
    dialog = picker();
    dialog->pick(QDate(2026, 11, 20));
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("periode_valider"))->isEnabled());
    dialog->pick(QDate(2026, 11, 3)); // the second day may come first
    EXPECT_EQ(dialog->first(), QDate(2026, 11, 3));
    EXPECT_EQ(dialog->last(), QDate(2026, 11, 20));
    dialog->pick(QDate(1999, 12, 31)); // outside the limits: ignored
    EXPECT_EQ(dialog->first(), QDate(2026, 11, 3));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("periode_valider")), Qt::LeftButton);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.last(), (Period{QStringLiteral("choisie"), QDate(2026, 11, 3), QDate(2026, 11, 20)}));
    EXPECT_TRUE(chip("choisie")->isChecked());
    EXPECT_EQ(chip("choisie")->text(), isolateLtr(QStringLiteral("03/11/2026 - 20/11/2026")));

    // Opened again, the picker starts on the chosen range; the chip keeps
    // the range in Arabic too.
    AppState::instance().setCurrentLanguage(QStringLiteral("ar"));
    EXPECT_EQ(chip("choisie")->text(), isolateLtr(QStringLiteral("03/11/2026 - 20/11/2026")));
    QTest::mouseClick(chip("choisie"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return picker() != nullptr; }));
    EXPECT_EQ(picker()->first(), QDate(2026, 11, 3));
    EXPECT_EQ(picker()->last(), QDate(2026, 11, 20));
    picker()->reject();
}

} // namespace
