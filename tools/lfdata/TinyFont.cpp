// The small text that labels the launcher's pictures: 5 x 7 glyphs, drawn at any scale.
#include "Lfdata.h"

#include "platform/svgahi.h"

// The launcher's labels use the engine's built-in 8 x 8 font, whose letters, digits and signs
// sit in the left 5 x 7 of their cells; lower-case letters (but the small x) are shown in capitals.
bool TinyGlyph(char c, uint8_t rows[7]) {
    if (c >= 'a' && c <= 'z' && c != 'x') c = char(c - 32);
    const unsigned char code = (unsigned char)c;
    if (code < 32 || code > 126) return false;
    for (int r = 0; r < 7; ++r) rows[r] = uint8_t(BuiltInFont[20 + code * 8 + r] >> 3);
    return true;
}

int TinyTextWidth(const char* text, int scale) {
    int n = 0;
    for (const char* p = text; *p; ++p) ++n;
    return n == 0 ? 0 : (n * 6 - 1) * scale;
}

void DrawTinyText(LfImage& img, int x, int y, int scale, uint32_t rgb, const char* text) {
    for (const char* p = text; *p; ++p, x += 6 * scale) {
        uint8_t rows[7];
        if (!TinyGlyph(*p, rows)) continue;
        for (int r = 0; r < 7; ++r)
            for (int i = 0; i < 5; ++i) {
                if (!(rows[r] & (0x10 >> i))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        int px = x + i * scale + sx, py = y + r * scale + sy;
                        if (px >= 0 && py >= 0 && px < img.width && py < img.height) img.At(px, py) = rgb;
                    }
            }
    }
}
