#pragma once

// The history of one movement kind ("/historique_" + kind): the period
// chips, the search over number and detail, the count of vouchers shown
// and the table with the inventory chip and the details button. A long
// history shows its latest vouchers first and completes the list when the
// whole period has been read. Interface thread.

#include "core/formatting.h"
#include "stock/movements/movementhistory.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace inv {

class BusyIndicator;
class DataTableCard;
class LoadArea;
class PeriodSelector;

class MovementHistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit MovementHistoryPage(const MovementKind &kind, QWidget *parent = nullptr);

    // The page in its frame, with the new-voucher button when the user may
    // modify the kind's editor page.
    static QWidget *create(const MovementKind &kind);

    // The number of vouchers read first, before the whole period.
    static constexpr int kFirstScreen = 60;

    void reload();
    void setPeriod(const Period &period);
    bool isLoading() const { return m_loading; }
    // Whether every voucher of the period has been read.
    bool isComplete() const { return m_complete; }
    const QList<MovementHistoryRow> &rows() const { return m_rows; }
    DataTableCard *table() const { return m_table; }

private:
    void receive(const QList<MovementHistoryRow> &rows, bool whole);
    void showRows();
    void applyFilter();
    void retranslate();

    const MovementKind &m_kind;
    Period m_period;
    QList<MovementHistoryRow> m_rows;
    QStringList m_searchTexts; // made at the first search after the rows change
    int m_generation = 0;      // answers of an earlier reading are dropped
    bool m_loading = true;
    bool m_complete = false;
    bool m_shown = false;      // rows are shown

    LoadArea *m_area;
    PeriodSelector *m_periods;
    QLineEdit *m_search;
    QLabel *m_count;
    BusyIndicator *m_more;
    DataTableCard *m_table;
    QPushButton *m_add = nullptr;
};

} // namespace inv
