// The shadow test in its eight variants: point light or area sample, first or second pass,
// directly seen or mirrored point. One walk over the occluder list, one geometric test per type.
#include "render/rayshadow.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/AreaSamples.h"
#include "render/RayIntersect.h"
#include "render/raybool.h"
#include "render/raykernels.h"
#include "render/raymappinglight.h"
#include "render/raypreselect.h"
#include "render/raypreselect_lights.h"
#include "render/rayrender.h"
#include "render/rayrender_block.h"
#include "scene/raymath.h"

uint8_t ObjSeeThroughShadow[MaxObjects];
float LightDirRecip[3];
uint8_t* AreaReceiverRow = nullptr;

namespace {

// The mirrored first pass walks every caster of the light for every mirrored point, and the
// receiver's cache byte and the caster flag let about half of them through. Both stay as they
// are for the whole pass (its marks only add bits to bytes that are already set), so per light
// and receiver the casters that pass are kept in list order, each with its position in the
// caster list; a move to the front of that list is mirrored in every kept list of the light.
constexpr int CasterSlotsPerLight = 16;
// Kept arrays have room for a whole group of four past their last entry: the walks test four
// entries at a time and leave out the lanes past the count.
constexpr int KeptRoom = MaxObjects + 3;
// Kept lists are laid out in groups of four entries, each group's fields side by side, so that
// a walk's test of a group and its candidates read one or two cache lines.
constexpr int KeptGroups = KeptRoom / 4;
// Per kept caster: the object, its list position, the vector c from the centre of a ball
// around all it can block at to the light, and the least u . c of a segment direction u (per
// unit of |u|) that can reach the ball (-inf: any).
struct CasterGroup {
    int32_t obj[4], pos[4];
    float cx[4], cy[4], cz[4], k[4];
};
struct CasterSlot {
    uint32_t stamp;   // CasterPassStamp when filled; 0: never filled
    int32_t receiver;
    int32_t count;
    CasterGroup grp[KeptGroups];
};
CasterSlot CasterSlots[MaxLights][CasterSlotsPerLight];
// The ball bound of a caster for a light depends on neither the receiver nor the list: it is
// worked out once per pass and copied into every kept list that takes the caster.
struct CasterBoundRec {
    uint32_t stamp;   // CasterPassStamp when computed
    float c[3], k;
};
CasterBoundRec CasterBounds[MaxLights][MaxObjects];
int CasterSlotNext[MaxLights];
uint32_t CasterPassStamp = 0;
bool CasterPassOpen = false;

// The box that holds every hit point the test of caster o can return for light l (ray frame,
// y as the test takes it); false when there is none to give: the caster's hits need not lie
// ahead of the light within a box (spheres and unclipped ellipsoids are bounded by balls
// apart, unknown shapes not at all). Planes across x and z take their position from the light's terms, as
// the test does.
bool CasterHitBox(int l, int o, double* lo, double* hi) {
    const int type = ObjType[o];
    if (type == 2 || type == 12) {
        lo[0] = ObjBoxMinX[o]; hi[0] = ObjBoxMaxX[o];
        lo[1] = hi[1] = ObjPosY[o];
        lo[2] = ObjBoxMinZ[o]; hi[2] = ObjBoxMaxZ[o];
    } else if (type == 3 || type == 13) {
        lo[0] = hi[0] = double(LightPosX[l]) - LightObjTerms[l][o][0];
        lo[1] = ObjBoxMinY[o]; hi[1] = ObjBoxMaxY[o];
        lo[2] = ObjBoxMinZ[o]; hi[2] = ObjBoxMaxZ[o];
    } else if (type == 4 || type == 14) {
        lo[0] = ObjBoxMinX[o]; hi[0] = ObjBoxMaxX[o];
        lo[1] = ObjBoxMinY[o]; hi[1] = ObjBoxMaxY[o];
        lo[2] = hi[2] = double(LightPosZ[l]) - LightObjTerms[l][o][2];
    } else if (type >= 5 && type <= 7) {
        lo[0] = ObjBoxMinX[o]; hi[0] = ObjBoxMaxX[o];
        lo[1] = ObjBoxMinY[o]; hi[1] = ObjBoxMaxY[o];
        lo[2] = ObjBoxMinZ[o]; hi[2] = ObjBoxMaxZ[o];
    } else if (type == 11 || (type >= 15 && type <= 17)) {
        // A one-sided polygon blocks behind the light too when the light is on its back side.
        if (type != 11 && !(LightObjTerms[l][o][0] <= 0.0f)) return false;
        lo[0] = ObjBoxMinX[o]; hi[0] = ObjBoxMaxX[o];
        lo[1] = -double(ObjBoxMaxY[o]); hi[1] = -double(ObjBoxMinY[o]);
        lo[2] = ObjBoxMinZ[o]; hi[2] = ObjBoxMaxZ[o];
    } else {
        return false;
    }
    return true;
}

// The ball around every hit point the test of an ellipsoid (type 10) can return for light l:
// its centre, from the light's terms as the test takes them, and its longest half axis. The
// test's root is least accurate for a grazing segment: there the rounding of its discriminant,
// a few units in the last place of (D' . P')^2 in the frame that makes the ellipsoid a ball (P'
// the light's offset), moves the hit along the segment, nearly along the surface, so that its
// squared distance from the centre in that frame grows by at most about 30 ulp |P'|^2. The
// radius is grown by 1e-5 (k_max / k_min) |P|^2 / r (more than that, back in the scene's frame,
// k the axis factors). false: no such ball (a degenerate ellipsoid).
bool EllipsoidBall(int l, int o, double* C, double* R) {
    if (ObjType[o] != 10) return false;
    const float* t = LightObjTerms[l][o];
    const double k[3] = {ObjInvRadX[o], ObjInvRadY[o], ObjInvRadZ[o]};
    const double kmin = std::min(k[0], std::min(k[1], k[2])), kmax = std::max(k[0], std::max(k[1], k[2]));
    const double R2 = ObjRadiusSq[o];
    if (!(kmin > 0) || !(R2 > 0) || !std::isfinite(kmax)) return false;
    const double L[3] = {LightPosX[l], LightPosY[l], LightPosZ[l]};
    double p2 = 0;
    for (int a = 0; a < 3; ++a) {
        const double d = double(t[a]) / k[a];
        C[a] = L[a] - d;
        p2 += d * d;
    }
    const double r = std::sqrt(R2 / kmin);
    *R = r + 1e-5 * (kmax / kmin) * p2 / r;
    return std::isfinite(*R);
}

// The ball test of a kept caster. A caster whose test accepts only points inside its box (axis
// planes and discs, cylinders, bounded ellipsoids, polygons: the box test is made on the computed
// point; a plane across x or z sits at the light's term from it, which the computed point meets
// up to the rounding of the term's quotient by the direction)
// can block only a segment from the light that comes within R of the box centre C, R the box's
// half diagonal; the hit point lies ahead of the light along the segment (t >= 0) and within
// a few units in the last place of L, the box and its distance from the light. Such a segment
// direction u has u . c >= |u| sqrt(|c|^2 - R^2), c = L - C. A sphere's hits lie on it, within
// R of its centre, and its test takes c as the light's terms give it; with the light outside
// the ball, both of its roots lie ahead of the light only along such a direction. The margins
// (R grown by 1e-4 of the scale, the root shrunk by 1e-5 of |c|) are far above the float errors
// of the test and of u . c.
void CasterBound(int l, int o, CasterBoundRec& e) {
    e.c[0] = e.c[1] = e.c[2] = 0.0f;
    e.k = -INFINITY;
    const int type = ObjType[o];
    const double L[3] = {LightPosX[l], LightPosY[l], LightPosZ[l]};
    double c[3], c2 = 0, h;
    if (type == 1) {
        const float* t = LightObjTerms[l][o];
        for (int a = 0; a < 3; ++a) {
            c[a] = t[a];
            c2 += c[a] * c[a];
        }
        h = std::sqrt(double(ObjRadiusSq[o]));
    } else if (type == 10) {
        double C[3];
        if (!EllipsoidBall(l, o, C, &h)) return;
        for (int a = 0; a < 3; ++a) {
            c[a] = L[a] - C[a];
            c2 += c[a] * c[a];
        }
    } else {
        double lo[3], hi[3], h2 = 0;
        if (!CasterHitBox(l, o, lo, hi)) return;
        for (int a = 0; a < 3; ++a) {
            const double centre = 0.5 * (lo[a] + hi[a]), half = 0.5 * (hi[a] - lo[a]);
            c[a] = L[a] - centre;
            c2 += c[a] * c[a];
            h2 += half * half;
        }
        h = std::sqrt(h2);
    }
    const double cl = std::sqrt(c2);
    const double R = h + 1e-4 * (std::fabs(L[0]) + std::fabs(L[1]) + std::fabs(L[2]) + cl + h);
    const double k = std::sqrt(c2 - R * R) * (1.0 - 1e-5) - 1e-5 * cl;
    if (!(c2 > R * R) || !(k > 0) || !std::isfinite(k)) return;
    e.c[0] = float(c[0]); e.c[1] = float(c[1]); e.c[2] = float(c[2]);
    e.k = float(k);
}

const CasterBoundRec& CasterBoundFor(int l, int o) {
    CasterBoundRec& e = CasterBounds[l][o];
    if (e.stamp != CasterPassStamp) {
        CasterBound(l, o, e);
        e.stamp = CasterPassStamp;
    }
    return e;
}

// The kept list of light l for the receiver, filled from the caster list when there is none.
const CasterSlot& CasterSlotFor(int l, int receiver, int count, const int32_t* list, const uint8_t* row,
                                const int32_t* flagRow) {
    CasterSlot* slots = CasterSlots[l];
    for (int k = 0; k < CasterSlotsPerLight; ++k)
        if (slots[k].stamp == CasterPassStamp && slots[k].receiver == receiver) return slots[k];
    CasterSlot& s = slots[CasterSlotNext[l]];
    CasterSlotNext[l] = (CasterSlotNext[l] + 1) % CasterSlotsPerLight;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const int o = list[i];
        if (row[o] == 0 || flagRow[o] == 0) continue;
        const CasterBoundRec& e = CasterBoundFor(l, o);
        CasterGroup& G = s.grp[n >> 2];
        const int j = n & 3;
        G.obj[j] = o;
        G.pos[j] = i;
        G.cx[j] = e.c[0];
        G.cy[j] = e.c[1];
        G.cz[j] = e.c[2];
        G.k[j] = e.k;
        ++n;
    }
    s.stamp = CasterPassStamp;
    s.receiver = receiver;
    s.count = n;
    return s;
}

