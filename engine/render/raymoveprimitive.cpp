/*
 * Sets up camera, objects and lights for a frame. MovePrimitives reads the key frames and moves
 * the camera, then the objects that follow a parent, then the lights with their flare spheres, and
 * raises ObjMoved or LightMoved where a position changed. TranslatePrimitive and
 * SetPrimitiveVertices place a face by its vertices and rebuild what depends on them.
 * MovePrimitives starts ObjMoved afresh from ObjMovedPending, so a mark made by
 * SetPrimitiveVertices before it is lost unless the pending flag is set too.
 */
#include "render/raymoveprimitive.h"

#include <cmath>
#include <cstring>

#include "render/raypreselect_view.h"
#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"

float EyeX = 0, EyeY = 0, EyeZ = 0;
float EyePitch = 0, EyeHeading = 0, EyeBank = 0;
// Lies below the zooms MovePrimitives accepts, so the first frame on the camera path sets up the
// view pyramid.
float LastZoom = -1.0f;
int CameraShakeCount = 0;
int32_t RandomSeed = 0;
uint8_t ObjMoved[MaxObjects];
uint8_t ObjMovedPending[MaxObjects];
uint8_t LightMoved[MaxLights];
const int32_t* EffectLayerKind[3];
const int32_t* EffectLayerParam[3];
void MarkAllMoved() {
    // The pending flags are set as well because MovePrimitives copies them over ObjMoved; a mark
    // in ObjMoved alone would not outlast its next call.
    std::memset(ObjMovedPending, 1, sizeof ObjMovedPending);
    std::memset(ObjMoved, 1, sizeof ObjMoved);
    std::memset(LightMoved, 1, sizeof LightMoved);
}

namespace {
// The comma expression installs the hook during static initialisation and yields true; the mention
// at the end of MovePrimitives merely keeps the constant in use.
const bool g_hooked = (SceneLoadedHook = &MarkAllMoved, true);

inline float Lerp(const float* p, int f0, int f1, float t) { return p[f0] + (p[f1] - p[f0]) * t; }

void BoxFromVertices(int i) {
    // All four vertices count, so the fourth one of a triangle must lie within the face or repeat
    // a corner, or the box grows.
    float mnx = ObjVertX[i][0], mxx = mnx, mny = ObjVertY[i][0], mxy = mny, mnz = ObjVertZ[i][0], mxz = mnz;
    for (int k = 1; k < 4; ++k) {
        mnx = std::fmin(mnx, ObjVertX[i][k]); mxx = std::fmax(mxx, ObjVertX[i][k]);
        mny = std::fmin(mny, ObjVertY[i][k]); mxy = std::fmax(mxy, ObjVertY[i][k]);
        mnz = std::fmin(mnz, ObjVertZ[i][k]); mxz = std::fmax(mxz, ObjVertZ[i][k]);
    }
    ObjBoxMinX[i] = mnx; ObjBoxMaxX[i] = mxx;
    ObjBoxMinY[i] = mny; ObjBoxMaxY[i] = mxy;
    ObjBoxMinZ[i] = mnz; ObjBoxMaxZ[i] = mxz;
}

// Face normal from e1 = P1 - P0 and e2 = P2 - P0; returns the edges for the projection record.
void FaceNormal(int i, float e[2][3]) {
    e[0][0] = ObjVertX[i][1] - ObjVertX[i][0]; e[0][1] = ObjVertY[i][1] - ObjVertY[i][0];
    e[0][2] = ObjVertZ[i][1] - ObjVertZ[i][0];
    e[1][0] = ObjVertX[i][2] - ObjVertX[i][0]; e[1][1] = ObjVertY[i][2] - ObjVertY[i][0];
    e[1][2] = ObjVertZ[i][2] - ObjVertZ[i][0];
    float cx = e[0][1] * e[1][2] - e[0][2] * e[1][1];
    float cy = e[0][2] * e[1][0] - e[0][0] * e[1][2];
    float cz = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    float len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // A degenerate face keeps a zero normal instead of NaN: it is then never hit.
    float inv = len > 0 ? 1.0f / len : 0.0f;
    cx *= inv; cy *= inv; cz *= inv;
    // The two normals differ in the signs of x and z. Edges e1 = (1, 0, 0) and e2 = (0, 0, 1) give
    // the product (0, -1, 0) and so y = 1 in both; a product of (1, 0, 0) gives x = 1 in
    // ObjFaceNorm and -1 in ObjNorm.
    ObjFaceNormX[i] = cx; ObjFaceNormY[i] = -cy; ObjFaceNormZ[i] = cz;
    ObjNormX[i] = -cx; ObjNormY[i] = -cy; ObjNormZ[i] = -cz;
}
}  // namespace

