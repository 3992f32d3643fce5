// Common part of the stand-in: backend choice, the message queue, timers, key state,
// the clock, processes, environment and text conversion.
#include "host.h"
#include "backend.h"
#include "headless/switches.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace host {
namespace {

// Null means the host is not running. Most calls here test it first and then do nothing or return
// a neutral answer, so they may come before Init or after Quit.
const Backend* g_backend = nullptr;
// Keeps its last value after Quit. The clock functions consult it without testing g_backend, so a
// stepped headless clock still answers once the backend is gone.
BackendKind g_kind = BackendKind::Headless;
std::deque<Message> g_queue;
// The quit request is a flag beside the queue, not an entry in it, so the messages already waiting
// are handed out first.
bool g_quitPosted = false;
int g_quitCode = 0;
bool g_keyDown[256] = {};
bool g_keyToggled[256] = {};
int g_cursorX = 0, g_cursorY = 0;
uint64_t g_presents = 0;
int64_t g_startCounter = 0;

// nextDue is in milliseconds of the real monotonic clock. The pair of window and id identifies a
// timer.
struct Timer { WindowId window; int id; int periodMs; int64_t nextDue; };
std::vector<Timer> g_timers;

// The scroll bars of the windows made with them.
struct ScrollBar { bool present = false; ScrollInfo info; };
std::map<WindowId, std::array<ScrollBar, 2>> g_scrollBars;

// The display devices open: their off-screen pages so far; the device holding the exclusive
// level and its window.
std::map<int, int> g_devices;
// Init clears the devices but leaves this counter alone, so an id from an earlier run of the host
// does not come to name a new device.
int g_nextDevice = 1;
// Set and cleared together with g_exclusive; 0 means that no device holds the exclusive level.
int g_exclusiveDevice = 0;
WindowId g_exclusive = 0;

// Programs started here and not yet collected. Only these are waited for, so a child that
// another part of the program started and waits for itself keeps its status.
std::vector<pid_t> g_children;

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Looks only at whether a variable is set and not empty. It does not connect to the display, which
// is why Init still has to cope with an sdl backend that fails to start.
bool DisplayReachable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

// Runs only from Pump, so a timer fires when the program looks at its messages. It reads the real
// clock even when the headless clock is stepped.
void FireTimers() {
    if (g_timers.empty()) return;
    int64_t nowMs = MonotonicNs() / 1000000;
    for (Timer& t : g_timers) {
        if (nowMs >= t.nextDue) {
            // One WM_TIMER at a time, as the window manager coalesces them.
            bool queued = false;
            for (const Message& m : g_queue)
                if (m.message == WM_TIMER && m.window == t.window && m.wParam == uintptr_t(t.id)) queued = true;
            if (!queued) g_queue.push_back(Message{t.window, WM_TIMER, uintptr_t(t.id), 0});
            // Counts from now, not from the old due time, so missed periods are dropped. A 10 ms
            // timer due at 100 and seen at 137 gives one message and is next due at 147.
            t.nextDue = nowMs + t.periodMs;
        }
    }
}

// Brings in everything that may have happened since the last look. Both forms of PeekMessage call
// it before they read the queue, and GetMessage reaches it through PeekMessage.
void Pump() {
    if (g_backend && g_backend->PumpEvents) g_backend->PumpEvents();
    if (g_backend) (g_kind == BackendKind::Sdl ? SdlCd() : HeadlessCd())->Poll();
    FireTimers();
    PollMidiNotice();
    // A program that ended is collected while the caller waits for messages, not when it
    // starts the next one or quits.
    if (!g_children.empty()) ReapChildren();
}

}  // namespace

// A service fails when the headless switches say so or when the environment's list names it. The
// list is read at each call, so a change of the variable takes effect at once.
bool ServiceFails(const char* service) {
    if (headless::FailNow(service)) return true;
    const char* f = std::getenv("LUMENFALL_FAIL");
    if (!f) return false;
    // The commas around both the list and the name make the match a whole word: "backbufferlock"
    // in the list does not make "backbuffer" fail. Blanks are not trimmed, so "audio, timer" does
    // not name "timer".
    const std::string list = std::string(",") + f + ",";
    return list.find(std::string(",") + service + ",") != std::string::npos;
}

