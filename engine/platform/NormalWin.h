// The program's main window, its message dispatch through a table of handlers, and the
// display set-up: a desktop window ("application" pages) or a full-screen game window
// with page flipping ("game" pages). Failures end in one error box that offers to end
// the program.
#pragma once
#include <cstdint>

#include "platform/svgahi.h"

using MsgHandler = int (*)(host::WindowId window, uintptr_t wParam, intptr_t lParam);

struct S_GpxModes {
    int16_t count;
    int16_t mode[100][3];   // width, height, bits per pixel
};

class NormalWin : public svgahi {
public:
    NormalWin();
    ~NormalWin();

    host::WindowId InitGameWindow(const char* className, const char* title, int width, int height, int bits,
                                  int pageMode);
    host::WindowId InitApplicationWindow(const char* className, const char* title, const char* menuName, int x,
                                         int y, int width, int height, bool resizable);
    int32_t SetDirectDrawMode(int width, int height, int bits, int windowed, int pageMode);
    void ReleaseDirectDraw();
    S_GpxModes* GetGpxModes(host::WindowId window, int filter);
    void ErrorExit();
    int SetNormalLevel();
    int SetExclusiveLevel();

    static void SetHandler(uint32_t message, MsgHandler handler);
    static MsgHandler GetHandler(uint32_t message);
    static intptr_t WindowProc(host::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    DisplayRec* GetDisplayRec();
    void SetLogLevel(int level);
    static int GetLogLevel();
    // The error text the failing set-up step left (empty after the error box).
    static const char* GetErrorTextBuffer();
};

// Translate and dispatch: hands one message to the library's window procedure.
intptr_t DispatchMessage(const host::Message& message);
// What the window manager does with a message nobody handled.
intptr_t DefWindowProc(host::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
