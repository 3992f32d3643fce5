// Line values, ray box and the global object list with its per-object tables.
#include "render/raypreselect.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "render/RenderState.h"
#include "render/raymoveprimitive.h"
#include "scene/EngineSettings.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"

// Prepares a frame's shared tables: a ray per screen line, a box around the view, the list of
// objects within reach, and per-object values derived from the ray origin. Control passes through
// globals, so order matters: SetupLineValues must precede SetupRayBox, and SetupGlobalObjTables
// must precede the functions that walk GlobalObjList. GenxyzDummy collects shadow casters, which
// SortShadowsTables then groups by type for the light stages. Per-object entries that a pass skips
// keep their earlier values, so readers must respect the lists and counts.
float LineStartX[MaxScreenLines + 1], LineStartY[MaxScreenLines + 1], LineStartZ[MaxScreenLines + 1];
float LineSpanX[MaxScreenLines + 1], LineSpanY[MaxScreenLines + 1], LineSpanZ[MaxScreenLines + 1];
int32_t LineRowOffset[MaxScreenLines + 1];
RayBoxRec RayBox;

int32_t GlobalObjList[MaxObjects];
int GlobalObjCount = 0;
// Persists between frames: SetupNormBoxes rewrites an entry only when its object has moved.
float ObjNormBox[MaxObjects][6];
float ObjPyramidPos[MaxObjects][4][3];
// The meaning of slots 3 to 8 depends on the object type; GenxyzDummy overwrites some of them for
// ellipsoids and polygons.
float ObjEyeDelta[MaxObjects][9];
float ObjTexAngle[MaxObjects];
int32_t ObjTexAngleIndex[MaxObjects];
// Filled twice a frame: GenxyzDummy lists the candidates, then SetupShadowObjObjTable overwrites
// them with those still flagged for some light. SortedShadowList holds the copy taken in between.
int32_t ShadowCasterList[MaxObjects];
int ShadowCasterCount = 0;
int32_t SortedShadowList[MaxObjects];
int SortedShadowCount = 0;

int32_t ActiveLightList[MaxLights];
int ActiveLightCount = 0;
int32_t ShadowAllTable[4][MaxLights][MaxObjects];
int32_t ShadowAllCount[4][MaxLights];
// Written only for pairs whose LightQuadFlags are nonzero at that point; other entries are stale,
// so test the flags first.
int32_t LightObjScreenBox[MaxLights][MaxObjects][4];

void SetupLineValues(float, float step, float ox, float oy, float oz, float ax, float bx, float cx, float dx, float ay,
                     float by, float cy, float dy, float az, float bz, float cz, float dz, int stride, int n) {
    if (n > MaxScreenLines) n = MaxScreenLines;
    // The lines of the render passes' grid past the last one as well.
    const int last = n + GridEdgePad < MaxScreenLines ? n + GridEdgePad : MaxScreenLines;
    float t = 0;
    for (int k = 0; k <= last; ++k) {
        const float lx = ax + (cx - ax) * t, ly = ay + (cy - ay) * t, lz = az + (cz - az) * t;
        const float rx = bx + (dx - bx) * t, ry = by + (dy - by) * t, rz = bz + (dz - bz) * t;
        // Only the start needs the origin removed; in the span, a difference of two points, it
        // would cancel out.
        LineStartX[k] = lx - ox; LineStartY[k] = ly - oy; LineStartZ[k] = lz - oz;
        LineSpanX[k] = rx - lx; LineSpanY[k] = ry - ly; LineSpanZ[k] = rz - lz;
        LineRowOffset[k] = k * stride;
        t += step;
    }
}

