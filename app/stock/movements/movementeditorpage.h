#pragma once

// The movement voucher editor ("/bon_decharge", "/bon_retour",
// "/bon_reforme"): one screen for the three kinds, driven by the kind's
// row. It proposes the number, collects the header (office, or the
// write-off's motif, PV number and observations) and the product lines,
// and saves everything in one transaction (stock/movements/movements.h);
// on success it is replaced by the voucher's detail page. Nothing is
// written before "Valider". Opened without the right to modify, it says so
// at its top and its inputs are read-only. Interface thread.

#include "common/vouchereditor.h"
#include "stock/movements/movements.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace inv {

class DataTableCard;
class SearchPicker;

class MovementEditorPage : public VoucherEditor
{
    Q_OBJECT
public:
    // `argument`, when it is a map, opens a write-off with one line from the
    // store: {"produit": product id, "quantite": quantity, "lot": purchase
    // line id or none} (the expiry alerts' "Réformer").
    MovementEditorPage(const MovementKind &kind, const QVariant &argument, QWidget *parent = nullptr);

    // The editor in its frame, titled "menu_" + the kind's voucher page.
    static QWidget *create(const MovementKind &kind, const QVariant &argument);

    // One line of the table: the line as it will be saved, the quantity
    // available when it was added and the quantity as typed.
    struct LineRow
    {
        MovementLine line;
        double available = 0;
        QString quantityText;
    };

    const MovementKind &kind() const { return m_kind; }
    const QList<MovementProduct> &products() const { return m_products; }
    const QList<LineRow> &lineRows() const { return m_rows; }
    std::optional<qint64> provenance() const { return m_provenance; }
    QString motif() const;

    // Adds a line (button, Enter, exact code): the product of that index in
    // the list (the selected one when none) with `quantity` (the quantity
    // field when none).
    void addLine(std::optional<int> product = std::nullopt, std::optional<double> quantity = std::nullopt);
    void save() override;

protected:
    bool hasUnsavedWork() const override { return !m_rows.isEmpty(); }

private:
    struct Loaded;
    void load();
    void loaded(Loaded read);
    void buildForm();
    void reloadProducts();
    void setProducts(QList<MovementProduct> products);
    void chooseOffice(int option);
    void chooseProvenance(int index);
    void chooseProduct(int option);
    void reloadLots();
    bool addExactCode(const QString &text);
    void removeLine(int row);
    void refreshLines();
    void retranslate();
    QString provenanceText(const MovementLine &line) const;
    QString officeText(qint64 officeId) const;
    bool isWriteOff() const;
    bool isReturn() const;

    const MovementKind &m_kind;
    QVariant m_argument;
    TextRows m_offices;
    std::optional<int> m_chosenOffice; // index in m_offices
    std::optional<qint64> m_provenance; // write-offs: none = the store
    QList<MovementProduct> m_products;
    QHash<qint64, StockLot> m_nearest; // hand-overs only
    std::optional<int> m_selected;     // index in m_products
    QList<StockLot> m_lots;            // of the selected product, write-offs from the store
    std::optional<qint64> m_pendingLot;
    QList<LineRow> m_rows;
    int m_productsRequest = 0; // the latest product list asked for
    int m_lotsRequest = 0;

    QPointer<QWidget> m_frame;
    QWidget *m_form = nullptr;
    QLineEdit *m_number = nullptr;
    SearchPicker *m_office = nullptr;
    QComboBox *m_writeOffMotif = nullptr;
    QLineEdit *m_returnMotif = nullptr;
    QLineEdit *m_pv = nullptr;
    QLineEdit *m_observations = nullptr;
    QComboBox *m_provenanceBox = nullptr;
    SearchPicker *m_product = nullptr;
    QComboBox *m_lot = nullptr;
    QWidget *m_lotField = nullptr;
    QLineEdit *m_quantity = nullptr;
    QPushButton *m_add = nullptr;
    DataTableCard *m_table = nullptr;
    QList<QLineEdit *> m_quantityEdits;
};

} // namespace inv