// The first pass's direct shadow tests walk the line list of the light for every lit sample,
// and from a far enough point most of its casters lie well away from the segment to the light.
// Per line half and light, the casters that can come near the segment of an anchor point are
// kept in list order with their list positions; a later point within the kept list's reach of
// the anchor walks only them. A caster left out lies, with a margin far above the test's float
// errors, farther than the reach beyond its ball from the anchor's segment, and the segment of
// a point P shares the light's end with it and lies within |P - anchor| of it everywhere, so
// the test of the left-out caster misses P's segment: the walk meets the same hits in the same
// order. A move to the front of the line list is mirrored in the kept list.
struct LineGroup {
    int32_t obj[4], pos[4];
    float slack[4];
    int32_t colLo[4], colHi[4];
};
struct LineKeep {
    uint32_t stamp;   // the stamp of its lists when filled; 0: never filled
    int32_t count;
    const int32_t* src;   // the list it was filled from, and that list's count
    int32_t srcCount;
    float anchor[3];   // the anchor's vector to the light (light minus point)
    float reach;
    // Per kept caster, in groups of four: the object, its list position, and how much farther
    // than its ball the anchor's segment passes (rounded down; below 0: it meets the ball). For
    // the first pass's line lists, also the columns of the caster's shadow box
    // (LightObjScreenBox[l][o][2..3]), which stay as they are for the pass.
    LineGroup grp[KeptGroups];
};
// Two anchors per list: the points of a line alternate between receivers at different depths
// (a floor and the objects standing on it), and each keeps its own.
constexpr int KeepSlots = 2;
struct KeepSet {
    LineKeep slot[KeepSlots];
    int next;
};
KeepSet LineKeeps[2][MaxLights];
uint32_t LineKeepStamp = 0;
// The same for the second pass's direct tests of the block row's list, per light (the second
// pass moves nothing to the front).
KeepSet RowKeeps[MaxLights];
// And for its mirrored tests of the mirror's occluder list (MirrorShadowList), which stays as
// it is for the whole pass.
KeepSet MirrRowKeeps[MaxLights];
uint32_t MirrRowKeepStamp = 0;
uint32_t RowKeepStamp = 0;
bool RowPassOpen = false;

// Per light and caster, for the pass: the centre of a ball around every hit point the caster's
// test can return, and its radius with the margin (infinite: not bounded).
struct CasterBall {
    uint32_t stamp;   // CasterPassStamp when computed
    float c[3], r;
};
CasterBall CasterBalls[MaxLights][MaxObjects];

// The casters' balls of a source list in its order, relative to the light: laid out once per
// list (and moved with it), so that a refill of a kept list is one straight pass over them.
struct ListBalls {
    uint32_t stamp;   // the stamp of its list when laid out; 0: never
    const int32_t* src;
    int32_t count;
    float w[3][KeptRoom], r[KeptRoom];
    float wl[KeptRoom];   // |w|, for the refill's error allowance
};
constexpr int BallSlots = 2;
struct BallSet {
    ListBalls slot[BallSlots];
    int next;
};
BallSet LineBalls[2][MaxLights], RowBalls[MaxLights], MirrRowBalls[MaxLights];

const CasterBall& CasterBallFor(int l, int o) {
    CasterBall& b = CasterBalls[l][o];
    if (b.stamp == CasterPassStamp) return b;
    b.stamp = CasterPassStamp;
    b.c[0] = b.c[1] = b.c[2] = 0.0f;
    b.r = INFINITY;
    const double L[3] = {LightPosX[l], LightPosY[l], LightPosZ[l]};
    double C[3], R;
    if (ObjType[o] == 1) {
        const float* t = LightObjTerms[l][o];
        for (int a = 0; a < 3; ++a) C[a] = L[a] - double(t[a]);
        R = std::sqrt(double(ObjRadiusSq[o]));
    } else if (ObjType[o] == 10) {
        if (!EllipsoidBall(l, o, C, &R)) return b;
    } else {
        double lo[3], hi[3], h2 = 0;
        if (!CasterHitBox(l, o, lo, hi)) return b;
        for (int a = 0; a < 3; ++a) {
            C[a] = 0.5 * (lo[a] + hi[a]);
            h2 += 0.25 * (hi[a] - lo[a]) * (hi[a] - lo[a]);
        }
        R = std::sqrt(h2);
    }
    double c2 = 0, scale = R;
    for (int a = 0; a < 3; ++a) {
        c2 += (L[a] - C[a]) * (L[a] - C[a]);
        scale += std::fabs(L[a]) + std::fabs(C[a]);
    }
    const double r = R + 1e-3 * (std::sqrt(c2) + scale);
    if (!std::isfinite(r) || !std::isfinite(c2)) return b;
    for (int a = 0; a < 3; ++a) b.c[a] = float(C[a]);
    // The float centre moves by far less than the margin; the radius is rounded up.
    b.r = float(r * (1.0 + 1e-6));
    return b;
}

