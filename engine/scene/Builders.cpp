/*
 * Fills the global scene arrays with solids, planes, polygons and lights, where one index across
 * the parallel arrays makes up one object. A builder asks for the next free slot, writes its
 * fields and derived values such as boxes, bounding radii and reciprocals, and raises the count in
 * its return statement. The index comes back to the caller, or -1 when the table is full, in which
 * case a counter records the loss and nothing is written. Solids share BeginSolid, while triangles
 * and mesh quads share AddMeshPolygon. The counts and the two loss counters are plain globals, so
 * builders must run one after another.
 */
#include "scene/Builders.h"

#include <algorithm>
#include <cmath>

#include "scene/EngineSettings.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"

namespace {

int g_objectsLeftOut, g_lightsLeftOut;

// Hands out the index without reserving it: ObjCount stays as it is until the builder returns
// ObjCount++. Two calls without that step in between would yield the same slot twice.
int NextObject() {
    if (ObjCount >= MaxObjects) {
        ++g_objectsLeftOut;
        return -1;
    }
    return ObjCount;
}

float Inv(float v) { return 1.0f / v; }

void SetBox(int i, float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
    ObjBoxMinX[i] = minX;
    ObjBoxMaxX[i] = maxX;
    ObjBoxMinY[i] = minY;
    ObjBoxMaxY[i] = maxY;
    ObjBoxMinZ[i] = minZ;
    ObjBoxMaxZ[i] = maxZ;
}

// The half extents go into the ObjInvRad arrays as they are, not as reciprocals, whereas
// AddBoxSolid stores real reciprocals there. Code that reads these arrays must therefore know the
// object's type. The diagonals are half diagonals of the box's faces: hx 3 and hy 4 give an
// ObjDiagXY of 5.
void SetHalfExtents(int i, float hx, float hy, float hz) {
    ObjInvRadX[i] = hx;
    ObjInvRadY[i] = hy;
    ObjInvRadZ[i] = hz;
    ObjDiagXY[i] = std::sqrt(hx * hx + hy * hy);
    ObjDiagXZ[i] = std::sqrt(hx * hx + hz * hz);
    ObjDiagYZ[i] = std::sqrt(hy * hy + hz * hz);
}

// Unit vector, or zero for a degenerate one (polygons are built with all corners 0 and
// placed later, so a zero normal must not turn into NaN).
Vec3f Unit(Vec3f c) {
    const float l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    // Written as a negated comparison so that a NaN length also ends in the zero vector.
    if (!(l > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {c.x / l, c.y / l, c.z / l};
}

Vec3f Cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Vertices and both normals of a polygon (steps 1 and 2 of the polygon builders).
void SetPolygon(int i, const Vec3f* p, int n) {
    for (int k = 0; k < 4; ++k) {
        // A triangle's fourth corner repeats its first, so the four entries are filled for either
        // polygon.
        const Vec3f& v = p[k < n ? k : 0];
        ObjVertX[i][k] = v.x;
        ObjVertY[i][k] = v.y;
        ObjVertZ[i][k] = v.z;
    }
    // Only the first three corners decide the normal; a quad's fourth corner has no say, so it
    // should lie in their plane.
    const Vec3f c = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
    const Vec3f u = Unit(c);
    // The two normals differ in sign per axis: ObjNorm is the full negation of the cross product,
    // ObjFaceNorm flips y alone. Corners (0,0,0), (1,0,0), (0,1,0) give u = (0,0,1), hence ObjNorm
    // z = -1 and ObjFaceNorm z = 1.
    ObjNormX[i] = -u.x;
    ObjNormY[i] = -u.y;
    ObjNormZ[i] = -u.z;
    ObjFaceNormX[i] = u.x;
    ObjFaceNormY[i] = -u.y;
    ObjFaceNormZ[i] = u.z;
}

}  // namespace

// Clears just the loss counters; the objects and lights already built stay.
void ResetBuilderReports() { g_objectsLeftOut = g_lightsLeftOut = 0; }
void CountObjectsLeftOut(int n) { g_objectsLeftOut += n; }
int ObjectsLeftOut() { return g_objectsLeftOut; }
int LightsLeftOut() { return g_lightsLeftOut; }

int ObjectsFree() { return MaxObjects - ObjCount; }

// The fields every analytic solid sets alike: kind, picture, place, terms, radius, shadow.
static int BeginSolid(int type, int texture, float x, float y, float z, float a, float b, float c, float r, float add,
               int cast) {
    const int i = NextObject();
    if (i < 0) return -1;
    ObjType[i] = type;
    ObjTexture[i] = texture;
    ObjParent[i] = -1;
    ObjPosX[i] = x;
    ObjPosY[i] = y;
    ObjPosZ[i] = z;
    ObjCoefA[i] = a;
    ObjCoefB[i] = b;
    ObjCoefC[i] = c;
    ObjRadius[i] = r;
    ObjInvRadius[i] = Inv(r);
    ObjRadius64[i] = 64.0f / r;
    ObjRadiusSq[i] = r * r;
    ObjMatAdd[i] = add;
    ObjCastShadow[i] = (uint8_t)cast;
    ObjFactor[i] = 1.0f;
    // The slot is still uncounted here. The caller has to add the box and the enabled flag and
    // then raise ObjCount.
    return i;
}

int AddSphere(float x, float y, float z, float a, float b, float c, float r, float add, int type, int texture,
              int cast, int enabled) {
    const int i = BeginSolid(type, texture, x, y, z, a, b, c, r, add, cast);
    if (i < 0) return -1;
    SetBox(i, x - r, x + r, y - r, y + r, z - r, z + r);
    ObjInvRadiusSq[i] = Inv(r * r);
    ObjQuarterInvRadSq[i] = 0.25f / (r * r);
    ObjEnabled[i] = (uint8_t)enabled;
    return ObjCount++;
}

int AddEllipsoid(float x, float y, float z, float a, float b, float c, float r, float e, float f, float g,
                 float add, int type, int texture, int cast, float sx, float sy, float sz) {
    // The sizes are full widths centred on the position: x 10 with sx 4 gives a box from 8 to 12.
    // AddBoxSolid does the counting, so ObjCount must not be raised here again.
    return AddBoxSolid(x, y, z, x - sx * 0.5f, x + sx * 0.5f, y - sy * 0.5f, y + sy * 0.5f, z - sz * 0.5f,
                       z + sz * 0.5f, a, b, c, r, e, f, g, add, type, texture, cast);
}

int AddBoxSolid(float x, float y, float z, float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
                float a, float b, float c, float r, float e, float f, float g, float add, int type, int texture,
                int cast) {
    const int i = BeginSolid(type, texture, x, y, z, a, b, c, r, add, cast);
    if (i < 0) return -1;
    ObjInvRadX[i] = Inv(e);
    ObjInvRadY[i] = Inv(f);
    ObjInvRadZ[i] = Inv(g);
    // The smallest reciprocal belongs to the largest of e, f and g, so for positive values r / k
    // is r times that largest one. With r 1 and e, f, g of 2, 4, 1 the reciprocals are 0.5, 0.25
    // and 1, k is 0.25 and the bounding radius 4.
    const float k = std::min({ObjInvRadX[i], ObjInvRadY[i], ObjInvRadZ[i]});
    ObjBoundRadius[i] = r / k;
    ObjBoundRadiusSq[i] = (r / k) * (r / k);
    SetBox(i, minX, maxX, minY, maxY, minZ, maxZ);
    ObjEnabled[i] = 1;
    return ObjCount++;
}

int AddNullObject(float x, float y, float z) {
    const int i = NextObject();
    if (i < 0) return -1;
    ObjType[i] = OBJ_NULL;
    ObjPosX[i] = x;
    ObjPosY[i] = y;
    ObjPosZ[i] = z;
    ObjInvRadX[i] = ObjInvRadY[i] = ObjInvRadZ[i] = 0.0f;
    ObjFactor[i] = 1.0f;
    return ObjCount++;
}

int AddCylinder(float x, float y, float z, float a, float b, float c, float r, float add, int type, int texture,
                int cast, float minX, float maxX, float minY, float maxY, float minZ, float maxZ, float tx1,
                float ty1, float tx2, float ty2) {
    const int i = BeginSolid(type, texture, x, y, z, a, b, c, r, add, cast);
    if (i < 0) return -1;
    SetBox(i, minX, maxX, minY, maxY, minZ, maxZ);
    // The box is widened across the axis so the round wall never touches it.
    const float m = 0.01f;
    if (type == OBJ_CYL_Z) {
        ObjBoxMinX[i] -= m, ObjBoxMaxX[i] += m, ObjBoxMinY[i] -= m, ObjBoxMaxY[i] += m;
    } else if (type == OBJ_CYL_Y) {
        ObjBoxMinX[i] -= m, ObjBoxMaxX[i] += m, ObjBoxMinZ[i] -= m, ObjBoxMaxZ[i] += m;
    } else {
        ObjBoxMinY[i] -= m, ObjBoxMaxY[i] += m, ObjBoxMinZ[i] -= m, ObjBoxMaxZ[i] += m;
    }
    ObjTexX1[i] = tx1;
    ObjTexY1[i] = ty1;
    ObjTexX2[i] = tx2;
    ObjTexY2[i] = ty2;
    // Taken from the bounds passed in, not from the widened box, so the margin does not stretch
    // the texture: a width of 10 gives 0.1 although the box may be 10.02 wide.
    ObjTexScaleX[i] = Inv(maxX - minX);
    ObjTexScaleY[i] = Inv(maxY - minY);
    ObjTexScaleZ[i] = Inv(maxZ - minZ);
    ObjEnabled[i] = 1;
    // Measured from the stored box, so this has to follow the widening above.
    const float hx = (ObjBoxMaxX[i] - ObjBoxMinX[i]) * 0.5f;
    const float hy = (ObjBoxMaxY[i] - ObjBoxMinY[i]) * 0.5f;
    const float hz = (ObjBoxMaxZ[i] - ObjBoxMinZ[i]) * 0.5f;
    // A generous bound: the longest half extent plus r is never less than the distance from the
    // centre to the rim of an end cap. Half length 5 and radius 1 give 6, where the rim lies at
    // about 5.1.
    ObjBoundRadius[i] = std::max({hx, hy, hz}) + r;
    ObjBoundRadiusSq[i] = ObjBoundRadius[i] * ObjBoundRadius[i];
    SetHalfExtents(i, hx, hy, hz);
    ObjFactor[i] = 1.0f;
    return ObjCount++;
}

int AddPlane(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, const float inner[6], int type,
             int texture, int cast, float nx, float ny, float nz, float tx1, float ty1, float tx2, float ty2,
             int noSelfShadow, int half) {
    const int i = NextObject();
    if (i < 0) return -1;
    ObjType[i] = type;
    ObjTexture[i] = texture;
    ObjParent[i] = -1;
    ObjTexX1[i] = tx1;
    ObjTexY1[i] = ty1;
    ObjTexX2[i] = tx2;
    ObjTexY2[i] = ty2;
    ObjTexScaleX[i] = Inv(maxX - minX);
    ObjTexScaleY[i] = Inv(maxY - minY);
    ObjTexScaleZ[i] = Inv(maxZ - minZ);
    // The two axes within the plane have their reciprocal size multiplied by the texture span, so
    // a width of 10 with tx1 0 and tx2 2 gives 0.2 per unit. The axis across the plane keeps the
    // bare reciprocal, which is infinite when its min and max are equal.
    const float su = tx2 - tx1, sv = ty2 - ty1;
    if (type == OBJ_PLANE_Y || type == OBJ_DISC_Y) {
        ObjTexScaleX[i] *= su;
        ObjTexScaleZ[i] *= sv;
    } else if (type == OBJ_PLANE_X || type == OBJ_DISC_X) {
        // For planes across x the first texture span runs along y and the second along z.
        ObjTexScaleZ[i] *= sv;
        ObjTexScaleY[i] *= su;
    } else {
        ObjTexScaleX[i] *= su;
        ObjTexScaleY[i] *= sv;
    }
    ObjPosX[i] = (minX + maxX) * 0.5f;
    ObjPosY[i] = (minY + maxY) * 0.5f;
    ObjPosZ[i] = (minZ + maxZ) * 0.5f;
    ObjNormX[i] = nx;
    ObjNormY[i] = ny;
    ObjNormZ[i] = nz;
    ObjNoSelfShadow[i] = (uint8_t)noSelfShadow;
    ObjCastShadow[i] = (uint8_t)cast;
    SetBox(i, minX, maxX, minY, maxY, minZ, maxZ);
    for (int k = 0; k < 6; ++k) ObjInnerBox[i][k] = inner[k];
    ObjEnabled[i] = 1;
    const float hx = (maxX - minX) * 0.5f, hy = (maxY - minY) * 0.5f, hz = (maxZ - minZ) * 0.5f;
    // Half the box's diagonal, so a sphere of this radius around the centre reaches the corners:
    // half sizes 3, 0 and 4 give 5.
    ObjRadius[i] = std::sqrt(hx * hx + hy * hy + hz * hz);
    ObjRadiusSq[i] = ObjRadius[i] * ObjRadius[i];
    if (type == OBJ_DISC_Y || type == OBJ_DISC_X || type == OBJ_DISC_Z) {
        float a, c;
        if (type == OBJ_DISC_Y) a = hx, c = hz;
        else if (type == OBJ_DISC_X) a = hy, c = hz;
        else a = hx, c = hy;
        // Only the ellipse shrinks; the box, the radius and the half extents keep the full size.
        if (half) a *= 0.5f, c *= 0.5f;
        float A, B, C;
        // The ellipse equation is multiplied by the smaller half axis squared, so a point on the
        // rim satisfies A*u*u + C*v*v = B and neither factor exceeds 1. With a 2 and c 4, A is 1,
        // B is 4 and C is 0.25; the rim point v = 4 gives 0.25 * 16 = 4. Equal half axes take the
        // second branch, with A and C both 1.
        if (a < c) A = 1.0f, B = a * a, C = (a * a) / (c * c);
        else A = (c * c) / (a * a), B = c * c, C = 1.0f;
        // The first axis's term, the second's, and the remaining array holds B.
        if (type == OBJ_DISC_Y) ObjCoefA[i] = A, ObjCoefC[i] = C, ObjCoefB[i] = B;
        else if (type == OBJ_DISC_X) ObjCoefB[i] = A, ObjCoefC[i] = C, ObjCoefA[i] = B;
        else ObjCoefA[i] = A, ObjCoefB[i] = C, ObjCoefC[i] = B;
    } else {
        ObjCoefA[i] = ObjCoefB[i] = ObjCoefC[i] = 0.0f;
    }
    SetHalfExtents(i, hx, hy, hz);
    ObjFactor[i] = 1.0f;
    return ObjCount++;
}

namespace {

// Expects n to be 3 or 4; the slot is counted, and PolyCount raised, only at the end.
int AddMeshPolygon(int type, int texture, int noSelfShadow, int cast, const Vec3f* p, int n, int group) {
    const int i = NextObject();
    if (i < 0) return -1;
    ObjType[i] = type;
    ObjTexture[i] = texture;
    ObjParent[i] = -1;
    SetPolygon(i, p, n);
    float mnx = p[0].x, mxx = p[0].x, mny = p[0].y, mxy = p[0].y, mnz = p[0].z, mxz = p[0].z;
    for (int k = 1; k < n; ++k) {
        mnx = std::min(mnx, p[k].x), mxx = std::max(mxx, p[k].x);
        mny = std::min(mny, p[k].y), mxy = std::max(mxy, p[k].y);
        mnz = std::min(mnz, p[k].z), mxz = std::max(mxz, p[k].z);
    }
    const float m = 0.01f;
    // The margin gives a polygon lying flat along an axis a box 0.02 thick instead of one without
    // volume.
    SetBox(i, mnx - m, mxx + m, mny - m, mxy + m, mnz - m, mxz + m);
    Vec3f c;
    if (n == 3) {
        const float s = 0.33333334f;
        c = {(p[0].x + p[1].x + p[2].x) * s, (p[0].y + p[1].y + p[2].y) * s, (p[0].z + p[1].z + p[2].z) * s};
    } else {
        c = {(p[0].x + p[1].x + p[2].x + p[3].x) * 0.25f, (p[0].y + p[1].y + p[2].y + p[3].y) * 0.25f,
             (p[0].z + p[1].z + p[2].z + p[3].z) * 0.25f};
    }
    ObjPosX[i] = c.x;
    ObjPosY[i] = c.y;
    ObjPosZ[i] = c.z;
    // The centre is the mean of the corners, not the middle of the box, so the bounding radius is
    // found as the distance to the farthest corner.
    float r2 = 0.0f;
    for (int k = 0; k < n; ++k) {
        const Vec3f d = Sub(p[k], c);
        r2 = std::max(r2, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    ObjRadiusSq[i] = r2;
    ObjRadius[i] = std::sqrt(r2);
    if (n == 3) {
        const Vec3f e1 = Sub(p[1], p[0]), e2 = Sub(p[2], p[0]);
        const float dxy = e1.y * e2.x - e2.y * e1.x;
        const float dxz = e1.z * e2.x - e2.z * e1.x;
        const float dyz = e1.z * e2.y - e2.z * e1.y;
        // The determinant whose reciprocal is smallest, i.e. the largest in magnitude;
        // a degenerate triangle keeps 0 instead of an infinite factor.
        const float axy = std::fabs(dxy), axz = std::fabs(dxz), ayz = std::fabs(dyz);
        // Entries 0 to 3 hold the edges in the chosen projection, entry 4 the reciprocal
        // determinant, and entry 5 the projection: 1 for xy, 2 for xz, 3 for yz. Edges e1 (1,0,0)
        // and e2 (0,0,2) have only dxz = -2 nonzero and store 0, 2, 0, 1, -0.5, 2.
        float* pr = ObjProj[i];
        if (axy >= axz && axy >= ayz) {
            pr[0] = e2.x, pr[1] = e2.y, pr[2] = e1.y, pr[3] = e1.x, pr[4] = dxy != 0.0f ? 1.0f / dxy : 0.0f, pr[5] = 1.0f;
        } else if (axz >= ayz) {
            // No zero test is needed in this branch or the next: the first one failed, so a
            // determinant larger than dxy exists and the one chosen is nonzero.
            pr[0] = e2.x, pr[1] = e2.z, pr[2] = e1.z, pr[3] = e1.x, pr[4] = 1.0f / dxz, pr[5] = 2.0f;
        } else {
            pr[0] = e2.y, pr[1] = e2.z, pr[2] = e1.z, pr[3] = e1.y, pr[4] = 1.0f / dyz, pr[5] = 3.0f;
        }
        const float u[4] = {0.0f, 0.0f, 127.999f, 127.999f}, v[4] = {0.0f, 127.999f, 127.999f, 0.0f};
        for (int k = 0; k < 4; ++k) ObjTexU[i][k] = u[k], ObjTexV[i][k] = v[k];
    } else {
        ObjTexU[i][0] = 0.0f, ObjTexU[i][1] = 0.0f, ObjTexU[i][2] = 63.0f;
        ObjTexV[i][0] = 0.0f, ObjTexV[i][1] = 63.0f, ObjTexV[i][2] = 63.0f;
    }
    ObjNoSelfShadow[i] = (uint8_t)noSelfShadow;
    ObjCastShadow[i] = (uint8_t)cast;
    ObjEnabled[i] = 1;
    ObjGroup[i] = group;
    ObjFactor[i] = 1.0f;
    ++PolyCount;
    return ObjCount++;
}

}  // namespace

// Corner order matters, because swapping p1 and p2 reverses both stored normals.
int AddTriangle(int type, int texture, int noSelfShadow, int cast, Vec3f p0, Vec3f p1, Vec3f p2, int group) {
    const Vec3f p[3] = {p0, p1, p2};
    return AddMeshPolygon(type, texture, noSelfShadow, cast, p, 3, group);
}

int AddQuad(int type, int texture, int noSelfShadow, int cast, Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3, int group) {
    const Vec3f p[4] = {p0, p1, p2, p3};
    return AddMeshPolygon(type, texture, noSelfShadow, cast, p, 4, group);
}

// Differs from AddQuad: the box gets no margin, the centre is the middle of the box, texture
// scales are set, and neither PolyCount nor a group is touched. Corner x values 0, 0, 0 and 8 put
// the centre at 4 here, but at 2 in AddQuad.
int AddQuadPoints(int type, int texture, int noSelfShadow, int cast, Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3) {
    const int i = NextObject();
    if (i < 0) return -1;
    const Vec3f p[4] = {p0, p1, p2, p3};
    ObjType[i] = type;
    ObjTexture[i] = texture;
    ObjParent[i] = -1;
    SetPolygon(i, p, 4);
    float mnx = p0.x, mxx = p0.x, mny = p0.y, mxy = p0.y, mnz = p0.z, mxz = p0.z;
    for (const Vec3f& v : p) {
        mnx = std::min(mnx, v.x), mxx = std::max(mxx, v.x);
        mny = std::min(mny, v.y), mxy = std::max(mxy, v.y);
        mnz = std::min(mnz, v.z), mxz = std::max(mxz, v.z);
    }
    SetBox(i, mnx, mxx, mny, mxy, mnz, mxz);
    ObjPosX[i] = (mnx + mxx) * 0.5f;
    ObjPosY[i] = (mny + mxy) * 0.5f;
    ObjPosZ[i] = (mnz + mxz) * 0.5f;
    const float hx = (mxx - mnx) * 0.5f, hy = (mxy - mny) * 0.5f, hz = (mxz - mnz) * 0.5f;
    ObjRadius[i] = std::sqrt(hx * hx + hy * hy + hz * hz);
    ObjRadiusSq[i] = ObjRadius[i] * ObjRadius[i];
    ObjTexScaleX[i] = Inv(mxx - mnx);
    ObjTexScaleY[i] = Inv(mxy - mny);
    ObjTexScaleZ[i] = Inv(mxz - mnz);
    ObjNoSelfShadow[i] = (uint8_t)noSelfShadow;
    ObjCastShadow[i] = (uint8_t)cast;
    ObjEnabled[i] = 1;
    ObjFactor[i] = 1.0f;
    return ObjCount++;
}

int AddLight(float x, float y, float z, float r, float g, float b, float range, int lightType, float falloff,
             int flare, float flareIntensity, float flareDissolve) {
    if (LightCount >= MaxLights) {
        ++g_lightsLeftOut;
        return -1;
    }
    const int l = LightCount;
    // In bspmode the requested type is ignored and every light becomes type 0.
    LightType[l] = EngineSettings.bspmode ? 0 : lightType;
    LightPosX[l] = x;
    LightPosY[l] = y;
    LightPosZ[l] = z;
    // The colour is kept twice, scaled by 65536 here and unscaled in LightBase below, so a later
    // change of colour has to update both. A red of 0.5 is stored as 32768.
    LightColR[l] = r * 65536.0f;
    LightColG[l] = g * 65536.0f;
    LightColB[l] = b * 65536.0f;
    // Falloff is the outer share of the range: range 100 with falloff 0.25 gives an inner radius
    // of 75, stored squared as 5625 beside the full range's 10000. A falloff of 0 makes both radii
    // equal.
    const float eg = range * (1.0f - falloff);
    LightRange[l] = range;
    LightRangeG[l] = eg;
    LightRangeG2[l] = eg * eg;
    LightRange2[l] = range * range;
    LightInvRangeG2[l] = 1.0f / (eg * eg);
    LightFlareObj[l] = flare;
    LightFlareIntensity[l] = flareIntensity;
    LightFlareDissolve[l] = flareDissolve;
    LightBaseR[l] = r;
    LightBaseG[l] = g;
    LightBaseB[l] = b;
    return LightCount++;
}
