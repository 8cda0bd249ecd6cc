#pragma once

// The "Voir inventaire" dialog of a durable movement line: the items
// attached to the line, then the items at its provenance, each a check
// row; no more ticks than the line quantity; attached items that have
// moved since cannot be unticked; read-only without the right to modify
// the kind's history page. Saving runs saveAssignment on the database
// worker; on success the dialog closes and hands its result to the caller,
// on failure it stays open with the error above the list. Interface thread.

#include "data/errors.h"
#include "stock/movements/itemassignment.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace inv {

class FittedLabel;

class AssignmentDialog : public QDialog
{
    Q_OBJECT
public:
    using Done = std::function<void(const ActionResult &)>;

    // `onSaved` receives the successful save's result.
    AssignmentDialog(const MovementKind &kind, qint64 voucherId, MovementLine line, bool canModify, Done onSaved,
                     QWidget *parent = nullptr);

    // Opens the dialog window-modal over `parent`; it deletes itself when closed.
    static AssignmentDialog *openFor(QWidget *parent, const MovementKind &kind, qint64 voucherId,
                                     const MovementLine &line, bool canModify, Done onSaved);

    const QList<qint64> &chosen() const { return m_chosen; }
    bool isLoading() const { return m_loading; }

private:
    void load();
    void showItems();
    QWidget *checkRow(const MovementItem &item, bool attached);
    void toggle(qint64 id, bool ticked);
    void refresh();
    void fitHeight();
    void save();
    void setSaving(bool saving);
    int limit() const;

    const MovementKind &m_kind;
    qint64 m_voucherId;
    MovementLine m_line;
    bool m_canModify;
    Done m_onSaved;
    LineItems m_items;
    QList<qint64> m_chosen;
    bool m_loading = true;
    bool m_saving = false;

    FittedLabel *m_title;
    QLabel *m_error;
    QVBoxLayout *m_body;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace inv
