#pragma once

// The office inventory page: an office picker, then what the chosen office
// holds (code, product, quantity, inventory numbers) and the print of the
// same list with signatures. Reads only. Interface thread.

#include "data/sqlrows.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace inv {

class DataTableCard;
class LoadArea;
class SearchPicker;

class OfficeInventoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit OfficeInventoryPage(QWidget *parent = nullptr);

    // The page inside its frame.
    static QWidget *create();

    bool isLoading() const { return m_loading; }
    const TextRows &offices() const { return m_offices; }
    const TextRows &rows() const { return m_rows; }
    DataTableCard *table() const { return m_table; }
    // Shows the holdings of the office at that position of the list.
    void chooseOffice(int option);

private:
    void loadOffices();
    void showRows();
    void retranslate();

    TextRows m_offices;
    QStringList m_labels;
    std::optional<qint64> m_officeId;
    QString m_officeLabel;
    TextRows m_rows;
    bool m_loading = true;

    SearchPicker *m_picker;
    QWidget *m_chosen;
    QLabel *m_officeCaption;
    QPushButton *m_print;
    LoadArea *m_area;
    DataTableCard *m_table;
};

} // namespace inv
