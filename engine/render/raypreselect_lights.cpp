// Light preselection and the shadow lists: which lights reach the view, which objects can cast
// shadows for them and where, and which occluders may shadow which receivers.
#include "render/raypreselect_lights.h"

#include <cmath>
#include <cstring>

#include "render/AreaSamples.h"
#include "render/RenderState.h"
#include "render/checkviewplane.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "render/raypreselect_view.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"

uint8_t LightTextured[MaxLights];
int32_t LightCasterFlag[MaxLights][MaxObjects];
int32_t LightQuadFlags[MaxLights][MaxObjects];
float LightObjTerms[MaxLights][MaxObjects][6];
int32_t ShadowAllCasterList[MaxLights][MaxObjects];
int32_t ShadowAllCasterCount[MaxLights];
uint8_t ShadowObjObjTable[MaxObjects][MaxObjects];

float ObjLightBox[MaxObjects][6];
float ObjLightBoxPrev[MaxObjects][6];
float ObjLightRangeMax[MaxObjects], ObjLightRangeMaxPrev[MaxObjects];
float ObjShadowReach[MaxObjects], ObjShadowReachPrev[MaxObjects];
uint8_t ObjLightChanged[MaxObjects];
int32_t ObjAllLightList[MaxObjects][MaxLights];
int32_t ObjAllLightCount[MaxObjects];
int32_t ObjLightList[MaxObjects][MaxLights];
int32_t ObjLightCount[MaxObjects];
int32_t ShadowRowStamp[MaxObjects];
int32_t ShadowFrameStamp = 0;
int32_t AnyLightCasterList[MaxObjects];
int AnyLightCasterCount = 0;
int32_t MovedCasterList[MaxObjects];
int MovedCasterCount = 0;
uint32_t ObjLightTermsCurrent[MaxObjects];
int32_t CasterStamp[MaxObjects];

