/*
 * Keeps one drawing target in namespace variables and brings the pages of the current display to
 * its window. SetDisplay installs a display record; SetPageAdr then picks the page to draw on and
 * passes it to SetScreen, and the pixel, text and image routines write through g_addr. The blits
 * and flips hand a page to the host or note which page the back buffer holds, and finish in
 * SetPageAdr so that the target follows the page change. The state belongs to the module and not
 * to an object, so a new target, clip rectangle or font holds for every user of it.
 */
#include "platform/svgahi.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/paths.h"
#include "platform/WinInfoMsg.h"
#include "platform/svgahi_kernel.h"

// The kernel variables and pixel helpers are shared with the drawing routines.
namespace svgahi_kernel {

// ---- kernel variables, shared by every drawing routine ----------------------------------
uint8_t* g_addr = nullptr;
int16_t g_width = 640, g_height = 480;
int16_t g_pitch = 640;          // in 16-bit pixels: bytes per line / 2
int g_bytesPerPixel = 2;        // 4 on the engine's 32-bit pages
// The rectangle is half open: X2 and Y2 are the first column and row outside it, so 0 to 640
// covers a line of 640 pixels.
int16_t g_clipX1 = 0, g_clipX2 = 640, g_clipY1 = 0, g_clipY2 = 480;
// How Store combines colour and pixel: 1 ANDs, 2 ORs, 3 XORs, any other value overwrites. PutPixel
// passes this on, while text and ClearScreen overwrite regardless.
int g_drawMode = 0;
int g_pixelFormat = 16;
DisplayRec* g_display = nullptr;
svgahi* g_instance = nullptr;
int g_viewX = 0, g_viewY = 0;   // start of the page rectangle (desktop window's scroll position)
const uint8_t* g_lastShown = nullptr;   // page the screen shows (pages 0 and 1)
uint8_t* g_backHolds = nullptr;          // full screen: the drawing page the back buffer holds
// The page and screen rectangles of the page blits; the desktop window's scroll position
// moves them.
GdiRect g_pageRect{0, 0, 640, 480};
GdiRect g_screenRect{0, 0, 640, 480};
const ScreenDesc* g_pageDC[4] = {};      // the pages' drawing contexts given out
int g_logLevel = 0;             // "SVGAHI.LOG": 1 failures and the pixel format, 10 page addresses
const char* kLog = "SVGAHI.LOG";

const uint8_t* g_glyphs = nullptr;
int16_t g_glyphW = 8, g_glyphH = 8, g_firstCode = 0, g_lastCode = 255;
// The position is the top left corner of the next glyph. g_lineX is the column a new line returns
// to, and g_nextLineY is the row PrintfXY goes to at its next line feed.
int16_t g_textX = 0, g_textY = 0, g_stepX = 8, g_stepY = 0, g_lineX = 0, g_nextLineY = 0;

const unsigned char kNote[] = {'s' ^ 0x5A, 'v' ^ 0x5A, 'g' ^ 0x5A, 'a' ^ 0x5A, 'h' ^ 0x5A, 'i' ^ 0x5A};

// Reads low byte first, one byte at a time, so the address may be odd.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A colour of the 16-bit drawing routines on a 32-bit page: the texel rule.
uint32_t To32(uint16_t c) {
    // Each channel moves to the top of its byte and the low bits stay 0: 0xFFFF becomes
    // 0x00F8FCF8, not 0x00FFFFFF.
    return (uint32_t(c >> 11) << 19) | (uint32_t((c >> 5) & 63) << 10) | (uint32_t(c & 31) << 3);
}

// The pitch counts 16-bit units at either depth: a 640-pixel line of a 32-bit page has pitch 1280
// and takes 2560 bytes.
int BytesPerLine() { return g_pitch * 2; }

// ConvertColour leaves 0xFFFF unchanged even in format 15; the masks here drop its top bit, so it
// still widens to 0x00F8F8F8.
uint32_t ColourTo32(uint16_t c) {
    // In pixel format 15 the colour has been made RGB555 (ConvertColour): widened as such.
    if (g_pixelFormat == 15)
        return (uint32_t((c >> 10) & 31) << 19) | (uint32_t((c >> 5) & 31) << 11) | (uint32_t(c & 31) << 3);
    return To32(c);
}

// Checks neither the target nor the coordinates: callers must have clipped x and y and made sure
// that g_addr is set. The colour must have gone through ConvertColour already.
void Store(int x, int y, uint16_t colour, int mode) {
    uint8_t* p = g_addr + size_t(y) * size_t(BytesPerLine()) + size_t(x) * size_t(g_bytesPerPixel);
    if (g_bytesPerPixel == 4) {
        uint32_t c = ColourTo32(colour), old;
        std::memcpy(&old, p, 4);
        uint32_t v = mode == 1 ? (old & c) : mode == 2 ? (old | c) : mode == 3 ? (old ^ c) : c;
        std::memcpy(p, &v, 4);
    } else {
        uint16_t old;
        std::memcpy(&old, p, 2);
        uint16_t v = mode == 1 ? uint16_t(old & colour) : mode == 2 ? uint16_t(old | colour) : mode == 3 ? uint16_t(old ^ colour) : colour;
        std::memcpy(p, &v, 2);
    }
}

}  // namespace svgahi_kernel
using namespace svgahi_kernel;

svgahi::svgahi() {
    g_display = nullptr;
    // The object constructed last is the one Instance returns.
    g_instance = this;
    g_viewX = g_viewY = 0;
    if (host::GetEnv(LibraryNoteVariable())) {
        char note[16];
        UnscrambleNote(kNote, int(sizeof kNote), note, int(sizeof note));
        std::printf("%s\nLumenfall library\n", note);
    }
    // One entry per whole degree, so an index must be brought into 0 to 359 before use;
    // sinTable[30] is about 0.5.
    for (int i = 0; i < 360; ++i) {
        sinTable[i] = float(std::sin(i * 3.14159265359 / 180.0));
        cosTable[i] = float(std::cos(i * 3.14159265359 / 180.0));
    }
    g_addr = nullptr;   // no drawing target until a display is set
    g_width = 640; g_height = 480; g_pitch = 640; g_bytesPerPixel = 2;
    g_pixelFormat = 16;
    CreateGdiFont();
    // A log left by an earlier run is removed, so old entries do not mix with new ones.
    host::RemoveFile("SVGAHI.LOG");
}

svgahi::~svgahi() {
    ReleaseGdiFont();
    g_display = nullptr;
    // Only the registered object clears the pointer; if a later one has taken its place, Instance
    // goes on returning that one.
    if (g_instance == this) g_instance = nullptr;
}

svgahi* svgahi::Instance() { return g_instance; }

