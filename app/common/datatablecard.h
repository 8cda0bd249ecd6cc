#pragma once

// The table card every list of the system uses: a white card holding a
// model/view table with upper-case headers on a light grey row, the empty
// text under the header when there is no row, horizontal scrolling when the
// table is wider than the space, and row buttons created only for the rows
// in view (so that thousands of rows load and filter at once while every
// button stays a real widget with its element key). Long lists may give
// their rows as a source: a row's cells are then made when the row is first
// shown or read. Columns take the width of their title and first rows;
// when they do not all fit, titles wider than their cells go on two lines,
// then the widest columns are narrowed alike (their cells shortened with
// "…", the whole text in the tool tip) before the table scrolls sideways.
// Interface thread.

#include <QAbstractTableModel>
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QTableView;
class QIdentityProxyModel;

namespace inv {

// An emphasised text style of a cell.
struct CellStyle
{
    bool bold = false;
    int pixelSize = 0; // 0 keeps the table's size
    QColor color;
};

struct TableCell
{
    QString text;
    std::optional<CellStyle> style;
};

using TableRow = QList<TableCell>;

// Makes the cells of a row (an index into the rows given).
using TableRowSource = std::function<TableRow(int row)>;

// A row button: icon on a coloured rounded square with a tooltip.
struct RowAction
{
    QString objectName; // element key, e.g. "modifier_12"
    QString icon;       // Material icon name
    QColor color;
    QString tooltip;
    std::function<void()> trigger;
    bool enabled = true; // false while the work it started is running
};

// The small row button of action columns: a white 18-pixel icon in a
// coloured rounded square.
class ActionIconButton : public QPushButton
{
    Q_OBJECT
public:
    ActionIconButton(const QString &icon, const QColor &color, const QString &tooltip,
                     QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

class DataTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHeaders(const QStringList &headers);
    void setRows(QList<TableRow> rows);
    // `count` rows whose cells `source` makes when each is first needed.
    void setRows(int count, TableRowSource source);
    // Shows only these rows (indexes into the rows), in this order.
    void setVisibleRows(QList<int> rows);
    void showAllRows();

    int sourceRow(int viewRow) const { return m_visible.value(viewRow, -1); }
    int allRowCount() const { return m_count; }
    // The cells of a row (index into the rows), made now when not yet made.
    TableRow row(int index) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void showAll();

    QStringList m_headers;
    int m_count = 0;
    QList<TableRow> m_rows; // rows given whole
    // Rows from a source: the cells of the rows made lately (those shown or
    // read), not of every row, so that a long list costs nothing per row.
    TableRowSource m_source;
    mutable QHash<int, TableRow> m_made;
    QList<int> m_visible;
    bool m_allVisible = true; // m_visible lists every row in order
};

class HeaderTitles;

class DataTableCard : public QFrame
{
    Q_OBJECT
public:
    explicit DataTableCard(QWidget *parent = nullptr);

    void setHeaders(const QStringList &headers);
    void setRows(QList<TableRow> rows);
    void setRows(int count, TableRowSource source);
    void setVisibleRows(QList<int> rows);
    void showAllRows();
    void setEmptyText(const QString &text);
    // The column holding row buttons (-1: none) and the buttons of a row
    // (index into the rows given to setRows).
    void setActionColumn(int column, std::function<QList<RowAction>(int row)> actions);

    int actionColumn() const { return m_actionColumn; }
    QTableView *view() const { return m_view; }
    DataTableModel *model() const { return m_model; }
    int visibleRowCount() const { return m_model->rowCount(); }
    // The text of a cell as shown (view row, column): for tests and automation.
    QString cellText(int viewRow, int column) const;

    // High enough for the header and a few rows: on a page that scrolls, a
    // tall card above keeps the table readable rather than squeezing it.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshRowWidgets();
    void clearRowWidgets();
    void updateEmptyText();
    void fitColumns();
    void spreadColumns();

    QTableView *m_view;
    DataTableModel *m_model;
    HeaderTitles *m_titles; // what the header shows of the model
    std::vector<int> m_naturalWidths; // measured by fitColumns, at most the widest a column starts at
    std::vector<int> m_wholeWidths;   // measured by fitColumns: title and cells whole
    int m_spreadWidth = -1;           // the viewport width last spread over
    QLabel *m_empty;
    QString m_emptyText;
    int m_actionColumn = -1;
    std::function<QList<RowAction>(int)> m_actions;
    QHash<int, QWidget *> m_rowWidgets; // view row -> its buttons
};

} // namespace inv
