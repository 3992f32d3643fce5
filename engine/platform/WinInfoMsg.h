// The information box of the platform library. Self-contained (host only), so the
// launcher builds it in as well.
#pragma once
#include <cstdarg>

#include "host/host.h"

// Owner of the information boxes; 0 before a window exists.
extern host::WindowId InfoBoxWindow;

// Formats into 256 bytes and shows the text in a box titled "INFO". A text longer than
// 255 characters is announced by "WinInfoMsg: StringTooLarge" first and then shown cut.
// Returns the answer of the last box shown.
int WinInfoMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same box with its owner and the caption of the "WinInfoMsg: StringTooLarge" box given.
int InfoBoxV(host::WindowId owner, const char* overflowCaption, const char* format, va_list args);