// ---- backend ---------------------------------------------------------------------------
bool Init() {
    // A second Init without a Quit between them keeps the running backend and all its state.
    if (g_backend) return true;
    const char* want = std::getenv("LUMENFALL_HOST");
    std::string choice = want ? want : "";
    const Backend* b = nullptr;
    if (choice == "headless") {
        b = HeadlessBackend();
    } else if (choice == "sdl") {
        b = SdlBackend();
    } else {
        // SdlBackend may return null, so it is tested before it is chosen. Any value other than
        // the two names, not just an unset variable, ends up in this automatic choice.
        b = DisplayReachable() && SdlBackend() ? SdlBackend() : HeadlessBackend();
    }
    if (!b || !b->Init()) {
        // A desktop without a usable display still runs, headless.
        if (choice == "sdl" || b == HeadlessBackend()) return false;
        b = HeadlessBackend();
        if (!b->Init()) return false;
    }
    // Set only once the backend has started, so a failed Init leaves the host in its "not running"
    // state.
    g_backend = b;
    // Must come before the PerformanceCounter call below, which picks the stepped or the real
    // clock by g_kind. With the old kind the start value could come from another clock than later
    // readings.
    g_kind = (b == HeadlessBackend()) ? BackendKind::Headless : BackendKind::Sdl;
    g_queue.clear();
    g_quitPosted = false;
    g_presents = 0;
    std::memset(g_keyDown, 0, sizeof g_keyDown);
    std::memset(g_keyToggled, 0, sizeof g_keyToggled);
    g_timers.clear();
    g_scrollBars.clear();
    g_devices.clear();
    g_exclusiveDevice = 0;
    g_exclusive = 0;
    // The zero point of TickCount.
    g_startCounter = PerformanceCounter();
    return true;
}

void Quit() {
    if (!g_backend) return;
    // MIDI and the sound output are shut down while the backend still exists; the backend itself
    // goes last.
    MidiClose();
    CloseAudioOutput();
    // The volumes belong to this run of the host, as its devices do.
    SetWaveOutVolume(0xFFFF, 0xFFFF);
    SetMidiVolume(0xFFFF, 0xFFFF);
    g_backend->Quit();
    g_backend = nullptr;
    g_queue.clear();
    g_timers.clear();
    // Collects only the programs that have already ended. Those still running stay in g_children,
    // and Quit does not wait for them.
    ReapChildren();
}

BackendKind Kind() { return g_kind; }
const Backend* CurrentBackend() { return g_backend; }
const char* BackendName() { return g_backend ? g_backend->name : "none"; }

// ---- windows and messages ----------------------------------------------------------------
WindowId CreateWindow(const WindowDesc& desc) {
    // An injected failure looks to the caller just like a backend that could not make the window:
    // the answer is 0 and no scroll bars are recorded.
    WindowId w = g_backend && !ServiceFails("window") ? g_backend->CreateWindow(desc) : 0;
    if (w) {
        // Both bars get an entry even when the window lacks them; the present flag is what FindBar
        // checks. Assigning fresh values also clears what an earlier window with the same id may
        // have left.
        auto& bars = g_scrollBars[w];
        bars[SB_HORZ] = ScrollBar{desc.hscroll, ScrollInfo{}};
        bars[SB_VERT] = ScrollBar{desc.vscroll, ScrollInfo{}};
    }
    return w;
}
void DestroyWindow(WindowId w) {
    if (!g_backend || !w) return;
    g_scrollBars.erase(w);
    // The exclusive level goes with its window, otherwise no other device could take it until the
    // holder gave it back. The device itself stays open.
    if (g_exclusive == w) { g_exclusive = 0; g_exclusiveDevice = 0; }
    // The index advances only when nothing was erased, because an erase moves the next timer into
    // the same place.
    for (size_t i = 0; i < g_timers.size();)
        if (g_timers[i].window == w) g_timers.erase(g_timers.begin() + long(i)); else ++i;
    g_backend->DestroyWindow(w);
}
void MoveWindow(WindowId w, int x, int y, int width, int height) {
    if (g_backend && w) g_backend->MoveWindow(w, x, y, width, height);
}
void SetWindowTitle(WindowId w, const char* t) { if (g_backend) g_backend->SetWindowTitle(w, t); }
void ShowWindow(WindowId w, bool s) { if (g_backend) g_backend->ShowWindow(w, s); }
// Asks for the client size with -1 preset and takes an unchanged width as "no such window". A
// backend's GetClientSize must therefore leave its outputs alone for an id it does not know.
bool WindowExists(WindowId w) {
    if (!g_backend || !w) return false;
    int cw = -1, ch = -1;
    g_backend->GetClientSize(w, &cw, &ch);
    return cw >= 0;
}
void GetClientSize(WindowId w, int* cw, int* ch) {
    *cw = 0; *ch = 0;
    if (g_backend) g_backend->GetClientSize(w, cw, ch);
}

bool PeekMessage(Message* out, bool remove) {
    Pump();
    if (g_queue.empty()) {
        // Reached only with an empty queue. With remove=false the flag stays set, so the quit is
        // reported again at the next call.
        if (g_quitPosted) {
            *out = Message{0, WM_QUIT, uintptr_t(g_quitCode), 0};
            if (remove) g_quitPosted = false;
            return true;
        }
        return false;
    }
    *out = g_queue.front();
    if (remove) g_queue.pop_front();
    return true;
}

