// The pixel arithmetic of the second pass's block fills: two texels interpolated from a
// texture position, times the light, packed into a frame pixel. One pixel at a time, with SSE2
// four at a time and with AVX2 eight at a time, all with exactly the same results (the fills
// use the widest the processor runs where they can).
#pragma once
#include <cstdint>
#include <cstring>

#include "render/raymappinglight.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr int32_t Red31 = 31 * 65536, Green63 = 63 * 65536;

// The u of a sphere or ellipsoid goes once round in 128 texels and jumps back by a whole turn
// at the seam. Interpolating straight across that jump runs through the whole texture, so its
// ends are brought together the short way round, and the result is put back into the turn that
// a traced hit gives (from the object's texture angle on), which textures wider than a turn need.
// For every other type the wrap is the identity (base 0, all bits).
inline constexpr int32_t TexTurn = 128 << 16;
struct UWrap {
    int32_t base, mask, half;
    // In unsigned arithmetic, so that far-apart positions of a large plane cannot overflow.
    int32_t Near(int32_t ref, int32_t u) const {
        const uint32_t d = ((uint32_t(u) - uint32_t(ref) + uint32_t(half)) & uint32_t(mask)) - uint32_t(half);
        return int32_t(uint32_t(ref) + d);
    }
    int32_t Into(int32_t u) const { return int32_t(uint32_t(base) + ((uint32_t(u) - uint32_t(base)) & uint32_t(mask))); }
};

// Pack three products; traced pixels clamp at the top of the channel, interpolated ones at full.
inline uint32_t Pack(int64_t pr, int64_t pg, int64_t pb, bool traced) {
    if (traced) {
        if (pr > 32 * 65536 - 1) pr = Red31;
        if (pg > 64 * 65536 - 1) pg = Green63;
        if (pb >= 32 * 65536) pb = Red31;
    } else {
        if (pr > Red31) pr = Red31;
        if (pg > Green63) pg = Green63;
        if (pb > Red31) pb = Red31;
    }
    // Light below zero (beyond the fog limit) is black rather than spilling into other channels.
    if (pr < 0) pr = 0;
    if (pg < 0) pg = 0;
    if (pb < 0) pb = 0;
    return ((uint32_t(pr >> 13) & 255u) << 16) | ((uint32_t(pg >> 14) & 255u) << 8) | uint32_t(pb >> 13);
}

// Texel channels for a fill: interpolated along v, then along u, truncating; red from the whole
// texel, green and blue per channel. Inlined into the fill's pixel loop, which calls it per pixel.
[[gnu::always_inline]] inline void FillTexel(const TexelView& tex, int32_t u, int32_t v, int32_t* cr, int32_t* cg, int32_t* cb) {
    const int c = u >> 16, r = v >> 16;
    const int32_t fu = (u & 0xFFFF) >> 8, fv = (v & 0xFFFF) >> 8;
    const int32_t t00 = tex.At(c, r), t01 = tex.At(c, r + 1), t10 = tex.At(c + 1, r), t11 = tex.At(c + 1, r + 1);
    auto lerp = [](int32_t a, int32_t b, int32_t f) { return a + (((b - a) * f) >> 8); };
    const int32_t whole = lerp(lerp(t00, t01, fv), lerp(t10, t11, fv), fu);
    *cr = whole >> 11;
    auto ch = [&](int shift, int mask) {
        return lerp(lerp((t00 >> shift) & mask, (t01 >> shift) & mask, fv),
                    lerp((t10 >> shift) & mask, (t11 >> shift) & mask, fv), fu);
    };
    *cg = ch(5, 63);
    *cb = ch(0, 31);
}

