// The adaptive second pass: fills a grid block from its four first-pass corners where they
// agree, else works out its split points and sub-blocks, interpolating or tracing the rest,
// and writes the frame's pixels.
#include "render/rayrender_pass2.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "render/RayCalclight.h"
#include "render/RayIntersect.h"
#include "render/RenderState.h"
#include "render/raymappinglight.h"
#include "render/raypreselect.h"
#include "render/raypreselect_lights.h"
#include "render/rayrender.h"
#include "render/rayrender_fill.h"
#include "render/rayshadow.h"
#include "scene/EngineSettings.h"
#include "scene/raymath.h"

uint32_t CornerMask[4];
uint32_t CornerMirrorMask[4];
int32_t CommonObj = -1, CommonMirrorObj = -3;
uint32_t CommonMask = 0, CommonMirrorMask = 0;
bool CommonMaskDiffer = true, CommonMirrorMaskDiffer = true;
uint32_t LightMaskOr = 0;
int32_t Pass2ShadowList[MaxObjects];
int Pass2ShadowCount = 0;
int32_t MirrorShadowList[MaxObjects][MaxObjects];
int32_t MirrorShadowCount[MaxObjects];
int32_t P2UpperList[MaxObjects];
int P2UpperCount = 0;
int32_t P2LowerList[MaxObjects];
int P2LowerCount = 0;

namespace {

// The pass's band lists for the block row in hand, and the band of each block column.
int32_t P2BandList[BandCount][MaxObjects];
int32_t P2BandCount[BandCount];
uint8_t ColumnBand[MaxScreenLines];
int ColumnBandWidth = -1, ColumnBandStep = -1;
int32_t SingleObj[1];
int32_t CornerObjList[4];
int CornerObjCount = 0;

struct Pass2Frame {
    int width, height, stepX, stepY, halfX, halfY, pitch;
    // The record row and frame row lengths again, in a type that the records' and pixels' stores
    // cannot alias, so that they stay in registers across them.
    size_t rowLen, pitchLen;
    uint32_t* frame;
    uint32_t* stamp;
    float invWidth;
    bool reflection;
    bool alias6;
    bool avx2;
};
Pass2Frame P;

// Records and pixels of a block. The blocks of the last column and row (Edge) reach past the
// render area: their records there lie apart (GridRecordIndex), their pixels there are not drawn.
template <bool Edge>
inline size_t Idx(int x, int y) {
    if constexpr (Edge) return GridRecordIndex(x, y, P.width, P.height);
    return size_t(y) * P.rowLen + size_t(x);
}
template <bool Edge>
inline RayRecord& RecAt(int x, int y) { return RayRecordGrid[Idx<Edge>(x, y)]; }
template <bool Edge>
inline int RecIndex(int x, int y) { return int(Idx<Edge>(x, y)); }
template <bool Edge>
inline bool Inside(int x, int y) { return !Edge || (x < P.width && y < P.height); }

inline int32_t Light16(float sum, float fog) { return RoundInt((sum * ShadeScale + ShadeOffset) * fog); }

// Fields 0 to 3 equal: one compare of the four, where a field-by-field test would branch on
// pairs that differ in no order a predictor learns.
inline bool Agree4(const RayRecord& a, const RayRecord& b) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.f));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.f));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) == 0xFFFF;
#else
    return a.f[0] == b.f[0] && a.f[1] == b.f[1] && a.f[2] == b.f[2] && a.f[3] == b.f[3];
#endif
}
// A pair that can be interpolated: equal fields 0 to 3 and something hit.
inline bool PairUsable(const RayRecord& a, const RayRecord& b) { return (a.f[0] >= 0) & Agree4(a, b); }

// What a pixel's colour needs of its object: the texture, the u wrap of its interpolation, and
// the weights of its own and its mirror's light.
struct ObjDraw {
    TexelView tex;
    UWrap wrap;
    int32_t weight, mirror;
};

inline UWrap WrapOf(int o) {
    const int t = ObjType[o];
    if (t != OBJ_SPHERE && t != OBJ_ELLIPSOID && t != OBJ_ELLIPSOID_BOX) return {0, -1, 0};
    return {RoundInt(ObjTexAngle[o] * 20.37183272f * 65536.0f), TexTurn - 1, TexTurn / 2};
}
inline ObjDraw DrawOf(int o) { return {ViewTexture(ObjTexture[o]), WrapOf(o), ObjMirrorWeight[o], ObjMirror[o]}; }

// The same per object for the pass in hand, taken once at its start: the tables they come from
// do not change during the pass.
ObjDraw Draw[MaxObjects];

// The colour of a record's pixel; inlined where the pixels are drawn, with the clamp known.
template <bool Traced>
[[gnu::always_inline]] inline uint32_t Colour(const RayRecord& r, const ObjDraw& d, int mirror, const ObjDraw* md) {
    int32_t cr, cg, cb;
    Bilinear(d.tex, r.f[4], r.f[5], &cr, &cg, &cb);
    int64_t pr = int64_t(cr) * r.f[8], pg = int64_t(cg) * r.f[9], pb = int64_t(cb) * r.f[10];
    if (mirror == -1) {
        const int64_t w = d.weight;
        pr = (pr >> 8) * w; pg = (pg >> 8) * w; pb = (pb >> 8) * w;
    } else if (mirror >= 0) {
        const int64_t w = d.weight, k = d.mirror;
        int32_t mr, mg, mb;
        Bilinear(md->tex, r.f[6], r.f[7], &mr, &mg, &mb);
        pr = (pr >> 8) * w + ((int64_t(mr) * r.f[11]) >> 8) * k;
        pg = (pg >> 8) * w + ((int64_t(mg) * r.f[12]) >> 8) * k;
        pb = (pb >> 8) * w + ((int64_t(mb) * r.f[13]) >> 8) * k;
    }
    return Pack(pr, pg, pb, Traced);
}

// The traced pixels are fewer: one out-of-line copy serves them.
[[gnu::noinline]] uint32_t TracedColour(const RayRecord& r, int hit, int mirror) {
    return Colour<true>(r, Draw[hit], mirror, mirror >= 0 ? &Draw[mirror] : nullptr);
}

}  // namespace

#if defined(LUMENFALL_FILL8)
bool FillHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
bool FillAllowAvx2 = true;
#endif

uint32_t PixelColour(const RayRecord& r, int hit, int mirror, bool traced) {
    const ObjDraw d = DrawOf(hit), md = mirror >= 0 ? DrawOf(mirror) : d;
    return traced ? Colour<true>(r, d, mirror, &md) : Colour<false>(r, d, mirror, &md);
}

