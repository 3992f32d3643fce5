// Smoothing and painting of the light grid: known answers on small grids, with grids and
// frames larger than the render size so that nothing beyond the render height may change.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/PostVolumetric.h"
#include "render/rayglowdepth.h"

namespace postvoltest {

// A render area of w x h inside buffers of w x (h + 8) lines.
struct Grid {
    int w, h;
    std::vector<LightRecord> light;
    std::vector<int32_t> rows;
    uint8_t flags[MaxLightLines] = {};
    Grid(int w_, int h_) : w(w_), h(h_), light(size_t(w_) * (h_ + 8), LightRecord{0, 0, 0, 0}), rows(h_ + 9) {
        for (int y = 0; y < h_ + 9; ++y) rows[y] = y * w_;
    }
    LightRecord& At(int x, int y) { return light[size_t(y) * w + x]; }
    void FlagAll() {
        for (int y = 0; y < h; y += 4) flags[y] = 1;
    }
    void Smooth() { LightSmoothing(w, h, 4, 4, light.data(), rows.data(), flags); }
};

TEST(LightSmoothing, UniformGridKeeps486Of512) {
    // Each point: 9 x 9 x 512 x 6 >> 9 = 486, also at the edges (neighbours clamped).
    Grid g(24, 24);
    for (int y = 0; y < 24; y += 4)
        for (int x = 0; x < 24; x += 4) g.At(x, y) = {512, 1024, 0, 5};
    g.FlagAll();
    g.Smooth();
    for (int y = 0; y < 24; y += 4)
        for (int x = 0; x < 24; x += 4) {
            EXPECT_EQ(g.At(x, y).r, 486) << x << "," << y;
            EXPECT_EQ(g.At(x, y).g, 972) << x << "," << y;
            EXPECT_EQ(g.At(x, y).b, 0) << x << "," << y;
            EXPECT_EQ(g.At(x, y).spare, 5) << x << "," << y;
        }
}

TEST(LightSmoothing, OneLightOf512SpreadsOverFiveByFive) {
    // The weight of offset (dx, dy) in grid steps is (3 - |dx|)(3 - |dy|) x 512 x 6 >> 9.
    const int want[5][5] = {{6, 12, 18, 12, 6},
                            {12, 24, 36, 24, 12},
                            {18, 36, 54, 36, 18},
                            {12, 24, 36, 24, 12},
                            {6, 12, 18, 12, 6}};
    Grid g(40, 40);
    g.At(20, 20) = {512, 0, 512, 0};
    g.FlagAll();
    g.Smooth();
    for (int y = 0; y < 40; y += 4)
        for (int x = 0; x < 40; x += 4) {
            const int dx = (x - 20) / 4, dy = (y - 20) / 4;
            const bool in = dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
            const int w = in ? want[dy + 2][dx + 2] : 0;
            EXPECT_EQ(g.At(x, y).r, w) << x << "," << y;
            EXPECT_EQ(g.At(x, y).g, 0) << x << "," << y;
            EXPECT_EQ(g.At(x, y).b, w) << x << "," << y;
        }
}

TEST(LightSmoothing, OnlyFlaggedLinesAndNothingAtOrBeyondTheHeight) {
    Grid g(16, 24);
    g.At(8, 8) = {512, 0, 0, 0};
    g.flags[8] = 1;
    // Rows 24 and 28 lie beyond the render height: flags there are not lines of this frame.
    g.flags[24] = g.flags[28] = 1;
    g.At(8, 24) = {1000, 0, 0, 0};
    g.At(8, 28) = {1000, 0, 0, 0};
    g.Smooth();
    // Only line 8 holds first-pass sums (512 at x 4, 8, 12): 3 x 512 x 6 >> 9.
    EXPECT_EQ(g.At(8, 8).r, 18);
    EXPECT_EQ(g.At(8, 4).r, 0);    // not flagged: keeps its value
    EXPECT_EQ(g.At(8, 12).r, 0);
    EXPECT_EQ(g.At(8, 24).r, 1000);
    EXPECT_EQ(g.At(8, 28).r, 1000);
    for (int y = 24; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x == 8) continue;
            EXPECT_EQ(g.At(x, y).r, 0) << x << "," << y;
        }
}

