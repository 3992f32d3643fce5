// Object visibility, screen ranges and the BSP hidden-object removal.
#include <cmath>
#include <cstring>

#include "render/RenderState.h"
#include "render/checkviewplane.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "render/raypreselect_view.h"
#include "scene/EngineSettings.h"

// Decides which objects the camera can see, and on which lines, columns and bands of the screen.
// GenObjectVisibility tests each object by shape against view range, facing and pyramid, then
// CalcObjScreenRange finds its extent for those that pass. The Bsp functions afterwards shrink the
// visible list in place: BspSetupTable must collect the occluders before BspSearchHidden uses
// them, and BspUpdateLRTopTable comes last, because it brings the upper-half list and the band
// masks back in line with what remains.
int32_t ObjLineRange[MaxObjects][2];
int32_t ObjColumnRange[MaxObjects][2];
// Slot 0 is for lines and slot 1 for columns. A 1 says the range was really searched, a 0 that it
// is still the full screen.
int32_t ObjVisibleFlag[MaxObjects][2];
int32_t ObjBandMask[MaxObjects];
// Written only for reflecting objects, and for several shapes only once they pass the visibility
// test. MirrorSelectTables takes its root off the view range, so a smaller value lets a mirror
// reach further.
float ObjMirrorDistSq[MaxObjects];
int32_t VisibleObjList[MaxObjects];
int VisibleObjCount = 0;
int32_t UpperHalfObjList[MaxObjects];
int UpperHalfObjCount = 0;
int32_t BspOccluderList[MaxObjects];
int BspOccluderCount = 0;
// Bit 2: in VisibleObjList; bit 1: in UpperHalfObjList. Valid after BspUpdateLRTopTable.
uint8_t ObjVisBits[MaxObjects];

namespace {

// Folds types that share one visibility test onto a single case. Code inside a case must still
// look at ObjType where members of the family differ.
inline int Family(int type) {
    switch (type) {
    case 12: return 2;
    case 13: return 3;
    case 14: return 4;
    case 11: return 10;
    case 16: case 17: return 15;
    default: return type;
    }
}

// With the setting off, each object that passed the range and facing tests counts as visible.
inline int PyramidTest(int i) { return EngineSettings.checkpyramid != 0 ? CheckBoxInPyramid(i) : 1; }

// Needed before squaring: an eye closer than the margin gives, say, -3, which would turn into a
// distance of 9 instead of 0.
inline float Pos(float e) { return e < 0 ? 0.0f : e; }

// Smallest squared distance from the ray origin to the eight corners of the object's box (y as stored).
float MinCornerDist2(int i, float eyeY) {
    // Only corners are measured, so for an eye facing the middle of a large side the result is
    // more than the real distance. Callers turn to a radius estimate in such cases.
    float best = 0;
    for (int c = 0; c < 8; ++c) {
        const float x = (c & 1 ? ObjBoxMaxX[i] : ObjBoxMinX[i]) - RayOrigin[0];
        const float y = (c & 2 ? ObjBoxMaxY[i] : ObjBoxMinY[i]) - eyeY;
        const float z = (c & 4 ? ObjBoxMaxZ[i] : ObjBoxMinZ[i]) - RayOrigin[2];
        const float d2 = x * x + y * y + z * z;
        if (c == 0 || d2 < best) best = d2;
    }
    return best;
}

// The points that stand for an object in the screen-range search, relative to the ray origin,
// already multiplied with the two side-plane normals: a[k] = r.Na, b[k] = r.Nb.
struct RangePoints {
    // Room for eight box corners plus the six extra points of a round object.
    float a[14], b[14];
    int first, second;   // first set 0..first-1; a second set first..first+second-1 (spheres)
};

// The expression is linear in the point, so when all points of a set are negative, everything they
// enclose is too. A point exactly on the plane makes the answer false, which keeps the object.
bool WhollyNegative(const RangePoints& rp, int from, int count, float wa, float wb) {
    for (int k = from; k < from + count; ++k)
        if (!(wa * rp.a[k] + wb * rp.b[k] < 0)) return false;
    return true;
}

}  // namespace