// Bilinear texel channels (5-bit red, 6-bit green, 5-bit blue) of traced and interpolated pixels
// at (u, v) in 16.16: per channel a = a0 * 256 + (a1 - a0) * fv down each texel column, then
// (a * 256 + (b - a) * fu) >> 16 across. Those are a0 * (256 - fv) + a1 * fv and
// a * (256 - fu) + b * fu, sums of products that never go below zero, so the three channels can
// run side by side in one 64-bit word: blue in bits 0 to 20, red in 21 to 41, green in 42 to 63,
// each wide enough for its sum (below 31, 31 and 63 times 2^16).
// With SSE2 the same sums as 16-bit multiply-adds: the four texels' red and green, then blue,
// paired top and bottom with (256 - fv, fv), then the columns' sums (below 2^14) paired left and
// right with (256 - fu, fu).
[[gnu::always_inline]] inline void Bilinear(const TexelView& tex, int32_t u, int32_t v, int32_t* cr, int32_t* cg, int32_t* cb) {
    const int c = u >> 16, r = v >> 16;
#if defined(__SSE2__)
    const int32_t fu = (u & 0xFFFF) >> 8, fv = (v & 0xFFFF) >> 8;
    __m128i t = _mm_cvtsi32_si128(tex.At(c, r));
    t = _mm_insert_epi16(t, tex.At(c, r + 1), 1);
    t = _mm_insert_epi16(t, tex.At(c + 1, r), 2);
    t = _mm_insert_epi16(t, tex.At(c + 1, r + 1), 3);
    t = _mm_unpacklo_epi64(t, t);
    // Red (the top five bits) in the low four lanes, green (the middle six) in the high four.
    const __m128i rg = _mm_and_si128(_mm_mulhi_epu16(t, _mm_setr_epi16(32, 32, 32, 32, 2048, 2048, 2048, 2048)),
                                     _mm_setr_epi16(31, 31, 31, 31, 63, 63, 63, 63));
    const __m128i b = _mm_and_si128(t, _mm_set1_epi16(31));
    const __m128i wv = _mm_set1_epi32(int32_t((uint32_t(fv) << 16) | uint32_t(256 - fv)));
    const __m128i wu = _mm_set1_epi32(int32_t((uint32_t(fu) << 16) | uint32_t(256 - fu)));
    // Columns: red left and right, green left and right, blue left and right.
    const __m128i columns = _mm_packs_epi32(_mm_madd_epi16(rg, wv), _mm_madd_epi16(b, wv));
    const __m128i sum = _mm_srli_epi32(_mm_madd_epi16(columns, wu), 16);
    *cr = _mm_cvtsi128_si32(sum);
    *cg = _mm_extract_epi16(sum, 2);
    *cb = _mm_extract_epi16(sum, 4);
#else
    const uint64_t fu = uint32_t(u & 0xFFFF) >> 8, fv = uint32_t(v & 0xFFFF) >> 8;
    auto spread = [](uint64_t t) { return (t & 31) | ((t & 0xF800) << 10) | ((t & 0x07E0) << 37); };
    const uint64_t a = spread(tex.At(c, r)) * (256 - fv) + spread(tex.At(c, r + 1)) * fv;
    const uint64_t b = spread(tex.At(c + 1, r)) * (256 - fv) + spread(tex.At(c + 1, r + 1)) * fv;
    const uint64_t sum = a * (256 - fu) + b * fu;
    *cr = int32_t((sum >> 37) & 31);
    *cg = int32_t(sum >> 58);
    *cb = int32_t((sum >> 16) & 31);
#endif
}

// The running values of a fill pixel: texture u and v and the red, green and blue light of the
// object hit, and where it shows an object in its mirror (Kind 2) the same five of that object.
inline constexpr int FillFields = 10;

// One fill pixel (Kind 0 or 1: the object alone; 2: with the object in the mirror).
template <int Kind>
[[gnu::always_inline]] inline uint32_t FillPixel(const TexelView& tex, const UWrap& wu, const TexelView& mtex,
                                                 const UWrap& wm, const int32_t* V) {
    int32_t cr, cg, cb;
    FillTexel(tex, wu.Into(V[0]), V[1], &cr, &cg, &cb);
    int64_t pr = int64_t(cr) * V[2], pg = int64_t(cg) * V[3], pb = int64_t(cb) * V[4];
    if constexpr (Kind == 2) {
        int32_t mr, mg, mb;
        FillTexel(mtex, wm.Into(V[5]), V[6], &mr, &mg, &mb);
        pr += int64_t(mr) * V[7];
        pg += int64_t(mg) * V[8];
        pb += int64_t(mb) * V[9];
    }
    return Pack(pr, pg, pb, false);
}

