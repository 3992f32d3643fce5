// The program's main window, its message dispatch through a table of handlers, and the
// display set-up: a desktop window ("application" pages) or a full-screen game window
// with page flipping ("game" pages). Failures end in one error box that offers to end
// the program.
#pragma once
#include <cstdint>

#include "platform/svgahi.h"

using MsgHandler = int (*)(host::WindowId window, uintptr_t wParam, intptr_t lParam);
using WindowProcFn = intptr_t (*)(host::WindowId, uint32_t, uintptr_t, intptr_t);

struct S_GpxModes {
    int16_t count;
    int16_t mode[100][3];   // width, height, bits per pixel
};

// One display driver of the list (400 bytes): GUID, name, description.
struct DriverRec {
    uint8_t guid[16];
    char name[128];
    char description[256];
};
static_assert(sizeof(DriverRec) == 400, "driver record");

// The window class the window routines register.
struct WindowClassRec {
    uint32_t style;
    WindowProcFn procedure;
    int extraBytes;
    int icon, cursor, brush;
    const char* menuName;
    const char* className;
};

// What a surface is made from.
struct SurfaceDesc {
    uint32_t flags;   // DDSD_*
    uint32_t caps;    // host::DDSCAPS_*
    int width, height;
};
enum : uint32_t { DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_BACKBUFFERCOUNT = 0x20 };
enum : uint32_t { CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8 };
// The surfaces, by page number: ScreenSurface, the VGA back page, BackPage1, BackPage2.
enum : int { SurfaceScreen = 0, SurfaceBack = 1, SurfacePage1 = 2, SurfacePage2 = 3 };

class NormalWin : public svgahi {
public:
    NormalWin();
    ~NormalWin();

    host::WindowId InitGameWindow(const char* className, const char* title, int width, int height, int bits,
                                  int pageMode);
    // rect null: the whole screen; style 0: an overlapped window with both scroll bars.
    host::WindowId InitApplicationWindow(const char* className, const char* title, const char* menuName,
                                         const GdiRect* rect, uint32_t style, uint32_t exStyle);
    // The engine's form: a pop-up window, with a sizing frame when resizable.
    host::WindowId InitApplicationWindow(const char* className, const char* title, const char* menuName, int x,
                                         int y, int width, int height, bool resizable);
    host::WindowId InitPlainWindow(const char* className, const char* title, const char* menuName,
                                   const GdiRect* rect, uint32_t style, uint32_t exStyle);
    int32_t SetDirectDrawMode(int width, int height, int bits, int windowed, int pageMode);
    int32_t InitDirectDrawMode(int width, int height, int bits);
    void ReleaseDirectDraw();
    S_GpxModes* GetGpxModes(host::WindowId window, int filter);
    void ErrorExit();
    int SetNormalLevel();
    int SetExclusiveLevel();
    int CheckDesktopFormat();
    int TestDirectDraw(host::WindowId window);
    int32_t GetCaps(host::DisplayCaps* driver, host::DisplayCaps* emulation);
    int32_t CreateDirectDraw(int* object);
    int32_t create_primary_surface(int backBuffers, int* surface);
    int32_t create_surface(const SurfaceDesc& desc, int* surface);
    int32_t GetAttachedSurface(uint32_t caps, int surface, int* attached);

    void EnumerateDD();
    int GetDriverCount();
    void GetDriver(DriverRec* out, int index);
    int GetSelectedDriver();
    void SelectDriver(int index);

    // The desktop window's handlers.
    static int OnDestroy(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnMove(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnSize(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnHScroll(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnVScroll(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    void InitScrollBars();
    // Called after a size change or a scroll when set (null in this system).
    static void SetHooks(void (*size)(), void (*hscroll)(), void (*vscroll)());

    static void SetHandler(uint32_t message, MsgHandler handler);
    static MsgHandler GetHandler(uint32_t message);
    static intptr_t WindowProc(host::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    DisplayRec* GetDisplayRec();
    void SetWindow(host::WindowId window);
    void SetWindowClass(const WindowClassRec& windowClass);
    const WindowClassRec& GetWindowClass();
    void SetLogLevel(int level);
    static int GetLogLevel();
    // The error text the failing set-up step left (empty after the error box).
    static const char* GetErrorTextBuffer();
};

// Every waiting message to the library's window procedure; a quit message stays queued for
// the caller's loop.
void PumpWindowMessages();
// Translate and dispatch: hands one message to the library's window procedure.
intptr_t DispatchMessage(const host::Message& message);
// What the window manager does with a message nobody handled.
intptr_t DefWindowProc(host::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
