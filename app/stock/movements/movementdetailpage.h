#pragma once

// The detail of one movement voucher ("/historique_" + kind + "_detail"):
// the voucher's card, the banner telling whether every durable item is
// attached, the lines with their "Voir inventaire" dialog and attachment
// badge, deleting a line or the voucher (confirmed first), printing once
// complete, and the way back to the history. Interface thread.

#include "stock/movements/movementhistory.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStyledItemDelegate;
class QVBoxLayout;

namespace inv {

class DataTableCard;
class LoadArea;

class MovementDetailPage : public QWidget
{
    Q_OBJECT
public:
    MovementDetailPage(const MovementKind &kind, qint64 voucherId, QWidget *parent = nullptr);

    // The page in its frame (title "mvt_detail_" + kind).
    static QWidget *create(const MovementKind &kind, qint64 voucherId);

    void reload();
    bool isLoading() const;
    const MovementDetail &detail() const { return m_detail; }
    DataTableCard *lines() const { return m_lines; }

    // What the line buttons and the voucher buttons do (row: zero-based).
    void openAssignment(int row);
    void startDeleteLine(int row);
    void startDelete();

private:
    void showDetail();
    void fillCard();
    void showLines();
    void retranslate();
    // Disables or enables again the control of that element key.
    void setBusy(const QString &control, bool busy);

    const MovementKind &m_kind;
    qint64 m_voucherId;
    bool m_canModify;
    MovementDetail m_detail;
    QStringList m_busy; // element keys of the buttons whose work runs

    bool m_shown = false;
    LoadArea *m_area;
    QFrame *m_card;
    QVBoxLayout *m_pairs;
    QFrame *m_banner;
    QLabel *m_bannerIcon;
    QLabel *m_bannerText;
    DataTableCard *m_lines;
    QStyledItemDelegate *m_badges;
    QPushButton *m_print;
    QPushButton *m_delete = nullptr;
    QPushButton *m_back;
};

} // namespace inv
