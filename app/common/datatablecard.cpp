#include "common/datatablecard.h"

#include "core/formatting.h"
#include "core/icons.h"
#include "core/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <numeric>

namespace inv {

namespace {
constexpr int kHeaderHeight = 44;
constexpr int kCellMargin = 16;        // beside a column's measured width
constexpr int kMaxColumnWidth = 420;   // longer texts are shortened
constexpr int kMinNarrowedWidth = 110; // the narrowest a long column is made to fit
constexpr int kMinRowsShown = 3;       // rows in view at the card's smallest
} // namespace

// ActionIconButton ----------------------------------------------------------

ActionIconButton::ActionIconButton(const QString &icon, const QColor &color, const QString &tooltip,
                                   QWidget *parent)
    : QPushButton(parent), m_color(color)
{
    // Painted here rather than by a style sheet: long tables create many of
    // these, and a style sheet per button costs a parse each.
    setIcon(materialIcon(icon, Qt::white));
    setIconSize(QSize(18, 18));
    setFixedSize(32, 32);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ActionIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = underMouse() || isDown() ? m_color.darker(115) : m_color;
    if (!isEnabled())
        fill.setAlpha(110);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QSize size = iconSize();
    icon().paint(&p, QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

// DataTableModel --------------------------------------------------------------

void DataTableModel::setHeaders(const QStringList &headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void DataTableModel::setRows(QList<TableRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_count = int(m_rows.size());
    m_made.clear();
    m_source = nullptr;
    showAll();
    endResetModel();
}

void DataTableModel::setRows(int count, TableRowSource source)
{
    beginResetModel();
    m_rows.clear();
    m_count = qMax(0, count);
    m_made.clear();
    m_source = std::move(source);
    showAll();
    endResetModel();
}

TableRow DataTableModel::row(int index) const
{
    if (!m_source)
        return m_rows.value(index);
    if (index < 0 || index >= m_count)
        return {};
    const auto made = m_made.constFind(index);
    if (made != m_made.cend())
        return made.value();
    // A few screens of rows are kept; reading further (scrolling far, an
    // export) starts again.
    constexpr qsizetype kKeptRows = 2048;
    if (m_made.size() >= kKeptRows)
        m_made.clear();
    return m_made.insert(index, m_source(index)).value();
}

void DataTableModel::showAll()
{
    m_visible.resize(m_count);
    for (int i = 0; i < m_count; ++i)
        m_visible[i] = i;
    m_allVisible = true;
}

void DataTableModel::setVisibleRows(QList<int> rows)
{
    beginResetModel();
    m_visible = std::move(rows);
    m_allVisible = false;
    endResetModel();
}

void DataTableModel::showAllRows()
{
    if (m_allVisible)
        return;
    beginResetModel();
    showAll();
    endResetModel();
}

int DataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int DataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant DataTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const TableRow cells = row(m_visible[index.row()]);
    if (index.column() >= cells.size())
        return {};
    const TableCell &cell = cells[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // A cell's text keeps its direction controls to itself, line by line.
        return isolateData(cell.text);
    case Qt::ToolTipRole:
        // A tool tip that looks like markup would be read as rich text: a
        // stored "<b>x</b>" shows as typed.
        if (Qt::mightBeRichText(cell.text))
            return QStringLiteral("<p style='white-space:pre'>") + cell.text.toHtmlEscaped() + QStringLiteral("</p>");
        return cell.text;
    case Qt::FontRole:
        if (cell.style) {
            QFont f;
            f.setBold(cell.style->bold);
            if (cell.style->pixelSize > 0)
                f.setPixelSize(cell.style->pixelSize);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        if (cell.style && cell.style->color.isValid())
            return cell.style->color;
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers[section].toUpper();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    return {};
}

// HeaderTitles ----------------------------------------------------------------

// The header's own view of the table's model: the titles of the columns
// marked to wrap show on two lines, broken at the space nearest their
// middle. The model itself (read by exports and tests) keeps one line.
class HeaderTitles : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    void setWrapped(QSet<int> sections)
    {
        if (sections == m_wrapped)
            return;
        m_wrapped = std::move(sections);
        if (columnCount() > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant value = QIdentityProxyModel::headerData(section, orientation, role);
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !m_wrapped.contains(section))
            return value;
        return twoLines(value.toString());
    }

    static QString twoLines(QString title)
    {
        qsizetype best = -1;
        for (qsizetype i = 0; i < title.size(); ++i) {
            if (title[i] == u' ' && (best < 0 || qAbs(title.size() - 2 * i) < qAbs(title.size() - 2 * best)))
                best = i;
        }
        if (best >= 0)
            title[best] = u'\n';
        return title;
    }

private:
    QSet<int> m_wrapped;
};

// DataTableCard ---------------------------------------------------------------

DataTableCard::DataTableCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tableau"));
    setProperty("role", QStringLiteral("carte"));
    m_model = new DataTableModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("tableau_vue"));
    m_view->setModel(m_model);
    m_titles = new HeaderTitles(this);
    m_titles->setSourceModel(m_model);
    m_view->horizontalHeader()->setModel(m_titles);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(false);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(48);
    QHeaderView *header = m_view->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(60);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setFixedHeight(kHeaderHeight);
    m_view->setStyleSheet(QStringLiteral(
        // Ticked rows (lists that allow it) stay readable: pale, dark text.
        "QTableView { background: white; border: none; selection-background-color: #DDE3FB;"
        " selection-color: #212529; }"
        "QTableView::item { border-bottom: 1px solid #EEF0F2; padding: 0 7px; }"
        "QHeaderView::section { background: %1; color: #495057; font-weight: bold; border: none;"
        " border-bottom: 1px solid #E3E6EA; padding: 0 10px; }")
                              .arg(theme::kHeaderRow.name()));

    m_empty = new QLabel(m_view->viewport());
    m_empty->setObjectName(QStringLiteral("tableau_vide"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #6C757D; padding: 24px;"));
    m_empty->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);

    m_view->viewport()->installEventFilter(this);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &DataTableCard::refreshRowWidgets);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        clearRowWidgets();
        updateEmptyText();
        refreshRowWidgets();
    });
}