// The kept list of a set for the segment from light l to a point, refilled with the point as
// its anchor when it lies beyond the reach of the set's anchors. lv: the point's vector to the
// light (light minus point), as the test takes it; two points' segments share the light's end,
// so they lie within the difference of their vectors. *near: how far the point's segment may
// lie from the anchor's (with the margin), at most the reach.
// The balls of the source list, laid out from CasterBallFor when the set holds none for it.
const ListBalls& BallsFor(BallSet& set, uint32_t stamp, int l, int count, const int32_t* list) {
    for (const ListBalls& b : set.slot)
        if (b.stamp == stamp && b.src == list && b.count == count) return b;
    ListBalls& b = set.slot[set.next];
    set.next = (set.next + 1) % BallSlots;
    b.stamp = stamp;
    b.src = list;
    b.count = count;
    const float Lf[3] = {LightPosX[l], LightPosY[l], LightPosZ[l]};
    for (int i = 0; i < count; ++i) {
        const CasterBall& c = CasterBallFor(l, list[i]);
        b.w[0][i] = c.c[0] - Lf[0];
        b.w[1][i] = c.c[1] - Lf[1];
        b.w[2][i] = c.c[2] - Lf[2];
        b.r[i] = c.r;
        b.wl[i] = std::sqrt(b.w[0][i] * b.w[0][i] + b.w[1][i] * b.w[1][i] + b.w[2][i] * b.w[2][i]);
    }
    return b;
}

// The lanes of a group of four from base that lie below the count n.
inline unsigned LanesBelow(int n, int base) { return n - base >= 4 ? 0xFu : (1u << (n - base)) - 1u; }

// Refills slot k of a set with the point as its anchor (see KeepFor).
[[gnu::noinline]] const LineKeep& KeepRefill(LineKeep& k, BallSet& balls, uint32_t stamp, int l, int count,
                                             const int32_t* list, const float* lv, float lv2, float vlen,
                                             bool columns) {
    k.stamp = stamp;
    k.src = list;
    k.srcCount = count;
    for (int a = 0; a < 3; ++a) k.anchor[a] = lv[a];
    k.reach = float(ShadowKeepReachShare) * vlen;
    // The gap between each caster's ball and the segment from the light to the point. Single
    // precision: its errors, a few millionths of the lengths, are taken off the gap, and the
    // balls' margins are far above them.
    const ListBalls& B = BallsFor(balls, stamp, l, count, list);
    const float vx = -lv[0], vy = -lv[1], vz = -lv[2];
    const float inv = lv2 > 0 ? 1.0f / lv2 : 0.0f;
    const float reach = k.reach;
    int n = 0;
    // The group and lane of the next kept entry.
    LineGroup* G = k.grp;
    int lane = 0;
    // Unbounded balls give -inf; a NaN is kept and walked.
    auto keep = [&](int i, float gap) {
        const int o = list[i];
        G->obj[lane] = o;
        G->pos[lane] = i;
        G->slack[lane] = gap;
        if (columns) {
            G->colLo[lane] = LightObjScreenBox[l][o][2];
            G->colHi[lane] = LightObjScreenBox[l][o][3];
        }
        ++n;
        if (++lane == 4) {
            lane = 0;
            ++G;
        }
    };
#if defined(__SSE2__)
    const __m128 Vx = _mm_set1_ps(vx), Vy = _mm_set1_ps(vy), Vz = _mm_set1_ps(vz), Inv = _mm_set1_ps(inv);
    const __m128 Zero = _mm_setzero_ps(), One = _mm_set1_ps(1.0f), Tol = _mm_set1_ps(1e-5f), Vlen = _mm_set1_ps(vlen),
                 Reach = _mm_set1_ps(reach), Up = _mm_set1_ps(1.0f + 1e-6f);
    // Whole groups, then the last one's lanes below the count.
    auto group = [&](int i0, unsigned lanes) __attribute__((always_inline)) {
        const __m128 wx = _mm_loadu_ps(B.w[0] + i0), wy = _mm_loadu_ps(B.w[1] + i0), wz = _mm_loadu_ps(B.w[2] + i0);
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, Vx), _mm_mul_ps(wy, Vy)), _mm_mul_ps(wz, Vz)), Inv);
        t = _mm_min_ps(_mm_max_ps(t, Zero), One);
        const __m128 ex = _mm_sub_ps(wx, _mm_mul_ps(t, Vx)), ey = _mm_sub_ps(wy, _mm_mul_ps(t, Vy)),
                     ez = _mm_sub_ps(wz, _mm_mul_ps(t, Vz));
        const __m128 e2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
        const __m128 tol = _mm_mul_ps(Tol, _mm_add_ps(_mm_loadu_ps(B.wl + i0), Vlen));
        const __m128 r = _mm_loadu_ps(B.r + i0);
        // Most casters lie far beyond the reach: they are told apart on the squares, with the
        // bound grown past the rounding of its sum and square; the root is taken only for a
        // group that keeps one.
        const __m128 bound = _mm_mul_ps(_mm_add_ps(_mm_add_ps(Reach, r), tol), Up);
        unsigned m = unsigned(_mm_movemask_ps(_mm_cmpngt_ps(e2, _mm_mul_ps(bound, bound)))) & lanes;
        if (m == 0) return;
        const __m128 gap = _mm_sub_ps(_mm_sub_ps(_mm_sqrt_ps(e2), r), tol);
        m &= unsigned(_mm_movemask_ps(_mm_cmpngt_ps(gap, Reach)));
        if (m == 0) return;
        alignas(16) float g4[4];
        _mm_store_ps(g4, gap);
        do {
            const int j = __builtin_ctz(m);
            m &= m - 1;
            keep(i0 + j, g4[j]);
        } while (m);
    };
    const int whole = count & ~3;
    for (int i0 = 0; i0 < whole; i0 += 4) group(i0, 0xFu);
    if (whole < count) group(whole, LanesBelow(count, whole));
#else
    for (int i = 0; i < count; ++i) {
        const float wx = B.w[0][i], wy = B.w[1][i], wz = B.w[2][i];
        float t = (wx * vx + wy * vy + wz * vz) * inv;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        const float ex = wx - t * vx, ey = wy - t * vy, ez = wz - t * vz;
        const float gap = std::sqrt(ex * ex + ey * ey + ez * ez) - B.r[i] - 1e-5f * (B.wl[i] + vlen);
        if (!(gap > reach)) keep(i, gap);
    }
#endif
    k.count = n;
    return k;
}

// The kept list of a set for the segment from light l to a point, refilled with the point as
// its anchor when it lies beyond the reach of the set's anchors. lv: the point's vector to the
// light (light minus point), as the test takes it; two points' segments share the light's end,
// so they lie within the difference of their vectors. *near: how far the point's segment may
// lie from the anchor's (with the margin), at most the reach. columns: fill the casters' shadow
// columns too.
inline const LineKeep& KeepFor(KeepSet& set, BallSet& balls, uint32_t stamp, int l, int count, const int32_t* list,
                               const float* lv, float* near, bool columns) {
    const float lv2 = lv[0] * lv[0] + lv[1] * lv[1] + lv[2] * lv[2];
    const float vlen = std::sqrt(lv2);
    // Covers the float errors of the point's segment and of the differences below.
    const float margin = 1.01e-3f * vlen;
    for (const LineKeep& k : set.slot) {
        if (k.stamp != stamp || k.src != list || k.srcCount != count) continue;
        const float dx = k.anchor[0] - lv[0], dy = k.anchor[1] - lv[1], dz = k.anchor[2] - lv[2];
        const float dd = dx * dx + dy * dy + dz * dz;
        if (!(dd <= k.reach * k.reach)) continue;
        const float apart = std::sqrt(dd) + margin;
        if (apart <= k.reach) {
            *near = apart * (1.0f + 1e-5f);
            return k;
        }
    }
    LineKeep& k = set.slot[set.next];
    set.next = (set.next + 1) % KeepSlots;
    *near = margin * (1.0f + 1e-5f);
    return KeepRefill(k, balls, stamp, l, count, list, lv, lv2, vlen, columns);
}

}  // namespace

void ShadowLineListsChanged() {
    if (++LineKeepStamp == 0) ++LineKeepStamp;
}