#if defined(__SSE2__)
namespace fill4 {

// lerp(a, b, f) = a + ((b - a) * f >> 8) for f below 256 is (a * (256 - f) + b * f) >> 8: one
// _mm_madd_epi16 of the pair (a, b) with the pair (256 - f, f), each pair in a 32-bit lane.
// Channels (below 64) go in as they are. The whole texel (below 2^16) goes in less 2^15, as a
// signed 16-bit value: the sum is then 2^23 short, which leaves the shifted result 2^15 short,
// the form the second lerp takes it in; its own sum, 2^23 short again, gets the 2^23 back.

// The texels at eight indices, as the 16-bit lanes in their order.
inline __m128i Gather8(const uint16_t* p, const uint32_t* i) {
    __m128i t = _mm_cvtsi32_si128(p[i[0]]);
    t = _mm_insert_epi16(t, p[i[1]], 1);
    t = _mm_insert_epi16(t, p[i[2]], 2);
    t = _mm_insert_epi16(t, p[i[3]], 3);
    t = _mm_insert_epi16(t, p[i[4]], 4);
    t = _mm_insert_epi16(t, p[i[5]], 5);
    t = _mm_insert_epi16(t, p[i[6]], 6);
    return _mm_insert_epi16(t, p[i[7]], 7);
}

struct Texels {
    __m128i r, g, b;
};

// One texel column's lerp along v of a channel: pairs (top, bottom) with weights (256 - fv, fv).
inline __m128i LerpV(__m128i pairs, __m128i weights) { return _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 8); }
// The lerp along u of the two columns' results (each below 2^15 here).
inline __m128i LerpU(__m128i left, __m128i right, __m128i weights) {
    return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(left, _mm_slli_epi32(right, 16)), weights), 8);
}

