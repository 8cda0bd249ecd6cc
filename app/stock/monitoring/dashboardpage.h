#pragma once

// The dashboard: the welcome line, the tiles of the pages the user may see
// (each opening its page), and the last operations (each opening its
// voucher's detail on top of the dashboard). Loads once when opened; the
// retry button loads again after a failure. Interface thread.

#include "stock/monitoring/dashboard.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace inv {

class DataTableCard;
class FlowLayout;
class LoadArea;

class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardPage(QWidget *parent = nullptr);

    // The page inside its frame.
    static QWidget *create();

    void reload();
    bool isLoading() const { return m_loading; }
    const DashboardData &data() const { return m_data; }
    DataTableCard *table() const { return m_table; }

private:
    void showData();
    void retranslate();
    void openOperation(int row);

    DashboardData m_data;
    bool m_loading = true;
    bool m_loaded = false;

    LoadArea *m_area;
    QLabel *m_welcome;
    QWidget *m_noRight;
    QLabel *m_noRightText;
    QWidget *m_tiles;
    FlowLayout *m_tileLayout;
    QLabel *m_recentTitle;
    DataTableCard *m_table;
};

} // namespace inv
