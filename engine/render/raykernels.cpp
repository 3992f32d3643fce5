/*
 * Small loops over raw memory for the renderer: rounding mode, table clears, pixel format
 * conversion, additive light blocks, textured spans and edge smoothing. Apart from the saved
 * rounding mode they keep no state and work on the buffers passed in. The block and span kernels
 * do not clip, so the caller must pass areas that lie inside the buffer. The 16- and 32-bit span
 * and smoothing functions share one template each, with a small struct supplying the pixel format.
 */
#include "render/raykernels.h"

#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <cstring>

#include "scene/RenderBuffers.h"

namespace {
// One slot only: a second SetFpuRounding before the restore saves the already changed mode and
// loses the first. The rounding mode belongs to the thread, so both calls must come from the same
// one.
int g_savedRounding = FE_TONEAREST;
}

void SetFpuRounding() {
    g_savedRounding = std::fegetround();
    // Clearing the low bit of the rounding field: downward becomes nearest, toward zero becomes upward.
    if (g_savedRounding == FE_DOWNWARD) std::fesetround(FE_TONEAREST);
    else if (g_savedRounding == FE_TOWARDZERO) std::fesetround(FE_UPWARD);
}

void RestoreFpuControl() { std::fesetround(g_savedRounding); }

// Both sizes round up to fours: a = 10 and n = 10 clear three rows of 12 bytes. The size limit
// applies only when the table is ShaGridLineTable; for any other pointer the caller answers for
// the extent.
void InitShaGridLineTable(int a, int n, int s, uint8_t* table) {
    if (a <= 0 || n <= 0 || !table) return;
    const int rows = (a + 3) / 4;
    const size_t words = size_t((n + 3) / 4);
    // The table holds one row of 4000 bytes per render line of the buffers taken, and the grid's
    // lines past the last one.
    const size_t limit =
        table == ShaGridLineTable ? size_t(BufferRenderHeight + GridEdgePad) * 4000u : size_t(-1);
    for (int r = 0; r < rows; ++r) {
        const size_t start = size_t(r) * size_t(s);
        if (start >= limit) break;
        size_t bytes = words * 4;
        // The last row may begin inside the table and run past its end, so it is cut short.
        if (bytes > limit - start) bytes = limit - start;
        std::memset(table + start, 0, bytes);
    }
}

// The page is taken as one unbroken run of words and the pitch is ignored, so rows must follow
// each other without padding. Converting the same page twice would shift red and green down again.
void ConvertRGB565To555(uint32_t* page, int width, int rows, int) {
    if (width < 4 || rows < 1 || !page) return;
    const size_t words = size_t(width / 4) * 2 * size_t(rows);
    for (size_t k = 0; k < words; ++k) {
        const uint32_t w = page[k];
        // Red and green move down one bit and green loses its lowest; blue stays. The mask also
        // clears the low bits of the upper pixel, so the shift carries nothing into the lower one.
        // 0xFFFF becomes 0x7FFF.
        page[k] = ((w & 0xFFC0FFC0u) >> 1) | (w & 0x001F001Fu);
    }
}

// c is the last index, not a count, so c = 0 still clears one entry. Words 3 and 7 of each entry
// keep their values.
void ClearVolumetricRow(int c, int o, uint8_t* base, int s) {
    for (int i = 0; i <= c; ++i) {
        int32_t* p = reinterpret_cast<int32_t*>(base + o + ptrdiff_t(i) * s);
        p[0] = p[1] = p[2] = 0;
        p[4] = p[5] = p[6] = 0;
    }
}