namespace {

template <bool Edge>
inline void DrawRecordPixel(int x, int y) {
    const RayHitStateRec& s = RayHitState;
    if (Inside<Edge>(x, y))
        P.frame[size_t(y) * P.pitchLen + size_t(x)] = TracedColour(RecAt<Edge>(x, y), s.HitObject, s.MirrorHitObject);
}

inline void DrawCornerPixel(int x, int y) {
    const RayRecord& r = RecAt<false>(x, y);
    P.frame[size_t(y) * P.pitchLen + size_t(x)] = TracedColour(r, r.f[0], r.f[1]);
}

template <bool Edge>
inline void DrawTracedPixel(int x, int y) {
    DrawRecordPixel<Edge>(x, y);
    RecAt<Edge>(x, y).f[0] = RayHitState.HitObject;
}

inline int32_t Avg(int32_t a, int32_t b) { return (a + b) >> 1; }

inline int32_t AvgU(const UWrap& w, int32_t a, int32_t b) { return w.Into(Avg(a, w.Near(a, b))); }

template <bool Edge>
void InterpolatePixel(int obj, int mobj, int sh, int msh, int x, int y, const RayRecord& A, const RayRecord& B) {
    RayRecord& t = RecAt<Edge>(x, y);
    t.f[0] = obj; t.f[1] = mobj; t.f[2] = sh; t.f[3] = msh;
    const ObjDraw& d = Draw[obj];
    t.f[4] = AvgU(d.wrap, A.f[4], B.f[4]); t.f[5] = Avg(A.f[5], B.f[5]);
    t.f[8] = Avg(A.f[8], B.f[8]); t.f[9] = Avg(A.f[9], B.f[9]); t.f[10] = Avg(A.f[10], B.f[10]);
    const ObjDraw* md = nullptr;
    if (mobj >= 0) {
        md = &Draw[mobj];
        t.f[6] = AvgU(md->wrap, A.f[6], B.f[6]); t.f[7] = Avg(A.f[7], B.f[7]);
        t.f[11] = Avg(A.f[11], B.f[11]); t.f[12] = Avg(A.f[12], B.f[12]); t.f[13] = Avg(A.f[13], B.f[13]);
    }
    if (Inside<Edge>(x, y)) P.frame[size_t(y) * P.pitchLen + size_t(x)] = Colour<false>(t, d, mobj, md);
}

template <bool Edge>
inline void InterpolatePair(int x, int y, const RayRecord& A, const RayRecord& B) {
    InterpolatePixel<Edge>(A.f[0], A.f[1], A.f[2], A.f[3], x, y, A, B);
}

void InterpolateMirror(int mobj, int msh, RayRecord& t, const RayRecord& A, const RayRecord& B) {
    t.f[1] = mobj; t.f[3] = msh;
    if (mobj >= 0) {
        t.f[6] = AvgU(Draw[mobj].wrap, A.f[6], B.f[6]); t.f[7] = Avg(A.f[7], B.f[7]);
        t.f[11] = Avg(A.f[11], B.f[11]); t.f[12] = Avg(A.f[12], B.f[12]); t.f[13] = Avg(A.f[13], B.f[13]);
    }
}

// a + b as the running values step: wrapping.
inline int32_t Wrapped(int32_t a, uint32_t b) { return int32_t(uint32_t(a) + b); }

#if defined(__SSE2__)
namespace fillsetup {

// Fields 4 to 7, 8 to 11 and 12 to 15 of a corner, the light weighted as the fill's kind needs.
struct Corner {
    __m128i g[3];
};
template <int Kind>
[[gnu::always_inline]] inline Corner Load(const RayRecord& c, int32_t w, int32_t k) {
    Corner r;
    r.g[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.f + 4));
    if constexpr (Kind == 0) {
        r.g[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.f + 8));
        r.g[2] = _mm_setzero_si128();
    } else {
        auto weigh = [](int32_t a, int32_t by) { return int32_t((int64_t(a) * by) >> 8); };
        const int32_t m11 = Kind == 2 ? weigh(c.f[11], k) : c.f[11];
        r.g[1] = _mm_setr_epi32(weigh(c.f[8], w), weigh(c.f[9], w), weigh(c.f[10], w), m11);
        r.g[2] = Kind == 2 ? _mm_setr_epi32(weigh(c.f[12], k), weigh(c.f[13], k), 0, 0) : _mm_setzero_si128();
    }
    return r;
}

// UWrap::Near per lane: u of the object in lane 0, of the mirrored object in lane 2, v as it is.
inline __m128i Near(__m128i ref, __m128i u, __m128i half, __m128i mask) {
    return _mm_add_epi32(ref, _mm_sub_epi32(_mm_and_si128(_mm_add_epi32(_mm_sub_epi32(u, ref), half), mask), half));
}

inline void Transpose(__m128i a, __m128i b, __m128i c, __m128i d, __m128i* out) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
    const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
    out[0] = _mm_unpacklo_epi64(t0, t1);
    out[1] = _mm_unpackhi_epi64(t0, t1);
    out[2] = _mm_unpacklo_epi64(t2, t3);
    out[3] = _mm_unpackhi_epi64(t2, t3);
}

// Four pixels' fields, a vector of fields per pixel, into the kernel's vector per field.
template <int Kind>
[[gnu::always_inline]] inline void ToLanes(const Corner (&px)[4], __m128i* V) {
    __m128i o[4];
    Transpose(px[0].g[0], px[1].g[0], px[2].g[0], px[3].g[0], o);
    V[0] = o[0];
    V[1] = o[1];
    if constexpr (Kind == 2) {
        V[5] = o[2];
        V[6] = o[3];
    }
    Transpose(px[0].g[1], px[1].g[1], px[2].g[1], px[3].g[1], o);
    V[2] = o[0];
    V[3] = o[1];
    V[4] = o[2];
    if constexpr (Kind == 2) {
        V[7] = o[3];
        Transpose(px[0].g[2], px[1].g[2], px[2].g[2], px[3].g[2], o);
        V[8] = o[0];
        V[9] = o[1];
    }
}

}  // namespace fillsetup
#endif

