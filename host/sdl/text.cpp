// GDI-style text over SDL2_ttf, for both backends (TrueType rendering needs no display).
// Each font keeps a coverage bitmap per Windows-1252 code, made on first use, so drawing
// text again allocates nothing and costs one blend per covered pixel.
#include <SDL_ttf.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../host.h"

namespace host {
namespace {

const char kFontDir[] = "/usr/share/fonts/truetype/dejavu/";

// Stays at its defaults until GlyphOf fills it. The offset is an index and not a pointer, because
// coverage moves in memory as it grows.
struct Glyph {
    bool ready = false;
    bool drawn = false;      // a code without a character (controls) draws and advances nothing
    uint32_t offset = 0;     // into Font::coverage
    int w = 0, h = 0;        // coverage size
    int dx = 0, dy = 0;      // coverage origin relative to the pen at the top of the cell
    int advance = 0;
    uint32_t cp = 0;
};

struct Font {
    TTF_Font* ttf = nullptr;
    int cell = 0;            // ascent + descent
    int ascent = 0;
    std::vector<uint8_t> coverage;
    Glyph glyphs[256];
};
// A font handle is its index here plus one, so 0 can mean failure. Deleted fonts leave a null slot
// for CreateFont to fill again.
std::vector<Font*> g_fonts;

std::string Lower(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Face name -> DejaVu file (regular, bold).
void PickFace(const char* face, const char** regular, const char** bold) {
    // The order of the tests matters: "MS Serif" gets the serif face, while "MS Sans Serif" fails
    // the sans check and falls through to the default.
    std::string f = Lower(face);
    bool has = false;
    auto in = [&](const char* w) { return f.find(w) != std::string::npos; };
    if (in("courier") || in("mono") || in("console") || in("fixed") || in("terminal")) {
        *regular = "DejaVuSansMono.ttf"; *bold = "DejaVuSansMono-Bold.ttf"; has = true;
    } else if (in("times") || in("roman") || in("georgia") || in("garamond") || (in("serif") && !in("sans"))) {
        *regular = "DejaVuSerif.ttf"; *bold = "DejaVuSerif-Bold.ttf"; has = true;
    }
    if (!has) { *regular = "DejaVuSans.ttf"; *bold = "DejaVuSans-Bold.ttf"; }
}

// Undoes the UTF-8 packing of one converted character. For code 0x80 the bytes E2 82 AC give
// 0x2000 + 0x80 + 0x2C = 0x20AC. Other lengths give 0.
uint32_t CodePoint(unsigned char c) {
    char in[2] = {char(c), 0}, out[4] = {};
    size_t n = Cp1252ToUtf8(in, out, sizeof out);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(out);
    if (n == 1) return u[0];
    if (n == 2) return (uint32_t(u[0] & 0x1F) << 6) | (u[1] & 0x3F);
    if (n == 3) return (uint32_t(u[0] & 0x0F) << 12) | (uint32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    return 0;
}

// Null for 0, negative, too large and deleted handles alike; the callers test only for that.
Font* Get(int font) {
    if (font <= 0 || size_t(font) > g_fonts.size()) return nullptr;
    return g_fonts[size_t(font) - 1];
}

const Glyph& GlyphOf(Font& f, unsigned char c) {
    Glyph& g = f.glyphs[c];
    if (g.ready) return g;
    // Set before anything can fail, so a glyph the font cannot supply is tried once and then stays
    // undrawn.
    g.ready = true;
    g.cp = CodePoint(c);
    if (c < 32 || (g.cp >= 0x7F && g.cp < 0xA0)) return g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.ttf, g.cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
    // The advance counts even if rendering fails below: the glyph then has size 0 and paints
    // nothing, but the pen still moves.
    g.drawn = true;
    g.advance = advance;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f.ttf, g.cp, white);
    if (!s) return g;
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(s) == 0) {
        // The rendered cell starts at the pen, or left of it when the glyph reaches back, and
        // at the top of the line, or above it when the glyph rises over the ascent.
        g.w = s->w;
        g.h = s->h;
        // With minx -2 the bitmap starts 2 pixels left of the pen. With ascent 15 and maxy 17, dy
        // is -2 and the bitmap starts above the cell.
        g.dx = minx < 0 ? minx : 0;
        g.dy = maxy > f.ascent ? f.ascent - maxy : 0;
        // Taken before the resize, so it marks the start of the new block.
        g.offset = uint32_t(f.coverage.size());
        f.coverage.resize(f.coverage.size() + size_t(g.w) * size_t(g.h));
        for (int y = 0; y < g.h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            // The text was rendered in white, so the colour says nothing; the coverage is in the
            // alpha byte.
            for (int x = 0; x < g.w; ++x) f.coverage[g.offset + size_t(y) * size_t(g.w) + size_t(x)] = uint8_t(row[x] >> 24);
        }
        SDL_UnlockSurface(s);
    }
    SDL_FreeSurface(s);
    return g;
}

// A prev of 0 means no character came before. Values of 1000 pixels or more either way are dropped
// as unusable.
int Kerning(Font& f, uint32_t prev, uint32_t cp) {
    if (!prev) return 0;
    int k = TTF_GetFontKerningSizeGlyphs32(f.ttf, prev, cp);
    return k > -1000 && k < 1000 ? k : 0;
}

}  // namespace

// Returns a handle, or 0 on failure. A positive height is the whole cell, a negative one the
// character size, and 0 becomes 16.
int CreateFont(const char* face, int height, int weight, bool italic) {
    if (!TTF_WasInit() && TTF_Init() != 0) return 0;
    const char *regular = nullptr, *bold = nullptr;
    PickFace(face, &regular, &bold);
    std::string path = std::string(kFontDir) + (weight >= 600 ? bold : regular);
    if (height == 0) height = 16;
    int size = height < 0 ? -height : height;
    if (size > 2000) size = 2000;
    TTF_Font* ttf = TTF_OpenFont(path.c_str(), size);
    if (!ttf) return 0;
    if (height > 0) {
        // A cell height: scale the character size so that ascent + descent fits it.
        int cell = TTF_FontHeight(ttf);
        if (cell > 0 && cell != height) {
            // Cell height grows about in step with size. Asked for 20 and measuring 23, this gives
            // 400 / 23, rounded to 17. Rounding can still leave the cell too tall, so the loop
            // below steps down.
            int pt = int(std::lround(double(height) * height / cell));
            if (pt < 1) pt = 1;
            TTF_SetFontSize(ttf, pt);
            while (pt > 1 && TTF_FontHeight(ttf) > height) TTF_SetFontSize(ttf, --pt);
        }
    }
    if (italic) TTF_SetFontStyle(ttf, TTF_STYLE_ITALIC);
    Font* f = new Font;
    f->ttf = ttf;
    // Read after the final size and style are set, since glyph placement and line height rest on
    // both values.
    f->cell = TTF_FontHeight(ttf);
    f->ascent = TTF_FontAscent(ttf);
    for (size_t i = 0; i < g_fonts.size(); ++i)
        if (!g_fonts[i]) { g_fonts[i] = f; return int(i + 1); }
    g_fonts.push_back(f);
    return int(g_fonts.size());
}

void DeleteFont(int font) {
    Font* f = Get(font);
    if (!f) return;
    TTF_CloseFont(f->ttf);
    delete f;
    // The slot is emptied, not erased, so the handles of later fonts keep their meaning.
    g_fonts[size_t(font) - 1] = nullptr;
}

// Adds up advances and kerning just as DrawText moves its pen, so both agree on the width. A valid
// font gives its cell height even for empty or null text.
void MeasureText(int font, const char* text, int* width, int* height) {
    *width = 0;
    *height = 0;
    Font* f = Get(font);
    if (!f) return;
    int w = 0;
    uint32_t prev = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        const Glyph& g = GlyphOf(*f, *p);
        if (!g.drawn) continue;
        w += Kerning(*f, prev, g.cp) + g.advance;
        prev = g.cp;
    }
    *width = w;
    *height = f->cell;
}