void DataTableCard::setHeaders(const QStringList &headers)
{
    m_model->setHeaders(headers);
}

void DataTableCard::setRows(QList<TableRow> rows)
{
    m_model->setRows(std::move(rows));
    fitColumns();
}

void DataTableCard::setRows(int count, TableRowSource source)
{
    m_model->setRows(count, std::move(source));
    fitColumns();
}

void DataTableCard::setVisibleRows(QList<int> rows)
{
    m_model->setVisibleRows(std::move(rows));
}

void DataTableCard::showAllRows()
{
    m_model->showAllRows();
}

void DataTableCard::setEmptyText(const QString &text)
{
    m_emptyText = text;
    updateEmptyText();
}

void DataTableCard::setActionColumn(int column, std::function<QList<RowAction>(int)> actions)
{
    m_actionColumn = column;
    m_actions = std::move(actions);
    clearRowWidgets();
    refreshRowWidgets();
}

QSize DataTableCard::minimumSizeHint() const
{
    QSize size = QFrame::minimumSizeHint();
    const int rows = m_view->horizontalHeader()->height() + kMinRowsShown * m_view->verticalHeader()->defaultSectionSize();
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    size.setHeight(qMax(size.height(), rows + margins.top() + margins.bottom()));
    return size;
}

QString DataTableCard::cellText(int viewRow, int column) const
{
    return m_model->data(m_model->index(viewRow, column), Qt::DisplayRole).toString();
}

bool DataTableCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        if (m_view->viewport()->width() != m_spreadWidth)
            spreadColumns();
        updateEmptyText();
        refreshRowWidgets();
    }
    return QFrame::eventFilter(watched, event);
}