void SetupRayBox(int, int n, float m) {
    if (n > MaxScreenLines) n = MaxScreenLines;
    if (n < 0) n = 0;
    RayBoxRec& b = RayBox;
    const float o[3] = {RayOrigin[0], -RayOrigin[1], RayOrigin[2]};
    // Starting as a single point at the eye keeps the eye inside the box whichever way the rays
    // run.
    b.box[0] = b.box[1] = o[0];
    b.box[2] = b.box[3] = o[1];
    b.box[4] = b.box[5] = o[2];
    const float range = std::sqrt(FarDist2);
    // Fraction of the line's span at which the right corner ray lies; a grid step outside the
    // table falls back to entry 0.
    const float f = ColumnScale[GridStepX > 0 && GridStepX < MaxScreenLines ? GridStepX : 0] * m;
    for (int pass = 0; pass < 2; ++pass) {
        const int k = pass == 0 ? 0 : n;
        const float l[3] = {LineStartX[k], LineStartY[k], LineStartZ[k]};
        const float r[3] = {l[0] + LineSpanX[k] * f, l[1] + LineSpanY[k] * f, l[2] + LineSpanZ[k] * f};
        const float* rays[2] = {l, r};
        for (int j = 0; j < 2; ++j) {
            const int c = pass * 2 + j;
            b.cornerX[c] = rays[j][0]; b.cornerY[c] = rays[j][1]; b.cornerZ[c] = rays[j][2];
        }
        // The second pass overwrites the first, leaving the left ray of line n.
        b.lastLeft[0] = l[0]; b.lastLeft[1] = l[1]; b.lastLeft[2] = l[2];
        for (int j = 0; j < 2; ++j) {
            const float* d = rays[j];
            // The stored x and z directions run from the scene towards the eye, hence the minus.
            // The y one does not, but the box holds y negated: -(origin + d * range).
            const float p[3] = {RayOrigin[0] - d[0] * range, -RayOrigin[1] - d[1] * range, RayOrigin[2] - d[2] * range};
            for (int a = 0; a < 3; ++a) {
                if (p[a] < b.box[2 * a]) b.box[2 * a] = p[a];
                if (p[a] > b.box[2 * a + 1]) b.box[2 * a + 1] = p[a];
            }
        }
    }
    for (int c = 0; c < 4; ++c) {
        b.recipX[c] = 1.0f / b.cornerX[c];
        b.recipY[c] = 1.0f / b.cornerY[c];
        b.recipZ[c] = 1.0f / b.cornerZ[c];
    }
}

// Lists, in ascending index order, the objects whose bounding sphere overlaps a sphere around the
// ray origin. Lights widen that sphere, so objects beyond the view range can still be listed for
// lighting and shadows.
void SetupGlobalObjTables(int) {
    float range = ViewRange;
    for (int l = 0; l < LightCount; ++l) {
        if (!(LightRange[l] > 10.0f)) continue;
        const float dx = LightPosX[l] - RayOrigin[0], dy = LightPosY[l] - RayOrigin[1], dz = LightPosZ[l] - RayOrigin[2];
        const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dist < LightRangeG[l] + ViewRange) {
            // The light's far side counts, with its distance capped at ViewRange. For ViewRange
            // 100 and light range 50, a light at 80 gives 130 and one at 120 gives 150.
            const float cand = dist < ViewRange ? LightRangeG[l] + dist : LightRangeG[l] + ViewRange;
            if (cand > range) range = cand;
        }
    }
    int n = 0;
    for (int i = 0; i < ObjCount; ++i) {
        const int type = ObjType[i];
        const float dx = ObjPosX[i] - RayOrigin[0], dz = ObjPosZ[i] - RayOrigin[2];
        // Types with sign +1 store y opposite to the ray origin's, so adding the origin yields the
        // difference; sign -1 subtracts it as usual.
        const float dy = ObjPosY[i] + float(TypeYSign(type)) * RayOrigin[1];
        const float r = UsesBoundRadius(type) ? ObjBoundRadius[i] : ObjRadius[i];
        const float lim = r + range;
        if (dx * dx + dy * dy + dz * dz < lim * lim) GlobalObjList[n++] = i;
    }
    GlobalObjCount = n;
}

void SetupNormBoxes() {
    // Every moved object, also those outside the global list: one that moves out of reach and
    // comes back standing still must not keep the box of where it was.
    for (int i = 0; i < ObjCount; ++i) {
        if (ObjMoved[i] != 1) continue;
        float* b = ObjNormBox[i];
        b[0] = ObjBoxMinX[i]; b[1] = ObjBoxMaxX[i];
        if (YCopied(ObjType[i])) {
            b[2] = ObjBoxMinY[i]; b[3] = ObjBoxMaxY[i];
        } else {
            // Negation swaps the bounds: y from 2 to 5 becomes -5 to -2, keeping min below max.
            b[2] = -ObjBoxMaxY[i]; b[3] = -ObjBoxMinY[i];
        }
        b[4] = ObjBoxMinZ[i]; b[5] = ObjBoxMaxZ[i];
    }
}

