// Mirror preselection: per reflecting object the objects that can be seen in it or through it.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "render/RenderState.h"
#include "render/checkviewplane.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"

// Builds, for each reflecting object in view, the list of objects that can show up in it or
// through it. SetupObjMirrorTable gathers the candidates within view range, and MirrorSelectTables
// narrows them per mirror with a test that fits its shape, or by screen overlap for see-through
// kinds. Before that call, CheckCalcMirr must have listed the walls, FlushMirrBspTable must have
// reset the wall cache, and the visibility step must have filled the screen ranges and mirror
// distances. SetupPlaneCutBoxes has to precede SetupObjMirrorTable, which copies the empty screen
// box it leaves behind.
int32_t MirrorPlaneList[MaxObjects];
int MirrorPlaneCount = 0;
int32_t ObjMirrorWeight[MaxObjects];
float ObjDissolveScaled[MaxObjects];
// Min, max pairs for x, y, z in the view sense of y. Rows are written only for objects of type 2,
// 3 or 4.
float PlaneCutBoxes[MaxObjects][6];
int32_t PlaneCutScreen[MaxObjects][4];
// One slot per mirror axis: y in 0, x in 1, z in 2. -1 means no wall is known to hide the object,
// 0 means one does or the object takes no part.
int32_t MirrorWallCache[MaxObjects][3];
int32_t MirrObjList[MaxObjects];
int MirrObjCount = 0;
int32_t MirrorObjList[MaxObjects][MaxObjects];
int32_t MirrorObjCount[MaxObjects];
uint8_t MirrorObjFlags[MaxObjects][MaxObjects];