// Walks the queue in order and can take a message from its middle, leaving the others in their
// places. It does not consult g_quitPosted: a quit asked for through PostQuitMessage is seen by
// the unfiltered form.
bool PeekMessage(Message* out, bool remove, WindowId w, uint32_t first, uint32_t last) {
    Pump();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if ((w && it->window != w) || it->message < first || it->message > last) continue;
        *out = *it;
        if (remove) g_queue.erase(it);
        return true;
    }
    return false;
}

bool GetMessage(Message* out) {
    for (;;) {
        if (PeekMessage(out, true)) return out->message != WM_QUIT;
        // Timers are fired by Pump and not by the backend, so while any exist the wait is cut from
        // 50 to 1 to get back to Pump in time.
        if (g_backend && g_backend->WaitEvent) g_backend->WaitEvent(g_timers.empty() ? 50 : 1);
    }
}

// The key table changes when the message is posted, not when it is read. IsKeyDown thus tells the
// state now, even with older key messages still waiting in the queue.
void PostMessage(WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        if (wp < 256) g_keyDown[wp] = true;
    } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
        if (wp < 256) g_keyDown[wp] = false;
    }
    g_queue.push_back(Message{w, m, wp, lp});
}
void PostQuitMessage(int code) { g_quitPosted = true; g_quitCode = code; }

int SetTimer(WindowId w, int id, int periodMs) {
    if (!g_backend || ServiceFails("timer")) return 0;
    // Setting a timer that exists changes its period but not its due time: the new period counts
    // from the next firing on.
    for (Timer& t : g_timers)
        if (t.window == w && t.id == id) { t.periodMs = periodMs; return id; }
    g_timers.push_back(Timer{w, id, periodMs < 1 ? 1 : periodMs, MonotonicNs() / 1000000 + periodMs});
    return id;
}
void KillTimer(WindowId w, int id) {
    for (size_t i = 0; i < g_timers.size(); ++i)
        if (g_timers[i].window == w && g_timers[i].id == id) { g_timers.erase(g_timers.begin() + long(i)); return; }
}

// ---- scroll bars ---------------------------------------------------------------------------
namespace {
// Returns null for an unknown window, a bar number outside the two, or a bar the window was made
// without. The range is tested before the array is indexed. The pointer stays valid until the
// window's entry is erased.
ScrollBar* FindBar(WindowId w, int bar) {
    auto it = g_scrollBars.find(w);
    if (it == g_scrollBars.end() || bar < SB_HORZ || bar > SB_VERT || !it->second[size_t(bar)].present) return nullptr;
    return &it->second[size_t(bar)];
}
// The last position is max less the page: with 0 to 100 and a page of 10, a position of 95 becomes
// 90. The lower limit is applied second so that it wins when the page exceeds the range: 0 to 5
// with a page of 10 gives last = -5, and the result is 0.
int ClampPos(const ScrollInfo& i, int pos) {
    const int last = i.page > 0 ? i.max - i.page : i.max;
    if (pos > last) pos = last;
    if (pos < i.min) pos = i.min;
    return pos;
}
}  // namespace

bool SetScrollInfo(WindowId w, int bar, const ScrollInfo& info) {
    ScrollBar* b = FindBar(w, bar);
    if (!b) return false;
    b->info = info;
    // The range and the page are put right first, because ClampPos computes with them. A reversed
    // range shrinks to the single value min.
    if (b->info.max < b->info.min) b->info.max = b->info.min;
    if (b->info.page < 0) b->info.page = 0;
    b->info.pos = ClampPos(b->info, info.pos);
    // Setting the bar ends any difference between the thumb and the position; the trackPos passed
    // in is ignored.
    b->info.trackPos = b->info.pos;
    return true;
}
bool GetScrollInfo(WindowId w, int bar, ScrollInfo* out) {
    ScrollBar* b = FindBar(w, bar);
    if (!b || !out) return false;
    *out = b->info;
    return true;
}
void SetScrollTrackPos(WindowId w, int bar, int pos) {
    // Only trackPos moves here. The position itself changes when the program answers the scroll
    // message with SetScrollInfo.
    if (ScrollBar* b = FindBar(w, bar)) b->info.trackPos = ClampPos(b->info, pos);
}

