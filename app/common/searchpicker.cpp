/*
 * A line edit that offers matching options in a separate popup window while the keyboard focus
 * stays in the field. Typing, a click, focus by Tab or the Down key lead to showList, which
 * rebuilds the suggestions, places the popup and shows it. A row in the list and an option of the
 * caller are different numbers: the model holds the options that matched, and choose turns a row
 * back into its option before emitting optionChosen. The popup is closed by the field's own focus
 * and hide events and by a filter on the window around it.
 */
#include "common/searchpicker.h"

#include "core/appstate.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace inv {

// The options of the list on show: positions in the caller's list, whose
// texts the picker's function gives.
class SuggestionModel : public QAbstractListModel
{
public:
    static constexpr int DetailRole = Qt::UserRole + 1;

    SuggestionModel(const std::function<PickerOptionText(int)> &optionText, QObject *parent)
        : QAbstractListModel(parent), m_optionText(optionText)
    {
    }

    void setOptions(QList<int> options)
    {
        // The reset makes the attached view forget its current row, which is why refresh
        // highlights one again afterwards.
        beginResetModel();
        m_options = std::move(options);
        endResetModel();
    }
    const QList<int> &options() const { return m_options; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list: rows exist only under the invalid root index, and an item has no children.
        return parent.isValid() ? 0 : int(m_options.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_options.size())
            return {};
        if (role != Qt::DisplayRole && role != DetailRole)
            return {};
        // Asked for on each call and not stored, so the text function should stay cheap: painting
        // and measuring both come through here.
        const PickerOptionText option = m_optionText(m_options[index.row()]);
        return role == Qt::DisplayRole ? option.text : option.detail;
    }

private:
    // Refers to the function in the picker's config instead of copying it, so that function must
    // exist whenever the view asks for data.
    const std::function<PickerOptionText(int)> &m_optionText;
    QList<int> m_options;
};

namespace {

constexpr int kVisibleRows = 8;
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 6;

// A suggestion on one line, or on two when it has a detail: the text
// (medium weight when a detail follows), the detail small and grey.
class SuggestionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with a shared painter, so font and pen are put back at the end.
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, QColor(102, 126, 234, 36));
        const QString text = index.data(Qt::DisplayRole).toString();
        const QString detail = index.data(SuggestionModel::DetailRole).toString();
        const QRect area = option.rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
        // Left becomes right in a right-to-left layout.
        const Qt::Alignment align = QStyle::visualAlignment(option.direction, Qt::AlignLeft) | Qt::AlignTop;
        const QFont main = mainFont(option.font, !detail.isEmpty());
        const QFontMetrics mainMetrics(main);
        painter->setFont(main);
        painter->setPen(theme::kText);
        painter->drawText(area, int(align), mainMetrics.elidedText(text, Qt::ElideRight, area.width()));
        if (!detail.isEmpty()) {
            const QFont small = detailFont(option.font);
            const QFontMetrics smallMetrics(small);
            painter->setFont(small);
            painter->setPen(theme::kMuted);
            // The detail starts 2 pixels under the first line; sizeHint adds the same gap, and the
            // two must change together.
            painter->drawText(area.adjusted(0, mainMetrics.height() + 2, 0, 0), int(align),
                              smallMetrics.elidedText(detail, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool twoLines = !index.data(SuggestionModel::DetailRole).toString().isEmpty();
        int height = QFontMetrics(mainFont(option.font, twoLines)).height() + 2 * kPaddingY;
        if (twoLines)
            height += 2 + QFontMetrics(detailFont(option.font)).height();
        return {option.rect.width(), height};
    }

private:
    static QFont mainFont(QFont font, bool twoLines)
    {
        if (twoLines)
            font.setWeight(QFont::Medium);
        return font;
    }
    static QFont detailFont(QFont font)
    {
        font.setPointSizeF(font.pointSizeF() * 0.85);
        return font;
    }
};

} // namespace

