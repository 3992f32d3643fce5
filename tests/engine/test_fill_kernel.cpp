// The block fills' four-pixel kernel against the pixel-at-a-time form it stands in for: texture
// positions across the sphere seam and at the ends of the range, light that saturates, light
// below zero, a mirror term that cancels most of the object's own, one-texel textures, masks
// that are not whole bits and the texture without pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "render/rayrender_fill.h"

#if defined(__SSE2__)
namespace {

struct Texture {
    std::vector<uint16_t> texels;
    TexelView view;
};

Texture MakeTexture(int widthShift, int height, uint32_t seed) {
    Texture t;
    const int width = 1 << widthShift;
    t.texels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < t.texels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Every few texels one of the extremes, so that channels reach their tops and zero.
        const uint32_t pick = seed >> 28;
        t.texels[i] = pick == 0 ? 0xFFFF : pick == 1 ? 0 : uint16_t(seed >> 8);
    }
    t.view = {t.texels.data(), width - 1, height - 1, widthShift};
    return t;
}

class Lcg {
public:
    uint32_t Next() { return state_ = state_ * 1664525u + 1013904223u; }
    template <size_t N>
    int32_t Pick(const int32_t (&table)[N]) {
        const uint32_t r = Next();
        // A quarter of the picks anywhere in the range, the rest from the edge values.
        return (r >> 30) == 0 ? int32_t(Next()) : table[(r >> 8) % N];
    }

private:
    uint32_t state_ = 12345u;
};

// Each lane a kernel gave (lane k: the pixel of field values V[q][k]) against the pixel form.
template <int Kind, bool Small, int N>
void ExpectEachLane(const TexelView& tex, const UWrap& wu, const TexelView& mtex, const UWrap& wm,
                    const int32_t (&V)[FillFields][N], const uint32_t (&got)[N], const char* what) {
    for (int k = 0; k < N; ++k) {
        int32_t one[FillFields];
        for (int q = 0; q < FillFields; ++q) one[q] = V[q][k];
        const uint32_t want = FillPixel<Kind>(tex, wu, mtex, wm, one);
        ASSERT_EQ(got[k], want) << what << " Kind " << Kind << (Small ? " in floats" : "") << " lane " << k << " of " << N
                                << " u " << one[0] << " v " << one[1] << " light " << one[2] << " " << one[3] << " "
                                << one[4] << " mirror u " << one[5] << " v " << one[6] << " light " << one[7] << " "
                                << one[8] << " " << one[9];
    }
}

template <int Kind, bool Small = false>
void ExpectLanesMatch(const TexelView& tex, const UWrap& wu, const TexelView& mtex, const UWrap& wm,
                      const int32_t (&V)[FillFields][4], const char* what) {
    __m128i lanes[FillFields];
    for (int q = 0; q < FillFields; ++q) lanes[q] = _mm_setr_epi32(V[q][0], V[q][1], V[q][2], V[q][3]);
    alignas(16) uint32_t got[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(got), FillPixels4<Kind, Small>(tex, wu, mtex, wm, lanes));
    ExpectEachLane<Kind, Small>(tex, wu, mtex, wm, V, got, what);
}

#if defined(LUMENFALL_FILL8)
// The eight-pixel kernel, built for AVX2 like the fills' copy of it, into plain memory.
template <int Kind, bool Small>
__attribute__((target("avx2"))) void Pixels8(const TexelView& tex, const UWrap& wu, const TexelView& mtex, const UWrap& wm,
                                             const int32_t (&V)[FillFields][8], uint32_t* out) {
    __m256i lanes[FillFields];
    for (int q = 0; q < FillFields; ++q) lanes[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(V[q]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), FillPixels8<Kind, Small>(tex, wu, mtex, wm, lanes));
}

template <int Kind, bool Small = false>
void ExpectEightLanesMatch(const TexelView& tex, const UWrap& wu, const TexelView& mtex, const UWrap& wm,
                           const int32_t (&V)[FillFields][8], const char* what) {
    uint32_t got[8];
    Pixels8<Kind, Small>(tex, wu, mtex, wm, V, got);
    ExpectEachLane<Kind, Small>(tex, wu, mtex, wm, V, got, what);
}
#endif