namespace {

// Entries [0, j] of an array move one place back, entry j to the front.
template <class T>
inline void RotateFront(T* a, int j) {
    const T front = a[j];
    std::memmove(a + 1, a, size_t(j) * sizeof(T));
    a[0] = front;
}

// Entries [0, j] of grouped entries move one place back, entry j to the front. Every field of
// a group is four 4-byte lanes, so the group is a row of 16-byte vectors and each of them
// moves as one.
template <class G>
inline void GroupRotateFront(G* g, int j) {
    static_assert(sizeof(G) % 16 == 0, "a group is a row of four-lane fields");
    constexpr int F = int(sizeof(G) / 16);
    char* const bytes = reinterpret_cast<char*>(g);
    auto at = [bytes](int group, int f) { return bytes + sizeof(G) * size_t(group) + 16 * size_t(f); };
    const int J = j >> 2, r = j & 3;
    uint32_t front[F];
    for (int f = 0; f < F; ++f) std::memcpy(&front[f], at(J, f) + 4 * r, 4);
#if defined(__SSE2__)
    // Group by group from J down: each takes its lanes one place up and the last lane of the
    // group before into its first; the lanes of group J past entry j stay.
    const __m128i stay = _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(r));
    __m128i cur[F];
    for (int f = 0; f < F; ++f) cur[f] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at(J, f)));
    for (int k = J; k >= 0; --k) {
        for (int f = 0; f < F; ++f) {
            __m128i v = _mm_slli_si128(cur[f], 4);
            if (k == J) v = _mm_or_si128(_mm_and_si128(stay, cur[f]), _mm_andnot_si128(stay, v));
            if (k > 0) {
                const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at(k - 1, f)));
                v = _mm_or_si128(v, _mm_srli_si128(prev, 12));
                cur[f] = prev;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at(k, f)), v);
        }
    }
#else
    for (int f = 0; f < F; ++f)
        for (int m = j; m > 0; --m) std::memmove(at(m >> 2, f) + 4 * (m & 3), at((m - 1) >> 2, f) + 4 * ((m - 1) & 3), 4);
#endif
    for (int f = 0; f < F; ++f) std::memcpy(at(0, f), &front[f], 4);
}

// Entry i of a kept list's source list went to the front: positions before i move up one
// place, and the kept entry at i goes to the front (entries stay in list order, so their
// positions rise); the other fields of the kept list go with their positions.
template <class G>
void EntriesMoveToFront(G* g, int count, int i) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i I = _mm_set1_epi32(i), One = _mm_set1_epi32(1);
    for (; j < count; j += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(g[j >> 2].pos);
        const __m128i pos = _mm_loadu_si128(p);
        const __m128i below = _mm_cmpgt_epi32(I, pos);
        const unsigned m = unsigned(_mm_movemask_ps(_mm_castsi128_ps(below))) & LanesBelow(count, j);
        if (m == 0xFu) {
            _mm_storeu_si128(p, _mm_add_epi32(pos, One));
            continue;
        }
        // The lanes below i are the first ones of the group (lanes past the count are unused).
        _mm_storeu_si128(p, _mm_sub_epi32(pos, below));
        j += __builtin_ctz(~m);
        break;
    }
#else
    while (j < count && g[j >> 2].pos[j & 3] < i) ++j;
    for (int m = 0; m < j; ++m) ++g[m >> 2].pos[m & 3];
#endif
    if (j < count && g[j >> 2].pos[j & 3] == i) {
        GroupRotateFront(g, j);
        g[0].pos[0] = 0;
    }
}

void KeepMoveToFront(KeepSet& set, uint32_t stamp, int i) {
    for (LineKeep& k : set.slot)
        if (k.stamp == stamp) EntriesMoveToFront(k.grp, k.count, i);
}

// Entry i of the list went to the front: its ball does too.
void BallsMoveToFront(BallSet& set, uint32_t stamp, const int32_t* list, int i) {
    for (ListBalls& b : set.slot) {
        if (b.stamp != stamp || b.src != list || i >= b.count) continue;
        RotateFront(b.w[0], i);
        RotateFront(b.w[1], i);
        RotateFront(b.w[2], i);
        RotateFront(b.r, i);
        RotateFront(b.wl, i);
    }
}

}  // namespace

void ShadowLineMoveToFront(int h, int light, int i) {
    MoveToFront(i, LineShadowLists[h][light]);
    if (!CasterPassOpen) return;
    KeepMoveToFront(LineKeeps[h][light], LineKeepStamp, i);
    BallsMoveToFront(LineBalls[h][light], LineKeepStamp, LineShadowLists[h][light], i);
}

void ShadowRowPassBegin() {
    if (++CasterPassStamp == 0) ++CasterPassStamp;
    if (++MirrRowKeepStamp == 0) ++MirrRowKeepStamp;
    ShadowRowListChanged();
    RowPassOpen = true;
}

void ShadowRowPassEnd() { RowPassOpen = false; }

void ShadowRowListChanged() {
    if (++RowKeepStamp == 0) ++RowKeepStamp;
}

void ShadowCasterPassBegin() {
    // A stamp of 0 never matches: slots start empty.
    if (++CasterPassStamp == 0) ++CasterPassStamp;
    ShadowLineListsChanged();
    CasterPassOpen = true;
}

void ShadowCasterPassEnd() { CasterPassOpen = false; }

void ShadowCasterMoveToFront(int light, int i) {
    int32_t* list = ShadowAllCasterList[light];
    MoveToFront(i, list);
    if (!CasterPassOpen) return;
    for (CasterSlot& s : CasterSlots[light])
        if (s.stamp == CasterPassStamp) EntriesMoveToFront(s.grp, s.count, i);
}