void SetCameraPos(float x, float y, float z, float pitch, float heading, float bank) {
    // Holds until MovePrimitives next runs with the camera on its path and the editor off, which
    // overwrites all six values.
    EyeX = x; EyeY = y; EyeZ = z;
    EyePitch = pitch; EyeHeading = heading; EyeBank = bank;
}

int GetRandom() {
    // Multiplied as unsigned so that overflow wraps. The upper half is returned with its sign,
    // from -32768 to 32767: a seed of 0 gives 0 and then 346.
    RandomSeed = int32_t(uint32_t(RandomSeed) * 22695477u + 1u);
    return RandomSeed >> 16;
}

void TranslatePrimitive(int i, float x, float y, float z) {
    // The shift is measured from ObjPos, which ends up as the box centre and so may differ from
    // the target after one call. ObjProj is left alone, since a shift does not change the edges.
    float dx = x - ObjPosX[i], dy = y - ObjPosY[i], dz = z - ObjPosZ[i];
    for (int k = 0; k < 4; ++k) {
        ObjVertX[i][k] += dx; ObjVertY[i][k] += dy; ObjVertZ[i][k] += dz;
    }
    float e[2][3];
    FaceNormal(i, e);
    BoxFromVertices(i);
    float ex = ObjBoxMaxX[i] - ObjBoxMinX[i], ey = ObjBoxMaxY[i] - ObjBoxMinY[i], ez = ObjBoxMaxZ[i] - ObjBoxMinZ[i];
    ObjRadius[i] = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
    ObjRadiusSq[i] = ObjRadius[i] * ObjRadius[i];
    ObjPosX[i] = (ObjBoxMinX[i] + ObjBoxMaxX[i]) * 0.5f;
    ObjPosY[i] = (ObjBoxMinY[i] + ObjBoxMaxY[i]) * 0.5f;
    ObjPosZ[i] = (ObjBoxMinZ[i] + ObjBoxMaxZ[i]) * 0.5f;
}

