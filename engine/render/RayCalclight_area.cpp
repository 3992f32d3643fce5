// Area-light samples (a line, grid or cube in the light's size box) and the radiosity samples
// that surfaces facing a light add to it, rebuilt every frame before any ray is traced.
#include <cmath>

#include "render/Procedural.h"
#include "render/RayCalclight.h"
#include "render/RayIntersect.h"
#include "render/RenderState.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "scene/EngineSettings.h"
#include "scene/raymath.h"

namespace {

// The summed ramp colour of the 125 cells of a procedural volume around the unit-cube point
// (x, y, z); false when the cells hold no colour.
bool ProcAreaColour(const uint16_t* space, const float* ramp, float x, float y, float z, float* r, float* g, float* b) {
    // Rounds to a cell index after clamping to 0 to 31. A point of the unit cube, -0.5 to 0.5,
    // lands between 8.5 and 22.5, and two steps to either side stay within 6.5 to 24.5, so the
    // clamp matters just for points outside the cube.
    auto cell = [](float v) {
        if (v < 0) v = 0;
        if (v > float(ProcSide - 1)) v = float(ProcSide - 1);
        return int(std::lrintf(v));
    };
    float sr = 0, sg = 0, sb = 0;
    for (int dz = -2; dz <= 2; ++dz)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int c = cell(x * 14.0f + 15.5f + float(dx));
                const int row = cell(y * 14.0f + 15.5f + float(dy));
                const int p = cell(z * 14.0f + 15.5f + float(dz));
                // A cell value selects one of the ramp's 1024 entries; the top values share the last.
                int e = space[p * ProcSide * ProcSide + row * ProcSide + c] >> 5;
                if (e > 1023) e = 1023;
                // The first float of an entry is its flag, so the colour starts at offset 1.
                sr += ramp[e * 4 + 1];
                sg += ramp[e * 4 + 2];
                sb += ramp[e * 4 + 3];
            }
    *r = sr; *g = sg; *b = sb;
    // The sums are written even when the result is false; the caller then drops the point.
    return sr > 0 || sg > 0 || sb > 0;
}

}  // namespace

