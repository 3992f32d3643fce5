// Light calculation: per light the range test, the light model, the shadow and the sums, for
// directly seen and mirrored points of both passes; area lights sample by sample.
#include "render/RayCalclight.h"

#include <cmath>

#include "render/RayIntersect.h"
#include "render/RenderState.h"
#include "render/raykernels.h"
#include "render/raymappinglight.h"
#include "render/raypreselect.h"
#include "render/raypreselect_lights.h"
#include "render/rayrender.h"
#include "render/rayrender_block.h"
#include "render/rayshadow.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

float LightShadeThreshold = 0.0f;

// Offsets of the samples from the light's position. SetAreaLightData fills the first ones and
// SetAreaRadioLightData appends more behind them, up to MaxAreaSamples a light.
float AreaSampleX[MaxLights][MaxAreaSamples], AreaSampleY[MaxLights][MaxAreaSamples],
    AreaSampleZ[MaxLights][MaxAreaSamples];
float AreaSampleColR[MaxLights][MaxAreaSamples], AreaSampleColG[MaxLights][MaxAreaSamples],
    AreaSampleColB[MaxLights][MaxAreaSamples];
// Distance from the light to the sample: 0 for a sample of the light's own layout, the length of
// the offset for a radiosity sample. AreaWorker takes it off the light's range.
float AreaSampleRadius[MaxLights][MaxAreaSamples];
// A count above 0 sends the light from the point-light drivers to the area workers.
int32_t AreaSampleCount[MaxLights];
// Samples with an index below this can be tested for shadow; the rest add their light unblocked.
int32_t AreaShadowSampleCount[MaxLights];
// FrameParity of the last first-pass point that had the sample in reach. The second pass takes up
// just the samples stamped with the current parity, so the first pass must run before it.
uint8_t AreaSampleStamp[MaxLights][MaxAreaSamples];
// Kept apart from the direct stamps, since a mirrored point reaches other samples than the point
// that shows it.
uint8_t AreaMirrSampleStamp[MaxLights][MaxAreaSamples];
int32_t AreaShadowList[MaxObjects];
int AreaShadowCount = -1;

namespace {

// last: the curve's LightModelCurveLast, at most 2047. Clamping before the rounding gives what
// RoundInt and clamping after it give: the bounds are whole numbers and rounding is monotonic;
// NaN reads as RoundInt's 0.
inline int CurveIndex(float x, float last) {
    // The curve pointers stand at the centre, so cosines from -1 to 1 become indices from -2047 to
    // 2047; 0.5 gives 1023.5, which rounds to 1024.
    float t = x * 2047.0f;
    // This has to come before the clamps, which a NaN would pass because its comparisons are
    // false.
    if (t != t) t = 0.0f;
    // A bumped normal longer than 1 must still read inside the curve.
    t = t > last ? last : t;
    t = t < -2047.0f ? -2047.0f : t;
    return int(std::lrintf(t));
}

// A curve number out of range falls back to curve 0 instead of reading past the tables.
inline int CurveNumber(int k) { return k < 0 || k >= LightModelCurveCount ? 0 : k; }

// Sum of the three channels of a 5-6-5 texel, 0 to 125 (31 + 63 + 31). LightModelAt scales it by
// 1/128, so a white texel keeps about 0.977 of the object's weight.
inline float Brightness(uint16_t t) { return float((t >> 11) + ((t & 0x7E0) >> 5) + (t & 0x1F)); }

inline RayRecord& Rec() { return RayRecordGrid[RayHitState.CurRecord]; }

// Light l's bit of a record mask (light 31 is the sign bit of the record's int field).
inline int32_t Bit(int l) { return int32_t(uint32_t(1) << l); }

// The light model's part that is the same for every light at a point: the object's curves and
// its weights, which the light maps (read at the point's texture position) may vary.
struct LightModelPoint {
    const float* diffuse;
    const float* specular;
    float diffuseLast, specularLast;
    float wd, ws;