SearchPicker::SearchPicker(SearchPickerConfig config, QWidget *parent)
    : QLineEdit(parent), m_config(std::move(config))
{
    setObjectName(m_config.key);
    addAction(materialIcon(QStringLiteral("search"), theme::kMuted), QLineEdit::LeadingPosition);

    // The list sits in a window of its own that never takes the focus: the
    // keys stay with the field, which moves the highlight itself.
    m_popup = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    // A separate window does not take over its parent's font and palette unless this is set.
    m_popup->setAttribute(Qt::WA_WindowPropagation);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setObjectName(QStringLiteral("liste_suggestions"));
    m_popup->setStyleSheet(QStringLiteral("QFrame#liste_suggestions { background: white; border: 1px solid #CED4DA; }"
                                          "QListView { border: none; background: white; }"));
    m_list = new QListView(m_popup);
    m_list->setObjectName(m_config.key + QStringLiteral("_suggestions"));
    m_list->setFocusPolicy(Qt::NoFocus);
    // The view takes one row's height for all of them, as placeList does with row 0.
    m_list->setUniformItemSizes(true);
    // Without tracking, the entered signal would need a pressed button; with it, the highlight
    // follows the mouse.
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new SuggestionDelegate(m_list));
    m_model = new SuggestionModel(m_config.optionText, this);
    m_list->setModel(m_model);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    connect(m_list, &QListView::entered, m_list, &QListView::setCurrentIndex);
    // textEdited reports only the user's edits, so the setText in choose does not open the list
    // again.
    connect(this, &QLineEdit::textEdited, this, &SearchPicker::showList);
    connect(&AppState::instance(), &AppState::languageChanged, this, &SearchPicker::retranslate);
    retranslate();
}

SearchPicker::~SearchPicker() = default;

void SearchPicker::retranslate()
{
    setPlaceholderText(inv::tr(m_config.hintKey));
}

void SearchPicker::setOptionCount(int count)
{
    // While the list is closed only the count changes; suggestions() keeps its earlier result
    // until the list is next asked for.
    m_count = count;
    if (isListShown())
        showList();
}

void SearchPicker::setMatchRule(MatchRule matches)
{
    m_config.matches = std::move(matches);
    if (isListShown())
        showList();
}

SearchPicker::MatchRule SearchPicker::containing(const QStringList &texts)
{
    QStringList lowered;
    lowered.reserve(texts.size());
    for (const QString &text : texts)
        lowered.append(text.toLower());
    // The rule owns its lowered copy of the texts and can outlive the caller's list. The bounds
    // test lets the option count exceed the number of texts: the extra options simply never match.
    // The search text must arrive lower-cased.
    return [lowered](int option, const QString &search) {
        return option >= 0 && option < lowered.size() && lowered[option].contains(search);
    };
}

const QList<int> &SearchPicker::suggestions() const
{
    return m_model->options();
}

std::optional<int> SearchPicker::highlighted() const
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid() || current.row() >= suggestions().size())
        return std::nullopt;
    return suggestions()[current.row()];
}

bool SearchPicker::isListShown() const
{
    return m_popup->isVisible();
}

void SearchPicker::refresh()
{
    const QString search = text().trimmed().toLower();
    QList<int> found;
    found.reserve(kMaxSuggestions);
    // Blank text accepts options without asking the rule, and the scan stops at the limit: with
    // 100 options and a blank field, 0 to 29 are listed. Without a rule, any other text finds
    // nothing.
    for (int option = 0; option < m_count && found.size() < kMaxSuggestions; ++option) {
        if (search.isEmpty() || (m_config.matches && m_config.matches(option, search)))
            found.append(option);
    }
    m_model->setOptions(std::move(found));
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
}

