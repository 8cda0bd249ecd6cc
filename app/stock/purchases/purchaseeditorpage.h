#pragma once

// The purchase voucher editor ("/bon_achat"): a new voucher, or the voucher
// whose id the route names. Header (number, date, supplier), the entry of
// a line (product with its balance and last price, price, quantity,
// expiry), the lines with their editable price and quantity, sub-totals
// and total, and the save, which goes on to the voucher's detail. Fields
// stand side by side in a window from 1100 logical pixels, stacked below.
// Leaving with lines changed and not saved asks first. Opened without the
// right to modify, it says so at its top and its inputs are read-only.
// Interface thread.

#include "common/vouchereditor.h"
#include "stock/purchases/purchases.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace inv {

class DataTableCard;
class SearchPicker;

class PurchaseEditorPage : public VoucherEditor
{
    Q_OBJECT
public:
    explicit PurchaseEditorPage(std::optional<qint64> voucherId, QWidget *parent = nullptr);
    ~PurchaseEditorPage() override;

    // The editor in its frame: page key "bon_achat" for a new voucher,
    // "historique_achat" when editing.
    static QWidget *create(std::optional<qint64> voucherId);

    bool hasUnsavedLines() const { return m_linesChanged; }
    const QList<PurchaseEntry> &entries() const { return m_entries; }
    const QString &entryExpiry() const { return m_entryExpiry; }
    DataTableCard *linesTable() const { return m_table; }

    // The line of the entry fields ("ajouter", Enter in the quantity).
    void addFromEntry();
    // Enter in the product picker: one unit of the product whose code is
    // exactly the text, at its last price; false when no code matches.
    bool addByExactCode(const QString &text);
    void removeLine(int row);
    void save() override;

    // The expiry picks, answered as the dialogs do (tests go through them).
    void pickEntryExpiry();
    void pickLineExpiry(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool hasUnsavedWork() const override { return m_linesChanged; }

private:
    void load();
    void showLoaded(PurchaseEditorData loaded);
    void setProductOptions();
    void setSupplierOptions();
    void productChosen(int option);
    void addLine(int product, double quantity, double price, const QString &expiry);
    void resetEntry();
    void showLines();
    void retireLineWidgets();
    QWidget *lineProductCell(const PurchaseEntry &entry) const;
    QWidget *lineNumberField(int row, bool price);
    QWidget *lineExpiryCell(int row);
    void lineFieldEdited(int row, bool price, const QString &text);
    void showTotals();
    void showEntryExpiry();
    void markChanged();
    void retranslate();

    std::optional<qint64> m_voucherId;
    bool m_linesChanged = false;
    TextRows m_suppliers;
    TextRows m_products;
    std::optional<int> m_selected; // index into m_products
    // The supplier chosen in the list or loaded with the voucher, by id:
    // suppliers may share a name. Typing in the field drops it.
    std::optional<qint64> m_supplierId;
    QString m_entryExpiry;
    QList<PurchaseEntry> m_entries;

    QLabel *m_section;
    QLineEdit *m_number;
    SearchPicker *m_supplier;
    SearchPicker *m_product;
    QLineEdit *m_price;
    QLineEdit *m_quantity;
    QLineEdit *m_expiryField;
    QToolButton *m_expiryButton;
    QPushButton *m_add;
    DataTableCard *m_table;
    QList<QWidget *> m_lineWidgets;
    QList<QLabel *> m_subtotals; // by row
    QLabel *m_total = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace inv