// The levels do not build on each other, because the log calls test for equality: level 10 writes
// page addresses but none of the failure lines of level 1. Any other level switches the log off.
void svgahi::SetSvgaLogLevel(int level) { g_logLevel = (level == 1 || level == 10) ? level : 0; }
int svgahi::GetSvgaLogLevel() { return g_logLevel; }

int svgahi::InfoMsg(const char* format, ...) {
    host::WindowId owner = 0;
    if (g_display) {
        // This does more than make the box visible: it sets visiblePage to 0 and drawPage to 2 and
        // selects the target again, so after a message in the middle of a frame drawing may
        // continue on another page.
        FlipToGDI();
        owner = g_display->window;
    }
    va_list args;
    va_start(args, format);
    int answer = InfoBoxV(owner, "INFO", format, args);
    va_end(args);
    return answer;
}

int svgahi::InfoMsgOwner(host::WindowId owner, const char* format, ...) {
    if (g_display) FlipToGDI();
    va_list args;
    va_start(args, format);
    int answer = InfoBoxV(owner, "ERROR", format, args);
    va_end(args);
    return answer;
}

DisplayRec* svgahi::SetDisplay(DisplayRec* rec) {
    // A null record only detaches the display; target, clip rectangle and pixel format keep their
    // values.
    g_display = rec;
    if (!rec) return rec;
    SetBoxWindow(rec->window);
    // 15 only for a screen in the RGB555 layout; 16 for every other (24 and 32 bits too).
    if (rec->ddraw) {
        PixelFormatRecord f;
        if (GetPixelFormatRecord(&f) == host::DD_OK) {
            // GetPixelFormatRecord reports 16 bits for an RGB555 screen too, so it is the red mask
            // that tells the two layouts apart.
            g_pixelFormat = f.redMask == 0x7C00 || f.bitCount == 15 ? 15 : 16;
            if (g_logLevel == 1) WriteLog(kLog, "Pixelformat: %d (svgahi) \n ", g_pixelFormat);
        } else if (g_logLevel == 1) {
            WriteLog(kLog, "Get Pixelformat (svgahi)......FAILED \n ");
        }
        // The screen pages' memory never moves, so one lock now answers for every later one:
        // the pages are re-read after each flip without asking the host again.
        rec->lockRefused = 0;
        // Bit 0 marks page 0 as refused and bit 1 page 1. SetPageAdr reads these bits and takes
        // the address away from a marked page.
        if (rec->surface[0] && host::LockSurface(rec->ddraw, host::DDSCAPS_PRIMARYSURFACE) != host::DD_OK)
            rec->lockRefused |= 1;
        if (!rec->windowed && rec->surface[1] && host::LockSurface(rec->ddraw, host::DDSCAPS_BACKBUFFER) != host::DD_OK)
            rec->lockRefused |= 2;
        // Selects the first target, and with it g_width and g_height. The clip and page rectangles
        // below are built from those two, so this has to come first.
        FlipToGDI();
    }
    g_clipX1 = 0; g_clipY1 = 0; g_clipX2 = g_width; g_clipY2 = g_height;
    g_pageRect = GdiRect{0, 0, g_width, g_height};
    g_screenRect = GdiRect{rec->originX, rec->originY, rec->originX + g_width, rec->originY + g_height};
    g_viewX = g_viewY = 0;
    return rec;
}

// Swaps the record and nothing else: the drawing target stays on the old display's page until
// SetPageAdr or SetScreen is called.
void svgahi::SelectDisplay(DisplayRec* rec) { g_display = rec; }
DisplayRec* svgahi::GetDisplay() { return g_display; }

// Describes the target in the form SetScreen accepts, so the two can save and restore it, as
// ClearAllPages does. The return value is the line length in bytes.
int svgahi::GetScreen(ScreenDesc* out) {
    out->address = g_addr;
    out->width = g_width;
    out->height = g_height;
    out->bytesPerLine = int16_t(BytesPerLine());
    out->bytesPerPixel = int16_t(g_bytesPerPixel);
    return BytesPerLine();
}

void svgahi::SetScreen(const ScreenDesc* d) {
    // A page without memory is ignored and the previous target stays in force, so a caller can't
    // tell from here that the change did not happen.
    if (!d || !d->address) return;
    g_addr = d->address;
    // The depth must be set before SetScreenSize, which computes the shortest permitted line from
    // it.
    g_bytesPerPixel = d->bytesPerPixel == 4 ? 4 : 2;
    SetScreenSize(d->width, d->height, d->bytesPerLine);
}

void svgahi::GetScreenSize(int* w, int* h, int* bpl) { *w = g_width; *h = g_height; *bpl = BytesPerLine(); }

void svgahi::SetScreenSize(int w, int h, int bpl) {
    g_width = int16_t(w);
    g_height = int16_t(h);
    // The depth stays that of the target (SetScreen sets it); a line holds at least the width.
    g_pitch = int16_t(bpl / 2);
    // In 16-bit units: a 640-pixel line at 4 bytes needs 1280. Passing 1280 bytes for it gives
    // pitch 640, which is raised to 1280; a length of 0 therefore means tightly packed lines.
    const int least = g_width * g_bytesPerPixel / 2;
    if (g_pitch < least) g_pitch = int16_t(least);
}

int svgahi::GetPixelformat() { return g_pixelFormat; }
void svgahi::SetPixelformat(int f) { g_pixelFormat = f; }
void svgahi::SetClip(int x1, int y1, int x2, int y2) {
    g_clipX1 = int16_t(x1); g_clipY1 = int16_t(y1); g_clipX2 = int16_t(x2); g_clipY2 = int16_t(y2);
}
void svgahi::GetClip(int* x1, int* y1, int* x2, int* y2) { *x1 = g_clipX1; *y1 = g_clipY1; *x2 = g_clipX2; *y2 = g_clipY2; }

int svgahi::GetDrawPageNr() { return g_display ? g_display->drawPage : 0; }
int svgahi::GetVisiblePageNr() { return g_display ? g_display->visiblePage : 0; }
// Drawing alternates between pages 2 and 3; any other current page gives 2.
int svgahi::GetOtherPageNr() { return GetDrawPageNr() == 2 ? 3 : 2; }
int svgahi::IsWindowed() { return g_display ? g_display->windowed : 0; }

int svgahi::GetPage(ScreenDesc* out, int page) {
    // Page 1 is the back buffer and is only given out in full screen. On a return of 0 the
    // caller's record is left untouched.
    if (!g_display || page < 0 || page > 3 || (page == 1 && g_display->windowed)) return 0;
    if (!g_display->page[page].address) return 0;
    *out = g_display->page[page];
    return 1;
}

int svgahi::GetFrontPageNr() { return g_display && !g_display->windowed && g_display->visiblePage == 0 ? 1 : 0; }
int svgahi::GetShowPageNr() {
    // In modes 1 and 2 the page to show is the drawing page not being drawn on now, since BltPage
    // and CopyPage15 change drawPage after handing a page over.
    if (g_display && (g_display->pageMode == 1 || g_display->pageMode == 2)) return GetOtherPageNr();
    return GetFrontPageNr();
}

