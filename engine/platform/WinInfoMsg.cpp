#include "platform/WinInfoMsg.h"

#include <cstdarg>
#include <cstdio>

host::WindowId InfoBoxWindow = 0;

int WinInfoMsg(const char* format, ...) {
    char text[256] = {};
    va_list args;
    va_start(args, format);
    int full = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (full > 255)
        host::MessageBox(InfoBoxWindow, "WinInfoMsg: StringTooLarge", "INFO", host::MB_OK | host::MB_ICONHAND);
    return host::MessageBox(InfoBoxWindow, text, "INFO", host::MB_OK | host::MB_ICONEXCLAMATION);
}
