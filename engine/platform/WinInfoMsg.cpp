/*
 * Formats a message into a fixed buffer and hands it to the host's message box; WinInfoMsg only
 * wraps its arguments for InfoBoxV.
 */
#include "platform/WinInfoMsg.h"

#include <cstdarg>
#include <cstdio>

host::WindowId InfoBoxWindow = 0;

int InfoBoxV(host::WindowId owner, const char* overflowCaption, const char* format, va_list args) {
    char text[256] = {};
    // vsnprintf returns the uncut length, so 256 or more means the text was shortened.
    int full = format ? std::vsnprintf(text, sizeof text, format, args) : 0;
    if (full > 255)
        host::MessageBox(owner, "WinInfoMsg: StringTooLarge", overflowCaption, host::MB_OK | host::MB_ICONHAND);
    return host::MessageBox(owner, text, "INFO", host::MB_OK | host::MB_ICONEXCLAMATION);
}

int WinInfoMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int answer = InfoBoxV(InfoBoxWindow, "INFO", format, args);
    va_end(args);
    return answer;
}
