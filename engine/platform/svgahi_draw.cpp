// svgahi's drawing primitives and blits on the current target: lines, rectangles, circles,
// picture sections, 8-bit sprites, bands, fades and GDI text. Every routine clips before its
// inner loop; the loops themselves only copy. On a 32-bit page the 16-bit colours and
// pictures are widened by the texel rule.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "platform/Datei.h"
#include "platform/svgahi.h"
#include "platform/svgahi_kernel.h"

using namespace svgahi_kernel;

int svgahi_kernel::g_gdiFont = 0;

void svgahi_kernel::CreateGdiFont() {
    if (!g_gdiFont) g_gdiFont = host::CreateFont("System Small", -14, 700, false);
}

void svgahi_kernel::ReleaseGdiFont() {
    if (g_gdiFont) host::DeleteFont(g_gdiFont);
    g_gdiFont = 0;
}

namespace {

// x1 <= x < x2, y1 <= y < y2.
struct Box {
    int x1, y1, x2, y2;
};

Box TargetBox() { return Box{0, 0, g_width, g_height}; }

// The clip rectangle, never beyond the target.
Box ClipBox() {
    return Box{std::max<int>(g_clipX1, 0), std::max<int>(g_clipY1, 0), std::min<int>(g_clipX2, g_width),
               std::min<int>(g_clipY2, g_height)};
}

// The visible part of a w x h block drawn at (x, y): its place on the target, its size and
// where it starts inside the block.
struct Visible {
    int x, y, w, h, bx, by;
};

bool ClipBlock(const Box& c, int x, int y, int w, int h, Visible* v) {
    const int x1 = std::max(x, c.x1), y1 = std::max(y, c.y1);
    const int x2 = std::min(x + w, c.x2), y2 = std::min(y + h, c.y2);
    *v = Visible{x1, y1, x2 - x1, y2 - y1, x1 - x, y1 - y};
    return v->w >= 1 && v->h >= 1;
}

template <class P> P PixelOf(uint16_t c);
template <> uint32_t PixelOf<uint32_t>(uint16_t c) { return To32(c); }
template <> uint16_t PixelOf<uint16_t>(uint16_t c) { return c; }

// texel(column, row) of the block gives a 16-bit colour, or -1 to leave the pixel.
template <class P, class Texel>
void BlitRows(const Visible& v, Texel texel) {
    const size_t bpl = size_t(BytesPerLine());
    uint8_t* row = g_addr + size_t(v.y) * bpl + size_t(v.x) * sizeof(P);
    for (int j = 0; j < v.h; ++j, row += bpl) {
        P* d = reinterpret_cast<P*>(row);
        for (int i = 0; i < v.w; ++i) {
            const int32_t c = texel(v.bx + i, v.by + j);
            if (c >= 0) d[i] = PixelOf<P>(uint16_t(c));
        }
    }
}

template <class Texel>
void Blit(const Visible& v, Texel texel) {
    if (g_bytesPerPixel == 4) BlitRows<uint32_t>(v, texel);
    else BlitRows<uint16_t>(v, texel);
}

// A section of a 16-bit picture, cut to what the picture holds, drawn clipped to c; map
// turns each texel into the colour drawn, or -1 to leave the pixel.
template <class Map>
void Section(const Picture* pic, const Box& c, int x, int y, int sx, int sy, int w, int h, bool mirror, bool flip,
             Map map) {
    if (!g_addr || !pic) return;
    const int pw = pic->width, ph = pic->height;
    const int cutL = std::max(0, -sx), cutR = std::max(0, sx + w - pw);
    const int cutT = std::max(0, -sy), cutB = std::max(0, sy + h - ph);
    sx += cutL;
    sy += cutT;
    w -= cutL + cutR;
    h -= cutT + cutB;
    x += mirror ? cutR : cutL;
    y += flip ? cutB : cutT;
    Visible v;
    if (w < 1 || h < 1 || !ClipBlock(c, x, y, w, h, &v)) return;
    const uint16_t* src = PictureTexels(pic);
    Blit(v, [=](int i, int j) -> int32_t {
        const int col = mirror ? sx + w - 1 - i : sx + i;
        const int row = flip ? sy + h - 1 - j : sy + j;
        return map(src[size_t(row) * size_t(pw) + size_t(col)]);
    });
}

// Colour 0 is transparent, tested pixel by pixel.
int32_t Keyed(uint16_t t) { return t == 0 ? -1 : int32_t(t); }
int32_t Opaque(uint16_t t) { return t; }

// A whole 8-bit picture through its colour table, clipped.
void Sprite8(int x, int y, const Picture* pic, const uint16_t* colours, bool mirror, bool flip, bool keyed) {
    if (!g_addr || !pic || !colours) return;
    const int pw = pic->width, ph = pic->height;
    Visible v;
    if (pw < 1 || ph < 1 || !ClipBlock(ClipBox(), x, y, pw, ph, &v)) return;
    const uint8_t* src = PictureBytes(pic);
    Blit(v, [=](int i, int j) -> int32_t {
        const int col = mirror ? pw - 1 - i : i;
        const int row = flip ? ph - 1 - j : j;
        const uint8_t index = src[size_t(row) * size_t(pw) + size_t(col)];
        return keyed && index == 0 ? -1 : int32_t(colours[index]);
    });
}

// Source column of target column i of a picture of n pixels drawn m wide: a step in
// thousandths, truncated, so the last column never passes the picture.
struct Scale {
    int64_t step;
    int Of(int i) const { return int(int64_t(i) * step / 1000); }
};
Scale ScaleOf(int n, int m) { return Scale{int64_t(n) * 1000 / m}; }

// Where a picture goes as background: centred when smaller than the target both ways,
// else the target is filled from (xOffset, yOffset) within the picture.
void BackgroundPlace(const Picture* pic, int* x, int* y, int* sx, int* sy, int* w, int* h, int xOffset,
                     int yOffset) {
    if (pic->width < g_width && pic->height < g_height) {
        *x = (g_width - pic->width) / 2;
        *y = (g_height - pic->height) / 2;
        *sx = 0; *sy = 0;
        *w = pic->width; *h = pic->height;
    } else {
        *x = 0; *y = 0;
        *sx = xOffset; *sy = yOffset;
        *w = g_width; *h = g_height;
    }
}

// Shows the current target while a fade runs (the pages live in memory).
void ShowTarget() {
    if (!g_display || !g_display->ddraw || !g_addr || g_bytesPerPixel != 4) return;
    host::Present(g_display->window, reinterpret_cast<const uint32_t*>(g_addr), g_width, g_height,
                  BytesPerLine() / 4);
}

// The level of the fades in each RGB555 channel: 31 is the picture as it is.
int g_fadeLevel = 31;

void DrawFadeLevel(const Picture* pic, int xOffset, int yOffset, int level) {
    int x, y, sx, sy, w, h;
    BackgroundPlace(pic, &x, &y, &sx, &sy, &w, &h, xOffset, yOffset);
    const bool wide = g_bytesPerPixel == 4;
    Section(pic, TargetBox(), x, y, sx, sy, w, h, false, false, [=](uint16_t t) -> int32_t {
        const int r = std::min((t >> 10) & 31, level), g = std::min((t >> 5) & 31, level), b = std::min(t & 31, level);
        // A 32-bit page takes RGB565 colours: the five green bits move up one.
        return wide ? (r << 11) | (g << 6) | b : (r << 10) | (g << 5) | b;
    });
}

// ---- GDI text -----------------------------------------------------------------------------------

int GdiFont(int font) { return font ? font : g_gdiFont; }

int PageBytesPerPixel(const ScreenDesc& d) { return d.bytesPerPixel == 4 ? 4 : 2; }

// The page a null device context stands for: the drawing page in page modes 1 and 2, else
// the front page.
bool ContextPage(const ScreenDesc* dc, ScreenDesc* out) {
    if (dc) *out = *dc;
    else if (g_display && g_display->ddraw) {
        const DisplayRec& d = *g_display;
        int page = d.pageMode >= 1 ? d.drawPage : ((!d.windowed && d.visiblePage == 0) ? 1 : 0);
        if (page < 0 || page > 3) return false;
        *out = d.page[page];
    } else {
        return false;
    }
    return out->address && out->width > 0 && out->height > 0;
}

uint32_t FromColorRef(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Text into a page, clipped to c (inside the page), opaque cell first when asked. A 16-bit
// page is widened around the clip box and narrowed back; untouched pixels come back as
// they were.
void PageText(const ScreenDesc& page, Box c, int font, int x, int y, uint32_t rgb, bool opaque, uint32_t back,
              const char* text) {
    c.x1 = std::max(c.x1, 0); c.y1 = std::max(c.y1, 0);
    c.x2 = std::min<int>(c.x2, page.width); c.y2 = std::min<int>(c.y2, page.height);
    if (c.x2 <= c.x1 || c.y2 <= c.y1 || !text) return;
    const int w = c.x2 - c.x1, h = c.y2 - c.y1;
    const bool wide = PageBytesPerPixel(page) == 4;
    uint32_t* view;
    int pitch;
    std::vector<uint32_t> scratch;
    if (wide) {
        pitch = page.bytesPerLine / 4;
        view = reinterpret_cast<uint32_t*>(page.address) + size_t(c.y1) * size_t(pitch) + size_t(c.x1);
    } else {
        pitch = w;
        scratch.resize(size_t(w) * size_t(h));
        view = scratch.data();
        for (int j = 0; j < h; ++j) {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(page.address + size_t(c.y1 + j) * size_t(page.bytesPerLine)) + c.x1;
            for (int i = 0; i < w; ++i) view[size_t(j) * size_t(w) + size_t(i)] = To32(s[i]);
        }
    }
    if (opaque) {
        int tw = 0, th = 0;
        host::MeasureText(font, text, &tw, &th);
        const int x1 = std::max(x, c.x1), y1 = std::max(y, c.y1);
        const int x2 = std::min(x + tw, c.x2), y2 = std::min(y + th, c.y2);
        for (int yy = y1; yy < y2; ++yy)
            for (int xx = x1; xx < x2; ++xx) view[size_t(yy - c.y1) * size_t(pitch) + size_t(xx - c.x1)] = back;
    }
    host::DrawText(font, view, w, h, pitch, x - c.x1, y - c.y1, rgb, text);
    if (!wide) {
        for (int j = 0; j < h; ++j) {
            uint16_t* d = reinterpret_cast<uint16_t*>(page.address + size_t(c.y1 + j) * size_t(page.bytesPerLine)) + c.x1;
            for (int i = 0; i < w; ++i) {
                const uint32_t p = view[size_t(j) * size_t(w) + size_t(i)];
                d[i] = uint16_t((((p >> 19) & 31) << 11) | (((p >> 10) & 63) << 5) | ((p >> 3) & 31));
            }
        }
    }
}

}  // namespace

// ---- primitives ---------------------------------------------------------------------------------

void svgahi::Line(int x1, int y1, int x2, int y2, uint16_t colour) {
    if (!g_addr) return;
    colour = ConvertColour(colour);
    // The line kernel's modes: 1 OR, 2 AND (the other way round from PutPixel), 3 XOR.
    static const int kMode[4] = {0, 2, 1, 3};
    const int mode = kMode[g_drawMode & 3];
    // The kernel's coordinates are 16-bit.
    x1 = int16_t(x1); y1 = int16_t(y1); x2 = int16_t(x2); y2 = int16_t(y2);
    const Box c = ClipBox();
    if (y1 == y2) {
        if (y1 < c.y1 || y1 >= c.y2) return;
        const int a = std::max(std::min(x1, x2), c.x1), b = std::min(std::max(x1, x2), c.x2 - 1);
        for (int x = a; x <= b; ++x) Store(x, y1, colour, mode);
        return;
    }
    if (x1 == x2) {
        if (x1 < c.x1 || x1 >= c.x2) return;
        const int a = std::max(std::min(y1, y2), c.y1), b = std::min(std::max(y1, y2), c.y2 - 1);
        for (int y = a; y <= b; ++y) Store(x1, y, colour, mode);
        return;
    }
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int x = x1, y = y1;;) {
        if (x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2) Store(x, y, colour, mode);
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

void svgahi::Rectangle(int x1, int y1, int x2, int y2, uint16_t colour) {
    // Rows y1 and y2 from x1 + 1 to x2 - 1, columns x1 and x2 from y1 to y2 + 1: each
    // corner drawn once.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 - x1 >= 2) {
        Line(x1 + 1, y1, x2 - 1, y1, colour);
        if (y2 != y1) Line(x1 + 1, y2, x2 - 1, y2, colour);
    }
    // The columns reach one row below the bottom line.
    Line(x1, y1, x1, y2 + 1, colour);
    if (x2 != x1) Line(x2, y1, x2, y2 + 1, colour);
}

void svgahi::FillRect(int x1, int y1, int x2, int y2, uint16_t colour) {
    // |y2 - y1| rows (at least one) from the upper of the two rows down, each from x1 to x2
    // without the last column, one column when x1 = x2.
    const int top = std::min(y1, y2);
    const int rows = std::max(std::abs(y2 - y1), 1);
    const int left = std::min(x1, x2), right = x1 == x2 ? x1 : std::max(x1, x2) - 1;
    const Box c = ClipBox();
    const int a = std::max(top, c.y1), b = std::min(top + rows, c.y2);
    for (int y = a; y < b; ++y) Line(left, y, right, y, colour);
}

void svgahi::Box3D(int x1, int y1, int x2, int y2, uint16_t light, uint16_t dark, uint16_t fill) {
    FillRect(x1, y1, x2, y2, fill);
    Line(x1, y2, x2, y2, dark);
    Line(x2, y1, x2, y2, dark);
    Line(x1, y1, x2, y1, light);
    Line(x1, y1, x1, y2, light);
}

namespace {

void Plot(const Box& c, int x, int y, uint16_t colour) {
    if (x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2) Store(x, y, colour, 0);
}

void Span(const Box& c, int y, int xa, int xb, uint16_t colour) {
    if (y < c.y1 || y >= c.y2) return;
    const int a = std::max(xa, c.x1), b = std::min(xb, c.x2 - 1);
    for (int x = a; x <= b; ++x) Store(x, y, colour, 0);
}

// Midpoint circle: decision 1 - r, increments 3 and 5 - 2r growing by 2 and 4. each(x, y)
// gets every step's octant point.
template <class Step>
void Midpoint(int r, Step each) {
    int x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
    while (x <= y) {
        each(x, y);
        if (d < 0) { d += dE; dE += 2; dSE += 2; }
        else { d += dSE; dE += 2; dSE += 4; --y; }
        ++x;
    }
}

}  // namespace

void svgahi::Circle(int cx, int cy, int radius, uint16_t colour) {
    if (!g_addr || radius < 0) return;
    colour = ConvertColour(colour);
    const Box c = ClipBox();
    Midpoint(radius, [&](int x, int y) {
        Plot(c, cx + x, cy + y, colour); Plot(c, cx - x, cy + y, colour);
        Plot(c, cx + x, cy - y, colour); Plot(c, cx - x, cy - y, colour);
        Plot(c, cx + y, cy + x, colour); Plot(c, cx - y, cy + x, colour);
        Plot(c, cx + y, cy - x, colour); Plot(c, cx - y, cy - x, colour);
    });
}

void svgahi::FillCircle(int cx, int cy, int radius, uint16_t colour) {
    if (!g_addr || radius < 0) return;
    colour = ConvertColour(colour);
    const Box c = ClipBox();
    Midpoint(radius, [&](int x, int y) {
        Span(c, cy + y, cx - x, cx + x, colour); Span(c, cy - y, cx - x, cx + x, colour);
        Span(c, cy + x, cx - y, cx + y, colour); Span(c, cy - x, cx - y, cx + y, colour);
    });
}

void svgahi::FillRectBlt(const ScreenDesc* surface, const GdiRect* rect, uint32_t colour) {
    ScreenDesc page;
    if (surface) page = *surface;
    else if (g_display && g_display->ddraw && g_display->drawPage >= 0 && g_display->drawPage <= 3)
        page = g_display->page[g_display->drawPage];
    else return;
    if (!page.address) return;
    Box b{0, 0, page.width, page.height};
    if (rect) {
        // Full screen, the rectangle is in client coordinates.
        const int ox = (g_display && !g_display->windowed) ? g_display->originX : 0;
        const int oy = (g_display && !g_display->windowed) ? g_display->originY : 0;
        b = Box{std::max(rect->left + ox, 0), std::max(rect->top + oy, 0), std::min<int>(rect->right + ox, page.width),
                std::min<int>(rect->bottom + oy, page.height)};
    }
    const bool wide = PageBytesPerPixel(page) == 4;
    for (int y = b.y1; y < b.y2; ++y) {
        uint8_t* row = page.address + size_t(y) * size_t(page.bytesPerLine);
        if (wide) std::fill(reinterpret_cast<uint32_t*>(row) + b.x1, reinterpret_cast<uint32_t*>(row) + b.x2, colour);
        else std::fill(reinterpret_cast<uint16_t*>(row) + b.x1, reinterpret_cast<uint16_t*>(row) + b.x2, uint16_t(colour));
    }
}

// ---- pictures -----------------------------------------------------------------------------------

void svgahi::PutBackground(const Picture* pic, int xOffset, int yOffset) {
    if (!pic) return;
    int x, y, sx, sy, w, h;
    BackgroundPlace(pic, &x, &y, &sx, &sy, &w, &h, xOffset, yOffset);
    Section(pic, TargetBox(), x, y, sx, sy, w, h, false, false, Opaque);
}

void svgahi::PutPictureRect(const Picture* pic, int x, int y, int sx, int sy, int w, int h) {
    Section(pic, ClipBox(), x, y, sx, sy, w, h, false, false, Opaque);
}

void svgahi::CopyScreen(void* target, const void* source) {
    if (!target || !source || g_width <= 0 || g_height <= 0) return;
    std::memcpy(target, source, size_t(g_width) * size_t(g_height) * size_t(g_bytesPerPixel));
}

void svgahi::PutImageScaled(const Picture* pic, int x, int y, int w, int h) {
    if (!g_addr || !pic) return;
    if (w == 0 && h == 0) {
        // Unscaled: the transparent picture blit, which skips pictures narrower than 4.
        if (pic->width >= 4) Section(pic, ClipBox(), x, y, 0, 0, pic->width, pic->height, false, false, Keyed);
        return;
    }
    Visible v;
    if (w < 1 || h < 1 || pic->width < 1 || pic->height < 1 || !ClipBlock(ClipBox(), x, y, w, h, &v)) return;
    const Scale sx = ScaleOf(pic->width, w), sy = ScaleOf(pic->height, h);
    const uint16_t* src = PictureTexels(pic);
    const size_t pw = size_t(pic->width);
    Blit(v, [=](int i, int j) -> int32_t {
        return Keyed(src[size_t(sy.Of(j)) * pw + size_t(sx.Of(i))]);
    });
}

void svgahi::PutSection(const Picture* p, int x, int y, int sx, int sy, int w, int h) {
    Section(p, ClipBox(), x, y, sx, sy, w, h, false, false, Keyed);
}
void svgahi::PutSectionMirrored(const Picture* p, int x, int y, int sx, int sy, int w, int h) {
    Section(p, ClipBox(), x, y, sx, sy, w, h, true, false, Keyed);
}
void svgahi::PutSectionFlipped(const Picture* p, int x, int y, int sx, int sy, int w, int h) {
    Section(p, ClipBox(), x, y, sx, sy, w, h, false, true, Keyed);
}
void svgahi::PutSectionMirroredFlipped(const Picture* p, int x, int y, int sx, int sy, int w, int h) {
    Section(p, ClipBox(), x, y, sx, sy, w, h, true, true, Keyed);
}

void svgahi::PutSprite8Opaque(int x, int y, const Picture* p, const uint16_t* t) { Sprite8(x, y, p, t, false, false, false); }
void svgahi::PutSprite8(int x, int y, const Picture* p, const uint16_t* t) { Sprite8(x, y, p, t, false, false, true); }
void svgahi::PutSprite8Mirrored(int x, int y, const Picture* p, const uint16_t* t) { Sprite8(x, y, p, t, true, false, true); }
void svgahi::PutSprite8Flipped(int x, int y, const Picture* p, const uint16_t* t) { Sprite8(x, y, p, t, false, true, true); }
void svgahi::PutSprite8MirroredFlipped(int x, int y, const Picture* p, const uint16_t* t) {
    Sprite8(x, y, p, t, true, true, true);
}

void svgahi::PutSprite8Scaled(int x, int y, const Picture* pic, const uint16_t* colours, int w, int h) {
    if (w == 0 && h == 0) { PutSprite8(x, y, pic, colours); return; }
    Visible v;
    if (!g_addr || !pic || !colours || w < 1 || h < 1 || pic->width < 1 || pic->height < 1 ||
        !ClipBlock(ClipBox(), x, y, w, h, &v))
        return;
    const Scale sx = ScaleOf(pic->width, w), sy = ScaleOf(pic->height, h);
    const uint8_t* src = PictureBytes(pic);
    const size_t pw = size_t(pic->width);
    Blit(v, [=](int i, int j) -> int32_t {
        const uint8_t index = src[size_t(sy.Of(j)) * pw + size_t(sx.Of(i))];
        return index == 0 ? -1 : int32_t(colours[index]);
    });
}

// ---- screen fills and fades ---------------------------------------------------------------------

void svgahi::ClearBands(uint16_t colour) {
    if (!g_addr) return;
    // The target's own pixels only, not the rest of each line.
    for (int band = 0; band + 1 <= g_height / 16; ++band) {
        const uint16_t c = ConvertColour(uint16_t(colour - band));
        for (int y = band * 16; y < band * 16 + 16; ++y)
            for (int x = 0; x < g_width; ++x) Store(x, y, c, 0);
    }
}

void svgahi::FadeIn(const Picture* pic, int xOffset, int yOffset) {
    if (!g_addr || !pic) return;
    for (g_fadeLevel = 0; g_fadeLevel <= 31; ++g_fadeLevel) {
        DrawFadeLevel(pic, xOffset, yOffset, g_fadeLevel);
        ShowTarget();
    }
    g_fadeLevel = 31;
}

void svgahi::FadeOut(const Picture* pic, int xOffset, int yOffset) {
    if (!g_addr || !pic) return;
    for (; g_fadeLevel >= 0; --g_fadeLevel) {
        DrawFadeLevel(pic, xOffset, yOffset, g_fadeLevel);
        ShowTarget();
    }
    g_fadeLevel = 0;
}

// ---- GDI text -----------------------------------------------------------------------------------

void svgahi::TextOutGDI(const ScreenDesc* dc, int x, int y, uint32_t colour, uint32_t background, const char* text,
                        int font) {
    ScreenDesc page;
    if (!text || !ContextPage(dc, &page)) return;
    font = GdiFont(font);
    if (!font) return;
    PageText(page, Box{0, 0, page.width, page.height}, font, x, y, FromColorRef(colour), (background & 1) == 0,
             FromColorRef(background), text);
}

void svgahi::DrawTextGDI(const ScreenDesc* dc, const GdiRect* rect, uint32_t colour, uint32_t background,
                         const char* text, uint32_t format, int font) {
    ScreenDesc page;
    if (!text || !rect || !ContextPage(dc, &page)) return;
    font = GdiFont(font);
    if (!font) return;
    const Box clip = (format & DT_NOCLIP) ? Box{0, 0, page.width, page.height}
                                          : Box{rect->left, rect->top, rect->right, rect->bottom};
    const bool single = (format & DT_SINGLELINE) != 0;
    int cellW = 0, cell = 0;
    host::MeasureText(font, "", &cellW, &cell);
    int y = rect->top;
    if (single && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - cell) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect->bottom - cell;
    char line[512];
    for (const char* p = text;;) {
        size_t n = 0;
        for (; *p && (single || *p != '\n'); ++p)
            if (*p != '\r' && n + 1 < sizeof line) line[n++] = *p;   // a longer line is cut
        line[n] = 0;
        int w = 0, h = 0;
        host::MeasureText(font, line, &w, &h);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        PageText(page, clip, font, x, y, FromColorRef(colour), (background & 1) == 0, FromColorRef(background), line);
        if (!*p) break;
        ++p;   // the line feed
        y += cell;
    }
}
