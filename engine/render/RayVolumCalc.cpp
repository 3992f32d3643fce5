// Volumetric light. The set-up stages build the per-sphere fields, the active sphere list and
// the octant occluder lists; the two passes walk the first-pass grid, cut each ray with every
// active sphere and raise the light records with a soft glow or with one of the march kernels.
#include "render/RayVolumCalc.h"

#include <cmath>

#include "render/Procedural.h"
#include "render/RayIntersect.h"
#include "render/RenderState.h"
#include "render/checkviewplane.h"
#include "render/rayglowdepth.h"
#include "render/raykernels.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "render/rayrender.h"
#include "render/rayshadow.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"

// Occluder lists by light and octant. VolSetupSteamTables fills them and VolTransmission reads
// them, moving the last blocker to the front, so the order inside a list carries no meaning.
// Entries at or past the matching SteamCounts value are stale.
int32_t SteamTables[MaxLights][SteamOctants][MaxObjects];
int32_t SteamCounts[MaxLights][SteamOctants];
// Rebuilt for a grid line by VolCalcLights from VisibleObjList. A sphere with both band bits set
// stands in both lists.
int32_t VolLeftList[MaxObjects], VolRightList[MaxObjects];
int VolLeftCount = 0, VolRightCount = 0;

namespace {

// SphereOnRay gives up at or below this glow factor, so a chord that merely grazes a sphere costs
// no march.
constexpr float MinGlow = 0.0039f;
// Keeps the whole part of a cell coordinate within 0 to 31, which the 5-bit fields of the cell
// index in ProcKernel depend on.
constexpr int ProcLimit = 2097151;   // 32.0 in 16.16, less one

inline float Sq(float v) { return v * v; }

// Squared distance of o's centre from a point in the ray frame.
inline float CentreDist2(int o, float x, float y, float z) {
    // The y term is a sum because a sphere's stored y has the opposite sign to the ray frame: with
    // ObjPosY at 5 the centre lies at y = -5.
    return Sq(ObjPosX[o] - x) + Sq(y + ObjPosY[o]) + Sq(ObjPosZ[o] - z);
}

// Ramp numbers count from 1: g = 1 reads entry 0, and g = 0 or a number past the count means no
// ramp.
inline void RampSlot(int o, int g) {
    if (g >= 1 && g <= ProcGradientCount) {
        ObjVolFactorR[o] = RampFactorR[g - 1];
        ObjVolFactorG[o] = RampFactorG[g - 1];
        ObjVolFactorB[o] = RampFactorB[g - 1];
        ObjVolRampMode[o] = RampMode[g - 1];
    } else {
        // No ramp: the procedural kernels have nothing to scale.
        ObjVolFactorR[o] = ObjVolFactorG[o] = ObjVolFactorB[o] = 0.0f;
        ObjVolRampMode[o] = 0;
    }
}

// Puts the sphere's centre into the ray frame, where y is negated, so that it can be subtracted
// directly from sample points.
inline void Centre(int o, float* C) {
    C[0] = ObjPosX[o];
    C[1] = -ObjPosY[o];
    C[2] = ObjPosZ[o];
}

// Sample count of a march over |t2 - t1| at the sphere's rate: N and the step from E to X.
// Below one sample the march takes one, with no step; *full tells which.
inline int Samples(float n, const float* E, const float* X, float* step, bool* full) {
    // With n = 4.2 the march gets 4 samples, a quarter of the chord apart. A loop from 0 to N - 1
    // then includes E but not X. A NaN fails this test and takes the single-sample way.
    if (n >= 1.0f) {
        int N = RoundInt(n);
        if (N < 1) N = 1;
        const float inv = 1.0f / float(N);
        for (int k = 0; k < 3; ++k) step[k] = (X[k] - E[k]) * inv;
        *full = true;
        return N;
    }
    // The zero step leaves the single sample at E. VolCalcLightCase7 replaces this step because
    // its loop starts at 1.
    step[0] = step[1] = step[2] = 0.0f;
    *full = false;
    return 1;
}

// Texel column and row of the offset q from a sample to the centre, with its length l.
inline uint16_t SphereTexel(int o, const float* q, float l) {
    // The factor is 128 / (2 pi), so a full turn spans 128 columns and a quarter turn shifts the
    // column by 32.
    const int col = RoundInt((TableAtan2(q[2], q[0]) + ObjTexAngle[o]) * 20.37183272f);
    // A sample at the very centre has no direction: it takes the equator row.
    const float k = l > 0.0f ? q[1] * ObjRadius64[o] * ObjRadius[o] / l : 0.0f;
    // Row 64 is the equator. Dividing by l above makes the row depend on the direction of the
    // offset and not on its length.
    const int row = RoundInt(k + 64.0f);
    return TexelAt(ObjTexture[o], col, row);
}

// Marches the chord through a cube of 32 x 32 x 32 cells in 16.16 fixed point and sums the ramp
// entries the cells select. U, V and W hold the offset from the sample to the centre plus 16.0, so
// the centre falls at cell 16 and the coordinates change by minus the step as the sample moves
// from E to X.
int ProcKernel(int o, int rec, float t1, float t2, const float* E, const float* X, float s) {
    const int space = ObjVolSpaceIdx[o];
    const uint16_t* cells = ObjProcSpace[o];
    const float* ramp = ObjProcGradient[o];
    // A sphere without its own volume (case 6, or an unbound one) has nothing to sample.
    if (!cells || !ramp || space < 1 || space > ProcSpaceCount) return 0;
    // Set before the chord is tested, so a space counts as used even when this ray misses its
    // cube.
    ProcSpaceUsed[space - 1] = 1;
    const float n = std::fabs(t2 - t1) * ObjVolStepRate[o] * ObjVolFade[o];
    // Unlike the kernels built on Samples, a chord shorter than one sample adds nothing here. The
    // negated test also turns away a NaN.
    if (!(n >= 1.0f)) return 0;
    int N = RoundInt(n);
    if (N < 1) return 0;
    const float k = ObjVolCellScale[o], S = k / float(N);
    const int64_t dU = RoundInt((X[0] - E[0]) * S), dV = RoundInt((X[1] - E[1]) * S),
                  dW = RoundInt((X[2] - E[2]) * S);
    // 1048576 is 16.0 in 16.16. The 64-bit type lets the slab test multiply the step by N without
    // overflow.
    int64_t U = int64_t(RoundInt((ObjPosX[o] - E[0]) * k)) + 1048576;
    int64_t V = int64_t(RoundInt(-(E[1] + ObjPosY[o]) * k)) + 1048576;
    int64_t W = int64_t(RoundInt((ObjPosZ[o] - E[2]) * k)) + 1048576;
    // If both ends of the march lie beyond the same face of a slab, so does everything between
    // them. For example, a start of -10 and an end of -500 can never enter, while -10 and 500 may.
    auto misses = [N](int64_t a, int64_t e) {
        const int64_t b = a - int64_t(N) * e;
        return (a < 0 && b < 0) || (a > ProcLimit && b > ProcLimit);
    };
    if (misses(U, dU) || misses(V, dV) || misses(W, dW)) return 0;
    auto in = [](int64_t a) { return a >= 0 && a <= ProcLimit; };
    // Shared by the skip and the sampling loop, so the two together never take more than N steps.
    int i = 0;
    // A chord can meet every slab and still pass beside the cube: the skip ends with the samples.
    while (i < N && !(in(U) && in(V) && in(W))) {
        U -= dU; V -= dV; W -= dW;
        ++i;
    }
    float sr = 0, sg = 0, sb = 0, sl = 0;
    const bool rgb = ObjVolRampMode[o] == 0;
    // Leaving the cube ends the march: the cube is convex, so a straight chord cannot come back
    // in.
    while (i < N && in(U) && in(V) && in(W)) {
        // W, V and U give the high, middle and low five bits. At the centre all three are 16,
        // which gives 16384 + 512 + 16 = 16912.
        const int cell = cells[(int(W >> 16) << 10) + (int(V >> 16) << 5) + int(U >> 16)];
        int e = cell >> 5;
        if (e > RampEntries - 1) e = RampEntries - 1;   // the noise fill reaches past the ramp
        // Mode 0 reads a colour from slots 1 to 3 of a four-float entry. Other modes read one
        // brightness from the table behind those entries, and the sphere's ramp factors colour it
        // afterwards.
        if (rgb) {
            sr += ramp[4 * e + 1]; sg += ramp[4 * e + 2]; sb += ramp[4 * e + 3];
        } else {
            sl += ramp[4 * RampEntries + e];
        }
        U -= dU; V -= dV; W -= dW;
        ++i;
    }
    // For a light's sphere the sample count grows with the ring size and ObjVolStrength holds its
    // inverse, so more samples refine the sum without brightening it by the same factor.
    const float m = ObjVolStrength[o] * s;
    if (rgb) return VolRaiseRecord(LightGrid[rec], sr * m, sg * m, sb * m);
    return VolRaiseRecord(LightGrid[rec], sl * ObjVolFactorR[o] * m, sl * ObjVolFactorG[o] * m,
                          sl * ObjVolFactorB[o] * m);
}

// Cases 3 and 5: the light towards the centre, dimmed by the occluders; case 3 also the texture.
template <bool Textured>
int ShadowKernel(int o, int rec, float t1, float t2, const float* E, const float* X, float s, float cr, float cg,
                 float cb) {
    float step[3];
    bool full;
    // The result is at least 1, so the division by N after the loop is defined even for a
    // vanishing chord.
    const int N = Samples(std::fabs(t2 - t1) * ObjVolStepRate[o] * ObjVolFade[o], E, X, step, &full);
    float C[3];
    Centre(o, C);
    float tr = 0, tg = 0, tb = 0, xr = 0, xg = 0, xb = 0;
    for (int i = 0; i < N; ++i) {
        const float P[3] = {E[0] + float(i) * step[0], E[1] + float(i) * step[1], E[2] + float(i) * step[2]};
        // Preset to full light because VolTransmission returns early without writing them when
        // there is nothing to test.
        float r = 1.0f, g = 1.0f, b = 1.0f;
        const int hit = VolTransmission(o, P, &r, &g, &b);
        tr += r; tg += g; tb += b;
        if constexpr (Textured) {
            // A sample for which VolTransmission reports a blocker adds no texture, though its
            // transmission still enters the sums above.
            if (!hit) {
                const float q[3] = {C[0] - P[0], C[1] - P[1], C[2] - P[2]};
                const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                const uint16_t t = SphereTexel(o, q, l);
                if (t != 0) {
                    // The weight falls linearly from 1 at the centre to 0 at the sphere's surface.
                    const float w = 1.0f - l * ObjInvRadius[o];
                    // The three 5-6-5 fields are moved to the top of 16 bits, so that full red,
                    // green and blue come to 0xF800, 0xFC00 and 0xF800 and can be weighted alike.
                    xr += float(t & 0xF800) * w;
                    xg += float((t & 0x07E0) << 5) * w;
                    xb += float((t & 0x001F) << 11) * w;
                }
            }
        }
    }
    const float k = ObjVolFade[o] * s / float(N);
    // The textured form takes its colour from the texels and does not read cr, cg and cb. The
    // plain form averages the transmission over N and scales those colours by it.
    if constexpr (Textured) return VolRaiseRecord(LightGrid[rec], tr * xr * k, tg * xg * k, tb * xb * k);
    return VolRaiseRecord(LightGrid[rec], tr * k * cr, tg * k * cg, tb * k * cb);
}

// Per-frame ray-frame offsets of the active spheres from the start of the eye rays.
float g_eyeC[MaxObjects][3];

// The glow or the volume of sphere o along the ray P(t) = (Ox - t dx, Oy + t dy, Oz - t dz),
// t1 < t2 its chord, limit2 the squared distance of the surface hit. 1 when the record was raised.
int SphereOnRay(int o, int rec, const float* O, const float* d, float d2, float t1, float t2, float limit2, float s,
                bool mirrored) {
    // x and z run against the stored direction while y runs with it. Points built with other signs
    // would not match the chord ends the callers computed.
    auto at = [&](float t, float* P) {
        P[0] = O[0] - t * d[0]; P[1] = O[1] + t * d[1]; P[2] = O[2] - t * d[2];
    };
    const float rho = ObjVolDensity[o];
    // Zero means a soft glow computed from the chord alone. Anything else goes on to a march
    // kernel.
    if (ObjVolLight[o] == 0) {
        float g;
        bool inside = false;
        // The ray start lies outside the sphere or on it. ObjVolDist must therefore belong to the
        // same start point as O, which is why the mirror pass rewrites it for each hit.
        if (ObjRadius[o] <= ObjVolDist[o]) {
            // Accepts a sphere ahead of the start or one that the start cuts through, and drops
            // one that lies wholly behind. The entry must also come before the surface hit.
            if (!((t1 > 0 || (t1 < 0 && 0 < t2)) && t1 * t1 < limit2)) return 0;
            g = Sq(t1 - t2) * d2 * rho;
        } else {
            // From inside, what counts is the path from the start to the exit, so t1 plays no part
            // in the glow. Its new value merely places the first wave point just ahead of the
            // start.
            g = t2 * t2 * d2 * rho;
            t1 = 1.0f;
            inside = true;
        }
        // Written as a negation so that a NaN, or the negative density of a sphere past the view
        // range, is turned away as well.
        if (!(g > MinGlow)) return 0;
        const int wave = ObjVolWave[o];
        if (wave != 0 && !(mirrored && inside)) {
            const float tau = AnimTime * ObjVolWaveSpeed[o], q = ObjVolWaveScale[o];
            // Added to a ray point, these give its offset from the centre plus a time drift, with
            // y summed because of its stored sign. The pattern thus travels with the sphere.
            const float a[3] = {tau - ObjPosX[o], ObjPosY[o] + tau, tau - ObjPosZ[o]};
            float P1[3], P2[3];
            at(t1, P1);
            at(t2, P2);
            g *= ProceduralWaveDiff(wave, (P1[0] + a[0]) * q, (P1[1] + a[1]) * q, (P1[2] + a[2]) * q,
                                    (P2[0] + a[0]) * q, (P2[1] + a[1]) * q, (P2[2] + a[2]) * q);
        }
        return VolRaiseRecord(LightGrid[rec], g * ObjVolColR[o], g * ObjVolColG[o], g * ObjVolColB[o]);
    }
    float g;
    // The chord parameters are compared with this distance directly, so t measures length as far
    // as the direction has unit length.
    const float limit = std::sqrt(limit2);
    if (ObjVolDist[o] < ObjRadius[o]) {
        // The glow is taken from the unclipped exit. Clipping t2 at the surface afterwards
        // shortens the march but leaves the threshold test and the colours of the glow unchanged.
        g = t2 * t2 * d2 * rho;
        if (!(g > MinGlow)) return 0;
        if (t2 * t2 > limit2) t2 = limit;
        // The march starts one unit ahead of the eye. A surface closer than that puts t2 below t1,
        // which is why the kernels take the absolute difference.
        t1 = 1.0f;
    } else {
        // An entry ahead must come before the surface, and an entry behind needs an exit ahead. An
        // entry at exactly 0 is turned away by both branches.
        if (t1 > 0) {
            if (!(t1 * t1 < limit2)) return 0;
        } else if (!(t1 < 0 && 0 < t2)) {
            return 0;
        }
        g = Sq(t1 - t2) * d2 * rho;
        if (!(g > MinGlow)) return 0;
        // Only a chord end ahead of the ray start can lie behind the surface.
        if (t1 > 0 && t1 * t1 > limit2) t1 = limit;
        if (t2 * t2 > limit2) t2 = limit;
    }
    float E[3], X[3];
    at(t1, E);
    at(t2, X);
    // ObjVolCase comes from VolSetupObjParams, which must have run after the last change to the
    // sphere's texture or volume settings. Case 0 draws nothing.
    switch (ObjVolCase[o]) {
    case 1: return VolCalcLightCase1(o, rec, t1, t2, E, X, s);
    case 2: return VolCalcLightCase2(o, rec, t1, t2, E, X, s);
    case 3:
        return VolCalcLightCase3(o, rec, t1, t2, E, X, s, float(RoundInt(g * ObjVolColR[o])),
                                 float(RoundInt(g * ObjVolColG[o])), float(RoundInt(g * ObjVolColB[o])));
    case 4: return VolCalcLightCase4(o, rec, t1, t2, E, X, s);
    case 5:
        return VolCalcLightCase5(o, rec, t1, t2, E, X, s, float(RoundInt(g * ObjVolColR[o])),
                                 float(RoundInt(g * ObjVolColG[o])), float(RoundInt(g * ObjVolColB[o])));
    case 6: return VolCalcLightCase6(o, rec, t1, t2, E, X, s);
    case 7: return VolCalcLightCase7(o, rec, t1, t2, E, X, s);
    default: return 0;
    }
}

// Lines three grid lines above and below a line that received light are smoothed and painted:
// the smoothing spreads the light two grid lines each way, and a block is painted only between
// two flagged lines, so the outermost smoothed line needs a flagged line beyond it.
void FlagLines(int y, int height) {
    // Tells the later stages that at least one line holds light. The neighbours must be flagged
    // too, or the smoothed edge would not be painted.
    VolLineDrawn = 1;
    const int top = height < MaxLightLines ? height : MaxLightLines;
    for (int k = -3; k <= 3; ++k) {
        const int v = y + k * GridStepY;
        if (v >= 0 && v < top) LightLineFlags[v] = 1;
    }
}

// Active list of a pass: the flare spheres whose volume reaches within the far distance.
void BuildActiveList(bool direct) {
    // Starts from an empty list, so the latest build replaces the earlier one. Without direct,
    // ObjVolDist keeps its old values, and VolCalcMirrorLights sets both distance and density
    // itself before using them.
    VisibleObjCount = 0;
    const float ox = RayOrigin[0], oy = RayOrigin[1], oz = RayOrigin[2];
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int o = GlobalObjList[k];
        // The radius test also protects the division by ObjRadiusSq below.
        if (!IsFlareSphere(o) || !(ObjRadiusSq[o] > 0.0f)) continue;
        const float d2 = CentreDist2(o, ox, oy, oz);
        if (!(d2 + ObjRadiusSq[o] < FarDist2)) continue;
        if (direct) {
            // Applied to eye rays alone: a sphere outside the view can still show in a reflection.
            if (CheckBoxInPyramid(o) == 0) continue;
            ObjVolDist[o] = std::sqrt(d2);
        }
        VisibleObjList[VisibleObjCount++] = o;
        // Falls linearly with distance and turns negative past 1 / InvViewRange, where the glow
        // test in SphereOnRay rejects a volume.
        const float near = 1.0f - InvViewRange * ObjVolDist[o];
        ObjVolDensity[o] = ObjVolLight[o] != 0 ? near / ObjRadiusSq[o] : ObjQuarterInvRadSq[o] * ObjGlow[o] * near;
    }
}

}  // namespace

