// The effects of the effect script and the alias=7 smoothing reach the last columns and lines
// of the render area at every render size the settings give (heights and widths that the grid
// does not divide among them): each pixel is checked against the effect worked out per pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/PostProcessing.h"
#include "post_fixture.h"
#include "scene/EngineSettings.h"

using namespace posttest;

namespace {

struct Size {
    int w, h;
};
// Render sizes of screen modes, sizefactor and the 16:9 letterbox: 1600x900 halved, 1600x900
// and 800x600 quartered, 640x360 quartered, 320x180 quartered, 800x448 quartered, 320x240.
const Size kSizes[] = {{800, 450}, {400, 225}, {200, 150}, {160, 90}, {80, 45}, {200, 112}, {320, 240}};

inline int Ch(uint32_t p, int c) { return int((p >> (16 - 8 * c)) & 255u); }
inline int Sat(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline uint32_t PerChannel(uint32_t p, int (*f)(int, int), int a) {
    return Rgb3(f(Ch(p, 0), a), f(Ch(p, 1), a), f(Ch(p, 2), a));
}

std::string EffRecord(int type, int count, int base) {
    char rec[40];
    std::snprintf(rec, sizeof rec, "eff1 00000     %02d %03d %03d 2   \r\n", type, count, base);
    return rec;
}

class EffectEdges : public PostFrame {
protected:
    // Object ids in blocks of the grid size, alternating like a chessboard, over the whole
    // grid with its edge past the last column and line (as the first pass leaves them).
    void Chessboard(int gs) {
        gs_ = gs;
        for (int y = 0; y < h_ + GridEdgePad; ++y)
            for (int x = 0; x < w_ + GridEdgePad; ++x) RayRecordGrid[GridRecordIndex(x, y, w_, h_)].f[0] = IdOf(x, y);
    }
    int IdOf(int x, int y) const { return ((x / gs_ + y / gs_) & 1) + 1; }
    // Neighbours (left, right, up, down, inside the area) of another object.
    int Differing(int x, int y) const {
        const int id = IdOf(x, y);
        return (x > 0 && IdOf(x - 1, y) != id) + (x + 1 < w_ && IdOf(x + 1, y) != id) +
               (y > 0 && IdOf(x, y - 1) != id) + (y + 1 < h_ && IdOf(x, y + 1) != id);
    }
    // The alias=7 smoothing of one pixel of the frame `in`, by its definition.
    uint32_t Smoothed(const std::vector<uint32_t>& in, int x, int y) const {
        const uint32_t c = in[size_t(y) * w_ + x];
        if (Differing(x, y) == 0) return c;
        auto px = [&](int i, int j) {
            return i < 0 || j < 0 || i >= w_ || j >= h_ ? c : in[size_t(j) * w_ + i];
        };
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            const int s = 4 * Ch(c, k) + Ch(px(x - 1, y), k) + Ch(px(x + 1, y), k) + Ch(px(x, y - 1), k) +
                          Ch(px(x, y + 1), k);
            out |= uint32_t(s >> 3) << (16 - 8 * k);
        }
        return out;
    }
    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> f(size_t(w_) * h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) f[size_t(y) * w_ + x] = At(x, y);
        return f;
    }
    // Pixels unlike the expected ones, with the first of them named.
    template <typename Expect>
    int Mismatches(Expect expect, std::string* first) {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const uint32_t want = expect(x, y), got = At(x, y);
                if (want == got) continue;
                if (n++ == 0) {
                    char b[96];
                    std::snprintf(b, sizeof b, "(%d,%d) is %06X, not %06X", x, y, got, want);
                    *first = b;
                }
            }
        return n;
    }
    int gs_ = 4;
};

const uint32_t kC = 0x8A4C17u;                     // the uniform input
const uint32_t kById[3] = {0, 0x8A4C17u, 0x1060F0u};   // the input by object, for the smoothing

uint32_t GlowOf(int v) { return Rgb3(Sat((v * 7936) >> 16), Sat((v * 47) >> 8), Sat((v * 63) >> 8)); }

// Bloom's table by its formula.
int BloomT(int i, int v) {
    const double x = i / 256.0;
    const double t = (x + double(v) * (std::exp(x * x) - 1.0) / 64.0) * 255.99;
    return t <= 0 ? 0 : t >= 2048 ? 2048 : int(t);
}