void SetPrimitiveVertices(int i, float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                          float z2, float x3, float y3, float z3, int n) {
    const float v[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    bool changed = false;
    for (int k = 0; k < 4; ++k) {
        if (ObjVertX[i][k] != v[k][0]) { ObjVertX[i][k] = v[k][0]; changed = true; }
        if (ObjVertY[i][k] != v[k][1]) { ObjVertY[i][k] = v[k][1]; changed = true; }
        if (ObjVertZ[i][k] != v[k][2]) { ObjVertZ[i][k] = v[k][2]; changed = true; }
    }
    // Unchanged vertices clear the flag and skip the rebuild, so work that depends on ObjMoved is
    // spared for a face at rest.
    if (!changed) {
        ObjMoved[i] = 0;
        return;
    }
    BoxFromVertices(i);
    // A face lying in an axis plane has a box of no thickness on that axis, and the hit point a
    // trace computes there is off by rounding half of the time: the face would be speckled with
    // holes. The builders give a face a margin of 0.01; it is kept when the face is placed anew.
    ObjBoxMinX[i] -= 0.01f; ObjBoxMaxX[i] += 0.01f;
    ObjBoxMinY[i] -= 0.01f; ObjBoxMaxY[i] += 0.01f;
    ObjBoxMinZ[i] -= 0.01f; ObjBoxMaxZ[i] += 0.01f;
    float e[2][3];
    FaceNormal(i, e);
    float cx, cy, cz;
    // A triangle's centre leaves the fourth vertex out, but the box and the radius below still
    // include it.
    if (n == 3) {
        cx = (x0 + x1 + x2) * (1.0f / 3.0f); cy = (y0 + y1 + y2) * (1.0f / 3.0f); cz = (z0 + z1 + z2) * (1.0f / 3.0f);
    } else {
        cx = (x0 + x1 + x2 + x3) * 0.25f; cy = (y0 + y1 + y2 + y3) * 0.25f; cz = (z0 + z1 + z2 + z3) * 0.25f;
    }
    ObjPosX[i] = cx; ObjPosY[i] = cy; ObjPosZ[i] = cz;
    float r2 = 0;
    for (int k = 0; k < 4; ++k) {
        float dx = v[k][0] - cx, dy = v[k][1] - cy, dz = v[k][2] - cz;
        r2 = std::fmax(r2, dx * dx + dy * dy + dz * dz);
    }
    ObjRadiusSq[i] = r2;
    ObjRadius[i] = std::sqrt(r2);
    const float* e1 = e[0];
    const float* e2 = e[1];
    float dxy = e2[0] * e1[1] - e2[1] * e1[0];
    float dxz = e2[0] * e1[2] - e2[2] * e1[0];
    float dyz = e2[1] * e1[2] - e2[2] * e1[1];
    float* p = ObjProj[i];
    float axy = std::fabs(dxy), axz = std::fabs(dxz), ayz = std::fabs(dyz);
    // Picks the coordinate plane in which the face has the largest area, so the inverse
    // determinant is as small as it can be; p[5] records which plane. For e1 = (4, 0, 0) and e2 =
    // (0, 0, 2), dxz is -8, so p becomes 0, 2, 0, 4, -0.125, 2.
    if (axy >= axz && axy >= ayz) {
        // Ties come here, including a degenerate face with three zeros, so this branch alone tests
        // for zero; in the other two the chosen determinant is larger than another absolute value
        // and cannot be 0.
        p[0] = e2[0]; p[1] = e2[1]; p[2] = e1[1]; p[3] = e1[0]; p[4] = dxy != 0 ? 1.0f / dxy : 0.0f; p[5] = 1.0f;
    } else if (axz >= ayz) {
        p[0] = e2[0]; p[1] = e2[2]; p[2] = e1[2]; p[3] = e1[0]; p[4] = 1.0f / dxz; p[5] = 2.0f;
    } else {
        p[0] = e2[1]; p[1] = e2[2]; p[2] = e1[2]; p[3] = e1[1]; p[4] = 1.0f / dyz; p[5] = 3.0f;
    }
    ObjMoved[i] = 1;
}

void MovePrimitives(int frame, int cameraFollowsPath, float g, float frameTime) {
    const EngineSettingsRec& s = EngineSettings;
    if (frame < 0) frame = 0;
    // Both keys wrap, so the last frame blends into frame 0. The whole frame comes from frame and
    // just the fraction from frameTime, so the two arguments must agree.
    const int f0 = frame % MaxFrames, f1 = (frame + 1) % MaxFrames;
    const float t = s.interpolbetweenkeys != 0 ? frameTime - std::floor(frameTime) : 0.0f;

    if (cameraFollowsPath != 0 && s.editor == 0) {
        float z = Lerp(CamFrameZoom, f0, f1, t);
        // The negated test turns NaN as well as zero and negative zooms into 1.
        if (!(z > 0)) z = 1.0f;
        if (z != LastZoom) SetupViewPyramid(z);
        LastZoom = z;
        EyeX = Lerp(CamFrameX, f0, f1, t);
        EyeY = Lerp(CamFrameY, f0, f1, t);
        EyeZ = Lerp(CamFrameZ, f0, f1, t);
        EyePitch = Lerp(CamFrameP, f0, f1, t);
        EyeHeading = Lerp(CamFrameH, f0, f1, t);
        EyeBank = Lerp(CamFrameB, f0, f1, t);
        if (s.demoeffects != 0) {
            float amount = -1.0f;
            // The animation frame holds the start frame already.
            const int idx = frame;
            // Runs down to layer 0, so the lowest layer with kind 15 decides the amount. The index
            // is not wrapped as f0 is, so frames past MaxFrames have no shake.
            for (int layer = 2; layer >= 0; --layer) {
                if (EffectLayerKind[layer] && idx < MaxFrames && EffectLayerKind[layer][idx] == 15) {
                    amount = EffectLayerParam[layer] ? float(EffectLayerParam[layer][idx]) : 0.0f;
                    ++CameraShakeCount;
                }
            }
            // The sign follows the parity of the counter: an amount of 5 turns the heading by 0.5
            // one way or the other. The heading was just read from the path, so shakes do not add
            // up.
            if (amount > 0) EyeHeading += (CameraShakeCount & 1) ? amount * 0.1f : amount * -0.1f;
        }
    }

    for (int i = 0; i < ObjCount; ++i) {
        ObjMoved[i] = ObjMovedPending[i];
        if (ObjParent[i] <= 0) continue;
        // ObjParent counts from 1, with 0 and below for no parent.
        const int p = ObjParent[i] - 1;
        if (!ObjFrameX[p] || !ObjFrameY[p] || !ObjFrameZ[p]) continue;
        const int type = ObjType[i];
        const float sy = float(TypeYSign(type));
        // Measured from the start positions and not from the last frame, so rounding does not
        // build up and frames can be visited in any order. A child started at 10 whose parent went
        // from 100 to 130 lands at 40.
        const float tx = ObjStartPosX[i] + (Lerp(ObjFrameX[p], f0, f1, t) - ObjStartPosX[p]);
        const float ty = ObjStartPosY[i] + sy * (Lerp(ObjFrameY[p], f0, f1, t) - ObjStartPosY[p]);
        const float tz = ObjStartPosZ[i] + (Lerp(ObjFrameZ[p], f0, f1, t) - ObjStartPosZ[p]);
        const float ox = ObjPosX[i], oy = ObjPosY[i], oz = ObjPosZ[i];
        const float dx = tx - ox, dy = ty - oy, dz = tz - oz;
        switch (type) {
        case 1: {
            const float r = ObjRadius[i];
            ObjPosX[i] = tx; ObjPosY[i] = ty; ObjPosZ[i] = tz;
            ObjBoxMinX[i] = tx - r; ObjBoxMaxX[i] = tx + r;
            ObjBoxMinY[i] = ty - r; ObjBoxMaxY[i] = ty + r;
            ObjBoxMinZ[i] = tz - r; ObjBoxMaxZ[i] = tz + r;
            break;
        }
        case 10: case 11: {
            // The half height is taken from the old centre and box, so it must be read before
            // ObjPosY changes.
            const float h = std::fabs(oy - ObjBoxMinY[i]);
            ObjPosX[i] = tx; ObjPosY[i] = ty; ObjPosZ[i] = tz;
            ObjBoxMinX[i] += dx; ObjBoxMaxX[i] += dx;
            ObjBoxMinZ[i] += dz; ObjBoxMaxZ[i] += dz;
            ObjBoxMinY[i] = ty - h; ObjBoxMaxY[i] = ty + h;
            break;
        }
        case 16:
            // The second call corrects the first when ObjPos was not the box centre. With x at 0,
            // 0 and 9, ObjPosX = 3 and a target of 3, the first call shifts by 0 and sets ObjPosX
            // to 4.5; the second shifts by -1.5 and centres the box on 3.
            TranslatePrimitive(i, tx, ty, tz);
            TranslatePrimitive(i, tx, ty, tz);
            break;
        case 2: case 3: case 4: case 12: case 13: case 14:
            ObjPosX[i] = tx; ObjPosY[i] = ty; ObjPosZ[i] = tz;
            ObjBoxMinX[i] += dx; ObjBoxMaxX[i] += dx;
            ObjBoxMinY[i] += dy; ObjBoxMaxY[i] += dy;
            ObjBoxMinZ[i] += dz; ObjBoxMaxZ[i] += dz;
            ObjInnerBox[i][0] += dx; ObjInnerBox[i][1] += dx;
            ObjInnerBox[i][2] += dy; ObjInnerBox[i][3] += dy;
            ObjInnerBox[i][4] += dz; ObjInnerBox[i][5] += dz;
            break;
        case 6:
            ObjPosX[i] = tx; ObjPosY[i] = ty; ObjPosZ[i] = tz;
            ObjBoxMinX[i] += dx; ObjBoxMaxX[i] += dx;
            ObjBoxMinY[i] += dy; ObjBoxMaxY[i] += dy;
            ObjBoxMinZ[i] += dz; ObjBoxMaxZ[i] += dz;
            break;
        case 5: case 7: {
            // ObjPosY has the opposite sign to the box here: oy = -50 with a box from 40 to 60
            // gives h = 10, and ty = -70 moves the box to 60 to 80.
            const float h = std::fabs(oy + ObjBoxMinY[i]);
            ObjPosX[i] = tx; ObjPosY[i] = ty; ObjPosZ[i] = tz;
            ObjBoxMinX[i] += dx; ObjBoxMaxX[i] += dx;
            ObjBoxMinZ[i] += dz; ObjBoxMaxZ[i] += dz;
            ObjBoxMinY[i] = -ty - h; ObjBoxMaxY[i] = -ty + h;
            break;
        }
        // Types 15 and 17 end here too and do not follow a parent.
        default:
            break;
        }
        // The flag is raised but not cleared, so a pending mark survives for an object at rest.
        if (ObjPosX[i] != ox || ObjPosY[i] != oy || ObjPosZ[i] != oz) ObjMoved[i] = 1;
    }

    for (int l = 0; l < LightCount; ++l) {
        LightMoved[l] = 0;
        const float ox = LightPosX[l], oy = LightPosY[l], oz = LightPosZ[l];
        float x, y, z;
        const int p = LightParent[l] - 1;
        // Without a parent p is -1, so LightParent must be tested before the path pointers are
        // indexed.
        if (LightParent[l] > 0 && ObjFrameX[p] && ObjFrameY[p] && ObjFrameZ[p]) {
            x = LightStartPosX[l] + (Lerp(ObjFrameX[p], f0, f1, t) - ObjStartPosX[p]);
            z = LightStartPosZ[l] + (Lerp(ObjFrameZ[p], f0, f1, t) - ObjStartPosZ[p]);
            y = LightStartPosY[l] - (Lerp(ObjFrameY[p], f0, f1, t) - ObjStartPosY[p]);
        } else {
            x = Lerp(LightPathX[l], f0, f1, t);
            y = Lerp(LightPathY[l], f0, f1, t);
            z = Lerp(LightPathZ[l], f0, f1, t);
        }
        LightPosX[l] = x; LightPosY[l] = y; LightPosZ[l] = z;
        const int k = LightFlareObj[l];
        if (k >= 0) {
            // The sphere's y has the opposite sign to the light's. This comes after the object
            // loop, so the light has the last word on its flare's position.
            ObjPosX[k] = x; ObjPosY[k] = -y; ObjPosZ[k] = z;
            ObjGlow[k] = LightFlareDissolve[l];
        }
        // The seed depends on frame and light alone: f0 = 2 and l = 1 give 8192 + 2 + 65536 =
        // 73730. It also restarts the sequence GetRandom goes on from.
        RandomSeed = int32_t(uint32_t(f0 * (l + 1)) * 2048u + uint32_t(f0) + uint32_t(l) * 65536u);
        const int r = RuntimeRand() % 100;
        // The range is read at f0 without blending, so it steps from key to key. Flicker can widen
        // it: r = 50 with LightFlicker 10 gives a factor of 1.5.
        const float R = LightRangeFrame[l][f0] * (1.0f + float(r) * float(LightFlicker[l]) * 0.001f);
        LightRange[l] = R;
        LightRange2[l] = R * R;
        LightRangeG[l] = R * (1.0f - g);
        LightRangeG2[l] = LightRangeG[l] * LightRangeG[l];
        LightInvRangeG2[l] = 1.0f / (R * R);
        if (k >= 0) {
            // The fields derived from q must change together; AddTexturedLight relies on ObjRadius
            // * ObjRadius64 being 64.
            const float q = LightFlareIntensity[l] * R;
            ObjRadius[k] = q; ObjRadiusSq[k] = q * q;
            ObjInvRadius[k] = 1.0f / q; ObjInvRadiusSq[k] = 1.0f / (q * q);
            ObjRadius64[k] = 64.0f / q; ObjQuarterInvRadSq[k] = 0.25f / (q * q);
            ObjBoxMinX[k] = x - q; ObjBoxMaxX[k] = x + q;
            ObjBoxMinY[k] = -y - q; ObjBoxMaxY[k] = -y + q;
            ObjBoxMinZ[k] = z - q; ObjBoxMaxZ[k] = z + q;
        }
        // Goes by position alone; a changed range does not raise the flag.
        if (x != ox || y != oy || z != oz) LightMoved[l] = 1;
    }
    (void)g_hooked;
}
