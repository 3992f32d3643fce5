#include "render/checkviewplane.h"

#include <cmath>

#include "render/RayCalclight.h"
#include "render/RenderState.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"

namespace {

// Normal of side plane id 6, 8, 10 or 12.
inline const float* SideNormal(int id) { return ViewPlaneNormal[((id - 6) >> 1) & 3]; }

inline float Dot(const float* n, float x, float y, float z) { return n[0] * x + n[1] * y + n[2] * z; }

// The eight corners of a box (min x, max x, min y, max y, min z, max z) relative to the point
// the eye rays start from, y already in the +1 sense.
void Corners(const float* b, float r[8][3]) {
    for (int c = 0; c < 8; ++c) {
        r[c][0] = b[c & 1] - RayOrigin[0];
        r[c][1] = RayOrigin[1] + b[2 + ((c >> 1) & 1)];
        r[c][2] = b[4 + ((c >> 2) & 1)] - RayOrigin[2];
    }
}

bool AllNegative(const float* n, const float r[][3], int count) {
    for (int c = 0; c < count; ++c)
        if (!(Dot(n, r[c][0], r[c][1], r[c][2]) < 0)) return false;
    return true;
}

// Plane axis (0 x, 1 y, 2 z) of an axis plane type, -1 for others.
inline int PlaneAxis(int type) {
    switch (type) {
    case 2: case 12: return 1;
    case 3: case 13: return 0;
    case 4: case 14: return 2;
    default: return -1;
    }
}

inline float PlaneNormal(int p, int axis) { return axis == 0 ? ObjNormX[p] : axis == 1 ? ObjNormY[p] : ObjNormZ[p]; }

// The plane's coordinate on its axis in the +1 sense of y.
inline float PlaneCoord(int p, int axis) {
    return axis == 0 ? ObjBoxMinX[p] : axis == 1 ? -ObjBoxMinY[p] : ObjBoxMinZ[p];
}

// o lies wholly behind plane p on p's axis (strict comparisons).
bool BehindPlane(int p, int axis, const float* ob) {
    const float c = PlaneCoord(p, axis), n = PlaneNormal(p, axis);
    const float lo = ob[2 * axis], hi = ob[2 * axis + 1];
    return (n < 0 && c < lo && c < hi) || (n > 0 && hi < c && lo < c);
}

bool InsideOcclusionPyramid(int p, const float r[][3], int count, bool strict) {
    for (int j = 0; j < 4; ++j) {
        const float* n = ObjPyramidPos[p][j];
        for (int c = 0; c < count; ++c) {
            const float d = Dot(n, r[c][0], r[c][1], r[c][2]);
            if (strict ? !(d < 0) : d > 0) return false;
        }
    }
    return true;
}

// A light's position relative to the start of the eye rays.
inline void LightRel(int l, float r[3]) {
    r[0] = LightPosX[l] - RayOrigin[0]; r[1] = RayOrigin[1] - LightPosY[l]; r[2] = LightPosZ[l] - RayOrigin[2];
}

// The sphere of radius R about c lies wholly on the negative side of the plane through the
// origin with normal n, with a little room for rounding.
inline bool SphereNegative(const float* n, const float* c, float R) {
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return Dot(n, c[0], c[1], c[2]) + R * len * 1.001f < 0;
}

bool SphereInsideOcclusionPyramid(int p, const float* c, float R) {
    for (int j = 0; j < 4; ++j)
        if (!SphereNegative(ObjPyramidPos[p][j], c, R)) return false;
    return true;
}

}  // namespace

int CheckBoxInPyramid(int o) {
    float r[8][3];
    Corners(ObjNormBox[o], r);
    for (int id = 6; id <= 12; id += 2)
        if (AllNegative(SideNormal(id), r, 8)) return 0;
    return 1;
}