namespace {

// Light family of an object type: how the reach of a light is tested.
inline int LightFamily(int type) {
    switch (type) {
    case 1: return 1;
    case 2: case 12: return 2;
    case 3: case 13: return 3;
    case 4: case 14: return 4;
    case 5: case 6: case 7: return 5;
    case 10: case 11: return 10;
    case 15: case 16: case 17: return 15;
    default: return 0;
    }
}

inline int PlaneFamily(int type) {
    switch (type) {
    case 2: case 12: return 2;
    case 3: case 13: return 3;
    case 4: case 14: return 4;
    default: return 0;
    }
}

inline float ReachRadius(int o) { return UsesBoundRadius(ObjType[o]) ? ObjBoundRadius[o] : ObjRadius[o]; }

// The object's position in the y sense of lights and ray points.
inline float RayFrameY(int o) { return -float(TypeYSign(ObjType[o])) * ObjPosY[o]; }

// A cone about the view axis with its apex where the eye rays start, holding every eye ray (the
// samples one grid step past the right and bottom edges too) and the light, every sample of an
// area light. It is convex while its half-angle stays below 90 degrees: then the segment from
// any point the eye sees to the light lies in it, and an object wholly outside it shadows no
// such point. cosA <= 0: no such cone (the light beside or behind the eye), the rule is off.
struct ViewLightCone {
    float ux, uy, uz;   // the view axis, unit length, in the ray frame
    float cosA, sinA;
};

// The cosine of the angle between p and the unit vector u; 1 for p = 0.
inline float CosineTo(float px, float py, float pz, const ViewLightCone& k) {
    const float l = std::sqrt(px * px + py * py + pz * pz);
    return l > 0 ? (px * k.ux + py * k.uy + pz * k.uz) / l : 1.0f;
}

ViewLightCone MakeCone(int l, int width, int height, float vx, float vy, float vz) {
    ViewLightCone k{};
    const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (!(vl > 0)) return k;
    k.ux = vx / vl; k.uy = -vy / vl; k.uz = vz / vl;
    // The frame's corner rays with the padding samples, and a little room for the rounding of
    // the ray tables.
    const float tx = ViewHalfTanX * (1.0f + 2.0f * float(GridEdgePad) / float(width > 0 ? width : 1));
    const float ty = ViewHalfTanY * (1.0f + 2.0f * float(GridEdgePad) / float(height > 0 ? height : 1));
    const float t = 1.02f * std::sqrt(tx * tx + ty * ty);
    float c = 1.0f / std::sqrt(1.0f + t * t);
    const float lx = LightPosX[l] - RayOrigin[0], ly = LightPosY[l] - RayOrigin[1], lz = LightPosZ[l] - RayOrigin[2];
    const int n = AreaSampleCount[l] < MaxAreaSamples ? AreaSampleCount[l] : MaxAreaSamples;
    if (n <= 0) {
        const float cl = CosineTo(lx, ly, lz, k);
        if (cl < c) c = cl;
    }
    for (int i = 0; i < n; ++i) {
        const float cl = CosineTo(lx + AreaSampleX[l][i], ly + AreaSampleY[l][i], lz + AreaSampleZ[l][i], k);
        if (cl < c) c = cl;
    }
    // A little room for the light's rounding as well.
    c -= 1e-3f;
    k.cosA = c;
    k.sinA = c > 0 ? std::sqrt(1.0f - c * c) : 1.0f;
    return k;
}

// Object o's bounding sphere (radius r) lies wholly outside the cone: its centre is further off
// the axis than the cone's half-angle plus the sphere's angular radius.
bool OutsideCone(int o, float r, const ViewLightCone& k) {
    if (!(k.cosA > 0)) return false;
    const float px = ObjPosX[o] - RayOrigin[0], py = RayFrameY(o) - RayOrigin[1], pz = ObjPosZ[o] - RayOrigin[2];
    const float d2 = px * px + py * py + pz * pz;
    const float rr = r * 1.001f;
    if (d2 <= rr * rr) return false;
    // cos(angle to the centre) < cos(half-angle + angular radius), both sides times the distance.
    return px * k.ux + py * k.uy + pz * k.uz < k.cosA * std::sqrt(d2 - rr * rr) - k.sinA * rr;
}

// Does light l reach object o (the family's reach test)? May clear the caster flags of a plane
// that must not shadow itself.
bool LightReaches(int l, int o, const ViewLightCone& cone) {
    const int type = ObjType[o];
    const float R = LightRangeG[l];
    const float Lx = LightPosX[l], Ly = LightPosY[l], Lz = LightPosZ[l];
    const float dx = Lx - ObjPosX[o], dy = Ly - RayFrameY(o), dz = Lz - ObjPosZ[o];
    const float d2 = dx * dx + dy * dy + dz * dz;
    switch (LightFamily(type)) {
    case 1: case 10: {
        const float r = type == 1 ? ObjRadius[o] : ObjBoundRadius[o];
        if (ObjEnabled[o] == 0 || d2 > (r + R) * (r + R)) return false;
        if (OutsideCone(o, r, cone)) LightQuadFlags[l][o] = 0;
        return true;
    }
    case 2: case 3: case 4: case 5: {
        const int fam = LightFamily(type);
        if (fam != 5) {
            const int axis = fam == 3 ? 0 : fam == 2 ? 1 : 2;
            const float n = axis == 0 ? ObjNormX[o] : axis == 1 ? ObjNormY[o] : ObjNormZ[o];
            // A y normal runs in the scene's sense, opposite to the ray frame of the light and
            // plane positions: compare the light and the plane in the normal's sense.
            const float lc = axis == 0 ? Lx : axis == 1 ? -Ly : Lz;
            const float pc = axis == 0 ? ObjPosX[o] : axis == 1 ? -ObjPosY[o] : ObjPosZ[o];
            if ((n > 0 && lc < pc) || (n < 0 && lc > pc)) return false;
            if (ObjNoSelfShadow[o] != 0) {
                const float* b = ObjNormBox[o];
                // The box keeps y in the scene's sense as well.
                const float lp[3] = {Lx, -Ly, Lz};
                for (int a = 0; a < 3; ++a) {
                    if (a == axis) continue;
                    if (lp[a] < b[2 * a] || lp[a] > b[2 * a + 1]) {
                        LightCasterFlag[l][o] = 0;
                        LightQuadFlags[l][o] = 0;
                        break;
                    }
                }
            }
        }
        const float ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
        if (ax > ObjInvRadX[o] + R || ay > ObjInvRadY[o] + R || az > ObjInvRadZ[o] + R) return false;
        if (std::sqrt(dx * dx + dy * dy) > ObjDiagXY[o] + R) return false;
        if (std::sqrt(dx * dx + dz * dz) > ObjDiagXZ[o] + R) return false;
        if (std::sqrt(dy * dy + dz * dz) > ObjDiagYZ[o] + R) return false;
        const float r = fam == 5 ? ObjBoundRadius[o] : ObjRadius[o];
        return d2 <= (r + R) * (r + R);
    }
    case 15: {
        // The face normal points to the polygon's back: its front, the side that the shading
        // normal, the view test and the shadow test take as lit, has the product at or below 0.
        const float f = dx * ObjFaceNormX[o] + dy * ObjFaceNormY[o] + dz * ObjFaceNormZ[o];
        const float r = ObjRadius[o] + R;
        return f <= 0 && d2 <= r * r;
    }
    default:
        return false;
    }
}

void WriteTerms(int l, int o) {
    const int type = ObjType[o];
    const float dx = LightPosX[l] - ObjPosX[o], dy = LightPosY[l] + ObjPosY[o], dz = LightPosZ[l] - ObjPosZ[o];
    float t[6] = {dx, dy, dz, dx * dx, dy * dy, dz * dz};
    const float R2 = ObjRadiusSq[o];
    const int fam = LightFamily(type);
    if (fam == 5) {
        t[3] = R2 - dx * dx; t[4] = R2 - dy * dy; t[5] = R2 - dz * dz;
    } else if (fam == 10) {
        const float a = ObjInvRadX[o], b = ObjInvRadY[o], c = ObjInvRadZ[o];
        t[0] = dx * a; t[1] = dy * b; t[2] = dz * c;
        t[3] = (R2 - b * dy * dy - c * dz * dz) * a;
        t[4] = (R2 - a * dx * dx - c * dz * dz) * b;
        t[5] = (R2 - a * dx * dx - b * dy * dy) * c;
    } else if (fam == 15) {
        t[0] = dx * ObjFaceNormX[o] + dy * ObjFaceNormY[o] + dz * ObjFaceNormZ[o];
    }
    for (int k = 0; k < 6; ++k) LightObjTerms[l][o][k] = t[k];
}

inline void GrowBox(int o, float x, float y, float z) {
    float* b = ObjLightBox[o];
    if (x < b[0]) b[0] = x;
    if (x > b[1]) b[1] = x;
    if (y < b[2]) b[2] = y;
    if (y > b[3]) b[3] = y;
    if (z < b[4]) b[4] = z;
    if (z > b[5]) b[5] = z;
}

void GrowLightValues(int l, int o) {
    const float R = LightRangeG[l];
    if (R > ObjLightRangeMax[o]) ObjLightRangeMax[o] = R;
    const float r = ReachRadius(o);
    const int n = AreaSampleCount[l];
    for (int k = 0; k < (n > 0 ? n : 1); ++k) {
        float x = LightPosX[l], y = LightPosY[l], z = LightPosZ[l];
        if (n > 0) { x += AreaSampleX[l][k]; y += AreaSampleY[l][k]; z += AreaSampleZ[l][k]; }
        const float dx = x - ObjPosX[o], dy = y - RayFrameY(o), dz = z - ObjPosZ[o];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float reach = r + (R - d > 0 ? R - d : 0.0f);
        if (reach > ObjShadowReach[o]) ObjShadowReach[o] = reach;
        GrowBox(o, x, -y, z);
    }
}

bool Changed(float now, float before) { return now > before || now < before - before * 0.1f; }

}  // namespace