namespace {

// Pages 0 and 1 from the flip chain: its own memory where it has some, otherwise the page
// the screen shows and the page the back buffer holds (both drawing pages, without a copy).
void ReadScreenPages(DisplayRec* d) {
    if (d->flipMemory[0]) {
        // frontBuffer is the index of the half on screen: with 1, page 0 gets flipMemory[1] and
        // page 1 gets flipMemory[0]. With a single buffer, or on a desktop window, both pages
        // share one address.
        const int front = d->flipMemory[1] ? d->frontBuffer : 0;
        d->page[0].address = d->flipMemory[front];
        d->page[1].address = d->flipMemory[1] && !d->windowed ? d->flipMemory[front ^ 1] : d->flipMemory[front];
        return;
    }
    // Before anything has been shown, page 2 stands in for the screen. Without flip memory pages 0
    // and 1 are thus aliases of drawing pages, which is why the blits compare addresses before
    // they copy.
    uint8_t* shown = const_cast<uint8_t*>(g_lastShown ? g_lastShown : d->page[2].address);
    d->page[0].address = shown;
    d->page[1].address = !d->windowed && g_backHolds ? g_backHolds : shown;
}

// Waits as a blit or flip with the wait flag does: until the display has taken the page
// before. Polls without a limit, as the display reports.
void WaitTaken(const DisplayRec* d) {
    for (;;) {
        const int32_t r = host::GetPresentStatus(d->window);
        // Every status other than the two busy ones ends the wait, errors included, so returning
        // doesn't prove that the page was shown.
        if (r != host::DDERR_WASSTILLDRAWING && r != host::DDERR_SURFACEBUSY) return;
    }
}

// Shows a page in the window: on a desktop window the page rectangle of it (the scroll
// position), clipped to the page; the screen scales what it gets to the window.
void Show(const DisplayRec* d, const ScreenDesc& p, bool screenLayout) {
    if (!p.address) return;
    int x0 = 0, y0 = 0, x1 = p.width, y1 = p.height;
    // A scroll position of 100 with a client width of 600 makes the rectangle 100 to 700; a page
    // of 640 columns cuts that to 640, and 540 columns are shown. A rectangle wholly beside the
    // page shows nothing.
    if (d->windowed) {
        x0 = g_pageRect.left > 0 ? g_pageRect.left : 0;
        y0 = g_pageRect.top > 0 ? g_pageRect.top : 0;
        if (g_pageRect.right < x1) x1 = g_pageRect.right;
        if (g_pageRect.bottom < y1) y1 = g_pageRect.bottom;
        if (x1 <= x0 || y1 <= y0) return;
    }
    const int w = x1 - x0, h = y1 - y0;
    // screenLayout tells that the page already holds 15-bit screen pixels, as after CopyPage15.
    // BltPage passes false because its drawing pages are in the engine's own format.
    if (screenLayout && d->screenBits == 15) {
        host::PresentPixels(d->window, p.address + size_t(y0) * size_t(p.bytesPerLine) + size_t(x0) * 2, w, h,
                            p.bytesPerLine, 15);
    } else if (d->bitsPerPixel >= 24 && d->screenBits == 24) {
        // The page holds the packed rows the presentation made of it.
        const size_t row = size_t(p.width) * 3;
        host::PresentPixels(d->window, p.address + size_t(y0) * row + size_t(x0) * 3, w, h, int(row), 24);
    } else if (d->bitsPerPixel >= 24) {
        // This pitch counts pixels, whereas the PresentPixels calls above pass bytes.
        const int pitch = p.bytesPerLine / 4;
        host::Present(d->window, reinterpret_cast<const uint32_t*>(p.address) + size_t(y0) * size_t(pitch) + size_t(x0),
                      w, h, pitch);
    } else {
        host::Present(d->window, nullptr, w, h, w);
    }
}

// Scaled copy of a rectangle between pages of the same depth; colour key: pixels of that
// value are left out (key < 0: none).
void CopyRect(const ScreenDesc& dst, const GdiRect& dr, const ScreenDesc& src, const GdiRect& sr, int64_t key) {
    const int bpp = src.bytesPerPixel == 4 ? 4 : 2;
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top, sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    // An empty or reversed rectangle copies nothing, which also keeps the divisions below away
    // from zero.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    for (int y = 0; y < dh; ++y) {
        // Each target row takes the source row at the same proportion, rounded down: 2 rows
        // stretched to 4 are read as 0, 0, 1, 1. The 64-bit product cannot overflow for large
        // rectangles.
        const int ty = dr.top + y, fy = sr.top + int(int64_t(y) * sh / dh);
        // Rows outside either page are skipped one by one instead of shortening the rectangle, so
        // clipping does not alter the scale of what remains.
        if (ty < 0 || ty >= dst.height || fy < 0 || fy >= src.height) continue;
        for (int x = 0; x < dw; ++x) {
            const int tx = dr.left + x, fx = sr.left + int(int64_t(x) * sw / dw);
            if (tx < 0 || tx >= dst.width || fx < 0 || fx >= src.width) continue;
            const uint8_t* from = src.address + size_t(fy) * size_t(src.bytesPerLine) + size_t(fx) * size_t(bpp);
            uint8_t* to = dst.address + size_t(ty) * size_t(dst.bytesPerLine) + size_t(tx) * size_t(bpp);
            // Only two bytes are filled on 16-bit pages; the rest must be 0 for the comparison
            // with the key.
            uint32_t v = 0;
            std::memcpy(&v, from, size_t(bpp));
            if (key >= 0 && v == uint32_t(key)) continue;
            std::memcpy(to, &v, size_t(bpp));
        }
    }
}

}  // namespace

void svgahi::SetPageAdr() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // The addresses are worked out afresh first and the refused ones removed after that; in the
    // other order ReadScreenPages would put them back.
    ReadScreenPages(d);
    if (d->lockRefused) {
        if (d->lockRefused & 1) {
            d->page[0].address = nullptr;
            if (g_logLevel == 1) WriteLog(kLog, "Primary Surface Not Locked \n ");
        }
        if (d->lockRefused & 2) {
            d->page[1].address = nullptr;
            if (g_logLevel == 1) WriteLog(kLog, "Secondary Surface Not Locked \n ");
        }
    }
    // From mode 1 on, drawing goes to drawPage. In mode 0 it goes to the back buffer in full
    // screen while page 0 is visible, and otherwise straight to page 0.
    int target = d->pageMode >= 1 ? d->drawPage : ((!d->windowed && d->visiblePage == 0) ? 1 : 0);
    if (target < 0 || target > 3) target = 2;
    if (g_logLevel == 10) {
        static const char* const kPages[4] = {"Primary Surface", "Secondary Surface", "BackPage1", "BackPage2"};
        for (int p = 0; p < 4; ++p)
            WriteLog(kLog, "Get %s Adress: %lx (svgahi) \n ", kPages[p], (unsigned long)(uintptr_t)d->page[p].address);
    }
    if (!d->page[target].address && g_logLevel == 1)
        WriteLog(kLog, "NULL PTR in Surface[%d](svgahi::SetPageAdr) \n ", target);
    // If the chosen page has no address, SetScreen ignores the call and drawing stays on the page
    // before.
    SetScreen(&d->page[target]);
}