    // D needs no unit length, as inv scales it, but N and R are taken as they come. The y term of
    // the normal is subtracted because its y axis runs against that of D. The highlight scales the
    // diffuse part instead of adding to it, so a zero diffuse value also removes the highlight: wd
    // 0.8, diffuse 0.5, ws 1 and specular 0.25 give 0.8 * 0.5 * 1.25 = 0.5.
    float Intensity(const float* D, float inv, const float* N, const float* R) const {
        const int id = CurveIndex(-(D[0] * N[0] - D[1] * N[1] + D[2] * N[2]) * inv, diffuseLast);
        const int is = CurveIndex((D[0] * R[0] + D[1] * R[1] + D[2] * R[2]) * inv, specularLast);
        return wd * diffuse[id] * (ws * specular[is] + 1.0f);
    }
};

// A light map multiplies the object's plain weight by the texel's brightness, read at (u, v)
// shifted down from 16.16. Nothing here depends on a light, so the drivers call it once before
// their light loop.
inline LightModelPoint LightModelAt(int o, int u, int v) {
    LightModelPoint p;
    const int dim = CurveNumber(ObjMatDim[o]), phm = CurveNumber(ObjMatPhm[o]);
    p.diffuse = LightModelCurveCentre[dim];
    p.specular = LightModelCurveCentre[phm];
    p.diffuseLast = float(LightModelCurveLast[dim]);
    p.specularLast = float(LightModelCurveLast[phm]);
    p.ws = ObjMatPho[o];
    if (ObjMatPht1[o] != 0) p.ws = Brightness(TexelAt(ObjActTexture[o][ACT_PHT], u >> 16, v >> 16)) * 0.0078125f * ObjMatPho[o];
    p.wd = ObjMatDii[o];
    if (ObjMatDft1[o] != 0) p.wd = Brightness(TexelAt(ObjActTexture[o][ACT_DFT], u >> 16, v >> 16)) * 0.0078125f * ObjMatDii[o];
    return p;
}

// The model of the point's object at the current record's texture position (field, field + 1).
inline LightModelPoint LightModelAtRecord(int o, int field) {
    const RayRecord& rec = RayRecordGrid[RayHitState.CurRecord];
    return LightModelAt(o, rec.f[field], rec.f[field + 1]);
}

// An unshadowed light: through its projection texture when it has one.
inline void AddLight(int l, float f) {
    RayHitStateRec& s = RayHitState;
    // The squared distance in LightDist2 gives way to the light factor here. AddTexturedLight is
    // passed nothing but the light, so the store has to come before the call.
    s.LightDist2 = f;
    if (LightTextured[l] != 0) {
        AddTexturedLight(l);
        return;
    }
    s.LightSumR += LightColR[l] * f;
    s.LightSumG += LightColG[l] * f;
    s.LightSumB += LightColB[l] * f;
}

// A blocked or filtered light adds its colour times the transmission, textured or not: the
// projection texture knows nothing of the occluder and would shine through it at full strength.
inline void AddBlockedLight(int l, float f, float r, float g, float b) {
    RayHitStateRec& s = RayHitState;
    s.LightDist2 = f;
    s.LightSumR += LightColR[l] * f * r;
    s.LightSumG += LightColG[l] * f * g;
    s.LightSumB += LightColB[l] * f * b;
}

// Range test and light model lm for light l at the point of object o; returns the state (-2 lit,
// -1 nothing) and the light factor.
inline int PointLight(int l, int o, const LightModelPoint& lm, float* factor) {
    RayHitStateRec& s = RayHitState;
    const float dx = LightPosX[l] - ObjHitX[o], dy = LightPosY[l] - ObjHitY[o], dz = LightPosZ[l] - ObjHitZ[o];
    const float d2 = dx * dx + dy * dy + dz * dz;
    // Written as a negated less-than so that a NaN distance is rejected too. Both returns of -1
    // leave the factor unwritten.
    if (!(d2 < LightRangeG2[l])) return -1;
    s.LightVec[0] = dx; s.LightVec[1] = dy; s.LightVec[2] = dz;
    s.LightDist2 = d2;
    // At the light itself d2 is 0 and inv infinite; the products turn to NaN, which CurveIndex
    // reads as index 0.
    const float inv = 1.0f / std::sqrt(d2);
    s.LightInvDist = inv;
    const float I = lm.Intensity(s.LightVec, inv, s.HitNormal, s.ReflectDir);
    // The falloff below is linear in the squared distance: at half the range a light keeps 1 -
    // 0.25 = 0.75 of I, and it fades to 0 at the range.
    if (I <= LightShadeThreshold) return -1;
    *factor = (1.0f - d2 * LightInvRangeG2[l]) * I;
    return -2;
}

// The first pass tests the range axis by axis before anything else.
inline bool InRangePass1(int l, int o) {
    const float dx = LightPosX[l] - ObjHitX[o], dy = LightPosY[l] - ObjHitY[o], dz = LightPosZ[l] - ObjHitZ[o];
    const float lim = LightRangeG2[l];
    // The sum can just grow, so a light is dropped as soon as x alone, or x and z, reach the
    // limit, before PointLight does its full work.
    float a = dx * dx;
    if (a >= lim) return false;
    a += dz * dz;
    if (a >= lim) return false;
    return a + dy * dy < lim;
}

}  // namespace