// Handles only objects with ObjNoRecvShadow or ObjMirror set. Each side plane passes through the
// eye and one edge, so the cross product of the edge's two corner vectors is its normal.
void SetupBspViewPyramidPositions() {
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int i = GlobalObjList[k];
        if (ObjNoRecvShadow[i] == 0 && ObjMirror[i] == 0) continue;
        const int type = ObjType[i];
        float c[4][3];
        const float x0 = ObjBoxMinX[i], x1 = ObjBoxMaxX[i], y0 = ObjBoxMinY[i], y1 = ObjBoxMaxY[i];
        const float z0 = ObjBoxMinZ[i], z1 = ObjBoxMaxZ[i];
        auto corner = [&](int j, float x, float y, float z) {
            c[j][0] = x - RayOrigin[0]; c[j][1] = RayOrigin[1] - y; c[j][2] = z - RayOrigin[2];
        };
        switch (type) {
        case 4: case 14:
            // Corner order follows the sign of the normal, so the loop always turns the same way
            // about it and the side normals point out of the pyramid when the eye is in front. A
            // zero normal leaves the old entry untouched.
            if (ObjNormZ[i] < 0) {
                corner(0, x0, y0, z0); corner(1, x1, y0, z0); corner(2, x1, y1, z0); corner(3, x0, y1, z0);
            } else if (ObjNormZ[i] > 0) {
                corner(0, x1, y0, z0); corner(1, x0, y0, z0); corner(2, x0, y1, z0); corner(3, x1, y1, z0);
            } else continue;
            break;
        case 3: case 13:
            if (ObjNormX[i] > 0) {
                corner(0, x0, y0, z0); corner(1, x0, y0, z1); corner(2, x0, y1, z1); corner(3, x0, y1, z0);
            } else if (ObjNormX[i] < 0) {
                corner(0, x0, y0, z1); corner(1, x0, y0, z0); corner(2, x0, y1, z0); corner(3, x0, y1, z1);
            } else continue;
            break;
        case 2: case 12:
            if (ObjNormY[i] < 0) {
                corner(0, x0, y0, z0); corner(1, x1, y0, z0); corner(2, x1, y0, z1); corner(3, x0, y0, z1);
            } else if (ObjNormY[i] > 0) {
                corner(0, x0, y0, z0); corner(1, x0, y0, z1); corner(2, x1, y0, z1); corner(3, x1, y0, z0);
            } else continue;
            break;
        case 15: case 16: case 17:
            for (int j = 0; j < 4; ++j) {
                // Polygon vertices keep y in the opposite sense to plane boxes, so it is added
                // here where corner() subtracts it.
                c[j][0] = ObjVertX[i][j] - RayOrigin[0]; c[j][1] = RayOrigin[1] + ObjVertY[i][j]; c[j][2] = ObjVertZ[i][j] - RayOrigin[2];
            }
            break;
        default:
            continue;
        }
        for (int j = 0; j < 4; ++j) {
            const float* a = c[j];
            // The mask wraps the last edge from corner 3 back to corner 0.
            const float* b = c[(j + 1) & 3];
            ObjPyramidPos[i][j][0] = a[1] * b[2] - a[2] * b[1];
            ObjPyramidPos[i][j][1] = a[2] * b[0] - a[0] * b[2];
            ObjPyramidPos[i][j][2] = a[0] * b[1] - a[1] * b[0];
        }
    }
}

void GenActTexture(int frame) {
    // An animation (set in the editor, say) never reaches past the pictures of the pool
    // or the 512-entry texture tables.
    const int count = TextureCount < MaxTextures ? TextureCount : MaxTextures;
    const int top = count > 0 ? count - 1 : 0;
    auto at = [top](int32_t v, int p) { return v + p > top ? top : v + p; };
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int i = GlobalObjList[k];
        const int n = ObjMatAni[i];
        if (n == 0) continue;
        int p = frame % n;
        // The remainder takes the sign of frame, so negatives are shifted up: frame -1 with n = 4
        // gives picture 3, as frame 7 does.
        if (p < 0) p += n < 0 ? -n : n;
        ObjActTexture[i][ACT_GLOW] = at(ObjMatGlo[i], p);
        ObjActTexture[i][ACT_MIRROR] = at(ObjMatMir[i], p);
        ObjActTexture[i][ACT_BUMP] = at(ObjMatBum[i], p);
        ObjActTexture[i][ACT_PHT] = at(ObjMatPht2[i], p);
        ObjActTexture[i][ACT_DFT] = at(ObjMatDft2[i], p);
        ObjActTexture[i][ACT_SHG] = at(ObjMatShg[i], p);
        ObjTexture[i] = at(ObjMatTex[i], p);
    }
}

