// Engine start-up: the library objects, the settings, the window, the font and the
// engine timer; then the run loop; then the tear-down in reverse order.
#pragma once
#include <cstdint>

#include "host/host.h"
#include "platform/MemoryManager.h"
#include "platform/MouseKeyboard.h"
#include "platform/NormalWin.h"

class FileSelect;
class SoundSystem;

extern NormalWin* LibNormalWin;
extern MemoryManager* LibMemory;
extern MouseKeyboard* LibInput;
extern FileSelect* LibFileSelect;
extern ErrorBase* LibErrorBase;
extern SoundSystem* LibSound;

extern host::WindowId EngineWindow;
extern host::SystemTime RunDate;
extern int64_t TimerDivisor;        // engine timer ticks per second
extern int64_t TimerScale;          // counter counts per tick
extern int DisplayPixelFormat;
extern int ScreenModeAvailable[7];
extern int WindowWidth, WindowHeight;
extern TffFont* EngineFont;
extern char TexturePathPrefix[64];
extern char EffectPathPrefix[64];

// One reading of the engine timer: the performance counter in ticks of 1/TimerDivisor s.
inline int64_t ReadTimer() { return host::PerformanceCounter() / TimerScale; }
// TimerDivisor and TimerScale from a counter frequency.
void SetupTimer(int64_t frequency);
// Width and height of a screen mode; false (and 640 x 480) for a mode outside 0 to 6.
bool ScreenSizeFor(int scrmode, int* width, int* height);
// Frees the current font and loads "data\chars.tff"; the built-in font stays on failure.
bool LoadEngineFont();
void ProbeScreenModes(host::WindowId window);
// One WM_TIMER peeked and dispatched, then every waiting message removed and dispatched.
void PumpMessages(host::WindowId window);

int WinMain(void* instance, void* previous, const char* commandLine, int showCommand);