// Finds the first and last screen position whose dividing plane through the eye does not have the
// object wholly to one side. Flag 0 works on lines with the height as size, anything else on
// columns with the width.
void CalcObjScreenRange(int i, int size, int flag) {
    const int type = ObjType[i];
    // These types keep the full-screen range that GenObjectVisibility has just set.
    if (type == 8 || type == 9) return;
    const float* na = flag == 0 ? ViewPlaneNormal[3] : ViewPlaneNormal[0];
    const float* nb = flag == 0 ? ViewPlaneNormal[2] : ViewPlaneNormal[1];
    const float s = flag == 0 ? InvRenderHeight : InvRenderWidth;
    RangePoints rp;
    int n = 0;
    auto add = [&](float x, float y, float z) {
        // Box and vertex y are in the view sense, where the eye sits at -RayOrigin[1]; subtracting
        // that gives the plus sign.
        const float rx = x - RayOrigin[0], ry = RayOrigin[1] + y, rz = z - RayOrigin[2];
        rp.a[n] = rx * na[0] + ry * na[1] + rz * na[2];
        rp.b[n] = rx * nb[0] + ry * nb[1] + rz * nb[2];
        ++n;
    };
    const float* bx = ObjNormBox[i];
    rp.second = 0;
    if (type >= 15 && type <= 17) {
        for (int k = 0; k < 4; ++k) add(ObjVertX[i][k], ObjVertY[i][k], ObjVertZ[i][k]);
        rp.first = 4;
    } else {
        for (int c = 0; c < 8; ++c) add(bx[c & 1], bx[2 + ((c >> 1) & 1)], bx[4 + ((c >> 2) & 1)]);
        rp.first = 8;
        if (type == 1 || type == 10 || type == 11) {
            const float cx = (bx[0] + bx[1]) * 0.5f, cy = (bx[2] + bx[3]) * 0.5f, cz = (bx[4] + bx[5]) * 0.5f;
            // The six points form a double pyramid around the ball. With radius 1, q is 1.414 and
            // a slanted face is |x| + |y| = 1.414, exactly 1 from the centre, so the ball just
            // fits inside.
            const float q = ObjRadius[i] * 1.4142135f;
            add(cx, cy + q, cz); add(cx, cy - q, cz);
            add(cx + q, cy, cz + q); add(cx + q, cy, cz - q);
            add(cx - q, cy, cz + q); add(cx - q, cy, cz - q);
            rp.second = 6;
        }
    }
    // Wholly on the negative side of m(p) = -(1 - p s) Na + p s Nb (sign = +1), or of -m(p) (sign = -1).
    auto wholly = [&](int p, float sign) {
        // ps moves the plane from one screen edge to the other: at 0 the tested normal is -Na, at
        // 1 it is Nb.
        const float ps = float(p) * s;
        const float wa = -(1.0f - ps) * sign, wb = ps * sign;
        if (WhollyNegative(rp, 0, rp.first, wa, wb)) return true;
        // Each set encloses the round object by itself, so either one lying wholly outside is
        // proof. Mixing the two would lose the tighter fit.
        return rp.second > 0 && WhollyNegative(rp, rp.first, rp.second, wa, wb);
    };
    // Steps down from the far edge and halves the step only when it would pass the object. With
    // size 16 and an object starting at 5, p goes 16, 8, 6, 5, and the step then runs out at 0.
    int p = size, k = size / 2;
    while (p > 0 && k > 0) {
        const int q = p - k;
        if (wholly(q, 1.0f)) k >>= 1;
        else p = q;
    }
    const int first = p;
    // The same search from the other edge with the sign turned round, giving the last position.
    p = 0;
    k = size / 2;
    while (p < size && k > 0) {
        const int q = p + k;
        if (wholly(q, -1.0f)) k >>= 1;
        else p = q;
    }
    const int last = p;
    if (flag == 0) {
        ObjVisibleFlag[i][0] = 1;
        ObjLineRange[i][0] = first; ObjLineRange[i][1] = last;
    } else {
        ObjVisibleFlag[i][1] = 1;
        ObjColumnRange[i][0] = first; ObjColumnRange[i][1] = last;
    }
}

