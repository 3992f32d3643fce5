#include "platform/MouseKeyboard.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/NormalWin.h"

namespace {

MouseState g_mouse;
KeyState g_keys;
int g_moveCount = 0;
bool g_sysCursorShown = true;
bool g_drawn = false;
bool g_inMove = false;
bool g_inKey = false;

const unsigned char kNote[] = {'M' ^ 0x5A, 'a' ^ 0x5A, 'u' ^ 0x5A, 's' ^ 0x5A};

void ResetDrag() {
    g_moveCount = 0;
    g_mouse.drag = 0;
    g_mouse.left = g_mouse.middle = g_mouse.right = 0;
    g_mouse.firstX = g_mouse.firstY = -1;
}

}  // namespace

MouseKeyboard::MouseKeyboard() {
    if (host::GetEnv(LibraryNoteVariable())) {
        char note[16];
        UnscrambleNote(kNote, int(sizeof kNote), note, int(sizeof note));
        std::printf("%s\nLumenfall library\n", note);
    }
    std::memset(&g_mouse, 0, sizeof g_mouse);
    g_mouse.firstX = g_mouse.firstY = -1;
    std::memset(&g_keys, 0, sizeof g_keys);
    g_moveCount = 0;
    g_drawn = false;
    g_sysCursorShown = true;
    NormalWin::SetHandler(host::WM_MOUSEMOVE, OnMouseMove);
    NormalWin::SetHandler(host::WM_LBUTTONDOWN, OnLButtonDown);
    NormalWin::SetHandler(host::WM_LBUTTONDBLCLK, OnLButtonDblClk);
    NormalWin::SetHandler(host::WM_RBUTTONDOWN, OnRButtonDown);
    NormalWin::SetHandler(host::WM_KEYDOWN, OnKeyDown);
}

MouseKeyboard::~MouseKeyboard() {
    g_drawn = false;
    if (!g_sysCursorShown) ShowSysCursor();
    for (uint32_t m : {host::WM_MOUSEMOVE, host::WM_LBUTTONDOWN, host::WM_LBUTTONDBLCLK, host::WM_RBUTTONDOWN,
                       host::WM_KEYDOWN})
        NormalWin::SetHandler(m, nullptr);
}

int MouseKeyboard::OnMouseMove(host::WindowId, uintptr_t wParam, intptr_t lParam) {
    if (g_inMove) return 0;
    g_inMove = true;
    bool held = wParam == host::MK_LBUTTON || wParam == host::MK_RBUTTON || wParam == host::MK_MBUTTON;
    if (!held) ResetDrag();
    g_mouse.x = int16_t(uint32_t(lParam) & 0xFFFF);
    g_mouse.y = int16_t((uint32_t(lParam) >> 16) & 0xFFFF);
    if (held) {
        if (g_moveCount < 2) ++g_moveCount;
        if (g_moveCount == 1) { g_mouse.firstX = g_mouse.x; g_mouse.firstY = g_mouse.y; }
        if (g_moveCount == 2) g_mouse.drag = 1;
    }
    g_inMove = false;
    return 0;
}

int MouseKeyboard::OnLButtonDown(host::WindowId, uintptr_t, intptr_t) { g_mouse.left = 1; return 0; }
int MouseKeyboard::OnLButtonDblClk(host::WindowId, uintptr_t, intptr_t) { g_mouse.doubleClick = 1; return 0; }
int MouseKeyboard::OnRButtonDown(host::WindowId, uintptr_t, intptr_t) { g_mouse.right = 1; return 0; }

int MouseKeyboard::OnKeyDown(host::WindowId, uintptr_t wParam, intptr_t) {
    if (g_inKey) return 0;
    g_inKey = true;
    g_keys.key = int32_t(wParam);
    if (host::IsKeyDown(host::VK_CONTROL)) g_keys.ctrl = 1;
    if (host::IsKeyDown(host::VK_SHIFT)) g_keys.shift = 1;
    if (host::IsKeyDown(host::VK_MENU)) g_keys.alt = 1;
    if (host::IsKeyToggled(host::VK_CAPITAL)) g_keys.caps = 1;
    g_inKey = false;
    return 0;
}

void MouseKeyboard::ReadMouseState(MouseState* out) {
    *out = g_mouse;
    bool swapped = host::MouseButtonsSwapped();
    int l = host::IsKeyDown(host::VK_LBUTTON) ? 1 : 0, r = host::IsKeyDown(host::VK_RBUTTON) ? 1 : 0;
    g_mouse.middle = host::IsKeyDown(host::VK_MBUTTON) ? 1 : 0;
    g_mouse.left = swapped ? r : l;
    g_mouse.right = swapped ? l : r;
    g_mouse.doubleClick = 0;
    if (!g_mouse.left && !g_mouse.middle && !g_mouse.right) g_mouse.drag = 0;
}

void MouseKeyboard::ReadKeyState(KeyState* out) {
    *out = g_keys;
    std::memset(&g_keys, 0, sizeof g_keys);
}

void MouseKeyboard::SetMousePos(host::WindowId window, int x, int y) {
    host::SetCursorPos(window, x, y);
    g_mouse.x = x;
    g_mouse.y = y;
}

void MouseKeyboard::HideSysCursor() {
    if (g_sysCursorShown) { host::ShowCursor(false); g_sysCursorShown = false; }
}
void MouseKeyboard::ShowSysCursor() {
    if (!g_sysCursorShown) { host::ShowCursor(true); g_sysCursorShown = true; }
}
int MouseKeyboard::IsSysCursorShown() { return g_sysCursorShown ? 1 : 0; }
int MouseKeyboard::IsMouseDrawn() { return g_drawn ? 1 : 0; }
void MouseKeyboard::ShowMouse() { g_drawn = true; }
void MouseKeyboard::HideMouse() { g_drawn = false; }
int MouseKeyboard::GetKey() { return g_keys.key; }
void MouseKeyboard::ClearKey() { std::memset(&g_keys, 0, sizeof g_keys); }
