/*
 * Builds the library objects, reads the settings, opens a window and hands control to MainLoop,
 * whose status is returned. The configuration must be read before the window is made, since it
 * picks the window's size and kind. The tear-down runs with or without a window, and frees the
 * font while the memory manager still exists.
 */
#include "app/WinMain.h"

#include <cstring>

#include "app/MainLoop.h"
#include "app/RunState.h"
#include "app/Startup.h"
#include "platform/FileSelect.h"
#include "platform/LibObjects.h"
#include "platform/SoundSystem.h"
#include "scene/EngineSettings.h"

namespace {
const char kTitle[] = "Lumenfall Engine";
}  // namespace

int WinMain(void*, void*, const char*, int) {
    // No library object exists yet, so this return needs no tear-down.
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
    // The result can be ignored because both sizes are filled either way: mode 2 gives 640 x 480,
    // and 9 is held to mode 6, 1600 x 1200.
    ScreenSizeFor(EngineSettings.scrmode, &WindowWidth, &WindowHeight);

    host::WindowId window;
    if (EngineSettings.window == 0)
        window = LibNormalWin->InitGameWindow(kTitle, kTitle, WindowWidth, WindowHeight, 16, 2);
    else
        window = LibNormalWin->InitApplicationWindow(kTitle, kTitle, "", 0, 0, WindowWidth, WindowHeight, true);

    // Without a window nothing ran: not the end of a run a script could take for one.
    int status = kRunFailed;
    if (window) {
        EngineWindow = window;
        TexturePathPrefix[0] = 0;
        EffectPathPrefix[0] = 0;
        ReadSceneConfig();
        ReportSettingNotes();
        LoadEngineFont();
        ProbeScreenModes(window);
        DisplayPixelFormat = LibNormalWin->GetPixelformat();
        // A 10 MHz counter is kept as it is, with scale 1; one of 1 GHz gives 100000 ticks per
        // second and a scale of 10000.
        SetupTimer(host::PerformanceFrequency());
        PumpMessages(window);
        KeyState k;
        MouseState ms;
        LibInput->ReadKeyState(&k);
        LibInput->ReadMouseState(&ms);
        status = MainLoop(window);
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
    return status;
}