// A sphere with ObjEnabled at zero is a light volume. VolOccluderInRange asks for the opposite, so
// a sphere is never both a volume and an occluder.
bool IsFlareSphere(int o) { return ObjType[o] == 1 && ObjEnabled[o] == 0; }

// Keeps the larger value per channel instead of adding, so overlapping spheres do not sum up. The
// comparison comes before rounding: 10.3 over a stored 10 returns 1 although 10 is stored again.
// Negative and NaN values do not raise a record that holds zero or more.
int VolRaiseRecord(LightRecord& rec, float r, float g, float b) {
    int raised = 0;
    if (float(rec.r) < r) { rec.r = RoundInt(r); raised = 1; }
    if (float(rec.g) < g) { rec.g = RoundInt(g); raised = 1; }
    if (float(rec.b) < b) { rec.b = RoundInt(b); raised = 1; }
    return raised;
}

bool VolOccluderInRange(int o, const float* L, float R) {
    const int type = ObjType[o];
    // These types store y with the opposite sign to the light's position, so their distance needs
    // the sum. The list is not the one used for boxes in VolSetupSteamTables, where types 5 and 7
    // take the difference.
    const bool ycopy = type == 1 || type == 5 || type == 7 || type == 10 || type == 11 || type == 16;
    const float dx = L[0] - ObjPosX[o], dy = ycopy ? L[1] + ObjPosY[o] : L[1] - ObjPosY[o], dz = L[2] - ObjPosZ[o];
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Uses the whole side lengths, not half of them, as reach from the object's position. This
    // holds the box wherever the position lies inside it and errs towards accepting: a side of 2
    // with R = 10 passes up to 12. The pairwise and radius tests then trim the corners.
    auto box = [&](float radius) {
        const float ex = ObjBoxMaxX[o] - ObjBoxMinX[o], ey = ObjBoxMaxY[o] - ObjBoxMinY[o],
                    ez = ObjBoxMaxZ[o] - ObjBoxMinZ[o];
        return std::fabs(dx) <= ex + R && std::fabs(dy) <= ey + R && std::fabs(dz) <= ez + R &&
               std::sqrt(dx * dx + dy * dy) <= std::sqrt(ex * ex + ey * ey) + R &&
               std::sqrt(dx * dx + dz * dz) <= std::sqrt(ex * ex + ez * ez) + R &&
               std::sqrt(dy * dy + dz * dz) <= std::sqrt(ey * ey + ez * ez) + R && dist <= radius + R;
    };
    // Restricts a flat object to lights on one side of it, with the sense reversed for y. A zero
    // normal component decides nothing and passes.
    auto side = [](float n, float d, bool y) {
        if (n == 0) return true;
        return y ? (n > 0 && d <= 0) || (n < 0 && d >= 0) : (n > 0 && d >= 0) || (n < 0 && d <= 0);
    };
    switch (type) {
    case 1: return ObjEnabled[o] != 0 && dist <= R + std::sqrt(ObjRadiusSq[o]);
    case 2: return box(std::sqrt(ObjRadiusSq[o])) && side(ObjNormY[o], L[1] - ObjPosY[o], true);
    case 3: return box(std::sqrt(ObjRadiusSq[o])) && side(ObjNormX[o], L[0] - ObjPosX[o], false);
    case 4: return box(std::sqrt(ObjRadiusSq[o])) && side(ObjNormZ[o], L[2] - ObjPosZ[o], false);
    case 12: case 13: case 14: return box(std::sqrt(ObjRadiusSq[o]));
    case 5: case 6: case 7: return box(ObjBoundRadius[o]);
    case 10: case 11: return dist <= std::sqrt(ObjBoundRadiusSq[o]) + R;
    case 16: return dist <= std::sqrt(ObjRadiusSq[o]) + R;
    // Types not named above never enter an octant list and so cast no shadow into a volume.
    default: return false;
    }
}