namespace {

// The screen box that every object starts the frame with (nothing seen yet), as the last call
// of SetupPlaneCutBoxes made it.
int32_t EmptyCutScreen[4] = {0, -1, 0, -1};

// The result also indexes the min/max pairs of a box, as 2 * axis and 2 * axis + 1. Shapes that
// are not axis planes give -1, which must not be used as an index.
inline int AxisOf(int type) {
    switch (type) {
    case 2: case 12: return 1;
    case 3: case 13: return 0;
    case 4: case 14: return 2;
    default: return -1;
    }
}
inline float NormOn(int o, int axis) { return axis == 0 ? ObjNormX[o] : axis == 1 ? ObjNormY[o] : ObjNormZ[o]; }
inline float RangeRadius(int o) { return UsesBoundRadius(ObjType[o]) ? ObjBoundRadius[o] : ObjRadius[o]; }

// x and z gaps between the two boxes are at most reach on both sides.
inline bool BoxGapsXZ(int m, int o, float reach) {
    // Height is not compared, so it never drops an object here. With m at x 0..10, o at x 15..20
    // and a reach of 5, the gap is exactly 5 and passes.
    return ObjBoxMinX[m] - ObjBoxMaxX[o] <= reach && ObjBoxMinX[o] - ObjBoxMaxX[m] <= reach &&
           ObjBoxMinZ[m] - ObjBoxMaxZ[o] <= reach && ObjBoxMinZ[o] - ObjBoxMaxZ[m] <= reach;
}

// An axis plane o that faces away from m (NormBox boxes; y in the view sense).
bool FacesAway(int m, int o) {
    const int a = AxisOf(ObjType[o]);
    if (a < 0) return false;
    // With n > 0 the front looks toward larger coordinates, so a box m that ends at or before the
    // plane can only meet its back. A normal of 0 never counts as facing away.
    const float n = NormOn(o, a);
    const float* mb = ObjNormBox[m];
    const float* ob = ObjNormBox[o];
    return (n > 0 && mb[2 * a + 1] <= ob[2 * a]) || (n < 0 && ob[2 * a + 1] <= mb[2 * a]);
}

// Runs the cheap box and normal tests first and the wall search last, since that one loops over
// the whole MirrorPlaneList. Only call it for types with an axis, as the -1 from AxisOf would
// index out of the boxes.
void PlaneMirror(int m, float reach) {
    const int axis = AxisOf(ObjType[m]);
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    const float eye[3] = {RayOrigin[0], -RayOrigin[1], RayOrigin[2]};
    const float* mb = ObjNormBox[m];
    const float n = NormOn(m, axis);
    const float p = axis == 1 ? mb[2] : axis == 0 ? ObjPosX[m] : ObjPosZ[m];
    int32_t* list = MirrorObjList[m];
    int cnt = 0;
    for (int k = 0; k < MirrObjCount; ++k) {
        const int o = MirrObjList[k];
        if (o == m) continue;
        const float* ob = ObjNormBox[o];
        bool skip = false;
        for (int a : {u, v}) {
            // Reflection leaves the direction along u and v unchanged. An eye at x = 0 seeing a
            // mirror at x 5..10 sends rays toward growing x, so an object wholly below x = 5
            // cannot be met after the bounce.
            if ((eye[a] < mb[2 * a] && ob[2 * a + 1] < mb[2 * a]) || (eye[a] > mb[2 * a + 1] && ob[2 * a] > mb[2 * a + 1]))
                skip = true;
        }
        if (skip) continue;
        bool front;
        if (axis == 1) front = n > 0 ? mb[2] <= ob[3] : n < 0 ? ob[2] <= mb[3] : false;
        else if (axis == 0) front = n > 0 ? p <= ob[1] : n < 0 ? ob[0] <= p : false;
        else front = n > 0 ? ob[5] > p : n < 0 ? ob[4] < p : false;
        if (!front) continue;
        const float q = RangeRadius(o);
        const float oy = TypeYSign(ObjType[o]) == 1 ? -ObjPosY[o] : ObjPosY[o];
        const float dx = ObjPosX[o] - ObjPosX[m], dy = oy - ObjPosY[m], dz = ObjPosZ[o] - ObjPosZ[m];
        const float lim = reach - q;
        if (!(lim < 0 || dx * dx + dy * dy + dz * dz < lim * lim)) continue;
        const int oa = AxisOf(ObjType[o]);
        if (oa == axis) {
            // Reflected rays leave along the mirror's normal, so they would reach a parallel plane
            // with the same normal from behind.
            if (NormOn(o, oa) == n) continue;
        } else if (oa >= 0) {
            const float on = NormOn(o, oa);
            const float pos = oa == 0 ? ObjPosX[o] : oa == 2 ? ObjPosZ[o] : 0.0f;
            bool away;
            // The plane is dropped when the whole mirror lies on its back side. For an x mirror
            // and a z plane the comparison is strict, so a plane just touching the mirror's edge
            // stays in.
            if (oa == 1) away = (on > 0 && ob[2] >= mb[3]) || (on < 0 && ob[3] <= mb[2]);
            else if (axis == 0 && oa == 2) away = (on > 0 && pos > mb[5]) || (on < 0 && pos < mb[4]);
            else away = (on > 0 && pos >= mb[2 * oa + 1]) || (on < 0 && pos <= mb[2 * oa]);
            if (away) continue;
        }
        if (CheckMirrorPlaneView(m, o) == 0) continue;
        const int slot = axis == 1 ? 0 : axis == 0 ? 1 : 2;
        // The answer is shared by all mirrors on the same axis. Only a hit is stored: while no
        // wall hides the object the slot stays -1, and the next mirror on this axis searches
        // again.
        if (MirrorWallCache[o][slot] == -1 && oa != axis) {
            for (int w = 0; w < MirrorPlaneCount; ++w) {
                const int pl = MirrorPlaneList[w];
                const int pa = AxisOf(ObjType[pl]);
                // Walls parallel to the mirror are left out, which is what lets one slot serve
                // every mirror of that axis.
                if (pa == axis || pa < 0) continue;
                if (CheckPlaneOcclusion(pl, o) == 0) {
                    MirrorWallCache[o][slot] = 0;
                    break;
                }
            }
        }
        if (MirrorWallCache[o][slot] == 0) continue;
        if (mb[0] - ob[1] <= reach && ob[0] - mb[1] <= reach && mb[2] - ob[3] <= reach && ob[2] - mb[3] <= reach &&
            mb[4] - ob[5] <= reach && ob[4] - mb[5] <= reach)
            list[cnt++] = o;
    }
    MirrorObjCount[m] = cnt;
}

// A cylinder's side leaves the ray's component along the cylinder's axis unchanged. The method
// therefore works out the span lo..hi that rays can cover along that axis and keeps the objects
// whose boxes touch it.
void CylinderMirror(int m, float reach) {
    const int type = ObjType[m];
    const int a = type == 5 ? 2 : type == 6 ? 1 : 0;
    const float eye[3] = {RayOrigin[0], -RayOrigin[1], RayOrigin[2]};
    const float* mb = ObjNormBox[m];
    float lo = eye[a] - ViewRange, hi = eye[a] + ViewRange;
    // With the eye between the two ends, rays can run both ways, and the corner directions set the
    // slope. A corner 3 away along the axis and 5 away in all, with a ViewRange of 100, gives a
    // bound 60 from the eye.
    if (mb[2 * a] <= eye[a] && eye[a] <= mb[2 * a + 1]) {
        for (int c = 0; c < 8; ++c) {
            const float p[3] = {mb[c & 1], mb[2 + ((c >> 1) & 1)], mb[4 + ((c >> 2) & 1)]};
            const float dx = p[0] - eye[0], dy = p[1] - eye[1], dz = p[2] - eye[2];
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float val = len > 0 ? eye[a] + ViewRange * (p[a] - eye[a]) / len : eye[a];
            if (c == 0 || val < lo) lo = val;
            if (c == 0 || val > hi) hi = val;
        }
    }
    // With the eye before the lower end, all rays that hit run upward, so nothing below that end
    // can be met. The next line is the same for the upper end.
    if (mb[2 * a] > eye[a]) lo = mb[2 * a];
    if (mb[2 * a + 1] < eye[a]) hi = mb[2 * a + 1];
    int cnt = 0;
    for (int k = 0; k < MirrObjCount; ++k) {
        const int o = MirrObjList[k];
        if (o == m) continue;
        const float* ob = ObjNormBox[o];
        if (!(ob[2 * a + 1] >= lo && ob[2 * a] <= hi)) continue;
        if (FacesAway(m, o)) continue;
        if (BoxGapsXZ(m, o, reach)) MirrorObjList[m][cnt++] = o;
    }
    MirrorObjCount[m] = cnt;
}

void PolygonMirror(int m, float reach) {
    int cnt = 0;
    for (int k = 0; k < MirrObjCount; ++k) {
        const int o = MirrObjList[k];
        if (o == m) continue;
        const float* ob = ObjNormBox[o];
        bool front = false;
        // One box corner strictly in front of the polygon's plane is enough to keep the object.
        // The three bits of c choose min or max for x, y and z.
        for (int c = 0; c < 8 && !front; ++c) {
            const float x = ob[c & 1] - ObjPosX[m], y = ob[2 + ((c >> 1) & 1)] - ObjPosY[m];
            const float z = ob[4 + ((c >> 2) & 1)] - ObjPosZ[m];
            front = x * ObjNormX[m] + y * ObjNormY[m] + z * ObjNormZ[m] > 0;
        }
        if (!front) continue;
        if (FacesAway(m, o)) continue;
        if (BoxGapsXZ(m, o, reach)) MirrorObjList[m][cnt++] = o;
    }
    MirrorObjCount[m] = cnt;
}

}  // namespace

