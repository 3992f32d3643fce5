#include "platform/svgahi.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/paths.h"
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
const uint8_t* g_lastShown = nullptr;   // page the screen shows (pages 0 and 1)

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

void Store(int x, int y, uint16_t colour, int mode) {
    uint8_t* p = g_addr + size_t(y) * size_t(BytesPerLine()) + size_t(x) * size_t(g_bytesPerPixel);
    if (g_bytesPerPixel == 4) {
        uint32_t c = To32(colour), old;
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

// ---- the built-in font: drawn here by hand, 5 x 7 in the left of an 8 x 8 cell --------------
struct GlyphArt { int code; const char* rows[8]; };
const GlyphArt kGlyphs[] = {
    {1, {".###.", "#...#", "#.#.#", "#...#", "##.##", "#.#.#", ".###."}},
    {2, {".###.", "#####", "#.#.#", "#####", "#.#.#", "##.##", ".###."}},
    {3, {".#.#.", "#####", "#####", "#####", ".###.", "..#.."}},
    {4, {"..#..", ".###.", "#####", "#####", ".###.", "..#.."}},
    {5, {"..#..", ".###.", "..#..", "#####", "#.#.#", "..#..", ".###."}},
    {6, {"..#..", ".###.", "#####", "#####", "..#..", ".###."}},
    {7, {"", "", ".##..", ".##.."}},
    {16, {"#....", "##...", "###..", "####.", "###..", "##...", "#...."}},
    {17, {"...#.", "..##.", ".###.", "####.", ".###.", "..##.", "...#."}},
    {24, {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."}},
    {25, {"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."}},
    {26, {"", "..#..", "...#.", "#####", "...#.", "..#.."}},
    {27, {"", "..#..", ".#...", "#####", ".#...", "..#.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", "", "..#.."}},
    {'"', {".#.#.", ".#.#.", ".#.#."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'\'', {"..#..", "..#..", ".#..."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'*', {"", "..#..", "#.#.#", ".###.", "#.#.#", "..#.."}},
    {'+', {"", "..#..", "..#..", "#####", "..#..", "..#.."}},
    {',', {"", "", "", "", ".##..", "..#..", ".#..."}},
    {'-', {"", "", "", "#####"}},
    {'.', {"", "", "", "", "", ".##..", ".##.."}},
    {'/', {"", "....#", "...#.", "..#..", ".#...", "#...."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {"", ".##..", ".##..", "", ".##..", ".##.."}},
    {';', {"", ".##..", ".##..", "", ".##..", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'=', {"", "", "#####", "", "#####"}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", "", "..#.."}},
    {'@', {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {'\\', {"", "#....", ".#...", "..#..", "...#.", "....#"}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {'^', {"..#..", ".#.#.", "#...#"}},
    {'_', {"", "", "", "", "", "", "#####"}},
    {'`', {".#...", "..#..", "...#."}},
    {'a', {"", "", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}},
    {'c', {"", "", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {"", "", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'g', {"", "", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'i', {"..#..", "", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'j', {"...#.", "", "..##.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {"", "", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
    {'n', {"", "", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {"", "", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {"", "", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {"", "", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {"", "", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {"", "", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {"", "", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {"", "", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'w', {"", "", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {"", "", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'y', {"", "", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {"", "", "#####", "...#.", "..#..", ".#...", "#####"}},
    {'{', {"...#.", "..#..", "..#..", ".#...", "..#..", "..#..", "...#."}},
    {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'}', {".#...", "..#..", "..#..", "...#.", "..#..", "..#..", ".#..."}},
    {'~', {"", "", ".#...", "#.#.#", "...#."}},
    // Shading, lines and blocks fill the whole cell so they join up.
    {176, {"#...#...", "..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#."}},
    {177, {"#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#"}},
    {178, {".###.###", "##.###.#", ".###.###", "##.###.#", ".###.###", "##.###.#", ".###.###", "##.###.#"}},
    {179, {"...#", "...#", "...#", "...#", "...#", "...#", "...#", "...#"}},
    {191, {"", "", "", "####", "...#", "...#", "...#", "...#"}},
    {192, {"...#", "...#", "...#", "...#####"}},
    {196, {"", "", "", "########"}},
    {197, {"...#", "...#", "...#", "########", "...#", "...#", "...#", "...#"}},
    {217, {"...#", "...#", "...#", "####"}},
    {218, {"", "", "", "...#####", "...#", "...#", "...#", "...#"}},
    {219, {"########", "########", "########", "########", "########", "########", "########", "########"}},
    {220, {"", "", "", "", "########", "########", "########", "########"}},
    {221, {"####", "####", "####", "####", "####", "####", "####", "####"}},
    {222, {"....####", "....####", "....####", "....####", "....####", "....####", "....####", "....####"}},
    {223, {"########", "########", "########", "########"}},
    {254, {"", "", "..####", "..####", "..####", "..####"}},
};

struct BuiltIn {
    uint8_t bytes[20 + 255 * 8];
    BuiltIn() : bytes{} {
        std::memcpy(bytes, "TFF", 4);
        auto put16 = [&](int at, int v) { bytes[at] = uint8_t(v); bytes[at + 1] = uint8_t(v >> 8); };
        const uint32_t length = 255 * 8;
        bytes[4] = uint8_t(length); bytes[5] = uint8_t(length >> 8);
        put16(8, 255); put16(10, 0); put16(12, 255); put16(14, 8); put16(16, 8); put16(18, 0);
        for (const GlyphArt& g : kGlyphs)
            for (int r = 0; r < 8; ++r) {
                const char* row = g.rows[r];
                uint8_t bits = 0;
                for (int c = 0; row && row[c] && c < 8; ++c)
                    if (row[c] == '#') bits = uint8_t(bits | (0x80 >> c));
                bytes[20 + g.code * 8 + r] = bits;
            }
    }
};
const BuiltIn kBuiltIn;

}  // namespace svgahi_kernel
using namespace svgahi_kernel;

const uint8_t* const BuiltInFont = kBuiltIn.bytes;

svgahi::svgahi() {
    g_display = nullptr;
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
}

DisplayRec* svgahi::SetDisplay(DisplayRec* rec) {
    g_display = rec;
    if (!rec) return rec;
    SetBoxWindow(rec->window);
    // Memory pages are never in the 15-bit layout: 16 for every mode (24 and 32 bits too).
    if (rec->ddraw) { g_pixelFormat = 16; FlipToGDI(); }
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
    // What the screen shows is the page presented last.
    uint8_t* shown = const_cast<uint8_t*>(g_lastShown ? g_lastShown : d->page[2].address);
    d->page[0].address = shown;
    d->page[1].address = shown;
    int target = d->pageMode >= 1 ? d->drawPage : ((!d->windowed && d->visiblePage == 0) ? 1 : 0);
    if (target < 0 || target > 3) target = 2;
    SetScreen(&d->page[target]);
}

void svgahi::BltPage() {
    DisplayRec* d = g_display;
    if (!d || !d->ddraw) return;
    const ScreenDesc& src = d->page[d->pageMode >= 1 ? d->drawPage : 1];
    if (src.address) {
        if (d->bitsPerPixel >= 24) {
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
    // The memory page is shown as it is; the 15-bit layout only exists on real displays.
    BltPage();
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