void VolSetupSteamTables(float g) {
    for (int l = 0; l < LightCount && l < MaxLights; ++l) {
        int32_t* counts = SteamCounts[l];
        // Cleared before the light can be skipped, so a skipped light has empty lists and
        // VolTransmission leaves its volume unshadowed instead of reading last frame's entries.
        for (int k = 0; k < SteamOctants; ++k) counts[k] = 0;
        const float L[3] = {LightPosX[l], LightPosY[l], LightPosZ[l]};
        const float range = LightRange[l];
        const float eye = std::sqrt(Sq(L[0] - EyeX) + Sq(L[1] - EyeY) + Sq(L[2] - EyeZ));
        // Lights without a volume, with a nominal flare, too far from the eye or with a range of
        // 10 or less get no occluders.
        if (LightFlareFade[l] == 0 || LightFlareNominal[l] != 0 || !(eye < (1.0f - g) * range + ViewRange) ||
            !(range > 10.0f))
            continue;
        const float R = range * LightFlareIntensity[l];
        for (int i = 0; i < GlobalObjCount; ++i) {
            const int o = GlobalObjList[i];
            const int type = ObjType[o];
            if (type == 0 || !VolOccluderInRange(o, L, R)) continue;
            const bool flip = type == 1 || type == 10 || type == 11 || type == 16;
            // A light at x = 5 and a box from 3 to 9 give ax = 2 and bx = -4, so both x0 and x1
            // hold and the object enters the octants on both sides. A box around the light goes
            // into all eight.
            const float ax = L[0] - ObjBoxMinX[o], bx = L[0] - ObjBoxMaxX[o];
            const float az = L[2] - ObjBoxMinZ[o], bz = L[2] - ObjBoxMaxZ[o];
            const float ay = flip ? L[1] + ObjBoxMinY[o] : L[1] - ObjBoxMinY[o];
            const float by = flip ? L[1] + ObjBoxMaxY[o] : L[1] - ObjBoxMaxY[o];
            // Per axis: part 0 (larger coordinates) and part 1 (smaller) reached.
            const bool x0 = ax <= 0 || bx <= 0, x1 = ax >= 0 || bx >= 0;
            const bool y0 = ay <= 0 || by <= 0, y1 = ay >= 0 || by >= 0;
            const bool z0 = az <= 0 || bz <= 0, z1 = az >= 0 || bz >= 0;
            for (int k = 0; k < SteamOctants; ++k) {
                // Bit 1 selects x, bit 2 z and bit 4 y, set for the side with smaller coordinates.
                // VolTransmission builds its index the same way, and the two must change together.
                const bool xs = (k & 1) ? x1 : x0, zs = (k & 2) ? z1 : z0, ys = (k & 4) ? y1 : y0;
                if (xs && ys && zs && counts[k] < MaxObjects) SteamTables[l][k][counts[k]++] = o;
            }
        }
    }
}