void DataTableCard::fitColumns()
{
    // Widths from the header and the first rows only (a few screens), so
    // that long lists are measured at once: measuring a cell lays its text
    // out, which costs most in Arabic.
    constexpr int kMeasuredRows = 50;
    QHeaderView *header = m_view->horizontalHeader();
    header->setResizeContentsPrecision(kMeasuredRows);
    m_titles->setWrapped({});
    m_view->resizeColumnsToContents();
    // The action column is as wide as its buttons (or its title). The last
    // section's size is no measure: the header stretches it over the room
    // the others leave, and that room, counted as its width, would be kept
    // from the other columns at the next fit.
    int actionWidth = -1;
    if (m_actionColumn >= 0 && m_actions && m_model->rowCount() > 0) {
        const int buttons = int(m_actions(m_model->sourceRow(0)).size());
        actionWidth = qMax(header->sectionSizeHint(m_actionColumn), buttons * 38 + 20);
        header->resizeSection(m_actionColumn, actionWidth);
    }
    m_naturalWidths.assign(std::size_t(m_model->columnCount()), 0);
    m_wholeWidths.assign(std::size_t(m_model->columnCount()), 0);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const bool last = c == m_model->columnCount() - 1;
        const int width = c == m_actionColumn && actionWidth >= 0
                              ? actionWidth
                              : last ? qMax(static_cast<QAbstractItemView *>(m_view)->sizeHintForColumn(c),
                                            header->sectionSizeHint(c))
                                     : header->sectionSize(c);
        m_wholeWidths[std::size_t(c)] = width + kCellMargin;
        m_naturalWidths[std::size_t(c)] = qMin(m_wholeWidths[std::size_t(c)], kMaxColumnWidth);
    }
    spreadColumns();
}

// The measured widths, made to fit the viewport's width when they can.
void DataTableCard::spreadColumns()
{
    QHeaderView *header = m_view->horizontalHeader();
    const int columns = int(m_naturalWidths.size());
    if (columns != m_model->columnCount())
        return;
    const int available = m_view->viewport()->width();
    m_spreadWidth = available;
    std::vector<int> widths = m_naturalWidths;
    const auto total = [&widths] { return std::accumulate(widths.begin(), widths.end(), 0); };
    // The widest of the measured cells (QTableView hides it, the base view
    // offers it).
    const auto contentWidth = [this](int c) { return static_cast<QAbstractItemView *>(m_view)->sizeHintForColumn(c); };

    // 1. Titles wider than their column's cells on two lines.
    QSet<int> wrapped;
    if (available > 0 && total() > available) {
        for (int c = 0; c < columns; ++c) {
            if (c != m_actionColumn && m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().contains(u' ')
                && contentWidth(c) < header->sectionSizeHint(c))
                wrapped.insert(c);
        }
    }
    m_titles->setWrapped(wrapped);
    for (int c : std::as_const(wrapped)) {
        const int width = qMax(contentWidth(c), header->sectionSizeHint(c)) + kCellMargin;
        widths[std::size_t(c)] = qMin(widths[std::size_t(c)], width);
    }
    header->setFixedHeight(wrapped.isEmpty() ? kHeaderHeight
                                             : qMax(kHeaderHeight, 2 * header->fontMetrics().lineSpacing() + 16));

    // 2. Still too wide: the widest columns narrowed to one width, never
    //    below their title nor the smallest useful width, when that makes
    //    them all fit (a table that scrolls anyway keeps its texts whole).
    //    The action column keeps its buttons.
    if (available > 0 && total() > available) {
        const auto narrowest = [&](int c) {
            return c == m_actionColumn ? widths[std::size_t(c)]
                                       : qMin(widths[std::size_t(c)], qMax(kMinNarrowedWidth, header->sectionSizeHint(c)));
        };
        const auto widthAt = [&](int level) {
            int sum = 0;
            for (int c = 0; c < columns; ++c)
                sum += c == m_actionColumn ? widths[std::size_t(c)] : qMax(narrowest(c), qMin(widths[std::size_t(c)], level));
            return sum;
        };
        const bool fits = widthAt(0) <= available;
        int low = 0;
        int high = fits ? kMaxColumnWidth : 0;
        while (low < high) { // the widest level that fits
            const int level = (low + high + 1) / 2;
            if (widthAt(level) <= available)
                low = level;
            else
                high = level - 1;
        }
        for (int c = 0; fits && c < columns; ++c) {
            if (c != m_actionColumn)
                widths[std::size_t(c)] = qMax(narrowest(c), qMin(widths[std::size_t(c)], low));
        }
    }

    // 3. Room left over: the columns shortened below their cells (the
    //    longest texts, kept at first to the widest a column starts at)
    //    take it up to their whole cells, before the last column stretches
    //    over what remains.
    int room = available - total();
    for (int c = 0; room > 0 && c < columns; ++c) {
        const int more = qMin(room, m_wholeWidths[std::size_t(c)] - widths[std::size_t(c)]);
        if (c != m_actionColumn && !wrapped.contains(c) && more > 0) {
            widths[std::size_t(c)] += more;
            room -= more;
        }
    }
    for (int c = 0; c < columns; ++c)
        header->resizeSection(c, widths[std::size_t(c)]);
}

