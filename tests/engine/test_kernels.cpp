// Low-level kernels: 15-bit conversion, shadow-row clear, volumetric row and block, move-to-front.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/raykernels.h"

TEST(Kernels, ConvertRGB565To555) {
    struct Case { uint16_t in, out; };
    const Case cases[] = {{0xFFFF, 0x7FFF}, {0x0020, 0x0000}, {0xF800, 0x7C00}, {0x07E0, 0x03E0}, {0x001F, 0x001F}};
    for (const Case& c : cases) {
        // Eight pixels in two rows of four; the last word stays outside the converted area.
        uint16_t px[10];
        for (uint16_t& p : px) p = c.in;
        ConvertRGB565To555(reinterpret_cast<uint32_t*>(px), 4, 2, 4);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], c.out) << std::hex << c.in << " pixel " << i;
        EXPECT_EQ(px[8], c.in);
    }
    // A row narrower than four pixels converts nothing.
    uint16_t px[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    ConvertRGB565To555(reinterpret_cast<uint32_t*>(px), 3, 1, 4);
    EXPECT_EQ(px[0], 0xFFFF);
}

TEST(Kernels, InitShaGridLineTableClearsWholeWordsOfEveryStrideRow) {
    struct Case { int rows, bytes, stride; int clearedRows, clearedBytes; };
    const Case cases[] = {{4, 5, 16, 1, 8}, {5, 4, 16, 2, 4}, {8, 16, 16, 2, 16}, {0, 8, 16, 0, 0}, {4, 0, 16, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> t(128, 0xAB);
        InitShaGridLineTable(c.rows, c.bytes, c.stride, t.data());
        for (int i = 0; i < 128; ++i) {
            const int row = i / c.stride, col = i % c.stride;
            const bool cleared = row < c.clearedRows && col < c.clearedBytes;
            EXPECT_EQ(t[i], cleared ? 0 : 0xAB) << c.rows << "/" << c.bytes << " byte " << i;
        }
    }
}

TEST(Kernels, ClearVolumetricRowKeepsTheSpareInts) {
    int32_t rec[16];
    for (int i = 0; i < 16; ++i) rec[i] = i + 1;
    ClearVolumetricRow(0, 0, reinterpret_cast<uint8_t*>(rec), 32);
    const int32_t want[16] = {0, 0, 0, 4, 0, 0, 0, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rec[i], want[i]) << i;
    ClearVolumetricRow(1, 0, reinterpret_cast<uint8_t*>(rec), 32);
    EXPECT_EQ(rec[8], 0);
    EXPECT_EQ(rec[11], 12);
    EXPECT_EQ(rec[15], 16);
}

TEST(Kernels, AddVolumetricBlockAddsRoundedAndCapped) {
    uint32_t px[2 * 4];
    for (uint32_t& p : px) p = 0xFF000000u | (250u << 16) | (10u << 8) | 0u;
    // Red 2000 at both edges (+7 -> capped at 255), green rising from 0 to 1024 over four pixels,
    // blue 127 (rounds to 0); the second row adds 256 to blue at both edges.
    AddVolumetricBlock(px, 4, 0, 2, 4, 2, 0, 2000, 2000, 0, 1024, 127, 127, 0, 0, 0, 0, 256, 256);
    const uint32_t g[4] = {10, 11, 12, 13};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(px[i], (255u << 16) | (g[i] << 8) | 0u) << i;
        EXPECT_EQ(px[4 + i], (255u << 16) | (g[i] << 8) | 1u) << i;
    }
}

TEST(Kernels, MoveToFront) {
    struct Case { int i; std::vector<int32_t> in, out; };
    const std::vector<Case> cases = {
        {0, {7, 8, 9, 10, 11}, {7, 8, 9, 10, 11}},
        {3, {7, 8, 9, 10, 11}, {10, 7, 8, 9, 11}},
        {4, {7, 8, 9, 10, 11}, {11, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> l = c.in;
        MoveToFront(c.i, l.data());
        EXPECT_EQ(l, c.out) << c.i;
    }
}

TEST(Kernels, RoundingModeOfTheFrame) {
    struct Case { int mode, frame; };
    const Case cases[] = {{FE_TONEAREST, FE_TONEAREST}, {FE_DOWNWARD, FE_TONEAREST}, {FE_TOWARDZERO, FE_UPWARD},
                          {FE_UPWARD, FE_UPWARD}};
    for (const Case& c : cases) {
        std::fesetround(c.mode);
        SetFpuRounding();
        EXPECT_EQ(std::fegetround(), c.frame) << c.mode;
        RestoreFpuControl();
        EXPECT_EQ(std::fegetround(), c.mode) << c.mode;
    }
    std::fesetround(FE_TONEAREST);
}

TEST(Kernels, AddVolumetricBlock16CapsEachChannel) {
    uint16_t px[2] = {uint16_t(30 << 11 | 10 << 5 | 1), 0};
    // Red 4096 (+2, capped at 31), green 2048 (+2), blue 2048 (+1), over one pixel and one row.
    AddVolumetricBlock16(px, 2, 0, 0, 1, 1, 0, 4096, 4096, 2048, 2048, 2048, 2048, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(px[0], uint16_t(31 << 11 | 12 << 5 | 2));
    EXPECT_EQ(px[1], 0);
}

TEST(Kernels, CopyTwoBlocksAndRollObjectStates) {
    uint32_t s1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, s2[8] = {9, 9, 9, 9, 9, 9, 9, 9}, d1[8] = {}, d2[8] = {};
    CopyTwoBlocks(5, d1, s1, d2, s2);
    EXPECT_EQ(d1[7], 8u) << "five rounds up to eight words";
    EXPECT_EQ(d2[0], 9u);
    const int32_t list[2] = {0, 1};
    int32_t a[2] = {3, -1}, b[2] = {-1, 4}, c[2] = {0, 0}, d[2] = {0, 0};
    const int32_t types[2] = {1, 1};
    uint8_t bytes[2] = {7, 7};
    RollObjectStates(2, list, a, b, 1, types, bytes, c, d);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 7);
    EXPECT_EQ(c[1], 1);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], 4);
    EXPECT_EQ(b[1], -1);
    EXPECT_EQ(d[0], -2);
}