// ---- popup menus -----------------------------------------------------------------------------
bool TrackPopupMenu(WindowId owner, int x, int y, const MenuItem* items, int count) {
    if (!g_backend || !g_backend->PopupMenu || !items || count <= 0) return false;
    uint32_t id = 0;
    // The backend's answer is only an id. It is looked up in the list afterwards, so an id that is
    // not there, or that belongs to a separator or a disabled item, counts as no choice and posts
    // nothing.
    if (!g_backend->PopupMenu(owner, x, y, items, count, &id)) return false;
    for (int i = 0; i < count; ++i)
        if (items[i].id == id && !(items[i].flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) {
            PostMessage(owner, WM_COMMAND, uintptr_t(id), 0);
            return true;
        }
    return false;
}

// ---- input state -------------------------------------------------------------------------
void SetKeyDown(int vk, bool down) { if (vk >= 0 && vk < 256) g_keyDown[vk] = down; }
void SetKeyToggled(int vk, bool on) { if (vk >= 0 && vk < 256) g_keyToggled[vk] = on; }
void SetCursorState(WindowId, int x, int y) { g_cursorX = x; g_cursorY = y; }
bool IsKeyDown(int vk) {
    if (vk < 0 || vk > 255) return false;
    // The generic code is down when it was recorded itself or when either side's key was. The side
    // codes are looked up by themselves: VK_LSHIFT does not see a plain VK_SHIFT.
    if (vk == VK_SHIFT) return g_keyDown[VK_SHIFT] || g_keyDown[VK_LSHIFT] || g_keyDown[VK_RSHIFT];
    if (vk == VK_CONTROL) return g_keyDown[VK_CONTROL] || g_keyDown[VK_LCONTROL] || g_keyDown[VK_RCONTROL];
    if (vk == VK_MENU) return g_keyDown[VK_MENU] || g_keyDown[VK_LMENU] || g_keyDown[VK_RMENU];
    return g_keyDown[vk];
}
bool IsKeyToggled(int vk) { return vk >= 0 && vk < 256 && g_keyToggled[vk]; }
// The failure list serves as a plain switch here: naming "swapbuttons" reports swapped buttons,
// not an error.
bool MouseButtonsSwapped() { return headless::FailNow("swapbuttons"); }
void ShowCursor(bool s) { if (g_backend) g_backend->ShowCursor(s); }
void SetCursorPos(WindowId w, int x, int y) {
    // Recorded here as well as passed on, so GetCursorPos gives the new place at once without
    // waiting for a mouse event.
    g_cursorX = x; g_cursorY = y;
    if (g_backend) g_backend->SetCursorPos(w, x, y);
}
void GetCursorPos(WindowId, int* x, int* y) { *x = g_cursorX; *y = g_cursorY; }

// ---- display -----------------------------------------------------------------------------
int StandardDisplayModes(DisplayMode* out, int max) {
    static const int sizes[][2] = {{320, 240}, {400, 300}, {512, 384}, {640, 480}, {800, 600},
                                   {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}, {1600, 1200}};
    int n = 0;
    for (int bpp : {16, 32})
        for (const auto& s : sizes)
            if (n < max) out[n++] = DisplayMode{s[0], s[1], bpp};
    return n;
}
int EnumDisplayModes(DisplayMode* out, int max) {
    if (ServiceFails("enummodes")) return -1;
    return g_backend ? g_backend->EnumDisplayModes(out, max) : 0;
}
int32_t SetDisplayMode(WindowId w, int width, int height, int bpp) {
    if (!g_backend) return DDERR_GENERIC;
    if (ServiceFails("displaymode")) return DDERR_INVALIDMODE;
    return g_backend->SetDisplayMode(w, width, height, bpp);
}
void GetDesktopMode(DisplayMode* out) {
    *out = DisplayMode{1920, 1080, 32};
    if (ServiceFails("desktopmode")) { *out = DisplayMode{0, 0, 0}; return; }
    if (g_backend) g_backend->GetDesktopMode(out);
}
void Present(WindowId w, const uint32_t* px, int width, int height, int pitch) {
    // Counted before the backend is looked at, so the count covers pages handed in, whether or not
    // they were shown.
    ++g_presents;
    if (g_backend) g_backend->Present(w, px, width, height, pitch);
}
uint64_t PresentCount() { return g_presents; }
// Turns a page into packed 0x00RRGGBB rows: out moves on by width, while the source moves by
// bytesPerLine, which may include padding. Formats other than 15 and 24 are copied as 32-bit
// pixels, so a 16-bit RGB565 page must not be passed here.
void PixelsToRgb(const void* pixels, int width, int height, int bytesPerLine, int format, uint32_t* out) {
    const uint8_t* rows = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y, out += width) {
        const uint8_t* p = rows + size_t(y) * size_t(bytesPerLine);
        if (format == 15) {
            for (int x = 0; x < width; ++x) {
                // Built from single bytes, low byte first, so neither the alignment of the row nor
                // the machine's byte order matters.
                const uint32_t v = uint32_t(p[2 * x]) | uint32_t(p[2 * x + 1]) << 8;
                // Each 5-bit part moves to the top of its 8-bit place and the low three bits stay
                // 0. Full red 0x7C00 becomes 0xF80000, and white 0x7FFF becomes 0xF8F8F8.
                out[x] = ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
            }
        } else if (format == 24) {
            for (int x = 0; x < width; ++x) out[x] = uint32_t(p[3 * x]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x + 2];
        } else {
            std::memcpy(out, p, size_t(width) * 4);
        }
    }
}
int GetDisplayFormat(WindowId w) {
    if (ServiceFails("pixelformat")) return 0;
    return g_backend && g_backend->GetDisplayFormat ? g_backend->GetDisplayFormat(w) : 32;
}
void PresentPixels(WindowId w, const void* px, int width, int height, int bytesPerLine, int format) {
    ++g_presents;
    if (g_backend && g_backend->PresentPixels) g_backend->PresentPixels(w, px, width, height, bytesPerLine, format);
}

