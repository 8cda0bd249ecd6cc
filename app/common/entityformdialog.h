#pragma once

// The generic modal form of the management pages: one control per field
// (text, decimal, telephone, password, two-line, drop-down, date, check
// box), the error of the last save above the fields, Cancel and Save.
// Saving hands the values (trimmed, passwords as typed) to onSave, which
// answers asynchronously; the dialog stays open with the fields as typed on
// failure and closes on success, emitting the success message key. While a
// save is running nothing closes it (Cancel, Escape, the window's close
// button), so that its answer is always shown. Interface thread.

#include "common/entitylist.h"

#include <QDate>
#include <QDialog>
#include <QHash>

class QCalendarWidget;
class QLineEdit;
class QToolButton;
class QLabel;
class QPushButton;
class QScrollArea;

namespace inv {

class EntityFormDialog : public QDialog
{
    Q_OBJECT
public:
    // onSave receives the values and a function to call with the outcome.
    using SaveFunction = std::function<void(const FormValues &, std::function<void(const ActionResult &)>)>;

    EntityFormDialog(const QString &title, const FormFields &fields, const FormValues &initial,
                     SaveFunction onSave, QWidget *parent = nullptr);

    // The values as they would be saved now.
    FormValues values() const;
    bool isBusy() const { return m_busy; }
    // Width of the fields' area (440 unless changed).
    void setContentWidth(int width);
    // Element keys of the dialog and its buttons.
    void setElementKeys(const FormKeys &keys);

    static QDate firstSelectableDay() { return QDate(2000, 1, 1); }
    static QDate lastSelectableDay() { return QDate(2100, 1, 1); }

Q_SIGNALS:
    void saved(const QString &messageKey);

public Q_SLOTS:
    // Closes with no result, except while a save is running.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field
    {
        FormFieldSpec definition;
        QWidget *control = nullptr;
        QString date; // for date fields, the stored form
    };

    QWidget *buildControl(Field &field, const FormValues &initial);
    void pickDate(Field &field);
    void showDate(Field &field);
    void save();
    void setBusy(bool busy);

    QList<Field> m_fields;
    QWidget *m_content;
    QScrollArea *m_scroll;
    SaveFunction m_onSave;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_save;
    bool m_busy = false;
};

// A read-only date field with a small borderless button at its end (element
// keys `name` and name + "_bouton"); its text keeps clear of the button on
// either side, whichever side the language puts it on.
QLineEdit *dateFieldWithButton(const QString &name, QToolButton *&button, QWidget *parent = nullptr);

// Sets up a date picker's calendar: the selectable days 2000-01-01 to
// 2100-01-01 and a compact layout in both languages.
void prepareCalendar(QCalendarWidget *calendar, const QWidget *context);

// A confirmation before a destructive action: the red warning icon, the
// title "confirmation", `sentenceHtml` (rich text), Cancel and a red
// button labelled `confirmLabel` with the element key `confirmName` and the
// icon `confirmIcon`. Window-modal, opened with open() so that the caller
// does not block; calls `done(true)` only when the user confirms.
void confirmAction(QWidget *parent, const QString &sentenceHtml, const QString &confirmLabel,
                   std::function<void(bool)> done,
                   const QString &confirmName = QStringLiteral("confirmer_suppression"),
                   const QString &confirmIcon = QStringLiteral("delete"));
// The same with `extra` (the fields the action needs, read by `done`) under
// the sentence; the dialog takes `extra` and keeps it until `done` returns.
void confirmActionWith(QWidget *parent, const QString &sentenceHtml, QWidget *extra, const QString &confirmLabel,
                       std::function<void(bool)> done, const QString &confirmName, const QString &confirmIcon);

// The delete confirmation: the sentence of `sentenceKey` followed by the
// row's `label` in bold and "؟" in Arabic, " ?" in French; the button
// "supprimer".
void confirmDelete(QWidget *parent, const QString &label, std::function<void(bool)> done,
                   QStringView sentenceKey = u"confirmer_suppr");

} // namespace inv