namespace {

enum : int { V_AREA = 1, V_PASS2 = 2, V_MIRR = 4, V_VOL = 8 };

struct Segment {
    float Lx, Ly, Lz;
    float ux, uy, uz;
    float ux2, uy2, uz2;
    float dist2;
};

inline int Fix16(float x) { return RoundInt(x) >> 16; }

// The occluder test of one type. On a hit, Q is the hit point, t its parameter and (ta, tb) the
// barycentrics of a triangle (for its see-through coordinates). TwoSided: a polygon blocks from
// either face, wherever its plane lies ahead of the light.
// Inlined into the walks: it runs once per candidate occluder of every shadow test.
template <bool Area, bool TwoSided = Area>
[[gnu::always_inline]] inline bool Occluder(int o, const Segment& g, const float* c, float* Q, float* tOut, float* ta, float* tb) {
    const float ux = g.ux, uy = g.uy, uz = g.uz;
    const float F = ObjFactor[o];
    const int type = ObjType[o];
    switch (type) {
    case 1: {
        const float cx = c[0], cy = c[1], cz = c[2];
        float D = ObjRadiusSq[o];
        float e = ux * cy - uy * cx;
        D -= e * e;
        if (D < 0) return false;
        e = uy * cz - uz * cy;
        D -= e * e;
        if (D < 0) return false;
        e = uz * cx - ux * cz;
        D -= e * e;
        if (D < 0) return false;
        const float t = ux * cx + uy * cy + uz * cz - F * std::sqrt(D);
        if (t <= 0) return false;
        if ((g.ux2 + g.uy2 + g.uz2) * t * t >= g.dist2) return false;
        Q[0] = g.Lx - t * ux; Q[1] = g.Ly - t * uy; Q[2] = g.Lz - t * uz;
        *tOut = t;
        return true;
    }
    case 2: case 12: {
        const float s = ObjPosY[o] - g.Ly;
        if (type == 2) {
            if (!((s > 0 && uy < 0) || (s < 0 && uy > 0))) return false;
        } else if ((s > 0 && uy > 0) || (s < 0 && uy < 0)) {
            return false;
        }
        const float a = s * LightDirRecip[1];
        const float qx = g.Lx + ux * a, qz = g.Lz + uz * a;
        if (!(ObjBoxMinX[o] <= qx && qx <= ObjBoxMaxX[o] && ObjBoxMinZ[o] <= qz && qz <= ObjBoxMaxZ[o])) return false;
        const float ax = ux * a, az = uz * a;
        if (ax * ax + az * az + s * s >= g.dist2) return false;
        Q[0] = qx; Q[1] = ObjPosY[o]; Q[2] = qz;
        if (type == 12) {
            const float dx = qx - ObjPosX[o], dz = qz - ObjPosZ[o];
            const float in = ObjCoefA[o] * dx * dx + ObjCoefC[o] * dz * dz < ObjCoefB[o] ? 1.0f : 0.0f;
            if (in != F) return false;
        }
        *tOut = -a;
        return true;
    }
    case 3: case 13: {
        const float cx = c[0];
        if ((cx > 0 && ux < 0) || (cx < 0 && ux > 0)) return false;
        const float a = cx * LightDirRecip[0];
        const float qy = g.Ly - uy * a, qz = g.Lz - uz * a;
        if (!(ObjBoxMinY[o] <= qy && qy <= ObjBoxMaxY[o] && ObjBoxMinZ[o] <= qz && qz <= ObjBoxMaxZ[o])) return false;
        const float ay = uy * a, az = uz * a;
        if (az * az + ay * ay + c[3] >= g.dist2) return false;
        Q[0] = ObjPosX[o]; Q[1] = qy; Q[2] = qz;
        if (type == 13) {
            const float dy = qy - ObjPosY[o], dz = qz - ObjPosZ[o];
            const float in = ObjCoefB[o] * dy * dy + ObjCoefC[o] * dz * dz < ObjCoefA[o] ? 1.0f : 0.0f;
            if (in != F) return false;
        }
        *tOut = a;
        return true;
    }
    case 4: case 14: {
        const float cz = c[2];
        if ((cz > 0 && uz < 0) || (cz < 0 && uz > 0)) return false;
        const float a = cz * LightDirRecip[2];
        const float qx = g.Lx - ux * a, qy = g.Ly - uy * a;
        if (!(ObjBoxMinY[o] <= qy && qy <= ObjBoxMaxY[o] && ObjBoxMinX[o] <= qx && qx <= ObjBoxMaxX[o])) return false;
        const float ax = ux * a, ay = uy * a;
        if (ax * ax + ay * ay + c[5] >= g.dist2) return false;
        Q[0] = qx; Q[1] = qy; Q[2] = ObjPosZ[o];
        if (type == 14) {
            const float dx = qx - ObjPosX[o], dy = qy - ObjPosY[o];
            const float in = ObjCoefA[o] * dx * dx + ObjCoefB[o] * dy * dy < ObjCoefC[o] ? 1.0f : 0.0f;
            if (in != F) return false;
        }
        *tOut = a;
        return true;
    }
    case 5: case 6: case 7: {
        // Cross axes i, j of the cylinder.
        const int i = type == 7 ? 1 : 0;
        const int j = type == 5 ? 1 : 2;
        const float u[3] = {ux, uy, uz};
        const float ci = c[i], cj = c[j], si = c[3 + i], sj = c[3 + j];
        const float ui = u[i], uj = u[j];
        const float D = 2.0f * (ci * ui) * (cj * uj) + sj * ui * ui + si * uj * uj;
        if (D < 0) return false;
        const float tp = (ci * ui + cj * uj) - F * std::sqrt(D);
        if (tp < 0) return false;
        const float t = tp / (ui * ui + uj * uj);
        const float qx = g.Lx - t * ux, qy = g.Ly - t * uy, qz = g.Lz - t * uz;
        if (!(ObjBoxMinZ[o] <= qz && qz <= ObjBoxMaxZ[o] && ObjBoxMinX[o] <= qx && qx <= ObjBoxMaxX[o] &&
              ObjBoxMinY[o] <= qy && qy <= ObjBoxMaxY[o]))
            return false;
        if ((g.ux2 + g.uy2 + g.uz2) * t * t >= g.dist2) return false;
        Q[0] = qx; Q[1] = qy; Q[2] = qz;
        *tOut = t;
        return true;
    }
    case 10: case 11: {
        const float kx = ObjInvRadX[o], ky = ObjInvRadY[o], kz = ObjInvRadZ[o];
        const float cx = c[0] * ux, cy = c[1] * uy, cz = c[2] * uz;
        const float D = c[3] * g.ux2 + c[4] * g.uy2 + c[5] * g.uz2 + 2.0f * (cz * (cx + cy) + cx * cy);
        if (D < 0) return false;
        const float root = (Area && type == 11) ? std::sqrt(D) : F * std::sqrt(D);
        const float t = (cx + cy + cz - root) / (kx * g.ux2 + ky * g.uy2 + kz * g.uz2);
        if (t <= 0) return false;
        const float qx = g.Lx - t * ux, qy = g.Ly - t * uy, qz = g.Lz - t * uz;
        if (type == 11 && !(ObjBoxMinX[o] < qx && qx < ObjBoxMaxX[o] && ObjBoxMinY[o] < -qy && -qy < ObjBoxMaxY[o] &&
                            ObjBoxMinZ[o] < qz && qz < ObjBoxMaxZ[o]))
            return false;
        if ((g.ux2 + g.uy2 + g.uz2) * t * t >= g.dist2) return false;
        Q[0] = qx; Q[1] = qy; Q[2] = qz;
        *tOut = t;
        return true;
    }
    case 15: case 16: case 17: {
        const float nx = ObjFaceNormX[o], ny = ObjFaceNormY[o], nz = ObjFaceNormZ[o];
        const float nu = nx * ux + ny * uy + nz * uz;
        float t;
        if constexpr (TwoSided) {
            t = (nx * c[0] + ny * c[1] + nz * c[2]) / nu;
            if (!(t > 0)) return false;
        } else {
            if (nu >= 0) return false;
            t = c[0] / nu;
        }
        const float qx = g.Lx - t * ux, qy = g.Ly - t * uy, qz = g.Lz - t * uz;
        if (!(ObjBoxMinX[o] <= qx && qx <= ObjBoxMaxX[o] && ObjBoxMinY[o] <= -qy && -qy <= ObjBoxMaxY[o] &&
              ObjBoxMinZ[o] <= qz && qz <= ObjBoxMaxZ[o]))
            return false;
        const float ox = t * ux, oy = t * uy, oz = t * uz;
        if (ox * ox + oy * oy + oz * oz >= g.dist2) return false;
        Q[0] = qx; Q[1] = qy; Q[2] = qz;
        *tOut = t;
        const float* X = ObjVertX[o];
        const float* Y = ObjVertY[o];
        const float* Z = ObjVertZ[o];
        if (type == 15) {
            const float* P = ObjProj[o];
            float p, q;
            if (P[5] == 1.0f) { p = qx - X[0]; q = -qy - Y[0]; }
            else if (P[5] == 2.0f) { p = qx - X[0]; q = qz - Z[0]; }
            else { p = -qy - Y[0]; q = qz - Z[0]; }
            const float al = (q * P[0] - p * P[1]) * P[4];
            const float be = (p * P[2] - q * P[3]) * P[4];
            if (!(al + be <= 1.001f && al >= -0.001f && be >= -0.001f)) return false;
            *ta = al; *tb = be;
            return true;
        }
        if (type == 17) {
            const float h[3] = {qx, -qy, qz};
            for (int half = 0; half < 2; ++half) {
                const int j1 = half == 0 ? 1 : 2, j2 = half == 0 ? 2 : 3;
                const float e1[3] = {X[j1] - X[0], Y[j1] - Y[0], Z[j1] - Z[0]};
                const float e2[3] = {X[j2] - X[0], Y[j2] - Y[0], Z[j2] - Z[0]};
                const float d[3] = {h[0] - X[0], h[1] - Y[0], h[2] - Z[0]};
                const float axy = std::fabs(e1[0] * e2[1] - e1[1] * e2[0]);
                const float axz = std::fabs(e1[0] * e2[2] - e1[2] * e2[0]);
                const float ayz = std::fabs(e1[1] * e2[2] - e1[2] * e2[1]);
                int a0 = 0, a1 = 1;
                float best = axy;
                if (axz > best) { a0 = 0; a1 = 2; best = axz; }
                if (ayz > best) { a0 = 1; a1 = 2; }
                const float det = e1[a0] * e2[a1] - e1[a1] * e2[a0];
                const float inv = 1.0f / det;
                const float al = (d[a0] * e2[a1] - d[a1] * e2[a0]) * inv;
                const float be = (e1[a0] * d[a1] - e1[a1] * d[a0]) * inv;
                if (al + be <= 1.001f && al >= -0.001f && be >= -0.001f) return true;
            }
            return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// The texel coordinates of a see-through hit. Inlined: a call would take the walk's segment
// out of registers for every test.
[[gnu::always_inline]] inline void SeeThroughCoords(int o, const Segment& g, const float* Q, float t, float ta, float tb, int* col,
                             int* row) {
    const float qx = Q[0], qy = Q[1], qz = Q[2];
    switch (ObjType[o]) {
    case 1:
        *col = TableAtan2Int(t * g.uz + ObjPosZ[o] - g.Lz, t * g.ux + ObjPosX[o] - g.Lx) + ObjTexAngleIndex[o];
        *row = RoundInt((g.Ly + ObjPosY[o] + g.uy * t) * ObjRadius64[o] + 64.0f);
        return;
    case 2:
        *col = Fix16((qx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]); *row = Fix16((qz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]);
        return;
    case 3:
        *col = Fix16((qz - ObjTexOrgU[o]) * ObjTexScaleFixZ[o]); *row = Fix16((qy - ObjTexOrgV[o]) * ObjTexScaleFixY[o]);
        return;
    case 4: case 14:
        *col = Fix16((qx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]); *row = Fix16((qy - ObjTexOrgV[o]) * ObjTexScaleFixY[o]);
        return;
    case 5: case 7:
        *col = Fix16((qx - ObjBoxMinX[o]) * ObjTexScaleFixX[o]); *row = Fix16((qz - ObjBoxMinZ[o]) * ObjTexScaleFixZ[o]);
        return;
    case 6:
        *col = Fix16((qx - ObjBoxMinX[o]) * ObjTexScaleFixX[o]); *row = Fix16((qy - ObjBoxMinY[o]) * ObjTexScaleFixY[o]);
        return;
    case 12:
        *col = RoundInt((qx - ObjBoxMinX[o]) * ObjTexScaleX[o] + ObjTexX1[o]);
        *row = RoundInt((qz - ObjBoxMinZ[o]) * ObjTexScaleZ[o] + ObjTexY1[o]);
        return;
    case 13:
        *col = RoundInt((qz - ObjBoxMinZ[o]) * ObjTexScaleZ[o] + ObjTexY1[o]);
        *row = RoundInt((qy - ObjBoxMinY[o]) * ObjTexScaleY[o] + ObjTexX1[o]);
        return;
    case 15: {
        const float* U = ObjTexU[o];
        const float* V = ObjTexV[o];
        *col = RoundInt(U[0] + ta * (U[1] - U[0]) + tb * (U[2] - U[0]));
        *row = RoundInt(V[0] + ta * (V[1] - V[0]) + tb * (V[2] - V[0]));
        return;
    }
    case 16: {
        const int tt = ObjTexType[o];
        if (tt == 1) {
            *col = Fix16((qx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]);
            *row = Fix16((-qy - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]);
        } else if (tt == 2) {
            *col = Fix16((-qy - ObjTexOrgU[o]) * ObjTexScaleFixX[o]);
            *row = Fix16((qz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]);
        } else {
            *col = Fix16((qx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]);
            *row = Fix16((qz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]);
        }
        return;
    }
    default:
        *col = *row = 0;
        return;
    }
}

// The volumetric walk takes the planes' texels from their texture rectangle, not their 16.16 mapping.
[[gnu::always_inline]] inline void VolSeeThroughCoords(int o, const Segment& g, const float* Q, float t, int* col, int* row) {
    const float qx = Q[0], qy = Q[1], qz = Q[2];
    switch (ObjType[o]) {
    case 1:
        *col = RoundInt((TableAtan2(t * g.uz + ObjPosZ[o] - g.Lz, t * g.ux + ObjPosX[o] - g.Lx) + ObjTexAngle[o]) *
                        20.37183272f);
        *row = RoundInt((g.Ly + ObjPosY[o] + g.uy * t) * ObjRadius64[o] + 64.0f);
        return;
    case 2: case 12:
        *col = RoundInt((qx - ObjBoxMinX[o]) * ObjTexScaleX[o] + ObjTexX1[o]);
        *row = RoundInt((qz - ObjBoxMinZ[o]) * ObjTexScaleZ[o] + ObjTexY1[o]);
        return;
    case 3: case 13:
        *col = RoundInt((qz - ObjBoxMinZ[o]) * ObjTexScaleZ[o] + ObjTexY1[o]);
        *row = RoundInt((qy - ObjBoxMinY[o]) * ObjTexScaleY[o] + ObjTexX1[o]);
        return;
    case 4: case 14:
        *col = RoundInt((qx - ObjBoxMinX[o]) * ObjTexScaleX[o] + ObjTexX1[o]);
        *row = RoundInt((qy - ObjBoxMinY[o]) * ObjTexScaleY[o] + ObjTexY1[o]);
        return;
    default:
        SeeThroughCoords(o, g, Q, t, 0.0f, 0.0f, col, row);
        return;
    }
}

inline bool HasBoolean(int type) { return type >= 1 && type <= 7 ? true : type == 10 || (type >= 12 && type <= 14) || type == 16; }
inline bool NoSeeThrough(int type, bool area) { return type == 10 || type == 11 || type == 17 || (area && type == 15); }

// Offset terms of an occluder for an area sample, computed as the light preselection does for lights.
inline void AreaTerms(int o, const Segment& g, float* c) {
    const float dx = g.Lx - ObjPosX[o], dy = g.Ly + ObjPosY[o], dz = g.Lz - ObjPosZ[o];
    const float R2 = ObjRadiusSq[o];
    switch (ObjType[o]) {
    case 5: case 6: case 7:
        c[0] = dx; c[1] = dy; c[2] = dz; c[3] = R2 - dx * dx; c[4] = R2 - dy * dy; c[5] = R2 - dz * dz;
        return;
    case 10: case 11: {
        const float a = ObjInvRadX[o], b = ObjInvRadY[o], k = ObjInvRadZ[o];
        c[0] = dx * a; c[1] = dy * b; c[2] = dz * k;
        c[3] = (R2 - b * dy * dy - k * dz * dz) * a;
        c[4] = (R2 - a * dx * dx - k * dz * dz) * b;
        c[5] = (R2 - a * dx * dx - b * dy * dy) * k;
        return;
    }
    default:
        c[0] = dx; c[1] = dy; c[2] = dz; c[3] = dx * dx; c[4] = dy * dy; c[5] = dz * dz;
        return;
    }
}

// The cache byte and flag tests of the point-light variants (the first pass's screen columns
// apart): true when the occluder is left out.
template <int V>
[[gnu::always_inline]] inline bool CacheSkips(uint8_t cache, const int32_t* flagRow, int o) {
    constexpr bool pass2 = (V & V_PASS2) != 0;
    constexpr bool mirr = (V & V_MIRR) != 0;
    if constexpr (!pass2 && !mirr) return cache == 0;
    else if constexpr (pass2 && !mirr) return (cache & 2) == 0 || flagRow[o] == 0;
    else if constexpr (!pass2 && mirr) return cache == 0 || flagRow[o] == 0;
    else return (cache & 4) == 0 || flagRow[o] == 0;
}

// Of a group of line entries: those the cache byte and caster flag let through, as bits, worked
// out for all four at once (about half the entries that reach the segment are left out here,
// in no order a branch could learn). Every lane of a group names some object: entries past the
// count keep what an earlier fill wrote, or 0. A walk's marks never clear a byte's bit that
// this reads, so the lanes stay what they were when the group was reached.
template <int V>
[[gnu::always_inline]] inline unsigned CacheLanes(const LineGroup& G, const uint8_t* row, const int32_t* flagRow) {
    constexpr bool pass2 = (V & V_PASS2) != 0;
    constexpr bool mirr = (V & V_MIRR) != 0;
    unsigned keep = 0;
    for (int j = 0; j < 4; ++j) {
        const int o = G.obj[j];
        unsigned k;
        if constexpr (!pass2 && !mirr) k = unsigned(row[o] != 0);
        else if constexpr (pass2 && !mirr) k = unsigned((row[o] >> 1) & 1) & unsigned(flagRow[o] != 0);
        else if constexpr (!pass2 && mirr) k = unsigned(row[o] != 0) & unsigned(flagRow[o] != 0);
        else k = unsigned((row[o] >> 2) & 1) & unsigned(flagRow[o] != 0);
        keep |= k << j;
    }
    return keep;
}

// Of a group of kept entries: those whose ball the segment direction u can reach (u . c >= k |u|,
// or not comparable), as bits.
inline unsigned BallLanes(const CasterGroup& G, float ux, float uy, float uz, float ulen) {
#if defined(__SSE2__)
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ux), _mm_loadu_ps(G.cx)),
                                             _mm_mul_ps(_mm_set1_ps(uy), _mm_loadu_ps(G.cy))),
                                  _mm_mul_ps(_mm_set1_ps(uz), _mm_loadu_ps(G.cz)));
    return unsigned(_mm_movemask_ps(_mm_cmpnlt_ps(dot, _mm_mul_ps(_mm_loadu_ps(G.k), _mm_set1_ps(ulen)))));
#else
    unsigned m = 0;
    for (int j = 0; j < 4; ++j)
        if (!(ux * G.cx[j] + uy * G.cy[j] + uz * G.cz[j] < G.k[j] * ulen)) m |= 1u << j;
    return m;
#endif
}

// Of a group of kept entries: those whose slack is within near (or not comparable) and, with
// Columns, whose shadow columns hold the column, as bits.
template <bool Columns>
inline unsigned LineLanes(const LineGroup& G, float near, int column) {
#if defined(__SSE2__)
    unsigned m = unsigned(_mm_movemask_ps(_mm_cmpngt_ps(_mm_loadu_ps(G.slack), _mm_set1_ps(near))));
    if constexpr (Columns) {
        const __m128i c = _mm_set1_epi32(column);
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(G.colLo));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(G.colHi));
        m &= ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpgt_epi32(lo, c), _mm_cmpgt_epi32(c, hi)))));
    }
    return m;