void DataTableCard::updateEmptyText()
{
    const bool show = m_model->rowCount() == 0 && !m_emptyText.isEmpty();
    m_empty->setText(m_emptyText);
    m_empty->setVisible(show);
    if (show)
        m_empty->setGeometry(0, 0, m_view->viewport()->width(), 80);
}

namespace {
// The view deletes a cell's widget when the cell is dropped or the model is
// reset, but only once control returns to the event loop: its buttons lose
// their element keys at once so that nothing finds a stale one.
void retire(QWidget *cell)
{
    cell->hide();
    for (QWidget *child : cell->findChildren<QWidget *>())
        child->setObjectName(QString());
}
} // namespace

void DataTableCard::clearRowWidgets()
{
    for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it) {
        retire(it.value());
        const QModelIndex index = m_model->index(it.key(), m_actionColumn);
        if (index.isValid() && m_view->indexWidget(index) == it.value())
            m_view->setIndexWidget(index, nullptr);
    }
    m_rowWidgets.clear();
}

void DataTableCard::refreshRowWidgets()
{
    if (m_actionColumn < 0 || !m_actions || m_model->rowCount() == 0)
        return;
    // The rows in view. A viewport not laid out yet (the card still hidden
    // behind the loading indicator) must not count as showing every row:
    // the number of rows that fit its height bounds the range, and the
    // resize that follows completes it.
    const int height = m_view->viewport()->height();
    if (height <= 0)
        return;
    const int first = qMax(0, m_view->rowAt(0));
    const int fitting = height / qMax(1, m_view->verticalHeader()->defaultSectionSize()) + 1;
    int last = m_view->rowAt(height - 1);
    if (last < 0 || last > first + fitting)
        last = qMin(m_model->rowCount() - 1, first + fitting);
    // Drop the buttons of rows scrolled out of view.
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        if (it.key() < first || it.key() > last) {
            retire(it.value());
            m_view->setIndexWidget(m_model->index(it.key(), m_actionColumn), nullptr);
            it = m_rowWidgets.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        if (m_rowWidgets.contains(row))
            continue;
        auto *cell = new QWidget;
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(3, 0, 3, 0); // in line with the header's text
        layout->setSpacing(6);
        for (const RowAction &action : m_actions(m_model->sourceRow(row))) {
            auto *button = new ActionIconButton(action.icon, action.color, action.tooltip, cell);
            button->setObjectName(action.objectName);
            button->setEnabled(action.enabled);
            connect(button, &QPushButton::clicked, this, [trigger = action.trigger] { trigger(); });
            layout->addWidget(button);
        }
        layout->addStretch(1);
        m_view->setIndexWidget(m_model->index(row, m_actionColumn), cell);
        m_rowWidgets.insert(row, cell);
    }
}

} // namespace inv