void svgahi::BltPage() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    if (d->pageMode >= 1) {
        const ScreenDesc& src = d->page[d->drawPage];
        if (src.address) {
            if (d->windowed) {
                // The screen is the window: the page shows at once.
                WaitTaken(d);
                Show(d, src, false);
                // ReadScreenPages takes page 0 from this pointer when there is no flip memory, so
                // it must name the page just shown.
                g_lastShown = src.address;
            } else {
                // The back buffer holds the page from now on; the flip shows it.
                g_backHolds = src.address;
            }
        }
        // The page handed over is kept by address and not copied, so drawing has to move to the
        // other one, or the next frame would be drawn into the picture on show.
        d->drawPage = int16_t(d->drawPage == 2 ? 3 : 2);
    } else if (!d->windowed && d->page[0].address && d->page[1].address && d->page[0].address != d->page[1].address) {
        // Page mode 0: the back buffer onto the screen.
        WaitTaken(d);
        // Copies whole lines with their padding, so both pages need the same line length and
        // height. The condition above rules out equal addresses, as memcpy must not be given
        // overlapping blocks.
        std::memcpy(d->page[0].address, d->page[1].address, size_t(d->page[1].bytesPerLine) * size_t(d->page[1].height));
        Show(d, d->page[0], true);
    }
    SetPageAdr();
}

void svgahi::BltPageRect(const GdiRect* dst, const GdiRect* src) {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    const int from = d->pageMode >= 1 ? d->drawPage : 1;
    // A copy, taken before ReadScreenPages rewrites the addresses of pages 0 and 1.
    const ScreenDesc source = d->page[from];
    ReadScreenPages(d);
    // What the screen shows now is where the rectangle goes.
    const ScreenDesc screen = d->page[d->windowed ? 0 : (d->pageMode >= 1 ? 1 : 0)];
    if (source.address && screen.address && source.address != screen.address &&
        (d->screenBits != 15 || d->pageMode == 0)) {
        // Without rectangles the visible part of the page goes to the top left corner of the
        // screen at the same size, hence unscaled.
        const GdiRect sr = src ? *src : g_pageRect;
        const GdiRect dr = dst ? *dst : GdiRect{0, 0, g_pageRect.right - g_pageRect.left, g_pageRect.bottom - g_pageRect.top};
        WaitTaken(d);
        CopyRect(screen, dr, source, sr, -1);
        if (d->windowed || d->pageMode == 0) {
            Show(d, screen, true);
            // With flip memory the address of page 0 comes from there, so this pointer is only
            // needed without it.
            if (!d->flipMemory[0]) g_lastShown = screen.address;
        } else {
            // In full screen the rectangle went into the back buffer page, and nothing is visible
            // until the next Flip.
            g_backHolds = screen.address;
        }
    }
    if (d->pageMode >= 1) d->drawPage = int16_t(d->drawPage == 2 ? 3 : 2);
    SetPageAdr();
}

void svgahi::Flip() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw || d->windowed) return;
    ReadScreenPages(d);
    WaitTaken(d);
    // Page 1 is presented before the exchange below; afterwards the same memory counts as page 0.
    Show(d, d->page[1], true);
    if (d->flipMemory[0]) {
        // Only the index changes, 0 to 1 or 1 to 0; ReadScreenPages derives both addresses from
        // it. A single buffer has nothing to exchange.
        if (d->flipMemory[1]) d->frontBuffer = int16_t(d->frontBuffer ^ 1);
    } else {
        // The buffers change places: the screen shows what the back buffer held.
        const uint8_t* front = d->page[0].address;
        g_lastShown = d->page[1].address;
        g_backHolds = const_cast<uint8_t*>(front);
    }
    SetPageAdr();
}

void svgahi::FlipPage() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // Mode 2 joins the two steps: the drawing page is handed over, then flipped. In the other
    // modes the flip shows what an earlier blit left in the back buffer. On a desktop window
    // BltPage has already shown the page, so the work ends there.
    if (d->pageMode == 2) BltPage();
    if (d->windowed) return;
    SyncBlt();
    Flip();
}

void svgahi::FlipPage15() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // CopyPage15 takes the place of BltPage here, reducing the page to 15 bits on its way to the
    // back buffer.
    if (d->pageMode == 2) CopyPage15(g_height);
    if (d->windowed) return;
    Flip();
}

void svgahi::CopyPage15(int lines) {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // Out of range counts are brought to 0 or the target height, so the loop never reads past the
    // last line.
    if (lines < 0) lines = 0;
    if (lines > g_height) lines = g_height;
    ReadScreenPages(d);
    ScreenDesc& screen = d->page[1];
    if (d->screenBits != 15 || !screen.address || !g_addr || screen.width < g_width) {
        // The line count is not used on this path: BltPage passes on the whole page, and it
        // changes the drawing page itself.
        BltPage();   // no 15-bit screen: the page goes out as it is
        return;
    }
    // Whole rows, each pixel reduced to 5 bits a channel: 0x00RRGGBB on the engine's 32-bit
    // pages, RGB565 on 16-bit ones.
    for (int y = 0; y < lines; ++y) {
        const uint8_t* src = g_addr + size_t(y) * size_t(BytesPerLine());
        uint16_t* dst = reinterpret_cast<uint16_t*>(screen.address + size_t(y) * size_t(screen.bytesPerLine));
        if (g_bytesPerPixel == 4) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src);
            for (int x = 0; x < g_width; ++x) {
                const uint32_t c = s[x];
                // Keeps the top five bits of each channel: 0x00FF8040 has red 31, green 16 and
                // blue 8 and becomes 0x7E08.
                dst[x] = uint16_t(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
            }
        } else {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
            // The mask removes the lowest green bit before the shift, which would otherwise push
            // it into blue: 0xFFFF becomes 0x7FFF.
            for (int x = 0; x < g_width; ++x) dst[x] = uint16_t(((s[x] & 0xFFC0) >> 1) | (s[x] & 0x001F));
        }
    }
    // On a desktop window the copy is the screen; full screen the flip shows it.
    if (d->windowed) {
        WaitTaken(d);
        Show(d, screen, true);
    }
    if (d->pageMode >= 1) d->drawPage = int16_t(d->drawPage == 2 ? 3 : 2);
    SetPageAdr();
}