struct Frame {
    int pitch, rows;
    std::vector<uint32_t> px;
    Frame(int pitch_, int rows_, uint32_t fill) : pitch(pitch_), rows(rows_), px(size_t(pitch_) * rows_, fill) {}
    uint32_t At(int x, int y) const { return px[size_t(y) * pitch + x]; }
};

inline int Red(uint32_t p) { return int((p >> 16) & 255); }
inline int Green(uint32_t p) { return int((p >> 8) & 255); }

TEST(PaintVolumetric, InterpolatesEachBlockFromItsCorners) {
    // One block: top right red 1024, the other corners 0. Per row the right value falls by
    // 256; along a row the value grows by (right - left) >> 2 from 128 (the rounding).
    const int want[4][4] = {{0, 1, 2, 3},    // 128, 384, 640, 896 / 256
                            {0, 1, 2, 2},    // 128, 320, 512, 704
                            {0, 1, 1, 2},    // 128, 256, 384, 512
                            {0, 0, 1, 1}};   // 128, 192, 256, 320
    // The block of grid lines 4 and 8; the frame's rows are 12 pixels apart, wider than the
    // render area.
    // The block right of it, the last column, takes its left corners' light across: 1024 less
    // 256 a row, (v + 128) >> 8.
    const int last[4] = {4, 3, 2, 1};
    Grid g(8, 12);
    g.At(4, 4) = {1024, 0, 0, 9};
    g.flags[4] = g.flags[8] = 1;
    Frame f(12, 12, 0x00000000);
    PaintVolumetric(8, 12, 4, 4, 2, 2, nullptr, 12, g.light.data(), f.px.data(), g.rows.data(), g.flags);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const int r = y < 4 || y >= 8 || x >= 8 ? 0 : x < 4 ? want[y - 4][x] : last[y - 4];
            EXPECT_EQ(Red(f.At(x, y)), r) << x << "," << y;
            EXPECT_EQ(f.At(x, y) & 0xFF00FFFFu, 0u) << x << "," << y;
        }
    // The grid is left dark for the next frame, the spare ints kept.
    EXPECT_EQ(g.At(4, 4).r, 0);
    EXPECT_EQ(g.At(4, 4).spare, 9);
}

TEST(PaintVolumetric, SaturatesAndClearsTheTopByte) {
    Grid g(8, 8);
    for (int y : {0, 4})
        for (int x : {0, 4}) g.At(x, y) = {0, 2000, 0, 0};
    g.flags[0] = g.flags[4] = 1;
    Frame f(8, 8, 0xFF10FA20);   // green 250: 250 + (2000 + 128) / 256 = 258, capped at 255
    PaintVolumetric(8, 8, 4, 4, 2, 2, nullptr, 8, g.light.data(), f.px.data(), g.rows.data(), g.flags);
    // The last column and line of blocks take their left and top corners' light across.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(f.At(x, y), 0x0010FF20u) << x << "," << y;
}

TEST(PaintVolumetric, NeedsBothLinesFlaggedAndStopsAtTheRenderHeight) {
    Grid g(8, 8);
    for (int y = 0; y < 16; y += 4)
        for (int x : {0, 4}) g.At(x, y) = {2560, 2560, 2560, 0};
    g.flags[0] = 1;   // line 4 is not flagged: the block between 0 and 4 is not painted
    g.flags[4] = 0;
    // Line 8 lies at the render height: a pair 4 - 8 or 8 - 12 is no line pair of this frame;
    // the last line of blocks, 4 to 7, takes line 4's light.
    g.flags[8] = g.flags[12] = 1;
    Frame f(8, 16, 0);
    PaintVolumetric(8, 8, 4, 4, 2, 2, nullptr, 8, g.light.data(), f.px.data(), g.rows.data(), g.flags);
    for (uint32_t p : f.px) ASSERT_EQ(p, 0u);
    g.flags[4] = 1;
    for (int y = 0; y < 16; y += 4)
        for (int x : {0, 4}) g.At(x, y) = {2560, 2560, 2560, 0};
    PaintVolumetric(8, 8, 4, 4, 2, 2, nullptr, 8, g.light.data(), f.px.data(), g.rows.data(), g.flags);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(f.At(x, y), y < 8 ? 0x000A0A0Au : 0u) << x << "," << y;
    // Records beyond the render height are no part of the grid: left alone.
    EXPECT_EQ(g.At(0, 8).r, 2560);
    EXPECT_EQ(g.At(0, 12).r, 2560);
}

}  // namespace postvoltest
