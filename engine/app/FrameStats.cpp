#include "app/FrameStats.h"

#include "app/PicturePools.h"
#include "app/RunState.h"
#include "platform/LibObjects.h"

namespace {

constexpr int FirstDigitPicture = 4;

// Units at x0, then tens 8 to the left, hundreds 12 further, thousands and ten
// thousands 8 apart again; the upper two only when the number reaches them.
void DrawNumber(uint32_t* page, int pitch, int value, int x0, int y) {
    static const int offsets[5] = {0, 8, 20, 28, 36};
    static const int limits[5] = {0, 0, 0, 1000, 10000};
    int v = value;
    for (int i = 0; i < 5; ++i, v /= 10) {
        if (value < limits[i]) break;
        DrawPictureAt(page, pitch, FirstDigitPicture + v % 10, x0 - offsets[i], y);
    }
}

}  // namespace

void DrawFrameStats(uint32_t* page, int pitch, int rw, int H, int64_t n, int64_t T, int f, int c) {
    if (!page) return;
    static const int panels[6][3] = {{320, 20, 212}, {512, 21, 338}, {640, 22, 422},
                                     {800, 23, 527}, {1024, 24, 674}, {1280, 25, 899}};
    int picture = 20, y = H - 16;
    for (const auto& p : panels)
        if (p[0] == rw) { picture = p[1]; y = p[2]; }
    DrawPictureAt(page, pitch, picture, 0, y);
    // No time measured yet shows 0 rather than dividing by it. The upper digits appear by
    // the whole rate, so rates beyond five digits show their last five, zeros included.
    int average = 0;
    if (T > 0 && n > 0) {
        double a = 1000.0 / (double(T) * 0.1 / double(n)) * 100.0;
        average = a >= 2147483647.0 ? 2147483647 : int(a);
    }
    int last = 0;
    long long t = (long long)f * 100 + c;
    if (t > 0) last = int(10000000LL / t);
    DrawNumber(page, pitch, average, 142, y);
    DrawNumber(page, pitch, last, 61, y);
}

void FillScreenRect(int x1, int y1, int x2, int y2, int r, int g, int b, int blend) {
    if (!LibNormalWin) return;
    ScreenDesc d;
    LibNormalWin->GetScreen(&d);
    if (!d.address) return;
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // Never past the page itself, whatever the display size says.
    int w = DisplayWidth < d.width ? DisplayWidth : d.width, h = DisplayHeight < d.height ? DisplayHeight : d.height;
    x1 = clamp(x1, w - 1);
    x2 = clamp(x2, w - 1);
    y1 = clamp(y1, h - 1);
    y2 = clamp(y2, h - 1);
    if (y1 > y2 || x1 > x2) return;
    int pitch = d.bytesPerLine / 4;
    uint32_t colour = (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
    uint32_t half = ((uint32_t(r & 0xFE) << 16) | (uint32_t(g & 0xFE) << 8) | uint32_t(b & 0xFE)) >> 1;
    for (int y = y1; y <= y2; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(d.address) + ptrdiff_t(y) * pitch;
        for (int x = x1; x <= x2; ++x) row[x] = blend ? half + ((row[x] >> 1) & 0x7F7F7F) : colour;
    }
}
