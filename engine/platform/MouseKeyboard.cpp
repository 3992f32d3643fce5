/*
 * Window messages write into two shared records, g_mouse and g_keys, which the program fetches
 * with ReadMouseState and ReadKeyState. The software cursor is painted straight onto the visible
 * page: DrawCursor puts back the area saved earlier, saves the area at the new position and then
 * draws the picture. All state is file-level, so MouseKeyboard objects share it, and the static
 * handlers reach the newest object through g_self. Construct it after NormalWin, whose constructor
 * empties the handler table that this constructor fills.
 */
#include "platform/MouseKeyboard.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/MemoryManager.h"
#include "platform/NormalWin.h"

namespace {

MouseState g_mouse;
KeyState g_keys;
// Moves seen with a button held, counted up to 2; the second one turns the movement into a drag.
int g_moveCount = 0;
// Mirrors the host's cursor state so that hide and show calls stay paired, however often the
// program asks.
bool g_sysCursorShown = true;
// Set from ShowMouse to HideMouse. It says the cursor is wanted, not that its pixels are on the
// page.
bool g_drawn = false;
bool g_inMove = false;
bool g_inKey = false;

// Software cursor.
const Picture* g_cursor = nullptr;   // still cursor; the animation's frames when one is set
bool g_software = false;
Picture* g_saveUnder = nullptr;
// Size of g_saveUnder in bytes, handed to GetImage along with the block.
uint32_t g_saveCapacity = 0;
bool g_saveValid = false;            // the save-under holds the area at the saved position
int g_saveX = 0, g_saveY = 0;
bool g_animated = false;
AnimCursorRec g_anim;

HotSpotRecord g_spots;
bool g_haveSpots = false;
int g_spotCount = 0;                 // cursor draws since the last move

const unsigned char kNote[] = {'M' ^ 0x5A, 'a' ^ 0x5A, 'u' ^ 0x5A, 's' ^ 0x5A};

// ---- the built-in arrow: '#' outline, '*' white, '.' transparent -----------------------------
const char* const kArrow[16] = {
    "#...............", "##..............", "#*#.............", "#**#............",
    "#***#...........", "#****#..........", "#*****#.........", "#******#........",
    "#*******#.......", "#********#......", "#*****#####.....", "#**#**#.........",
    "#*#.#**#........", "##..#**#........", "#....#**#.......", ".....####.......",
};
// Builds the arrow in the picture layout: a 4-byte header with two 16-bit sizes, then 16-bit
// pixels, row by row. The pixel at x 1, y 1 lies at byte 4 + 17 * 2 = 38. The alignment matters
// because BuiltInCursor views these bytes as a Picture.
struct Arrow {
    alignas(4) uint8_t bytes[4 + 16 * 16 * 2];
    Arrow() : bytes{} {
        bytes[0] = 16;
        bytes[2] = 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The outline is a near-black 0x0841 and not 0, since 0 is the transparent colour.
                uint16_t c = kArrow[y][x] == '#' ? 0x0841 : kArrow[y][x] == '*' ? 0xFFFF : 0;
                bytes[4 + (y * 16 + x) * 2] = uint8_t(c);
                bytes[4 + (y * 16 + x) * 2 + 1] = uint8_t(c >> 8);
            }
    }
};
const Arrow kArrowPicture;

// Forgets the drag and the button flags together. OnMouseMove calls it when a move arrives without
// a held button, which is one way a release gets noticed.
void ResetDrag() {
    g_moveCount = 0;
    g_mouse.drag = 0;
    g_mouse.left = g_mouse.middle = g_mouse.right = 0;
    g_mouse.firstX = g_mouse.firstY = -1;
}

const Picture* CurrentPicture() {
    if (g_animated) return g_anim.frames[g_anim.frame];
    return g_cursor;
}

void CursorPosition(int* x, int* y) {
    *x = g_mouse.x;
    *y = g_mouse.y;
    // The offsets are optional; without them the frame's top left corner sits at the mouse
    // position.
    if (g_animated && g_anim.offsets) {
        *x += g_anim.offsets[2 * g_anim.frame];
        *y += g_anim.offsets[2 * g_anim.frame + 1];
    }
}