#if defined(LUMENFALL_FILL8)
// Four rows of a fill n columns wide (a multiple of 4) from their starts V and steps per column
// (lane k: row k), eight pixels at a time: the low lanes one column, the high lanes the next.
template <int Kind>
__attribute__((target("avx2"))) void Columns8(bool small, const TexelView& tex, const UWrap& wu, const TexelView& mtex,
                                              const UWrap& wm, const __m128i* V4, const __m128i* step4, int n,
                                              uint32_t* row, size_t p) {
    constexpr int Q = Kind == 2 ? 10 : 5;
    __m256i V[Q], step[Q];
    for (int q = 0; q < Q; ++q) {
        V[q] = _mm256_setr_m128i(V4[q], _mm_add_epi32(V4[q], step4[q]));
        const __m256i s = _mm256_setr_m128i(step4[q], step4[q]);
        step[q] = _mm256_add_epi32(s, s);
    }
    for (int i = 0; i < n; i += 4) {
        __m256i c[2];
        for (__m256i& out : c) {
            out = small ? FillPixels8<Kind, true>(tex, wu, mtex, wm, V) : FillPixels8<Kind, false>(tex, wu, mtex, wm, V);
#pragma GCC unroll 10
            for (int q = 0; q < Q; ++q) V[q] = _mm256_add_epi32(V[q], step[q]);
        }
        // Columns 0 and 1 (c[0]), and 2 and 3 (c[1]), of four rows each, into four rows of four.
        const __m256i top = _mm256_unpacklo_epi32(c[0], c[1]), low = _mm256_unpackhi_epi32(c[0], c[1]);
        // Per half: top holds rows 0 and 1 of columns (0, 2) or (1, 3), low rows 2 and 3.
        const __m128i t0 = _mm256_castsi256_si128(top), t1 = _mm256_extracti128_si256(top, 1);
        const __m128i l0 = _mm256_castsi256_si128(low), l1 = _mm256_extracti128_si256(low, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_unpacklo_epi32(t0, t1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + p + i), _mm_unpackhi_epi32(t0, t1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * p + i), _mm_unpacklo_epi32(l0, l1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * p + i), _mm_unpackhi_epi32(l0, l1));
    }
}
#endif

// Mirror kind of a fill: 0 none (-2), 1 missed (-1), 2 an object seen in the mirror.
template <int Kind>
void Fill(uint32_t* row, size_t pitch, int n, int m, int shiftN, int shiftM, const RayRecord& c0, const RayRecord& c1,
          const RayRecord& c2, const RayRecord& c3) {
    const int h = c0.f[0];
    const ObjDraw& dh = Draw[h];
    const TexelView tex = dh.tex;
    const int mo = c0.f[1];
    const ObjDraw& dm = Draw[Kind == 2 ? mo : h];
    const TexelView mtex = Kind == 2 ? dm.tex : TexelView{&NoTexturePixel, 0, 0, 0};
    constexpr int Q = Kind == 2 ? 10 : 5;
    static constexpr int fields[10] = {4, 5, 8, 9, 10, 6, 7, 11, 12, 13};
    int32_t L[Q], R[Q], dL[Q], dR[Q];
    const int32_t w = dh.weight, k = dh.mirror;
    const UWrap wu = dh.wrap, wm = Kind == 2 ? dm.wrap : UWrap{0, -1, 0};
#if defined(__SSE2__)
    // The usual shapes: the running values of all fields at once, a vector of fields per corner
    // and row, turned into the kernel's vector per field: the same sums as the fields one by one
    // below.
    if ((n % 4 == 0 && m % 4 == 0) || (n == 2 && m == 2)) {
        using namespace fillsetup;
        constexpr int G = Kind == 2 ? 3 : 2;
        const Corner A = Load<Kind>(c0, w, k);
        Corner B = Load<Kind>(c1, w, k), C = Load<Kind>(c2, w, k), D = Load<Kind>(c3, w, k);
        const __m128i half = _mm_setr_epi32(wu.half, 0, wm.half, 0), mask = _mm_setr_epi32(wu.mask, -1, wm.mask, -1);
        B.g[0] = Near(A.g[0], B.g[0], half, mask);
        C.g[0] = Near(A.g[0], C.g[0], half, mask);
        D.g[0] = Near(A.g[0], D.g[0], half, mask);
        const __m128i sn = _mm_cvtsi32_si128(shiftN), sm = _mm_cvtsi32_si128(shiftM);
        Corner dLv, dRv;
        for (int g = 0; g < G; ++g) {
            dLv.g[g] = _mm_sra_epi32(_mm_sub_epi32(C.g[g], A.g[g]), sm);
            dRv.g[g] = _mm_sra_epi32(_mm_sub_epi32(D.g[g], B.g[g]), sm);
        }
        // For Kind 2, whether all the block's lights allow the kernel's float products: a row's
        // values run from its left to its right end and the ends from the top to the bottom
        // corners, each step rounded down, so none falls more than n + m below the smallest
        // corner's (where the steps span the block, up to 16 by 16).
        bool small = false;
        if constexpr (Kind == 2) {
            small = shiftN >= 0 && shiftN <= 4 && shiftM >= 0 && shiftM <= 4 && n <= 1 << shiftN && m <= 1 << shiftM;
            const __m128i top = _mm_set1_epi32(MirrorFloatLight - 64), bottom = _mm_set1_epi32(-(MirrorFloatLight - 64));
            __m128i out = _mm_setzero_si128();
            const Corner* corners[4] = {&A, &B, &C, &D};
            for (const Corner* c : corners)
                for (int g = 1; g < 3; ++g)
                    out = _mm_or_si128(out, _mm_or_si128(_mm_cmpgt_epi32(c->g[g], top), _mm_cmplt_epi32(c->g[g], bottom)));
            // The second vector's lanes 2 and 3 are not lights (zero).
            small = small && _mm_movemask_ps(_mm_castsi128_ps(out)) == 0;
        }
        auto kernel = [&](const __m128i* V) __attribute__((always_inline)) {
            return small ? FillPixels4<Kind, true>(tex, wu, mtex, wm, V) : FillPixels4<Kind, false>(tex, wu, mtex, wm, V);
        };
        const size_t p = pitch;
        if (n == 2 && m == 2) {
            // Pixels top left, top right, bottom left, bottom right.
            Corner px[4];
            for (int g = 0; g < G; ++g) {
                const __m128i l1 = _mm_add_epi32(A.g[g], dLv.g[g]), r1 = _mm_add_epi32(B.g[g], dRv.g[g]);
                px[0].g[g] = A.g[g];
                px[1].g[g] = _mm_add_epi32(A.g[g], _mm_sra_epi32(_mm_sub_epi32(B.g[g], A.g[g]), sn));
                px[2].g[g] = l1;
                px[3].g[g] = _mm_add_epi32(l1, _mm_sra_epi32(_mm_sub_epi32(r1, l1), sn));
            }
            __m128i V[Q];
            ToLanes<Kind>(px, V);
            const __m128i out = kernel(V);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row), out);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + p), _mm_unpackhi_epi64(out, out));
            return;
        }
        // Lane k runs down row j + k: its start and step are those of that row.
        Corner Lv = A, Rv = B;
        for (int j = 0; j < m; j += 4, row += 4 * p) {
            Corner lr[4], st[4];
            for (int g = 0; g < G; ++g) {
                __m128i l = Lv.g[g], r = Rv.g[g];
                for (int jj = 0; jj < 4; ++jj) {
                    lr[jj].g[g] = l;
                    st[jj].g[g] = _mm_sra_epi32(_mm_sub_epi32(r, l), sn);
                    l = _mm_add_epi32(l, dLv.g[g]);
                    r = _mm_add_epi32(r, dRv.g[g]);
                }
                Lv.g[g] = l;
                Rv.g[g] = r;
            }
            __m128i V[Q], step[Q];
            ToLanes<Kind>(lr, V);
            ToLanes<Kind>(st, step);
#if defined(LUMENFALL_FILL8)
            if (P.avx2) {
                Columns8<Kind>(small, tex, wu, mtex, wm, V, step, n, row, p);
                continue;
            }
#endif
            for (int i = 0; i < n; i += 4) {
                __m128i col[4];
                for (int ci = 0; ci < 4; ++ci) {
                    col[ci] = kernel(V);
#pragma GCC unroll 10
                    for (int q = 0; q < Q; ++q) V[q] = _mm_add_epi32(V[q], step[q]);
                }
                // Four columns of four rows into four rows.
                const __m128i top01 = _mm_unpacklo_epi32(col[0], col[1]), top23 = _mm_unpacklo_epi32(col[2], col[3]);
                const __m128i low01 = _mm_unpackhi_epi32(col[0], col[1]), low23 = _mm_unpackhi_epi32(col[2], col[3]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_unpacklo_epi64(top01, top23));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + p + i), _mm_unpackhi_epi64(top01, top23));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * p + i), _mm_unpacklo_epi64(low01, low23));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * p + i), _mm_unpackhi_epi64(low01, low23));
            }
        }
        return;
    }