// Works through GlobalObjList and fills both lists in that order. The unnamed parameters are not
// read; the eye, range and side planes come from the shared view state, which must be set up
// first.
void GenObjectVisibility(float vx, float vy, float vz, float, float, float, float, float, float, float, float, float,
                         float, float, float, int width, int height, const float*, int* visibleCount,
                         int* upperHalfCount) {
    const float range2 = FarDist2;
    const float range = ViewRange;
    const float vlen = std::sqrt(vx * vx + vy * vy + vz * vz);
    const float inv = vlen > 0 ? 1.0f / vlen : 0.0f;
    const float ux = vx * inv, uy = vy * inv, uz = vz * inv;
    const int bandW = width >> 4;
    const int halfH = height >> 1;
    int nv = 0, nu = 0;
    for (int g = 0; g < GlobalObjCount; ++g) {
        const int i = GlobalObjList[g];
        const int type = ObjType[i];
        // Starting from the full screen means an object that is never searched still has a usable
        // range rather than that of an earlier frame.
        ObjLineRange[i][0] = 0; ObjLineRange[i][1] = height;
        ObjColumnRange[i][0] = 0; ObjColumnRange[i][1] = width;
        ObjVisibleFlag[i][0] = ObjVisibleFlag[i][1] = 0;
        ObjBandMask[i] = 0;
        int visible = 0;
        const float dx = ObjPosX[i] - RayOrigin[0], dz = ObjPosZ[i] - RayOrigin[2];
        const bool mirror = ObjMirror[i] != 0;
        switch (Family(type)) {
        case 1: {
            if (ObjEnabled[i] == 0) break;
            const float dy = ObjPosY[i] + RayOrigin[1];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (mirror) {
                if (dx * vx + dy * vy + dz * vz >= HalfPi) ObjMirrorDistSq[i] = 0;
                else {
                    const float e = Pos(std::sqrt(d2) - 2.0f - std::sqrt(ObjRadiusSq[i]));
                    ObjMirrorDistSq[i] = e * e;
                }
            }
            if (d2 + ObjRadiusSq[i] < range2) visible = PyramidTest(i);
            break;
        }
        case 2: case 3: case 4: {
            const int fam = Family(type);
            const float dy = ObjPosY[i] - RayOrigin[1];
            const float d2 = dx * dx + dy * dy + dz * dz;
            const float lim = range + ObjRadius[i];
            if (!(d2 < lim * lim)) break;
            const float nrm = fam == 2 ? ObjNormY[i] : fam == 3 ? ObjNormX[i] : ObjNormZ[i];
            const float dc = fam == 2 ? dy : fam == 3 ? dx : dz;
            const float vc = fam == 2 ? uy : fam == 3 ? ux : uz;
            bool away;
            // For y planes dc is in the stored sense while the normal is in the view sense, so the
            // signs are the reverse of those for x and z.
            if (fam == 2) away = (nrm < 0 && dc > 0) || (nrm > 0 && dc < 0);
            else away = (nrm > 0 && dc > 0) || (nrm < 0 && dc < 0);
            if (away || nrm * vc > ViewFacingLimit) break;
            visible = PyramidTest(i);
            if (visible && mirror) {
                if (dx * vx + dy * vy + dz * vz <= 0) ObjMirrorDistSq[i] = 0;
                else {
                    auto inside = [](float lo, float e, float hi) { return lo <= e && e <= hi; };
                    const bool inX = inside(ObjBoxMinX[i], RayOrigin[0], ObjBoxMaxX[i]);
                    const bool inY = inside(ObjBoxMinY[i], RayOrigin[1], ObjBoxMaxY[i]);
                    const bool inZ = inside(ObjBoxMinZ[i], RayOrigin[2], ObjBoxMaxZ[i]);
                    bool outside;
                    // Only with the eye beyond the plane's edges in both of its directions is a
                    // corner taken as the nearest point. Otherwise the radius estimate is used: a
                    // distance of 12 and a radius of 4 give 12 - 2 - 4 = 6, stored as 36.
                    if (fam == 2) outside = !inX && !inZ;
                    else if (fam == 3) outside = !inY && !inZ;
                    else outside = !inX && !inY;
                    if (outside) ObjMirrorDistSq[i] = MinCornerDist2(i, RayOrigin[1]);
                    else {
                        const float e = Pos(std::sqrt(d2) - 2.0f - ObjRadius[i]);
                        ObjMirrorDistSq[i] = e * e;
                    }
                }
            }
            break;
        }
        case 5: case 6: case 7: {
            const float dy = type == 6 ? RayOrigin[1] - ObjPosY[i] : RayOrigin[1] + ObjPosY[i];
            const float dot = dx * vx + dy * vy + dz * vz;
            // A long cylinder can have its centre behind the eye and one end in front, so it is
            // dropped only when both ends of its axis are behind as well.
            if (dot <= 0) {
                float e0, e1;
                if (type == 5) {
                    e0 = dx * vx + dy * vy + (ObjBoxMinZ[i] - RayOrigin[2]) * vz;
                    e1 = dx * vx + dy * vy + (ObjBoxMaxZ[i] - RayOrigin[2]) * vz;
                } else if (type == 7) {
                    e0 = (ObjBoxMinX[i] - RayOrigin[0]) * vx + dy * vy + dz * vz;
                    e1 = (ObjBoxMaxX[i] - RayOrigin[0]) * vx + dy * vy + dz * vz;
                } else {
                    e0 = dx * vx + (RayOrigin[1] - ObjBoxMinY[i]) * vy + dz * vz;
                    e1 = dx * vx + (RayOrigin[1] - ObjBoxMaxY[i]) * vy + dz * vz;
                }
                if (e0 <= 0 && e1 <= 0) break;
            }
            bool inRange = false;
            for (int c = 0; c < 8 && !inRange; ++c) {
                const float x = (c & 1 ? ObjBoxMaxX[i] : ObjBoxMinX[i]) - RayOrigin[0];
                const float y = RayOrigin[1] - (c & 2 ? ObjBoxMaxY[i] : ObjBoxMinY[i]);
                const float z = (c & 4 ? ObjBoxMaxZ[i] : ObjBoxMinZ[i]) - RayOrigin[2];
                inRange = x * x + y * y + z * z < range2;
            }
            if (inRange) visible = PyramidTest(i);
            if (visible && mirror) {
                if (dot <= 0) ObjMirrorDistSq[i] = 0;
                else {
                    // The corner distance is used only when the eye is outside the box on all
                    // three axes.
                    const bool inAny = (ObjBoxMinX[i] <= RayOrigin[0] && RayOrigin[0] <= ObjBoxMaxX[i]) ||
                                       (ObjBoxMinY[i] <= RayOrigin[1] && RayOrigin[1] <= ObjBoxMaxY[i]) ||
                                       (ObjBoxMinZ[i] <= RayOrigin[2] && RayOrigin[2] <= ObjBoxMaxZ[i]);
                    if (inAny) {
                        const float e = Pos(std::sqrt(dx * dx + dy * dy + dz * dz) - 2.0f - ObjBoundRadius[i]);
                        ObjMirrorDistSq[i] = e * e;
                    } else {
                        ObjMirrorDistSq[i] = MinCornerDist2(i, RayOrigin[1]);
                    }
                }
            }
            break;
        }
        case 10: {
            const float dy = RayOrigin[1] + ObjPosY[i];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (mirror) {
                if (dx * vx + dy * vy + dz * vz <= 0) ObjMirrorDistSq[i] = 0;
                else {
                    const float e = Pos(std::sqrt(d2) - 2.0f - ObjBoundRadius[i]);
                    ObjMirrorDistSq[i] = e * e;
                }
            }
            if (d2 + ObjBoundRadiusSq[i] < range2) visible = PyramidTest(i);
            break;
        }
        case 15: {
            const float dy = RayOrigin[1] + ObjPosY[i];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < range + ObjRadius[i]) {
                visible = PyramidTest(i);
                // A positive product means the eye is on the back of the polygon, which is not
                // drawn from there.
                if (visible && dx * ObjNormX[i] + dy * ObjNormY[i] + dz * ObjNormZ[i] > 0) visible = 0;
            }
            if (mirror) {
                const float e = Pos(d - 2.0f - ObjRadius[i]);
                ObjMirrorDistSq[i] = e * e;
            }
            break;
        }
        default:
            break;
        }
        // Only exactly 1 counts as visible. Several cases above do not look at ObjEnabled, so this
        // is where disabled objects drop out.
        if (type != 0 && ObjEnabled[i] != 0 && visible == 1) {
            CalcObjScreenRange(i, height, 0);
            CalcObjScreenRange(i, width, 1);
            const int first = ObjColumnRange[i][0], last = ObjColumnRange[i][1];
            // The last band reaches to the right edge: a width that is not a multiple of 16
            // leaves columns past 16 bands, and the passes trace them in the last band.
            int mask = 0;
            // With a width of 650 a band is 40 wide and the last one ends at 650 instead of 640.
            // An object on columns 100 to 130 touches bands 2 and 3, so its mask is 4 + 8 = 12.
            for (int k = 0; k < BandCount; ++k) {
                const int end = k == BandCount - 1 && width > BandCount * bandW ? width : (k + 1) * bandW;
                if (last >= k * bandW && first < end) mask |= 1 << k;
            }
            ObjBandMask[i] = mask;
            // An object that crosses the middle line is listed here too; this list is always a
            // part of the visible one.
            if (ObjLineRange[i][0] <= halfH && ObjLineRange[i][1] >= 0) UpperHalfObjList[nu++] = i;
            VisibleObjList[nv++] = i;
        }
    }
    // The counts handed back to the caller are those before hidden objects are removed. The Bsp
    // functions change only the global counts.
    VisibleObjCount = nv;
    UpperHalfObjCount = nu;
    *visibleCount = nv;
    *upperHalfCount = nu;
}