// x and y are the top left of the first cell, and pitch counts pixels, not bytes. Everything
// outside the page is clipped.
void DrawText(int font, uint32_t* pixels, int width, int height, int pitch, int x, int y, uint32_t rgb,
              const char* text) {
    Font* f = Get(font);
    if (!f || !pixels || width <= 0 || height <= 0 || pitch < width) return;
    const uint32_t r = (rgb >> 16) & 0xFF, gr = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int kFar = 1 << 24;   // keeps the position sums far from overflow
    if (x < -kFar || x > width || y < -kFar || y > height) return;
    int pen = x;
    uint32_t prev = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        // One cell of slack lets a glyph that reaches back left still show at the right edge.
        if (pen - f->cell > width) break;   // the rest lies right of the page
        const Glyph& g = GlyphOf(*f, *p);
        if (!g.drawn) continue;
        pen += Kerning(*f, prev, g.cp);
        prev = g.cp;
        int gx = pen + g.dx, gy = y + g.dy;
        // Clips in glyph coordinates: gx -3 starts at column 3; gx 95 with 8 columns on a page 100
        // wide stops at 5. A glyph wholly outside leaves an empty range.
        int x0 = gx < 0 ? -gx : 0, y0 = gy < 0 ? -gy : 0;
        int x1 = gx + g.w > width ? width - gx : g.w, y1 = gy + g.h > height ? height - gy : g.h;
        for (int yy = y0; yy < y1; ++yy) {
            const uint8_t* cov = f->coverage.data() + g.offset + size_t(yy) * size_t(g.w);
            uint32_t* row = pixels + size_t(gy + yy) * size_t(pitch);
            for (int xx = x0; xx < x1; ++xx) {
                uint32_t a = cov[xx];
                if (!a) continue;
                uint32_t& dst = row[gx + xx];
                if (a == 255) { dst = rgb & 0xFFFFFF; continue; }
                uint32_t d = dst, ia = 255 - a;
                // Adding 127 rounds to nearest. Red 200 over 100 at coverage 64 is (12800 + 19100
                // + 127) / 255 = 125.
                uint32_t nr = (r * a + ((d >> 16) & 0xFF) * ia + 127) / 255;
                uint32_t ng = (gr * a + ((d >> 8) & 0xFF) * ia + 127) / 255;
                uint32_t nb = (b * a + (d & 0xFF) * ia + 127) / 255;
                dst = (nr << 16) | (ng << 8) | nb;
            }
        }
        pen += g.advance;
    }
}

}  // namespace host