#endif
#pragma GCC unroll 10
    for (int q = 0; q < Q; ++q) {
        const int f = fields[q];
        int32_t a = c0.f[f], b = c1.f[f], c = c2.f[f], d = c3.f[f];
        if (q == 0 || q == 5) {
            const UWrap& uw = q == 0 ? wu : wm;
            b = uw.Near(a, b); c = uw.Near(a, c); d = uw.Near(a, d);
        } else if (Kind != 0 && q >= 2 && q < 5) {
            a = int32_t((int64_t(a) * w) >> 8); b = int32_t((int64_t(b) * w) >> 8);
            c = int32_t((int64_t(c) * w) >> 8); d = int32_t((int64_t(d) * w) >> 8);
        } else if (Kind == 2 && q >= 7) {
            a = int32_t((int64_t(a) * k) >> 8); b = int32_t((int64_t(b) * k) >> 8);
            c = int32_t((int64_t(c) * k) >> 8); d = int32_t((int64_t(d) * k) >> 8);
        }
        L[q] = a; R[q] = b;
        dL[q] = (c - a) >> shiftM;
        dR[q] = (d - b) >> shiftM;
    }
    int j = 0;
#if defined(__SSE2__)
    // Other sub-blocks of two columns: their rows in pairs.
    if (n == 2) {
        for (; j + 1 < m; j += 2, row += 2 * pitch) {
            __m128i V[Q];
#pragma GCC unroll 10
            for (int q = 0; q < Q; ++q) {
                const int32_t l1 = L[q] + dL[q], r1 = R[q] + dR[q];
                V[q] = _mm_setr_epi32(L[q], Wrapped(L[q], (R[q] - L[q]) >> shiftN), l1, Wrapped(l1, (r1 - l1) >> shiftN));
                L[q] = l1 + dL[q];
                R[q] = r1 + dR[q];
            }
            const __m128i px = FillPixels4<Kind>(tex, wu, mtex, wm, V);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row), px);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + pitch), _mm_unpackhi_epi64(px, px));
        }
    }
#endif
    for (; j < m; ++j, row += pitch) {
        int32_t V[FillFields], dV[FillFields];
        for (int q = 0; q < Q; ++q) {
            V[q] = L[q];
            dV[q] = (R[q] - L[q]) >> shiftN;
        }
        for (int i = 0; i < n; ++i) {
            row[i] = FillPixel<Kind>(tex, wu, mtex, wm, V);
            for (int q = 0; q < Q; ++q) V[q] += dV[q];
        }
        for (int q = 0; q < Q; ++q) {
            L[q] += dL[q];
            R[q] += dR[q];
        }
    }
}

void FillInto(uint32_t* row, size_t pitch, int n, int m, int sn, int sm, const RayRecord& c0, const RayRecord& c1,
              const RayRecord& c2, const RayRecord& c3) {
    const int mo = c0.f[1];
    if (mo == -2) Fill<0>(row, pitch, n, m, sn, sm, c0, c1, c2, c3);
    else if (mo == -1) Fill<1>(row, pitch, n, m, sn, sm, c0, c1, c2, c3);
    else Fill<2>(row, pitch, n, m, sn, sm, c0, c1, c2, c3);
}

template <bool Edge>
void FillBy(int x, int y, bool sub, const RayRecord& c0, const RayRecord& c1, const RayRecord& c2, const RayRecord& c3) {
    const int n = sub ? P.halfX : P.stepX, m = sub ? P.halfY : P.stepY;
    const int sn = sub ? HalfShiftX : GridShiftX, sm = sub ? HalfShiftY : GridShiftY;
    uint32_t* row = P.frame + size_t(y) * P.pitchLen + size_t(x);
    const int cols = P.width - x < n ? P.width - x : n, rows = P.height - y < m ? P.height - y : m;
    if (!Edge || (cols == n && rows == m)) {
        FillInto(row, P.pitchLen, n, m, sn, sm, c0, c1, c2, c3);
        return;
    }
    // A fill that reaches past the render area: drawn whole aside, its part inside copied.
    alignas(16) uint32_t tile[GridEdgePad * GridEdgePad];
    FillInto(tile, GridEdgePad, n, m, sn, sm, c0, c1, c2, c3);
    for (int j = 0; j < rows; ++j) std::memcpy(row + size_t(j) * P.pitchLen, tile + j * GridEdgePad, size_t(cols) * 4);
}

}  // namespace

