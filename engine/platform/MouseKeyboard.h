// Mouse and keyboard: window messages turned into two small records that the program
// polls once per frame. The software cursor stays off in the engine.
#pragma once
#include <cstdint>

#include "platform/ErrorBase.h"

struct MouseState {
    int32_t x, y;
    int32_t firstX, firstY;   // where the current drag began, -1 when none
    int32_t drag;
    int32_t left, middle, right;
    int32_t doubleClick;
};

struct KeyState {
    int32_t key;              // virtual-key code of the last key press, 0 when none
    int32_t alt, shift, ctrl, caps;
};

class MouseKeyboard : public ErrorBase {
public:
    MouseKeyboard();
    ~MouseKeyboard();

    void ReadMouseState(MouseState* out);
    void ReadKeyState(KeyState* out);
    void SetMousePos(host::WindowId window, int x, int y);
    void HideSysCursor();
    void ShowSysCursor();
    int IsSysCursorShown();
    int IsMouseDrawn();
    void ShowMouse();
    void HideMouse();
    int GetKey();
    void ClearKey();

    static int OnMouseMove(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnLButtonDown(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnLButtonDblClk(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnRButtonDown(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnKeyDown(host::WindowId window, uintptr_t wParam, intptr_t lParam);
};