void LightSelectInit() {
    for (int g = 0; g < GlobalObjCount; ++g) {
        const int o = GlobalObjList[g];
        std::memcpy(ObjLightBoxPrev[o], ObjLightBox[o], sizeof ObjLightBox[o]);
        ObjShadowReachPrev[o] = ObjShadowReach[o];
        ObjLightRangeMaxPrev[o] = ObjLightRangeMax[o];
        float* b = ObjLightBox[o];
        b[0] = b[2] = b[4] = 1e8f;
        b[1] = b[3] = b[5] = -1e8f;
        ObjShadowReach[o] = 0;
        ObjLightRangeMax[o] = 0;
        ObjLightCount[o] = 0;
        ObjAllLightCount[o] = 0;
    }
}

void LightSelectShadows(float g, int reflecting, int width, int height, float vx, float vy, float vz, const float*) {
    ActiveLightCount = 0;
    const int checkSha = EngineSettings.checkpyramidsha;
    // Terms go out of date with every move, also the moves of frames in which no light looked
    // at the object (not in the global list, not reached, the light out of view).
    for (int o = 0; o < ObjCount; ++o)
        if (ObjMoved[o] != 0) ObjLightTermsCurrent[o] = 0;
    for (int l = 0; l < LightCount && l < MaxLights; ++l)
        if (LightMoved[l] != 0)
            for (int o = 0; o < ObjCount; ++o) ObjLightTermsCurrent[o] &= ~(uint32_t(1) << l);
    for (int l = 0; l < LightCount && l < MaxLights; ++l) {
        const int fo = LightFlareObj[l];
        LightTextured[l] = fo >= 0 && fo < ObjCount && ObjActTexture[fo][ACT_GLOW] >= 1 ? 1 : 0;
        const float ex = LightPosX[l] - RayOrigin[0], ey = LightPosY[l] - RayOrigin[1], ez = LightPosZ[l] - RayOrigin[2];
        const float d2 = ex * ex + ey * ey + ez * ez;
        const float d = std::sqrt(d2);
        if (LightRange[l] * (1.0f - g) + ViewRange <= d || LightRange[l] <= 10.0f) continue;
        ActiveLightList[ActiveLightCount++] = l;
        int v;
        if (d2 > LightRange2[l]) v = CheckLightBoxInPyramid(l) == 1 && CheckLightSphereInPyramid(l) == 1 ? 1 : 0;
        else v = 1;
        if (v == 1 && CheckLightHidden(l, MirrorPlaneList, MirrorPlaneCount) == 0) v = 0;
        if (reflecting != 0) v += 2;
        if (v == 0) {
            // An active light that nothing in view can see casts no shadow this frame; last
            // frame's flags must not put its casters into this frame's lists.
            for (int gi = 0; gi < GlobalObjCount; ++gi) {
                LightCasterFlag[l][GlobalObjList[gi]] = 0;
                LightQuadFlags[l][GlobalObjList[gi]] = 0;
            }
            continue;
        }
        const uint32_t lbit = uint32_t(1) << l;
        const bool area = IsAreaLight(l);
        const int lightIn = CheckLightInPyramid(l);
        const ViewLightCone cone = MakeCone(l, width, height, vx, vy, vz);
        for (int gi = 0; gi < GlobalObjCount; ++gi) {
            const int o = GlobalObjList[gi];
            if (ObjUnseenByCamera[o] != 0 || ObjType[o] == 0) continue;
            const int init = ObjCastShadow[o] != 0 ? 0x1F : 0;
            LightCasterFlag[l][o] = init;
            LightQuadFlags[l][o] = init;
            const bool reached = LightReaches(l, o, cone);
            if (!reached || ObjCastShadow[o] == 0 || LightType[l] == 0) {
                LightCasterFlag[l][o] = 0;
                LightQuadFlags[l][o] = 0;
            }
            if (!reached) continue;
            if ((ObjLightTermsCurrent[o] & lbit) == 0) {
                WriteTerms(l, o);
                ObjLightTermsCurrent[o] |= lbit;
            }
            if (ObjAllLightCount[o] < MaxLights) ObjAllLightList[o][ObjAllLightCount[o]++] = l;
            GrowLightValues(l, o);
            int32_t& quad = LightQuadFlags[l][o];
            if ((v & 1) != 0 && quad != 0 && checkSha != 0) {
                if (!area) {
                    if (CheckBoxInPyramid(o) == 0 && (lightIn == 1 || CheckObjectLightView(o, l) == 0)) quad = 0;
                } else if (CheckBoxInPyramid(o) == 0 && lightIn == 1) {
                    quad = 0;
                }
            }
            if (quad != 0) {
                int32_t* box = LightObjScreenBox[l][o];
                int minX = 0, maxX = width, minY = 0, maxY = height;
                if (ObjVisibleFlag[o][1] == 0) CalcObjScreenRange(o, width, 1);
                if (ObjVisibleFlag[o][0] == 0) CalcObjScreenRange(o, height, 0);
                const int c0 = ObjColumnRange[o][0], c1 = ObjColumnRange[o][1];
                const int r0 = ObjLineRange[o][0], r1 = ObjLineRange[o][1];
                if (CheckLightSplitSide(l, 2, 0, float(c0) / float(width), 0) == 1) minX = c0;
                if (CheckLightSplitSide(l, 0, 2, float(c1) / float(width), 1) == 1) maxX = c1;
                if (CheckLightSplitSide(l, 4, 6, float(r0) / float(height), 0) == 1) minY = r0;
                if (CheckLightSplitSide(l, 6, 4, float(r1) / float(height), 1) == 1) maxY = r1;
                // Lines first, then columns: the first pass filters by line, the shadow test by column.
                box[0] = minY; box[1] = maxY; box[2] = minX; box[3] = maxX;
                if (minX >= width || maxX < 0 || minY >= height || maxY < 0) quad &= 16;
            }
            if ((v & 1) != 0 && ObjLightCount[o] < MaxLights) ObjLightList[o][ObjLightCount[o]++] = l;
        }
    }
    for (int gi = 0; gi < GlobalObjCount; ++gi) {
        const int o = GlobalObjList[gi];
        bool same = true;
        for (int k = 0; k < 6; ++k)
            if (ObjLightBox[o][k] != ObjLightBoxPrev[o][k]) same = false;
        if (Changed(ObjShadowReach[o], ObjShadowReachPrev[o])) same = false;
        if (Changed(ObjLightRangeMax[o], ObjLightRangeMaxPrev[o])) same = false;
        ObjLightChanged[o] = same ? 0 : 1;
    }
}