TEST(FillKernel, FourPixelsMatchThePixelFormOverEdgeValues) {
    const Texture textures[] = {MakeTexture(0, 1, 1), MakeTexture(3, 4, 2), MakeTexture(8, 2, 3), MakeTexture(7, 64, 4)};
    Texture white = MakeTexture(0, 1, 5);
    white.texels[0] = 0xFFFF;
    struct NamedView {
        const char* name;
        TexelView view;
    };
    const NamedView views[] = {{"1x1", textures[0].view},    {"8x4", textures[1].view},
                               {"256x2", textures[2].view},  {"128x64", textures[3].view},
                               {"white 1x1", white.view},    {"without pixels", ViewTexture(-1)},
                               {"masks not of whole bits", {textures[3].texels.data(), 5, 2, 3}}};
    const UWrap wraps[] = {{0, -1, 0},
                           {0, TexTurn - 1, TexTurn / 2},
                           {(37 << 16) + 12345, TexTurn - 1, TexTurn / 2},
                           {-(5 << 16) - 77, TexTurn - 1, TexTurn / 2}};
    const int32_t positions[] = {0, 0xFFFF, 0x10000, TexTurn - 1, TexTurn, -1, -TexTurn, (37 << 16) + 12344,
                                 INT_MAX, INT_MIN, 0x7FFF0000, 123456789, -(5 << 16) - 78, 0xFF00, 0xFF};
    const int32_t lights[] = {0, 1, 255, 65535, 65536, 65537, 1 << 21, (1 << 21) + 1, 1 << 26,
                              INT_MAX, -1, -65536, INT_MIN, 1 << 30, -(1 << 30), -(1 << 30) + 65536};
    Lcg rng;
    int32_t V[FillFields][4];
    for (int round = 0; round < 6000; ++round) {
        const NamedView& a = views[rng.Next() % std::size(views)];
        const NamedView& b = views[rng.Next() % std::size(views)];
        const UWrap& wu = wraps[rng.Next() % std::size(wraps)];
        const UWrap& wm = wraps[rng.Next() % std::size(wraps)];
        for (int k = 0; k < 4; ++k)
            for (int q = 0; q < FillFields; ++q) {
                const bool position = q == 0 || q == 1 || q == 5 || q == 6;
                V[q][k] = position ? rng.Pick(positions) : rng.Pick(lights);
            }
        ExpectLanesMatch<0>(a.view, wu, b.view, wm, V, a.name);
        ExpectLanesMatch<1>(a.view, wu, b.view, wm, V, a.name);
        ExpectLanesMatch<2>(a.view, wu, b.view, wm, V, b.name);
    }
}