// Reads the first n entries of VisibleObjList, so that list must be final for the frame. The
// return value tells whether anything in it reflects at all.
int CheckCalcMirr(int n) {
    MirrorPlaneCount = 0;
    int any = 0;
    for (int k = 0; k < n; ++k) {
        const int i = VisibleObjList[k];
        const int t = ObjType[i];
        if ((t == 2 || t == 3 || t == 4) && ObjNoRecvShadow[i] != 0) MirrorPlaneList[MirrorPlaneCount++] = i;
        if (ObjMirror[i] != 0) {
            // Both values count in 256ths: a dissolve of 128 becomes 0.5, and a mirror value of 64
            // leaves a weight of 192. Entries of objects that do not reflect keep their old
            // contents.
            ObjDissolveScaled[i] = ObjDissolve2[i] * 0.00390625f;
            ObjMirrorWeight[i] = 256 - ObjMirror[i];
            any = 1;
        }
    }
    return any;
}

void SetupPlaneCutBoxes(int count, const int32_t* list, int b1, int b2, int b3, int b4) {
    const float eye[3] = {RayOrigin[0], -RayOrigin[1], RayOrigin[2]};
    for (int k = 0; k < count; ++k) {
        const int o = list[k];
        const int axis = ObjType[o] == 2 ? 1 : ObjType[o] == 3 ? 0 : ObjType[o] == 4 ? 2 : -1;
        if (axis >= 0) {
            const float n = NormOn(o, axis);
            // The plane's stored y runs against the view sense used in eye, so it is negated
            // before the subtraction.
            const float c = axis == 0 ? ObjBoxMinX[o] : axis == 1 ? -ObjBoxMinY[o] : ObjBoxMinZ[o];
            const float d = c - eye[axis];
            const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            bool reaches[4];
            for (int r = 0; r < 4; ++r) {
                const float ray[3] = {RayBox.cornerX[r], RayBox.cornerY[r], RayBox.cornerZ[r]};
                const float rec[3] = {RayBox.recipX[r], RayBox.recipY[r], RayBox.recipZ[r]};
                const float rk = ray[axis];
                float inv = rec[axis];
                reaches[r] = (n < 0 && rk < 0) || (n > 0 && rk > 0);
                // A corner ray that misses the plane gets a fixed factor with the sign of a hit
                // instead of its own reciprocal, which would put the point behind the eye or
                // divide by zero.
                if (n < 0 && rk >= 0) inv = -10.0f;
                else if (n > 0 && rk <= 0) inv = 10.0f;
                const float t = d * inv;
                // The point on the corner ray's line in the view sense of y.
                const float pt[3] = {RayOrigin[0] + ray[0] * t, -(RayOrigin[1] - ray[1] * t), RayOrigin[2] + ray[2] * t};
                for (int a : {u, v}) {
                    if (r == 0 || pt[a] < lo[a]) lo[a] = pt[a];
                    if (r == 0 || pt[a] > hi[a]) hi[a] = pt[a];
                }
            }
            // With the plane's horizon in view (some corner rays reach it, some do not) the part of
            // it that eye rays meet has no bound where the rays between a reaching and a missing
            // corner run parallel to it: the mixture of the two with no component on the plane's
            // axis. Points go as eye - s * ray, so the box opens toward minus that mixture.
            for (int j = 0; j < 4; ++j) {
                if (!reaches[j]) continue;
                const float rj[3] = {RayBox.cornerX[j], RayBox.cornerY[j], RayBox.cornerZ[j]};
                for (int k = 0; k < 4; ++k) {
                    if (reaches[k]) continue;
                    const float rk[3] = {RayBox.cornerX[k], RayBox.cornerY[k], RayBox.cornerZ[k]};
                    // The crosswise weights cancel the part along the axis: with rj[axis] = 2 and
                    // rk[axis] = -1 they are 1 and 2, and 1 * 2 + 2 * -1 = 0.
                    const float wj = std::fabs(rk[axis]), wk = std::fabs(rj[axis]);
                    for (int a : {u, v}) {
                        const float away = -(wj * rj[a] + wk * rk[a]);
                        if (away > 0) hi[a] = 1e30f;
                        else if (away < 0) lo[a] = -1e30f;
                    }
                }
            }
            float* box = PlaneCutBoxes[o];
            box[2 * u] = lo[u]; box[2 * u + 1] = hi[u];
            box[2 * v] = lo[v]; box[2 * v + 1] = hi[v];
            // The plane's own axis is left open, so a box test against this entry can only cut
            // along u and v.
            box[2 * axis] = -1e30f; box[2 * axis + 1] = 1e30f;
        }
        PlaneCutScreen[o][0] = b2;
        // ~b is -b - 1. With all four arguments 0 the entry becomes 0, -1, 0, -1, whose upper ends
        // lie below the lower ones.
        PlaneCutScreen[o][1] = ~b4;
        PlaneCutScreen[o][2] = b1;
        PlaneCutScreen[o][3] = ~b3;
    }
    EmptyCutScreen[0] = b2;
    EmptyCutScreen[1] = ~b4;
    EmptyCutScreen[2] = b1;
    EmptyCutScreen[3] = ~b3;
}

