#pragma once

// Pages of the shell itself: the placeholder shown for a page without a
// screen of its own, and the built-in documentation. Interface thread.

#include <QWidget>

namespace inv {

struct PageDescriptor;

// A frame titled with the page's menu label, holding a centred card with
// the page icon and the text "construction".
QWidget *createPlaceholderPage(const PageDescriptor &page);

// The documentation page (route "/documentation").
QWidget *createDocumentationPage();

} // namespace inv
