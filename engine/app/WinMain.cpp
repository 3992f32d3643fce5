#include "app/WinMain.h"

#include <cstring>

#include "app/MainLoop.h"
#include "app/PendingStubs.h"
#include "platform/SoundSystem.h"
#include "scene/EngineSettings.h"

NormalWin* LibNormalWin = nullptr;
MemoryManager* LibMemory = nullptr;
MouseKeyboard* LibInput = nullptr;
FileSelect* LibFileSelect = nullptr;
ErrorBase* LibErrorBase = nullptr;
SoundSystem* LibSound = nullptr;

host::WindowId EngineWindow = 0;
host::SystemTime RunDate{};
int64_t TimerDivisor = 1;
int64_t TimerScale = 1;
int DisplayPixelFormat = 16;
int ScreenModeAvailable[7];
int WindowWidth = 0, WindowHeight = 0;
TffFont* EngineFont = nullptr;
char TexturePathPrefix[64] = "";
char EffectPathPrefix[64] = "";

namespace {
const int kScreenSizes[7][2] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
const char kTitle[] = "Lumenfall Engine";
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
    if (host::PeekMessage(&m, false) && m.message == host::WM_TIMER && m.window == window) {
        host::PeekMessage(&m, true);
        DispatchMessage(m);
    }
    while (host::PeekMessage(&m, true)) {
        if (m.message == host::WM_QUIT) continue;
        DispatchMessage(m);
    }
}

int WinMain(void*, void*, const char*, int) {
    if (!host::Init()) return 1;
    ResetEngineSettings();
    ResetRunState();
    RunDate = host::GetSystemTime();

    LibNormalWin = new NormalWin();
    LibMemory = new MemoryManager();
    LibInput = new MouseKeyboard();
    LibFileSelect = new FileSelect(LibMemory);
    LibErrorBase = new ErrorBase();
    LibSound = new SoundSystem();
    LibMemory->SetMessageMode(0);

    ReadConfig();
    ScreenSizeFor(EngineSettings.scrmode, &WindowWidth, &WindowHeight);

    host::WindowId window;
    if (EngineSettings.window == 0)
        window = LibNormalWin->InitGameWindow(kTitle, kTitle, WindowWidth, WindowHeight, 16, 2);
    else
        window = LibNormalWin->InitApplicationWindow(kTitle, kTitle, "", 0, 0, WindowWidth, WindowHeight, true);

    if (window) {
        EngineWindow = window;
        TexturePathPrefix[0] = 0;
        EffectPathPrefix[0] = 0;
        ReadSceneConfig();
        ReportSettingNotes();
        LoadEngineFont();
        ProbeScreenModes(window);
        DisplayPixelFormat = LibNormalWin->GetPixelformat();
        SetupTimer(host::PerformanceFrequency());
        PumpMessages(window);
        KeyState k;
        MouseState ms;
        LibInput->ReadKeyState(&k);
        LibInput->ReadMouseState(&ms);
        MainLoop(window);
    }

    delete LibSound; LibSound = nullptr;
    delete LibErrorBase; LibErrorBase = nullptr;
    delete LibFileSelect; LibFileSelect = nullptr;
    delete LibInput; LibInput = nullptr;
    LibNormalWin->FlipToGDI();
    if (EngineFont) EngineFont = static_cast<TffFont*>(LibMemory->Free(EngineFont));
    delete LibMemory; LibMemory = nullptr;
    delete LibNormalWin; LibNormalWin = nullptr;
    EngineWindow = 0;
    host::Quit();
    return 0;
}