void LightShadowInitTables() {
    for (int a = 0; a < ActiveLightCount; ++a) {
        const int l = ActiveLightList[a];
        ShadowAllCasterCount[l] = 0;
        for (int q = 0; q < 4; ++q) ShadowAllCount[q][l] = 0;
    }
}

namespace {

void BuildQuadrants(int n, int width, int height, bool all) {
    const int w2 = width >> 1, h2 = height >> 1;
    for (int a = 0; a < n; ++a) {
        const int l = ActiveLightList[a];
        int c0 = 0, c1 = 0, c2 = 0, c3 = 0, ca = 0;
        int32_t* q0 = ShadowAllTable[0][l];
        int32_t* q1 = ShadowAllTable[1][l];
        int32_t* q2 = ShadowAllTable[2][l];
        int32_t* q3 = ShadowAllTable[3][l];
        for (int k = 0; k < SortedShadowCount; ++k) {
            const int o = SortedShadowList[k];
            if (all && LightCasterFlag[l][o] != 0) ShadowAllCasterList[l][ca++] = o;
            const int f = LightQuadFlags[l][o];
            if ((f & 15) == 0) continue;
            const int32_t* b = LightObjScreenBox[l][o];
            const int minY = b[0], maxY = b[1], minX = b[2], maxX = b[3];
            const bool right = all ? w2 <= maxX : maxX >= 0;
            const bool bottom = all ? h2 <= maxY : maxY >= 0;
            if ((f & 1) && (f & 4) && minX <= w2 && minY <= h2) q0[c0++] = o;
            if ((f & 2) && (f & 4) && right && minY <= h2) q1[c1++] = o;
            if ((f & 1) && (f & 8) && minX <= w2 && bottom) q2[c2++] = o;
            if ((f & 2) && (f & 8) && right && bottom) q3[c3++] = o;
        }
        ShadowAllCount[0][l] = c0; ShadowAllCount[1][l] = c1;
        ShadowAllCount[2][l] = c2; ShadowAllCount[3][l] = c3;
        if (all) ShadowAllCasterCount[l] = ca;
    }
}

uint8_t ReceiverByte(int r, int o) {
    if (o == r) return 0;
    const float* rb = ObjNormBox[r];
    const float* ob = ObjNormBox[o];
    const float t = ObjLightRangeMax[o];
    static const int order[3] = {0, 2, 1};
    for (int k = 0; k < 3; ++k) {
        const int a = order[k];
        const float rlo = rb[2 * a], rhi = rb[2 * a + 1], olo = ob[2 * a], ohi = ob[2 * a + 1];
        if (rhi < olo && (olo - rhi >= t || ObjLightBox[o][2 * a + 1] <= olo)) return 0;
        if (rlo > ohi && (rlo - ohi >= t || ObjLightBox[o][2 * a] >= ohi)) return 0;
    }
    const int rt = ObjType[r];
    const int rfam = PlaneFamily(rt);
    if (rfam != 0) {
        const int axis = rfam == 3 ? 0 : rfam == 2 ? 1 : 2;
        const float n = axis == 0 ? ObjNormX[r] : axis == 1 ? ObjNormY[r] : ObjNormZ[r];
        const float lo = ob[2 * axis], hi = ob[2 * axis + 1];
        // The box and the y normal keep the scene's sense of y; the plane's y is the ray frame's.
        const float pos = axis == 0 ? ObjPosX[r] : axis == 1 ? -ObjPosY[r] : ObjPosZ[r];
        if (n > 0 && hi <= pos) return 0;
        if (n < 0 && lo >= pos) return 0;
        // A parallel occluder plane counts only when it faces the same way; for parallel planes
        // this gives what the occluder's own side test below would, so that test is skipped.
        if (PlaneFamily(ObjType[o]) == rfam) {
            const float no = axis == 0 ? ObjNormX[o] : axis == 1 ? ObjNormY[o] : ObjNormZ[o];
            if (no != n) return 0;
        }
    } else if (rt >= 15 && rt <= 17) {
        bool front = false;
        for (int c = 0; c < 8 && !front; ++c) {
            const float x = ob[c & 1] - ObjPosX[r], y = ob[2 + ((c >> 1) & 1)] - ObjPosY[r], z = ob[4 + (c >> 2)] - ObjPosZ[r];
            if (x * ObjNormX[r] + y * ObjNormY[r] + z * ObjNormZ[r] >= 0) front = true;
        }
        if (!front) return 0;
    }
    if (rfam == 0 || PlaneFamily(ObjType[o]) != rfam) {
        const int ofam = PlaneFamily(ObjType[o]);
        if (ofam != 0) {
            const int axis = ofam == 3 ? 0 : ofam == 2 ? 1 : 2;
            const float n = axis == 0 ? ObjNormX[o] : axis == 1 ? ObjNormY[o] : ObjNormZ[o];
            const float lo = rb[2 * axis], hi = rb[2 * axis + 1];
            const float pos = ob[2 * axis];
            if (n > 0 && pos <= lo) return 0;
            if (n < 0 && pos >= hi) return 0;
        }
    }
    const float dx = ObjPosX[r] - ObjPosX[o];
    const float dy = RayFrameY(r) - RayFrameY(o);
    const float dz = ObjPosZ[r] - ObjPosZ[o];
    const float rr = (UsesBoundRadius(rt) ? ObjBoundRadius[r] : ObjRadius[r]) + ObjShadowReach[o];
    return dx * dx + dy * dy + dz * dz < rr * rr ? 1 : 0;
}

}  // namespace