// ---- the display device ----------------------------------------------------------------------
int EnumDisplayDrivers(DisplayDriver* out, int max) {
    if (!g_backend || !out) return 0;
    int screens = g_backend->ScreenCount ? g_backend->ScreenCount() : 1;
    // There is at least the primary display, even when the backend reports no screen.
    if (screens < 1) screens = 1;
    int n = 0;
    for (int i = 0; i < screens && n < max; ++i, ++n) {
        DisplayDriver& d = out[n];
        std::memset(&d, 0, sizeof d);
        // The primary display's GUID is zero; the others carry their screen number.
        if (i > 0) { d.guid[0] = 'L'; d.guid[1] = 'F'; d.guid[15] = uint8_t(i); }
        // Names count from 1 while screens count from 0: the second screen, i = 1, is "display2".
        std::snprintf(d.name, sizeof d.name, i == 0 ? "display" : "display%d", i + 1);
        char screen[200] = "";
        if (g_backend->ScreenName) g_backend->ScreenName(i, screen, sizeof screen);
        std::snprintf(d.description, sizeof d.description, "%s%s", i == 0 ? "Primary Display Driver: " : "Display: ",
                      screen);
    }
    return n;
}
int32_t CreateDisplayDevice(const uint8_t* guid, int* device) {
    if (device) *device = 0;
    if (!g_backend || !device || ServiceFails("displaydevice")) return DDERR_GENERIC;
    bool zero = true;
    // A null guid skips the loop and leaves zero true, so it means the primary display just as 16
    // zero bytes do.
    for (int i = 0; guid && i < 16; ++i) zero = zero && guid[i] == 0;
    if (!zero) {
        DisplayDriver list[16];
        // The GUIDs are made up anew from the screen numbers at each listing. One is recognised as
        // long as its screen still exists and is among the first 16.
        int n = EnumDisplayDrivers(list, 16);
        bool found = false;
        for (int i = 0; i < n && !found; ++i) found = std::memcmp(list[i].guid, guid, 16) == 0;
        if (!found) return DDERR_NOTFOUND;
    }
    *device = g_nextDevice++;
    g_devices[*device] = 0;
    return DD_OK;
}
void ReleaseDisplayDevice(int device) {
    g_devices.erase(device);
    if (g_exclusiveDevice == device) { g_exclusiveDevice = 0; g_exclusive = 0; }
}
// The checks run from the device to the window to the flags, so an unknown device is reported
// before anything else. The level is changed only after all of them have passed.
int32_t SetCooperativeLevel(int device, WindowId w, uint32_t flags) {
    if (!g_devices.count(device)) return DDERR_INVALIDOBJECT;
    if (!WindowExists(w)) return DDERR_INVALIDPARAMS;
    if (ServiceFails("cooplevel")) return DDERR_GENERIC;
    if (flags & DDSCL_EXCLUSIVE) {
        if (!(flags & DDSCL_FULLSCREEN)) return DDERR_INVALIDPARAMS;
        if (ServiceFails("exclusivelevel")) return DDERR_NOEXCLUSIVEMODE;
        // The holder itself may ask again, which moves the level to the window given now.
        if (g_exclusiveDevice && g_exclusiveDevice != device) return DDERR_EXCLUSIVEMODEALREADYSET;
        g_exclusiveDevice = device;
        g_exclusive = w;
        return DD_OK;
    }
    if (!(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    // Only the holder's own return to the normal level frees it; another device going to normal
    // leaves it in place.
    if (g_exclusiveDevice == device) { g_exclusiveDevice = 0; g_exclusive = 0; }
    return DD_OK;
}
WindowId ExclusiveOwner() { return g_exclusive; }
int32_t GetDisplayCaps(int device, DisplayCaps* driver, DisplayCaps* emulation) {
    if (!g_devices.count(device)) return DDERR_INVALIDOBJECT;
    if (ServiceFails("displaycaps")) return DDERR_GENERIC;
    // Pages live in memory: blits and flips are the host's, no video memory of its own.
    const uint32_t blt = 0x40, flip = 0x2000;
    if (driver) *driver = DisplayCaps{380, blt | flip, 0, 0};
    if (emulation) *emulation = DisplayCaps{380, blt | flip, 0, 0};
    return DD_OK;
}
int32_t CreateSurface(int device, uint32_t caps, int width, int height) {
    auto it = g_devices.find(device);
    if (it == g_devices.end()) return DDERR_INVALIDOBJECT;
    if (width <= 0 || height <= 0) return DDERR_INVALIDPARAMS;
    if (caps & DDSCAPS_PRIMARYSURFACE) return ServiceFails("primarysurface") ? DDERR_OUTOFMEMORY : DD_OK;
    if (caps & DDSCAPS_BACKBUFFER) return ServiceFails("backbuffer") ? DDERR_OUTOFMEMORY : DD_OK;
    // Counts the off-screen pages asked for, including refused ones; the primary and back buffers
    // have returned above. The count lets "offscreensurface2" spare a device's first page and
    // refuse the later ones.
    const int page = ++it->second;
    if (ServiceFails("offscreensurface") || (page >= 2 && ServiceFails("offscreensurface2")))
        return DDERR_OUTOFMEMORY;
    return DD_OK;
}
int32_t LockSurface(int device, uint32_t caps) {
    if (!g_devices.count(device)) return DDERR_INVALIDOBJECT;
    if ((caps & DDSCAPS_PRIMARYSURFACE) && ServiceFails("primarylock")) return DDERR_GENERIC;
    if ((caps & DDSCAPS_BACKBUFFER) && ServiceFails("backbufferlock")) return DDERR_GENERIC;
    return DD_OK;
}
int32_t FlipToGdiSurface(int device) {
    if (!g_devices.count(device)) return DDERR_INVALIDOBJECT;
    return ServiceFails("fliptogdi") ? DDERR_GENERIC : DD_OK;
}
// The key is not stored, which is why its parameter has no name; the call only checks the request
// and gives an answer.
int32_t SetColorKey(int device, uint32_t flags, uint32_t) {
    if (!g_devices.count(device)) return DDERR_INVALIDOBJECT;
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    return ServiceFails("colorkey") ? DDERR_GENERIC : DD_OK;
}
int32_t GetPresentStatus(WindowId w) {
    return g_backend && g_backend->PresentStatus ? g_backend->PresentStatus(w) : DD_OK;
}

namespace {
// Where the beam is: a frame of the refresh period, the last 20th of it the blank.
struct Beam { int64_t pos, period; };
// The beam is computed, not read from the screen: the clock modulo the refresh period. At 60 Hz
// and a nanosecond clock the period is 16666666 ticks.
Beam BeamOf(WindowId w) {
    int rate = g_backend && g_backend->RefreshRate ? g_backend->RefreshRate(w) : 60;
    if (rate <= 0) rate = 60;
    int64_t period = PerformanceFrequency() / rate;
    // At 20 ticks or more the blank is at least one tick long. GetScanLine divides by that length,
    // and WaitVerticalBlank needs a blank that can be hit.
    if (period < 20) period = 20;
    return Beam{PerformanceCounter() % period, period};
}
// The picture's part of the period; the rest is the blank.
int64_t ActivePart(const Beam& b) { return (b.period * 19 + 19) / 20; }
// At 60 Hz with the nanosecond clock the blank begins at tick 15833333 of 16666666, about 0.83 ms
// before the period ends.
bool InBlank(const Beam& b) { return b.pos >= ActivePart(b); }
}  // namespace

bool InVerticalBlank(WindowId w) { return InBlank(BeamOf(w)); }
int GetScanLine(WindowId w) {
    int cw = 0, ch = 0;
    GetClientSize(w, &cw, &ch);
    // A window without a height, or none at all, is treated as 480 lines, which also keeps the
    // result from sticking at 0.
    if (ch <= 0) ch = 480;
    const Beam b = BeamOf(w);
    // The lines of the picture, then those of the blank.
    const int64_t active = ActivePart(b);
    if (b.pos < active) return int(b.pos * ch / active);
    // The blank adds a 19th of the height and one line. For 480 lines that is 26, so the result
    // runs from 480 to 505 in the blank and from 0 to 479 in the picture.
    return ch + int((b.pos - active) * (ch / 19 + 1) / (b.period - active));
}
void WaitVerticalBlank(WindowId w, bool end) {
    // First out of the state waited for, then into it: the next edge, not the one behind.
    for (int pass = 0; pass < 2; ++pass) {
        const bool want = pass == 0 ? end : !end;
        // The bound keeps a clock that stands still from hanging the caller; the pass is then
        // given up.
        for (int guard = 0; guard < 1000000; ++guard) {
            Beam b = BeamOf(w);
            if (InBlank(b) == want) break;
            const int64_t edge = want ? ActivePart(b) : b.period;
            const int64_t ms = (edge - b.pos) * 1000 / PerformanceFrequency();
            // Sleeps to a millisecond short of the edge and reads the clock repeatedly for the
            // rest, since a sleep may last longer than asked. With 15.8 ms to go, ms is 15 and the
            // sleep 14. On a stepped clock Sleep moves the time forward itself.
            if (ms >= 2) Sleep(int(ms - 1));
        }
    }
}

int MessageBox(WindowId owner, const char* text, const char* caption, unsigned type) {
    if (!g_backend) return IDOK;
    return g_backend->MessageBox(owner, text ? text : "", caption ? caption : "", type);
}

// Only the entries counted by the return value are filled; the rest of out is left untouched. The
// labels are string literals and need no freeing.
int BoxButtons(unsigned type, BoxButton out[3]) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            out[0] = {IDOK, "OK", true, false};
            out[1] = {IDCANCEL, "Cancel", false, true};
            return 2;
        case MB_ABORTRETRYIGNORE:
            out[0] = {IDABORT, "Abort", true, false};
            out[1] = {IDRETRY, "Retry", false, false};
            out[2] = {IDIGNORE, "Ignore", false, false};
            return 3;
        case MB_YESNOCANCEL:
            out[0] = {IDYES, "Yes", true, false};
            out[1] = {IDNO, "No", false, false};
            out[2] = {IDCANCEL, "Cancel", false, true};
            return 3;
        case MB_YESNO:
            out[0] = {IDYES, "Yes", true, false};
            out[1] = {IDNO, "No", false, false};
            return 2;
        case MB_RETRYCANCEL:
            out[0] = {IDRETRY, "Retry", true, false};
            out[1] = {IDCANCEL, "Cancel", false, true};
            return 2;
        default:
            out[0] = {IDOK, "OK", true, true};
            return 1;
    }
}

