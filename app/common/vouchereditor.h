#pragma once

// What every voucher editor shares, whatever its fields: the groups of
// fields that stand side by side in a wide window and stack below it, the
// labels that follow the language, the voucher date with its field and its
// pick, the question before leaving entries not saved, and the save with
// its busy state and its outcome. An editor derives from it, builds its own
// fields and keeps its own rules. Its element keys start with the prefix it
// is given: prefix + "_date", "_valider", "_quitter_confirmer".
// Interface thread.

#include "data/errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace inv {

class AppDatabase;
class LoadArea;
template<class T>
class DbOutcome;

class VoucherEditor : public QWidget
{
    Q_OBJECT
public:
    // Fields of a group stand side by side from this window width.
    static constexpr int kWideWindow = 1100;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isWide() const { return m_wide; }
    const QDateTime &voucherDate() const { return m_date; }

    // The voucher date's pick: a calendar, then a clock (nothing without
    // the right to modify).
    void pickVoucherDate();

    // Reads the entries and saves the voucher (saveVoucher); a refused
    // entry is said at once and nothing is written.
    virtual void save() = 0;

protected:
    // `keyPrefix` starts the element keys; `canModify` is the right to
    // modify the voucher, fixed for the editor's life.
    VoucherEditor(const QString &keyPrefix, bool canModify, QWidget *parent = nullptr);

    // Whether leaving now would lose entries; asked only until a save
    // succeeded.
    virtual bool hasUnsavedWork() const = 0;

    bool canModifyVoucher() const { return m_canModify; }
    const QString &keyPrefix() const { return m_keyPrefix; }

    // The page's body: the progress ring, the load error or `content`.
    LoadArea *setContent(QWidget *content);
    LoadArea *loadArea() const { return m_area; }
    void setLoading(bool loading) { m_loading = loading; }

    // A group of fields laid out with the window's width.
    void addGroup(QBoxLayout *group);
    void updateLayout();
    // A label whose text is the translation of `key`.
    void addLabel(QLabel *label, const QString &key);

    // The voucher date's field, built by the editor with its own look
    // (element key prefix + "_date", read-only): it shows the date and time
    // isolated left-to-right, and a click opens the pick.
    void setDateField(QLineEdit *field);
    QLineEdit *dateField() const { return m_dateField; }
    void setVoucherDate(const QDateTime &date);
    void showDate();

    // The save button ("achats_valider", element key prefix + "_valider"),
    // enabled while no save runs and the voucher may be modified.
    QPushButton *createValidateButton();
    void setBusy(bool busy);

    // Runs `work` on the database; the outcome is shown in one place: a
    // failure's message, or the success message and the voucher's detail
    // (`detailRoute` with the voucher id), which replaces the editor.
    void saveVoucher(std::function<ActionResult(AppDatabase &)> work, const QString &detailRoute);

    // The labels and the save button in the current language.
    void retranslateShell();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void askBeforeLeaving(std::function<void()> leave);
    void showSaveOutcome(const DbOutcome<ActionResult> &outcome, const QString &detailRoute);

    QString m_keyPrefix;
    bool m_canModify;
    bool m_loading = true;
    bool m_busy = false;
    bool m_wide = false;
    bool m_saved = false; // the voucher is written: leaving loses nothing
    QDateTime m_date;
    LoadArea *m_area = nullptr;
    QList<QBoxLayout *> m_groups;
    QList<std::pair<QLabel *, QString>> m_labels;
    QLineEdit *m_dateField = nullptr;
    QPushButton *m_validate = nullptr;
};

} // namespace inv
