// The pure translations of the SDL2 backend, open to tests, and two seams for tests that
// run the backend on SDL's dummy video driver. No SDL header here: key arguments are
// SDL's scancode and keycode values as plain ints.
#pragma once
#include <cstdint>

#include "../host.h"

namespace host::sdl {

// A key of the machine as the Windows side sees it.
struct KeyMapping {
    int vk = 0;          // virtual-key code of the messages (generic VK_SHIFT/CONTROL/MENU); 0: unmapped
    int sideVk = 0;      // VK_LSHIFT ... VK_RMENU for the modifier keys, else 0
    int scan = 0;        // set-1 scan code
    bool extended = false;
};
// Letters, digits and punctuation follow the keyboard layout (keycode); all other keys
// follow their position (scancode).
KeyMapping MapKey(int sdlScancode, int sdlKeycode);
// lParam of WM_KEYDOWN/WM_KEYUP: repeat count 1, scan code, extended, Alt, previous, transition.
intptr_t KeyLParam(const KeyMapping& k, bool altDown, bool wasDown, bool up);


// For tests: queues a key event as the machine would deliver it to window w.
bool PushKeyEvent(WindowId w, int sdlScancode, int sdlKeycode, bool down, bool repeat, unsigned sdlMod);
// For tests: queues a mouse button event at a client position of window w (button 1 left, 3 right).
bool PushMouseButton(WindowId w, int button, bool down, int clicks, int x, int y);
// For tests: reads what the window shows (0x00RRGGBB, its output size); false when unreadable.
bool ReadWindowPixels(WindowId w, uint32_t* out, int width, int height);

}  // namespace host::sdl