float LightModelIntensity(int o, const float* D, float inv, const float* N, const float* R, int u, int v) {
    return LightModelAt(o, u, v).Intensity(D, inv, N, R);
}

// Lights the directly seen point from the object's own light list. A state is -2 (lit), -1
// (nothing) or the index of the blocking object in the occluder list. Field 14 of the record
// collects the lights the model lets through before shadowing, field 2 those found blocked.
void RayCalcLightPass1(int column, int line) {
    RayHitStateRec& s = RayHitState;
    const int o = s.HitObject;
    CalcShadingVectors(o, 4);
    s.LightSumR = s.LightSumG = s.LightSumB = 0;
    RayRecord& rec = Rec();
    const LightModelPoint lm = LightModelAtRecord(o, 4);
    // The low bit of LineHalf chooses between two sets of line shadow lists.
    const int h = s.LineHalf & 1;
    for (int k = 0; k < ObjLightCount[o]; ++k) {
        const int l = ObjLightList[o][k];
        if (AreaSampleCount[l] > 0) {
            RayCalcAreaLightPass1(l, column);
            continue;
        }
        if (!InRangePass1(l, o)) continue;
        float f;
        int state = PointLight(l, o, lm, &f);
        if (state == -1) continue;
        rec.f[14] |= Bit(l);
        float r = 1, g = 1, b = 1;
        const int n = LineShadowCounts[h][l];
        if (n > 0) {
            int32_t* list = LineShadowLists[h][l];
            RayCalcShadowPass1(n, l, &state, list, ShaGridLineRow, column, line, &r, &g, &b);
            // The blocker goes to the front so that the next test of this list meets it first;
            // index 0 is there already.
            if (state > 0) ShadowLineMoveToFront(h, l, state);
        }
        if (state >= 0) {
            AddBlockedLight(l, f, r, g, b);
            rec.f[2] |= Bit(l);
        } else {
            AddLight(l, f);
        }
    }
}

