/*
 * Builds a modal form from a list of field specs, reads its controls back as texts by key and
 * hands them to a save callback, staying open until that callback answers. The constructor makes
 * one control per spec through buildControl(), and values() later picks how to read each control
 * from the same spec flags, so the two must agree. Date fields keep their stored text beside the
 * control, as the line only shows a formatted one. A busy flag, set by save() and cleared by the
 * answer, blocks a second save and reject(). The free functions set up a date line, a calendar and
 * the confirmation dialogs.
 */
#include "common/entityformdialog.h"

#include "common/busyindicator.h"
#include "common/datetimepick.h"
#include "common/dialogbuttons.h"
#include "common/markfreefield.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace inv {

namespace {

constexpr int kContentWidth = 440;

// The star only marks the field: save() hands the values over without checking that the required
// ones are filled.
QString labelText(const FormFieldSpec &definition)
{
    return inv::tr(definition.labelKey) + (definition.required ? QStringLiteral(" *") : QString());
}

} // namespace

EntityFormDialog::EntityFormDialog(const QString &title, const FormFields &fields,
                                   const FormValues &initial, SaveFunction onSave, QWidget *parent)
    : QDialog(parent), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("dialogue_formulaire"));
    setWindowTitle(title);
    setModal(true);

    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("role", QStringLiteral("titre_section"));

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    m_content = content;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("formulaire_erreur"));
    m_error->setProperty("role", QStringLiteral("erreur"));
    m_error->setTextFormat(Qt::PlainText); // its detail may name a record
    m_error->setWordWrap(true);
    m_error->hide();
    form->addWidget(m_error);

    m_fields.reserve(fields.size());
    for (const FormFieldSpec &definition : fields) {
        // The spec is stored first so that buildControl() can fill the date and the control of the
        // list's own element, not of a copy.
        m_fields.append(Field{definition, nullptr, QString()});
        Field &field = m_fields.last();
        form->addSpacing(6);
        QLabel *label = nullptr;
        if (!definition.isCheck) { // a check box carries its own label
            label = new QLabel(labelText(definition), content);
            form->addWidget(label);
        }
        // Controls are made without a parent; content takes ownership of them on the next line.
        field.control = buildControl(field, initial);
        field.control->setParent(content);
        if (label)
            label->setBuddy(field.control);
        form->addWidget(field.control);
        if (!definition.helperKey.isEmpty()) {
            auto *helper = new QLabel(inv::tr(definition.helperKey), content);
            helper->setProperty("role", QStringLiteral("muet"));
            helper->setWordWrap(true);
            form->addWidget(helper);
        }
    }
    form->addStretch(1);
    scroll->setWidget(content);
    // With the horizontal bar off, fields wider than the scroll area would be cut with no way to
    // reach them, so its least width is the content's plus 24.
    scroll->setMinimumWidth(kContentWidth + 24);
    // Small forms show whole and tall ones scroll: a content that wants 300 pixels gives a minimum
    // of 308, one that wants 900 is held at 520.
    scroll->setMinimumHeight(qMin(520, content->sizeHint().height() + 8));

    const DialogButtons buttonRow = dialogButtons(this, QStringLiteral("gestion_annuler"),
                                                  QStringLiteral("gestion_enregistrer"), inv::tr(u"enregistrer"));
    m_cancel = buttonRow.cancel;
    m_save = buttonRow.confirm;
    connect(m_save, &QPushButton::clicked, this, &EntityFormDialog::save);
    QHBoxLayout *buttons = buttonRow.row;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    // The first field has the focus when it is a text field.
    if (!m_fields.isEmpty()) {
        const FormFieldSpec &first = m_fields.first().definition;
        if (!first.options && !first.isDate && !first.isCheck)
            m_fields.first().control->setFocus();
    }
}