// Gains are in 1/256 of a level, and the 128 added at the start rounds to the nearest. With redL =
// 0, redR = 2560 and k = 3 the step is 320, so pixel 4 gains (128 + 1280) >> 8 = 5. Sums are
// limited only at 255, so negative gains must not take a channel below 0.
void AddVolumetricBlock(uint32_t* pixels, int pitch, int rowOffset, int k, int n, int m, int x, int redL, int redR,
                        int greenL, int greenR, int blueL, int blueR, int dRedL, int dRedR, int dGreenL, int dGreenR,
                        int dBlueL, int dBlueR) {
    for (int row = 0; row < m; ++row) {
        int vr = redL + 128, vg = greenL + 128, vb = blueL + 128;
        const int sr = (redR - redL) >> k, sg = (greenR - greenL) >> k, sb = (blueR - blueL) >> k;
        uint32_t* p = pixels + rowOffset + x;
        for (int i = 0; i < n; ++i) {
            const uint32_t v = p[i];
            int r = int((v >> 16) & 255) + (vr >> 8);
            int g = int((v >> 8) & 255) + (vg >> 8);
            int b = int(v & 255) + (vb >> 8);
            if (r > 255) r = 255;
            if (g > 255) g = 255;
            if (b > 255) b = 255;
            p[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            vr += sr; vg += sg; vb += sb;
        }
        redL += dRedL; redR += dRedR; greenL += dGreenL; greenR += dGreenR; blueL += dBlueL; blueR += dBlueR;
        rowOffset += pitch;
    }
}

void AddVolumetricBlock16(uint16_t* pixels, int pitch, int rowOffset, int k, int n, int m, int x, int redL, int redR,
                          int greenL, int greenR, int blueL, int blueR, int dRedL, int dRedR, int dGreenL,
                          int dGreenR, int dBlueL, int dBlueR) {
    for (int row = 0; row < m; ++row) {
        int vr = redL + 128, vg = greenL + 128, vb = blueL + 128;
        const int sr = (redR - redL) >> k, sg = (greenR - greenL) >> k, sb = (blueR - blueL) >> k;
        uint16_t* p = pixels + rowOffset + x;
        for (int i = 0; i < n; ++i) {
            const unsigned v = p[i];
            // The same gain scale as for 32 bits, brought down to 5 and 6 bits: 2048 adds one
            // level of red or blue and two of green.
            int r = int(v >> 11) + (vr >> 11), g = int((v >> 5) & 63) + (vg >> 10), b = int(v & 31) + (vb >> 11);
            if (r > 31) r = 31;
            if (g > 63) g = 63;
            if (b > 31) b = 31;
            p[i] = uint16_t(r << 11 | g << 5 | b);
            vr += sr; vg += sg; vb += sb;
        }
        redL += dRedL; redR += dRedR; greenL += dGreenL; greenR += dGreenR; blueL += dBlueL; blueR += dBlueR;
        rowOffset += pitch;
    }
}

// Rounding up means count = 5 copies 8 words, so each buffer needs room for them. A source must
// not overlap its own destination.
void CopyTwoBlocks(int count, uint32_t* dst1, const uint32_t* src1, uint32_t* dst2, const uint32_t* src2) {
    if (count <= 0) return;
    const size_t words = size_t((count + 3) / 4) * 4;
    std::memcpy(dst1, src1, words * 4);
    std::memcpy(dst2, src2, words * 4);
}

// Moves the current value b into a and resets b for the next round. The comparisons must come
// before the move, since they need both values. An index listed twice would find b already -1 and
// lose its value.
void RollObjectStates(int count, const int32_t* list, int32_t* a, int32_t* b, int on, const int32_t* types,
                      uint8_t* bytes, int32_t* c, int32_t* d) {
    for (int k = 0; k < count; ++k) {
        const int j = list[k];
        if (a[j] >= 0 && b[j] < 0 && on != 0 && types[j] != 9) bytes[j] = 0;
        if (b[j] >= 0) c[j] = 1;
        a[j] = b[j];
        b[j] = -1;
        d[j] = -2;
    }
}

namespace {

struct Rgb565Out {
    using Pixel = uint16_t;
    static Pixel Make(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }
};
struct Rgb32Out {
    using Pixel = uint32_t;
    // The shifts put each channel at the top of its byte and leave the low bits 0, so full white
    // is 0x00F8FCF8.
    static Pixel Make(int r, int g, int b) { return uint32_t(r) << 19 | uint32_t(g) << 10 | uint32_t(b) << 3; }
};

// A channel scaled by a 16.16 intensity; intensities saturate at 1.0 and 0.
inline int ScaleChannel(int c, int32_t intensity) {
    // Limiting the intensity keeps the result between 0 and c, so Make can join the channels
    // without one spilling into the next.
    const int32_t i = intensity < 0 ? 0 : intensity > 65536 ? 65536 : intensity;
    return int((int64_t(c) * i) >> 16);
}

// The edges l and r are copies because they advance with each row. The masks wrap the texture, and
// the masked v is already a row offset: for a 64 by 64 texture with v in 16.16, uMask = 63, vShift
// = 10 and vMask = 0xFC0 turn v = 2.0 into 128.
template <class Out>
void TexturedSpan(typename Out::Pixel* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x,
                  const uint16_t* texture, int uMask, int vShift, int vMask, SpanValues l, SpanValues r,
                  const SpanValues& dl, const SpanValues& dr) {
    for (int row = 0; row < rows; ++row) {
        int32_t u = l.u, v = l.v, ir = l.r, ig = l.g, ib = l.b;
        // With width equal to 1 << shift the last pixel lies one step short of the right edge, so
        // that a neighbouring block can start there.
        const int32_t du = (r.u - l.u) >> shift, dv = (r.v - l.v) >> shift;
        const int32_t dir = (r.r - l.r) >> shift, dig = (r.g - l.g) >> shift, dib = (r.b - l.b) >> shift;
        typename Out::Pixel* p = pixels + rowOffset + x;
        for (int i = 0; i < width; ++i) {
            const uint16_t t = texture[((u >> 16) & uMask) + ((v >> vShift) & vMask)];
            p[i] = Out::Make(ScaleChannel(t >> 11, ir), ScaleChannel((t >> 5) & 63, ig), ScaleChannel(t & 31, ib));
            u += du; v += dv; ir += dir; ig += dig; ib += dib;
        }
        l.u += dl.u; l.v += dl.v; l.r += dl.r; l.g += dl.g; l.b += dl.b;
        r.u += dr.u; r.v += dr.v; r.r += dr.r; r.g += dr.g; r.b += dr.b;
        rowOffset += pitch;
    }
}

// Channels of a pixel: native levels and their shift up to 8 bits.
struct Channels16 {
    using Pixel = uint16_t;
    static int Get(Pixel p, int c) { return c == 0 ? p >> 11 : c == 1 ? (p >> 5) & 63 : p & 31; }
    // Brings 5- and 6-bit differences to the 8-bit scale, so one threshold suits both formats: two
    // levels of red count as 16.
    static int Shift(int c) { return c == 1 ? 2 : 3; }
    static Pixel Make(const int* v) { return uint16_t(v[0] << 11 | v[1] << 5 | v[2]); }
};
struct Channels32 {
    using Pixel = uint32_t;
    static int Get(Pixel p, int c) { return int((p >> (16 - 8 * c)) & 255); }
    static int Shift(int) { return 0; }
    static Pixel Make(const int* v) { return uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | uint32_t(v[2]); }
};

// The largest of the three channel differences, not their sum.
template <class C>
int Difference(typename C::Pixel a, typename C::Pixel b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(C::Get(a, c) - C::Get(b, c)) << C::Shift(c));
    return d;
}

// Reads p[-1], p[count + 1] and the row below, so all of these must exist. Both thresholds have to
// be reached, which leaves an edge in only one direction untouched.
template <class C>
void Smooth(typename C::Pixel* p, int count, int pitch, int t1, int t2) {
    typename C::Pixel left = p[-1];
    for (int i = 0; i <= count; ++i) {
        const typename C::Pixel self = p[i], right = p[i + 1], below = p[i + pitch];
        if (Difference<C>(self, left) >= t1 && Difference<C>(self, below) >= t2) {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = (4 * C::Get(self, c) + C::Get(left, c) + C::Get(right, c) + 2 * C::Get(below, c)) / 8;
            // The weights add up to 8, so the result stays in range. Self 200, left 100, right 200
            // and below 100 give 1300 / 8 = 162.
            p[i] = C::Make(v);
        }
        // Keeps the value from before smoothing; p[i] would pass the blend on to the next pixel.
        left = self;
    }
}

}  // namespace

void FillTexturedSpan16(uint16_t* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x,
                        const uint16_t* texture, int uMask, int vShift, int vMask, SpanValues left, SpanValues right,
                        SpanValues dLeft, SpanValues dRight) {
    TexturedSpan<Rgb565Out>(pixels, pitch, rowOffset, shift, width, rows, x, texture, uMask, vShift, vMask, left, right,
                            dLeft, dRight);
}

void FillTexturedSpan32(uint32_t* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x,
                        const uint16_t* texture, int uMask, int vShift, int vMask, SpanValues left, SpanValues right,
                        SpanValues dLeft, SpanValues dRight) {
    TexturedSpan<Rgb32Out>(pixels, pitch, rowOffset, shift, width, rows, x, texture, uMask, vShift, vMask, left, right,
                           dLeft, dRight);
}

void SmoothEdges16(uint16_t* pixels, int count, int pitch, int t1, int t2) { Smooth<Channels16>(pixels, count, pitch, t1, t2); }
void SmoothEdges32(uint32_t* pixels, int count, int pitch, int t1, int t2) { Smooth<Channels32>(pixels, count, pitch, t1, t2); }