int BoxEscapeAnswer(unsigned type) {
    BoxButton b[3];
    const int n = BoxButtons(type, b);
    for (int i = 0; i < n; ++i)
        if (b[i].onEscape) return b[i].answer;
    return 0;
}

// ---- clock -------------------------------------------------------------------------------
int64_t PerformanceFrequency() {
    int64_t step = 0;
    // The stepped clock counts microseconds, in keeping with Sleep, which advances it by 1000 per
    // millisecond. PerformanceCounter makes the same choice by the same test; the two must agree
    // or every time computed from them is off.
    if (g_kind == BackendKind::Headless && headless::ClockStep(&step)) return 1000000;
    return 1000000000;  // the monotonic clock counts nanoseconds
}
int64_t PerformanceCounter() {
    int64_t step = 0;
    if (g_kind == BackendKind::Headless && headless::ClockStep(&step)) return headless::SteppedCounter();
    return MonotonicNs();
}
SystemTime GetSystemTime() {
    SystemTime st{};
    if (g_kind == BackendKind::Headless && headless::FixedSystemTime(&st)) return st;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    // The C library counts years from 1900 and months from 0; both are shifted to the calendar's
    // numbers. The day of the week needs no change: Sunday is 0.
    st.year = t.tm_year + 1900; st.month = t.tm_mon + 1; st.dayOfWeek = t.tm_wday; st.day = t.tm_mday;
    st.hour = t.tm_hour; st.minute = t.tm_min; st.second = t.tm_sec; st.milliseconds = int(ts.tv_nsec / 1000000);
    return st;
}
void Sleep(int ms) {
    if (ms <= 0) return;
    int64_t step = 0;
    if (g_kind == BackendKind::Headless && headless::ClockStep(&step)) {
        headless::AdvanceClock(int64_t(ms) * 1000);  // stepped time passes without waiting
        return;
    }
    // Split because the nanosecond part must stay below a second: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}
uint32_t TickCount() {
    int64_t f = PerformanceFrequency();
    // f / 1000 is the number of ticks in a millisecond: 1000000 on the real clock, 1000 on the
    // stepped one. The 32-bit result wraps to 0 after about 49.7 days, so callers should compare
    // by unsigned difference.
    return uint32_t((PerformanceCounter() - g_startCounter) / (f / 1000));
}

// ---- processes ---------------------------------------------------------------------------
// Spawns a program of the run folder (a name without a slash never searches the PATH).
static bool Spawn(const char* program, const char* const* args, pid_t* pid) {
    std::vector<char*> argv;
    std::string prog = program;
    // The prefix is added before argv takes its pointer into prog, because changing the string
    // afterwards could move its text. The program sees the prefixed form as its argv[0].
    if (prog.find('/') == std::string::npos) prog = "./" + prog;
    argv.push_back(const_cast<char*>(prog.c_str()));
    if (args)
        for (const char* const* a = args; *a; ++a) argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);
    return posix_spawn(pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}
bool StartProcess(const char* program, const char* const* args) {
    ReapChildren();
    pid_t pid = 0;
    if (!Spawn(program, args, &pid)) return false;
    g_children.push_back(pid);
    return true;
}
// The child is not put into g_children, so ReapChildren cannot collect it first and take the
// status waited for here. True means only that it ran: its exit status is not looked at.
bool RunProcess(const char* program, const char* const* args) {
    pid_t pid = 0;
    if (!Spawn(program, args, &pid)) return false;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only that error leads to
    // another try.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return true;
}
int StartProcessChecked(const char* program, const char* const* args, int waitMs) {
    if (!StartProcess(program, args)) return -1;
    // StartProcess has just appended this child, and nothing in the loop touches the list, so it
    // stays the last entry and pop_back removes the right one.
    const pid_t pid = g_children.back();
    // Looks first and sleeps after, in steps of 10 ms. A waitMs of 0 still gives one look, and 25
    // gives looks at 0, 10, 20 and 30.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            g_children.pop_back();
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
        }
        // Leaves the child in g_children, so a later ReapChildren collects it.
        if ((r < 0 && errno != EINTR) || waited >= waitMs) return 0;
        const timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}