// Both widths change together to keep the constructor's margin: 600 here makes the scroll area at
// least 624 wide.
void EntityFormDialog::setContentWidth(int width)
{
    m_content->setFixedWidth(width);
    m_scroll->setMinimumWidth(width + 24);
}

void EntityFormDialog::setElementKeys(const FormKeys &keys)
{
    setObjectName(keys.dialog);
    m_cancel->setObjectName(keys.cancel);
    m_save->setObjectName(keys.save);
}

// The first matching test wins, in the order check box, options, date, several lines, one line: a
// spec with both options and isDate becomes a drop-down. values() casts each control by the same
// order of tests, so a change of order or of widget type here must be made there too, or a cast
// there would be wrong.
QWidget *EntityFormDialog::buildControl(Field &field, const FormValues &initial)
{
    const FormFieldSpec &definition = field.definition;
    const QString value = initial.value(definition.key);
    const QString name =
        definition.elementKey.isEmpty() ? QStringLiteral("champ_") + definition.key : definition.elementKey;

    if (definition.isCheck) {
        auto *check = new QCheckBox(inv::tr(definition.labelKey));
        check->setObjectName(name);
        // Only "1" ticks the box; a missing key gives an empty value and leaves it clear.
        check->setChecked(value == u"1");
        return check;
    }
    if (definition.options) {
        auto *combo = new QComboBox;
        combo->setObjectName(name);
        for (const FieldOption &option : *definition.options)
            combo->addItem(definition.translateOptions ? inv::tr(option.label) : option.label, option.value);
        // The initial value is kept only when it is one of the options.
        combo->setCurrentIndex(combo->findData(value));
        return combo;
    }
    if (definition.isDate) {
        QToolButton *button = nullptr;
        QLineEdit *edit = dateFieldWithButton(name, button);
        // Keeps what stands before the first space, so "2024-03-05 10:30" is stored as
        // "2024-03-05" and an empty value stays empty. The time is therefore not in what values()
        // returns.
        field.date = value.section(u' ', 0, 0);
        // The lambda finds the field again by key instead of holding the reference, because a
        // QList may move its elements when it grows or detaches.
        const QString key = definition.key;
        connect(button, &QToolButton::clicked, this, [this, key] {
            for (Field &f : m_fields) {
                if (f.definition.key != key)
                    continue;
                // One button has two uses, told apart by the date: it opens the picker when the
                // field is empty and clears the field otherwise. The icon set by showDate()
                // follows the same test.
                if (f.date.isEmpty()) {
                    pickDate(f);
                } else {
                    f.date.clear();
                    showDate(f);
                }
            }
        });
        // The line is read-only, so eventFilter() is what makes a click on its text open the
        // picker.
        edit->installEventFilter(this);
        // showDate() reads field.control, which the constructor would set only after this function
        // has returned.
        field.control = edit;
        showDate(field);
        return edit;
    }
    if (definition.maxLines > 1) {
        auto *edit = new QPlainTextEdit;
        edit->setObjectName(name);
        edit->setPlainText(value);
        edit->setTabChangesFocus(true);
        // Room for maxLines lines plus 24 pixels: two lines with a spacing of 16 give 56.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * definition.maxLines + 24);
        return edit;
    }
    auto *edit = new QLineEdit(value);
    edit->setObjectName(name);
    switch (definition.inputKind) {
    case InputKind::Decimal:
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        break;
    case InputKind::Telephone:
        edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        break;
    case InputKind::Password:
        edit->setEchoMode(QLineEdit::Password);
        break;
    case InputKind::Code:
        keepFreeOfInvisibleMarks(edit);
        break;
    case InputKind::Text:
        break;
    }
    // This is how Enter saves: keyPressEvent() drops the key once it reaches the dialog, and the
    // buttons are not auto-default.
    connect(edit, &QLineEdit::returnPressed, this, &EntityFormDialog::save);
    return edit;
}