void svgahi::FlipToGDI() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // The page numbers are reset on a desktop window too, where no host flip takes place.
    // SetPageAdr has to follow, as it picks the target from them.
    d->visiblePage = 0;
    d->drawPage = 2;
    if (!d->windowed && host::FlipToGdiSurface(d->ddraw) != host::DD_OK && g_logLevel == 1)
        WriteLog(kLog, "Flip To GDI FAILED!");
    SetPageAdr();
}

void svgahi::ClearTarget() {
    // With a null address the drawing routines return without writing, until SetPageAdr or
    // SetScreen sets a target. The two page pointers go as well, so that ReadScreenPages cannot
    // hand out old memory; contexts still given out can no longer be released.
    g_addr = nullptr;
    g_lastShown = nullptr;
    g_backHolds = nullptr;
    for (const ScreenDesc*& dc : g_pageDC) dc = nullptr;
}

// The one-pixel blits that make the caller wait for the blitter: over the host, the wait
// itself. No pixel of the page about to be shown changes.
void svgahi::SyncBlt() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    WaitTaken(d);
    ReadScreenPages(d);
}

void svgahi::SyncAll() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    WaitTaken(d);
    ReadScreenPages(d);
}

void svgahi::WaitBltDone(int page) {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // Modes 1 and 2 know four pages, the others two. A number out of range is replaced and not
    // refused: page 3 in mode 0 becomes 1. A page without memory needs no wait.
    if (d->pageMode == 1 || d->pageMode == 2) {
        if (page < 0 || page > 3) page = 0;
    } else if (page < 0 || page > 1) {
        page = 1;
    }
    if (!d->page[page].address) return;
    WaitTaken(d);
}

void svgahi::WaitFlipDone() {
    DisplayRec* d = g_display;
    // A desktop window has no flip of its own, so it waits here only in mode 2, where FlipPage
    // does the blit.
    if (!d || !d->ddraw || (d->windowed && d->pageMode != 2)) return;
    WaitTaken(d);
}

void svgahi::WaitAll() {
    for (int p = 0; p < 4; ++p) WaitBltDone(p);
    WaitFlipDone();
}

int32_t svgahi::BltColorKey(const ScreenDesc* destination, const GdiRect* rect, const ScreenDesc* source, uint32_t,
                            uint32_t keyColour) {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return host::DDERR_INVALIDOBJECT;
    // The defaults below come from the page table, so it is refreshed first: the destination is
    // page 1, the source the drawing page or, in mode 0, page 1.
    ReadScreenPages(d);
    const ScreenDesc dst = destination ? *destination : d->page[1];
    const ScreenDesc src = source ? *source : d->page[d->pageMode >= 1 ? d->drawPage : 1];
    // Without the key the blit would paint the keyed pixels too: a refused key blits nothing.
    const int32_t keyed = !dst.address || !src.address ? host::DDERR_INVALIDOBJECT
                                                       : host::SetColorKey(d->ddraw, host::DDCKEY_SRCBLT, keyColour);
    if (keyed != host::DD_OK) {
        if (g_logLevel == 1) WriteLog(kLog, "out->SetColorKey Failed! \n ");
        return keyed;
    }
    // CopyRect moves raw pixels without converting them, so both sides must have the same depth.
    if ((src.bytesPerPixel == 4) != (dst.bytesPerPixel == 4)) return host::DDERR_INVALIDPARAMS;
    const GdiRect dr = rect ? *rect : GdiRect{0, 0, dst.width, dst.height};
    // The whole source is scaled to the rectangle. Widening the key to 64 bits keeps 0xFFFFFFFF a
    // valid colour, distinct from the negative value that means no key.
    CopyRect(dst, dr, src, GdiRect{0, 0, src.width, src.height}, int64_t(keyColour));
    return host::DD_OK;
}
void svgahi::ClearScreen(uint16_t colour) {
    if (!g_addr) return;
    colour = ConvertColour(colour);
    size_t bytes = size_t(BytesPerLine()) * size_t(g_height);
    // Zero bytes are a zero pixel at either depth, so black needs no loop.
    if (colour == 0) { std::memset(g_addr, 0, bytes); return; }
    // Runs over the full line, padding included, and disregards clip rectangle and draw mode. The
    // pitch is turned into pixels: 1280 * 2 / 4 gives 640 on a 32-bit page.
    for (int y = 0; y < g_height; ++y)
        for (int x = 0; x < g_pitch * 2 / g_bytesPerPixel; ++x) Store(x, y, colour, 0);
}

void svgahi::ClearAllPages(uint16_t colour) {
    DisplayRec* d = g_display;
    if (!d) return;
    ScreenDesc kept;
    // ClearScreen works on the current target, so each page becomes the target in turn and the
    // caller's one is put back at the end.
    GetScreen(&kept);
    for (const ScreenDesc& p : d->page) {
        if (!p.address) continue;
        SetScreen(&p);
        ClearScreen(colour);
    }
    SetScreen(&kept);
}

// Page memory is the host's stand-in's own and is never lost: nothing to restore but the
// addresses.
int32_t svgahi::RestoreSurfaces() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return host::DDERR_INVALIDOBJECT;
    SetPageAdr();
    return host::DD_OK;
}

void svgahi::WaitVblStart() { if (g_display) host::WaitVerticalBlank(g_display->window, false); }
void svgahi::WaitVblEnd() { if (g_display) host::WaitVerticalBlank(g_display->window, true); }
void svgahi::WaitVbl(int count) {
    // Each round waits for the start and then the end of a blank, so one blank cannot be counted
    // twice. A count of 0 or less returns at once.
    for (int i = 0; i < count; ++i) {
        WaitVblStart();
        WaitVblEnd();
    }
}
int svgahi::GetVblStatus() { return g_display && host::InVerticalBlank(g_display->window) ? 1 : 0; }
int svgahi::GetScanLine() { return g_display ? host::GetScanLine(g_display->window) : 0; }

namespace {
// Tries for up to 800 clock ticks while the page's context is taken.
template <class Try> bool Retry(Try attempt) {
    const uint32_t start = host::TickCount();
    for (;;) {
        if (attempt()) return true;
        // The unsigned difference stays right when the tick counter wraps. The attempt comes
        // before the time check, so it is made at least once.
        if (host::TickCount() - start >= 800) return false;
        host::Sleep(1);
    }
}
}  // namespace

const ScreenDesc* svgahi::GetPageDC(int page) {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw || page < 0 || page > 3 || (page == 1 && d->windowed)) return nullptr;
    ReadScreenPages(d);
    if (!d->page[page].address) return nullptr;
    const ScreenDesc* dc = &d->page[page];
    // A page has one context holder at a time. A second caller waits here for ReleasePageDC and
    // gets null when the time runs out, so each context obtained must be released.
    if (!Retry([&] { return g_pageDC[page] == nullptr; })) return nullptr;
    g_pageDC[page] = dc;
    return dc;
}

