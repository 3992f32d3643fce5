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
int16_t g_clipX1 = 0, g_clipX2 = 640, g_clipY1 = 0, g_clipY2 = 480;
int g_drawMode = 0;
int g_pixelFormat = 16;
DisplayRec* g_display = nullptr;
svgahi* g_instance = nullptr;
int g_viewX = 0, g_viewY = 0;   // start of the page rectangle (desktop window's scroll position)
const uint8_t* g_lastShown = nullptr;   // page the screen shows (pages 0 and 1)
int g_logLevel = 0;             // "SVGAHI.LOG": 1 failures and the pixel format, 10 page addresses
const char* kLog = "SVGAHI.LOG";

const uint8_t* g_glyphs = nullptr;
int16_t g_glyphW = 8, g_glyphH = 8, g_firstCode = 0, g_lastCode = 255;
int16_t g_textX = 0, g_textY = 0, g_stepX = 8, g_stepY = 0, g_lineX = 0, g_nextLineY = 0;

const unsigned char kNote[] = {'s' ^ 0x5A, 'v' ^ 0x5A, 'g' ^ 0x5A, 'a' ^ 0x5A, 'h' ^ 0x5A, 'i' ^ 0x5A};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A colour of the 16-bit drawing routines on a 32-bit page: the texel rule.
uint32_t To32(uint16_t c) {
    return (uint32_t(c >> 11) << 19) | (uint32_t((c >> 5) & 63) << 10) | (uint32_t(c & 31) << 3);
}

int BytesPerLine() { return g_pitch * 2; }

uint32_t ColourTo32(uint16_t c) {
    // In pixel format 15 the colour has been made RGB555 (ConvertColour): widened as such.
    if (g_pixelFormat == 15)
        return (uint32_t((c >> 10) & 31) << 19) | (uint32_t((c >> 5) & 31) << 11) | (uint32_t(c & 31) << 3);
    return To32(c);
}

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
    g_instance = this;
    g_viewX = g_viewY = 0;
    if (host::GetEnv(LibraryNoteVariable())) {
        char note[16];
        UnscrambleNote(kNote, int(sizeof kNote), note, int(sizeof note));
        std::printf("%s\nLumenfall library\n", note);
    }
    for (int i = 0; i < 360; ++i) {
        sinTable[i] = float(std::sin(i * 3.14159265359 / 180.0));
        cosTable[i] = float(std::cos(i * 3.14159265359 / 180.0));
    }
    g_addr = nullptr;   // no drawing target until a display is set
    g_width = 640; g_height = 480; g_pitch = 640; g_bytesPerPixel = 2;
    g_pixelFormat = 16;
    host::RemoveFile("SVGAHI.LOG");
}

svgahi::~svgahi() {
    ReleaseGdiFont();
    g_display = nullptr;
    if (g_instance == this) g_instance = nullptr;
}

svgahi* svgahi::Instance() { return g_instance; }

void svgahi::SetSvgaLogLevel(int level) { g_logLevel = (level == 1 || level == 10) ? level : 0; }
int svgahi::GetSvgaLogLevel() { return g_logLevel; }