namespace {

// SetCommonValues, inlined into the pass's blocks.
[[gnu::always_inline]] inline bool CommonValues(const RayRecord& a, const RayRecord& b, const RayRecord& c, const RayRecord& d) {
#if defined(__SSE2__)
    // Fields 0 to 3 of the four corners side by side: which agree with the first corner's, and
    // fields 2 and 3 per corner.
    const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.f));
    const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.f));
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.f));
    const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.f));
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(A, B), _mm_and_si128(_mm_cmpeq_epi32(A, C), _mm_cmpeq_epi32(A, D)));
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(same));
    const __m128i ab = _mm_unpackhi_epi32(A, B), cd = _mm_unpackhi_epi32(C, D);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(CornerMask), _mm_unpacklo_epi64(ab, cd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(CornerMirrorMask), _mm_unpackhi_epi64(ab, cd));
    const bool sameObj = bits & 1, sameMirror = bits & 2;
    CommonMaskDiffer = !(bits & 4);
    CommonMirrorMaskDiffer = !(bits & 8);
    CommonObj = sameObj && a.f[0] >= 0 ? a.f[0] : -1;
    CommonMirrorObj = sameMirror && a.f[1] >= 0 ? a.f[1] : -3;
    CommonMask = CommonMaskDiffer ? 0 : uint32_t(a.f[2]);
    CommonMirrorMask = CommonMirrorMaskDiffer ? 0 : uint32_t(a.f[3]);
    return bits == 15;
#else
    const RayRecord* r[4] = {&a, &b, &c, &d};
    bool sameObj = true, sameMirror = true;
    CommonMaskDiffer = false;
    CommonMirrorMaskDiffer = false;
    for (int i = 0; i < 4; ++i) {
        CornerMask[i] = uint32_t(r[i]->f[2]);
        CornerMirrorMask[i] = uint32_t(r[i]->f[3]);
        sameObj = sameObj && r[i]->f[0] == a.f[0];
        sameMirror = sameMirror && r[i]->f[1] == a.f[1];
        CommonMaskDiffer = CommonMaskDiffer || r[i]->f[2] != a.f[2];
        CommonMirrorMaskDiffer = CommonMirrorMaskDiffer || r[i]->f[3] != a.f[3];
    }
    CommonObj = sameObj && a.f[0] >= 0 ? a.f[0] : -1;
    CommonMirrorObj = sameMirror && a.f[1] >= 0 ? a.f[1] : -3;
    CommonMask = CommonMaskDiffer ? 0 : uint32_t(a.f[2]);
    CommonMirrorMask = CommonMirrorMaskDiffer ? 0 : uint32_t(a.f[3]);
    return sameObj && sameMirror && !CommonMaskDiffer && !CommonMirrorMaskDiffer;
#endif
}

}  // namespace

bool SetCommonValues(const RayRecord& a, const RayRecord& b, const RayRecord& c, const RayRecord& d) {
    return CommonValues(a, b, c, d);
}