// FillTexel of four pixels (u before the wrap).
[[gnu::always_inline]] inline Texels SurfaceTexels(const TexelView& tex, const UWrap& w, __m128i u, __m128i v) {
    const __m128i base = _mm_set1_epi32(w.base);
    u = _mm_add_epi32(base, _mm_and_si128(_mm_sub_epi32(u, base), _mm_set1_epi32(w.mask)));
    const __m128i c = _mm_srai_epi32(u, 16), r = _mm_srai_epi32(v, 16);
    const __m128i byte = _mm_set1_epi32(255), one = _mm_set1_epi32(1), full = _mm_set1_epi32(256);
    const __m128i fu = _mm_and_si128(_mm_srli_epi32(u, 8), byte), fv = _mm_and_si128(_mm_srli_epi32(v, 8), byte);
    const __m128i wu = _mm_or_si128(_mm_sub_epi32(full, fu), _mm_slli_epi32(fu, 16));
    const __m128i wv = _mm_or_si128(_mm_sub_epi32(full, fv), _mm_slli_epi32(fv, 16));
    const __m128i wm = _mm_set1_epi32(tex.widthMask), hm = _mm_set1_epi32(tex.heightMask);
    const __m128i ws = _mm_cvtsi32_si128(tex.widthShift);
    const __m128i c0 = _mm_and_si128(c, wm), rm = _mm_and_si128(r, hm), r0 = _mm_sll_epi32(rm, ws);
    // Per pixel the column's top and bottom texel side by side: the left column, then the right.
    __m128i left, right;
    const bool wholeBits = ((tex.widthMask & (tex.widthMask + 1)) | (tex.heightMask & (tex.heightMask + 1))) == 0;
    if (wholeBits && _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(c0, wm), _mm_cmpeq_epi32(rm, hm)))) == 0) {
        // Masks of whole bits and no pixel at the texture's last column or row: the other three
        // texels are the next one along and the two below.
        alignas(16) uint32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_add_epi32(r0, c0));
        const uint16_t* p = tex.pixels;
        const size_t below = size_t(1) << tex.widthShift;
        __m128i t = _mm_cvtsi32_si128(p[i[0]]), q = _mm_cvtsi32_si128(p[i[0] + 1]);
        t = _mm_insert_epi16(t, p[i[0] + below], 1);
        q = _mm_insert_epi16(q, p[i[0] + below + 1], 1);
        // Lane numbers must be constants for every compiler, so the three pixels are written out.
        const uint16_t* e = p + i[1];
        t = _mm_insert_epi16(t, e[0], 2);
        t = _mm_insert_epi16(t, e[below], 3);
        q = _mm_insert_epi16(q, e[1], 2);
        q = _mm_insert_epi16(q, e[below + 1], 3);
        e = p + i[2];
        t = _mm_insert_epi16(t, e[0], 4);
        t = _mm_insert_epi16(t, e[below], 5);
        q = _mm_insert_epi16(q, e[1], 4);
        q = _mm_insert_epi16(q, e[below + 1], 5);
        e = p + i[3];
        t = _mm_insert_epi16(t, e[0], 6);
        t = _mm_insert_epi16(t, e[below], 7);
        q = _mm_insert_epi16(q, e[1], 6);
        q = _mm_insert_epi16(q, e[below + 1], 7);
        left = t;
        right = q;
    } else {
        const __m128i c1 = _mm_and_si128(_mm_add_epi32(c, one), wm);
        const __m128i r1 = _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(r, one), hm), ws);
        alignas(16) uint32_t i[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_unpacklo_epi32(_mm_add_epi32(r0, c0), _mm_add_epi32(r1, c0)));
        _mm_store_si128(reinterpret_cast<__m128i*>(i + 4), _mm_unpackhi_epi32(_mm_add_epi32(r0, c0), _mm_add_epi32(r1, c0)));
        _mm_store_si128(reinterpret_cast<__m128i*>(i + 8), _mm_unpacklo_epi32(_mm_add_epi32(r0, c1), _mm_add_epi32(r1, c1)));
        _mm_store_si128(reinterpret_cast<__m128i*>(i + 12), _mm_unpackhi_epi32(_mm_add_epi32(r0, c1), _mm_add_epi32(r1, c1)));
        left = Gather8(tex.pixels, i);
        right = Gather8(tex.pixels, i + 8);
    }

    const __m128i bias = _mm_set1_epi32(int32_t(0x80008000u));
    const __m128i sl = _mm_srai_epi32(_mm_madd_epi16(_mm_xor_si128(left, bias), wv), 8);
    const __m128i sr = _mm_srai_epi32(_mm_madd_epi16(_mm_xor_si128(right, bias), wv), 8);
    const __m128i whole = _mm_madd_epi16(_mm_or_si128(_mm_and_si128(sl, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(sr, 16)), wu);
    const __m128i red = _mm_srli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(1 << 23)), 19);

    const __m128i six = _mm_set1_epi16(63), five = _mm_set1_epi16(31);
    const __m128i green = LerpU(LerpV(_mm_and_si128(_mm_srli_epi16(left, 5), six), wv),
                                LerpV(_mm_and_si128(_mm_srli_epi16(right, 5), six), wv), wu);
    const __m128i blue = LerpU(LerpV(_mm_and_si128(left, five), wv), LerpV(_mm_and_si128(right, five), wv), wu);
    return {red, green, blue};
}