void SearchPicker::showList()
{
    // Comes first because the test below depends on the new suggestions; an open list closes as
    // soon as the typed text matches nothing.
    refresh();
    // A read-only picker shows its choice and offers nothing.
    if (isReadOnly() || suggestions().isEmpty() || !isVisible()) {
        hideList();
        return;
    }
    // Closed when the window moves, changes size or loses the focus.
    if (window() != m_watchedWindow) {
        // The field may have been moved into another window since the last opening, so the filter
        // moves along with it. The guarded pointer is null if the old window is gone.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    placeList();
    m_popup->show();
}

void SearchPicker::hideList()
{
    m_popup->hide();
}

void SearchPicker::placeList()
{
    m_popup->setLayoutDirection(layoutDirection());
    // Style settings can change frame widths and row heights, so they are applied before anything
    // is measured.
    m_popup->ensurePolished();
    m_list->ensurePolished();
    const int rows = std::min(int(suggestions().size()), kVisibleRows);
    const int borders = 2 * (m_popup->frameWidth() + m_list->frameWidth());
    // With rows 28 high and borders of 2, three suggestions give 86 and twenty give 8 * 28 + 2 =
    // 226, the rest being reached by scrolling.
    const int height = rows * m_list->sizeHintForRow(0) + borders;
    QPoint position = mapToGlobal(QPoint(0, this->height() + 2));
    // Above the field when there is no room below it but room above.
    if (const QScreen *display = screen()) {
        const QRect room = display->availableGeometry();
        const QPoint above = mapToGlobal(QPoint(0, -height - 2));
        // When neither side has enough room, the list stays below the field.
        if (position.y() + height > room.bottom() && above.y() >= room.top())
            position = above;
    }
    m_popup->setGeometry(QRect(position, QSize(width(), height)));
}

void SearchPicker::moveHighlight(int step)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // No current row counts as -1, so one step down lands on row 0. The clamp stops at the ends
    // without wrapping: from row 5 of 10, a step of 8 gives 9.
    const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
    const QModelIndex next = m_model->index(std::clamp(row + step, 0, count - 1));
    m_list->setCurrentIndex(next);
    m_list->scrollTo(next);
}

void SearchPicker::choose(int row)
{
    if (row < 0 || row >= suggestions().size())
        return;
    // Read before the field changes and the signal goes out, since code reacting to either may
    // replace the suggestions.
    const int option = suggestions()[row];
    hideList();
    // Without a chosenText function the field is emptied.
    setText(m_config.chosenText ? m_config.chosenText(option) : QString());
    Q_EMIT optionChosen(option);
}

void SearchPicker::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        // The base class still handles keys such as those for copying.
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        if (isListShown())
            moveHighlight(1);
        else
            showList();
        return;
    case Qt::Key_Up:
        if (isListShown())
            moveHighlight(-1);
        // Up is consumed even with the list closed, and does not open it.
        return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (isListShown()) {
            moveHighlight(event->key() == Qt::Key_PageDown ? kVisibleRows : -kVisibleRows);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The handler comes before the highlight and is asked even when the list is closed. If it
        // declines and nothing is highlighted in an open list, the key goes on to QLineEdit, which
        // can emit returnPressed.
        if (m_config.onEnter && m_config.onEnter(text())) {
            hideList();
            return;
        }
        if (isListShown() && m_list->currentIndex().isValid()) {
            choose(m_list->currentIndex().row());
            return;
        }
        break;
    case Qt::Key_Escape:
        // The first Escape only closes the list; with the list closed the key passes on, so a
        // surrounding dialog can still react to it.
        if (isListShown()) {
            hideList();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchPicker::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (!isListShown())
        showList();
}

void SearchPicker::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Other reasons, such as the window becoming active again, do not open the list; a mouse click
    // is handled in mousePressEvent.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        showList();
}

void SearchPicker::focusOutEvent(QFocusEvent *event)
{
    hideList();
    QLineEdit::focusOutEvent(event);
}

void SearchPicker::hideEvent(QHideEvent *event)
{
    hideList();
    QLineEdit::hideEvent(event);
}

bool SearchPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            hideList();
            break;
        default:
            break;
        }
    }
    // The window's events are only observed here and still reach it.
    return QLineEdit::eventFilter(watched, event);
}

} // namespace inv