#else
    unsigned m = 0;
    for (int j = 0; j < 4; ++j) {
        if (G.slack[j] > near) continue;
        if (Columns && (column < G.colLo[j] || column > G.colHi[j])) continue;
        m |= 1u << j;
    }
    return m;
#endif
}

// kept: the candidates that pass the cache byte and caster flag, and their list positions
// (count of them); the walk then leaves out those tests. line: the casters of the line list
// that can reach the point's segment, with their list positions; the skip rule still applies.
// Both are tested four entries at a time for what lets a caster through, and the walk takes
// the entries that pass in their order, so it meets the same occluders as the whole list.
template <int V, bool Kept = false, bool Line = false>
void Walk(int count, int light, int sample, int* blocker, int32_t* list, uint8_t* row, const int32_t* flagRow,
          uint8_t* shaRow, int column, float* rOut, float* gOut, float* bOut, const float* volLight = nullptr,
          const CasterSlot* kept = nullptr, const LineKeep* line = nullptr, float near = 0) {
    constexpr bool area = (V & V_AREA) != 0;
    constexpr bool pass2 = (V & V_PASS2) != 0;
    constexpr bool mirr = (V & V_MIRR) != 0;
    constexpr bool vol = (V & V_VOL) != 0;
    const RayHitStateRec& s = RayHitState;
    Segment seg;
    seg.ux = s.LightVec[0] * s.LightInvDist;
    seg.uy = s.LightVec[1] * s.LightInvDist;
    seg.uz = s.LightVec[2] * s.LightInvDist;
    LightDirRecip[0] = 1.0f / seg.ux;
    LightDirRecip[1] = 1.0f / seg.uy;
    LightDirRecip[2] = 1.0f / seg.uz;
    seg.ux2 = seg.ux * seg.ux; seg.uy2 = seg.uy * seg.uy; seg.uz2 = seg.uz * seg.uz;
    seg.dist2 = s.LightDist2;
    seg.Lx = LightPosX[light]; seg.Ly = LightPosY[light]; seg.Lz = LightPosZ[light];
    if constexpr (vol) {
        seg.Lx = volLight[0]; seg.Ly = volLight[1]; seg.Lz = volLight[2];
    }
    if constexpr (area) {
        seg.Lx += AreaSampleX[light][sample];
        seg.Ly += AreaSampleY[light][sample];
        seg.Lz += AreaSampleZ[light][sample];
    }
    // The transmission in locals: the cache marks are byte stores, which could alias it.
    float r = *rOut, g = *gOut, b = *bOut;
    // The walk stops once no light is left. Only a hit changes the transmission, so it is
    // tested after hits; a miss stops only a walk that started without light and has not hit.
    // The callers of the line walks take them only with light.
    bool dark = !Line && r == 0.0f && g == 0.0f && b == 0.0f;
    // The test of one candidate at list position i with offset terms c; true: the walk stops.
    auto test = [&](int i, int o, const float* c) __attribute__((always_inline)) -> bool {
        float Q[3], t = 0, ta = 0, tb = 0;
        if (!Occluder<area, area || vol>(o, seg, c, Q, &t, &ta, &tb)) return dark;
        const int type = ObjType[o];
        bool stands = true;
        const bool cut = vol ? (type == 1 || (type >= 5 && type <= 7) || type == 10 || type == 16)
                             : HasBoolean(type) && type != 11 && type != 15 && type != 17;
        if (ObjBoolKind[o] != 0 && cut)
            stands = CheckBoolForType(type, o, seg.Lx - Q[0], Q[1] - seg.Ly, seg.Lz - Q[2], seg.Lx, seg.Ly,
                                      seg.Lz) == 0;
        if (stands) {
            bool mark = true;
            if (ObjSeeThroughShadow[o] == 0 || NoSeeThrough(type, area)) {
                r = g = b = 0.0f;
            } else {
                int col, rw;
                if constexpr (vol) VolSeeThroughCoords(o, seg, Q, t, &col, &rw);
                else SeeThroughCoords(o, seg, Q, t, ta, tb, &col, &rw);
                const uint16_t sx = TexelAt(ObjActTexture[o][ACT_SHG], col, rw);
                if (sx == 0) {
                    mark = false;
                } else {
                    const int kind = ObjDissolveDist[o];
                    if (kind < 1 || kind > 10) {
                        r = g = b = 0.0f;
                    } else if (TexelAt(ObjActTexture[o][ACT_MIRROR], col, rw) != 0) {
                        const float k = ObjDissolveScaled[o];
                        r *= float((sx & 0xF800) >> 8) * k;
                        g *= float((sx & 0x07E0) >> 3) * k;
                        b *= float((sx & 0x001F) << 3) * k;
                    }
                }
            }
            if (mark) {
                *blocker = i;
                if constexpr (!pass2 && !vol) {
                    if constexpr (area) AreaReceiverRow[o] |= mirr ? 4 : 2;
                    else row[o] |= mirr ? 4 : 2;
                    if constexpr (!mirr) shaRow[o] = 1;
                }
            }
        }
        if (r == 0.0f && g == 0.0f && b == 0.0f) return true;
        dark = false;
        return false;
    };
    if constexpr (Kept) {
        // |u| for the kept casters' ball test; a segment that misses a caster's ball is a miss.
        const float ulen = std::sqrt(seg.ux2 + seg.uy2 + seg.uz2);
        const int n = kept->count;
        if (dark) {
            // A miss stops this walk while it is dark, so the balls are tested one by one.
            for (int k = 0; k < n; ++k) {
                const CasterGroup& G = kept->grp[k >> 2];
                const int j = k & 3;
                const int o = G.obj[j];
                if (seg.ux * G.cx[j] + seg.uy * G.cy[j] + seg.uz * G.cz[j] < G.k[j] * ulen) {
                    if (dark) break;
                    continue;
                }
                if (test(G.pos[j], o, LightObjTerms[light][o])) break;
            }
        } else {
            bool stop = false;
            const CasterGroup* G = kept->grp;
            for (int base = 0; base < n && !stop; base += 4, ++G) {
                unsigned m = BallLanes(*G, seg.ux, seg.uy, seg.uz, ulen) & LanesBelow(n, base);
                while (m) {
                    const int j = __builtin_ctz(m);
                    m &= m - 1;
                    const int o = G->obj[j];
                    if (test(G->pos[j], o, LightObjTerms[light][o])) {
                        stop = true;
                        break;
                    }
                }
            }
        }
    } else if constexpr (Line) {
        // A caster whose ball lies farther from the anchor's segment than the point's segment
        // can be from it is a miss; the first pass's screen columns are tested with it.
        constexpr bool columns = !pass2 && !mirr;
        const int n = line->count;
        bool stop = false;
        const LineGroup* G = line->grp;
        for (int base = 0; base < n && !stop; base += 4, ++G) {
            unsigned m = LineLanes<columns>(*G, near, column) & LanesBelow(n, base);
            if (m == 0) continue;
            // One lane is one test either way; for more, all four bytes at once.
            if (m & (m - 1)) {
                m &= CacheLanes<V>(*G, row, flagRow);
            } else {
                const int o = G->obj[__builtin_ctz(m)];
                if (CacheSkips<V>(row[o], flagRow, o)) continue;
            }
            while (m) {
                const int j = __builtin_ctz(m);
                m &= m - 1;
                const int o = G->obj[j];
                if (test(G->pos[j], o, LightObjTerms[light][o])) {
                    stop = true;
                    break;
                }
            }
        }
    } else {
        float terms[6];
        for (int k = 0; k < count; ++k) {
            const int o = list[k];
            const float* c = terms;
            if constexpr (vol) {
                // Triangles and quads never dim volumetric light; the offsets are taken here, since
                // the light's preselected terms need not cover every object of the octant lists.
                if (ObjType[o] == 15 || ObjType[o] == 17) continue;
                AreaTerms(o, seg, terms);
            } else if constexpr (!area) {
                if (CacheSkips<V>(row[o], flagRow, o)) continue;
                if constexpr (!pass2 && !mirr) {
                    const int32_t* box = LightObjScreenBox[light][o];
                    if (column < box[2] || column > box[3]) continue;
                }
                c = LightObjTerms[light][o];
            } else {
                AreaTerms(o, seg, terms);
            }
            if (test(k, o, c)) break;
        }
    }
    *rOut = r;
    *gOut = g;
    *bOut = b;
}

}  // namespace

