#pragma once

// The detail of one numbered unit: product, label, serial number, origin
// (purchase voucher or initial stock), state badge with its office, the
// button to its purchase voucher, and its movement history with a button
// to each movement voucher. A unit that no longer exists shows
// "err_introuvable" in red. Interface thread.

#include "common/detailbody.h"
#include "stock/inventory/register.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inv {

class DataTableCard;
class LoadArea;
class PageFrame;

class ItemDetailPage : public QWidget
{
    Q_OBJECT
public:
    explicit ItemDetailPage(qint64 itemId, QWidget *parent = nullptr);

    // The page in its frame, with the way back to the register.
    static QWidget *create(qint64 itemId);

    bool isLoading() const;
    DataTableCard *history() const { return m_history; }

private:
    void reload();
    void showDetail();
    void retranslate();

    qint64 m_id;
    ItemDetail m_detail;

    DetailBody m_body;
    QVBoxLayout *m_cardLayout;
    QPushButton *m_purchase;
    QLabel *m_historyTitle;
    DataTableCard *m_history;
};

} // namespace inv
