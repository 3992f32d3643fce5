// Mouse and keyboard: window messages turned into two small records that the program
// polls once per frame; a software cursor (still or animated) with a save-under on the
// visible page, and a short text when the cursor rests over a hot spot. The software cursor
// stays off in the engine.
#pragma once
#include <cstdint>

#include "platform/Datei.h"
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

// An animated cursor: frames[firstFrame .. lastFrame] shown by turns, each for delay + 1
// cursor draws; offsets[2 * n], offsets[2 * n + 1] are added to the mouse position while
// frame n is shown. frame, countdown and direction are the running state.
struct AnimCursorRec {
    const Picture* const* frames;
    const int16_t* offsets;
    int16_t firstFrame, lastFrame;
    int16_t bounce;           // 1: back and forth; 0: from the last frame back to the first
    int16_t delay;
    int16_t frame, countdown;
    int16_t direction;        // +1 or -1 while bouncing
};

// Rectangles x1, y1, x2, y2 (inclusive), the list ended by an x1 of -1; textIndex gives
// each spot's text number in texts (textCount of them).
struct HotSpotRecord {
    const char* const* texts;
    int32_t textCount;
    const int32_t* spots;
    const int32_t* textIndex;
    int32_t delay;            // cursor draws without movement before the text shows
    int16_t background;       // text background colour (0xFFFF: none)
    int16_t colour;           // text colour
    int32_t fill;             // box fill colour (0xFFFF or -1: none)
    int32_t frame;            // box frame colour (0xFFFF or -1: none)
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
    int IsBusy();
    void ShowMouse();
    void HideMouse();
    void SaveUnder();
    int GetKey();
    void ClearKey();

    void SetDefaultCursor(int enable);
    void SetCursorImage(const Picture* picture, int enable);
    void SetAnimCursor(const AnimCursorRec* record);
    const AnimCursorRec* GetAnimCursor();

    void SetHotSpots(const HotSpotRecord* record);
    void ClearHotSpots();
    static int FindHotSpot(const int32_t* spots, int x, int y);
    void ShowHotSpotText(int x, int y);

    static int OnMouseMove(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnLButtonDown(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnLButtonDblClk(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnRButtonDown(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnKeyDown(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    // Handlers that exist but are not registered.
    static int OnLButtonUp(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int OnRButtonUp(host::WindowId window, uintptr_t wParam, intptr_t lParam);
    static int ClearKey(host::WindowId window, uintptr_t wParam, intptr_t lParam);
};

// The built-in cursor: a 16 x 16 arrow of 16-bit pixels, colour 0 transparent.
extern const Picture* const BuiltInCursor;