void GenxyzDummy(int pathFrame, float ox, float oy, float oz) {
    // The frame's ray origin with y in the sense of the spheres' ObjPosY.
    const float rx = EyeX + ox, ry = oy - EyeY, rz = EyeZ + oz;
    ShadowCasterCount = 0;
    const int pf = pathFrame >= 0 ? pathFrame % MaxFrames : 0;
    for (int k = 0; k < GlobalObjCount; ++k) {
        const int i = GlobalObjList[k];
        const int type = ObjType[i];
        if (type == 1) {
            const int q = ObjParent[i] - 1;
            // ObjParent is one-based; values 0 and 1 both count as having no hidden parent here.
            const bool hiddenParent = q >= 1 && ObjUnseenByRays[q] != 0;
            if (ObjUnseenByRays[i] == 0) {
                if (!hiddenParent) ObjTexAngle[i] = ObjMatAdd[i] * AnimTime;
                ObjTexAngleIndex[i] = RoundInt(ObjTexAngle[i] * 20.37183272f);
            }
            if (hiddenParent) {
                const int h = RoundInt(CamFrameH[pf]);
                // Turns the texture with the camera heading instead of the clock: h = 90 gives 269
                // + 90 = 359 degrees, stored in radians.
                ObjTexAngle[i] = float((359 - h) % 360 + 90) * (3.14159265f / 180.0f);
            }
        }
        // Objects the camera must not see get no eye terms and never become shadow casters.
        if (ObjUnseenByCamera[i] != 0) continue;
        const float dx = rx - ObjPosX[i], dy = ry - ObjPosY[i], dz = rz - ObjPosZ[i];
        float* e = ObjEyeDelta[i];
        const float r2 = ObjRadiusSq[i];
        e[0] = dx; e[1] = dy; e[2] = dz;
        e[3] = r2 - dx * dx; e[4] = r2 - dy * dy; e[5] = r2 - dz * dz;
        e[6] = dx * dx; e[7] = dy * dy; e[8] = dz * dz;
        if (type == 10 || type == 11) {
            const float a = ObjInvRadX[i], b = ObjInvRadY[i], c = ObjInvRadZ[i];
            e[0] = dx * a; e[1] = dy * b; e[2] = dz * c;
            // For ellipsoids these slots hold, per axis, the squared radius less the other two
            // axes' weighted squares, scaled by that axis's own factor.
            e[6] = (r2 - b * dy * dy - c * dz * dz) * a;
            e[7] = (r2 - a * dx * dx - c * dz * dz) * b;
            e[8] = (r2 - a * dx * dx - b * dy * dy) * c;
        } else if (type >= 15 && type <= 17) {
            // Eye offset along the face normal. dy is in the opposite y sense to the normal, hence
            // the minus.
            e[3] = dx * ObjFaceNormX[i] - dy * ObjFaceNormY[i] + dz * ObjFaceNormZ[i];
        }
        if (ObjCastShadow[i] != 0) ShadowCasterList[ShadowCasterCount++] = i;
    }
}

// One pass per type groups casters by ascending type and keeps list order within a type: objects
// 7, 8, 9 of types 5, 1, 5 come out as 8, 7, 9. Run it after GenxyzDummy and before the list is
// refilled.
void SortShadowsTables() {
    SortedShadowCount = 0;
    if (EngineSettings.shadows == 0) return;
    for (int type = 1; type <= 17; ++type)
        for (int k = 0; k < ShadowCasterCount; ++k)
            if (ObjType[ShadowCasterList[k]] == type) SortedShadowList[SortedShadowCount++] = ShadowCasterList[k];
}