void ReapChildren() {
    for (size_t i = 0; i < g_children.size();) {
        int status = 0;
        pid_t r = waitpid(g_children[i], &status, WNOHANG);
        // Ended (r is the child) or no longer ours to wait for (-1): either way it is done.
        if (r != 0 && !(r < 0 && errno == EINTR)) {
            // The last entry fills the gap, as the order does not matter. i stays where it is so
            // that the moved entry is checked too.
            g_children[i] = g_children.back();
            g_children.pop_back();
        } else {
            ++i;
        }
    }
}
int RunningChildren() {
    ReapChildren();
    return int(g_children.size());
}

// ---- audio, dialogs ------------------------------------------------------------------------
bool PlayWave(const char* path, bool loop) { return g_backend && g_backend->PlayWave(path, loop); }
void StopWave() { if (g_backend) g_backend->StopWave(); }
bool FileDialog(WindowId owner, const FileDialogDesc& desc, char* out, size_t n) {
    if (!out || n == 0) return false;
    out[0] = 0;
    if (!g_backend) return false;
    if (g_backend->FileDialog(owner, desc, out, n)) return true;
    // The backend may have written part of an answer before it failed or was cancelled, so the
    // buffer is emptied again.
    out[0] = 0;
    return false;
}
bool OpenFileDialog(WindowId owner, const char* title, const char* filter, char* out, size_t n) {
    FileDialogDesc desc;
    desc.title = title;
    desc.filter = filter;
    return FileDialog(owner, desc, out, n);
}