void RayCalcShadowPass1(int count, int light, int* blocker, int32_t* list, uint8_t* shaRow, int column, int,
                        float* r, float* g, float* b) {
    uint8_t* row = ShadowObjObjTable[RayHitState.HitObject];
    // A walk that starts without light stops at its first tested occluder, hit or not: it
    // takes the whole list.
    if (CasterPassOpen && !(*r == 0.0f && *g == 0.0f && *b == 0.0f)) {
        const int h = list == LineShadowLists[0][light] ? 0 : list == LineShadowLists[1][light] ? 1 : -1;
        if (h >= 0 && count == LineShadowCounts[h][light]) {
            float near = 0;
            const LineKeep& line =
                KeepFor(LineKeeps[h][light], LineBalls[h][light], LineKeepStamp, light, count, list,
                        RayHitState.LightVec, &near, true);
            Walk<0, false, true>(count, light, 0, blocker, list, row, nullptr, shaRow, column, r, g, b, nullptr, nullptr,
                                 &line, near);
            return;
        }
    }
    Walk<0>(count, light, 0, blocker, list, row, nullptr, shaRow, column, r, g, b);
}

void RayCalcShadowPass2(int count, int light, int* blocker, int receiver, const int32_t* quadRow, int32_t* list,
                        float* r, float* g, float* b) {
    uint8_t* row = ShadowObjObjTable[receiver];
    if (RowPassOpen && list == Pass2ShadowList && count == Pass2ShadowCount && !(*r == 0.0f && *g == 0.0f && *b == 0.0f)) {
        float near = 0;
        const LineKeep& keep =
            KeepFor(RowKeeps[light], RowBalls[light], RowKeepStamp, light, count, list, RayHitState.LightVec, &near, false);
        Walk<V_PASS2, false, true>(count, light, 0, blocker, list, row, quadRow, nullptr, 0, r, g, b, nullptr, nullptr,
                                   &keep, near);
        return;
    }
    Walk<V_PASS2>(count, light, 0, blocker, list, row, quadRow, nullptr, 0, r, g, b);
}