// Copies the flare settings of a light to the sphere that shows it. It has to run before
// VolSetupObjParams, which picks the kernel from these values and leaves spheres owned by a light
// otherwise alone.
void VolSetupLightParams(float s) {
    // Shares the brightness among the lights: with four of them each sphere gets a quarter of its
    // light's colour.
    const float perLight = LightCount > 0 ? 1.0f / float(LightCount) : 0.0f;
    for (int l = 0; l < LightCount && l < MaxLights; ++l) {
        const int o = LightFlareObj[l];
        if (o < 0 || o >= MaxObjects) continue;
        ObjVolColR[o] = LightColR[l] * perLight;
        ObjVolColG[o] = LightColG[l] * perLight;
        ObjVolColB[o] = LightColB[l] * perLight;
        const float ring = LightFlareRingSize[l];
        // A zero ring size gives a zero inverse, so the strength below becomes 0 rather than
        // infinite.
        ObjVolInvRing[o] = ring != 0.0f ? 1.0f / ring : 0.0f;
        ObjVolStepRate[o] = ring * s;
        ObjVolWaveScale[o] = LightStreakDensity[l] * ObjInvRadius[o];
        ObjVolWave[o] = LightStreakIntensity[l];
        ObjVolWaveSpeed[o] = LightStreakSharpness[l];
        ObjVolLight[o] = LightFlareFade[l];
        ObjVolNominal[o] = LightFlareNominal[l];
        ObjVolDistort[o] = LightFlareDistort[l];
        ObjVolSpaceIdx[o] = int8_t(LightStarFilter[l]);
        ObjVolRampIdx[o] = int8_t(LightFlareRotation[l]);
        // Marks the sphere as owned by this light. VolTransmission finds the occluder lists
        // through this index.
        ObjVolLightIdx[o] = l;
        // A light's sphere samples its ramp as a standalone sphere does.
        RampSlot(o, ObjVolRampIdx[o]);
        // Falls with the squared distance: at half the far distance 0.75 is left. The clamp keeps
        // it from going negative beyond the far distance.
        float fade = 1.0f - CentreDist2(o, EyeX, EyeY, EyeZ) * InvFarDist2;
        if (fade < 0.0f) fade = 0.0f;
        ObjVolFade[o] = fade;
        ObjVolStrength[o] = ObjVolInvRing[o] * fade;
        // 27.71281292 is 16 times the root of 3. An offset of one radius spans about 27.7 cells,
        // so the 16 cells from centre to face reach 0.577 of the radius and the cube's corners
        // just touch the sphere.
        ObjVolCellScale[o] = ObjInvRadius[o] * 65536.0f * 27.71281292f;
    }
}

