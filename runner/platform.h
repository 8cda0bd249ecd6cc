#pragma once

// Platform-specific parts of the host: console attachment, DPI awareness and
// the title bar's light or dark theme. Only Windows has anything to do.

class QWidget;

namespace runner {

#ifdef _WIN32
void attachConsole();
void prepareDpiAwareness();
void applyTitleBarTheme(QWidget *window);
#else
inline void attachConsole() {}
inline void prepareDpiAwareness() {}
inline void applyTitleBarTheme(QWidget *) {}
#endif

} // namespace runner