int svgahi::ReleasePageDC(int page, const ScreenDesc* context) {
    if (page < 0 || page > 3 || !context) return 0;
    // Only the pointer GetPageDC returned for this page is accepted; any other one costs the full
    // waiting time and returns 0.
    if (!Retry([&] { return g_pageDC[page] == context; })) return 0;
    g_pageDC[page] = nullptr;
    return 1;
}

void svgahi::CopyText(char* target, const char* source, int) {
    if (target && source) std::strcpy(target, source);
}

int32_t svgahi::GetPixelFormatRecord(PixelFormatRecord* out) {
    DisplayRec* d = g_display;
    if (!out) return host::DDERR_INVALIDPARAMS;
    // The record is cleared and its size set before the display is looked at, so a failed call
    // leaves zero masks and not old ones.
    std::memset(out, 0, sizeof *out);
    out->size = 32;
    if (!d || !d->ddraw) return host::DDERR_INVALIDOBJECT;
    const int bits = host::GetDisplayFormat(d->window);
    if (bits == 0) return host::DDERR_GENERIC;
    out->flags = 0x40;   // DDPF_RGB
    switch (bits) {
        // RGB555 still occupies 16 bits in memory; the masks carry the difference from the next
        // case.
        case 15: out->bitCount = 16; out->redMask = 0x7C00; out->greenMask = 0x03E0; out->blueMask = 0x001F; break;
        case 16: out->bitCount = 16; out->redMask = 0xF800; out->greenMask = 0x07E0; out->blueMask = 0x001F; break;
        case 24: out->bitCount = 24; out->redMask = 0xFF0000; out->greenMask = 0xFF00; out->blueMask = 0xFF; break;
        default: out->bitCount = 32; out->redMask = 0xFF0000; out->greenMask = 0xFF00; out->blueMask = 0xFF; break;
    }
    return host::DD_OK;
}

void svgahi::DDErrorText(char* end, int32_t result) {
    static const struct { uint32_t code; const char* text; } texts[] = {
        {0x80004001u, "Function Not Supported!!!\n"}, {0x80004005u, "Generic ERROR!\n"},
        {0x8007000Eu, "Out Of Memory!!!\n"}, {0x80070057u, "Invalid Parameter!!!\n"},
        {0x8876006Eu, "Invalid Clip List!!!\n"}, {0x88760082u, "Invalid Object!!!\n"},
        {0x88760096u, "Invalid Rectangle!!!\n"}, {0x887600A0u, "Attempt to lock already locked Surface!!!\n"},
        {0x887600B4u, "No Alpha Acceleration Hardware!!!\n"}, {0x887600CDu, "No Clip List Available!!!\n"},
        {0x887601AEu, "Surface Busy!!!\n"}, {0x887601B3u, "Attempt to lock Primary Surface!!!\n"},
        {0x887601C2u, "Surface lost!!!\n"}, {0x8876021Cu, "Was drawing!!!\n"},
        {0x8876023Fu, "No Blitter Hardware!!!\n"}, {0x88760250u, "Wrong Surface Type!!!\n"},
        {0x8876026Cu, "Devicekontext exists !!!\n"},
    };
    // The listed codes have the top bit set and are negative as int32_t. Zero and positive results
    // are successes and leave the text as it was.
    if (!end || result >= 0) return;
    for (const auto& t : texts)
        if (t.code == uint32_t(result)) { std::strcpy(end, t.text); return; }
    std::sprintf(end, "Unknown Errorcode!!: %x\n", unsigned(result));
}

// ---- drawing ----------------------------------------------------------------------------------
void svgahi::SetDrawMode(int mode) { g_drawMode = mode; }
int svgahi::GetDrawMode() { return g_drawMode; }

uint16_t svgahi::ConvertColour(uint16_t c) {
    // Black and 0xFFFF pass unchanged: DrawGlyph recognises a transparent background by exactly
    // 0xFFFF.
    if (g_pixelFormat != 15 || c == 0 || c == 0xFFFF) return c;
    uint16_t v = uint16_t(((c & 0xFFC0) >> 1) | (c & 0x001F));
    // A colour that was not black must not turn into 0: 0x0020 holds only the lowest green bit,
    // which the conversion drops, and becomes 1.
    return v ? v : 1;
}

void svgahi::PutPixel(int x, int y, uint16_t colour) {
    // Bounded by the target alone; the clip rectangle does not apply to single pixels written
    // here.
    if (!g_addr || x < 0 || y < 0 || x >= g_width || y >= g_height) return;
    Store(x, y, ConvertColour(colour), g_drawMode);
}

uint32_t svgahi::GetPixel(int x, int y) {
    // Reading does respect the clip rectangle. Outside it the result is 0, which can't be told
    // from a black pixel; inside, it is the raw value at the target's depth.
    if (!g_addr || x < g_clipX1 || x >= g_clipX2 || y < g_clipY1 || y >= g_clipY2 || x >= g_width || y >= g_height)
        return 0;
    const uint8_t* p = g_addr + size_t(y) * size_t(BytesPerLine()) + size_t(x) * size_t(g_bytesPerPixel);
    if (g_bytesPerPixel == 4) { uint32_t v; std::memcpy(&v, p, 4); return v; }
    uint16_t v; std::memcpy(&v, p, 2); return v;
}

void svgahi::SetTextFont(const void* font) {
    if (!font) return;
    const uint8_t* f = static_cast<const uint8_t*>(font);
    if (Le16(f + 18) != 0) return;   // colour fonts are not drawn as text
    // The glyph data is used in place and not copied, so the font's memory must stay valid while
    // it is selected.
    g_glyphs = f + 20;
    g_glyphW = int16_t(Le16(f + 14));
    g_glyphH = int16_t(Le16(f + 16));
    g_firstCode = int16_t(Le16(f + 10));
    g_lastCode = int16_t(Le16(f + 12));
    // Never past the glyphs the font holds.
    int16_t count = int16_t(Le16(f + 8));
    // With first code 32 and 96 glyphs the last code is held to 127, whatever the header gives.
    if (g_lastCode > g_firstCode + count - 1) g_lastCode = int16_t(g_firstCode + count - 1);
    // A new font sets the advance back to one glyph width to the right, so SetTextStep has to be
    // called after it.
    g_stepX = g_glyphW;
    g_stepY = 0;
}

void svgahi::SetTextStep(int dx, int dy) {
    // A step of 255 is locked: it stays until SetTextFont sets a new one.
    if (g_stepX != 255) g_stepX = int16_t(dx);
    if (g_stepY != 255) g_stepY = int16_t(dy);
}