// Runs f with the visible page as the drawing target, then gives the target back.
template <class F>
void OnVisiblePage(F f) {
    svgahi* v = svgahi::Instance();
    if (!v) return;
    ScreenDesc page, before;
    v->GetScreen(&before);
    // With no current target or no visible page, f does not run at all, so callers must not take
    // its drawing as done.
    if (!before.address || !v->GetPage(&page, v->GetVisiblePageNr())) return;
    v->SetScreen(&page);
    f(*v);
    v->SetScreen(&before);
}

void ReleaseSaveUnder() {
    if (g_saveUnder) MemoryManager::Free(g_saveUnder);
    g_saveUnder = nullptr;
    g_saveCapacity = 0;
    g_saveValid = false;
}

// Room for the largest picture at 4 bytes a pixel (the engine's pages are 32-bit).
bool AllocSaveUnder(int width, int height) {
    ReleaseSaveUnder();
    if (width < 1 || height < 1) return false;
    // A 16 x 16 picture needs 4 + 16 * 16 * 4 = 1028 bytes.
    uint32_t bytes = 4 + uint32_t(width) * uint32_t(height) * 4;
    g_saveUnder = static_cast<Picture*>(MemoryManager::Alloc(bytes));
    g_saveCapacity = g_saveUnder ? bytes : 0;
    return g_saveUnder != nullptr;
}

// Clears the valid flag after painting, so a second call cannot put an outdated area over newer
// page content.
void PutBack(svgahi& v) {
    if (g_saveValid) v.PutImageOpaque(g_saveUnder, g_saveX, g_saveY);
    g_saveValid = false;
}

void SaveAt(svgahi& v, int x, int y) {
    const Picture* p = CurrentPicture();
    g_saveX = x;
    g_saveY = y;
    // The area saved has the current picture's size. For an animation this changes from frame to
    // frame, which is why the block is sized for the largest one.
    g_saveValid = g_saveUnder && p && v.GetImage(g_saveUnder, x, y, p->width, p->height, g_saveCapacity) != 0;
}

// Takes the cursor off the page before its picture or save-under changes; true when it was on.
bool TakeOff() {
    // g_drawn stays set, so the caller can tell that the cursor has to be shown again afterwards.
    if (!g_drawn || !g_software) return false;
    OnVisiblePage([](svgahi& v) { PutBack(v); });
    return true;
}

void NextFrame() {
    AnimCursorRec& a = g_anim;
    // With a delay of 2 the countdown goes 2, 1, 0 over two draws, and the third draw reloads it
    // and changes the frame.
    if (a.countdown > 0) { --a.countdown; return; }
    a.countdown = a.delay;
    // A single frame must leave here: when bouncing, turning the direction round would still step
    // outside the range.
    if (a.firstFrame == a.lastFrame) return;
    if (a.bounce) {
        // The direction turns before the step. For frames 0 to 2, frame 2 going up would reach 3,
        // so it turns and shows 1 next: 0, 1, 2, 1, 0.
        if (a.frame + a.direction > a.lastFrame || a.frame + a.direction < a.firstFrame) a.direction = int16_t(-a.direction);
        a.frame = int16_t(a.frame + a.direction);
    } else {
        a.frame = int16_t(a.frame >= a.lastFrame ? a.firstFrame : a.frame + 1);
    }
}

}  // namespace

const Picture* const BuiltInCursor = reinterpret_cast<const Picture*>(kArrowPicture.bytes);

// The cursor draw: on a move and by ShowMouse, only while drawn.
static void DrawCursor(MouseKeyboard& mk) {
    if (!g_drawn) return;
    // OnMouseMove zeroes the counter. With a delay of 3 the third draw shows the text, and later
    // draws skip this block because the counter has reached the delay.
    if (g_haveSpots && g_spots.delay > 0 && g_spotCount < g_spots.delay) {
        if (++g_spotCount == g_spots.delay) mk.ShowHotSpotText(g_mouse.x, g_mouse.y);
    }
    // Comes before the software check, so the animation state advances even while nothing is
    // painted.
    if (g_animated) NextFrame();
    if (!g_software) return;
    int x, y;
    CursorPosition(&x, &y);
    OnVisiblePage([&](svgahi& v) {
        // The order matters: saving before the old area is back would store the old cursor's
        // pixels as page content wherever the two positions overlap.
        PutBack(v);
        SaveAt(v, x, y);
        // Draws only over a saved area; a cursor drawn without one could not be taken off again.
        if (g_saveValid) v.PutImage(CurrentPicture(), x, y);
    });
}

