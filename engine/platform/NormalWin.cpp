/*
 * Creates the program's window, its display object and its four pages, and routes window messages.
 * InitGameWindow reaches GameSurfaces through SetDirectDrawMode, while InitApplicationWindow sets
 * the normal level and calls ApplicationSurfaces; both fill the shared g_rec and hand it to svgahi
 * as the drawing display. Failing steps leave ErrorCode 20 and usually a text in g_errorText,
 * which ErrorExit shows at the end of both set-ups. Messages run from PumpWindowMessages through
 * WindowProc to the handler table and then to DefWindowProc. Since this state is file-level, there
 * is one window and one display at a time.
 */
#include "platform/NormalWin.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/paths.h"

namespace {

// The single display description. SetDisplay and SelectDisplay pass its address on, so changes
// made here are seen by the drawing code at once.
DisplayRec g_rec;
NormalWin* g_self = nullptr;
// Indexed directly by message number; null means no handler.
MsgHandler g_table[2048];
MsgHandler g_extra = nullptr;     // message 0x8000
char g_className[81] = "";
char g_title[81] = "";
// A text left here counts as a pending failure even when ErrorCode is 0; ErrorExit shows and
// empties it.
char g_errorText[256] = "";
int g_logLevel = 0;
S_GpxModes g_modes;
WindowClassRec g_class;
DriverRec g_drivers[5];
int g_driverCount = 0;
// Index into g_drivers. 0 stands for the default driver, for which no GUID is passed.
int g_selectedDriver = 0;
void (*g_sizeHook)() = nullptr;
void (*g_hscrollHook)() = nullptr;
void (*g_vscrollHook)() = nullptr;
// Memory of the surfaces by page number; reallocated only when a display mode is set.
std::vector<uint8_t> g_memory[4];
// The size the flip chain's surfaces are made with; BeginPages must set it before
// create_primary_surface reads it.
int g_surfaceWidth = 0, g_surfaceHeight = 0;
const char* kLog = "Normhi.log";

// Passes the text as an argument and not as the format, so a percent sign in it does no harm.
void Trace(const char* text) { if (g_logLevel == 1) WriteLog(kLog, "%s", text); }

void SetErrorText(const char* text) { std::snprintf(g_errorText, sizeof g_errorText, "%s", text); }

void AppendErrorText(const char* text) {
    size_t len = std::strlen(g_errorText);
    // The buffer always holds a terminated string, so at least one byte remains; text that does
    // not fit is cut off.
    std::snprintf(g_errorText + len, sizeof g_errorText - len, "%s", text);
}

void AppendDDError(int32_t result) {
    char buf[64] = "";
    svgahi::DDErrorText(buf, result);
    AppendErrorText(buf);
}

// SetErrorText replaces whatever stood there, so the result's own text has to be appended after
// it.
void Fail(const char* text, int32_t result) {
    ErrorCode = 20;
    SetErrorText(text);
    AppendDDError(result);
}

// A failure whose text carries the result code; the compiler checks the format against it.
void FailWithCode(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FailWithCode(const char* format, ...) {
    ErrorCode = 20;
    char buf[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    SetErrorText(buf);
}

// The code as the texts' "%08lx" takes it.
unsigned long CodeOf(int32_t result) { return (unsigned long)uint32_t(result); }

// The 81 is the size of g_className and g_title, the two buffers passed in; longer names are cut
// to 80 characters.
void CopyName(char* out, const char* in) { std::snprintf(out, 81, "%s", in && *in ? in : "Default Window"); }

// 24-bit modes use 4 bytes a pixel, as 32-bit ones do; lower depths use 2.
int BytesPerPixel() { return g_rec.bitsPerPixel >= 24 ? 4 : 2; }

// The pages' descriptors from the surfaces' memory; pages 0 and 1 without memory of their
// own show the drawing pages (svgahi fills their addresses).
void DescribePages(int width, int height) {
    const int bpp = BytesPerPixel();
    const bool screen15 = g_rec.screenBits == 15;
    for (int p = 0; p < 4; ++p) {
        ScreenDesc& d = g_rec.page[p];
        d.address = g_memory[p].empty() ? nullptr : g_memory[p].data();
        d.width = int16_t(width);
        d.height = int16_t(height);
        // On a 15-bit screen pages 0 and 1 have 2 bytes a pixel, while the drawing pages keep the
        // depth of the mode.
        d.bytesPerPixel = int16_t(p < 2 && screen15 ? 2 : bpp);
        // A width of 800 at 4 bytes gives 3200. The field has 16 bits, so at 4 bytes a pixel the
        // width has to stay at or below 8191.
        d.bytesPerLine = int16_t(width * d.bytesPerPixel);
    }
    g_rec.flipMemory[0] = g_memory[0].empty() ? nullptr : g_memory[0].data();
    g_rec.flipMemory[1] = g_memory[1].empty() ? nullptr : g_memory[1].data();
    g_rec.frontBuffer = 0;
}

// Memory of the flip chain's own: both buffers in page mode 0 (drawn into directly), one
// RGB555 screen on a 15-bit screen, none otherwise.
void ScreenMemory(int width, int height, bool twoBuffers) {
    // Must match what DescribePages writes for pages 0 and 1: 640 x 480 at 4 bytes is 1228800
    // bytes.
    const size_t bytes = size_t(width) * size_t(height) * size_t(g_rec.screenBits == 15 ? 2 : BytesPerPixel());
    if (twoBuffers) {
        g_memory[0].assign(bytes, 0);
        g_memory[1].assign(bytes, 0);
    } else if (g_rec.screenBits == 15) {
        g_memory[0].assign(bytes, 0);
    }
}

void ReleaseObject() {
    if (!g_rec.ddraw) return;
    // The window returns to the normal level while the object still exists, so full-screen control
    // is given up before the release.
    host::SetCooperativeLevel(g_rec.ddraw, g_rec.window, host::DDSCL_NORMAL);
    host::ReleaseDisplayDevice(g_rec.ddraw);
    // Zero marks the object as gone and turns a second call into a no-op.
    g_rec.ddraw = 0;
}

// Position of one scroll bar after a move, kept inside 0 ... extent - page.
int ClampScroll(int pos, int page, int extent) {
    // Position 500 with a page of 300 in an extent of 600 becomes 300. A page larger than the
    // extent gives a negative value, which the next line turns into 0.
    if (pos + page > extent) pos = extent - page;
    return pos < 0 ? 0 : pos;
}

void UpdateBar(host::WindowId w, int bar, int extent, int page, int pos) {
    host::ScrollInfo i;
    i.min = 0;
    i.max = extent;
    i.page = page;
    i.pos = pos;
    host::SetScrollInfo(w, bar, i);
}

int32_t ApplicationSurfaces(NormalWin& nw, int width, int height);

// Serves both scroll bars: it computes the new position, clamps it, and then sets the bar and the
// view from the same value, so the two cannot drift apart.
int Scroll(host::WindowId w, int bar, uintptr_t wParam) {
    NormalWin* self = g_self;
    if (!self) return 0;
    ScreenDesc d;
    self->GetScreen(&d);
    int cw = 0, ch = 0;
    host::GetClientSize(w, &cw, &ch);
    int vx = 0, vy = 0;
    self->GetView(&vx, &vy);
    const bool horz = bar == host::SB_HORZ;
    const int extent = horz ? d.width : d.height, page = horz ? cw : ch;
    int pos = horz ? vx : vy;
    // The low 16 bits of wParam carry the scroll request.
    switch (int(wParam & 0xFFFF)) {
        case host::SB_LINELEFT: pos -= 2; break;
        case host::SB_LINERIGHT: pos += 2; break;
        case host::SB_PAGELEFT: pos -= 20; break;
        case host::SB_PAGERIGHT: pos += 20; break;
        case host::SB_THUMBTRACK: {
            host::ScrollInfo i;
            // Without the bar's data nothing moves; the 1 tells WindowProc that the message is
            // dealt with.
            if (!host::GetScrollInfo(w, bar, &i)) return 1;
            pos = i.trackPos;
            break;
        }
        default: break;
    }
    pos = ClampScroll(pos, page, extent);
    UpdateBar(w, bar, extent, page, pos);
    if (horz) self->SetViewX(pos); else self->SetViewY(pos);
    void (*hook)() = horz ? g_hscrollHook : g_vscrollHook;
    // The hook runs after the view has moved and before the page is shown.
    if (hook) hook();
    self->BltPage();
    return 0;
}

}  // namespace

NormalWin::NormalWin() {
    g_self = this;
    SetTextFont(BuiltInFont);
    SetTextStep(6, 0);
    SetDrawMode(0);
    g_rec = DisplayRec{};
    g_className[0] = 0;
    g_title[0] = 0;
    g_errorText[0] = 0;
    // Drops handlers registered earlier, so modules that install their own must do so after this
    // object exists.
    std::memset(g_table, 0, sizeof g_table);
    g_extra = nullptr;
    // The record points at the g_className buffer itself, so a name copied there later shows in it
    // without another update.
    g_class = WindowClassRec{CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, &NormalWin::WindowProc, 0, 0, 0, 0, g_className,
                             g_className};
    g_sizeHook = g_hscrollHook = g_vscrollHook = nullptr;
    EnumerateDD();
    host::RemoveFile("NORMHI.LOG");
}

NormalWin::~NormalWin() {
    // Emptied first, so that tearing down the window cannot call back into a handler.
    std::memset(g_table, 0, sizeof g_table);
    g_extra = nullptr;
    // Comes before the window is destroyed, because giving back the display object still refers to
    // it.
    ReleaseDirectDraw();
    g_rec.menu = 0;
    if (g_rec.window) {
        host::KillTimer(g_rec.window, 1);
        host::DestroyWindow(g_rec.window);
    }
    // g_rec outlives this object, so the drawing code has to be detached from it explicitly.
    if (GetDisplay() == &g_rec) SelectDisplay(nullptr);
    if (g_self == this) g_self = nullptr;
}

// ---- drivers ------------------------------------------------------------------------------------
void NormalWin::EnumerateDD() {
    std::memset(g_drivers, 0, sizeof g_drivers);
    g_driverCount = 0;
    g_selectedDriver = 0;
    host::DisplayDriver found[16];
    const int n = host::EnumDisplayDrivers(found, 16);
    // Up to 16 drivers are asked for, but the table takes the first five.
    for (int i = 0; i < n && g_driverCount < 5; ++i) {
        DriverRec& d = g_drivers[g_driverCount++];
        std::memcpy(d.guid, found[i].guid, 16);
        std::snprintf(d.name, sizeof d.name, "%.127s", found[i].name);
        std::snprintf(d.description, sizeof d.description, "%.255s", found[i].description);
    }
}

int NormalWin::GetDriverCount() { return g_driverCount; }
void NormalWin::GetDriver(DriverRec* out, int index) {
    if (!out) return;
    *out = g_drivers[index >= 1 && index < g_driverCount ? index : 0];
}
int NormalWin::GetSelectedDriver() { return g_selectedDriver; }
// An index outside the table selects the default driver instead of failing.
void NormalWin::SelectDriver(int index) { g_selectedDriver = index >= 1 && index < g_driverCount ? index : 0; }

// ---- windows ------------------------------------------------------------------------------------
host::WindowId NormalWin::InitGameWindow(const char* className, const char* title, int width, int height, int bits,
                                         int pageMode) {
    CopyName(g_className, className);
    CopyName(g_title, title);
    host::WindowDesc d;
    d.title = g_title;
    d.x = 0; d.y = 0; d.width = width; d.height = height;
    d.fullscreen = true;
    host::WindowId w = host::CreateWindow(d);
    g_rec.window = w;
    // Timer 1 belongs to the window; the paths that destroy it here stop the timer by the same
    // number.
    if (!w || !host::SetTimer(w, 1, 1)) {
        // If the timer failed, the window is destroyed again and only ErrorCode is set, which is
        // enough for ErrorExit to speak up.
        if (w) host::DestroyWindow(w);
        else SetErrorText("Main Window Init Failed \n ");
        g_rec.window = 0;
        ErrorCode = 20;
    } else {
        host::ShowWindow(w, true);
        SetDirectDrawMode(width, height, bits, 0, pageMode);
    }
    ErrorExit();
    // ErrorExit may have destroyed the window at the user's choice, so the id is returned only if
    // the window still exists.
    return host::WindowExists(g_rec.window) ? g_rec.window : 0;
}

namespace {

// Registers the class and makes the desktop window of the rectangle and style.
host::WindowId MakeDesktopWindow(const char* className, const char* title, const GdiRect* rect, uint32_t style,
                                 GdiRect* used) {
    CopyName(g_className, className);
    CopyName(g_title, title);
    if (rect) {
        *used = *rect;
    } else {
        host::DisplayMode m;
        // Without a rectangle the window covers the whole desktop.
        host::GetDesktopMode(&m);
        *used = GdiRect{0, 0, m.width, m.height};
    }
    host::WindowDesc d;
    d.title = g_title;
    d.x = used->left;
    d.y = used->top;
    // Right and bottom are exclusive: left 10 and right 650 make a width of 640.
    d.width = used->right - used->left;
    d.height = used->bottom - used->top;
    d.fullscreen = false;
    d.resizable = (style & host::WS_THICKFRAME) != 0;
    d.hscroll = (style & host::WS_HSCROLL) != 0;
    d.vscroll = (style & host::WS_VSCROLL) != 0;
    return host::CreateWindow(d);
}

}  // namespace

host::WindowId NormalWin::InitApplicationWindow(const char* className, const char* title, const char* menuName,
                                                const GdiRect* rect, uint32_t style, uint32_t) {
    if (style == 0) style = 0xFF0000u;
    ReleaseDirectDraw();   // the pages of an earlier display go first
    GdiRect r;
    host::WindowId w = MakeDesktopWindow(className, title, rect, style, &r);
    g_rec.window = w;
    // No menu resources exist here: a named menu cannot be loaded, and the window has none.
    (void)menuName;
    g_rec.menu = 0;
    if (!w) {
        ErrorCode = 20;
        SetErrorText("Main Window Init Failed \n ");
    } else if (!host::SetTimer(w, 1, 1)) {
        ErrorCode = 20;
        SetErrorText("Timer not initialized !! \n ");
    } else {
        host::ShowWindow(w, true);
    }
    // An error still pending from before this call also stops the set-up here, without a display
    // being made.
    if (ErrorCode == 0 && g_errorText[0] == 0 && SetNormalLevel()) {
        // The drawing pages are 32-bit whatever the desktop uses; screenBits records the screen's
        // own depth. Both must be known before ApplicationSurfaces, which sizes its memory by
        // them.
        g_rec.bitsPerPixel = 32;
        g_rec.screenBits = host::GetDisplayFormat(w);
        g_rec.originX = r.left;
        g_rec.originY = r.top;
        ApplicationSurfaces(*this, r.right - r.left, r.bottom - r.top);
    }
    if (ErrorCode == 0 && g_errorText[0] == 0 && w) {
        // Needs the pages, since the ranges of the bars come from the page size.
        if (style & (host::WS_HSCROLL | host::WS_VSCROLL)) InitScrollBars();
        // Registered only once the pages stand, so a size or scroll message cannot reach these
        // handlers during the set-up.
        SetHandler(host::WM_DESTROY, OnDestroy);
        SetHandler(host::WM_MOVE, OnMove);
        SetHandler(host::WM_SIZE, OnSize);
        SetHandler(host::WM_HSCROLL, OnHScroll);
        SetHandler(host::WM_VSCROLL, OnVScroll);
        host::PostMessage(w, host::WM_PAINT);
    }
    ErrorExit();
    return host::WindowExists(g_rec.window) ? g_rec.window : 0;
}

host::WindowId NormalWin::InitApplicationWindow(const char* className, const char* title, const char* menuName, int x,
                                                int y, int width, int height, bool resizable) {
    const GdiRect r{x, y, x + width, y + height};
    // A width or height of 0 or less passes no rectangle, which gives a window over the whole
    // desktop.
    return InitApplicationWindow(className, title, menuName, width > 0 && height > 0 ? &r : nullptr,
                                 host::WS_POPUP | (resizable ? host::WS_THICKFRAME : 0u), 0);
}

// Makes and shows a window without a display object, pages or timer. It neither sets an error nor
// calls ErrorExit, so the caller must check for 0.
host::WindowId NormalWin::InitPlainWindow(const char* className, const char* title, const char*, const GdiRect* rect,
                                          uint32_t style, uint32_t) {
    if (style == 0) style = 0xFF0000u;
    GdiRect r;
    host::WindowId w = MakeDesktopWindow(className, title, rect, style, &r);
    g_rec.window = w;
    g_rec.originX = r.left;
    g_rec.originY = r.top;
    g_rec.menu = 0;
    SelectDisplay(&g_rec);
    if (w) host::ShowWindow(w, true);
    return w;
}

// Just records the id; pages and display object stay as they are.
void NormalWin::SetWindow(host::WindowId window) { g_rec.window = window; }
void NormalWin::SetWindowClass(const WindowClassRec& c) { g_class = c; }
const WindowClassRec& NormalWin::GetWindowClass() { return g_class; }

// ---- levels and the display object ----------------------------------------------------------------
int32_t NormalWin::CreateDirectDraw(int* object) {
    Trace("CreateDirectDraw..START \n ");
    // The object goes to the caller's variable: the levels pass g_rec.ddraw, while GetGpxModes
    // uses one of its own.
    const uint8_t* guid = g_selectedDriver > 0 ? g_drivers[g_selectedDriver].guid : nullptr;
    int32_t r = host::CreateDisplayDevice(guid, object);
    if (r == host::DD_OK) {
        Trace("OK \n ");
        Trace("Query Interface OK \n ");
    } else {
        Trace("ERROR \n ");
    }
    return r;
}

namespace {

// The first steps of both levels: a window, then a new display object.
int BeginLevel(NormalWin& nw) {
    // The cooperative level is tied to a window, so there must be one before any object is made.
    if (!g_rec.window) {
        ErrorCode = 20;
        SetErrorText("Direct Draw ERROR!!\n No Main Window initialized! \n ");
        return 0;
    }
    // Setting a level always replaces the object, so two calls in a row do not pile up objects.
    ReleaseObject();
    const int32_t r = nw.CreateDirectDraw(&g_rec.ddraw);
    if (r != host::DD_OK) {
        FailWithCode("Direct Draw ERROR!!\n Init Failed (%08lx) \n ", CodeOf(r));
        return 0;
    }
    return 1;
}

}  // namespace

// Gives 1 or 0, not a result code. The code goes into the error text.
int NormalWin::SetNormalLevel() {
    if (!BeginLevel(*this)) return 0;
    const int32_t r = host::SetCooperativeLevel(g_rec.ddraw, g_rec.window, host::DDSCL_NORMAL);
    if (r != host::DD_OK) {
        FailWithCode("Direct Draw ERROR!!\n Set Cooperative Level Failed (%08lx) \n ", CodeOf(r));
        return 0;
    }
    return 1;
}

int NormalWin::SetExclusiveLevel() {
    if (!BeginLevel(*this)) return 0;
    host::DisplayCaps driver, emulation;
    int32_t r = GetCaps(&driver, &emulation);
    // Without the capabilities no level is set: that is a failure the caller must see.
    if (r == host::DD_OK)
        r = host::SetCooperativeLevel(g_rec.ddraw, g_rec.window,
                                      host::DDSCL_FULLSCREEN | host::DDSCL_ALLOWREBOOT | host::DDSCL_EXCLUSIVE);
    if (r != host::DD_OK) {
        FailWithCode("Direct Draw ERROR!! \n Set Cooperative Level Failed (%08lx) \n ", CodeOf(r));
        return 0;
    }
    return 1;
}

int32_t NormalWin::GetCaps(host::DisplayCaps* driver, host::DisplayCaps* emulation) {
    if (!g_rec.ddraw) {
        // Without an object the caller still gets defined contents: all fields zero.
        if (driver) std::memset(driver, 0, sizeof *driver);
        if (emulation) std::memset(emulation, 0, sizeof *emulation);
        return host::DDERR_INVALIDOBJECT;
    }
    return host::GetDisplayCaps(g_rec.ddraw, driver, emulation);
}

int NormalWin::TestDirectDraw(host::WindowId window) {
    // A display of this window, if any, stays as it is: the tests use objects of their own.
    const host::WindowId kept = g_rec.window;
    const int keptObject = g_rec.ddraw;
    g_rec.window = window;
    // Hides the existing object from BeginLevel, which would otherwise release it.
    g_rec.ddraw = 0;
    int ok = SetNormalLevel();
    ReleaseObject();
    // The exclusive level is tried only after the normal one worked; the first failure's text
    // stays in the error buffer.
    if (ok) ok = SetExclusiveLevel();
    ReleaseObject();
    g_rec.window = kept;
    g_rec.ddraw = keptObject;
    return ok;
}

// Accepts desktops of 15, 16, 24 and 32 bits. Otherwise it returns 0 with ErrorCode 20 and a text
// but shows nothing itself; ErrorExit would do that.
int NormalWin::CheckDesktopFormat() {
    host::DisplayMode m;
    host::GetDesktopMode(&m);
    // A 15-bit layout is a 16-bit mode, as drivers count it.
    const int bits = m.bitsPerPixel == 15 ? 16 : m.bitsPerPixel;
    if (bits == 16 || bits == 24 || bits == 32) return 1;
    ErrorCode = 20;
    if (bits <= 0) {
        SetErrorText("No valid Screenmode found!");
        return 0;
    }
    if (bits == 4) SetErrorText("Current Mode has only 16 Colours \n ");
    else if (bits == 8) SetErrorText("Current Mode has only 256 Colours \n ");
    else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Unknown Pixelformat %d \n ", bits);
        SetErrorText(buf);
    }
    AppendErrorText("Please change your Desktop to HiColor 16 Bit! \n ");
    return 0;
}

// ---- surfaces -------------------------------------------------------------------------------------
int32_t NormalWin::create_surface(const SurfaceDesc& desc, int* surface) {
    // Set first, so a failed call leaves no valid-looking number behind.
    if (surface) *surface = -1;
    if (!g_rec.ddraw) {
        Trace("No DirectDraw Object \n ");
        return host::DDERR_INVALIDOBJECT;
    }
    int slot;
    // The capabilities decide the slot. Surfaces that are neither screen nor back buffer take the
    // first free drawing page, and a third one is refused.
    if (desc.caps & host::DDSCAPS_PRIMARYSURFACE) slot = SurfaceScreen;
    else if (desc.caps & host::DDSCAPS_BACKBUFFER) slot = SurfaceBack;
    else if (!g_rec.surface[SurfacePage1]) slot = SurfacePage1;
    else if (!g_rec.surface[SurfacePage2]) slot = SurfacePage2;
    else return host::DDERR_OUTOFMEMORY;
    const int32_t r = host::CreateSurface(g_rec.ddraw, desc.caps, desc.width, desc.height);
    if (r != host::DD_OK) return r;
    // Only drawing pages get their memory here; ScreenMemory provides what the flip chain needs.
    // The size depends on bitsPerPixel, which must already hold the new mode.
    if (slot >= SurfacePage1) {
        try {
            g_memory[slot].assign(size_t(desc.width) * size_t(desc.height) * size_t(BytesPerPixel()), 0);
        } catch (const std::bad_alloc&) {
            // Said by the caller as the page it could not get.
            return host::DDERR_OUTOFMEMORY;
        }
    }
    // Marked only after the memory is there, so a failed allocation leaves the slot free.
    g_rec.surface[slot] = 1;
    if (surface) *surface = slot;
    return r;
}

int32_t NormalWin::create_primary_surface(int backBuffers, int* surface) {
    if (!g_rec.ddraw) {
        Trace("No DirectDraw Object \n ");
        return host::DDERR_INVALIDOBJECT;
    }
    Trace("create_primary_surface START \n ");
    SurfaceDesc d{DDSD_CAPS, host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_3DDEVICE, g_surfaceWidth, g_surfaceHeight};
    if (backBuffers > 0) {
        // A back buffer turns the surface into a flip chain, which needs the flip and complex
        // capabilities together.
        d.flags |= DDSD_BACKBUFFERCOUNT;
        d.caps |= host::DDSCAPS_FLIP | host::DDSCAPS_COMPLEX;
    }
    return create_surface(d, surface);
}

int32_t NormalWin::GetAttachedSurface(uint32_t caps, int surface, int* attached) {
    if (attached) *attached = -1;
    // Only the screen has an attached surface, and only a back buffer can be asked for, after the
    // screen itself was created.
    if (surface != SurfaceScreen || !g_rec.surface[SurfaceScreen] || !(caps & host::DDSCAPS_BACKBUFFER))
        return host::DDERR_NOTFOUND;
    return create_surface(SurfaceDesc{DDSD_CAPS, host::DDSCAPS_BACKBUFFER, g_surfaceWidth, g_surfaceHeight}, attached);
}

namespace {

// BackPage1 and BackPage2 of that description, each failure with its text.
int32_t DrawingPages(NormalWin& nw, const SurfaceDesc& page) {
    static const char* const texts[2] = {"Couldn't get Back Surface_1! \n ", "Couldn't get Back Surface_2! \n "};
    // The list order gives the page order, as create_surface fills the first free slot. When the
    // second page fails the first one stays until ReleaseDirectDraw.
    for (const char* text : texts) {
        int s = -1;
        const int32_t r = nw.create_surface(page, &s);
        if (r != host::DD_OK) {
            Trace(text);
            Fail(text, r);
            return r;
        }
    }
    return host::DD_OK;
}

void BeginPages(int windowed, int pageMode, int width, int height) {
    g_rec.windowed = windowed;
    g_rec.pageMode = uint8_t(pageMode);
    g_rec.visiblePage = 0;
    // Drawing starts in page 2, the first of the two memory pages, while page 0 is on view.
    g_rec.drawPage = 2;
    g_surfaceWidth = width;
    g_surfaceHeight = height;
}

// The desktop window's pages: the screen is the window itself, two drawing pages in memory.
int32_t ApplicationSurfaces(NormalWin& nw, int width, int height) {
    BeginPages(1, 1, width, height);
    int s = -1;
    int32_t r = nw.create_primary_surface(0, &s);
    if (r != host::DD_OK) {
        Fail("Primary Surface Initialization Failed!", r);
        return r;
    }
    g_rec.surface[SurfaceBack] = 1;   // the same surface as the screen
    // With false, memory is added only on a 15-bit screen, where page 0 needs an RGB555 copy.
    ScreenMemory(width, height, false);
    r = DrawingPages(nw, SurfaceDesc{DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH,
                                     host::DDSCAPS_3DDEVICE | host::DDSCAPS_SYSTEMMEMORY, width, height});
    if (r != host::DD_OK) return r;
    // Has to follow the allocations, because it stores raw pointers into g_memory; reallocating a
    // page afterwards would leave them dangling.
    DescribePages(width, height);
    g_rec.clipper = 1;
    nw.SetDisplay(&g_rec);
    nw.ClearScreen(0);
    nw.BltPage();
    nw.ClearScreen(0);
    nw.BltPage();
    return host::DD_OK;
}

// The full-screen pages: a flip chain of the screen and its back buffer, and in page modes
// 1 and 2 the two drawing pages in memory.
int32_t GameSurfaces(NormalWin& nw, int width, int height, int pageMode) {
    BeginPages(0, pageMode, width, height);
    g_rec.originX = 0;
    g_rec.originY = 0;
    int s = -1;
    int32_t r = nw.create_primary_surface(1, &s);
    if (r == host::DD_OK) {
        r = nw.GetAttachedSurface(host::DDSCAPS_BACKBUFFER, SurfaceScreen, &s);
        // A lost surface is asked for once more; a second loss is reported like any other failure.
        if (r == host::DDERR_SURFACELOST) r = nw.GetAttachedSurface(host::DDSCAPS_BACKBUFFER, SurfaceScreen, &s);
    }
    if (r != host::DD_OK) {
        Fail("Primary Surface Initialization Failed!", r);
        return r;
    }
    // In page mode 0 there are no separate drawing pages, so the two flip buffers get memory of
    // their own.
    ScreenMemory(width, height, pageMode == 0);
    // Page mode 1 draws into the same two memory pages as page mode 2: without them it would
    // have no drawing page at all.
    if (pageMode >= 1) {
        r = DrawingPages(nw, SurfaceDesc{DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH,
                                         host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_SYSTEMMEMORY, width, height});
        if (r != host::DD_OK) return r;
    }
    DescribePages(width, height);
    g_rec.clipper = 1;
    nw.SetDisplay(&g_rec);
    return host::DD_OK;
}

}  // namespace

int32_t NormalWin::SetDirectDrawMode(int width, int height, int bits, int windowed, int pageMode) {
    Trace("SetDirectDrawMode \n ");
    Trace("================================\n ");
    ReleaseDirectDraw();
    // Returned when the level cannot be set; the reason is then already in the error text.
    int32_t result = host::DDERR_GENERIC;
    if (windowed ? SetNormalLevel() : SetExclusiveLevel()) {
        // Follows the cooperative level, since DirectDraw wants exclusive control before a
        // full-screen mode change.
        result = host::SetDisplayMode(g_rec.window, width, height, bits);
        if (result != host::DD_OK) {
            Fail("Couldn't set Display Mode! \n ", result);
        } else {
            // Set before the surfaces are made, because BytesPerPixel works from it.
            g_rec.bitsPerPixel = bits;
            g_rec.screenBits = host::GetDisplayFormat(g_rec.window);
            if (windowed) {
                g_rec.originX = 0;
                g_rec.originY = 0;
                // pageMode is not used for a windowed display; ApplicationSurfaces works in page
                // mode 1.
                result = ApplicationSurfaces(*this, width, height);
            } else {
                result = GameSurfaces(*this, width, height, pageMode);
            }
        }
    }
    // Every way out shows the desktop surface again, as the set-up leaves it.
    FlipToGDI();
    Trace("================================\n ");
    return result;
}

// Switches the display mode and nothing more: no pages are built, and a failure is reported only
// through the result and the log.
int32_t NormalWin::InitDirectDrawMode(int width, int height, int bits) {
    Trace("InitDirectDrawMode...... \n ");
    const int32_t r = host::SetDisplayMode(g_rec.window, width, height, bits);
    Trace(r == host::DD_OK ? " OK" : "ERROR \n ");
    return r;
}

// Returns pages, surface marks and display object to the empty state. It may be called repeatedly,
// but while the window still exists, because ReleaseObject uses it.
void NormalWin::ReleaseDirectDraw() {
    // The drawing target must not keep pointing at released pages.
    if (GetDisplay() == &g_rec) ClearTarget();
    for (ScreenDesc& p : g_rec.page) p = ScreenDesc{nullptr, 0, 0, 0};
    for (int& s : g_rec.surface) s = 0;
    g_rec.lockRefused = 0;
    g_rec.clipper = 0;
    g_rec.flipMemory[0] = g_rec.flipMemory[1] = nullptr;
    // clear alone would keep the capacity; shrink_to_fit asks for the memory to be given back.
    for (auto& m : g_memory) { m.clear(); m.shrink_to_fit(); }
    ReleaseObject();
}

// Fills and returns one shared table, so the next successful call overwrites what an earlier
// caller was given.
S_GpxModes* NormalWin::GetGpxModes(host::WindowId, int filter) {
    Trace("================================\n ");
    Trace("GetGpxModes \n ");
    int object = 0;
    // Without a display object the table is returned unchanged, with whatever an earlier call
    // found.
    if (CreateDirectDraw(&object) != host::DD_OK) return &g_modes;
    std::memset(&g_modes, 0, sizeof g_modes);
    Trace("S_GpxModes Set to 0 \n ");
    host::DisplayMode modes[256];
    const int n = host::EnumDisplayModes(modes, 256);
    // A negative count is an error, and the loop below then runs zero times, leaving an empty
    // list.
    if (n < 0) {
        ErrorCode = 20;
        SetErrorText("Error EnumDisplayModes!");
        AppendDDError(host::DDERR_GENERIC);
    }
    for (int i = 0; i < n; ++i) {
        if (g_modes.count >= 100) break;
        // A filter of 0 takes all depths. With 32, a mode of 800 x 600 x 32 is kept and 800 x 600
        // x 16 is skipped.
        if (filter != 0 && filter != modes[i].bitsPerPixel) continue;
        g_modes.mode[g_modes.count][0] = int16_t(modes[i].width);
        g_modes.mode[g_modes.count][1] = int16_t(modes[i].height);
        g_modes.mode[g_modes.count][2] = int16_t(modes[i].bitsPerPixel);
        if (g_logLevel == 1)
            WriteLog(kLog, "Found Mode %d x %d x %d", modes[i].width, modes[i].height, modes[i].bitsPerPixel);
        ++g_modes.count;
    }
    // Releases the object made for this listing; the display in g_rec is not touched.
    host::ReleaseDisplayDevice(object);
    Trace("End GetGpxModes \n ");
    Trace("================================\n ");
    return &g_modes;
}

// Reports a pending failure and lets the user choose: OK takes down the display and destroys the
// window, anything else keeps both. Without a code or a text it returns at once.
void NormalWin::ErrorExit() {
    if (g_errorText[0] == 0 && ErrorCode == 0) return;
    AppendErrorText("\n End Program ??");
    // The desktop surface has to be in front, or the full-screen page could cover the message box.
    FlipToGDI();
    int answer = host::MessageBox(g_rec.window, g_errorText, "ERROR", host::MB_OKCANCEL);
    if (g_rec.window && host::WindowExists(g_rec.window) && answer == host::IDOK) {
        ReleaseDirectDraw();
        g_rec.menu = 0;
        host::KillTimer(g_rec.window, 1);
        host::DestroyWindow(g_rec.window);
    }
    // Only the text is emptied; ErrorCode keeps its value for the caller.
    g_errorText[0] = 0;
}

// ---- the desktop window's handlers ----------------------------------------------------------------
int NormalWin::OnDestroy(host::WindowId window, uintptr_t, intptr_t) {
    // The pages go while the window id is still usable for handing back the display object.
    if (g_self) g_self->ReleaseDirectDraw();
    g_rec.menu = 0;
    host::KillTimer(window, 1);
    host::PostQuitMessage(0);
    // Nonzero keeps WindowProc from passing the message on.
    return 1;
}

int NormalWin::OnMove(host::WindowId, uintptr_t, intptr_t) {
    if (!g_self) return 0;
    int x = 0, y = 0;
    g_self->GetView(&x, &y);
    g_self->SetViewX(x);
    g_self->SetViewY(y);
    return 0;
}

int NormalWin::OnSize(host::WindowId window, uintptr_t, intptr_t lParam) {
    if (!g_self) return 0;
    const int cw = int(lParam & 0xFFFF), ch = int((lParam >> 16) & 0xFFFF);
    ScreenDesc d;
    g_self->GetScreen(&d);
    int x = 0, y = 0;
    g_self->GetView(&x, &y);
    // Growing the window can leave the view past the page's edge. On an 800-pixel page with the
    // view at 300, a client width of 600 moves it back to 200.
    x = ClampScroll(x, cw, d.width);
    y = ClampScroll(y, ch, d.height);
    // The bars get the clamped positions, the same values that then become the view.
    UpdateBar(window, host::SB_HORZ, d.width, cw, x);
    UpdateBar(window, host::SB_VERT, d.height, ch, y);
    g_self->SetViewX(x);
    g_self->SetViewY(y);
    if (g_sizeHook) g_sizeHook();
    g_self->BltPage();
    return 0;
}

int NormalWin::OnHScroll(host::WindowId window, uintptr_t wParam, intptr_t) { return Scroll(window, host::SB_HORZ, wParam); }
int NormalWin::OnVScroll(host::WindowId window, uintptr_t wParam, intptr_t) { return Scroll(window, host::SB_VERT, wParam); }

void NormalWin::InitScrollBars() {
    ScreenDesc d;
    GetScreen(&d);
    int cw = 0, ch = 0;
    host::GetClientSize(g_rec.window, &cw, &ch);
    // Both bars start at 0, and the view is set to match below.
    UpdateBar(g_rec.window, host::SB_HORZ, d.width, cw, 0);
    UpdateBar(g_rec.window, host::SB_VERT, d.height, ch, 0);
    SetViewX(0);
    SetViewY(0);
}

void NormalWin::SetHooks(void (*size)(), void (*hscroll)(), void (*vscroll)()) {
    // Replaces all three at once; a null pointer means no call for that event.
    g_sizeHook = size;
    g_hscrollHook = hscroll;
    g_vscrollHook = vscroll;
}

// ---- messages -------------------------------------------------------------------------------------
void NormalWin::SetHandler(uint32_t message, MsgHandler handler) {
    // Message numbers that are neither below 2048 nor 0x8000 are ignored without an error.
    if (message < 2048) g_table[message] = handler;
    else if (message == 0x8000) g_extra = handler;
}

MsgHandler NormalWin::GetHandler(uint32_t message) {
    if (message < 2048) return g_table[message];
    return nullptr;
}

intptr_t NormalWin::WindowProc(host::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    MsgHandler h = message < 2048 ? g_table[message] : message == 0x8000 ? g_extra : nullptr;
    if (h) {
        int r = h(window, wParam, lParam);
        // A handler ends the processing with a nonzero result. With 0 the message still goes to
        // DefWindowProc, so a handler can watch a message without taking it over.
        if (r != 0) return r;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Gives out the live record, not a copy.
DisplayRec* NormalWin::GetDisplayRec() { return &g_rec; }
void NormalWin::SetLogLevel(int level) {
    // One level for both modules' logs.
    g_logLevel = (level == 0 || level == 1 || level == 10) ? level : 0;
    SetSvgaLogLevel(g_logLevel);
}
int NormalWin::GetLogLevel() { return g_logLevel; }
const char* NormalWin::GetErrorTextBuffer() { return g_errorText; }

void PumpWindowMessages() {
    host::Message m;
    while (host::PeekMessage(&m, true)) {
        if (m.message == host::WM_QUIT) {
            // The quit message was just removed from the queue. Posting it again lets the
            // program's own loop see it too, which matters when this runs from inside a drawing
            // call.
            host::PostQuitMessage(int(m.wParam));
            return;
        }
        DispatchMessage(m);
    }
}

// The display's messages go to the library's window procedure (svgahi has no window of its own).
void svgahi::PumpMessages() { PumpWindowMessages(); }

intptr_t DispatchMessage(const host::Message& m) { return NormalWin::WindowProc(m.window, m.message, m.wParam, m.lParam); }

intptr_t DefWindowProc(host::WindowId window, uint32_t message, uintptr_t, intptr_t) {
    // Closing a window destroys it, as the window manager does. The stand-in's destruction
    // sends no WM_DESTROY: a run whose window is closed ends as Esc ends it, its pages intact.
    if (message == host::WM_CLOSE && window) host::DestroyWindow(window);
    return 0;
}