// Call it for date fields only, once field.control is set: it takes the control for a QLineEdit
// and looks for the tool button that dateFieldWithButton() placed inside.
void EntityFormDialog::showDate(Field &field)
{
    auto *edit = static_cast<QLineEdit *>(field.control);
    edit->setText(isolateLtr(displayDate(field.date.isEmpty() ? std::nullopt : std::optional(field.date))));
    auto *button = edit->findChild<QToolButton *>();
    const bool set = !field.date.isEmpty();
    button->setIcon(materialIcon(set ? QStringLiteral("clear") : QStringLiteral("calendar_today")));
}

// Opens on the stored day, or on the day of appNow() when the field is empty or its text cannot be
// parsed. The answer looks the field up again by key, so it does not depend on where the element
// lies in the list by then.
void EntityFormDialog::pickDate(Field &field)
{
    const auto current = parseDateTime(field.date);
    const QString key = field.definition.key;
    pickDay(this, current ? current->date() : appNow().date(), [this, key](const QString &day) {
        for (Field &f : m_fields) {
            if (f.definition.key == key) {
                f.date = day;
                showDate(f);
            }
        }
    });
}

FormValues EntityFormDialog::values() const
{
    FormValues out;
    for (const Field &field : m_fields) {
        const QString &key = field.definition.key;
        if (field.definition.isCheck) {
            out.insert(key, static_cast<QCheckBox *>(field.control)->isChecked() ? QStringLiteral("1")
                                                                                 : QStringLiteral("0"));
        } else if (field.definition.options) {
            auto *combo = static_cast<QComboBox *>(field.control);
            // The index is -1 when the initial value was not among the options and nothing was
            // chosen since; such a field is saved as an empty text.
            out.insert(key, combo->currentIndex() >= 0 ? combo->currentData().toString() : QString());
        } else if (field.definition.isDate) {
            // The stored date, not the line's text, which showDate() formatted for reading.
            out.insert(key, field.date);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field.control)) {
            out.insert(key, plain->toPlainText().trimmed());
        } else {
            const QString text = static_cast<QLineEdit *>(field.control)->text();
            // A password is taken as typed: its spaces count.
            out.insert(key, field.definition.inputKind == InputKind::Password ? text : text.trimmed());
        }
    }
    return out;
}

// The flag is needed besides the disabled buttons: Enter in a field calls save() and Escape calls
// reject() without going through either button.
void EntityFormDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

void EntityFormDialog::save()
{
    if (m_busy)
        return;
    setBusy(true);
    m_error->hide();
    // The answer may come after the dialog was destroyed, with its parent for instance; the
    // guarded pointer is then null and the answer is dropped.
    QPointer<EntityFormDialog> self(this);
    m_onSave(values(), [self](const ActionResult &result) {
        if (!self)
            return;
        // Cleared for both outcomes, so that after a failure the user can correct the fields and
        // save again, or cancel.
        self->setBusy(false);
        if (!result.ok) {
            self->m_error->setText(resultMessage(result));
            self->m_error->show();
            return;
        }
        // Emitted before accept(), so directly connected slots run while the dialog is still open,
        // ahead of finished.
        Q_EMIT self->saved(result.messageKey);
        self->accept();
    });
}

void EntityFormDialog::reject()
{
    // The save's answer must find the dialog: Escape, the close button and
    // Cancel wait for it.
    if (m_busy)
        return;
    QDialog::reject();
}