// Channel times light in doubles, two lanes a half: exact, as the products stay below 2^38.
struct Products {
    __m128d lo, hi;
};
inline Products Mul(__m128i c, __m128i l) {
    return {_mm_mul_pd(_mm_cvtepi32_pd(c), _mm_cvtepi32_pd(l)),
            _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(c, 0x0E)), _mm_cvtepi32_pd(_mm_shuffle_epi32(l, 0x0E)))};
}
inline Products Add(Products a, Products b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
// Pack's clamp of interpolated pixels, back to 32-bit lanes.
inline __m128i Clamp(Products p, double top) {
    const __m128d zero = _mm_setzero_pd(), t = _mm_set1_pd(top);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(p.lo, zero), t)),
                              _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(p.hi, zero), t)));
}

// The same in floats. A channel (below 64) times a light is exact where its size is below 2^24;
// where it is not, the float is 2^24 or more in size too and the clamp gives the same. So for
// one product always, and for the sum with the mirror's where both lights are smaller than
// MirrorFloatLight: then both products are exact, and so is the sum below 2^24.
inline __m128 MulF(__m128i c, __m128i l) { return _mm_mul_ps(_mm_cvtepi32_ps(c), _mm_cvtepi32_ps(l)); }
inline __m128i ClampF(__m128 p, float top) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(p, _mm_setzero_ps()), _mm_set1_ps(top)));
}

}  // namespace fill4

inline constexpr int32_t MirrorFloatLight = 1 << 18;

// FillPixel of four pixels: lane k of V[q] holds field q of pixel k. Small (for Kind 2): every
// light of V (fields 2 to 4 and 7 to 9) is above -MirrorFloatLight and below MirrorFloatLight.
template <int Kind, bool Small = false>
[[gnu::always_inline]] inline __m128i FillPixels4(const TexelView& tex, const UWrap& wu, const TexelView& mtex, const UWrap& wm,
                           const __m128i* V) {
    using namespace fill4;
    const Texels t = SurfaceTexels(tex, wu, V[0], V[1]);
    __m128i r, g, b;
    if constexpr (Kind != 2 || Small) {
        __m128 pr = MulF(t.r, V[2]), pg = MulF(t.g, V[3]), pb = MulF(t.b, V[4]);
        if constexpr (Kind == 2) {
            const Texels m = SurfaceTexels(mtex, wm, V[5], V[6]);
            pr = _mm_add_ps(pr, MulF(m.r, V[7]));
            pg = _mm_add_ps(pg, MulF(m.g, V[8]));
            pb = _mm_add_ps(pb, MulF(m.b, V[9]));
        }
        r = ClampF(pr, float(Red31));
        g = ClampF(pg, float(Green63));
        b = ClampF(pb, float(Red31));
    } else {
        Products pr = Mul(t.r, V[2]), pg = Mul(t.g, V[3]), pb = Mul(t.b, V[4]);
        if constexpr (Kind == 2) {
            const Texels m = SurfaceTexels(mtex, wm, V[5], V[6]);
            pr = Add(pr, Mul(m.r, V[7]));
            pg = Add(pg, Mul(m.g, V[8]));
            pb = Add(pb, Mul(m.b, V[9]));
        }
        r = Clamp(pr, Red31);
        g = Clamp(pg, Green63);
        b = Clamp(pb, Red31);
    }
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r, 13), 16), _mm_slli_epi32(_mm_srli_epi32(g, 14), 8)),
                        _mm_srli_epi32(b, 13));
}
#endif

// The same kernel eight pixels at a time for processors with AVX2, chosen at run time
// (FillHasAvx2): the same integer and float operations per lane, so the same pixels.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMENFALL_FILL8 1

// Whether the processor and the system run AVX2.
bool FillHasAvx2();
// Whether the second pass may take the eight-pixel kernel where it runs (tests turn it off to
// run the four-pixel one on the same processor).
extern bool FillAllowAvx2;

namespace fill8 {

#define FILL8_INLINE __attribute__((target("avx2"), always_inline)) inline

struct Texels {
    __m256i r, g, b;
};

FILL8_INLINE __m256i LerpV(__m256i pairs, __m256i weights) { return _mm256_srli_epi32(_mm256_madd_epi16(pairs, weights), 8); }
FILL8_INLINE __m256i LerpU(__m256i left, __m256i right, __m256i weights) {
    return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(left, _mm256_slli_epi32(right, 16)), weights), 8);
}

