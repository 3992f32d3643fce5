/*
 * Decides whether a hit on a boolean object is cut away by other objects of its group.
 * SetupExcludeTable gives each boolean object rows of the partners that may reach it, sorted by
 * partner kind, and has to run before the CheckBool functions, which only read those rows. They
 * hand the hit to Decide, which forms the test point and asks Holds about the partners in the rows
 * that the object's own kind calls for. Holds in turn picks the solid, axis plane or polygon test
 * by the partner's type.
 */
#include "render/raybool.h"

#include <cmath>

#include "render/raypreselect.h"

ExcludeTableRec ExcludeTable;
int32_t BoolObjList[MaxObjects];
int BoolObjCount = 0;

namespace {

// Type codes as CheckBoolForType pairs them: 1 sphere, 10 ellipsoid, 5, 6 and 7 cylinders along Z,
// Y and X, 2/12, 3/13 and 4/14 planes across Y, X and Z, 16 polygon.
inline bool IsSphereLike(int t) { return t == 1 || t == 10; }
inline bool IsCyl(int t) { return t == 5 || t == 6 || t == 7; }
inline bool IsPlane(int t) { return (t >= 2 && t <= 4) || (t >= 12 && t <= 14); }

// Can b reach the side of Y plane d that its normal selects? With p2 both comparisons use Y
// itself; without it the lower bound is compared with -Y. For n > 0, Y = 10 and p2 false, a box
// from -20 to 15 passes because -20 <= -10. A zero normal rejects the pair.
bool PlanePre(int b, int d, bool p2) {
    const float n = ObjNormY[d], Y = ObjBoxMinY[d];
    const float c = p2 ? Y : -Y;
    if (n > 0) return ObjBoxMinY[b] <= c || ObjBoxMaxY[b] <= Y;
    if (n < 0) return ObjBoxMinY[b] >= c || ObjBoxMaxY[b] >= Y;
    return false;
}

// Coarse filter by type pair, run after the x and z overlap test; it supplies the y test where the
// pair has one. It is not symmetric: b may list d although d does not list b.
bool PreTest(int b, int d) {
    const int tb = ObjType[b], td = ObjType[d];
    if (tb == 11 || tb == 15 || tb == 17) return false;
    if (tb == 2 || tb == 12 || tb == 3 || tb == 13 || tb == 16) return true;
    const bool dNone = td == 11 || td == 15 || td == 17;
    if (IsSphereLike(tb)) {
        if (dNone) return false;
        if (IsSphereLike(td)) {
            const float dx = ObjPosX[d] - ObjPosX[b], dy = ObjPosY[d] - ObjPosY[b], dz = ObjPosZ[d] - ObjPosZ[b];
            // Spheres that just touch still count as partners.
            return std::sqrt(dx * dx + dy * dy + dz * dz) <= ObjRadius[b] + ObjRadius[d];
        }
        if (td == 2 || td == 12) return PlanePre(b, d, false);
        if (IsCyl(td)) return -ObjBoxMaxY[d] <= ObjBoxMaxY[b] && ObjBoxMinY[b] <= -ObjBoxMinY[d];
        return td == 3 || td == 4 || td == 13 || td == 14 || td == 16;
    }
    if (tb == 4 || tb == 14) {
        if (dNone) return false;
        if (td == 2 || td == 12) return PlanePre(b, d, false);
        return td == 1 || td == 3 || td == 4 || IsCyl(td) || td == 10 || td == 13 || td == 14 || td == 16;
    }
    if (IsCyl(tb)) {
        if (dNone) return false;
        if (IsSphereLike(td)) return -ObjBoxMaxY[d] <= ObjBoxMaxY[b] && ObjBoxMinY[b] <= -ObjBoxMinY[d];
        if (td == 2 || td == 12) return PlanePre(b, d, true);
        if (IsCyl(td)) return ObjBoxMinY[d] <= ObjBoxMaxY[b] && ObjBoxMinY[b] <= ObjBoxMaxY[d];
        return td == 3 || td == 4 || td == 13 || td == 14 || td == 16;
    }
    return false;
}

// "a * b > 0" with both factors non-zero and of equal sign.
inline bool Pos(float a, float b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }
// Opposite signs, both non-zero. A point exactly on a plane gives v = 0 and so fails both Pos and
// Neg.
inline bool Neg(float a, float b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// Solid partners: sphere, cylinders, ellipsoid.
int SolidHolds(int d, float px, float py, float pz, bool& tested) {
    // The y values are added, not subtracted, which puts the centre at y = -ObjPosY in the point's
    // frame.
    const float dx = ObjPosX[d] - px, dz = ObjPosZ[d] - pz, ey = py + ObjPosY[d];
    const float r2 = ObjRadiusSq[d];
    // Tells a real "outside" from "not a solid": Holds goes on to the plane and polygon tests only
    // when this comes back false.
    tested = true;
    switch (ObjType[d]) {
    case 1: return ey * ey + dz * dz + dx * dx < r2;
    case 5: return ObjBoxMinZ[d] < pz && pz < ObjBoxMaxZ[d] && ey * ey + dx * dx < r2;
    case 6: return ObjBoxMinY[d] < py && py < ObjBoxMaxY[d] && dz * dz + dx * dx < r2;
    case 7: return ObjBoxMinX[d] < px && px < ObjBoxMaxX[d] && ey * ey + dz * dz < r2;
    case 10: return ey * ey * ObjInvRadY[d] + dz * dz * ObjInvRadZ[d] + dx * dx * ObjInvRadX[d] < r2;
    default: tested = false; return 0;
    }
}

// Plane slab (+1 / -1) or half-space (0) of an axis plane partner.
bool PlaneHolds(int d, float px, float py, float pz, int mode) {
    const int t = ObjType[d];
    float n, v;
    bool inBox;
    if (t == 2 || t == 12) {
        n = ObjNormY[d]; v = py - ObjPosY[d];
        // The box limits the two axes along the plane; along the normal the slab has no far end.
        inBox = ObjBoxMinX[d] < px && px < ObjBoxMaxX[d] && ObjBoxMinZ[d] < pz && pz < ObjBoxMaxZ[d];
    } else if (t == 3 || t == 13) {
        n = ObjNormX[d]; v = ObjPosX[d] - px;
        inBox = ObjBoxMinY[d] < py && py < ObjBoxMaxY[d] && ObjBoxMinZ[d] < pz && pz < ObjBoxMaxZ[d];
    } else {
        n = ObjNormZ[d]; v = ObjPosZ[d] - pz;
        inBox = ObjBoxMinY[d] < py && py < ObjBoxMaxY[d] && ObjBoxMinX[d] < px && px < ObjBoxMaxX[d];
    }
    // For an X plane at 10 with normal +1, a point at px = 4 gives v = 6, the same sign as the
    // normal, so the half-space holds it.
    if (mode == 0) return Pos(n, v);
    if (mode > 0) return Pos(n, v) && inBox;
    return Neg(n, v) && inBox;
}

// Sign of the dot product of the normal with the offset from the point to the polygon's position.
// The polygon's outline plays no part.
bool PolyHolds(int d, float px, float py, float pz) {
    const float dx = ObjPosX[d] - px, dz = ObjPosZ[d] - pz, ey = py + ObjPosY[d];
    return ObjNormY[d] * ey + ObjNormZ[d] * dz + ObjNormX[d] * dx > 0;
}

// Does partner d hold P in a loop: planeMode 2 = not tested, 0 half-space, 1 slab +, -1 slab -;
// poly: polygon half-space tested.
bool Holds(int d, float px, float py, float pz, int planeMode, bool poly) {
    bool tested;
    const bool in = SolidHolds(d, px, py, pz, tested);
    if (tested) return in;
    const int t = ObjType[d];
    if (IsPlane(t)) return planeMode != 2 && PlaneHolds(d, px, py, pz, planeMode);
    if (t == 16) return poly && PolyHolds(d, px, py, pz);
    return false;
}

// The result is 0 to keep the hit and non-zero to cut it. FormB is true for round surfaces and
// false for planes and polygons; it only changes how axis plane partners are tested.
template <bool FormB>
int Decide(int b, float sx, float sy, float sz, float ox, float oy, float oz) {
    const float px = ox - sx, py = oy + sy, pz = oz - sz;
    const int kind = ObjBoolKind[b];
    const ExcludeTableRec& e = ExcludeTable;
    if (kind == 3) {
        // r counts the partners that still have to hold P: one is enough with flag 1, otherwise
        // all in the row. With three partners and no flag, two holding P leave r = 1 and the hit
        // is cut. An empty row cuts with flag 1 and keeps without it.
        int r = ObjBoolFlag[b] == 1 ? 1 : e.count[2][b];
        const int n = e.count[2][b];
        for (int k = 0; k < n; ++k) {
            if (r == 0) break;
            if (Holds(e.partner[2][b][k], px, py, pz, FormB ? 1 : 0, true)) --r;
        }
        return r;
    }
    // Kind 2 is cut wherever a solid kind 1 partner holds P; plane and polygon partners are
    // ignored here.
    if (kind == 2) {
        const int n = e.count[0][b];
        for (int k = 0; k < n; ++k)
            if (Holds(e.partner[0][b][k], px, py, pz, 2, false)) return 1;
        return 0;
    }
    // Kind 1 shows only inside a kind 2 partner, so with none holding P the hit is cut. Inside
    // one, it is still cut where another kind 1 partner holds P as well.
    if (kind == 1) {
        bool inBody = false;
        const int n2 = e.count[1][b];
        for (int k = 0; k < n2 && !inBody; ++k) inBody = Holds(e.partner[1][b][k], px, py, pz, FormB ? 1 : 2, false);
        if (!inBody) return 1;
        const int n1 = e.count[0][b];
        for (int k = 0; k < n1; ++k)
            if (Holds(e.partner[0][b][k], px, py, pz, FormB ? -1 : 2, false)) return 1;
        return 0;
    }
    // Kind 0 keeps the hit without touching the table, whose rows are not reset for such objects.
    return kind;
}

}  // namespace

// The rows store the outcome of tests on boxes, positions, kinds and groups, so they must be
// rebuilt when any of these change.
void SetupExcludeTable() {
    BoolObjCount = 0;
    for (int g = 0; g < GlobalObjCount; ++g) {
        const int i = GlobalObjList[g];
        if (ObjBoolKind[i] == 0) continue;
        // The counts are cleared for every listed object before the pair loops below append to
        // them.
        ExcludeTable.count[0][i] = ExcludeTable.count[1][i] = ExcludeTable.count[2][i] = 0;
        BoolObjList[BoolObjCount++] = i;
    }
    for (int x = 0; x < BoolObjCount; ++x) {
        const int b = BoolObjList[x];
        for (int y = 0; y < BoolObjCount; ++y) {
            const int d = BoolObjList[y];
            if (d == b || ObjBoolGroup[d] != ObjBoolGroup[b]) continue;
            // Only x and z are compared here, because the sense of y depends on the types; PreTest
            // deals with it.
            if (!(ObjBoxMinX[d] <= ObjBoxMaxX[b] && ObjBoxMinX[b] <= ObjBoxMaxX[d] && ObjBoxMinZ[d] <= ObjBoxMaxZ[b] &&
                  ObjBoxMinZ[b] <= ObjBoxMaxZ[d]))
                continue;
            if (!PreTest(b, d)) continue;
            // The row is chosen by the partner's kind, not by b's, which is what Decide relies on
            // when it picks a row.
            const int k = ObjBoolKind[d];
            if (k < 1 || k > 3) continue;
            // A row holds 50 partners; further ones are dropped so the table is never overrun.
            int& c = ExcludeTable.count[k - 1][b];
            if (c < MaxBoolPartners) ExcludeTable.partner[k - 1][b][c++] = d;
        }
    }
}

int CheckBoolSphere(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<true>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolCylinderZ(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<true>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolCylinderY(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<true>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolCylinderX(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<true>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolEllipsoid(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<true>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolPlaneY(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<false>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolPlaneX(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<false>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolPlaneZ(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<false>(o, sx, sy, sz, ox, oy, oz);
}
int CheckBoolPolygon(int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    return Decide<false>(o, sx, sy, sz, ox, oy, oz);
}

// Types without a case return 0, so their hits stay.
int CheckBoolForType(int type, int o, float sx, float sy, float sz, float ox, float oy, float oz) {
    switch (type) {
    case 1: return CheckBoolSphere(o, sx, sy, sz, ox, oy, oz);
    case 2: case 12: return CheckBoolPlaneY(o, sx, sy, sz, ox, oy, oz);
    case 3: case 13: return CheckBoolPlaneX(o, sx, sy, sz, ox, oy, oz);
    case 4: case 14: return CheckBoolPlaneZ(o, sx, sy, sz, ox, oy, oz);
    case 5: return CheckBoolCylinderZ(o, sx, sy, sz, ox, oy, oz);
    case 6: return CheckBoolCylinderY(o, sx, sy, sz, ox, oy, oz);
    case 7: return CheckBoolCylinderX(o, sx, sy, sz, ox, oy, oz);
    case 10: return CheckBoolEllipsoid(o, sx, sy, sz, ox, oy, oz);
    case 16: return CheckBoolPolygon(o, sx, sy, sz, ox, oy, oz);
    default: return 0;
    }
}
