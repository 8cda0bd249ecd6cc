#pragma once

// The purchase history: the period chips, the search by number or
// supplier, the count and total of the vouchers kept, and the table of
// vouchers with their detail button and inventory state. The first screen
// of vouchers is shown while the whole period is read. Interface thread.

#include "core/formatting.h"
#include "data/sqlrows.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace inv {

class DataTableCard;
class LoadArea;
class PeriodSelector;
struct RowAction;

// The number of vouchers read first, before the whole period.
inline constexpr int kPurchaseHistoryFirstScreen = 60;

// Colours of the inventory state of a voucher.
inline const QColor kToInventoryColor{0xFD, 0x7E, 0x14};
inline const QColor kInventoriedColor{0x0D, 0xCA, 0xF0};

// Whether the user may create and edit purchase vouchers (the editor's
// route and its modify right).
bool mayEditPurchases();

class PurchaseHistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit PurchaseHistoryPage(QWidget *parent = nullptr);

    // The page in its frame, with the "new voucher" button when allowed.
    static QWidget *create();

    // True until the whole period is read.
    bool isLoading() const { return m_loading; }
    const TextRows &rows() const { return m_rows; }
    DataTableCard *table() const { return m_table; }
    QString summary() const;

private:
    void reload();
    void showRows();
    void applyFilter();
    void retranslate();
    QList<RowAction> actionsFor(int row) const;

    Period m_period;
    TextRows m_rows;
    QList<int> m_kept;
    bool m_loading = true;

    PeriodSelector *m_periods;
    QLineEdit *m_search;
    QLabel *m_summary;
    DataTableCard *m_table;
    LoadArea *m_area;
};

} // namespace inv