// fill4::SurfaceTexels of eight pixels.
FILL8_INLINE Texels SurfaceTexels(const TexelView& tex, const UWrap& w, __m256i u0, __m256i v) {
    const __m256i base = _mm256_set1_epi32(w.base);
    const __m256i u = _mm256_add_epi32(base, _mm256_and_si256(_mm256_sub_epi32(u0, base), _mm256_set1_epi32(w.mask)));
    const __m256i c = _mm256_srai_epi32(u, 16), r = _mm256_srai_epi32(v, 16);
    const __m256i byte = _mm256_set1_epi32(255), full = _mm256_set1_epi32(256);
    const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u, 8), byte), fv = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
    const __m256i wu = _mm256_or_si256(_mm256_sub_epi32(full, fu), _mm256_slli_epi32(fu, 16));
    const __m256i wv = _mm256_or_si256(_mm256_sub_epi32(full, fv), _mm256_slli_epi32(fv, 16));
    const __m256i wm = _mm256_set1_epi32(tex.widthMask), hm = _mm256_set1_epi32(tex.heightMask);
    const __m128i ws = _mm_cvtsi32_si128(tex.widthShift);
    const __m256i c0 = _mm256_and_si256(c, wm), rm = _mm256_and_si256(r, hm), r0 = _mm256_sll_epi32(rm, ws);
    // Per pixel the column's top and bottom texel side by side: the left column, then the right.
    __m256i left, right;
    const bool wholeBits = ((tex.widthMask & (tex.widthMask + 1)) | (tex.heightMask & (tex.heightMask + 1))) == 0;
    if (wholeBits && _mm256_testz_si256(_mm256_or_si256(_mm256_cmpeq_epi32(c0, wm), _mm256_cmpeq_epi32(rm, hm)),
                                        _mm256_set1_epi32(-1))) {
        // No pixel at the last column or row: a texel and the next one along are one 32-bit
        // read inside the texture, the top pair at the index and the bottom pair a row below.
        alignas(32) uint32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(r0, c0));
        const uint16_t* p = tex.pixels;
        const size_t below = size_t(1) << tex.widthShift;
        auto pair = [p](size_t i) __attribute__((always_inline)) {
            int32_t x;
            std::memcpy(&x, p + i, 4);
            return x;
        };
        const __m128i t0 = _mm_setr_epi32(pair(at[0]), pair(at[1]), pair(at[2]), pair(at[3]));
        const __m128i t1 = _mm_setr_epi32(pair(at[4]), pair(at[5]), pair(at[6]), pair(at[7]));
        const __m128i b0 = _mm_setr_epi32(pair(at[0] + below), pair(at[1] + below), pair(at[2] + below), pair(at[3] + below));
        const __m128i b1 = _mm_setr_epi32(pair(at[4] + below), pair(at[5] + below), pair(at[6] + below), pair(at[7] + below));
        const __m256i top = _mm256_setr_m128i(t0, t1), bottom = _mm256_setr_m128i(b0, b1);
        const __m256i low = _mm256_set1_epi32(0xFFFF);
        left = _mm256_or_si256(_mm256_and_si256(top, low), _mm256_slli_epi32(bottom, 16));
        right = _mm256_or_si256(_mm256_srli_epi32(top, 16), _mm256_andnot_si256(low, bottom));
    } else {
        // The rare shapes: each half as the four-pixel kernel reads it.
        const fill4::Texels lo = fill4::SurfaceTexels(tex, w, _mm256_castsi256_si128(u0), _mm256_castsi256_si128(v));
        const fill4::Texels hi = fill4::SurfaceTexels(tex, w, _mm256_extracti128_si256(u0, 1), _mm256_extracti128_si256(v, 1));
        return {_mm256_setr_m128i(lo.r, hi.r), _mm256_setr_m128i(lo.g, hi.g), _mm256_setr_m128i(lo.b, hi.b)};
    }
    const __m256i bias = _mm256_set1_epi32(int32_t(0x80008000u));
    const __m256i sl = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_xor_si256(left, bias), wv), 8);
    const __m256i sr = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_xor_si256(right, bias), wv), 8);
    const __m256i whole =
        _mm256_madd_epi16(_mm256_or_si256(_mm256_and_si256(sl, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(sr, 16)), wu);
    const __m256i red = _mm256_srli_epi32(_mm256_add_epi32(whole, _mm256_set1_epi32(1 << 23)), 19);
    const __m256i six = _mm256_set1_epi16(63), five = _mm256_set1_epi16(31);
    const __m256i green = LerpU(LerpV(_mm256_and_si256(_mm256_srli_epi16(left, 5), six), wv),
                                LerpV(_mm256_and_si256(_mm256_srli_epi16(right, 5), six), wv), wu);
    const __m256i blue = LerpU(LerpV(_mm256_and_si256(left, five), wv), LerpV(_mm256_and_si256(right, five), wv), wu);
    return {red, green, blue};
}