namespace {

inline void SetEyeList(int column) {
    RayHitStateRec& s = RayHitState;
    if (CommonObj >= 0) {
        SingleObj[0] = CommonObj;
        s.TraceList = SingleObj;
        s.TraceCount = 1;
    } else {
        const int b = ColumnBand[column < MaxScreenLines ? column : MaxScreenLines - 1];
        s.TraceList = P2BandList[b];
        s.TraceCount = P2BandCount[b];
    }
}

int32_t MirrorSingle[1];

// The texels a traced hit reads after its light work (the mirror map's, before the secondary
// ray, and the surface's, for the pixel's colour), asked for as soon as its texture position is
// known, so that the light work hides the misses.
inline void PrefetchHitTexels(int hit, const RayRecord& r) {
    if (ObjMirror[hit] > 0 && P.reflection) PrefetchTexel(ObjActTexture[hit][ACT_MIRROR], r.f[4] >> 16, r.f[5] >> 16);
    Draw[hit].tex.Prefetch(r.f[4], r.f[5]);
}

// The secondary ray of the current hit: a shortcut from an agreeing corner pair, or a traced ray
// over the narrowest list the corners allow. Writes fields 1, 3, 6, 7, 11 to 13 of the record.
void SecondaryRay(int bx, int by, const RayRecord* shortA, const RayRecord* shortB, const RayRecord* pairA,
                  const RayRecord* pairB, bool cornerList) {
    RayHitStateRec& s = RayHitState;
    const int hit = s.HitObject;
    RayRecord& rec = RayRecordGrid[s.CurRecord];
    s.MirrorHitObject = -2;
    if (!(ObjMirror[hit] > 0 && P.reflection &&
          TexelAt(ObjActTexture[hit][ACT_MIRROR], rec.f[4] >> 16, rec.f[5] >> 16) != 0))
        return;
    if (shortA && shortA->f[1] == shortB->f[1] && shortA->f[3] == shortB->f[3]) {
        InterpolateMirror(shortA->f[1], shortA->f[3], rec, *shortA, *shortB);
        s.MirrorHitObject = shortA->f[1];
        const size_t idx = size_t(shortA - RayRecordGrid);
        s.NearestDist2 = HitDistGrid ? HitDistGrid[idx * 2 + 1] : 0.0f;
        return;
    }
    StartSecondaryRay(hit);
    const float rest = ViewRange - std::sqrt(s.PrimaryDist2);
    s.NearestDist2 = rest * rest;
    if (CommonMirrorObj >= 0) {
        MirrorSingle[0] = CommonMirrorObj;
        s.MirrorList = MirrorSingle;
        s.MirrorCount = 1;
    } else if (pairA && pairA->f[1] == pairB->f[1] && pairA->f[1] >= 0) {
        MirrorSingle[0] = pairA->f[1];
        s.MirrorList = MirrorSingle;
        s.MirrorCount = 1;
    } else if (cornerList) {
        s.MirrorList = CornerObjList;
        s.MirrorCount = CornerObjCount;
    } else {
        s.MirrorList = MirrorObjList[hit];
        s.MirrorCount = MirrorObjCount[hit];
    }
    RayTraceMirrPass2(bx, by);
    const int m = s.MirrorHitObject;
    rec.f[1] = m;
    if (m >= 0) {
        CalcMirrTextureCoords(6, m);
        Draw[m].tex.Prefetch(rec.f[6], rec.f[7]);
        RayCalcLightMirrPass2();
        const float path = std::sqrt(s.PrimaryDist2) + std::sqrt(s.NearestDist2);
        const float fog = FogBase - path * path * FogPerDist2;
        rec.f[11] = Light16(s.LightSumR, fog);
        rec.f[12] = Light16(s.LightSumG, fog);
        rec.f[13] = Light16(s.LightSumB, fog);
    }
}

inline void SetPixelDir(int line, float c) {
    RayHitStateRec& s = RayHitState;
    s.PixelDir[0] = LineStartX[line] + LineSpanX[line] * c;
    s.PixelDir[1] = LineStartY[line] + LineSpanY[line] * c;
    s.PixelDir[2] = LineStartZ[line] + LineSpanZ[line] * c;
    const double l2 = double(s.PixelDir[0]) * s.PixelDir[0] + double(s.PixelDir[1]) * s.PixelDir[1] +
                      double(s.PixelDir[2]) * s.PixelDir[2];
    s.PixelDirNorm = l2 > 0 ? float(1.0 / std::sqrt(l2)) : 0.0f;
}

// The pixels of a split sub-block beyond its corner and three inner pixels (steps above 4), each
// traced with every light tested and the corners' mirrored objects as its secondary list.
template <bool Edge>
[[gnu::noinline]] void TraceRest(int bx, int by, int x0, int y0) {
    RayHitStateRec& s = RayHitState;
    for (int j = 0; j < P.halfY; ++j)
        for (int i = 0; i < P.halfX; ++i) {
            if (i < 2 && j < 2) continue;
            const int px = x0 + i, py = y0 + j;
            if (!Inside<Edge>(px, py)) continue;
            RayRecord& r = RecAt<Edge>(px, py);
            r.f[0] = -2;
            SetPixelDir(py, ColumnScale[px]);
            s.CurRecord = RecIndex<Edge>(px, py);
            RayTracePass2(px);
            const int hit = s.HitObject;
            if (hit < 0) continue;
            CalcTextureCoords(4, hit);
            PrefetchHitTexels(hit, r);
            CalcShadingVectors(hit, 4);
            RayCalcLightPass2Inner(0);
            const float fog = FogBase - s.NearestDist2 * FogPerDist2;
            r.f[8] = Light16(s.LightSumR, fog);
            r.f[9] = Light16(s.LightSumG, fog);
            r.f[10] = Light16(s.LightSumB, fog);
            s.MirrorHitObject = -2;
            SecondaryRay(bx, by, nullptr, nullptr, nullptr, nullptr, true);
            DrawTracedPixel<Edge>(px, py);
        }
}

template <bool Edge>
void Block(int x, int y) {
    RayHitStateRec& s = RayHitState;
    const int sx = P.stepX, sy = P.stepY, hx = P.halfX, hy = P.halfY;
    RayRecord& C0 = RecAt<Edge>(x, y);
    RayRecord& C1 = RecAt<Edge>(x + sx, y);
    RayRecord& C2 = RecAt<Edge>(x, y + sy);
    RayRecord& C3 = RecAt<Edge>(x + sx, y + sy);
    // The one corner that the next block does not share with this one, asked for early, with
    // its reflected ray's distance (for the secondary ray's shortcuts); and the texels of the
    // corners the next block shares with this one (where its drawn corner and its fill start),
    // of the object and of the object seen in its mirror.
    if (x + 2 * sx < P.width) {
        __builtin_prefetch(&C3 + sx, 0, 3);
        if (HitDistGrid) __builtin_prefetch(HitDistGrid + (size_t(&C3 - RayRecordGrid) + size_t(sx)) * 2, 0, 3);
    }
    for (const RayRecord* c : {&C1, &C3}) {
        if (c->f[0] >= 0) Draw[c->f[0]].tex.Prefetch(c->f[4], c->f[5]);
        if (c->f[1] >= 0) Draw[c->f[1]].tex.Prefetch(c->f[6], c->f[7]);
    }
    if (CommonValues(C0, C1, C2, C3)) {
        if (C0.f[0] != -2) FillBy<Edge>(x, y, false, C0, C1, C2, C3);
        return;
    }
    // The rows between the corners are written below, the inner ones last touched a frame ago:
    // all their lines asked for at once rather than one miss after another.
    if (!Edge) {
        const RayRecord* r = &RecAt<Edge>(x, y + 1);
        for (int j = 1; j < sy; ++j, r += P.rowLen)
#pragma GCC unroll 5
            for (int i = 0; i <= sx; ++i) __builtin_prefetch(r + i, 1, 3);
    }
    if (C0.f[0] >= 0) DrawCornerPixel(x, y);
    // Split points: 0 top, 1 left, 2 centre, 3 right, 4 bottom.
    const int spx[5] = {x + hx, x, x + hx, x + sx, x + hx};
    const int spy[5] = {y, y + hy, y + hy, y + hy, y + sy};
    int bits = 0;
    {
        RayRecord& top = RecAt<Edge>(spx[0], spy[0]);
        if (PairUsable(C0, C1)) {
            bits |= 1;
            if (top.f[0] == -2) InterpolatePair<Edge>(spx[0], spy[0], C0, C1);
        }
        RayRecord& left = RecAt<Edge>(spx[1], spy[1]);
        if (PairUsable(C0, C2)) {
            bits |= 2;
            if (left.f[0] == -2) InterpolatePair<Edge>(spx[1], spy[1], C0, C2);
        }
        if (PairUsable(C2, C3)) {
            bits |= 4;
            InterpolatePair<Edge>(spx[4], spy[4], C2, C3);
        }
        if (PairUsable(C1, C3)) {
            bits |= 8;
            InterpolatePair<Edge>(spx[3], spy[3], C1, C3);
        }
        if (PairUsable(C0, C3)) {
            bits |= 16;
            InterpolatePair<Edge>(spx[2], spy[2], C0, C3);
        } else if (PairUsable(C1, C2)) {
            bits |= 16;
            InterpolatePair<Edge>(spx[2], spy[2], C1, C2);
        }
    }
    LightMaskOr = uint32_t(C0.f[14] | C1.f[14] | C2.f[14] | C3.f[14]);
    if (bits != 31) {
        SetEyeList(x);
        const RayRecord* pa[5] = {&C0, &C0, &C0, &C1, &C2};
        const RayRecord* pb[5] = {&C1, &C2, &C3, &C3, &C3};
        for (int k = 0; k < 5; ++k) {
            RayRecord& r = RecAt<Edge>(spx[k], spy[k]);
            if (r.f[0] != -2) continue;
            SetPixelDir(spy[k], ColumnScale[spx[k]]);
            r.f[2] = 0;
            r.f[3] = 0;
            s.CurRecord = RecIndex<Edge>(spx[k], spy[k]);
            RayTracePass2(Edge && spx[k] >= P.width ? P.width - 1 : spx[k]);
            s.PrimaryDist2 = s.NearestDist2;
            const int hit = s.HitObject;
            if (hit >= 0) {
                CalcTextureCoords(4, hit);
                PrefetchHitTexels(hit, r);
                RayCalcLightPass2(k);
                const float fog = FogBase - s.NearestDist2 * FogPerDist2;
                r.f[8] = Light16(s.LightSumR, fog);
                r.f[9] = Light16(s.LightSumG, fog);
                r.f[10] = Light16(s.LightSumB, fog);
                const RayRecord* sa = k == 3 ? &C1 : k == 4 ? &C2 : nullptr;
                const RayRecord* pA = pa[k];
                const RayRecord* pB = pb[k];
                if (k == 2 && !(C0.f[1] == C3.f[1] && C0.f[1] >= 0)) { pA = &C1; pB = &C2; }
                SecondaryRay(x, y, sa, sa ? &C3 : nullptr, pA, pB, false);
                DrawRecordPixel<Edge>(spx[k], spy[k]);
            }
            r.f[0] = hit;
            r.f[1] = s.MirrorHitObject;
        }
    }
    // Sub-blocks.
    for (int oy = 0; oy < sy; oy += hy)
        for (int ox = 0; ox < sx; ox += hx) {
            const int x0 = x + ox, y0 = y + oy;
            if (Edge && (x0 >= P.width || y0 >= P.height)) continue;
            RayRecord& S0 = RecAt<Edge>(x0, y0);
            RayRecord& S1 = RecAt<Edge>(x0 + hx, y0);
            RayRecord& S2 = RecAt<Edge>(x0, y0 + hy);
            RayRecord& S3 = RecAt<Edge>(x0 + hx, y0 + hy);
            if (CommonValues(S0, S1, S2, S3)) {
                if (S0.f[0] != -2) FillBy<Edge>(x0, y0, true, S0, S1, S2, S3);
                continue;
            }
            // Stamped for alias 6 and for the readers of the records (alias 7, the effects that
            // draw by object), which tell by it the sub-blocks whose every record this frame wrote.
            if (P.stamp) {
                const int x16 = x0 & ~15;
                const uint32_t mark = uint32_t(AAStamp) << 15;
                // The whole sub-block: 2 x 2 at step 4, larger at the coarser steps.
                for (int j = 0; j < hy; ++j) {
                    if (!Inside<Edge>(x16, y0 + j)) continue;
                    uint32_t& e = P.stamp[size_t(y0 + j) * P.pitchLen + size_t(x16)];
                    e = (e & 0x7FFFu) | mark;
                }
                for (int j = 0; j < hy; ++j)
                    for (int i = 0; i < hx; ++i) {
                        if (!Inside<Edge>(x0 + i, y0 + j)) continue;
                        uint32_t& e = P.stamp[size_t(y0 + j) * P.pitchLen + size_t(x0 + i)];
                        e = (e & ~0x7FFFu) | uint32_t(AAStamp);
                    }
            }
            // Inner pixels 1 (right), 2 (below), 3 (diagonal).
            const int ix[4] = {x0, x0 + 1, x0, x0 + 1};
            const int iy[4] = {y0, y0, y0 + 1, y0 + 1};
            int done = 0;
            if (PairUsable(S0, S1)) { InterpolatePair<Edge>(ix[1], iy[1], S0, S1); ++done; }
            else RecAt<Edge>(ix[1], iy[1]).f[0] = -2;
            if (PairUsable(S0, S2)) { InterpolatePair<Edge>(ix[2], iy[2], S0, S2); ++done; }
            else RecAt<Edge>(ix[2], iy[2]).f[0] = -2;
            const bool diag12 = Agree4(S1, S2);
            if (diag12 ? PairUsable(S1, S2) : PairUsable(S0, S3)) {
                InterpolatePair<Edge>(ix[3], iy[3], diag12 ? S1 : S0, diag12 ? S2 : S3);
                ++done;
            } else {
                RecAt<Edge>(ix[3], iy[3]).f[0] = -2;
            }
            // At steps above 4 a sub-block holds more pixels than the three inner ones: those
            // are traced one by one, so that a split sub-block leaves no pixel out.
            const bool large = hx > 2 || hy > 2;
            if (done == 3 && !large) continue;
            SetEyeList(x);
            CornerObjCount = 0;
            const RayRecord* sc[4] = {&S0, &S1, &S2, &S3};
            for (int i = 0; i < 4; ++i) {
                const int m = sc[i]->f[1];
                if (m < 0) continue;
                bool seen = false;
                for (int j = 0; j < CornerObjCount; ++j)
                    if (CornerObjList[j] == m) seen = true;
                if (!seen) CornerObjList[CornerObjCount++] = m;
            }
            const RayRecord* pairA[4] = {nullptr, &S0, &S0, diag12 ? &S1 : &S0};
            const RayRecord* pairB[4] = {nullptr, &S1, &S2, diag12 ? &S2 : &S3};
            const float c0 = ColumnScale[x0];
            for (int p = 0; p < 4; ++p) {
                // Pixels past the render area are no block's corner: nothing needs them.
                if (!Inside<Edge>(ix[p], iy[p])) continue;
                RayRecord& r = RecAt<Edge>(ix[p], iy[p]);
                if (r.f[0] != -2) continue;
                SetPixelDir(iy[p], (p & 1) ? c0 + P.invWidth : c0);
                s.CurRecord = RecIndex<Edge>(ix[p], iy[p]);
                RayTracePass2(ix[p]);
                const int hit = s.HitObject;
                if (hit < 0) continue;
                CalcTextureCoords(4, hit);
                PrefetchHitTexels(hit, r);
                CalcShadingVectors(hit, 4);
                RayCalcLightPass2Inner(p);
                const float fog = FogBase - s.NearestDist2 * FogPerDist2;
                r.f[8] = Light16(s.LightSumR, fog);
                r.f[9] = Light16(s.LightSumG, fog);
                r.f[10] = Light16(s.LightSumB, fog);
                s.MirrorHitObject = -2;
                SecondaryRay(x, y, pairA[p], pairB[p], pairA[p], pairB[p], true);
                DrawTracedPixel<Edge>(ix[p], iy[p]);
            }
            if (large) TraceRest<Edge>(x, y, x0, y0);
        }
}

void RebuildMirrorLists() {
    for (int v = 0; v < VisibleObjCount; ++v) {
        const int m = VisibleObjList[v];
        if (ObjMirror[m] == 0) continue;
        int n = 0, ns = 0;
        uint8_t* flags = MirrorObjFlags[m];
        for (int g = 0; g < GlobalObjCount; ++g) {
            const int o = GlobalObjList[g];
            const uint8_t f = flags[o];
            if (f & 1) MirrorObjList[m][n++] = o;
            if (f & 2) MirrorShadowList[m][ns++] = o;
            flags[o] = 0;
        }
        MirrorObjCount[m] = n;
        MirrorShadowCount[m] = ns;
    }
}

void BuildRowLists(int y) {
    const int half = P.height / 2;
    const int32_t* list = y < half ? P2UpperList : P2LowerList;
    const int n = y < half ? P2UpperCount : P2LowerCount;
    int cnt[BandCount] = {};
    const int y1 = y + P.stepY;
    for (int k = 0; k < n; ++k) {
        const int o = list[k];
        if (ObjLineRange[o][0] > y1 || ObjLineRange[o][1] < y) continue;
        unsigned mask = unsigned(ObjBandMask[o]) & 0xFFFFu;
        while (mask) {
            const int b = __builtin_ctz(mask);
            mask &= mask - 1;
            P2BandList[b][cnt[b]++] = o;
        }
    }
    std::memcpy(P2BandCount, cnt, sizeof cnt);
    Pass2ShadowCount = 0;
    ShadowRowListChanged();
    if (!ShaGridLineTable) return;
    const uint8_t* up = ShaGridLineTable + size_t(y) * 4000u;
    const uint8_t* dn = ShaGridLineTable + size_t(y1) * 4000u;
    for (int k = 0; k < ShadowCasterCount; ++k) {
        const int o = ShadowCasterList[k];
        if (up[o] | dn[o]) Pass2ShadowList[Pass2ShadowCount++] = o;
    }
}

}  // namespace