void VolSetupObjParams() {
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int o = GlobalObjList[k];
        // An index of -1 marks a standalone sphere. Its step rate and inverse ring size are not
        // set here and must be in place already.
        if (IsFlareSphere(o) && ObjVolLightIdx[o] == -1) {
            ObjVolFade[o] = 1.0f - CentreDist2(o, EyeX, EyeY, EyeZ) * InvFarDist2;
            ObjVolStrength[o] = ObjVolFade[o] * ObjVolInvRing[o];
            ObjVolCellScale[o] = 65536.0f * ObjInvRadius[o] * 16.0f * 1.7320508075688772f;
            RampSlot(o, ObjVolRampIdx[o]);
        }
        // Reset first, so a sphere whose volume was switched off does not keep the kernel of an
        // earlier frame.
        ObjVolCase[o] = 0;
        if (ObjVolLight[o] == 0) continue;
        const int t = ObjTexture[o];
        const bool nominal = ObjVolNominal[o] != 0, distort = ObjVolDistort[o] != 0;
        // An untextured sphere gets the moving wave (4) if nominal and distorted, else the
        // shadowed light (5). A textured one gets shadow and texture (3) if not nominal, the wave
        // over the texture (1) if distorted, the cell volume (2 or 6) with a texture 1024 wide,
        // and otherwise the paired-texel march (7).
        if (t == 0) ObjVolCase[o] = nominal && distort ? 4 : 5;
        else if (!nominal) ObjVolCase[o] = 3;
        else if (distort) ObjVolCase[o] = 1;
        else if (t > 0 && t < MaxTextures && TexWidthMask[t] == 1023) ObjVolCase[o] = ObjProcSpace[o] ? 2 : 6;
        else ObjVolCase[o] = 7;
    }
}