// Lays out the samples of each light in a unit box around 0, scales them to the light's size and
// gives them their share of its colour. It has to run before SetAreaRadioLightData, which appends
// to the counts set here.
void SetAreaLightData() {
    const EngineSettingsRec& st = EngineSettings;
    for (int l = 0; l < MaxLights; ++l) {
        int n = LightAreaSamples[l];
        // Count 0 makes the drivers treat the light as a point light.
        if (l >= LightCount || n <= 0) {
            AreaSampleCount[l] = 0;
            AreaShadowSampleCount[l] = 0;
            continue;
        }
        if (n > MaxAreaSamples) n = MaxAreaSamples;
        float* X = AreaSampleX[l];
        float* Y = AreaSampleY[l];
        float* Z = AreaSampleZ[l];
        // Starting values: samples at the light itself with its full colour. A light without size
        // on any axis keeps these positions, and an axis without size stays at 0 in the line and
        // grid layouts.
        for (int i = 0; i < n; ++i) {
            AreaSampleColR[l][i] = LightColR[l];
            AreaSampleColG[l][i] = LightColG[l];
            AreaSampleColB[l][i] = LightColB[l];
            AreaSampleRadius[l][i] = 0;
            X[i] = Y[i] = Z[i] = 0;
        }
        float cubeScale = 0;   // set when a procedural cube keeps only some of its points
        const bool sx = LightSizeX[l] != 0.0f, sy = LightSizeY[l] != 0.0f, sz = LightSizeZ[l] != 0.0f;
        const int axes = int(sx) + int(sy) + int(sz);
        if (axes == 1) {
            // The line includes both ends: 5 samples lie at -0.5, -0.25, 0, 0.25 and 0.5.
            float* A = sx ? X : sy ? Y : Z;
            // One sample sits at the line's start, as the grid's single point does.
            for (int i = 0; i < n; ++i) A[i] = (n > 1 ? float(i) / float(n - 1) : float(i)) - 0.5f;
        } else if (axes == 2) {
            // A and B become the two axes that have a size: Y and Z when x has none, otherwise X
            // and the other one.
            float* A = sx ? X : Y;
            float* B = sz ? Z : Y;
            // k need not be whole. For n = 9 it is 3 and the steps are -0.5, -0.167 and 0.167, so
            // the grid ends one step before +0.5. For n = 10 it is about 3.16, both loops run 4
            // times, and the idx test lets 10 of the 16 points through.
            float k = std::sqrt(float(n));
            if (k == 0) k = 1;
            int stored = RoundInt(k * k);
            if (stored > MaxAreaSamples) stored = MaxAreaSamples;
            LightAreaSamples[l] = stored;
            int idx = 0;
            for (int i = 0; float(i) < k; ++i)
                for (int j = 0; float(j) < k; ++j) {
                    if (idx < n) {
                        A[idx] = float(i) / k - 0.5f;
                        B[idx] = float(j) / k - 0.5f;
                    }
                    ++idx;
                }
            n = stored < n ? stored : n;
        } else if (axes == 3) {
            // The largest cube that fits into n, at most 10 a side: n = 30 gives k = 3 and 27
            // samples. Writing 27 back to LightAreaSamples leads the next call to the same cube.
            int k = 1;
            while (k < 10 && (k + 1) * (k + 1) * (k + 1) <= n) ++k;
            n = k * k * k;
            LightAreaSamples[l] = n;
            // A single sample has no extent to spread over: it sits at the light.
            const float inv = k > 1 ? 1.0f / float(k - 1) : 0.0f;
            const float half = k > 1 ? 0.5f : 0.0f;
            const int fo = LightFlareObj[l];
            // Procedural colouring needs a flare object with a valid number and a volume;
            // otherwise ramp is null and the points take the light's colour.
            const uint16_t* space = LightProcOption[l] != 0 && fo >= 0 && fo < ObjCount ? ObjProcSpace[fo] : nullptr;
            const float* ramp = space ? ObjProcGradient[fo] : nullptr;
            int idx = 0;
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j)
                    for (int m = 0; m < k; ++m) {
                        const float px = float(i) * inv - half, py = float(j) * inv - half, pz = float(m) * inv - half;
                        float cr = LightColR[l], cg = LightColG[l], cb = LightColB[l];
                        if (ramp) {
                            // A point of a procedural light shines with the material in the 5 x 5 x 5
                            // cells around it, or not at all.
                            if (!ProcAreaColour(space, ramp, px, py, pz, &cr, &cg, &cb)) continue;
                            // Turns the sum over 125 cells into a mean, times 64 and the number of
                            // lights: with 2 lights f is 1.024.
                            const float f = float(LightCount) * 64.0f / 125.0f;
                            cr *= f; cg *= f; cb *= f;
                        }
                        // idx moves on for kept points alone, so the samples stay packed from slot
                        // 0.
                        X[idx] = px; Y[idx] = py; Z[idx] = pz;
                        AreaSampleColR[l][idx] = cr;
                        AreaSampleColG[l][idx] = cg;
                        AreaSampleColB[l][idx] = cb;
                        AreaSampleRadius[l][idx] = 0;
                        ++idx;
                    }
            if (ramp) {
                // Only the points that were kept are samples (the rest would be left from the
                // layout before); a light with no material at all keeps one dark sample. The
                // colours keep the share of the full cube.
                if (idx == 0) {
                    X[0] = Y[0] = Z[0] = 0;
                    AreaSampleColR[l][0] = AreaSampleColG[l][0] = AreaSampleColB[l][0] = 0;
                    AreaSampleRadius[l][0] = 0;
                    idx = 1;
                }
                // Must be taken before n shrinks: if 9 points of a cube of 27 are kept, each is
                // scaled by 1/28, not 1/10.
                cubeScale = 1.0f / float(n + 1);
                n = idx;
            }
        }
        // In the other layouts n samples together carry n / (n + 1) of the light's colour, 0.9 of
        // it for 9 samples.
        const float scale = cubeScale > 0 ? cubeScale : 1.0f / float(n + 1);
        for (int i = 0; i < n; ++i) {
            // From the unit box to world units; an axis of size 0 collapses onto the light's
            // position.
            X[i] *= LightSizeX[l];
            Y[i] *= LightSizeY[l];
            Z[i] *= LightSizeZ[l];
            AreaSampleColR[l][i] *= scale;
            AreaSampleColG[l][i] *= scale;
            AreaSampleColB[l][i] *= scale;
        }
        AreaSampleCount[l] = n;
        // With radiosity shadows on, the limit is raised so that the samples appended later are
        // tested as well; otherwise it ends at n and they pass unblocked.
        AreaShadowSampleCount[l] = st.radiosity != 0 && st.radiosityshadow != 0 ? 10000 : n;
    }
}