// ---- environment -----------------------------------------------------------------------------
const char* GetEnv(const char* name) { return std::getenv(name); }
uint64_t TotalPhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell, and the result is then 0, "unknown". Both
    // factors are widened first so that the product does not overflow where long has 32 bits.
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}
uint64_t AvailablePhysicalMemory() {
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

namespace {
// 0x80..0x9F differ from Latin-1; the rest maps to the same code point.
const uint16_t kCp1252High[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                  0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C,
                                  0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,
                                  0x017E, 0x0178};
}  // namespace

// The inverse of the table: 0x20AC is its first entry and gives 0x80. A code point with no place
// in the code page gives -1, and so does one from 0x80 to 0x9F that the table does not hold.
int CodePointToCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

// A null text gives an empty string. With outSize 0 nothing is written, not even the terminator.
size_t Cp1252ToUtf8(const char* in, char* out, size_t outSize) {
    const uint16_t* hi = kCp1252High;
    if (outSize == 0) return 0;
    size_t o = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); p && *p; ++p) {
        // For byte 0x80 the table gives 0x20AC, which becomes the three bytes E2 82 AC. Every code
        // point here is below 0x10000, so three bytes are enough.
        uint32_t cp = *p >= 0x80 && *p < 0xA0 ? hi[*p - 0x80] : *p;
        char buf[3];
        size_t len;
        if (cp < 0x80) { buf[0] = char(cp); len = 1; }
        else if (cp < 0x800) { buf[0] = char(0xC0 | (cp >> 6)); buf[1] = char(0x80 | (cp & 0x3F)); len = 2; }
        else { buf[0] = char(0xE0 | (cp >> 12)); buf[1] = char(0x80 | ((cp >> 6) & 0x3F)); buf[2] = char(0x80 | (cp & 0x3F)); len = 3; }
        // Stops before a character that would not fit whole together with the terminator, so the
        // output is not cut inside a sequence. A three-byte character needs an outSize of 4; with
        // 3 the result is empty.
        if (o + len >= outSize) break;
        std::memcpy(out + o, buf, len);
        o += len;
    }
    out[o] = 0;
    return o;
}

}  // namespace host
