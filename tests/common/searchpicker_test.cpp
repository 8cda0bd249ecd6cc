// The search picker: which options it lists (trimmed, lower-cased search,
// at most 30, list order, all while blank), the keyboard (arrows, Enter,
// Escape), an Enter handler that takes over, a click on a suggestion, and
// fast typing that keeps every character and the focus.

#include "support/typing.h"

#include "common/searchpicker.h"

#include <QApplication>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace inv;

namespace {

class SearchPickerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Codes P-001 … P-100; the names are in reverse order so that list
        // order and alphabetical order differ.
        for (int i = 1; i <= 100; ++i) {
            codes.append(QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')));
            names.append(QStringLiteral("Article %1").arg(101 - i, 3, 10, QLatin1Char('0')));
        }
        open({});
    }

    void open(std::function<bool(const QString &)> onEnter)
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto *layout = new QVBoxLayout(window.get());
        SearchPickerConfig config;
        config.key = QStringLiteral("achat_produit");
        config.hintKey = QStringLiteral("achats_recherche_produit");
        config.optionText = [this](int i) { return PickerOptionText{codes[i] + QStringLiteral("  ") + names[i], {}}; };
        config.matches = [this](int i, const QString &search) {
            searches.append(search);
            return (codes[i] + u' ' + names[i]).toLower().contains(search);
        };
        config.chosenText = [this](int i) { return codes[i] + QStringLiteral(" - ") + names[i]; };
        config.onEnter = std::move(onEnter);
        picker = new SearchPicker(std::move(config), window.get());
        picker->setOptionCount(int(codes.size()));
        QObject::connect(picker, &SearchPicker::optionChosen, picker, [this](int option) { chosen.append(option); });
        layout->addWidget(picker);
        layout->addStretch(1);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        picker->setFocus();
    }

    void type(const QString &text) { invtest::typeInto(picker, text); }

    QStringList codes;
    QStringList names;
    QStringList searches;
    QList<int> chosen;
    std::unique_ptr<QWidget> window;
    SearchPicker *picker = nullptr;
};

QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out.append(i);
    return out;
}

TEST_F(SearchPickerTest, ListsAtMostThirtyMatchesInListOrder)
{
    EXPECT_EQ(picker->objectName(), QStringLiteral("achat_produit"));
    EXPECT_EQ(picker->placeholderText(), QStringLiteral("Rechercher produit (code ou nom)..."));
    EXPECT_EQ(picker->listView()->objectName(), QStringLiteral("achat_produit_suggestions"));

    struct Case
    {
        const char *typed;
        QList<int> expected;
    };
    const Case cases[] = {
        {"   ", range(0, 29)},          // blank: every option, the first 30
        {"article", range(0, 29)},      // 100 match: the first 30
        {"  ARTICLE 01 ", range(81, 90)}, // names 010 … 019, in list order
        {"p-05", range(49, 58)},
        {"p-100 article 001", {99}},
    };
    for (const Case &c : cases) {
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(picker->suggestions(), c.expected) << c.typed;
        EXPECT_TRUE(picker->isListShown()) << c.typed;
        EXPECT_EQ(picker->highlighted(), c.expected.first()) << c.typed;
        EXPECT_EQ(picker->listView()->model()->rowCount(), c.expected.size());
    }
    EXPECT_EQ(searches.last(), QStringLiteral("p-100 article 001"));

    // Nothing matches: the list closes.
    type(QStringLiteral("zzz"));
    EXPECT_TRUE(picker->suggestions().isEmpty());
    EXPECT_FALSE(picker->isListShown());

    // The caller's list changes while the list is open: it is refreshed.
    type(QStringLiteral("p-09"));
    ASSERT_EQ(picker->suggestions(), range(89, 98));
    picker->setOptionCount(95);
    EXPECT_EQ(picker->suggestions(), range(89, 94));
}