int CheckBoxViewPlane(int o, float k, int id) {
    const float b[6] = {ObjBoxMinX[o], ObjBoxMaxX[o], k * ObjBoxMinY[o], k * ObjBoxMaxY[o], ObjBoxMinZ[o], ObjBoxMaxZ[o]};
    float r[8][3];
    Corners(b, r);
    // Ids 6 to 12 name the side planes; 18 and 20 the vertical planes through the view axis, whose
    // normals are the differences of the world entries id and id - 1, as for the side planes.
    float centre[3];
    const float* n = SideNormal(id);
    if (id == 18 || id == 20) {
        for (int a = 0; a < 3; ++a) centre[a] = ViewWorld[id][a] - ViewWorld[id - 1][a];
        n = centre;
    }
    for (int c = 0; c < 8; ++c)
        if (Dot(n, r[c][0], r[c][1], r[c][2]) > 0) return 1;
    return 0;
}

int CheckPlaneOcclusion(int p, int o) {
    const int t = ObjType[p];
    if (t != 2 && t != 3 && t != 4) return 1;
    const int axis = PlaneAxis(t);
    const float* ob = ObjNormBox[o];
    if (!BehindPlane(p, axis, ob)) return 1;
    float r[8][3];
    Corners(ob, r);
    return InsideOcclusionPyramid(p, r, 8, false) ? 0 : 1;
}