// A 4 x 4 RGB565 texture; row 1 holds full red, full green, full blue and mid grey.
namespace {
const uint16_t kTexture[16] = {
    0x1111, 0x2222, 0x3333, 0x4444,
    0xF800, 0x07E0, 0x001F, 0x8410,
    0x001F, 0x8410, 0xF800, 0x07E0,
    0x5555, 0x6666, 0x7777, 0x0001,
};
}  // namespace

TEST(Kernels, TexturedSpanWrapsTheTextureAndScalesEachChannel) {
    // 8 pixels per row (shift 3), u from 0 to 8.0 so it wraps the four columns twice; v in
    // 16.16 with the row number at bit 16: v shift 14 and mask 12 give row * 4.
    struct Case { int32_t intensity; uint16_t row1[4]; uint32_t row1wide[4]; };
    const Case cases[] = {
        {65536, {0xF800, 0x07E0, 0x001F, 0x8410}, {0xF80000, 0x00FC00, 0x0000F8, 0x808080}},
        {32768, {0x7800, 0x03E0, 0x000F, 0x4208}, {0x780000, 0x007C00, 0x000078, 0x404040}},
        // Above 1.0 the intensity saturates: no channel spills into its neighbour.
        {98304, {0xF800, 0x07E0, 0x001F, 0x8410}, {0xF80000, 0x00FC00, 0x0000F8, 0x808080}},
    };
    for (const Case& c : cases) {
        const SpanValues left{0, 1 << 16, c.intensity, c.intensity, c.intensity};
        const SpanValues right{8 << 16, 1 << 16, c.intensity, c.intensity, c.intensity};
        const SpanValues down{0, 1 << 16, 0, 0, 0};
        // Two rows into a 10-pixel pitch, starting at row 1, column 1; the rest stays.
        std::vector<uint16_t> narrow(40, 0xAAAA);
        std::vector<uint32_t> wide(40, 0xAAAAAAAAu);
        FillTexturedSpan16(narrow.data(), 10, 10, 3, 8, 2, 1, kTexture, 3, 14, 12, left, right, down, down);
        FillTexturedSpan32(wide.data(), 10, 10, 3, 8, 2, 1, kTexture, 3, 14, 12, left, right, down, down);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(narrow[size_t(11 + i)], c.row1[i % 4]) << c.intensity << " pixel " << i;
            EXPECT_EQ(wide[size_t(11 + i)], c.row1wide[i % 4]) << c.intensity << " pixel " << i;
        }
        // The second row reads texture row 2: at full intensity its texels as they are.
        if (c.intensity == 65536) {
            EXPECT_EQ(narrow[21], 0x001F);
            EXPECT_EQ(narrow[23], 0xF800);
            EXPECT_EQ(narrow[28], 0x07E0);
        }
        for (size_t k : {0u, 10u, 19u, 20u, 29u, 30u}) {
            EXPECT_EQ(narrow[k], 0xAAAA) << k;
            EXPECT_EQ(wide[k], 0xAAAAAAAAu) << k;
        }
    }
    // Red rising from 0 to 1.0 along the row over the red texel: 31 * i / 8, truncated.
    uint16_t px[8] = {};
    FillTexturedSpan16(px, 8, 0, 3, 8, 1, 0, kTexture, 0, 14, 12, SpanValues{0, 1 << 16, 0, 0, 0},
                       SpanValues{0, 1 << 16, 65536, 0, 0}, SpanValues{}, SpanValues{});
    const int expect[8] = {0, 3, 7, 11, 15, 19, 23, 27};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], uint16_t(expect[i] << 11)) << i;
}

TEST(Kernels, SmoothEdgesChangesOnlyTheEdgePixel) {
    // Three rows of ten on a dark ground; a bright pixel at (4, 1) and one at (8, 1), which
    // lies in the right margin of the walk over (1..7, 1).
    struct Case { int t1, t2; bool smoothed; };
    const Case cases[] = {{64, 64, true}, {193, 64, false}, {64, 193, false}, {192, 192, true}};
    for (const Case& c : cases) {
        std::vector<uint32_t> wide(30, 0x202020u);
        std::vector<uint16_t> narrow(30, 0x2104);   // red 4, green 8, blue 4: the same ground
        wide[14] = wide[18] = 0xE0E0E0u;
        narrow[14] = narrow[18] = 0xE71C;            // 28, 56, 28
        SmoothEdges32(wide.data() + 11, 6, 10, c.t1, c.t2);
        SmoothEdges16(narrow.data() + 11, 6, 10, c.t1, c.t2);
        for (size_t k = 0; k < 30; ++k) {
            const bool edge = k == 14 && c.smoothed;
            const bool bright = k == 14 || k == 18;
            // (4 * 0xE0 + 0x20 + 0x20 + 2 * 0x20) / 8 = 0x80; in 5/6/5 bits (4*28 + 16) / 8 = 16, 32.
            EXPECT_EQ(wide[k], edge ? 0x808080u : bright ? 0xE0E0E0u : 0x202020u) << c.t1 << "/" << c.t2 << " " << k;
            EXPECT_EQ(narrow[k], edge ? 0x8410 : bright ? 0xE71C : 0x2104) << c.t1 << "/" << c.t2 << " " << k;
        }
    }
}
