#pragma once

// The row of buttons at the foot of the application's dialogs: a flat
// "annuler" button that closes the dialog with no result, then the
// confirming button, labelled in upper case. Interface thread.

#include <QIcon>
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace inv {

struct DialogButtons
{
    QHBoxLayout *row;
    QPushButton *cancel;  // already rejects the dialog
    QPushButton *confirm; // the caller connects it
};

// `variant` is the theme's button variant of the confirming button
// ("filled", "danger"...).
DialogButtons dialogButtons(QDialog *dialog, const QString &cancelName, const QString &confirmName,
                            const QString &confirmText, const QString &variant = QStringLiteral("filled"),
                            const QIcon &confirmIcon = QIcon());

} // namespace inv