// Decides on the candidate whose offset the caller has already stored at slot base + index. Radius
// and colour go into that slot first, but the sample counts just once AreaSampleCount is raised,
// so a refused slot is overwritten by the next candidate. Returns 1 when the sample is kept.
int RadioSampleAccept(int l, int base, int index, int o, int red, int green, int blue, int baseR, int baseG, int baseB,
                      float w, float c) {
    const int k = base + index;
    if (k >= MaxAreaSamples) return 0;
    const float x = AreaSampleX[l][k], y = AreaSampleY[l][k], z = AreaSampleZ[l][k];
    const float d = std::sqrt(x * x + y * y + z * z);
    AreaSampleRadius[l][k] = d;
    // Vector from the eye to the sample. The sample is dropped when its length reaches the view
    // range plus the sample's distance from the light.
    const float ex = LightPosX[l] + x - EyeX, ey = LightPosY[l] + y - EyeY, ez = LightPosZ[l] + z - EyeZ;
    const float de = std::sqrt(ex * ex + ey * ey + ez * ez);
    const float cr = float(red * baseR) * c, cg = float(green * baseG) * c, cb = float(blue * baseB) * c;
    AreaSampleColR[l][k] = cr;
    AreaSampleColG[l][k] = cg;
    AreaSampleColB[l][k] = cb;
    const float sig = EngineSettings.radiositysignificant;
    // The colour is compared with the significance limit before the object's weight is applied, so
    // w and ObjMatRad do not influence what is kept. One channel above the limit is enough.
    if (!(d < LightRangeG[l]) || !(de < ViewRange + d) || !(cr > sig || cg > sig || cb > sig)) return 0;
    ++AreaSampleCount[l];
    const float m = w * ObjMatRad[o];
    AreaSampleColR[l][k] *= m;
    AreaSampleColG[l][k] *= m;
    AreaSampleColB[l][k] *= m;
    return 1;
}

