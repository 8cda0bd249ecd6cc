// The generic form's date field: a stored timestamp shows as its date, the
// clear button sends "", and the date picker (opened without blocking)
// stores the chosen day; the two-line field keeps its line break. A code
// field never holds an invisible mark, a name field keeps what was typed.

#include "support/typing.h"

#include "common/entityformdialog.h"
#include "core/formatting.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Two specs for the dialog tests: one marked as a date, one limited to two lines. The key of a
// spec names its entry in the form values, and its edit widget is found under "champ_" followed by
// that key.
FormFields fields()
{
    FormFieldSpec date;
    date.key = QStringLiteral("date_peremption");
    date.labelKey = QStringLiteral("col_date");
    date.isDate = true;
    FormFieldSpec address;
    address.key = QStringLiteral("adresse");
    address.labelKey = QStringLiteral("col_adresse");
    address.maxLines = 2;
    return {date, address};
}

TEST(EntityFormDialogDates, StoredTimestampClearAndPick)
{
    // The submit callback does nothing, since the test reads the form through values() and never
    // saves. The starting values are a timestamp with a time part and an address with spaces at
    // both ends.
    EntityFormDialog dialog(QStringLiteral("Modifier"), fields(),
                            {{QStringLiteral("date_peremption"), QStringLiteral("2026-03-05 10:20:00")},
                             {QStringLiteral("adresse"), QStringLiteral(" 12 rue\nOran ")}},
                            [](const FormValues &, std::function<void(const ActionResult &)>) {});
    dialog.show();
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("champ_date_peremption"));
    ASSERT_NE(field, nullptr);
    // What is shown and what is sent differ: the text is day first and passed through isolateLtr,
    // while values() gives the ISO day with the time 10:20:00 dropped.
    EXPECT_EQ(field->text(), isolateLtr(QStringLiteral("05/03/2026")));
    EXPECT_EQ(dialog.values().value(QStringLiteral("date_peremption")), QStringLiteral("2026-03-05"));
    // Trimming takes the outer spaces off but leaves the line break inside.
    EXPECT_EQ(dialog.values().value(QStringLiteral("adresse")), QStringLiteral("12 rue\nOran"));

    QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("champ_date_peremption_bouton")), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(dialog.values().value(QStringLiteral("date_peremption")), QString());

    QTest::mouseClick(field, Qt::LeftButton);
    QDialog *picker = nullptr;
    // The click returns before the picker is known to be on screen, so the wait runs the event
    // loop until it is found and visible. The lambda leaves the dialog in picker for the lines
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        picker = dialog.findChild<QDialog *>(QStringLiteral("selecteur_date"));
        return picker && picker->isVisible();
    }));
    auto *calendar = picker->findChild<QCalendarWidget *>();
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2027, 1, 31));
    // The day is taken over through the confirm button. With 31 January, a swap of day and month
    // could not go unnoticed in either format.
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("date_valider")), Qt::LeftButton);
    EXPECT_EQ(dialog.values().value(QStringLiteral("date_peremption")), QStringLiteral("2027-01-31"));
    EXPECT_EQ(field->text(), isolateLtr(QStringLiteral("31/01/2027")));
}

TEST(EntityFormDialogCodes, InvisibleMarksNeverEnterACode)
{
    FormFieldSpec code;
    code.key = QStringLiteral("code");
    code.labelKey = QStringLiteral("col_code");
    // The name field below keeps the default input kind; the two fields differ in their cleaning
    // because of this setting.
    code.inputKind = InputKind::Code;
    FormFieldSpec name;
    name.key = QStringLiteral("nom");
    name.labelKey = QStringLiteral("col_nom");
    // The starting code has a zero width space between its letters, so values given to the
    // constructor are checked as well as typed ones.
    EntityFormDialog dialog(QStringLiteral("Ajouter"), {code, name},
                            {{QStringLiteral("code"), QStringLiteral("A\u200bB")}},
                            [](const FormValues &, std::function<void(const ActionResult &)>) {});
    dialog.show();
    auto *codeField = dialog.findChild<QLineEdit *>(QStringLiteral("champ_code"));
    auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("champ_nom"));
    ASSERT_TRUE(codeField && nameField);
    EXPECT_EQ(codeField->text(), QStringLiteral("AB")); // as it was stored by an older version

    invtest::typeInto(codeField, QStringLiteral("Z\u200bW"));
    EXPECT_EQ(codeField->text(), QStringLiteral("ZW"));
    codeField->insert(QStringLiteral("\u2066-1\u2069\u200e")); // pasted
    EXPECT_EQ(codeField->text(), QStringLiteral("ZW-1"));
    // Four is the length of "ZW-1": the three dropped marks must not count in the cursor position.
    EXPECT_EQ(codeField->cursorPosition(), 4);
    codeField->setCursorPosition(1);
    codeField->insert(QStringLiteral("\ufeffX"));
    EXPECT_EQ(codeField->text(), QStringLiteral("ZXW-1"));
    // Inserted after the Z, the X leaves the cursor at 2. Counting the dropped mark would give 3,
    // and rewriting the whole text would send the cursor to the end, at 5.
    EXPECT_EQ(codeField->cursorPosition(), 2);

    // A name keeps its joiners (Persian, Arabic ligatures).
    invtest::typeInto(nameField, QStringLiteral("A\u200cB"));
    EXPECT_EQ(dialog.values().value(QStringLiteral("nom")), QStringLiteral("A\u200cB"));
    EXPECT_EQ(dialog.values().value(QStringLiteral("code")), QStringLiteral("ZXW-1"));
}

} // namespace
