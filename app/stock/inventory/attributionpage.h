#pragma once

// The attribution page ("/inventorier"): the lots of durable units that
// still lack numbers, each unit with its proposed number and a serial
// field, the lots already numbered, and the button that gives the numbers.
// Opened for one purchase voucher, one product, or every lot. Proposals
// follow the ticks at once; the numbers written are those the transaction
// reads. Long lists build their unit rows a slice at a time so that the
// page never stalls. Interface thread.

#include "stock/inventory/attribution.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace inv {

class LoadArea;
class PageFrame;

class AttributionPage : public QWidget
{
    Q_OBJECT
public:
    AttributionPage(std::optional<qint64> purchaseId, std::optional<qint64> productId, QWidget *parent = nullptr);

    // The page in its frame, for the route's argument: a map with "achat"
    // and/or "produit" entries (anything else lists every lot).
    static QWidget *create(const QVariant &argument);

    void reload();
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    // Whether every unit row is built (long lists build a slice at a time).
    bool isComplete() const { return m_builtLots == m_lots.size(); }
    const QList<LotChoice> &lots() const { return m_lots; }

    void attribute();

private:
    struct UnitRow
    {
        QLabel *proposal;
        QLineEdit *serial;
    };
    struct LotView
    {
        QCheckBox *check = nullptr;
        QLabel *name = nullptr;
        QLabel *origin = nullptr;
        QLabel *count = nullptr;
        QList<UnitRow> units;
    };
    struct Loaded
    {
        QList<InventoryLot> lots;
        InventoryCounters counters;
    };

    void show(Loaded loaded);
    void buildSlice();
    void buildLot(int index);
    void refreshProposals();
    void retranslate();
    void translateLot(qsizetype index);
    void updateActions();
    void goBack();
    QString originText(const InventoryLot &lot) const;
    QString lotKey(const InventoryLot &lot) const;

    std::optional<qint64> m_purchaseId;
    std::optional<qint64> m_productId;
    bool m_canModify;
    bool m_loading = true;
    bool m_busy = false;
    QList<LotChoice> m_lots;
    QList<InventoryLot> m_complete;
    InventoryCounters m_counters;
    QList<LotView> m_views; // one per lot to number, for the lots built
    qsizetype m_builtLots = 0;
    int m_generation = 0;   // slices of an earlier load stop

    QPointer<PageFrame> m_frame;
    LoadArea *m_area;
    QWidget *m_content;
    QVBoxLayout *m_lotsLayout;
    QLabel *m_help;
    QWidget *m_allDone;
    QLabel *m_allDoneText;
    QLabel *m_completeTitle;
    QVBoxLayout *m_completeLayout;
    QList<std::pair<QLabel *, QLabel *>> m_completeLines; // text, count
    QPushButton *m_back = nullptr;
    QPushButton *m_attribute = nullptr;
};

} // namespace inv
