// Windows-only parts of the host.

#include "platform.h"

#include <QWidget>

#include <windows.h>
#include <dwmapi.h>

#include <cstdio>
#include <io.h>

namespace runner {

void attachConsole()
{
    // Started from a console: write there. From a debugger without one: open one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        AllocConsole();
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
}

void prepareDpiAwareness()
{
    // Qt 6 is per-monitor DPI aware by itself and scales the window's
    // logical size with the monitor's DPI; nothing more is needed here.
}

void applyTitleBarTheme(QWidget *window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    constexpr DWORD kImmersiveDarkMode = 20;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), kImmersiveDarkMode, &dark,
                          sizeof(dark));
}

} // namespace runner