namespace {

constexpr float HalfPiF = 1.5707963705062866f;

// What the candidates of one light and object share. base is the sample count before radiosity and
// stays fixed while AreaSampleCount grows; T is the table handed on to VecCosLookup.
struct RadioCtx {
    int l, base, o, bR, bG, bB;
    const float* T;
    float Lx, Ly, Lz;
};

// One candidate: its offset S from the light, the facing vectors and the weight.
void Candidate(const RadioCtx& c, float sx, float sy, float sz, const float* s2, const float* n, uint16_t t, float w) {
    // The next free slot; once the light is full, further candidates are dropped silently.
    const int k = AreaSampleCount[c.l];
    if (k >= MaxAreaSamples) return;
    // s2 may differ from the stored offset, since callers flip or flatten an axis for the facing
    // test alone.
    const float q = VecCosLookup(s2[0], s2[1], s2[2], n[0], n[1], n[2], c.T);
    // q is measured against a right angle, and the excess over it becomes the facing weight: a q
    // of 2.0 gives about 0.43, while a surface seen edge-on gives no sample.
    if (!(std::fabs(q) > HalfPiF)) return;
    AreaSampleX[c.l][k] = sx;
    AreaSampleY[c.l][k] = sy;
    AreaSampleZ[c.l][k] = sz;
    // Green drops its lowest bit, so the three channels run from 0 to 31 alike.
    RadioSampleAccept(c.l, c.base, k - c.base, c.o, t >> 11, (t & 0x7C0) >> 6, t & 0x1F, c.bR, c.bG, c.bB, w,
                      std::fabs(q) - HalfPiF);
}

// Overwrites the object's hit point so that TexturePosition, given just the object number, works
// at the candidate. It must therefore not run while a traced hit of that object is still needed.
inline uint16_t PlanarTexel(int o, float x, float y, float z) {
    ObjHitX[o] = x; ObjHitY[o] = y; ObjHitZ[o] = z;
    float u, v;
    TexturePosition(o, true, &u, &v);
    return TexelAt(ObjTexture[o], RoundInt(u) >> 16, RoundInt(v) >> 16);
}

// Spreads a grid over the object's surface and offers its points as candidates. The ObjMatRd
// counts times the detail setting give the grid, and the weight w falls as the grid gets finer, so
// more detail does not by itself brighten the object.
void RadioObject(RadioCtx& c) {
    const int o = c.o;
    const EngineSettingsRec& st = EngineSettings;
    const int Ni = RoundInt(float(ObjMatRd1[o]) * st.radiositydetail);
    const int Nj = RoundInt(float(ObjMatRd2[o]) * st.radiositydetail);
    const int Nk = RoundInt(float(ObjMatRd3[o]) * st.radiositydetail);
    // A triangle's rows and columns both come from the first count alone.
    if (Ni <= 0 || (Nj <= 0 && ObjType[o] != 15)) return;
    const float Cx = ObjPosX[o], Cy = ObjPosY[o], Cz = ObjPosZ[o];
    const int type = ObjType[o];
    switch (type) {
    case 1: case 10: {
        // The weight and the cell positions below divide by Nk.
        if (Nk <= 0) return;
        const float r = type == 1 ? ObjRadius[o] : ObjBoundRadius[o];
        // Six faces counted as Ni * Nk cells each: 4 by 4 gives 4096 / 96, about 42.7 a point.
        const float w = 4096.0f / float(6 * Ni * Nk);
        for (int i = 0; i < Ni; ++i)
            for (int j = 0; j < Nj; ++j)
                for (int k = 0; k < Nk; ++k) {
                    // Inner cells would project onto the sphere among the points of the shell, so
                    // just the outer cells are used.
                    if (!(i == 0 || i == Ni - 1 || j == 0 || j == Nj - 1 || k == 0 || k == Nk - 1)) continue;
                    float p[3] = {(float(i) + 0.5f) / float(Ni) * r - r * 0.5f, (float(j) + 0.5f) / float(Nj) * r - r * 0.5f,
                                  (float(k) + 0.5f) / float(Nk) * r - r * 0.5f};
                    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    // In a 1 by 1 by 1 grid the cell is the centre itself and has no direction to
                    // project along.
                    if (!(len > 0)) continue;
                    // Brings the point to 1.005 times the radius, just off the surface.
                    const float s = 1.005f * r / len;
                    p[0] *= s; p[1] *= s; p[2] *= s;
                    if (type == 10) {
                        p[0] *= std::sqrt(1.0f / ObjInvRadX[o]);
                        p[1] *= std::sqrt(1.0f / ObjInvRadY[o]);
                        p[2] *= std::sqrt(1.0f / ObjInvRadZ[o]);
                    }
                    // 20.37183272 is 128 / (2 pi), so a full turn covers 128 texels; the height is
                    // counted from row 64. Scaling by 65536 and shifting back rounds down for
                    // negative values too.
                    const int u = RoundInt((TableAtan2(p[2], p[0]) + ObjTexAngle[o]) * 20.37183272f * 65536.0f) >> 16;
                    const int v = RoundInt((64.0f - p[1] * ObjRadius64[o]) * 65536.0f) >> 16;
                    const uint16_t t = TexelAt(ObjTexture[o], u, v);
                    // The centre's y is -ObjPosY here, while x and z use the position as it is. p,
                    // measured from the centre, also serves as the outward direction in the facing
                    // test.
                    const float S[3] = {Cx + p[0] - c.Lx, p[1] - Cy - c.Ly, Cz + p[2] - c.Lz};
                    Candidate(c, S[0], S[1], S[2], S, p, t, w);
                }
        return;
    }
    case 2: case 12: case 3: case 13: case 4: case 14: {
        const float n[3] = {ObjNormX[o], ObjNormY[o], ObjNormZ[o]};
        const float w = 4096.0f / float(Ni * Nj);
        const int axis = type == 3 || type == 13 ? 0 : type == 2 || type == 12 ? 1 : 2;
        // A plane turned away from the light is dropped before its grid is walked. The y
        // comparison runs opposite to those of x and z, as the sign of the y normal does: n[1] =
        // -1 faces a light with a greater y.
        if (axis == 1 && !((n[1] < 0 && Cy < c.Ly) || (n[1] > 0 && c.Ly < Cy))) return;
        if (axis == 0 && !((n[0] < 0 && c.Lx <= Cx) || (n[0] > 0 && Cx <= c.Lx))) return;
        if (axis == 2 && !((n[2] < 0 && c.Lz <= Cz) || (n[2] > 0 && Cz <= c.Lz))) return;
        for (int i = 0; i < Ni; ++i)
            for (int j = 0; j < Nj; ++j) {
                const float fi = (float(i) + 0.5f) / float(Ni), fj = (float(j) + 0.5f) / float(Nj);
                float x = Cx, y = Cy, z = Cz;
                if (axis == 1) {
                    x = ObjBoxMinX[o] + fi * (ObjBoxMaxX[o] - ObjBoxMinX[o]);
                    z = ObjBoxMinZ[o] + fj * (ObjBoxMaxZ[o] - ObjBoxMinZ[o]);
                    if (type == 12) {
                        const float ex = x - Cx, ez = z - Cz;
                        const float in = ex * ex * ObjCoefA[o] + ez * ez * ObjCoefC[o] < ObjCoefB[o] ? 1.0f : 0.0f;
                        // ObjFactor chooses the side of the ellipse: 1 keeps the points inside, 0
                        // those outside.
                        if (in != ObjFactor[o]) continue;
                    }
                } else if (axis == 0) {
                    y = ObjBoxMinY[o] + fi * (ObjBoxMaxY[o] - ObjBoxMinY[o]);
                    z = ObjBoxMinZ[o] + fj * (ObjBoxMaxZ[o] - ObjBoxMinZ[o]);
                } else {
                    x = ObjBoxMinX[o] + fi * (ObjBoxMaxX[o] - ObjBoxMinX[o]);
                    y = ObjBoxMinY[o] + fj * (ObjBoxMaxY[o] - ObjBoxMinY[o]);
                }
                const uint16_t t = PlanarTexel(o, x, y, z);
                const float S[3] = {x - c.Lx, y - c.Ly, z - c.Lz};
                // For a plane across the y axis the y offset is turned to match the sign of its
                // normal; the stored offset S keeps its own sign.
                const float S2[3] = {S[0], axis == 1 ? -S[1] : S[1], S[2]};
                Candidate(c, S[0], S[1], S[2], S2, n, t, w);
            }
        return;
    }
    case 15: case 16: {
        const float* X = ObjVertX[o];
        const float* Y = ObjVertY[o];
        const float* Z = ObjVertZ[o];
        // The sampled side is the one opposite to the stored face normal.
        const float n[3] = {-ObjFaceNormX[o], -ObjFaceNormY[o], -ObjFaceNormZ[o]};
        // Moves the point 10 units along n, off the face, and negates the vertex y to bring it
        // into the light's frame.
        auto emit = [&](float px, float py, float pz, uint16_t t, float w) {
            const float S[3] = {px - 10.0f * ObjFaceNormX[o] - c.Lx, -py - 10.0f * ObjFaceNormY[o] - c.Ly,
                                pz - 10.0f * ObjFaceNormZ[o] - c.Lz};
            Candidate(c, S[0], S[1], S[2], S, n, t, w);
        };
        if (type == 15) {
            const int nn = Ni;
            // A triangle takes half of an nn by nn grid: nn = 8 gives 32 and w = 128. nn = 1 gives
            // 0 and returns before the division.
            const int half = nn * nn / 2;
            if (half <= 0) return;
            const float w = 4096.0f / float(half);
            for (int p = 0; p < nn; ++p)
                for (int col = 0; col <= p; ++col) {
                    // The point weighs V1 by a, V0 by b - a and V2 by 1 - b. Since col does not
                    // exceed p, the offsets 0.25 and 0.5 keep b - a at 0.25 / nn or more, so no
                    // point leaves the triangle. For nn = 4 the first point has a = 0.0625 and b =
                    // 0.125, which weighs V2 by 0.875.
                    const float a = (float(col) + 0.25f) / float(nn), b = (float(p) + 0.5f) / float(nn);
                    const float px = X[2] + (X[1] - X[0]) * a + (X[0] - X[2]) * b;
                    const float py = Y[2] + (Y[1] - Y[0]) * a + (Y[0] - Y[2]) * b;
                    const float pz = Z[2] + (Z[1] - Z[0]) * a + (Z[0] - Z[2]) * b;
                    // Barycentrics of the point for its texel: P = V0 + alpha (V1 - V0) + beta (V2 - V0).
                    ObjBaryU[o] = a;
                    ObjBaryV[o] = 1.0f - b;
                    ObjQuadHalf[o] = 0;
                    const uint16_t t = PlanarTexel(o, px, -py, pz);
                    emit(px, py, pz, t, w);
                }
        } else {
            const float w = 4096.0f / float(Ni * Nj);
            for (int sIdx = 0; sIdx < Nj; ++sIdx)
                for (int col = 0; col < Ni; ++col) {
                    // Bilinear: tt runs along the edges 0-1 and 3-2 to give A and B, and uu runs
                    // from A to B; tt = uu = 0.5 gives the mean of the four corners.
                    const float tt = (float(sIdx) + 0.5f) / float(Nj), uu = (float(col) + 0.5f) / float(Ni);
                    float A[3] = {X[0] + (X[1] - X[0]) * tt, Y[0] + (Y[1] - Y[0]) * tt, Z[0] + (Z[1] - Z[0]) * tt};
                    float B[3] = {X[3] + (X[2] - X[3]) * tt, Y[3] + (Y[2] - Y[3]) * tt, Z[3] + (Z[2] - Z[3]) * tt};
                    const float px = A[0] + (B[0] - A[0]) * uu, py = A[1] + (B[1] - A[1]) * uu,
                                pz = A[2] + (B[2] - A[2]) * uu;
                    const uint16_t t = PlanarTexel(o, px, -py, pz);
                    emit(px, py, pz, t, w);
                }
        }
        return;
    }
    case 5: case 6: case 7: {
        if (Nk <= 0) return;
        // Axis a of the cylinder and its two cross axes i, j; counts per axis x, y, z.
        const int a = type == 5 ? 2 : type == 6 ? 1 : 0;
        // The cross axes in rising order: 1 and 2 for axis x, 0 and 2 for y, 0 and 1 for z.
        const int i = a == 0 ? 1 : 0, j = a == 2 ? 1 : 2;
        const int n[3] = {Ni, Nj, Nk};
        const float lo[3] = {ObjBoxMinX[o], ObjBoxMinY[o], ObjBoxMinZ[o]};
        const float hi[3] = {ObjBoxMaxX[o], ObjBoxMaxY[o], ObjBoxMaxZ[o]};
        // The axis of the ray frame, as the box bounds it: y at -ObjPosY.
        const float C[3] = {Cx, -Cy, Cz};
        const float r = ObjRadius[o];
        // The walls count as n[i] + n[j] cells around the axis: 4 and 4 around and 8 along give
        // 4096 / 64 = 64.
        const float w = 4096.0f / float((n[i] + n[j]) * n[a]);
        int k[3];
        for (k[0] = 0; k[0] < n[0]; ++k[0])
            for (k[1] = 0; k[1] < n[1]; ++k[1])
                for (k[2] = 0; k[2] < n[2]; ++k[2]) {
                    // Keeps the cells on the four sides along the axis; the end faces get no
                    // samples of their own.
                    if (!(k[i] == 0 || k[i] == n[i] - 1 || k[j] == 0 || k[j] == n[j] - 1)) continue;
                    float p[3];
                    for (int e = 0; e < 3; ++e) p[e] = lo[e] + (float(k[e]) + 0.5f) / float(n[e]) * (hi[e] - lo[e]);
                    float off[3] = {p[0] - C[0], p[1] - C[1], p[2] - C[2]};
                    // Just the radial part is stretched to the surface; the place along the axis
                    // comes from p below.
                    off[a] = 0;
                    const float len = std::sqrt(off[i] * off[i] + off[j] * off[j]);
                    if (!(len > 0)) continue;
                    const float sc = 1.01f * r / len;
                    off[i] *= sc;
                    off[j] *= sc;
                    float q[3] = {C[0] + off[0], C[1] + off[1], C[2] + off[2]};
                    q[a] = p[a];
                    const uint16_t t = PlanarTexel(o, q[0], q[1], q[2]);
                    float S[3] = {q[0] - c.Lx, (off[1] - Cy) - c.Ly, q[2] - c.Lz};
                    // For axis y off[1] was zeroed, so the height has to come from p; for the
                    // other axes off[1] - Cy is already the point's y.
                    if (a == 1) S[1] = p[1] - c.Ly;
                    float S2[3] = {S[0], S[1], S[2]};
                    // off has no part along the axis, so the facing test ignores how far along it
                    // the light stands.
                    S2[a] = 0;
                    Candidate(c, S[0], S[1], S[2], S2, off, t, w);
                }
        return;
    }
    default:
        // Clipped ellipsoids and quads add no radiosity samples.
        return;
    }
}

}  // namespace

// Appends radiosity samples behind the layout samples that SetAreaLightData left. A light whose
// count is 0 stays a point light and gets none.
void SetAreaRadioLightData(const float* T) {
    for (int l = 0; l < LightCount && l < MaxLights; ++l) {
        if (AreaSampleCount[l] <= 0) continue;
        RadioCtx c;
        c.l = l;
        c.base = AreaSampleCount[l];
        // Rounded to whole numbers because RadioSampleAccept multiplies them with the texel
        // channels as ints.
        c.bR = RoundInt(LightBaseR[l]);
        c.bG = RoundInt(LightBaseG[l]);
        c.bB = RoundInt(LightBaseB[l]);
        c.T = T;
        c.Lx = LightPosX[l]; c.Ly = LightPosY[l]; c.Lz = LightPosZ[l];
        for (int g = 0; g < GlobalObjCount; ++g) {
            const int o = GlobalObjList[g];
            // An object with zero weight would add black samples that use up slots.
            if (!(ObjMatRad[o] > 0)) continue;
            c.o = o;
            RadioObject(c);
        }
    }
}