// Lights the point seen in a mirror: MirrorHitObject receives the light and HitObject is the
// mirror. Casters come from a list per light rather than per line, and field 3 of the record takes
// the place of field 2.
void RayCalcLightMirrPass1() {
    RayHitStateRec& s = RayHitState;
    s.LightSumR = s.LightSumG = s.LightSumB = 0;
    // The sums are cleared first, so a point beyond the limit returns black. The limit compares
    // the sum of two squared distances, not the square of the whole path: legs of 30 and 40 count
    // as 2500.
    if (!(s.NearestDist2 + s.PrimaryDist2 < FarDist2)) return;
    const int m = s.MirrorHitObject;
    const int hit = s.HitObject;
    CalcShadingVectors(m, 6);
    RayRecord& rec = Rec();
    const LightModelPoint lm = LightModelAtRecord(m, 6);
    for (int k = 0; k < ObjAllLightCount[m]; ++k) {
        const int l = ObjAllLightList[m][k];
        if (AreaSampleCount[l] > 0) {
            RayCalcAreaLightMirrPass1(l);
            continue;
        }
        // PointLight leaves f alone when it returns -1, and this driver carries on in that case,
        // so f needs a value.
        float f = 0;
        int state = PointLight(l, m, lm, &f);
        float r = 1, g = 1, b = 1;
        const int n = ShadowAllCasterCount[l];
        if (state == -2 && n > 0) {
            int32_t* list = ShadowAllCasterList[l];
            RayCalcShadowMirrPass1(n, l, &state, m, LightCasterFlag[l], list, &r, &g, &b);
            if (state >= 0) {
                // Read before the reorder below, which changes what stands at this index.
                const int occ = list[state];
                if (state > 0) ShadowCasterMoveToFront(l, state);
                MirrorObjFlags[hit][occ] |= 2;
            }
        }
        if (state == -2) {
            AddLight(l, f);
        } else {
            // State -1 lands here as well, so field 3 marks the lights that give nothing at the
            // point along with the blocked ones. For state -1, r, g and b are still 1 and the next
            // test adds nothing.
            rec.f[3] |= Bit(l);
            if (r < 1.0f || g < 1.0f || b < 1.0f) AddBlockedLight(l, f, r, g, b);
        }
    }
}