// The object the static move handler draws for; null when there is none.
static MouseKeyboard* g_self = nullptr;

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
    g_inMove = g_inKey = false;
    g_software = false;
    SetDefaultCursor(0);   // gives back a save-under an earlier object left
    g_sysCursorShown = true;
    // No button-up handlers are installed. A release shows up through the next move without a
    // button or through the live query in ReadMouseState.
    NormalWin::SetHandler(host::WM_MOUSEMOVE, OnMouseMove);
    NormalWin::SetHandler(host::WM_LBUTTONDOWN, OnLButtonDown);
    NormalWin::SetHandler(host::WM_LBUTTONDBLCLK, OnLButtonDblClk);
    NormalWin::SetHandler(host::WM_RBUTTONDOWN, OnRButtonDown);
    NormalWin::SetHandler(host::WM_KEYDOWN, OnKeyDown);
    ClearHotSpots();
    g_self = this;
}

MouseKeyboard::~MouseKeyboard() {
    // Must run while g_software is set and the save-under still exists, or the cursor's pixels
    // would stay on the page.
    if (g_drawn) HideMouse();
    ReleaseSaveUnder();
    g_software = false;
    if (!g_sysCursorShown) ShowSysCursor();
    for (uint32_t m : {host::WM_MOUSEMOVE, host::WM_LBUTTONDOWN, host::WM_LBUTTONDBLCLK, host::WM_RBUTTONDOWN,
                       host::WM_KEYDOWN})
        NormalWin::SetHandler(m, nullptr);
    if (g_self == this) g_self = nullptr;
}

int MouseKeyboard::OnMouseMove(host::WindowId, uintptr_t wParam, intptr_t lParam) {
    // A move that arrives while another is being handled is dropped, so drawing cannot nest.
    if (g_inMove) return 0;
    g_inMove = true;
    g_spotCount = 0;
    bool held = wParam == host::MK_LBUTTON || wParam == host::MK_RBUTTON || wParam == host::MK_MBUTTON;
    if (!held) ResetDrag();
    int viewX = 0, viewY = 0;
    if (svgahi* v = svgahi::Instance()) v->GetView(&viewX, &viewY);
    // The two halves of lParam are signed client coordinates, and the view offset turns them into
    // page coordinates. A low half of 0xFFFF is -1, which gives 99 with a view offset of 100.
    g_mouse.x = int16_t(uint32_t(lParam) & 0xFFFF) + viewX;
    g_mouse.y = int16_t((uint32_t(lParam) >> 16) & 0xFFFF) + viewY;
    if (held) {
        if (g_moveCount < 2) ++g_moveCount;
        // The first held move fixes the starting point and the second sets drag, so one move with
        // a button down is not yet a drag.
        if (g_moveCount == 1) { g_mouse.firstX = g_mouse.x; g_mouse.firstY = g_mouse.y; }
        if (g_moveCount == 2) g_mouse.drag = 1;
    }
    if (g_software && g_self) DrawCursor(*g_self);
    g_inMove = false;
    return 0;
}

int MouseKeyboard::OnLButtonDown(host::WindowId, uintptr_t, intptr_t) { g_mouse.left = 1; return 0; }
int MouseKeyboard::OnLButtonDblClk(host::WindowId, uintptr_t, intptr_t) { g_mouse.doubleClick = 1; return 0; }
int MouseKeyboard::OnRButtonDown(host::WindowId, uintptr_t, intptr_t) { g_mouse.right = 1; return 0; }
int MouseKeyboard::OnLButtonUp(host::WindowId, uintptr_t, intptr_t) { g_mouse.left = 0; g_mouse.drag = 0; return 0; }
int MouseKeyboard::OnRButtonUp(host::WindowId, uintptr_t, intptr_t) { g_mouse.right = 0; g_mouse.drag = 0; return 0; }

int MouseKeyboard::OnKeyDown(host::WindowId, uintptr_t wParam, intptr_t) {
    if (g_inKey) return 0;
    g_inKey = true;
    g_keys.key = int32_t(wParam);
    // The modifier flags are set here and never cleared; they gather over key presses until
    // ReadKeyState or ClearKey empties the record.
    if (host::IsKeyDown(host::VK_CONTROL)) g_keys.ctrl = 1;
    if (host::IsKeyDown(host::VK_SHIFT)) g_keys.shift = 1;
    if (host::IsKeyDown(host::VK_MENU)) g_keys.alt = 1;
    if (host::IsKeyToggled(host::VK_CAPITAL)) g_keys.caps = 1;
    g_inKey = false;
    return 0;
}