int svgahi::InfoMsg(const char* format, ...) {
    host::WindowId owner = 0;
    if (g_display) {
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
    g_display = rec;
    if (!rec) return rec;
    SetBoxWindow(rec->window);
    // 15 only for a screen in the RGB555 layout; 16 for every other (24 and 32 bits too).
    if (rec->ddraw) {
        if (int format = host::GetDisplayFormat(rec->window)) {
            g_pixelFormat = format == 15 ? 15 : 16;
            if (g_logLevel == 1) WriteLog(kLog, "Pixelformat: %d (svgahi) \n ", g_pixelFormat);
        } else if (g_logLevel == 1) {
            WriteLog(kLog, "Get Pixelformat (svgahi)......FAILED \n ");
        }
        FlipToGDI();
    }
    g_clipX1 = 0; g_clipY1 = 0; g_clipX2 = g_width; g_clipY2 = g_height;
    return rec;
}

void svgahi::SelectDisplay(DisplayRec* rec) { g_display = rec; }
DisplayRec* svgahi::GetDisplay() { return g_display; }

int svgahi::GetScreen(ScreenDesc* out) {
    out->address = g_addr;
    out->width = g_width;
    out->height = g_height;
    out->bytesPerLine = int16_t(BytesPerLine());
    return BytesPerLine();
}

void svgahi::SetScreen(const ScreenDesc* d) {
    if (!d || !d->address) return;
    g_addr = d->address;
    SetScreenSize(d->width, d->height, d->bytesPerLine);
}

void svgahi::GetScreenSize(int* w, int* h, int* bpl) { *w = g_width; *h = g_height; *bpl = BytesPerLine(); }

void svgahi::SetScreenSize(int w, int h, int bpl) {
    g_width = int16_t(w);
    g_height = int16_t(h);
    g_pitch = int16_t(bpl / 2);
    if (g_pitch < g_width) g_pitch = g_width;
    // A line of two 16-bit pixels per pixel is a 32-bit page.
    g_bytesPerPixel = (g_pitch >= 2 * g_width && g_width > 0) ? 4 : 2;
}

int svgahi::GetPixelformat() { return g_pixelFormat; }
void svgahi::SetPixelformat(int f) { g_pixelFormat = f; }
void svgahi::SetClip(int x1, int y1, int x2, int y2) {
    g_clipX1 = int16_t(x1); g_clipY1 = int16_t(y1); g_clipX2 = int16_t(x2); g_clipY2 = int16_t(y2);
}
void svgahi::GetClip(int* x1, int* y1, int* x2, int* y2) { *x1 = g_clipX1; *y1 = g_clipY1; *x2 = g_clipX2; *y2 = g_clipY2; }

int svgahi::GetDrawPageNr() { return g_display ? g_display->drawPage : 0; }
int svgahi::GetVisiblePageNr() { return g_display ? g_display->visiblePage : 0; }
int svgahi::GetOtherPageNr() { return GetDrawPageNr() == 2 ? 3 : 2; }
int svgahi::IsWindowed() { return g_display ? g_display->windowed : 0; }

int svgahi::GetPage(ScreenDesc* out, int page) {
    if (!g_display || page < 0 || page > 3 || (page == 1 && g_display->windowed)) return 0;
    if (!g_display->page[page].address) return 0;
    *out = g_display->page[page];
    return 1;
}

void svgahi::SetPageAdr() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    // What the screen shows is the page presented last; a 15-bit screen has pages of its own.
    if (d->screenBits != 15) {
        uint8_t* shown = const_cast<uint8_t*>(g_lastShown ? g_lastShown : d->page[2].address);
        d->page[0].address = shown;
        d->page[1].address = shown;
    }
    int target = d->pageMode >= 1 ? d->drawPage : ((!d->windowed && d->visiblePage == 0) ? 1 : 0);
    if (target < 0 || target > 3) target = 2;
    if (g_logLevel == 10) {
        static const char* const kPages[4] = {"Primary Surface", "Secondary Surface", "BackPage1", "BackPage2"};
        for (int p = 0; p < 4; ++p)
            WriteLog(kLog, "Get %s Adress: %lx (svgahi) \n ", kPages[p], (unsigned long)(uintptr_t)d->page[p].address);
    }
    if (!d->page[target].address && g_logLevel == 1)
        WriteLog(kLog, "NULL PTR in Surface[%d](svgahi::SetPageAdr) \n ", target);
    SetScreen(&d->page[target]);
}

void svgahi::BltPage() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    const ScreenDesc& src = d->page[d->pageMode >= 1 ? d->drawPage : 1];
    if (src.address) {
        if (d->bitsPerPixel >= 24 && d->screenBits == 24) {
            // The page holds the packed rows the presentation made of it.
            host::PresentPixels(d->window, src.address, src.width, src.height, src.width * 3, 24);
        } else if (d->bitsPerPixel >= 24) {
            host::Present(d->window, reinterpret_cast<const uint32_t*>(src.address), src.width, src.height,
                          src.bytesPerLine / 4);
        } else {
            host::Present(d->window, nullptr, src.width, src.height, src.width);
        }
        g_lastShown = src.address;
    }
    if (d->pageMode >= 1) d->drawPage = int16_t(d->drawPage == 2 ? 3 : 2);
    SetPageAdr();
}