void SetupShadowAllTable(int n, int width, int height) { BuildQuadrants(n, width, height, true); }

void SetupShadowQuadTable(int n, int width, int height) { BuildQuadrants(n, width, height, false); }

namespace {
// Last frame's casters, to find those that dropped out of the list this frame.
int32_t PrevCasterList[MaxObjects];
int32_t LeftCasterList[MaxObjects];
// The receivers whose rows this frame and the last one built, to empty the rows that were
// built last frame and not in this one.
int32_t RowLists[2][MaxObjects];
int RowCounts[2] = {0, 0};
int RowListNow = 0;

// Builds receiver r's row for this frame when lights can reach it; false when it has none.
// leftCount: the casters of LeftCasterList.
bool BuildRow(int r, int leftCount) {
    const float q = ObjLightRangeMax[r];
    if (q == 0) return false;
    const float* b = ObjNormBox[r];
    const float* lb = ObjLightBox[r];
    for (int a = 0; a < 3; ++a)
        if (b[2 * a] - lb[2 * a + 1] > q || lb[2 * a] - b[2 * a + 1] > q) return false;
    const bool full = ObjMoved[r] != 0 || ShadowRowStamp[r] != ShadowFrameStamp - 1;
    const int32_t* list = full ? AnyLightCasterList : MovedCasterList;
    const int count = full ? AnyLightCasterCount : MovedCasterCount;
    uint8_t* row = ShadowObjObjTable[r];
    if (full) {
        std::memset(row, 0, size_t(ObjCount));
    } else {
        for (int k = 0; k < leftCount; ++k) row[LeftCasterList[k]] = 0;
        // The kept columns lose last frame's cache marks: what this frame's first pass tests
        // and marks must not depend on the frames before it. Only casters' columns can
        // carry marks (the shadow tests mark only the bytes that let an occluder through).
        for (int k = 0; k < AnyLightCasterCount; ++k) row[AnyLightCasterList[k]] &= 1;
    }
    for (int k = 0; k < count; ++k) row[list[k]] = ReceiverByte(r, list[k]);
    ObjMovedPending[r] = 0;
    ShadowRowStamp[r] = ShadowFrameStamp;
    return true;
}
}  // namespace

