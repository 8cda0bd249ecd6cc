#pragma once

// Building blocks shared by the login page and the password change: the
// white card, the tinted banners, the masked password field and the grey
// screen that centres a card alone. Interface thread.

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace inv {

// A white rounded card at most `maxWidth` pixels wide.
QFrame *makeCard(const QString &objectName, int maxWidth);

enum class BannerKind { Error, Notice };

// A word-wrapped banner: red-tinted for errors, pale yellow for notices.
QLabel *makeBanner(const QString &objectName, BannerKind kind);

// A field label in the card's style.
QLabel *makeFieldLabel(QWidget *buddy);

// A password field masked with "•".
QLineEdit *makePasswordField(const QString &objectName);

// Fills `page` with the grey background and a scroll area holding `card`
// centred, with `below` (may be null) centred under it.
void placeCentred(QWidget *page, QFrame *card, QWidget *below = nullptr);

} // namespace inv