// Builds the list without the view test, as reflected rays need. VolCalcLights removes spheres
// from the list while it runs, so a build is needed again before the list is reused.
void VolSetupObjDist() { BuildActiveList(false); }

// Builds the list for eye rays and measures distances from RayOrigin, which SphereOnRay relies on
// to tell inside from outside.
void VolSetupObjParams2() { BuildActiveList(true); }

// Needs the list already built, and must run before VolCalcLights, which reads both the seen marks
// and the band bits set here.
void VolSetupVerticalInit() {
    for (int i = 0; i < VisibleObjCount; ++i) {
        const int o = VisibleObjList[i];
        // Without this reset, marks left by an earlier pass could drop a sphere on the first line.
        ObjVolSeenNow[o] = ObjVolSeenPrev[o] = -1;
        // Clears the two side bits and keeps the others, which belong to other uses of the mask.
        int32_t m = ObjBandMask[o] & ~(8 | 16);
        if (CheckBoxViewPlane(o, 1.0f, 20) != 0) m |= 8;
        if (CheckBoxViewPlane(o, 1.0f, 18) != 0) m |= 16;
        ObjBandMask[o] = m;
    }
}

// Returns 1 if an occluder was found and 0 otherwise. The early exits do not write r, g and b, so
// callers must preset them. It overwrites the light vector in the shared RayHitState.
int VolTransmission(int o, const float* P, float* r, float* g, float* b) {
    const int l = ObjVolLightIdx[o];
    // A standalone sphere has no light and no occluder lists: its volume is unshadowed.
    if (l < 0 || l >= LightCount || l >= MaxLights) return 0;
    float C[3];
    Centre(o, C);
    RayHitStateRec& s = RayHitState;
    s.LightVec[0] = C[0] - P[0];
    s.LightVec[1] = C[1] - P[1];
    s.LightVec[2] = C[2] - P[2];
    s.LightDist2 = s.LightVec[0] * s.LightVec[0] + s.LightVec[1] * s.LightVec[1] + s.LightVec[2] * s.LightVec[2];
    // A component of zero or more means that the sample lies on the smaller-coordinate side of the
    // light, which is the part the set bit stands for in VolSetupSteamTables.
    const int k = (s.LightVec[0] >= 0 ? 1 : 0) + (s.LightVec[1] >= 0 ? 4 : 0) + (s.LightVec[2] >= 0 ? 2 : 0);
    const int count = SteamCounts[l][k];
    // At the centre itself there is no direction to trace, and the inverse distance below would
    // divide by zero.
    if (count == 0 || !(s.LightDist2 > 0.0f)) return 0;
    s.LightInvDist = 1.0f / std::sqrt(s.LightDist2);
    int32_t* list = SteamTables[l][k];
    const int blocker = RayCalcShadowVolumetric(count, l, list, C, r, g, b);
    if (blocker < 0) return 0;
    // The occluder that blocked last is tried first next time.
    if (blocker > 0) MoveToFront(blocker, list);
    return 1;
}

int VolCalcLightCase1(int o, int rec, float t1, float t2, const float* E, const float* X, float s) {
    float step[3];
    bool full;
    // The fade is left out of the sample count here and enters once, through ObjVolStrength.
    const int N = Samples(std::fabs(t2 - t1) * ObjVolStepRate[o], E, X, step, &full);
    float C[3];
    Centre(o, C);
    const float T = AnimTime;
    float sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < N; ++i) {
        const float q[3] = {C[0] - (E[0] + float(i) * step[0]), C[1] - (E[1] + float(i) * step[1]),
                            C[2] - (E[2] + float(i) * step[2])};
        const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        const uint16_t t = SphereTexel(o, q, l);
        if (t == 0) continue;
        // The product of the three waves lies between -1 and 1, so adding 1 and scaling by 0.2
        // gives 0 to 0.4. The texture is thus modulated but never subtracted from.
        const float w = (std::sin(0.001f * q[0] + T) * std::sin(0.003f * q[1] - T) * std::cos(0.001f * q[2] + T) +
                         1.0f) * 0.2f * (1.0f - l * ObjInvRadius[o]);
        sr += float(t & 0xF800) * w;
        sg += float((t & 0x07E0) << 5) * w;
        sb += float((t & 0x001F) << 11) * w;
    }
    const float k = ObjVolStrength[o] * s;
    return VolRaiseRecord(LightGrid[rec], sr * k, sg * k, sb * k);
}

int VolCalcLightCase2(int o, int rec, float t1, float t2, const float* E, const float* X, float s) {
    return ProcKernel(o, rec, t1, t2, E, X, s);
}

// Chosen when the sphere had no cells at set-up. ProcKernel checks the pointer again and returns 0
// while it is still null.
int VolCalcLightCase6(int o, int rec, float t1, float t2, const float* E, const float* X, float s) {
    return ProcKernel(o, rec, t1, t2, E, X, s);
}

int VolCalcLightCase3(int o, int rec, float t1, float t2, const float* E, const float* X, float s, float cr,
                      float cg, float cb) {
    return ShadowKernel<true>(o, rec, t1, t2, E, X, s, cr, cg, cb);
}

int VolCalcLightCase5(int o, int rec, float t1, float t2, const float* E, const float* X, float s, float cr,
                      float cg, float cb) {
    return ShadowKernel<false>(o, rec, t1, t2, E, X, s, cr, cg, cb);
}

