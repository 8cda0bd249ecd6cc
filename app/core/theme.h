#pragma once

// The application theme: the named colours and the style sheet, written
// once for every screen. Interface thread.

#include <QColor>
#include <QString>

class QApplication;

namespace inv::theme {

inline const QColor kAccent{0x66, 0x7E, 0xEA};
inline const QColor kAccentEnd{0x76, 0x4B, 0xA2};
inline const QColor kBackground{0xF7, 0xF8, 0xFA};
inline const QColor kSuccess{0x28, 0xA7, 0x45};
inline const QColor kError{0xDC, 0x35, 0x45};
inline const QColor kEdit{0x6F, 0x5B, 0xD6};
inline const QColor kPrint{0x6C, 0x75, 0x7D};
inline const QColor kHeaderRow{0xF1, 0xF3, 0xF5};
inline const QColor kMuted{0x6C, 0x75, 0x7D};
inline const QColor kText{0x21, 0x25, 0x29};
inline const QColor kWarning{0xFF, 0xC1, 0x07};

// Object names that the style sheet gives a meaning to. Buttons:
// "filled" (accent), "success" (green), "danger" (red), "text" (flat).
// Set with setProperty("variant", ...). Labels: setProperty("taille",
// "petit" or "grand") sets them a little smaller or larger than the
// interface font. Every size of text it sets is multiplied by
// fontScale(language).
QString styleSheet(const QString &language);

// How much larger than the French interface font the Arabic one (Amiri) is
// set so that both read at the same size: Amiri draws its letters small in
// their em, so its sizes are raised by the ratio of the French font's
// x-height to Amiri's (Amiri's Latin letters are drawn to match its
// Arabic). 1 for French, and when Amiri is missing.
double fontScale(const QString &language);

// Applies the palette, the font (Amiri for "ar", scaled by fontScale) and
// the style sheet.
void apply(QApplication &app, const QString &language);

} // namespace inv::theme