TEST_F(SearchPickerTest, ArrowsEnterAndEscape)
{
    type(QStringLiteral("article 01"));
    ASSERT_TRUE(picker->isListShown());
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->highlighted(), 82);
    QTest::keyClick(picker, Qt::Key_Up);
    QTest::keyClick(picker, Qt::Key_Up); // stays on the first
    EXPECT_EQ(picker->highlighted(), 81);
    for (int i = 0; i < 20; ++i) // stays on the last
        QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->highlighted(), 90);

    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int>{90});
    EXPECT_EQ(picker->text(), QStringLiteral("P-091 - Article 010"));
    EXPECT_FALSE(picker->isListShown());

    // Escape closes the list and keeps the text; Enter then chooses nothing.
    type(QStringLiteral("p-02"));
    ASSERT_TRUE(picker->isListShown());
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isListShown());
    EXPECT_EQ(picker->text(), QStringLiteral("p-02"));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int>{90});

    // Down opens it again, on the first match.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_TRUE(picker->isListShown());
    EXPECT_EQ(picker->highlighted(), 19);
    QTest::keyClick(picker, Qt::Key_Enter);
    EXPECT_EQ(chosen, (QList<int>{90, 19}));
    EXPECT_EQ(picker->text(), QStringLiteral("P-020 - Article 081"));
}

TEST_F(SearchPickerTest, EnterHandlerMayTakeOver)
{
    // An exact code takes over; anything else lets the highlighted option
    // be chosen.
    QStringList handled;
    open([this, &handled](const QString &text) {
        const QString code = text.trimmed().toLower();
        for (const QString &c : codes) {
            if (!code.isEmpty() && c.toLower() == code) {
                handled.append(text);
                return true;
            }
        }
        return false;
    });
    type(QStringLiteral(" p-010"));
    ASSERT_EQ(picker->suggestions(), QList<int>{9});
    type(QStringLiteral("p-01 "));
    ASSERT_EQ(picker->highlighted(), 9); // P-010 first, P-011 … below
    QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_EQ(picker->highlighted(), 10);
    // Not a code: the highlighted option is chosen.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int>{10});
    EXPECT_TRUE(handled.isEmpty());

    // An exact code while another option is highlighted: the handler only.
    codes.append(QStringLiteral("P-00"));
    names.append(QStringLiteral("Lot"));
    picker->setOptionCount(int(codes.size()));
    type(QStringLiteral("P-00 "));
    QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_EQ(picker->highlighted(), 1);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(handled, QStringList{QStringLiteral("P-00 ")});
    EXPECT_EQ(chosen, QList<int>{10});
    EXPECT_FALSE(picker->isListShown());
}

TEST_F(SearchPickerTest, ClickOnSuggestionChoosesIt)
{
    type(QStringLiteral("article 05"));
    ASSERT_EQ(picker->suggestions(), range(41, 50));
    QListView *list = picker->listView();
    const QRect third = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(chosen, QList<int>{43});
    EXPECT_EQ(picker->text(), QStringLiteral("P-044 - Article 057"));
    EXPECT_FALSE(picker->isListShown());
    EXPECT_TRUE(picker->hasFocus());
}

TEST_F(SearchPickerTest, FastTypingKeepsEveryCharacterAndTheFocus)
{
    codes.clear();
    names.clear();
    for (int i = 0; i < 20000; ++i) {
        codes.append(QStringLiteral("C%1").arg(i));
        names.append(i % 2 ? QStringLiteral("abc %1").arg(i) : QStringLiteral("xyz %1").arg(i));
    }
    picker->setOptionCount(int(codes.size()));
    picker->setFocus();
    // Keys sent back to back, without a pause for the list to refresh.
    QTest::keyClicks(picker, QStringLiteral("abc"));
    EXPECT_EQ(picker->text(), QStringLiteral("abc"));
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->text(), QStringLiteral("abc"));
    EXPECT_TRUE(picker->isListShown());
    EXPECT_EQ(QApplication::focusWidget(), picker);
    EXPECT_EQ(picker->suggestions().size(), SearchPicker::kMaxSuggestions);
    EXPECT_EQ(picker->suggestions().first(), 1);
    // Keys sent with the list open in between.
    QTest::keyClicks(picker, QStringLiteral(" 19"), Qt::NoModifier, 1);
    EXPECT_EQ(picker->text(), QStringLiteral("abc 19"));
    EXPECT_EQ(picker->suggestions().first(), 19);
    EXPECT_EQ(QApplication::focusWidget(), picker);

    // Leaving the field closes the list.
    auto *other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    other->show();
    other->setFocus();
    EXPECT_FALSE(picker->isListShown());
}

} // namespace