void SetupShadowObjObjTable(int reflecting) {
    const int prevCount = AnyLightCasterCount;
    std::memcpy(PrevCasterList, AnyLightCasterList, sizeof(int32_t) * size_t(prevCount));
    ShadowCasterCount = 0;
    AnyLightCasterCount = 0;
    for (int k = 0; k < SortedShadowCount; ++k) {
        const int o = SortedShadowList[k];
        if (ObjShadowReach[o] == 0) continue;
        bool quad = false, caster = false;
        for (int a = 0; a < ActiveLightCount; ++a) {
            const int l = ActiveLightList[a];
            if (LightQuadFlags[l][o] & 15) quad = true;
            if (LightCasterFlag[l][o] != 0) caster = true;
        }
        if (quad) ShadowCasterList[ShadowCasterCount++] = o;
        if (reflecting == 0 ? quad : caster) AnyLightCasterList[AnyLightCasterCount++] = o;
    }
    // A caster that was not in last frame's list may have moved meanwhile unseen: its columns
    // are rewritten like those of a moved one. One that left the list is cleared from them.
    const int32_t stamp = ShadowFrameStamp + 1;
    MovedCasterCount = 0;
    for (int k = 0; k < AnyLightCasterCount; ++k) {
        const int o = AnyLightCasterList[k];
        if (ObjMoved[o] != 0 || ObjLightChanged[o] != 0 || CasterStamp[o] != stamp - 1)
            MovedCasterList[MovedCasterCount++] = o;
        CasterStamp[o] = stamp;
    }
    int leftCount = 0;
    for (int k = 0; k < prevCount; ++k)
        if (CasterStamp[PrevCasterList[k]] != stamp) LeftCasterList[leftCount++] = PrevCasterList[k];
    ShadowFrameStamp = stamp;
    int32_t* built = RowLists[RowListNow];
    int builtCount = 0;
    for (int v = 0; v < VisibleObjCount; ++v)
        if (BuildRow(VisibleObjList[v], leftCount)) built[builtCount++] = VisibleObjList[v];
    // An object seen only in a mirror is shaded there as well: its row is built the same way,
    // once, however many mirrors show it.
    if (reflecting != 0)
        for (int v = 0; v < VisibleObjCount; ++v) {
            const int m = VisibleObjList[v];
            if (ObjMirror[m] == 0) continue;
            const int32_t* shown = MirrorObjList[m];
            for (int k = 0; k < MirrorObjCount[m]; ++k) {
                const int r = shown[k];
                if (ShadowRowStamp[r] != ShadowFrameStamp && BuildRow(r, leftCount)) built[builtCount++] = r;
            }
        }
    // A row this frame does not build is empty, as in a run that starts with this frame, not
    // what an earlier frame left in it.
    const int* last = RowLists[RowListNow ^ 1];
    for (int k = 0; k < RowCounts[RowListNow ^ 1]; ++k)
        if (ShadowRowStamp[last[k]] != ShadowFrameStamp) std::memset(ShadowObjObjTable[last[k]], 0, size_t(ObjCount));
    RowCounts[RowListNow] = builtCount;
    RowListNow ^= 1;
}