// Pairs the texel at the previous sample with the one halfway to the current sample, so texture
// detail between samples is picked up. The loop runs from 1 to N and so ends at X, unlike the
// other marches.
int VolCalcLightCase7(int o, int rec, float t1, float t2, const float* E, const float* X, float s) {
    float step[3];
    bool full;
    int N = Samples(std::fabs(t2 - t1) * ObjVolStepRate[o] * ObjVolFade[o], E, X, step, &full);
    // Below one sample the single sample lies at the exit: the march advances before it samples.
    if (!full)
        for (int k = 0; k < 3; ++k) step[k] = X[k] - E[k];
    float C[3];
    Centre(o, C);
    const int tex = ObjTexture[o];
    auto uv = [&](const float* q, float l, int* u, int* v) {
        *u = TableAtan2Int(q[2], q[0]) + ObjTexAngleIndex[o];
        *v = RoundInt(l > 0.0f ? ObjRadius[o] * ObjRadius64[o] * q[1] / l : 0.0f) + 64;
    };
    float q[3] = {C[0] - E[0], C[1] - E[1], C[2] - E[2]};
    int up, vp;
    // Seeds the previous texel position with the entry point, which the first pass of the loop
    // needs.
    uv(q, std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), &up, &vp);
    float sr = 0, sg = 0, sb = 0;
    for (int i = 1; i <= N; ++i) {
        for (int k = 0; k < 3; ++k) q[k] = C[k] - (E[k] + float(i) * step[k]);
        const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        int u, v;
        uv(q, l, &u, &v);
        // Halfway round the short way: the angle columns repeat every 128.
        int du = (u - up) & 127;
        // From column 126 to 2 the masked difference is 4, so the midpoint is (252 + 4) / 2 = 128,
        // the same angle as column 0. From 2 to 126 it is 124, which becomes -4 and gives column
        // 0. A plain average would land at 64, on the opposite side.
        if (du >= 64) du -= 128;
        const uint16_t A = TexelAt(tex, (2 * up + du) >> 1, (vp + v) >> 1);
        const uint16_t B = TexelAt(tex, up, vp);
        if (A + B != 0) {
            const float w = 1.0f - l * ObjInvRadius[o];
            // Averages the two texels in the same top-of-16-bits scale as the other kernels: 16 is
            // the shift by 5 halved, and 1024 the shift by 11 halved.
            sr += float(((A & 0xF800) + (B & 0xF800)) >> 1) * w;
            sg += float((A & 0x07E0) + (B & 0x07E0)) * 16.0f * w;
            sb += float((A & 0x001F) + (B & 0x001F)) * 1024.0f * w;
        }
        up = u;
        vp = v;
    }
    const float k = ObjVolStrength[o] * s;
    return VolRaiseRecord(LightGrid[rec], sr * k, sg * k, sb * k);
}

int VolCalcLightCase4(int o, int rec, float t1, float t2, const float* E, const float* X, float s) {
    float step[3];
    bool full;
    const int N = Samples(std::fabs(t2 - t1) * ObjVolStepRate[o] * ObjVolFade[o], E, X, step, &full);
    float C[3];
    Centre(o, C);
    const float T3 = 3.0f * AnimTime;
    float sum = 0;
    for (int i = 0; i < N; ++i) {
        const float q[3] = {C[0] - (E[0] + float(i) * step[0]), C[1] - (E[1] + float(i) * step[1]),
                            C[2] - (E[2] + float(i) * step[2])};
        const float l2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
        // The fall-off uses the squared distance, so no root is needed. The terms can be negative,
        // and a negative total leaves the record as it was.
        sum += (1.0f - l2 * ObjInvRadiusSq[o]) * std::sin(0.003f * q[0] + T3) * std::sin(0.008f * q[1] - T3) *
               std::cos(0.003f * q[2] + T3);
    }
    const float F = (sum + 1.0f) * 0.1f * s * ObjVolFade[o] * ObjVolInvRing[o];
    // The wave scales the volume's own colour.
    return VolRaiseRecord(LightGrid[rec], F * ObjVolColR[o], F * ObjVolColG[o], F * ObjVolColB[o]);
}

void VolCalcLights(int w, int h, int, uint32_t*) {
    if (!ViewDirTable || !HitDistGrid || !LightGrid) return;
    const int stepX = GridStepX > 0 ? GridStepX : 1, stepY = GridStepY > 0 ? GridStepY : 1;
    const size_t viewSlots = ViewDirSlotCount(w, h);
    const float* O = RayOrigin;
    for (int i = 0; i < VisibleObjCount; ++i) {
        const int o = VisibleObjList[i];
        // With these signs the plain dot product with d gives the ray parameter closest to the
        // centre, because x and z run against d while y runs with it.
        g_eyeC[o][0] = O[0] - ObjPosX[o];
        g_eyeC[o][1] = -(O[1] + ObjPosY[o]);
        g_eyeC[o][2] = O[2] - ObjPosZ[o];
    }
    // The right-hand columns start on the grid at or after the split.
    const int splitCol = (XSplit + stepX - 1) / stepX * stepX;
    for (int y = 0; y < h && y < MaxScreenLines; y += stepY) {
        int lineHasLight = 0;
        int n = 0;
        VolLeftCount = VolRightCount = 0;
        for (int i = 0; i < VisibleObjCount; ++i) {
            const int o = VisibleObjList[i];
            const bool stays = !(ObjVolSeenPrev[o] >= 0 && ObjVolSeenNow[o] < 0);
            ObjVolSeenPrev[o] = ObjVolSeenNow[o];
            ObjVolSeenNow[o] = -1;
            if (!stays) continue;
            // Compacts the list in place. n never passes i, so no entry is overwritten before it
            // is read.
            VisibleObjList[n++] = o;
            if (ObjBandMask[o] & 8) VolLeftList[VolLeftCount++] = o;
            if (ObjBandMask[o] & 16) VolRightList[VolRightCount++] = o;
        }
        VisibleObjCount = n;
        if (n == 0) continue;
        // An empty side is left out: with no left spheres the scan starts at the first grid column
        // at or after the split, and with no right spheres it ends at the split.
        const int x0 = VolLeftCount == 0 ? splitCol : 0;
        const int x1 = VolRightCount == 0 ? (XSplit < w ? XSplit : w) : w;
        const int32_t row = LineRowOffset[y];
        for (int x = x0; x < x1; x += stepX) {
            const bool left = x < XSplit;
            const int32_t* list = left ? VolLeftList : VolRightList;
            const int count = left ? VolLeftCount : VolRightCount;
            const size_t slot = ViewDirSlot(x, y, w);
            if (slot >= viewSlots) continue;
            const float* d = ViewDirTable + size_t(slot) * 4;
            const int rec = row + x;
            const float limit2 = HitDistGrid[size_t(rec) * 2];
            const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            for (int j = 0; j < count; ++j) {
                const int o = list[j];
                const float* c = g_eyeC[o];
                // The squared radius less the squared length of the cross product of offset and
                // direction. For a unit direction this is half the chord, squared, and negative
                // when the ray misses.
                const float D = ObjRadiusSq[o] - Sq(c[1] * d[0] - d[1] * c[0]) - Sq(c[2] * d[1] - c[1] * d[2]) -
                                Sq(c[0] * d[2] - c[2] * d[0]);
                if (!(D >= 0)) continue;
                // Marked before any depth test, so a sphere hidden behind a surface on this line
                // still counts as crossed and is not dropped from the lines where it shows.
                ObjVolSeenNow[o] = 1;
                const float m = d[0] * c[0] + d[1] * c[1] + d[2] * c[2], r = std::sqrt(D);
                if (SphereOnRay(o, rec, O, d, d2, m - r, m + r, limit2, 1.0f, false)) {
                    lineHasLight = 1;
                    if (ObjVolLight[o] != 0) VolKernelDrew = 1;
                }
            }
        }
        if (lineHasLight) FlagLines(y, h);
    }
}