void BspSetupTable() {
    BspOccluderCount = 0;
    for (int k = 0; k < VisibleObjCount; ++k) {
        const int i = VisibleObjList[k];
        const int t = ObjType[i];
        if (ObjNoRecvShadow[i] != 0 && (t == 2 || t == 3 || t == 4)) BspOccluderList[BspOccluderCount++] = i;
    }
}

// Both lists are packed in place. n never runs ahead of k, so no entry is overwritten before it is
// read, and the order is kept.
void BspRemoveUnseen() {
    int n = 0;
    for (int k = 0; k < VisibleObjCount; ++k)
        if (ObjUnseenByCamera[VisibleObjList[k]] == 0) VisibleObjList[n++] = VisibleObjList[k];
    VisibleObjCount = n;
    n = 0;
    for (int k = 0; k < UpperHalfObjCount; ++k)
        if (ObjUnseenByCamera[UpperHalfObjList[k]] == 0) UpperHalfObjList[n++] = UpperHalfObjList[k];
    UpperHalfObjCount = n;
}

// Filters the visible list once per occluder. An occluder never removes itself, and one already
// removed by another still hides what lies behind it, since BspOccluderList is not shortened.
void BspSearchHidden() {
    for (int b = 0; b < BspOccluderCount; ++b) {
        const int p = BspOccluderList[b];
        int n = 0;
        for (int k = 0; k < VisibleObjCount; ++k) {
            const int o = VisibleObjList[k];
            if (o == p || CheckPlaneOcclusion(p, o) != 0) VisibleObjList[n++] = o;
        }
        VisibleObjCount = n;
    }
}

void BspUpdateLRTopTable() {
    // Both lists are turned into bits before UpperHalfObjList is rewritten below, so its old
    // entries are no longer needed by then.
    std::memset(ObjVisBits, 0, size_t(ObjCount));
    for (int k = 0; k < VisibleObjCount; ++k) ObjVisBits[VisibleObjList[k]] |= 2;
    for (int k = 0; k < UpperHalfObjCount; ++k) ObjVisBits[UpperHalfObjList[k]] |= 1;
    int n = 0;
    for (int i = 0; i < ObjCount; ++i) {
        // A hidden object loses its bands, so passes that go by the mask skip it too. The rebuilt
        // upper-half list is in object order, not in GlobalObjList order.
        if ((ObjVisBits[i] & 2) == 0) ObjBandMask[i] = 0;
        else if (ObjVisBits[i] & 1) UpperHalfObjList[n++] = i;
    }
    UpperHalfObjCount = n;
}