// The caller gets the record as messages and the previous call left it. Only after the copy are
// the buttons read live, as the starting state for the next poll. A click that came and went
// between two polls can therefore still be reported.
void MouseKeyboard::ReadMouseState(MouseState* out) {
    *out = g_mouse;
    bool swapped = host::MouseButtonsSwapped();
    int l = host::IsKeyDown(host::VK_LBUTTON) ? 1 : 0, r = host::IsKeyDown(host::VK_RBUTTON) ? 1 : 0;
    g_mouse.middle = host::IsKeyDown(host::VK_MBUTTON) ? 1 : 0;
    g_mouse.left = swapped ? r : l;
    g_mouse.right = swapped ? l : r;
    // A double click is handed out once.
    g_mouse.doubleClick = 0;
    if (!g_mouse.left && !g_mouse.middle && !g_mouse.right) g_mouse.drag = 0;
}

void MouseKeyboard::ReadKeyState(KeyState* out) {
    *out = g_keys;
    // Emptying the record after the copy makes a key press visible to one poll only; GetKey looks
    // without consuming.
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
int MouseKeyboard::IsBusy() { return g_inMove ? 1 : 0; }

void MouseKeyboard::ShowMouse() {
    if (g_drawn) return;
    // Must be set before DrawCursor, which returns at once while the flag is clear.
    g_drawn = true;
    if (g_software) SaveUnder();
    DrawCursor(*this);
}

void MouseKeyboard::HideMouse() {
    if (!g_drawn) return;
    g_drawn = false;
    if (g_software) OnVisiblePage([](svgahi& v) { PutBack(v); });
}

void MouseKeyboard::SaveUnder() {
    // Where the cursor was put last: the next draw puts this area back there.
    const int x = g_saveX, y = g_saveY;
    OnVisiblePage([&](svgahi& v) { SaveAt(v, x, y); });
}

int MouseKeyboard::GetKey() { return g_keys.key; }
void MouseKeyboard::ClearKey() { std::memset(&g_keys, 0, sizeof g_keys); }
int MouseKeyboard::ClearKey(host::WindowId, uintptr_t, intptr_t) {
    std::memset(&g_keys, 0, sizeof g_keys);
    return 0;
}

void MouseKeyboard::SetDefaultCursor(int enable) { SetCursorImage(BuiltInCursor, enable); }

// Replaces the still cursor and ends any animation. A null or empty picture selects the built-in
// arrow. The software cursor is on only if enable is exactly 1 and the save-under could be
// allocated.
void MouseKeyboard::SetCursorImage(const Picture* picture, int enable) {
    if (!picture || picture->width < 1 || picture->height < 1) picture = BuiltInCursor;
    // A cursor on the page comes off first: its save-under is about to go.
    bool wasOn = TakeOff();
    ReleaseSaveUnder();
    g_animated = false;
    std::memset(&g_anim, 0, sizeof g_anim);
    // Keeps the pointer, not a copy: the picture must stay alive until another cursor is set.
    g_cursor = picture;
    g_software = enable == 1 && AllocSaveUnder(picture->width, picture->height);
    if (wasOn && g_software) {
        // ShowMouse does nothing while the flag is set, so it is cleared to force the redraw.
        g_drawn = false;
        ShowMouse();
    }
}

// Leaves the cursor hidden, so the caller shows it again with ShowMouse. A null record, an invalid
// range or a null frame ends here with no animation running.
void MouseKeyboard::SetAnimCursor(const AnimCursorRec* record) {
    HideMouse();
    ReleaseSaveUnder();
    g_animated = false;
    if (!record || !record->frames || record->firstFrame < 0 || record->lastFrame < record->firstFrame) return;
    int width = 0, height = 0;
    for (int f = record->firstFrame; f <= record->lastFrame; ++f) {
        const Picture* p = record->frames[f];
        if (!p) return;
        // Width and height are maximised separately: frames of 10 x 30 and 20 x 5 give a
        // save-under of 20 x 30.
        if (p->width > width) width = p->width;
        if (p->height > height) height = p->height;
    }
    // Copies the record, but its frames and offsets still point to the caller's arrays, which must
    // outlive the animation.
    g_anim = *record;
    g_anim.frame = g_anim.firstFrame;
    g_anim.countdown = g_anim.delay;
    g_anim.direction = 1;
    g_animated = true;
    if (g_software && !AllocSaveUnder(width, height)) g_software = false;
}

// Hands out the live record, whose running fields change as the cursor is drawn.
const AnimCursorRec* MouseKeyboard::GetAnimCursor() { return &g_anim; }

void MouseKeyboard::SetHotSpots(const HotSpotRecord* record) {
    if (!record) { ClearHotSpots(); return; }
    // The lists inside the record are not copied; they must stay valid until ClearHotSpots or the
    // next SetHotSpots.
    g_spots = *record;
    g_haveSpots = true;
    g_spotCount = 0;
}

void MouseKeyboard::ClearHotSpots() {
    std::memset(&g_spots, 0, sizeof g_spots);
    g_haveSpots = false;
    g_spotCount = 0;
}

int MouseKeyboard::FindHotSpot(const int32_t* spots, int x, int y) {
    if (!spots) return -1;
    // The first matching rectangle wins, so with overlapping spots the order of the list decides.
    for (int i = 0; spots[4 * i] != -1; ++i) {
        const int32_t* r = spots + 4 * i;
        if (x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]) return i;
    }
    return -1;
}

