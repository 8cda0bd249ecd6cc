#pragma once

// The detail of one purchase voucher: its header card, its lines, and the
// buttons to print, edit, delete it, number its durable units (its
// inventory state) and go back to the history. A voucher that no longer
// exists shows "err_introuvable" in red. Interface thread.

#include "common/detailbody.h"
#include "stock/purchases/purchasehistory.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inv {

class DataTableCard;
class FlowLayout;
class LoadArea;
class PageFrame;

class PurchaseDetailPage : public QWidget
{
    Q_OBJECT
public:
    explicit PurchaseDetailPage(qint64 purchaseId, QWidget *parent = nullptr);

    // The page in its frame; the title gets the voucher number once loaded.
    static QWidget *create(qint64 purchaseId);

    bool isLoading() const;
    DataTableCard *lines() const { return m_lines; }

private:
    void reload();
    void showDetail();
    void fillCard();
    void fillButtons();
    void startDelete();
    void retranslate();

    qint64 m_id;
    PurchaseDetail m_detail;
    bool m_deleting = false;

    DetailBody m_body;
    QVBoxLayout *m_cardLayout;
    DataTableCard *m_lines;
    QWidget *m_buttons;
    FlowLayout *m_buttonLayout;
};

} // namespace inv
