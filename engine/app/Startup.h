// The pieces of the engine's start-up that the run loop uses again: the engine timer's
// scale, the screen sizes of the modes, the font, the probe of the display modes and the
// message pump.
#pragma once
#include <cstdint>

#include "host/host.h"

// TimerDivisor and TimerScale from a counter frequency.
void SetupTimer(int64_t frequency);
// Width and height of a screen mode; false (and 640 x 480) for a mode outside 0 to 6.
bool ScreenSizeFor(int scrmode, int* width, int* height);
// Frees the current font and loads "data\chars.tff"; the built-in font stays on failure.
bool LoadEngineFont();
void ProbeScreenModes(host::WindowId window);
// The window's first WM_TIMER peeked (left queued) and dispatched, then every waiting
// message removed and dispatched.
void PumpMessages(host::WindowId window);
