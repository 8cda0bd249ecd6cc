#pragma once

// The inventory sheet ("/fiche_inventaire"): a product chosen in a search
// picker, its stock history line by line with the running store balance
// and links to the vouchers the user may open, printable as the
// "Fiche d'inventaire". The shown sheet changes only when a sheet is
// loaded (a choice, "Afficher"); editing the picker's text changes
// nothing. Interface thread.

#include "data/sqlrows.h"
#include "documents/documentdata.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace inv {

class DataTableCard;
class LoadArea;
class SearchPicker;

class InventorySheetPage : public QWidget
{
    Q_OBJECT
public:
    // `productId`: the product to show at once, if any.
    explicit InventorySheetPage(std::optional<qint64> productId, QWidget *parent = nullptr);

    static QWidget *create(std::optional<qint64> productId);

    bool isLoading() const { return m_loading; }
    bool isSheetLoading() const { return m_sheetLoading; }
    std::optional<qint64> shownProduct() const { return m_shownId; }
    const QList<ProductMovement> &movements() const { return m_movements; }
    DataTableCard *table() const { return m_table; }
    SearchPicker *picker() const { return m_picker; }

    // Loads the sheet of the chosen product ("Afficher").
    void loadSheet();
    void print();

private:
    void loadProducts();
    void choose(int option);
    void showSheet();
    void retranslate();

    std::optional<qint64> m_initialId;
    TextRows m_products;
    std::optional<int> m_chosen; // index into m_products
    std::optional<qint64> m_shownId;
    QString m_shownName;
    QList<ProductMovement> m_movements;
    bool m_loading = true;
    bool m_sheetLoading = false;

    LoadArea *m_area;
    QLabel *m_productLabel;
    SearchPicker *m_picker;
    QPushButton *m_show;
    QWidget *m_sheet;
    QLabel *m_sheetTitle;
    QPushButton *m_print;
    DataTableCard *m_table;
};

} // namespace inv
