#pragma once

// The search field with suggestions that every picker of the system uses
// (supplier, product, office): an outlined field with a search icon and,
// under it, the options that match what is typed — at most 30, in the
// order of the caller's list, every option while the text is blank. The
// search text is trimmed and lower-cased before the match rule sees it.
//
// Keyboard first: typing refreshes the list on each key without ever
// taking the focus from the field, Down and Up move the highlight (Down
// also opens a closed list), Enter chooses the highlighted option, Escape
// closes the list. An optional Enter handler runs first and may take over.
// The options are the caller's list, by position; the picker asks for
// their text, match and chosen text through the functions it is given.
// A read-only picker shows its text and offers nothing. Interface thread.

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFrame;
class QListView;

namespace inv {

// What a suggestion shows: its text and, when not empty, a second line in
// small grey text. Both are shown as plain text.
struct PickerOptionText
{
    QString text;
    QString detail;
};

struct SearchPickerConfig
{
    QString key;     // element key of the field; the list is key + "_suggestions"
    QString hintKey; // translation key of the hint shown in the empty field
    std::function<PickerOptionText(int option)> optionText;
    // Whether an option is offered for the trimmed, lower-cased search text.
    std::function<bool(int option, const QString &search)> matches;
    // The text put in the field when the option is chosen.
    std::function<QString(int option)> chosenText;
    // Optional: called with the field's text when Enter is pressed; true
    // when it handled the text, and the highlighted option is then not
    // chosen.
    std::function<bool(const QString &text)> onEnter;
};

class SuggestionModel;

class SearchPicker : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxSuggestions = 30;

    using MatchRule = std::function<bool(int option, const QString &search)>;

    explicit SearchPicker(SearchPickerConfig config, QWidget *parent = nullptr);
    ~SearchPicker() override;

    // The caller's list now holds `count` options (positions 0 to count - 1);
    // an open list is refreshed.
    void setOptionCount(int count);
    int optionCount() const { return m_count; }

    // Replaces the match rule (for one that needs the options loaded).
    void setMatchRule(MatchRule matches);

    // The usual rule: option i is offered when texts[i], lower-cased once
    // here, contains the search text.
    static MatchRule containing(const QStringList &texts);

    // The options listed for the field's current text, in list order.
    const QList<int> &suggestions() const;
    // The highlighted option, if any.
    std::optional<int> highlighted() const;
    bool isListShown() const;
    QListView *listView() const { return m_list; }

    // Opens the list for the current text (stays closed when nothing
    // matches); closes it.
    void showList();
    void hideList();

Q_SIGNALS:
    // An option was chosen (Enter, a click); the field already shows its
    // chosen text.
    void optionChosen(int option);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeList();
    void moveHighlight(int step);
    void choose(int row);
    void retranslate();

    SearchPickerConfig m_config;
    int m_count = 0;
    QFrame *m_popup;
    QListView *m_list;
    SuggestionModel *m_model;
    QPointer<QWidget> m_watchedWindow; // whose moves close the list
};

} // namespace inv
