/*
 * Marks a form as open for viewing only: one function builds a banner that retranslates itself,
 * the other walks the widgets under a root and locks its inputs by type. The two are independent,
 * and nothing here unlocks an input again.
 */
#include "common/consultation.h"

#include "core/appstate.h"
#include "core/translations.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace inv {

QLabel *consultationBanner(QWidget *parent)
{
    auto *banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("bandeau_consultation"));
    banner->setWordWrap(true);
    banner->setTextFormat(Qt::PlainText);
    banner->setStyleSheet(QStringLiteral("QLabel { background: #E7F1FF; color: #084298; border: 1px solid #B6D4FE;"
                                         " border-radius: 8px; padding: 10px 12px; }"));
    const auto retranslate = [banner] { banner->setText(inv::tr(u"consultation_bandeau")); };
    // The banner is the connection's context, so the connection ends with it and the lambda never
    // uses a deleted label.
    QObject::connect(&AppState::instance(), &AppState::languageChanged, banner, retranslate);
    retranslate();
    return banner;
}

void setInputsReadOnly(QWidget *root)
{
    if (!root)
        return;
    // Searches every level below `root` but not `root` itself. Inputs added later are not locked,
    // so call this once the form is built.
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setReadOnly(true);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
            spin->setReadOnly(true);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->setReadOnly(true);
        else if (auto *text = qobject_cast<QTextEdit *>(widget))
            text->setReadOnly(true);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setEnabled(false);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !qobject_cast<QPushButton *>(button))
            button->setEnabled(false); // check boxes, radio buttons, picker buttons
    }
}

} // namespace inv