struct Products {
    __m256d lo, hi;
};
FILL8_INLINE Products Mul(__m256i c, __m256i l) {
    return {_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(c)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(l))),
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(c, 1)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(l, 1)))};
}
FILL8_INLINE Products Add(Products a, Products b) { return {_mm256_add_pd(a.lo, b.lo), _mm256_add_pd(a.hi, b.hi)}; }
FILL8_INLINE __m256i Clamp(Products p, double top) {
    const __m256d zero = _mm256_setzero_pd(), t = _mm256_set1_pd(top);
    return _mm256_setr_m128i(_mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(p.lo, zero), t)),
                             _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(p.hi, zero), t)));
}
FILL8_INLINE __m256 MulF(__m256i c, __m256i l) { return _mm256_mul_ps(_mm256_cvtepi32_ps(c), _mm256_cvtepi32_ps(l)); }
FILL8_INLINE __m256i ClampF(__m256 p, float top) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(p, _mm256_setzero_ps()), _mm256_set1_ps(top)));
}

}  // namespace fill8

// FillPixels4 of eight pixels: lane k of V[q] holds field q of pixel k.
template <int Kind, bool Small = false>
FILL8_INLINE __m256i FillPixels8(const TexelView& tex, const UWrap& wu, const TexelView& mtex, const UWrap& wm,
                                 const __m256i* V) {
    using namespace fill8;
    const Texels t = SurfaceTexels(tex, wu, V[0], V[1]);
    __m256i r, g, b;
    if constexpr (Kind != 2 || Small) {
        __m256 pr = MulF(t.r, V[2]), pg = MulF(t.g, V[3]), pb = MulF(t.b, V[4]);
        if constexpr (Kind == 2) {
            const Texels m = SurfaceTexels(mtex, wm, V[5], V[6]);
            pr = _mm256_add_ps(pr, MulF(m.r, V[7]));
            pg = _mm256_add_ps(pg, MulF(m.g, V[8]));
            pb = _mm256_add_ps(pb, MulF(m.b, V[9]));
        }
        r = ClampF(pr, float(Red31));
        g = ClampF(pg, float(Green63));
        b = ClampF(pb, float(Red31));
    } else {
        Products pr = Mul(t.r, V[2]), pg = Mul(t.g, V[3]), pb = Mul(t.b, V[4]);
        if constexpr (Kind == 2) {
            const Texels m = SurfaceTexels(mtex, wm, V[5], V[6]);
            pr = Add(pr, Mul(m.r, V[7]));
            pg = Add(pg, Mul(m.g, V[8]));
            pb = Add(pb, Mul(m.b, V[9]));
        }
        r = Clamp(pr, Red31);
        g = Clamp(pg, Green63);
        b = Clamp(pb, Red31);
    }
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(r, 13), 16), _mm256_slli_epi32(_mm256_srli_epi32(g, 14), 8)),
        _mm256_srli_epi32(b, 13));
}
#endif