void RayCalcShadowMirrPass1(int count, int light, int* blocker, int receiver, const int32_t* casterRow, int32_t* list,
                            float* r, float* g, float* b) {
    uint8_t* row = ShadowObjObjTable[receiver];
    if (CasterPassOpen && list == ShadowAllCasterList[light] && casterRow == LightCasterFlag[light] &&
        count == ShadowAllCasterCount[light]) {
        const CasterSlot& kept = CasterSlotFor(light, receiver, count, list, row, casterRow);
        Walk<V_MIRR, true>(count, light, 0, blocker, list, row, casterRow, nullptr, 0, r, g, b, nullptr, &kept);
        return;
    }
    Walk<V_MIRR>(count, light, 0, blocker, list, row, casterRow, nullptr, 0, r, g, b);
}

void RayCalcShadowMirrPass2(int count, int light, int* blocker, int receiver, const int32_t* casterRow, int32_t* list,
                            float* r, float* g, float* b) {
    uint8_t* row = ShadowObjObjTable[receiver];
    if (RowPassOpen && casterRow == LightCasterFlag[light] && list >= MirrorShadowList[0] &&
        list < MirrorShadowList[0] + size_t(MaxObjects) * MaxObjects && !(*r == 0.0f && *g == 0.0f && *b == 0.0f)) {
        float near = 0;
        const LineKeep& keep =
            KeepFor(MirrRowKeeps[light], MirrRowBalls[light], MirrRowKeepStamp, light, count, list,
                    RayHitState.LightVec, &near, false);
        Walk<V_PASS2 | V_MIRR, false, true>(count, light, 0, blocker, list, row, casterRow, nullptr, 0, r, g, b,
                                            nullptr, nullptr, &keep, near);
        return;
    }
    Walk<V_PASS2 | V_MIRR>(count, light, 0, blocker, list, row, casterRow, nullptr, 0, r, g, b);
}

void RayCalcShadowAreaPass1(int count, int light, int sample, int* blocker, int32_t* list, uint8_t* shaRow, float* r,
                            float* g, float* b) {
    Walk<V_AREA>(count, light, sample, blocker, list, nullptr, nullptr, shaRow, 0, r, g, b);
}

void RayCalcShadowAreaPass2(int count, int light, int sample, int* blocker, int, int32_t* list, float* r, float* g,
                            float* b) {
    Walk<V_AREA | V_PASS2>(count, light, sample, blocker, list, nullptr, nullptr, nullptr, 0, r, g, b);
}

void RayCalcShadowAreaMirrPass1(int count, int light, int sample, int* blocker, int, int32_t* list, float* r,
                                float* g, float* b) {
    Walk<V_AREA | V_MIRR>(count, light, sample, blocker, list, nullptr, nullptr, nullptr, 0, r, g, b);
}

void RayCalcShadowAreaMirrPass2(int count, int light, int sample, int* blocker, int, int32_t* list, float* r,
                                float* g, float* b) {
    Walk<V_AREA | V_PASS2 | V_MIRR>(count, light, sample, blocker, list, nullptr, nullptr, nullptr, 0, r, g, b);
}

int RayCalcShadowVolumetric(int count, int light, int32_t* list, const float* L, float* r, float* g, float* b) {
    int blocker = -2;
    Walk<V_VOL>(count, light, 0, &blocker, list, nullptr, nullptr, nullptr, 0, r, g, b, L);
    return blocker;
}