void DrawGridSamples(int width, int height, int step, int pitch, uint32_t* frame) {
    if (!RayRecordGrid || !frame || width <= 0 || height <= 0 || step < 1) return;
    const int objects = ObjCount < MaxObjects ? ObjCount : MaxObjects;
    for (int o = 0; o < objects; ++o) Draw[o] = DrawOf(o);
    for (int y = 0; y < height; ++y) {
        const RayRecord* row = RayRecordGrid + size_t(y - y % step) * size_t(width);
        uint32_t* out = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const RayRecord& r = row[x - x % step];
            if (r.f[0] >= 0) out[x] = TracedColour(r, r.f[0], r.f[1]);
        }
    }
}

void RenderingPass2(int width, int height, int stepX, int stepY, int pitch, uint32_t* frame, float invWidth) {
    if (!RayRecordGrid || !frame || width <= 0 || height <= 0 || stepX < 2 || stepY < 2) return;
    if (height > MaxScreenLines) height = MaxScreenLines;
    if (width > MaxScreenLines) width = MaxScreenLines;
    P.width = width;
    P.height = height;
    P.stepX = stepX;
    P.stepY = stepY;
    P.halfX = HalfStepX;
    P.halfY = HalfStepY;
    P.pitch = pitch;
    P.rowLen = size_t(width);
    P.pitchLen = size_t(pitch);
    P.frame = frame;
    // Marks only where a reader of them runs: the smoothings and the effects that draw by object.
    const int alias = EngineSettings.alias;
    P.stamp = alias == 6 || alias == 7 || EffectsReadRecords ? FrameBuffers[3] : nullptr;
    P.invWidth = invWidth;
    P.reflection = EngineSettings.reflection != 0;
    P.alias6 = EngineSettings.alias == 6;
#if defined(LUMENFALL_FILL8)
    P.avx2 = FillAllowAvx2 && FillHasAvx2();
#endif
    RebuildMirrorLists();
    const int objects = ObjCount < MaxObjects ? ObjCount : MaxObjects;
    for (int o = 0; o < objects; ++o) Draw[o] = DrawOf(o);
    if (ColumnBandWidth != width || ColumnBandStep != stepX) {
        const int w16 = width >> 4 > 0 ? width >> 4 : 1;
        for (int x = 0; x < width; ++x) {
            const int b = x / w16;
            ColumnBand[x] = uint8_t(b < BandCount ? b : BandCount - 1);
        }
        ColumnBandWidth = width;
        ColumnBandStep = stepX;
    }
    const int half = height / 2;
    P2UpperCount = P2LowerCount = 0;
    for (int v = 0; v < VisibleObjCount; ++v) {
        const int o = VisibleObjList[v];
        if (ObjLineRange[o][0] <= stepY + half) P2UpperList[P2UpperCount++] = o;
        if (ObjLineRange[o][1] >= half) P2LowerList[P2LowerCount++] = o;
    }
    RayHitStateRec& s = RayHitState;
    // The pass changes neither the casters' boxes and light terms nor a row's list.
    ShadowRowPassBegin();
    // Every pixel lies in a block: the blocks of the last column and row reach past the render
    // area to the grid's samples beyond it (the first pass traces them).
    for (int y = 0; y < height; y += stepY) {
        BuildRowLists(y);
        s.LineHalf = y < half ? 0 : 2;
        const bool edgeRow = y + stepY >= height;
        for (int x = 0; x < width; x += stepX) {
            if (x == width / 2) s.LineHalf += 1;
            // The edge stamps are last written a frame ago and touched only here and there along
            // the row, too sparsely for the hardware to fetch ahead: their lines two groups of 16
            // ahead are asked for.
            if (P.alias6 && P.stamp && (x & 15) < stepX && x + 32 < width) {
                const uint32_t* st = P.stamp + size_t(y) * size_t(pitch) + size_t((x & ~15) + 32);
                for (int j = 0; j < stepY; ++j) __builtin_prefetch(st + size_t(j) * size_t(pitch), 1, 3);
            }
            if (edgeRow || x + stepX >= width) Block<true>(x, y);
            else Block<false>(x, y);
        }
    }
    ShadowRowPassEnd();
}