// Every frame effect of the script, applied by the layer applier at each render size: the
// whole area, its last columns and lines too, holds what the effect makes of each pixel.
TEST_F(EffectEdges, EveryFrameEffectCoversTheWholeRenderArea) {
    struct Kind {
        const char* name;
        int type, count, base, frame;
        bool byGrid;   // the effect reads the object ids: run at several grid sizes
    };
    const Kind kinds[] = {
        {"brighten", 1, 4, 0, 1, false},   {"darken (the fade)", 2, 4, 0, 1, false},
        {"fade in", 3, 4, 0, 3, false},    {"zoom average", 4, 1, 10, 0, false},
        {"mosaic", 5, 1, 0, 0, false},     {"cartoon", 6, 1, 0, 0, true},
        {"edge glow", 7, 1, 100, 0, true}, {"smoothing", 8, 1, 0, 0, true},
        {"glow on black", 9, 1, 100, 0, true}, {"zoom additive", 10, 1, 10, 0, false},
        {"bloom", 11, 1, 40, 0, false},    {"grey", 14, 1, 240, 0, false},
        {"posterise", 15, 1, 224, 0, false}, {"blend previous", 17, 1, 100, 0, false},
        {"blur", 19, 1, 100, 0, false},
    };
    static const int kShift[4][4] = {{2, 1, 1, 2}, {1, 0, 0, 1}, {1, 0, 0, 1}, {2, 1, 1, 2}};
    static const int kGrey[8] = {47, 79, 111, 143, 175, 207, 239, 255};
    for (const Size& sz : kSizes)
        for (const Kind& k : kinds)
            for (int gs : {4, 8, 16}) {
                if (!k.byGrid && gs != 4) continue;
                SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(sz.w) + "x" + std::to_string(sz.h) +
                             " grid " + std::to_string(gs));
                Make(sz.w, sz.h);
                ResetEngineSettings();
                EngineSettings.gridsize = gs;
                Chessboard(gs);
                // The smoothing and the blur leave a uniform frame as it is: they get one by object.
                const bool patterned = k.type == 8 || k.type == 19;
                for (int y = 0; y < h_; ++y)
                    for (int x = 0; x < w_; ++x) At(x, y) = patterned ? kById[IdOf(x, y)] : kC;
                const std::vector<uint32_t> in = Frame();
                ParseEffectScript(EffRecord(k.type, k.count, k.base).data(), EffRecord(k.type, k.count, k.base).size());
                ExpandEffectScript();
                const int r = EffLayerRamp[0][k.frame], v = EffLayerParam[0][k.frame];
                ApplyEffLayer(frame_, frame_, pitch_, w_, h_, h_, w_, h_, k.frame, EffLayer1);
                auto expect = [&](int x, int y) -> uint32_t {
                    const uint32_t c = in[size_t(y) * w_ + x];
                    switch (k.type) {
                    case 1: return PerChannel(c, [](int a, int d) { return Sat(a + d); }, r);
                    case 2:
                    case 3: return PerChannel(c, [](int a, int d) { return Sat(a - d); }, r);
                    case 4: return c & 0xFEFEFEu;   // the average of equal pixels, four times
                    case 5: {
                        const int b = (16 * (Ch(c, 0) + 2 * Ch(c, 1))) >> 6;
                        return Grey(b >> kShift[y % 4][x % 4]);
                    }
                    case 6: return Differing(x, y) ? 0u : Grey(kGrey[IdOf(x, y) & 7]);
                    case 7:
                    case 9: {
                        const uint32_t base = k.type == 7 ? c : 0u, g = GlowOf(v);
                        const int j = Differing(x, y);
                        return Rgb3(Sat(Ch(base, 0) + j * Ch(g, 0)), Sat(Ch(base, 1) + j * Ch(g, 1)),
                                    Sat(Ch(base, 2) + j * Ch(g, 2)));
                    }
                    case 8: return Smoothed(in, x, y);
                    case 10: {
                        uint32_t p = c;
                        for (int i = 0; i < 4; ++i)
                            p = PerChannel(p, [](int a, int) { return Sat(a + (a >> 3) + (a >> 4)); }, 0);
                        return p;
                    }
                    case 11: {
                        uint32_t out = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            const int s = (9 * BloomT(Ch(c, ch), v)) >> 3;
                            out |= uint32_t(s > 255 ? 255 : s) << (16 - 8 * ch);
                        }
                        return out;
                    }
                    case 14: return Grey(((Ch(c, 0) + 2 * Ch(c, 1) + Ch(c, 2)) >> 2) & v);
                    case 15: return c & Grey(v);
                    case 17: return PerChannel(c, [](int a, int w) { return (a * (256 - w)) >> 8; }, v);
                    case 19: {
                        // The eight neighbours, clamped to the area.
                        uint32_t out = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            int sum = 0;
                            for (int j = -1; j <= 1; ++j)
                                for (int i = -1; i <= 1; ++i) {
                                    if (i == 0 && j == 0) continue;
                                    const int xx = std::clamp(x + i, 0, w_ - 1), yy = std::clamp(y + j, 0, h_ - 1);
                                    sum += Ch(in[size_t(yy) * w_ + xx], ch);
                                }
                            out |= uint32_t(((255 - v) * Ch(c, ch) + (((v + 1) * sum) >> 3)) >> 8) << (16 - 8 * ch);
                        }
                        return out;
                    }
                    default: return c;
                    }
                };
                std::string first;
                EXPECT_EQ(Mismatches(expect, &first), 0) << first;
                EXPECT_EQ(GuardChanged(), 0);
                FreeBuffers();
            }
    ResetEngineSettings();
}

