#pragma once

// The message bar: one floating message at the bottom of the window for 3
// seconds, green when ok, red otherwise; a new message removes the one
// still shown. The text is shown as it is, never read as markup.
// Interface thread.

#include <QString>

class QWidget;

namespace inv {

void showMessage(QWidget *context, const QString &text, bool ok = true);
// Removes the message bar still shown, if any.
void clearMessage();
// The text currently shown ("" when none): for tests and automation.
QString currentMessage();

} // namespace inv
