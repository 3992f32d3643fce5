// The engine's display output in a real window: opens the display as the engine does
// (full screen: a 16-bit game window, then the 32-bit mode; "display_probe window": a
// desktop window), prints "pixelformat <n>", and presents a 320 x 240 page of known 32-bit
// colours through the engine's presentation every frame until Esc (exit 0). The top half
// shows the eight colours of the first row of the table below in bands 40 pixels wide,
// the bottom half those of the second row. The window tests capture it at several depths.
#include <cstdio>
#include <cstring>

#include "app/MainLoop.h"
#include "app/Present.h"
#include "app/WinMain.h"
#include "scene/EngineSettings.h"

// Channels end in the bits 010 or 101, so that a conversion rounding by one either way
// keeps them at 5 and 6 bits.
static const uint32_t kBands[2][8] = {
    {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x8A4DB5, 0x2AD265, 0x05FA8A, 0x000000},
    {0xB52A4D, 0x65058A, 0xD2B52A, 0x4D8AFA, 0xFA6505, 0x0505D2, 0xFFFF00, 0x8A8A8A},
};

int main(int argc, char** argv) {
    const bool windowed = argc >= 2 && std::strcmp(argv[1], "window") == 0;
    if (!host::Init()) {
        std::fprintf(stderr, "display_probe: no backend\n");
        return 1;
    }
    ResetEngineSettings();
    EngineSettings.window = windowed ? 1 : 0;
    MemoryManager memory;
    memory.SetMessageMode(0);
    LibMemory = &memory;
    NormalWin* display = new NormalWin();
    LibNormalWin = display;
    const char* title = "display probe";
    host::WindowId w = windowed ? display->InitApplicationWindow(title, title, "", 0, 0, 320, 240, true)
                                : display->InitGameWindow(title, title, 320, 240, 16, 2);
    if (!w) {
        std::fprintf(stderr, "display_probe: no window\n");
        return 1;
    }
    DisplayPixelFormat = display->GetPixelformat();
    if (!windowed && display->SetDirectDrawMode(320, 240, 32, 0, 2) != host::DD_OK) {
        std::fprintf(stderr, "display_probe: no 32-bit mode\n");
        return 1;
    }
    DisplayWidth = 320;
    DisplayHeight = 240;
    std::printf("pixelformat %d\n", DisplayPixelFormat);
    std::fflush(stdout);
    int code = -1;
    while (code < 0) {
        host::Message m;
        while (code < 0 && host::PeekMessage(&m)) {
            DispatchMessage(m);
            if (m.message == host::WM_KEYDOWN && m.wParam == uintptr_t(host::VK_ESCAPE)) code = 0;
            if (m.message == host::WM_CLOSE || m.message == host::WM_QUIT) code = 2;
        }
        ScreenDesc d;
        GetScreenDesc(&d);
        if (d.address) {
            uint32_t* page = reinterpret_cast<uint32_t*>(d.address);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) page[size_t(y) * size_t(d.bytesPerLine) + size_t(x)] = kBands[y / 120][x / 40];
            PresentFrame(0);
        }
        host::Sleep(10);
    }
    delete display;
    LibNormalWin = nullptr;
    LibMemory = nullptr;
    host::Quit();
    return code;
}
