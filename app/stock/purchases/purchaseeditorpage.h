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

#include "stock/purchases/purchases.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace inv {

class DataTableCard;
class LoadArea;
class SearchPicker;

class PurchaseEditorPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideWindow = 1100;

    explicit PurchaseEditorPage(std::optional<qint64> voucherId, QWidget *parent = nullptr);
    ~PurchaseEditorPage() override;

    // The editor in its frame: page key "bon_achat" for a new voucher,
    // "historique_achat" when editing.
    static QWidget *create(std::optional<qint64> voucherId);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isWide() const { return m_wide; }
    bool hasUnsavedLines() const { return m_linesChanged; }
    const QList<PurchaseEntry> &entries() const { return m_entries; }
    const QDateTime &voucherDate() const { return m_date; }
    const QString &entryExpiry() const { return m_entryExpiry; }
    DataTableCard *linesTable() const { return m_table; }

    // The line of the entry fields ("ajouter", Enter in the quantity).
    void addFromEntry();
    // Enter in the product picker: one unit of the product whose code is
    // exactly the text, at its last price; false when no code matches.
    bool addByExactCode(const QString &text);
    void removeLine(int row);
    void save();

    // The date picks, answered as the dialogs do (tests go through them).
    void pickVoucherDate();
    void pickEntryExpiry();
    void pickLineExpiry(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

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
    void showDate();
    void showEntryExpiry();
    void setBusy(bool busy);
    void markChanged();
    void askBeforeLeaving(std::function<void()> leave);
    void updateLayout();
    void retranslate();

    std::optional<qint64> m_voucherId;
    bool m_canModify;
    bool m_loading = true;
    bool m_busy = false;
    bool m_wide = false;
    bool m_linesChanged = false;
    QDateTime m_date;
    TextRows m_suppliers;
    TextRows m_products;
    std::optional<int> m_selected; // index into m_products
    // The supplier chosen in the list or loaded with the voucher, by id:
    // suppliers may share a name. Typing in the field drops it.
    std::optional<qint64> m_supplierId;
    QString m_entryExpiry;
    QList<PurchaseEntry> m_entries;

    LoadArea *m_area;
    QList<QBoxLayout *> m_groups; // side by side or stacked
    QList<std::pair<QLabel *, QString>> m_labels; // and their keys
    QLabel *m_section;
    QLineEdit *m_number;
    QLineEdit *m_dateField;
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
    QPushButton *m_validate;
    QPushButton *m_cancel = nullptr;
};

} // namespace inv