void svgahi::GetTextInfo(int* dx, int* dy, int* w, int* h) { *dx = g_stepX; *dy = g_stepY; *w = g_glyphW; *h = g_glyphH; }
void svgahi::SetTextPos(int x, int y) {
    g_textX = int16_t(x);
    g_textY = int16_t(y);
    g_lineX = int16_t(x);   // where a line feed of PutChar returns to
}

void svgahi::DrawGlyph(int code, uint16_t colour, uint16_t background) {
    if (!g_glyphs || !g_addr || code < g_firstCode || code > g_lastCode) return;
    // Rows are whole bytes, so the glyph width must be a multiple of 8. A 16 x 16 glyph takes 2 *
    // 16 = 32 bytes, and code 65 in a font starting at 32 begins at byte 33 * 32 = 1056.
    int rowBytes = g_glyphW / 8;
    const uint8_t* g = g_glyphs + size_t(code - g_firstCode) * size_t(rowBytes) * size_t(g_glyphH);
    for (int r = 0; r < g_glyphH; ++r) {
        int y = g_textY + r;
        for (int c = 0; c < g_glyphW; ++c) {
            int x = g_textX + c;
            bool set = (g[r * rowBytes + c / 8] & (0x80 >> (c % 8))) != 0;
            // Background 0xFFFF means none: the pixels between the strokes keep what is on the
            // page.
            if (!set && background == 0xFFFF) continue;
            // The clip rectangle may reach beyond the target, so both are tested before Store,
            // which checks nothing.
            if (x < g_clipX1 || x >= g_clipX2 || y < g_clipY1 || y >= g_clipY2 || x < 0 || y < 0 || x >= g_width ||
                y >= g_height)
                continue;
            Store(x, y, set ? colour : background, 0);
        }
    }
}

int svgahi::PadCount(int digits, int* start, int width) {
    // Three digits in width 5 need two leading zeros. Five digits in width 3 need none and start
    // at index 2, so 12345 is shown as 345.
    if (digits < width) { *start = 0; return width - digits; }
    *start = digits - width;
    return 0;
}

// A small formatter of its own that draws while it reads: %d and %u take 16-bit values, %l, %ld
// and %lu a long, besides %s and %%. A width pads numbers with zeros or cuts them to their last
// digits; for %s it is the largest number of characters.
void svgahi::PrintfXY(int x, int y, uint16_t colour, uint16_t background, const char* format, ...) {
    if (!format) return;
    colour = ConvertColour(colour);
    background = ConvertColour(background);
    g_lineX = int16_t(x);
    g_nextLineY = int16_t(y + g_glyphH + 2);
    g_textX = int16_t(x);
    g_textY = int16_t(y);
    va_list args;
    va_start(args, format);
    auto drawText = [&](const char* s, int n) {
        for (int i = 0; i < n && s[i]; ++i) {
            int c = (unsigned char)s[i];
            // In inserted text a character the font lacks still takes its step, unlike one in the
            // format string itself.
            if (c >= g_firstCode && c <= g_lastCode) DrawGlyph(c, colour, background);
            g_textX = int16_t(g_textX + g_stepX);
            g_textY = int16_t(g_textY + g_stepY);
        }
    };
    for (const char* p = format;; ++p) {
        signed char c = static_cast<signed char>(*p);
        if (c < 32 || c == 127) {
            if (c == 8) {
                // Steps back and draws a blank there, which erases the old glyph only with a
                // background other than 0xFFFF. The position stays on the blank, ready for the
                // next character.
                g_textX = int16_t(g_textX - g_stepX);
                DrawGlyph(' ', colour, background);
            } else if (c == 10) {
                g_textX = g_lineX;
                // The row comes from the line count and not from g_textY, so text with a vertical
                // step still begins its next line below the start of the one before.
                g_textY = g_nextLineY;
                g_nextLineY = int16_t(g_nextLineY + g_glyphH + 2);
            } else if (c == 13) {
                g_textX = g_lineX;
            } else if (c == 127) {
                DrawGlyph(' ', colour, background);
            } else if (c >= g_firstCode) {
                // Codes 128 to 255 are negative here: below every font, so nothing is drawn.
                DrawGlyph(c, colour, background);
            }
            if (c == 0) break;
            continue;
        }
        if (c != '%') {
            // A character the font does not hold takes no room either.
            if (c < g_firstCode || c > g_lastCode) continue;
            DrawGlyph(c, colour, background);
            g_textX = int16_t(g_textX + g_stepX);
            g_textY = int16_t(g_textY + g_stepY);
            continue;
        }
        int width = 0;
        while (p[1] >= '0' && p[1] <= '9') width = width * 10 + (*++p - '0');
        char conv = *++p;
        // A format that ends inside a conversion stops the output there.
        if (conv == 0) break;
        char digits[24];
        long value = 0;
        bool number = true;
        if (conv == '%') {
            drawText("%", 1);
            continue;
        } else if (conv == 'd') {
            // Only the low 16 bits count: 40000 is shown as -25536 with %d and as 40000 with %u.
            value = int16_t(va_arg(args, int));
        } else if (conv == 'u') {
            value = uint16_t(va_arg(args, int));
        } else if (conv == 'l') {
            // The argument must be a long, but only its low 32 bits are shown. A bare %l is
            // treated as %ld.
            long v = va_arg(args, long);
            if (p[1] == 'u') { ++p; value = long(uint32_t(v)); }
            else { if (p[1] == 'd') ++p; value = long(int32_t(v)); }
        } else if (conv == 's') {
            const char* s = va_arg(args, const char*);
            if (s) drawText(s, width > 0 ? width : int(std::strlen(s)));
            number = false;
        } else {
            // An unknown conversion draws nothing and takes no argument, so the next one reads the
            // argument meant for it.
            number = false;
        }
        if (!number) continue;
        int n = std::snprintf(digits, sizeof digits, "%ld", value);
        if (width > 0) {
            int start = 0;
            // "%3d" with 7 gives two zeros and then the digit, 007.
            int zeros = PadCount(n, &start, width);
            for (int z = 0; z < zeros; ++z) drawText("0", 1);
            drawText(digits + start, n - start);
        } else {
            drawText(digits, n);
        }
    }
    va_end(args);
}

void svgahi::PutCharXY(int x, int y, int code, uint16_t colour, uint16_t background) {
    // Sets the line start as well, so a later line feed in PutChar returns to this x.
    SetTextPos(x, y);
    PutChar(code, colour, background);
}

void svgahi::PutChar(int code, uint16_t colour, uint16_t background) {
    colour = ConvertColour(colour);
    background = ConvertColour(background);
    code &= 0xFF;
    if (code == 8) {
        g_textX = int16_t(g_textX - g_stepX);
        DrawGlyph(' ', colour, background);
    } else if (code == 10 || code == 13) {
        // Both codes start a new line here, whereas code 13 in PrintfXY only returns to the line
        // start.
        g_textX = g_lineX;
        g_textY = int16_t(g_textY + g_glyphH + 2);
    } else if (code == 127) {
        DrawGlyph(' ', colour, background);
    } else if (code >= 32 && code <= 126 && code >= g_firstCode && code <= g_lastCode) {
        // Only printable codes that the font holds get here and move the position; the remaining
        // ones are ignored.
        DrawGlyph(code, colour, background);
        AdvanceText();
    }
}

