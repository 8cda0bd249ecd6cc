#pragma once

// The detail of one purchase voucher: its header card, its lines, and the
// buttons to print, edit, delete it, number its durable units (its
// inventory state) and go back to the history. A voucher that no longer
// exists shows "err_introuvable" in red. Interface thread.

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

// One line of a detail card: the translated label in bold, " : ", then the
// value as plain text over the rest of the line, wrapping (element key
// "valeur_" + label key).
QWidget *detailCardLine(const QString &labelKey, const QString &value);
// A detail card (white, rounded) and its layout of lines.
QFrame *detailCard(QVBoxLayout **lines);

// The body of a record's detail page: the loading ring or the load error
// with its retry, then either the record's content (in a scroll area, its
// layout `content`) or "err_introuvable" in red (element key "introuvable").
struct DetailBody
{
    LoadArea *area = nullptr;
    QStackedWidget *stack = nullptr;
    QLabel *notFound = nullptr;
    QVBoxLayout *content = nullptr;
};

// Creates the body as the whole of `page`.
DetailBody createDetailBody(QWidget *page);
// Shows the record, its frame's title followed by `titleSuffix`; without a
// suffix (no record), "err_introuvable".
void showDetailBody(const DetailBody &body, const std::optional<QString> &titleSuffix);
// Whether the record or its absence is shown (not loading, no error).
bool detailBodyShown(const DetailBody &body);

class PurchaseDetailPage : public QWidget
{
    Q_OBJECT
public:
    explicit PurchaseDetailPage(qint64 purchaseId, QWidget *parent = nullptr);

    // The page in its frame; the title gets the voucher number once loaded.
    static QWidget *create(qint64 purchaseId);

    bool isLoading() const { return m_loading; }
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
    bool m_loading = true;
    bool m_deleting = false;

    DetailBody m_body;
    QVBoxLayout *m_cardLayout;
    DataTableCard *m_lines;
    QWidget *m_buttons;
    FlowLayout *m_buttonLayout;
};

} // namespace inv