namespace {

// Corner pairs whose shadow bits a split point (or inner pixel) compares; -1: always test.
const int SplitPairs[5][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
// Indexed by the inner pixel's number. Pixel 0 has no pair, so it is tested whenever the corner
// masks differ.
const int InnerPairs[4][2] = {{-1, -1}, {0, 1}, {0, 2}, {1, 2}};

// Second-pass driver for split points and, with Inner, for inner pixels. It saves shadow tests by
// reusing the corners' shadow bits where they agree. The inner form does not call
// CalcShadingVectors, so HitNormal and ReflectDir must already belong to the pixel.
template <bool Inner>
void LightPass2(int k) {
    RayHitStateRec& s = RayHitState;
    const int o = s.HitObject;
    if constexpr (!Inner) CalcShadingVectors(o, 4);
    s.LightSumR = s.LightSumG = s.LightSumB = 0;
    RayRecord& rec = Rec();
    const LightModelPoint lm = LightModelAtRecord(o, 4);
    // Inner numbers wrap to 0 to 3 and split numbers are clamped to 0 to 4, so no index leaves its
    // table.
    const int* pair = Inner ? InnerPairs[k & 3] : SplitPairs[k < 0 ? 0 : k > 4 ? 4 : k];
    for (int j = 0; j < ObjLightCount[o]; ++j) {
        const int l = ObjLightList[o][j];
        if (AreaSampleCount[l] > 0) {
            RayCalcAreaLightPass2(l);
            continue;
        }
        const uint32_t bit = uint32_t(1) << l;
        // A light whose bit is missing from LightMaskOr is dropped before the light model runs.
        // Area lights were handled above and do not depend on this mask.
        if ((LightMaskOr & bit) == 0) continue;
        float f;
        int state = PointLight(l, o, lm, &f);
        if (state == -1) continue;
        float r = 1, g = 1, b = 1;
        // Lights of type 0 skip the shadow question here and in the mirror driver, and stay lit.
        if (LightType[l] != 0) {
            // From cheap to dear: if the corner masks do not differ, CommonMask decides; otherwise
            // the two corners of the pair decide when they agree on this light; otherwise the
            // shadow is computed. Split point 3 compares corners 1 and 3: both bits set means
            // blocked, both clear means lit.
            if (!CommonMaskDiffer) {
                if (CommonMask & bit) state = 0;
            } else if (pair[0] >= 0 && ((CornerMask[pair[0]] ^ CornerMask[pair[1]]) & bit) == 0) {
                if (CornerMask[pair[0]] & bit) state = 0;
            } else {
                RayCalcShadowPass2(Pass2ShadowCount, l, &state, o, LightQuadFlags[l], Pass2ShadowList, &r, &g, &b);
            }
        }
        if (state == -2) {
            AddLight(l, f);
        } else {
            // A light blocked through the masks alone keeps r, g and b at 1 and adds nothing; just
            // the shadow calculation can lower them to a transmission.
            if (r < 1.0f || g < 1.0f || b < 1.0f) AddBlockedLight(l, f, r, g, b);
            // Inner pixels leave the record's shadow mask as it is.
            if constexpr (!Inner) rec.f[2] |= Bit(l);
        }
    }
}

}  // namespace

void RayCalcLightPass2(int split) { LightPass2<false>(split); }
void RayCalcLightPass2Inner(int pixel) { LightPass2<true>(pixel); }

void RayCalcLightMirrPass2() {
    RayHitStateRec& s = RayHitState;
    s.LightSumR = s.LightSumG = s.LightSumB = 0;
    if (!(s.NearestDist2 + s.PrimaryDist2 < FarDist2)) return;
    const int m = s.MirrorHitObject;
    const int hit = s.HitObject;
    CalcShadingVectors(m, 6);
    RayRecord& rec = Rec();
    const LightModelPoint lm = LightModelAtRecord(m, 6);
    for (int k = 0; k < ObjAllLightCount[m]; ++k) {
        const int l = ObjAllLightList[m][k];
        if (AreaSampleCount[l] > 0) {
            RayCalcAreaLightMirrPass2(l);
            continue;
        }
        const uint32_t bit = uint32_t(1) << l;
        float f = 0;
        int state = PointLight(l, m, lm, &f);
        float r = 1, g = 1, b = 1;
        if (state == -2 && LightType[l] != 0) {
            // Stricter than the direct pass: the four corners have to agree on this light before
            // their bit is reused. Otherwise the shadow is computed against the mirror's own list,
            // and with an empty list the light stays lit.
            const uint32_t c0 = CornerMirrorMask[0] & bit;
            if (!CommonMirrorMaskDiffer) {
                if (CommonMirrorMask & bit) state = 0;
            } else if ((CornerMirrorMask[1] & bit) == c0 && (CornerMirrorMask[2] & bit) == c0 &&
                       (CornerMirrorMask[3] & bit) == c0) {
                if (c0) state = 0;
            } else if (MirrorShadowCount[hit] > 0) {
                RayCalcShadowMirrPass2(MirrorShadowCount[hit], l, &state, m, LightCasterFlag[l], MirrorShadowList[hit],
                                       &r, &g, &b);
            }
        }
        if (state == -2) {
            AddLight(l, f);
        } else {
            // As in the first mirrored pass, a light that gives nothing here is marked together
            // with the blocked ones.
            rec.f[3] |= Bit(l);
            if (r < 1.0f || g < 1.0f || b < 1.0f) AddBlockedLight(l, f, r, g, b);
        }
    }
}

// ---- area lights ----

namespace {

enum { W_PASS1 = 0, W_PASS2 = 1, W_MIRR1 = 2, W_MIRR2 = 3 };

// Sums one area light over its samples. The four instances differ in the receiving object, the
// stamps, the occluder list with its filter, and the shadow routine. The light leaves a single
// shadow bit in the record, not one per sample.
template <int W>
void AreaWorker(int l, int column) {
    constexpr bool mirr = W == W_MIRR1 || W == W_MIRR2;
    constexpr bool pass2 = W == W_PASS2 || W == W_MIRR2;
    RayHitStateRec& s = RayHitState;
    const int hit = s.HitObject;
    const int o = mirr ? s.MirrorHitObject : hit;
    const int field = mirr ? 6 : 4;
    RayRecord& rec = Rec();
    uint8_t* stamps = mirr ? AreaMirrSampleStamp[l] : AreaSampleStamp[l];
    const uint8_t parity = FrameParity;
    const int n = AreaSampleCount[l] < MaxAreaSamples ? AreaSampleCount[l] : MaxAreaSamples;
    const int shadowN = AreaShadowSampleCount[l];
    const float Px = ObjHitX[o], Py = ObjHitY[o], Pz = ObjHitZ[o];
    const float Lx = LightPosX[l] - Px, Ly = LightPosY[l] - Py, Lz = LightPosZ[l] - Pz;
    const float R = LightRangeG[l];
    const float invR2 = LightInvRangeG2[l];
    const bool flicker = LightFlicker[l] != 0;
    const LightModelPoint lm = LightModelAt(o, rec.f[field], rec.f[field + 1]);
    float sharedI = 0;
    int sharedState = -1;
    int stateMax = -2;
    // Marks the filtered list as not built, since the one left by the last call may belong to
    // another light or point.
    AreaShadowCount = -1;
    // The worker's occluder list before filtering, and its filter.
    const int32_t* src = nullptr;
    int srcCount = 0;
    const int h = s.LineHalf & 1;
    if constexpr (W == W_PASS1) { src = LineShadowLists[h][l]; srcCount = LineShadowCounts[h][l]; }
    if constexpr (W == W_PASS2) { src = Pass2ShadowList; srcCount = Pass2ShadowCount; }
    if constexpr (W == W_MIRR1) { src = ShadowAllCasterList[l]; srcCount = ShadowAllCasterCount[l]; }
    if constexpr (W == W_MIRR2) { src = MirrorShadowList[hit]; srcCount = MirrorShadowCount[hit]; }
    for (int k = 0; k < n; ++k) {
        if constexpr (pass2) {
            // A sample the first pass did not reach is skipped before its distance is computed.
            if (stamps[k] != parity) continue;
        }
        const float dx = Lx + AreaSampleX[l][k], dy = Ly + AreaSampleY[l][k], dz = Lz + AreaSampleZ[l][k];
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float rk = AreaSampleRadius[l][k];
        // The light has already travelled rk to a radiosity sample, so just the rest of the range
        // is left. RadioSampleAccept keeps samples with rk below the range, and layout samples
        // have rk 0, so reach does not go negative.
        const float reach = R - rk;
        if (!(d2 < reach * reach)) {
            if (stateMax < -1) stateMax = -1;
            continue;
        }
        // Stamped before the light model runs, so reach alone decides what the second pass looks
        // at.
        if constexpr (!pass2) stamps[k] = parity;
        const float inv = 1.0f / std::sqrt(d2);
        s.LightVec[0] = dx; s.LightVec[1] = dy; s.LightVec[2] = dz;
        s.LightDist2 = d2;
        s.LightInvDist = inv;
        float r = 1, g = 1, b = 1;
        float I;
        int state;
        // The samples of a light without flicker share the intensity found at sample 0, which
        // saves two curve reads a sample.
        if (flicker || k == 0) {
            I = lm.Intensity(s.LightVec, inv, s.HitNormal, s.ReflectDir);
            state = I <= LightShadeThreshold ? -1 : -2;
            if (k == 0) { sharedI = I; sharedState = state; }
        } else {
            I = sharedI;
            state = sharedState;
        }
        // The shadow call may overwrite state, but field 14 needs the model's answer from before
        // it.
        const int modelState = state;
        if (k < shadowN) {
            bool test;
            if constexpr (W == W_PASS1) test = state == -2;
            else if constexpr (W == W_MIRR1) test = state == -2 && srcCount > 0;
            else if constexpr (W == W_PASS2) test = true;
            else test = LightType[l] != 0 && srcCount > 0;
            if (test) {
                // The filter depends on the light, the receiver and the column but not on the
                // sample, so one build serves the later samples of this call.
                if (AreaShadowCount < 0) {
                    uint8_t* row = ShadowObjObjTable[o];
                    AreaReceiverRow = row;
                    int c = 0;
                    for (int i = 0; i < srcCount; ++i) {
                        const int q = src[i];
                        bool keep;
                        if constexpr (W == W_PASS1) {
                            const int32_t* box = LightObjScreenBox[l][q];
                            // The first direct pass also drops occluders whose screen box does not
                            // span the column, bounds included.
                            keep = row[q] != 0 && column >= box[2] && column <= box[3];
                        } else if constexpr (W == W_PASS2) {
                            // The second direct pass asks for the bit of value 2 in the pair entry
                            // and the second mirrored pass for value 4, where the first passes
                            // accept a nonzero entry.
                            keep = (row[q] & 2) != 0 && LightQuadFlags[l][q] != 0;
                        } else if constexpr (W == W_MIRR1) {
                            keep = row[q] != 0 && LightCasterFlag[l][q] != 0;
                        } else {
                            keep = (row[q] & 4) != 0 && LightCasterFlag[l][q] != 0;
                        }
                        if (keep) AreaShadowList[c++] = q;
                    }
                    AreaShadowCount = c;
                }
                if constexpr (W == W_PASS1)
                    RayCalcShadowAreaPass1(AreaShadowCount, l, k, &state, AreaShadowList, ShaGridLineRow, &r, &g, &b);
                else if constexpr (W == W_PASS2)
                    RayCalcShadowAreaPass2(AreaShadowCount, l, k, &state, o, AreaShadowList, &r, &g, &b);
                else if constexpr (W == W_MIRR1)
                    RayCalcShadowAreaMirrPass1(AreaShadowCount, l, k, &state, o, AreaShadowList, &r, &g, &b);
                else
                    RayCalcShadowAreaMirrPass2(AreaShadowCount, l, k, &state, o, AreaShadowList, &r, &g, &b);
                if (state >= 0) {
                    // The state is an index into the filtered list, so the object has to be read
                    // before the list is reordered.
                    const int occ = AreaShadowList[state];
                    if (state > 0) MoveToFront(state, AreaShadowList);
                    if constexpr (W == W_MIRR1) MirrorObjFlags[hit][occ] |= 2;
                    (void)occ;
                }
            }
        }
        if constexpr (W == W_PASS1) {
            if (modelState == -2) rec.f[14] |= Bit(l);
        }
        // Both legs count towards the falloff as a sum of squares. With range 100, rk 30 and a
        // distance of 60, the reach is 70 and the falloff 1 - (900 + 3600) / 10000 = 0.55. Within
        // reach it stays above 0, as the sum of the squares is at most the square of the sum.
        const float f = (1.0f - (rk * rk + d2) * invR2) * I;
        s.LightDist2 = f;
        // The sample colours already carry their share of the light, so no division by the count
        // follows.
        s.LightSumR += AreaSampleColR[l][k] * f * r;
        s.LightSumG += AreaSampleColG[l][k] * f * g;
        s.LightSumB += AreaSampleColB[l][k] * f * b;
        if (state > stateMax) stateMax = state;
    }
    // Blocked samples have states of 0 and up, so one of them is enough to mark the light.
    if (stateMax > -1) rec.f[mirr ? 3 : 2] |= Bit(l);
}

}  // namespace

// Only the first direct pass filters by column; the other workers pass a 0 that goes unread.
void RayCalcAreaLightPass1(int light, int column) { AreaWorker<W_PASS1>(light, column); }
void RayCalcAreaLightPass2(int light) { AreaWorker<W_PASS2>(light, 0); }
void RayCalcAreaLightMirrPass1(int light) { AreaWorker<W_MIRR1>(light, 0); }
void RayCalcAreaLightMirrPass2(int light) { AreaWorker<W_MIRR2>(light, 0); }