// The grid fill of alias=7 and the edge effects completes the blocks of the last column and line
// from their corners past the edge: with only the grid points traced, every record of a block
// whose four corners agree holds their object, at each grid size the settings accept.
TEST_F(EffectEdges, FillGridCompletesTheLastBlocks) {
    for (const Size& sz : kSizes)
        for (int gs : {2, 3, 4, 6, 8, 16}) {
            SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " grid " + std::to_string(gs));
            Make(sz.w, sz.h);
            // The grid points, those past the edge too, left and right of a line across the view.
            auto point = [&](int x, int y) { return x < w_ / 3 + y / 4 ? 5 : 6; };
            for (int y = 0; y < h_ + GridEdgePad; ++y)
                for (int x = 0; x < w_ + GridEdgePad; ++x)
                    RayRecordGrid[GridRecordIndex(x, y, w_, h_)].f[0] = x % gs == 0 && y % gs == 0 ? point(x, y) : -2;
            AntiAliasFillGrid(frame_, pitch_, 0, 0, w_, h_, RayRecordGrid, gs, gs, w_, h_);
            int wrong = 0, lastBlocks = 0;
            std::string first;
            for (int by = 0; by < h_; by += gs)
                for (int bx = 0; bx < w_; bx += gs) {
                    const int a = point(bx, by);
                    if (point(bx + gs, by) != a || point(bx, by + gs) != a || point(bx + gs, by + gs) != a) continue;
                    lastBlocks += bx + gs >= w_ || by + gs >= h_;
                    for (int y = by; y < by + gs && y < h_; ++y)
                        for (int x = bx; x < bx + gs && x < w_; ++x)
                            if (Id(x, y) != a && wrong++ == 0)
                                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") holds " + std::to_string(Id(x, y));
                }
            EXPECT_GT(lastBlocks, 0);
            EXPECT_EQ(wrong, 0) << first;
            FreeBuffers();
        }
}

// The displacement moves the last columns and lines like every other: each pixel shows one
// within the amount of it, inside the area, or black where that lies outside.
TEST_F(EffectEdges, DisplaceMovesTheLastColumnsAndLines) {
    for (const Size& sz : kSizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        Make(sz.w, sz.h);
        ResetEngineSettings();
        // Each pixel names its own position.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) At(x, y) = uint32_t(x) << 12 | uint32_t(y);
        const std::string rec = EffRecord(18, 1, 3);
        ParseEffectScript(rec.data(), rec.size());
        ExpandEffectScript();
        ApplyEffLayer(frame_, frame_, pitch_, w_, h_, h_, w_, h_, 0, EffLayer1);
        int far = 0, edgeMoved = 0, edgePixels = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const uint32_t p = At(x, y);
                const int sx = int(p >> 12), sy = int(p & 0xFFFu);
                if (p != 0 && (std::abs(sx - x) > 3 || std::abs(sy - y) > 3 || sx >= w_ || sy >= h_)) ++far;
                if (x >= w_ - 4 || y >= h_ - 4) {
                    ++edgePixels;
                    edgeMoved += sx != x || sy != y;
                }
            }
        EXPECT_EQ(far, 0);
        // An offset of (0, 0) comes once in 36 draws: most of the strip has moved.
        EXPECT_GT(edgeMoved, edgePixels * 3 / 4) << edgeMoved << " of " << edgePixels;
        EXPECT_EQ(GuardChanged(), 0);
        FreeBuffers();
    }
    ResetEngineSettings();
}

// Fire (a picture layer over the rendered area) blends its colour map into every line.
TEST_F(EffectEdges, FireBlendsIntoTheLastLines) {
    for (const Size& sz : kSizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        Make(sz.w, sz.h, 0);   // the colour map has the display's stride: the frame's pitch
        ResetEngineSettings();
        Fill(kC);
        const std::string rec = "pic1 00000  09 04 004         \r\n";
        ParseEffectScript(rec.data(), rec.size());
        ExpandEffectScript();
        ApplyPicLayer(frame_, pitch_, frame_, w_, h_, 0, PicLayer1);
        const int a = PicLayerFade[0][0];
        const uint32_t* colour = FrameBuffers[1];
        auto expect = [&](int x, int y) {
            const uint32_t m = colour[size_t(y) * size_t(BufferDisplayWidth) + size_t(x)];
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int cc = Ch(m, ch), kk = (a * cc) >> 8;
                out |= uint32_t((Ch(kC, ch) * (255 - kk) + cc * kk) >> 8) << (16 - 8 * ch);
            }
            return out;
        };
        std::string first;
        EXPECT_EQ(Mismatches(expect, &first), 0) << first;
        FreeBuffers();
    }
    ResetEngineSettings();
}

}  // namespace