// Must run before the mirror lists of a new view are built, because a 0 from an earlier view would
// go on hiding the object. Disabled objects and those unseen by the camera start at 0.
void FlushMirrBspTable() {
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int i = GlobalObjList[k];
        const int v = (ObjEnabled[i] == 0 || ObjUnseenByCamera[i] != 0) ? 0 : -1;
        MirrorWallCache[i][0] = MirrorWallCache[i][1] = MirrorWallCache[i][2] = v;
    }
}

void SetupObjMirrorTable() {
    MirrObjCount = 0;
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int i = GlobalObjList[k];
        const int type = ObjType[i];
        if (ObjEnabled[i] == 0 || type == 0 || ObjUnseenByCamera[i] != 0) continue;
        const float dx = ObjPosX[i] - RayOrigin[0], dz = ObjPosZ[i] - RayOrigin[2];
        const float dy = ObjPosY[i] + float(TypeYSign(type)) * RayOrigin[1];
        // The object's radius is added so that one whose centre is out of range but whose near
        // side is within it still counts.
        const float lim = RangeRadius(i) + ViewRange;
        if (dx * dx + dy * dy + dz * dz <= lim * lim) {
            MirrObjList[MirrObjCount++] = i;
            // The first pass widens the screen box of every object a mirror shows, also of one
            // not in view itself: each starts this frame empty, not as it grew in earlier ones.
            std::memcpy(PlaneCutScreen[i], EmptyCutScreen, sizeof EmptyCutScreen);
        }
    }
}