void svgahi::AdvanceText() {
    g_textX = int16_t(g_textX + g_stepX);
    g_textY = int16_t(g_textY + g_stepY);
}

// ---- view and saved images ---------------------------------------------------------------------
void svgahi::SetViewX(int x) {
    // The position is remembered even without a display, but the rectangles are then left alone,
    // as they need the window's client size.
    g_viewX = x;
    if (!g_display) return;
    int cw = 0, ch = 0;
    host::GetClientSize(g_display->window, &cw, &ch);
    g_screenRect.left = g_display->originX;
    g_screenRect.right = g_display->originX + cw;
    // Page and screen rectangle get the same width, so BltPageRect doesn't scale by default. x is
    // not limited here; Show clips the rectangle to the page.
    g_pageRect.left = x;
    g_pageRect.right = x + cw;
}
void svgahi::SetViewY(int y) {
    g_viewY = y;
    if (!g_display) return;
    int cw = 0, ch = 0;
    host::GetClientSize(g_display->window, &cw, &ch);
    g_screenRect.top = g_display->originY;
    g_screenRect.bottom = g_display->originY + ch;
    // The rows of both rectangles are set here and the columns in SetViewX, so after a change of
    // window size both must be called.
    g_pageRect.top = y;
    g_pageRect.bottom = y + ch;
}
void svgahi::GetView(int* x, int* y) {
    if (x) *x = g_viewX;
    if (y) *y = g_viewY;
}

namespace {

// The part of a w x h rectangle at (x, y) inside the clip rectangle and the target: its
// first column and row within the rectangle and its size; false when nothing is visible.
struct Visible { int sx, sy, w, h; };
bool VisiblePart(int x, int y, int w, int h, Visible* v) {
    int x1 = g_clipX1 > 0 ? g_clipX1 : 0, y1 = g_clipY1 > 0 ? g_clipY1 : 0;
    int x2 = g_clipX2 < g_width ? g_clipX2 : g_width, y2 = g_clipY2 < g_height ? g_clipY2 : g_height;
    int64_t left = x > x1 ? x : x1, top = y > y1 ? y : y1;
    // Computed in 64 bits so that a position near the int limit cannot overflow. With x = -10, w =
    // 32 and a clip from 0 to 640, left is 0 and right 22: sx becomes 10 and the width 22.
    int64_t right = int64_t(x) + w < x2 ? int64_t(x) + w : x2, bottom = int64_t(y) + h < y2 ? int64_t(y) + h : y2;
    // A missing target counts as nothing visible, so the image routines need no test of their own
    // before TargetAt.
    if (!g_addr || right <= left || bottom <= top) return false;
    v->sx = int(left - x);
    v->sy = int(top - y);
    v->w = int(right - left);
    v->h = int(bottom - top);
    return true;
}

uint8_t* TargetAt(int x, int y) {
    return g_addr + size_t(y) * size_t(BytesPerLine()) + size_t(x) * size_t(g_bytesPerPixel);
}

}  // namespace

int svgahi::GetImage(Picture* out, int x, int y, int width, int height, uint32_t capacity) {
    // The size is stored in 16-bit fields, hence the upper limit; widths under 4 are refused by
    // the put routines as well.
    if (!out || width < 4 || height < 1 || width > 32767 || height > 32767) return 0;
    // Four bytes of header plus the pixels at the target's depth: 640 x 480 at 4 bytes needs
    // 1228804. The 64-bit product cannot wrap and slip past the capacity check.
    const uint64_t need = 4 + uint64_t(width) * uint64_t(height) * uint64_t(g_bytesPerPixel);
    if (need > capacity) return 0;
    out->width = int16_t(width);
    out->height = int16_t(height);
    Visible v;
    // An area wholly outside still succeeds. Parts that are not visible are never written, so the
    // buffer keeps its old bytes there.
    if (!VisiblePart(x, y, width, height, &v)) return 1;
    const size_t rowBytes = size_t(width) * size_t(g_bytesPerPixel);
    uint8_t* dst = PictureBytes(out) + size_t(v.sy) * rowBytes + size_t(v.sx) * size_t(g_bytesPerPixel);
    const uint8_t* src = TargetAt(x + v.sx, y + v.sy);
    for (int r = 0; r < v.h; ++r, dst += rowBytes, src += BytesPerLine())
        std::memcpy(dst, src, size_t(v.w) * size_t(g_bytesPerPixel));
    return 1;
}

void svgahi::PutImageOpaque(const Picture* picture, int x, int y) {
    // Every visible column is put back, however few: the cursor's save-under at the right
    // edge is only a few columns wide.
    Visible v;
    if (!picture || picture->width < 4 || picture->height < 1 ||
        !VisiblePart(x, y, picture->width, picture->height, &v))
        return;
    // The pixels are taken at the target's current depth, so the picture must have been saved by
    // GetImage at that same depth.
    const size_t rowBytes = size_t(picture->width) * size_t(g_bytesPerPixel);
    const uint8_t* src = PictureBytes(picture) + size_t(v.sy) * rowBytes + size_t(v.sx) * size_t(g_bytesPerPixel);
    uint8_t* dst = TargetAt(x + v.sx, y + v.sy);
    for (int r = 0; r < v.h; ++r, src += rowBytes, dst += BytesPerLine())
        std::memcpy(dst, src, size_t(v.w) * size_t(g_bytesPerPixel));
}

void svgahi::PutImage(const Picture* picture, int x, int y) {
    Visible v;
    if (!picture || picture->width < 4 || picture->height < 1 ||
        !VisiblePart(x, y, picture->width, picture->height, &v))
        return;
    // The source is 16-bit texels whatever the target's depth, so a picture saved by GetImage from
    // a 32-bit page belongs to PutImageOpaque and not here.
    const uint16_t* src = PictureTexels(picture) + size_t(v.sy) * size_t(picture->width) + size_t(v.sx);
    for (int r = 0; r < v.h; ++r, src += picture->width) {
        uint8_t* dst = TargetAt(x + v.sx, y + v.sy + r);
        for (int c = 0; c < v.w; ++c) {
            uint16_t t;
            std::memcpy(&t, src + c, 2);
            // Texel 0 is transparent. It is tested before widening, and the target keeps its
            // pixel.
            if (t == 0) continue;
            if (g_bytesPerPixel == 4) {
                uint32_t p = To32(t);
                std::memcpy(dst + size_t(c) * 4, &p, 4);
            } else {
                std::memcpy(dst + size_t(c) * 2, &t, 2);
            }
        }
    }
}