// Repeats the sphere test along the secondary ray of each recorded hit. The marked lines, records
// and both squared distances must come from a finished first pass over the same grid.
void VolCalcMirrorLights(int w, int h) {
    if (!ViewDirTable || !HitDistGrid || !LightGrid || !RayRecordGrid || VisibleObjCount == 0) return;
    const int stepX = GridStepX > 0 ? GridStepX : 1, stepY = GridStepY > 0 ? GridStepY : 1;
    const size_t viewSlots = ViewDirSlotCount(w, h);
    const float* O = RayOrigin;
    RayHitStateRec& st = RayHitState;
    for (int y = 0; y < h && y < MaxScreenLines; y += stepY) {
        if (MirrorLineFlags[y] == 0) continue;
        int lineHasLight = 0;
        const int32_t row = LineRowOffset[y];
        for (int x = 0; x < w; x += stepX) {
            const int rec = row + x;
            const RayRecord& rr = RayRecordGrid[rec];
            const int hit = rr.f[0];
            // A negative second field or an object index out of range means there is no secondary
            // ray to follow.
            if (rr.f[1] < 0 || hit < 0 || hit >= MaxObjects) continue;
            const size_t slot = ViewDirSlot(x, y, w);
            if (slot >= viewSlots) continue;
            const float* d = ViewDirTable + size_t(slot) * 4;
            const float t = std::sqrt(HitDistGrid[size_t(rec) * 2]);
            const float H[3] = {O[0] - t * d[0], O[1] + t * d[1], O[2] - t * d[2]};
            // The reflection reads the hit, its point and the incoming ray: give it this sample's.
            st.HitObject = hit;
            st.CurRecord = rec;
            st.RayDir[0] = d[0]; st.RayDir[1] = d[1]; st.RayDir[2] = d[2];
            st.SecondaryOrigin[0] = H[0]; st.SecondaryOrigin[1] = H[1]; st.SecondaryOrigin[2] = H[2];
            const int kind = ObjDissolveDist[hit];
            // Both directions read the hit point (the bump of a mirror, the normal of a
            // see-through surface): it is this sample's, not what an earlier trace left.
            ObjHitX[hit] = H[0]; ObjHitY[hit] = H[1]; ObjHitZ[hit] = H[2];
            // As the first pass chose the secondary ray: bent through kinds 1 to 10, else reflected.
            if (kind < 1 || kind > 10) {
                MirrorReflectDir();
            } else {
                // The shading vectors at this hit have to be in place before the ray is bent.
                CalcShadingVectors(hit, 4);
                RayDirRefract();
            }
            // Copied out because the shadow tests inside the kernels write to the same shared
            // state, while the direction is needed for the remaining spheres.
            const float r[3] = {st.RayDir[0], st.RayDir[1], st.RayDir[2]};
            const float r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
            // The second slot of the pair holds the squared distance along the secondary ray,
            // measured from H.
            const float limit2 = HitDistGrid[size_t(rec) * 2 + 1];
            // Scales the light by the surface's mirror value: 112 gives (112 + 16) / 256 = 0.5,
            // and 240 or more gives 1.
            float f = float(ObjMirror[hit] + 16) * 0.00390625f;
            if (f > 1.0f) f = 1.0f;
            for (int j = 0; j < VisibleObjCount; ++j) {
                const int o = VisibleObjList[j];
                const float c[3] = {H[0] - ObjPosX[o], -(H[1] + ObjPosY[o]), H[2] - ObjPosZ[o]};
                const float D = ObjRadiusSq[o] - Sq(-r[1] * c[0] + r[0] * c[1]) - Sq(r[1] * c[2] - r[2] * c[1]) -
                                Sq(-r[0] * c[2] + r[2] * c[0]);
                if (!(D >= 0)) continue;
                ObjVolSeenNow[o] = 1;
                const float dist = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                // Overwrites the eye distance with the distance from this hit point. The eye pass
                // must not run on these values, so VolSetupObjParams2 has to come before it again.
                ObjVolDist[o] = dist;
                const float near = 1.0f - InvViewRange * dist;
                // The soft glow takes f through the density, since it does not use the s argument.
                // The kernels receive f as s.
                ObjVolDensity[o] = (ObjVolLight[o] != 0 ? near / ObjRadiusSq[o]
                                                        : ObjQuarterInvRadSq[o] * ObjGlow[o] * near) * f;
                const float m = r[0] * c[0] + r[1] * c[1] + r[2] * c[2], sq = std::sqrt(D);
                if (SphereOnRay(o, rec, H, r, r2, m - sq, m + sq, limit2, f, true)) {
                    lineHasLight = 1;
                    if (ObjVolLight[o] != 0) VolKernelDrew = 1;
                }
            }
        }
        if (lineHasLight) FlagLines(y, h);
    }
}