bool EntityFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A tap on a date field opens the date picker.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (Field &f : m_fields) {
            if (f.definition.isDate && f.control == watched) {
                pickDate(f);
                // The release is used up here and does not reach the line edit.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EntityFormDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter saves from one-line fields (handled by the fields themselves);
    // it never closes the dialog by default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Escape goes on to QDialog, which calls reject(), and so it waits for a running save like
    // Cancel does.
    QDialog::keyPressEvent(event);
}

QLineEdit *dateFieldWithButton(const QString &name, QToolButton *&button, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setCursor(Qt::PointingHandCursor);
    // The line owns the button: they are deleted together, and showDate() finds the button as its
    // child.
    button = new QToolButton(edit);
    button->setObjectName(name + QStringLiteral("_bouton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; }"));
    auto *row = new QHBoxLayout(edit);
    row->setContentsMargins(4, 0, 4, 0);
    row->addStretch(1);
    row->addWidget(button);
    edit->setTextMargins(22, 0, 22, 0);
    return edit;
}

void prepareCalendar(QCalendarWidget *calendar, const QWidget *context)
{
    calendar->setMinimumDate(EntityFormDialog::firstSelectableDay());
    calendar->setMaximumDate(EntityFormDialog::lastSelectableDay());
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (languageOf(context) == u"ar") {
        // Arabic's short day names are whole words: one letter keeps the
        // calendar compact; Latin digits as in the dates shown.
        calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        calendar->setLocale(QLocale(QLocale::Arabic, QLocale::Algeria));
    }
    // The day columns' least width follows the widest glyph of the font,
    // which the Arabic font makes very wide: the seven columns would not fit.
    if (auto *days = calendar->findChild<QTableView *>())
        days->horizontalHeader()->setMinimumSectionSize(24);
    // Seven day columns of at least 24 pixels take 168, which this width holds.
    calendar->setMinimumSize(300, 220);
}

// confirmDelete --------------------------------------------------------------

void confirmAction(QWidget *parent, const QString &sentenceHtml, const QString &confirmLabel,
                   std::function<void(bool)> done, const QString &confirmName, const QString &confirmIcon)
{
    confirmActionWith(parent, sentenceHtml, nullptr, confirmLabel, std::move(done), confirmName, confirmIcon);
}

// The sentence is rendered as rich text, so a caller must escape whatever data it puts in, as
// confirmDelete() does. The dialog deletes itself once closed; what is needed from it has to be
// read in done.
void confirmActionWith(QWidget *parent, const QString &sentenceHtml, QWidget *extra, const QString &confirmLabel,
                       std::function<void(bool)> done, const QString &confirmName, const QString &confirmIcon)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dialogue_confirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(inv::tr(u"confirmation"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(iconLabel(QStringLiteral("warning"), 40, theme::kError, dialog), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *title = new QLabel(inv::tr(u"confirmation"), dialog);
    title->setProperty("role", QStringLiteral("titre_section"));
    auto *sentence = new QLabel(dialog);
    sentence->setObjectName(QStringLiteral("confirmation_texte"));
    sentence->setTextFormat(Qt::RichText);
    sentence->setWordWrap(true);
    sentence->setText(sentenceHtml);
    texts->addWidget(title);
    texts->addWidget(sentence);
    // Once texts joins the dialog's layout, extra becomes a child of the dialog and is deleted
    // with it.
    if (extra)
        texts->addWidget(extra);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    const DialogButtons buttons =
        dialogButtons(dialog, QStringLiteral("annuler_suppression"), confirmName, confirmLabel,
                      QStringLiteral("danger"), materialIcon(confirmIcon, Qt::white));
    layout->addLayout(buttons.row);
    dialog->setMinimumWidth(440);
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // finished comes for accept and reject alike, so done gets false after Cancel, Escape or the
    // close button. Deletion on close is deferred to the event loop, which is why extra can still
    // be read while done runs.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

void confirmDelete(QWidget *parent, const QString &label, std::function<void(bool)> done, QStringView sentenceKey)
{
    // The question mark follows the language of the parent widget; the Arabic one takes no space
    // before it.
    const QString ending = languageOf(parent) == u"ar" ? QStringLiteral("؟") : QStringLiteral(" ?");
    confirmAction(parent,
                  inv::tr(sentenceKey).toHtmlEscaped() + QStringLiteral("<b>") + isolateData(label).toHtmlEscaped()
                      + QStringLiteral("</b>") + ending,
                  inv::tr(u"supprimer"), std::move(done));
}

} // namespace inv