#if defined(LUMENFALL_FILL8)
// The eight-pixel kernel against the pixel form: positions anywhere and, so that the texture's
// fast reads are taken, runs of eight inside a texture and next to its last column and row.
TEST(FillKernel, EightPixelsMatchThePixelForm) {
    if (!FillHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    const Texture textures[] = {MakeTexture(3, 4, 21), MakeTexture(7, 64, 22), MakeTexture(0, 1, 23), MakeTexture(8, 2, 24)};
    const TexelView views[] = {textures[0].view, textures[1].view, textures[2].view, textures[3].view, ViewTexture(-1),
                               {textures[1].texels.data(), 5, 2, 3}};
    const UWrap wraps[] = {{0, -1, 0}, {0, TexTurn - 1, TexTurn / 2}, {(37 << 16) + 12345, TexTurn - 1, TexTurn / 2}};
    const int32_t positions[] = {0, 0xFFFF, 0x10000, TexTurn - 1, TexTurn, -1, INT_MAX, INT_MIN, 123456789, 0xFF00};
    const int32_t lights[] = {0, 1, 255, 65535, 65536, 65537, 1 << 21, 1 << 26, INT_MAX, -1, -65536, INT_MIN,
                              MirrorFloatLight - 1, -(MirrorFloatLight - 1)};
    Lcg rng;
    int32_t V[FillFields][8];
    for (int round = 0; round < 6000; ++round) {
        const TexelView& a = views[rng.Next() % std::size(views)];
        const TexelView& b = views[rng.Next() % std::size(views)];
        const UWrap& wu = wraps[rng.Next() % std::size(wraps)];
        const UWrap& wm = wraps[rng.Next() % std::size(wraps)];
        // Half the rounds step u and v from a start inside the texture by less than a texel, as
        // a fill's rows do; the texture's last column and row come up at the ends of the range.
        const bool run = (round & 1) != 0;
        const int32_t u0 = int32_t(rng.Next() % (140u << 16)) - (6 << 16), v0 = int32_t(rng.Next() % (70u << 16)) - (3 << 16);
        const int32_t du = int32_t(rng.Next() % 0x18000u) - 0xC000, dv = int32_t(rng.Next() % 0x18000u) - 0xC000;
        for (int k = 0; k < 8; ++k)
            for (int q = 0; q < FillFields; ++q) {
                const bool position = q == 0 || q == 1 || q == 5 || q == 6;
                if (run && position) V[q][k] = (q == 0 || q == 5 ? u0 + k * du : v0 + k * dv);
                else if (position) V[q][k] = rng.Pick(positions);
                // Every third round lights only inside the float sums' range.
                else if (round % 3 == 0) V[q][k] = int32_t(rng.Next() % uint32_t(2 * MirrorFloatLight - 1)) - (MirrorFloatLight - 1);
                else V[q][k] = rng.Pick(lights);
            }
        ExpectEightLanesMatch<0>(a, wu, b, wm, V, "eight");
        ExpectEightLanesMatch<1>(a, wu, b, wm, V, "eight");
        ExpectEightLanesMatch<2>(a, wu, b, wm, V, "eight");
        // The float sums hold only for lights inside their range.
        bool small = true;
        for (int q : {2, 3, 4, 7, 8, 9})
            for (int k = 0; k < 8; ++k) small = small && V[q][k] < MirrorFloatLight && V[q][k] > -MirrorFloatLight;
        if (small) ExpectEightLanesMatch<2, true>(a, wu, b, wm, V, "eight in floats");
    }
}
#endif

// The float sums of Kind 2, which the fills take where every light of a block is small enough:
// at the ends of that range, where a channel of 63 brings each product to just below 2^24.
TEST(FillKernel, MirrorFloatSumsMatchThePixelFormForLightsInTheirRange) {
    const Texture textures[] = {MakeTexture(3, 4, 6), MakeTexture(7, 64, 7)};
    Texture white = MakeTexture(0, 1, 8);
    white.texels[0] = 0xFFFF;
    const TexelView views[] = {textures[0].view, textures[1].view, white.view, ViewTexture(-1)};
    const UWrap wraps[] = {{0, -1, 0}, {(37 << 16) + 12345, TexTurn - 1, TexTurn / 2}};
    const int32_t positions[] = {0, 0xFFFF, 0x10000, TexTurn - 1, -1, INT_MAX, INT_MIN, 123456789, 0xFF00};
    const int32_t top = MirrorFloatLight - 1;
    const int32_t lights[] = {0, 1, -1, 255, 65535, 65536, 65537, top, -top, top - 1, -top + 1, top / 2 + 12345,
                              -(top / 3), 31 * 65536 / 63, 31 * 65536 / 63 + 1, 63 * 65536 / 31};
    Lcg rng;
    int32_t V[FillFields][4];
    for (int round = 0; round < 8000; ++round) {
        const TexelView& a = views[rng.Next() % std::size(views)];
        const TexelView& b = views[rng.Next() % std::size(views)];
        const UWrap& wu = wraps[rng.Next() % std::size(wraps)];
        const UWrap& wm = wraps[rng.Next() % std::size(wraps)];
        for (int k = 0; k < 4; ++k)
            for (int q = 0; q < FillFields; ++q) {
                const bool position = q == 0 || q == 1 || q == 5 || q == 6;
                const uint32_t r = rng.Next();
                // Lights a quarter of the time anywhere in the range, else from its edge values.
                V[q][k] = position ? rng.Pick(positions)
                          : (r >> 30) == 0 ? int32_t(rng.Next() % uint32_t(2 * top + 1)) - top
                                           : lights[(r >> 8) % std::size(lights)];
            }
        ExpectLanesMatch<2, true>(a, wu, b, wm, V, "float sums");
    }
}

// The traced and interpolated pixels' texel channels, all three worked out at once, against the
// channels one at a time: white, black and mixed texels at every fraction's ends.
TEST(FillKernel, BilinearChannelsMatchTheChannelByChannelForm) {
    const Texture textures[] = {MakeTexture(3, 4, 9), MakeTexture(7, 64, 10), MakeTexture(0, 1, 11)};
    Texture white = MakeTexture(1, 2, 12);
    for (uint16_t& t : white.texels) t = 0xFFFF;
    const TexelView views[] = {textures[0].view, textures[1].view, textures[2].view, white.view, ViewTexture(-1)};
    const int32_t positions[] = {0, 0xFF, 0x100, 0xFF00, 0xFFFF, 0x10000, 0x1FFFF, -1, -0x100, INT_MAX, INT_MIN,
                                 123456789, 0x7FFF80FF};
    auto channel = [](const TexelView& tex, int32_t u, int32_t v, int shift, int mask) {
        const int c = u >> 16, r = v >> 16;
        const int32_t fu = (u & 0xFFFF) >> 8, fv = (v & 0xFFFF) >> 8;
        const int32_t a0 = (tex.At(c, r) >> shift) & mask, a1 = (tex.At(c, r + 1) >> shift) & mask;
        const int32_t b0 = (tex.At(c + 1, r) >> shift) & mask, b1 = (tex.At(c + 1, r + 1) >> shift) & mask;
        const int32_t a = a0 * 256 + (a1 - a0) * fv;
        const int32_t b = b0 * 256 + (b1 - b0) * fv;
        return (a * 256 + (b - a) * fu) >> 16;
    };
    Lcg rng;
    for (int round = 0; round < 20000; ++round) {
        const TexelView& tex = views[rng.Next() % std::size(views)];
        const int32_t u = rng.Pick(positions), v = rng.Pick(positions);
        int32_t cr, cg, cb;
        Bilinear(tex, u, v, &cr, &cg, &cb);
        ASSERT_EQ(cr, channel(tex, u, v, 11, 31)) << "red at u " << u << " v " << v;
        ASSERT_EQ(cg, channel(tex, u, v, 5, 63)) << "green at u " << u << " v " << v;
        ASSERT_EQ(cb, channel(tex, u, v, 0, 31)) << "blue at u " << u << " v " << v;
    }
}

// A white texel under light 2^30 with the mirror adding nearly as much below zero: the sum is
// exactly the channel tops (31 and 63 times 65536), which 32-bit products would wrap away from.
TEST(FillKernel, MirrorTermCancellingTheObjectsLeavesTheChannelTops) {
    const uint16_t texel = 0xFFFF;
    const TexelView white{&texel, 0, 0, 0};
    const UWrap none{0, -1, 0};
    const int32_t big = 1 << 30, back = -(1 << 30) + 65536;
    int32_t one[FillFields] = {0, 0, big, big, big, 0, 0, back, back, back};
    const uint32_t want = (248u << 16) | (252u << 8) | 248u;
    EXPECT_EQ(FillPixel<2>(white, none, white, none, one), want);
    __m128i lanes[FillFields];
    for (int q = 0; q < FillFields; ++q) lanes[q] = _mm_set1_epi32(one[q]);
    alignas(16) uint32_t got[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(got), FillPixels4<2>(white, none, white, none, lanes));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], want) << "lane " << k;
    // With red's and blue's mirror light the exact opposite of their own, those two are black.
    one[7] = one[9] = -(1 << 30);
    EXPECT_EQ(FillPixel<2>(white, none, white, none, one), 252u << 8);
}

}  // namespace
#endif
