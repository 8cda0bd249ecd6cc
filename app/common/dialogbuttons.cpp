/*
 * Builds the cancel and confirm buttons as children of the dialog, names and styles them from the
 * arguments, and lays them out after a stretch so that they sit at the end of the row.
 */
#include "common/dialogbuttons.h"

#include "core/translations.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace inv {

DialogButtons dialogButtons(QDialog *dialog, const QString &cancelName, const QString &confirmName,
                            const QString &confirmText, const QString &variant, const QIcon &confirmIcon)
{
    auto *cancel = new QPushButton(inv::tr(u"annuler"), dialog);
    cancel->setObjectName(cancelName);
    cancel->setProperty("variant", QStringLiteral("text"));
    // Push buttons in a QDialog are auto-default unless told otherwise; left so, Enter could press
    // one of them.
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(confirmIcon, confirmText.toUpper(), dialog);
    confirm->setObjectName(confirmName);
    confirm->setProperty("variant", variant);
    confirm->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return {row, cancel, confirm};
}

} // namespace inv