void svgahi::FlipPage() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    if (d->pageMode == 2) BltPage();
    if (d->windowed) return;
    SyncBlt();
    SetPageAdr();
}

void svgahi::FlipPage15() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    if (d->pageMode == 2) CopyPage15(g_height);
    if (d->windowed) return;
    SetPageAdr();
}

void svgahi::CopyPage15(int lines) {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    if (lines < 0) lines = 0;
    if (lines > g_height) lines = g_height;
    ScreenDesc& screen = d->page[1];
    if (d->screenBits != 15 || !screen.address || !g_addr || screen.width < g_width) {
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
                dst[x] = uint16_t(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
            }
        } else {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
            for (int x = 0; x < g_width; ++x) dst[x] = uint16_t(((s[x] & 0xFFC0) >> 1) | (s[x] & 0x001F));
        }
    }
    host::PresentPixels(d->window, screen.address, screen.width, screen.height, screen.bytesPerLine, 15);
    if (d->pageMode >= 1) d->drawPage = int16_t(d->drawPage == 2 ? 3 : 2);
    SetPageAdr();
}

void svgahi::FlipToGDI() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    d->visiblePage = 0;
    d->drawPage = 2;
    SetPageAdr();
}

void svgahi::ClearTarget() { g_addr = nullptr; g_lastShown = nullptr; }

void svgahi::SyncBlt() {}
void svgahi::WaitBltDone(int) {}
void svgahi::WaitFlipDone() {}

void svgahi::ClearScreen(uint16_t colour) {
    if (!g_addr) return;
    colour = ConvertColour(colour);
    size_t bytes = size_t(BytesPerLine()) * size_t(g_height);
    if (colour == 0) { std::memset(g_addr, 0, bytes); return; }
    for (int y = 0; y < g_height; ++y)
        for (int x = 0; x < g_pitch * 2 / g_bytesPerPixel; ++x) Store(x, y, colour, 0);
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
    if (!end || result >= 0) return;
    for (const auto& t : texts)
        if (t.code == uint32_t(result)) { std::strcpy(end, t.text); return; }
    std::sprintf(end, "Unknown Errorcode!!: %x\n", unsigned(result));
}

// ---- drawing ----------------------------------------------------------------------------------
void svgahi::SetDrawMode(int mode) { g_drawMode = mode; }
int svgahi::GetDrawMode() { return g_drawMode; }

uint16_t svgahi::ConvertColour(uint16_t c) {
    if (g_pixelFormat != 15 || c == 0 || c == 0xFFFF) return c;
    uint16_t v = uint16_t(((c & 0xFFC0) >> 1) | (c & 0x001F));
    return v ? v : 1;
}

void svgahi::PutPixel(int x, int y, uint16_t colour) {
    if (!g_addr || x < 0 || y < 0 || x >= g_width || y >= g_height) return;
    Store(x, y, ConvertColour(colour), g_drawMode);
}

uint32_t svgahi::GetPixel(int x, int y) {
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
    g_glyphs = f + 20;
    g_glyphW = int16_t(Le16(f + 14));
    g_glyphH = int16_t(Le16(f + 16));
    g_firstCode = int16_t(Le16(f + 10));
    g_lastCode = int16_t(Le16(f + 12));
    // Never past the glyphs the font holds.
    int16_t count = int16_t(Le16(f + 8));
    if (g_lastCode > g_firstCode + count - 1) g_lastCode = int16_t(g_firstCode + count - 1);
    g_stepX = g_glyphW;
    g_stepY = 0;
}

void svgahi::SetTextStep(int dx, int dy) {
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
    int rowBytes = g_glyphW / 8;
    const uint8_t* g = g_glyphs + size_t(code - g_firstCode) * size_t(rowBytes) * size_t(g_glyphH);
    for (int r = 0; r < g_glyphH; ++r) {
        int y = g_textY + r;
        for (int c = 0; c < g_glyphW; ++c) {
            int x = g_textX + c;
            bool set = (g[r * rowBytes + c / 8] & (0x80 >> (c % 8))) != 0;
            if (!set && background == 0xFFFF) continue;
            if (x < g_clipX1 || x >= g_clipX2 || y < g_clipY1 || y >= g_clipY2 || x < 0 || y < 0 || x >= g_width ||
                y >= g_height)
                continue;
            Store(x, y, set ? colour : background, 0);
        }
    }
}