void MouseKeyboard::ShowHotSpotText(int x, int y) {
    if (!g_haveSpots || !g_spots.texts || g_spots.textCount < 1) return;
    int spot = FindHotSpot(g_spots.spots, x, y);
    if (spot < 0) return;
    int n = g_spots.textIndex ? g_spots.textIndex[spot] : 0;
    if (n < 0) n = 0;
    // Text numbers outside the list are pulled to its nearest end: with 3 texts, 7 becomes 2 and
    // -4 becomes 0.
    if (n > g_spots.textCount - 1) n = g_spots.textCount - 1;
    const char* text = g_spots.texts[n];
    if (!text) return;
    const Picture* cursor = CurrentPicture();
    const int cursorH = cursor ? cursor->height : 16;
    OnVisiblePage([&](svgahi& v) {
        int dx, dy, glyphW, glyphH, w, h, bpl;
        v.GetTextInfo(&dx, &dy, &glyphW, &glyphH);
        v.GetScreenSize(&w, &h, &bpl);
        // One character step more than the text has: five letters at a step of 6 give 36 pixels.
        const int textW = dx * (int(std::strlen(text)) + 1);
        int left = x - textW / 2;
        if (left < 0) left = 6;
        // The margin of 6 keeps the box on the page, since it reaches 5 pixels past the text. On a
        // 640-pixel page a 36-pixel text starts at 598 and the box ends at 639, the last column.
        if (left + textW > w) left = w - textW - 6;
        int top = y + cursorH - glyphH / 2 + 7;
        if (top + glyphH > h) top = h - glyphH - 6;
        const int bx1 = left - 5, bx2 = left + textW + 5, by1 = top - 2, by2 = top + glyphH + 2;
        const int mode = v.GetDrawMode();
        // The box is plotted in draw mode 0, and the program's own mode is restored before the
        // text is printed.
        v.SetDrawMode(0);
        if (g_spots.fill != 0xFFFF && g_spots.fill != -1)
            for (int py = by1; py <= by2; ++py)
                for (int px = bx1; px <= bx2; ++px) v.PutPixel(px, py, uint16_t(g_spots.fill));
        if (g_spots.frame != 0xFFFF && g_spots.frame != -1) {
            for (int px = bx1; px <= bx2; ++px) {
                v.PutPixel(px, by1, uint16_t(g_spots.frame));
                v.PutPixel(px, by2, uint16_t(g_spots.frame));
            }
            for (int py = by1; py <= by2; ++py) {
                v.PutPixel(bx1, py, uint16_t(g_spots.frame));
                v.PutPixel(bx2, py, uint16_t(g_spots.frame));
            }
        }
        v.SetDrawMode(mode);
        // The text is the format itself, as the spot list gives it.
        v.PrintfXY(left, top, uint16_t(g_spots.colour), uint16_t(g_spots.background), text);
    });
}
