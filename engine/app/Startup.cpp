#include "app/Startup.h"

#include <cstring>

#include "app/RunState.h"
#include "platform/LibObjects.h"

namespace {
const int kScreenSizes[7][2] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
}  // namespace

void SetupTimer(int64_t frequency) {
    TimerDivisor = uint64_t(frequency) <= 10000000u ? frequency : 100000;
    if (TimerDivisor < 1) TimerDivisor = 1;
    TimerScale = frequency / TimerDivisor;
    if (TimerScale < 1) TimerScale = 1;
}

bool ScreenSizeFor(int scrmode, int* width, int* height) {
    // The settings reader already takes a mode outside the table at the nearest one.
    bool known = scrmode >= 0 && scrmode <= 6;
    int m = scrmode < 0 ? 0 : scrmode > 6 ? 6 : scrmode;
    *width = kScreenSizes[m][0];
    *height = kScreenSizes[m][1];
    return known;
}

bool LoadEngineFont() {
    if (!LibMemory) return false;
    if (EngineFont) EngineFont = static_cast<TffFont*>(LibMemory->Free(EngineFont));
    LibMemory->tff_adr("data\\chars.tff", &EngineFont);
    if (ErrorCode == 0 && EngineFont && LibNormalWin) {
        LibNormalWin->SetTextFont(EngineFont);
        LibNormalWin->SetTextStep(4, 0);
        return true;
    }
    if (LibNormalWin) {
        // The built-in font stays current, with its own step.
        LibNormalWin->SetTextFont(BuiltInFont);
        LibNormalWin->SetTextStep(6, 0);
    }
    return false;
}

void ProbeScreenModes(host::WindowId window) {
    std::memset(ScreenModeAvailable, 0, sizeof ScreenModeAvailable);
    if (!LibNormalWin) return;
    const S_GpxModes* modes = LibNormalWin->GetGpxModes(window, 16);
    for (int i = 0; i < modes->count && i < 100; ++i) {
        if (modes->mode[i][2] != 16) continue;
        for (int m = 0; m < 7; ++m)
            if (modes->mode[i][0] == kScreenSizes[m][0] && modes->mode[i][1] == kScreenSizes[m][1])
                ScreenModeAvailable[m] = 1;
    }
}

void PumpMessages(host::WindowId window) {
    host::Message m;
    // The window's timer goes first, wherever it waits; it stays queued, so the loop
    // below hands it on once more.
    if (host::PeekMessage(&m, false, window, host::WM_TIMER, host::WM_TIMER)) DispatchMessage(m);
    while (host::PeekMessage(&m, true)) {
        if (m.message == host::WM_QUIT) continue;
        DispatchMessage(m);
    }
}