int svgahi::PadCount(int digits, int* start, int width) {
    if (digits < width) { *start = 0; return width - digits; }
    *start = digits - width;
    return 0;
}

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
            if (c >= g_firstCode && c <= g_lastCode) DrawGlyph(c, colour, background);
            g_textX = int16_t(g_textX + g_stepX);
            g_textY = int16_t(g_textY + g_stepY);
        }
    };
    for (const char* p = format;; ++p) {
        signed char c = static_cast<signed char>(*p);
        if (c < 32 || c == 127) {
            if (c == 8) {
                g_textX = int16_t(g_textX - g_stepX);
                DrawGlyph(' ', colour, background);
            } else if (c == 10) {
                g_textX = g_lineX;
                g_textY = g_nextLineY;
                g_nextLineY = int16_t(g_nextLineY + g_glyphH + 2);
            } else if (c == 13) {
                g_textX = g_lineX;
            } else if (c == 127) {
                DrawGlyph(' ', colour, background);
            } else if ((unsigned char)c >= g_firstCode) {
                DrawGlyph((unsigned char)c, colour, background);
            }
            if (c == 0) break;
            continue;
        }
        if (c != '%') {
            if (c >= g_firstCode && c <= g_lastCode) DrawGlyph(c, colour, background);
            g_textX = int16_t(g_textX + g_stepX);
            g_textY = int16_t(g_textY + g_stepY);
            continue;
        }
        int width = 0;
        while (p[1] >= '0' && p[1] <= '9') width = width * 10 + (*++p - '0');
        char conv = *++p;
        if (conv == 0) break;
        char digits[24];
        long value = 0;
        bool number = true;
        if (conv == '%') {
            drawText("%", 1);
            continue;
        } else if (conv == 'd') {
            value = int16_t(va_arg(args, int));
        } else if (conv == 'u') {
            value = uint16_t(va_arg(args, int));
        } else if (conv == 'l') {
            long v = va_arg(args, long);
            if (p[1] == 'u') { ++p; value = long(uint32_t(v)); }
            else { if (p[1] == 'd') ++p; value = long(int32_t(v)); }
        } else if (conv == 's') {
            const char* s = va_arg(args, const char*);
            if (s) drawText(s, width > 0 ? width : int(std::strlen(s)));
            number = false;
        } else {
            number = false;
        }
        if (!number) continue;
        int n = std::snprintf(digits, sizeof digits, "%ld", value);
        if (width > 0) {
            int start = 0;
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
        g_textX = g_lineX;
        g_textY = int16_t(g_textY + g_glyphH + 2);
    } else if (code == 127) {
        DrawGlyph(' ', colour, background);
    } else if (code >= 32 && code <= 126 && code >= g_firstCode && code <= g_lastCode) {
        DrawGlyph(code, colour, background);
        AdvanceText();
    }
}

void svgahi::AdvanceText() {
    g_textX = int16_t(g_textX + g_stepX);
    g_textY = int16_t(g_textY + g_stepY);
}

// ---- view and saved images ---------------------------------------------------------------------
void svgahi::SetViewX(int x) { g_viewX = x; }
void svgahi::SetViewY(int y) { g_viewY = y; }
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
    int64_t right = int64_t(x) + w < x2 ? int64_t(x) + w : x2, bottom = int64_t(y) + h < y2 ? int64_t(y) + h : y2;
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
    if (!out || width < 4 || height < 1 || width > 32767 || height > 32767) return 0;
    const uint64_t need = 4 + uint64_t(width) * uint64_t(height) * uint64_t(g_bytesPerPixel);
    if (need > capacity) return 0;
    out->width = int16_t(width);
    out->height = int16_t(height);
    Visible v;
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
    const uint16_t* src = PictureTexels(picture) + size_t(v.sy) * size_t(picture->width) + size_t(v.sx);
    for (int r = 0; r < v.h; ++r, src += picture->width) {
        uint8_t* dst = TargetAt(x + v.sx, y + v.sy + r);
        for (int c = 0; c < v.w; ++c) {
            uint16_t t;
            std::memcpy(&t, src + c, 2);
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
