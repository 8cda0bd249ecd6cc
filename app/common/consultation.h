#pragma once

// What an editor or a form shows when it is opened with the right to see
// its data but not to modify it: a banner at its top saying so, and its
// inputs left read-only. Interface thread.

class QLabel;
class QWidget;

namespace inv {

// The banner "consultation" (element key "bandeau_consultation"), in the
// current language and following its changes.
QLabel *consultationBanner(QWidget *parent = nullptr);

// Leaves every input under `root` read-only: text fields and spin boxes
// read-only (their text can still be selected and copied), lists, check
// boxes and the small tool buttons that open pickers disabled. Push buttons
// are the caller's: some of them (cancel, back, print) stay usable.
void setInputsReadOnly(QWidget *root);

} // namespace inv
