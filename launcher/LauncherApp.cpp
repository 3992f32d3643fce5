// The launcher from start to quit: lists, window, fonts, pictures, buttons, music and
// the message loop.
#include <cstring>

#include "Launcher.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"

namespace {
const char* const WindowTitle = "Lumenfall Starter";
constexpr int FW_BOLD = 700;
}  // namespace

void CreateLauncherFonts() {
    // "System Small" stands for the small bitmap face of the system; the host maps it.
    TitleFont = host::CreateFont("System Small", -16, FW_BOLD, false);
    TextFont = host::CreateFont("System Small", -12, FW_BOLD, false);
    // The engine's display log of an earlier run.
    host::RemoveFile("SVGAHI.LOG");
}

LauncherBitmap* LoadLauncherBitmap(const char* name) {
    LauncherBitmap* bmp = ReadBitmapFile(name);
    if (!bmp) WinInfoMsg("LOAD_BITMAP_ERROR: %s", name);
    return bmp;
}

void CentreLauncherWindow(host::WindowId w, const LauncherBitmap* bmp) {
    if (!w || !bmp) return;
    host::DisplayMode desktop{};
    host::GetDesktopMode(&desktop);
    // The stand-in layer places a window when it creates it, so a moved window is a new one
    // in the new place; messages of the old one are dropped as stale.
    host::WindowDesc d;
    d.title = WindowTitle;
    d.width = bmp->width;
    d.height = bmp->height;
    d.x = (desktop.width - bmp->width) / 2;
    d.y = (desktop.height - bmp->height) / 2;
    host::WindowId moved = host::CreateWindow(d);
    if (!moved) return;
    host::DestroyWindow(w);
    if (LauncherWindow == w) {
        LauncherWindow = moved;
        InfoBoxWindow = moved;
    }
    // A window that changed its size is painted anew.
    host::PostMessage(moved, host::WM_PAINT);
}

int LauncherWinMain() {
    ReadSceneLists();
    ReadSceneDescription();

    host::WindowDesc d;
    d.title = WindowTitle;
    d.x = 0;
    d.y = 0;
    d.width = 10;
    d.height = 10;
    LauncherWindow = host::CreateWindow(d);
    if (!LauncherWindow) {
        WinInfoMsg("Window Creation FAILED");
        return 1;
    }
    InfoBoxWindow = LauncherWindow;
    host::ShowWindow(LauncherWindow, true);
    CreateLauncherFonts();

    BmpBack = LoadLauncherBitmap("IMAGES\\BACK.BMP");
    BmpOff = LoadLauncherBitmap("IMAGES\\B1.BMP");
    BmpOn = LoadLauncherBitmap("IMAGES\\B2.BMP");
    CentreLauncherWindow(LauncherWindow, BmpBack);

    for (int id = FirstButton; id <= LastButton; ++id) SetButton(id, ButtonFace::Off);
    for (int id : {BtnMode512, BtnShadows, BtnReflection, BtnAntiAlias}) SetButton(id, ButtonFace::On);
    CreateLauncherButtons();
    ApplyOptionRow();
    BenchmarkStarted = 0;
    RedrawLauncher();

    if (SoundFlag) StartMusic();

    host::Message m;
    while (host::GetMessage(&m)) DispatchLauncherMessage(m);

    StopMusic();
    host::DeleteFont(TitleFont);
    host::DeleteFont(TextFont);
    TitleFont = TextFont = 0;
    delete BmpOn;
    delete BmpOff;
    delete BmpBack;
    BmpOn = BmpOff = BmpBack = nullptr;
    host::DestroyWindow(LauncherWindow);
    LauncherWindow = 0;
    InfoBoxWindow = 0;
    return int(m.wParam);
}