int CheckMirrorPlaneView(int p, int o) {
    const int t = ObjType[p];
    if (t != 2 && t != 3 && t != 4) return 1;
    const int axis = PlaneAxis(t);
    const float c = PlaneCoord(p, axis), n = PlaneNormal(p, axis);
    const float* ob = ObjNormBox[o];
    const float lo = ob[2 * axis], hi = ob[2 * axis + 1];
    if (!((n > 0 && lo > c) || c < hi || (n < 0 && lo < c) || hi < c)) return 1;
    // The reflected rays are those of eye rays from the ray origin.
    float apex[3] = {RayOrigin[0], -RayOrigin[1], RayOrigin[2]};
    apex[axis] = 2.0f * c - apex[axis];
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    const float pb[6] = {ObjBoxMinX[p], ObjBoxMaxX[p], -ObjBoxMaxY[p], -ObjBoxMinY[p], ObjBoxMinZ[p], ObjBoxMaxZ[p]};
    float ulo = pb[2 * u], uhi = pb[2 * u + 1], vlo = pb[2 * v], vhi = pb[2 * v + 1];
    ulo = std::fmax(ulo, std::fmax(RayBox.box[2 * u], PlaneCutBoxes[p][2 * u]));
    uhi = std::fmin(uhi, std::fmin(RayBox.box[2 * u + 1], PlaneCutBoxes[p][2 * u + 1]));
    vlo = std::fmax(vlo, std::fmax(RayBox.box[2 * v], PlaneCutBoxes[p][2 * v]));
    vhi = std::fmin(vhi, std::fmin(RayBox.box[2 * v + 1], PlaneCutBoxes[p][2 * v + 1]));
    // The rectangle's corners, in order around it, relative to the apex.
    float q[4][3];
    const float cu[4] = {ulo, uhi, uhi, ulo}, cv[4] = {vlo, vlo, vhi, vhi};
    for (int k = 0; k < 4; ++k) {
        q[k][axis] = c - apex[axis];
        q[k][u] = cu[k] - apex[u];
        q[k][v] = cv[k] - apex[v];
    }
    // Corners of o relative to the apex.
    float r[8][3];
    for (int k = 0; k < 8; ++k) {
        r[k][0] = ob[k & 1] - apex[0];
        r[k][1] = ob[2 + ((k >> 1) & 1)] - apex[1];
        r[k][2] = ob[4 + ((k >> 2) & 1)] - apex[2];
    }
    // Inward normals: the cross product of consecutive corner vectors, turned toward the centre ray.
    const float m[3] = {q[0][0] + q[1][0] + q[2][0] + q[3][0], q[0][1] + q[1][1] + q[2][1] + q[3][1],
                        q[0][2] + q[1][2] + q[2][2] + q[3][2]};
    for (int k = 0; k < 4; ++k) {
        const float* a = q[k];
        const float* b = q[(k + 1) & 3];
        float nn[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        if (Dot(nn, m[0], m[1], m[2]) < 0) {
            nn[0] = -nn[0]; nn[1] = -nn[1]; nn[2] = -nn[2];
        }
        if (AllNegative(nn, r, 8)) return 0;
    }
    return 1;
}

int CheckSeenThrough(int m, int o) {
    const int mt = ObjType[m], ot = ObjType[o];
    if (mt == 0 || mt == 8 || mt == 9) return 1;
    const bool mPlane = PlaneAxis(mt) >= 0;
    const bool mCyl = mt == 5 || mt == 6 || mt == 7;
    const float mb[6] = {ObjBoxMinX[m], ObjBoxMaxX[m], mPlane ? ObjBoxMinY[m] : -ObjBoxMaxY[m],
                         mPlane ? ObjBoxMaxY[m] : -ObjBoxMinY[m], ObjBoxMinZ[m], ObjBoxMaxZ[m]};
    const bool oSign = YCopied(ot);
    const float obx[6] = {ObjBoxMinX[o], ObjBoxMaxX[o], oSign ? -ObjBoxMaxY[o] : ObjBoxMinY[o],
                          oSign ? -ObjBoxMinY[o] : ObjBoxMaxY[o], ObjBoxMinZ[o], ObjBoxMaxZ[o]};
    auto faceTest = [&]() {
        const float eye[3] = {RayOrigin[0], RayOrigin[1], RayOrigin[2]};
        static const int order[3] = {2, 0, 1};
        for (int a : order) {
            const float lo = mb[2 * a], hi = mb[2 * a + 1], e = eye[a];
            const float olo = obx[2 * a], ohi = obx[2 * a + 1];
            if (mCyl) {
                if ((e < lo && ohi <= lo) || (e > hi && olo >= hi)) return 0;
            } else {
                if ((e < lo && ohi < lo) || (e > hi && olo > hi)) return 0;
            }
        }
        return 1;
    };
    const int oAxis = PlaneAxis(ot);
    auto facingA = [&]() {
        if (oAxis < 0) return 1;
        const float n = PlaneNormal(o, oAxis);
        if (oAxis == 0) {
            if ((n > 0 && ObjBoxMaxX[m] < ObjBoxMinX[o]) || (n < 0 && ObjBoxMaxX[o] < ObjBoxMinX[m])) return 0;
        } else if (oAxis == 2) {
            if ((n > 0 && ObjBoxMaxZ[m] < ObjBoxMinZ[o]) || (n < 0 && ObjBoxMinZ[o] < ObjBoxMinZ[m])) return 0;
        } else {
            if ((n > 0 && ObjBoxMaxY[o] <= -ObjBoxMaxY[m]) || (n < 0 && -ObjBoxMinY[m] <= ObjBoxMinY[o])) return 0;
        }
        return 1;
    };
    auto facingB = [&]() {
        if (oAxis < 0) return 1;
        const float n = PlaneNormal(o, oAxis);
        if (oAxis == 0) {
            if ((n > 0 && ObjBoxMinX[m] <= ObjBoxMaxX[o]) || (n < 0 && ObjBoxMinX[o] <= ObjBoxMaxX[m])) return 0;
        } else if (oAxis == 2) {
            if ((n > 0 && ObjBoxMinZ[m] <= ObjBoxMaxZ[o]) || (n < 0 && ObjBoxMinZ[o] <= ObjBoxMaxZ[m])) return 0;
        } else {
            if ((n > 0 && ObjBoxMinY[m] <= -ObjBoxMaxY[o]) || (n < 0 && -ObjBoxMinY[o] <= ObjBoxMaxY[m])) return 0;
        }
        return 1;
    };
    float r[8][3];
    switch (mt) {
    case 1: case 10: case 11: case 5: case 6: case 7:
        return faceTest() && facingA() ? 1 : 0;
    case 2: case 3: case 4: case 12: case 13: case 14: {
        const int axis = PlaneAxis(mt);
        if (BehindPlane(m, axis, ObjNormBox[o])) {
            Corners(ObjNormBox[o], r);
            for (int j = 0; j < 4; ++j) {
                const float* n = ObjPyramidPos[m][j];
                bool allPos = true;
                for (int c = 0; c < 8 && allPos; ++c) allPos = Dot(n, r[c][0], r[c][1], r[c][2]) > 0;
                if (allPos) return 0;
            }
        }
        return faceTest();
    }
    case 15: case 16: case 17: {
        const float* ob = ObjNormBox[o];
        bool allFront = true;
        for (int c = 0; c < 8 && allFront; ++c) {
            const float x = ob[c & 1] - ObjPosX[m], y = ob[2 + ((c >> 1) & 1)] - ObjPosY[m];
            const float z = ob[4 + ((c >> 2) & 1)] - ObjPosZ[m];
            allFront = x * ObjNormX[m] + y * ObjNormY[m] + z * ObjNormZ[m] >= 0;
        }
        if (allFront) return 0;
        Corners(ob, r);
        for (int j = 0; j < 4; ++j)
            if (AllNegative(ObjPyramidPos[m][j], r, 8)) return 0;
        return faceTest() && facingB() ? 1 : 0;
    }
    default:
        return 1;
    }
}

int CheckLightHidden(int l, const int* planes, int count) {
    const float R = LightRangeG[l];
    const float L[3] = {LightPosX[l], -LightPosY[l], LightPosZ[l]};
    const float cube[6] = {L[0] - R, L[0] + R, L[1] - R, L[1] + R, L[2] - R, L[2] + R};
    for (int k = 0; k < count; ++k) {
        const int p = planes[k];
        const int t = ObjType[p];
        if (t != 2 && t != 3 && t != 4) continue;
        if (!BehindPlane(p, PlaneAxis(t), cube)) continue;
        float r[8][3];
        Corners(cube, r);
        if (InsideOcclusionPyramid(p, r, 8, true)) return 0;
        // The range sphere itself, which the cube's corners bound only loosely: inside when its
        // centre lies at least R inside each of the pyramid's planes.
        float c[3];
        LightRel(l, c);
        if (SphereInsideOcclusionPyramid(p, c, R)) return 0;
    }
    return 1;
}

// The side planes are those of the view pyramid (the frame keeps one set).
int CheckObjectLightView(int o, int l) {
    float r[8][3];
    const float* b = ObjNormBox[o];
    Corners(b, r);
    const float L[3] = {LightPosX[l], -LightPosY[l], LightPosZ[l]};
    const float reach = (UsesBoundRadius(ObjType[o]) ? ObjBoundRadius[o] : ObjRadius[o]) + LightRangeG[l];
    float p[8][3];
    bool havePoints = false;
    for (int id = 6; id <= 12; id += 2) {
        const float* n = SideNormal(id);
        if (!AllNegative(n, r, 8)) continue;
        if (!havePoints) {
            for (int c = 0; c < 8; ++c) {
                const float cx = b[c & 1] - L[0], cy = b[2 + ((c >> 1) & 1)] - L[1], cz = b[4 + ((c >> 2) & 1)] - L[2];
                const float len = std::sqrt(cx * cx + cy * cy + cz * cz);
                const float k = len > 0 ? reach / len : 0.0f;
                // The reach point first, then relative to where the eye rays start, as for
                // the box corners.
                const float px = L[0] + k * cx, py = L[1] + k * cy, pz = L[2] + k * cz;
                p[c][0] = px - RayOrigin[0];
                p[c][1] = RayOrigin[1] + py;
                p[c][2] = pz - RayOrigin[2];
            }
            havePoints = true;
        }
        if (AllNegative(n, p, 8)) return 0;
    }
    return 1;
}

int CheckLightBoxInPyramid(int l) {
    const float R = LightRangeG[l];
    const float cube[6] = {LightPosX[l] - R, LightPosX[l] + R, -LightPosY[l] - R, -LightPosY[l] + R,
                           LightPosZ[l] - R, LightPosZ[l] + R};
    float r[8][3];
    Corners(cube, r);
    for (int id = 6; id <= 12; id += 2)
        if (AllNegative(SideNormal(id), r, 8)) return 0;
    return 1;
}

int CheckLightSphereInPyramid(int l) {
    // The range sphere itself: points on the axes at any fixed distance do not bound it toward
    // a plane that meets the axes obliquely.
    float c[3];
    LightRel(l, c);
    for (int id = 6; id <= 12; id += 2)
        if (SphereNegative(SideNormal(id), c, LightRangeG[l])) return 0;
    return 1;
}

// Sample i of light l relative to where the eye rays start; the offsets are in the sense of
// the light position.
inline void SampleRel(int l, int i, float r[3]) {
    r[0] = LightPosX[l] + AreaSampleX[l][i] - RayOrigin[0];
    r[1] = RayOrigin[1] - (LightPosY[l] + AreaSampleY[l][i]);
    r[2] = LightPosZ[l] + AreaSampleZ[l][i] - RayOrigin[2];
}

int CheckLightInPyramid(int l) {
    float r[3];
    if (!IsAreaLight(l)) {
        LightRel(l, r);
        for (int id = 6; id <= 12; id += 2)
            if (Dot(SideNormal(id), r[0], r[1], r[2]) < 0) return 0;
        return 1;
    }
    // Every sample must lie strictly inside: one on a side plane counts as outside.
    const int n = AreaSampleCount[l] < MaxAreaSamples ? AreaSampleCount[l] : MaxAreaSamples;
    for (int i = 0; i < n; ++i) {
        SampleRel(l, i, r);
        for (int id = 6; id <= 12; id += 2)
            if (!(Dot(SideNormal(id), r[0], r[1], r[2]) > 0)) return 0;
    }
    return 1;
}

int CheckLightSplitSide(int l, int a, int b, float t, int flip) {
    float alpha = t, beta = 1.0f - t;
    if (flip != 0) {
        const float x = alpha; alpha = beta; beta = x;
    }
    const float* na = SideNormal(6 + a);
    const float* nb = SideNormal(6 + b);
    const float m[3] = {alpha * na[0] - beta * nb[0], alpha * na[1] - beta * nb[1], alpha * na[2] - beta * nb[2]};
    float r[3];
    if (!IsAreaLight(l)) {
        LightRel(l, r);
        return Dot(m, r[0], r[1], r[2]) >= 0 ? 1 : 0;
    }
    const int n = AreaSampleCount[l] < MaxAreaSamples ? AreaSampleCount[l] : MaxAreaSamples;
    for (int i = 0; i < n; ++i) {
        SampleRel(l, i, r);
        if (!(Dot(m, r[0], r[1], r[2]) > 0)) return 0;
    }
    return 1;
}

int ProjectToScreen(int size, int flag, float x, float y, float z) {
    const float* na = flag == 0 ? SideNormal(12) : SideNormal(6);
    const float* nb = flag == 0 ? SideNormal(10) : SideNormal(8);
    const float s = flag == 0 ? InvRenderHeight : InvRenderWidth;
    const float rx = x - RayOrigin[0], ry = RayOrigin[1] - y, rz = z - RayOrigin[2];
    const float A = Dot(na, rx, ry, rz), B = Dot(nb, rx, ry, rz);
    auto neg = [&](int p, float sign) {
        const float ps = float(p) * s;
        return sign * (-(1.0f - ps) * A + ps * B) < 0;
    };
    int p = size, k = size / 2;
    while (p > 0 && k > 0) {
        if (neg(p - k, 1.0f)) k >>= 1;
        else p -= k;
    }
    const int first = p;
    p = 0;
    k = size / 2;
    while (p < size && k > 0) {
        if (neg(p + k, -1.0f)) k >>= 1;
        else p += k;
    }
    return (first + p) >> 1;
}