void MirrorSelectTables(int n) {
    for (int k = 0; k < n; ++k) {
        const int m = VisibleObjList[k];
        // Set before the mirror test, so an object that does not reflect, or has a shape without a
        // case below, ends with an empty list.
        MirrorObjCount[m] = 0;
        if (ObjMirror[m] == 0) continue;
        const int kind = ObjDissolveDist[m];
        // These kinds are looked through rather than reflected in. What shows behind them must
        // overlap them on screen, so the visible list is searched instead of MirrObjList.
        if (kind >= 1 && kind <= 10) {
            int cnt = 0;
            for (int j = 0; j < n; ++j) {
                const int o = VisibleObjList[j];
                if (o == m) continue;
                if (ObjColumnRange[m][0] <= ObjColumnRange[o][1] && ObjColumnRange[o][0] <= ObjColumnRange[m][1] &&
                    ObjLineRange[m][0] <= ObjLineRange[o][1] && ObjLineRange[o][0] <= ObjLineRange[m][1] &&
                    CheckSeenThrough(m, o) == 1)
                    MirrorObjList[m][cnt++] = o;
            }
            MirrorObjCount[m] = cnt;
        } else {
            // What is left of the view range once the eye ray has reached the mirror: with a
            // ViewRange of 100 and a squared distance of 900, reach is 70.
            const float reach = ViewRange - std::sqrt(ObjMirrorDistSq[m]);
            switch (ObjType[m]) {
            case 1: case 10: case 11: {
                int cnt = 0;
                for (int j = 0; j < MirrObjCount; ++j) {
                    const int o = MirrObjList[j];
                    if (o == m || FacesAway(m, o)) continue;
                    if (BoxGapsXZ(m, o, reach)) MirrorObjList[m][cnt++] = o;
                }
                MirrorObjCount[m] = cnt;
                break;
            }
            case 2: case 3: case 4: case 12: case 13: case 14: PlaneMirror(m, reach); break;
            case 5: case 6: case 7: CylinderMirror(m, reach); break;
            case 15: case 16: case 17: PolygonMirror(m, reach); break;
            default: break;
            }
        }
        std::memset(MirrorObjFlags[m], 0, size_t(ObjCount));
    }
}
