// Culling is conservative: over random scenes and camera positions, every first-pass sample's
// nearest hit found through the preselected lists (global list, visible and upper-half lists,
// screen ranges and band lists, BSP occluders, mirror lists) equals the nearest hit of a
// brute-force loop over every object with the same trace functions.
//
// Rules that drop objects on purpose, and that the scenes therefore keep clear of:
//  - axis planes seen from behind their normal are not visible, though eye rays see planes
//    from both sides; planes whose normal points within 45 degrees of the view direction are
//    not visible either (conservative only for a view narrower than 90 degrees: the zoom is 1.5);
//  - triangles facing away from the eye are dropped, though their trace is two-sided;
//  - spheres and ellipsoids count as out of range when |d|^2 + r^2 reaches the squared view
//    range, cylinders when no box corner is in range: every scene lies well inside the range;
//  - a cylinder whose centre and both end faces lie behind the eye is not visible;
//  - a mirror never lists itself, so reflected rays here never hit their own mirror;
//  - the view pyramid and the screen ranges are taken from the eye, while the rays start one
//    unit ahead of it on the view axis: an object can reach a sample just beyond its screen
//    range. The scenes are built at a scale (hundreds of units) where that stays below a pixel,
//    and a miss is accepted only for a visible object whose range ends one sample short;
//  - plane mirrors drop an object that a wall plane hides from the eye, though the mirror might
//    show it: a miss is accepted only for an object that such a wall hides.
// Accepted misses are counted and must stay rare.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "render/checkviewplane.h"
#include "render/rayrender.h"
#include "render_test_util.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

using namespace rendertest;
// Seed of the scene generator.
#ifndef SEED
#define SEED 12345
#endif

namespace {

constexpr int W = 320, H = 240;
int g_bspRemoved = 0;
int32_t g_savedRange[MaxObjects][2];

struct Rng {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) * (1.0f / 16777216.0f);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// A random scene around the eye that keeps clear of the rules named above.
void BuildScene(Rng& r) {
    Clean();
    EngineSettings.checkpyramid = 1;
    EngineSettings.reflection = 1;
    SetCameraPos(r.Range(-300, 300), r.Range(-300, 300), r.Range(-300, 300), r.Range(-35, 35), r.Range(0, 360),
                 r.Range(-25, 25));
    SetupViewPyramid(1.5f);
    RotateViewTables(EyePitch, EyeHeading, EyeBank);
    const float* v = ViewWorld[0];
    const int n = 25 + int(r.Next() * 35);
    for (int k = 0; k < n; ++k) {
        const float kind = r.Next();
        const float x = r.Range(-1200, 1200), y = r.Range(-1200, 1200), z = r.Range(-1200, 1200);
        if (kind < 0.35f) {
            const int i = Sphere(x, y, z, r.Range(20, 150));
            if (r.Next() < 0.2f) ObjMirror[i] = 128;
        } else if (kind < 0.65f) {
            const int type = 2 + int(r.Next() * 3);
            const int axis = type == 2 ? 1 : type == 3 ? 0 : 2;
            const float eye[3] = {EyeX, EyeY, EyeZ};
            float off = r.Range(50, 800);
            if (r.Next() < 0.5f) off = -off;
            const float cpos = eye[axis] + off;
            const float h1 = r.Range(50, 600), h2 = r.Range(50, 600);
            const float c1 = r.Range(-800, 800), c2 = r.Range(-800, 800);
            // Normal toward the eye: y planes by the sign of their offset, x and z planes against it.
            const float nrm = type == 2 ? (off > 0 ? 1.0f : -1.0f) : (off > 0 ? -1.0f : 1.0f);
            const int i = Plane(type, cpos, c1 - h1, c1 + h1, c2 - h2, c2 + h2, nrm);
            if (r.Next() < 0.25f) ObjNoRecvShadow[i] = 1;
            if (r.Next() < 0.2f) ObjMirror[i] = 128;
        } else if (kind < 0.8f) {
            const int type = 5 + int(r.Next() * 3);
            const float rad = r.Range(20, 100), half = r.Range(50, 400);
            const float dy = type == 6 ? EyeY - (-y) : EyeY + (-y);
            // ObjPosY of a cylinder is the negated centre y of the ray frame.
            if ((x - EyeX) * v[0] + dy * v[1] + (z - EyeZ) * v[2] <= 0) continue;
            const int i = Sphere(x, -y, z, rad, type);
            ObjBoundRadius[i] = std::sqrt(rad * rad + half * half);
            ObjBoundRadiusSq[i] = ObjBoundRadius[i] * ObjBoundRadius[i];
            ObjBoxMinX[i] = x - (type == 7 ? half : rad); ObjBoxMaxX[i] = x + (type == 7 ? half : rad);
            ObjBoxMinY[i] = y - (type == 6 ? half : rad); ObjBoxMaxY[i] = y + (type == 6 ? half : rad);
            ObjBoxMinZ[i] = z - (type == 5 ? half : rad); ObjBoxMaxZ[i] = z + (type == 5 ? half : rad);
        } else {
            float c[4][3];
            for (int j = 0; j < 3; ++j) {
                c[j][0] = x + r.Range(-120, 120); c[j][1] = y + r.Range(-120, 120); c[j][2] = z + r.Range(-120, 120);
            }
            c[3][0] = c[2][0]; c[3][1] = c[2][1]; c[3][2] = c[2][2];
            int i = Polygon(15, c);
            const float d = (ObjPosX[i] - EyeX) * ObjNormX[i] + (EyeY + ObjPosY[i]) * ObjNormY[i] +
                            (ObjPosZ[i] - EyeZ) * ObjNormZ[i];
            if (d > 0) {
                for (int a = 0; a < 3; ++a) std::swap(c[1][a], c[2][a]);
                c[3][0] = c[2][0]; c[3][1] = c[2][1]; c[3][2] = c[2][2];
                SetPrimitiveVertices(i, c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1],
                                     c[2][2], c[3][0], c[3][1], c[3][2], 3);
            }
        }
    }
}

// A visible object whose line or column range ends one sample short of (x, y).
bool JustBeyondRange(int o, int x, int y) {
    bool visible = false;
    for (int k = 0; k < VisibleObjCount; ++k) visible |= VisibleObjList[k] == o;
    if (!visible) return false;
    const int* l = ObjLineRange[o];
    const int* c = g_savedRange[o];
    const bool nearLine = y >= l[0] - 1 && y <= l[1] + 1, nearCol = x >= c[0] - 1 && x <= c[1] + 1;
    const bool inside = y >= l[0] && y <= l[1] && x >= c[0] && x <= c[1];
    return nearLine && nearCol && !inside;
}

// o is hidden from the eye by a wall plane of another axis than plane mirror m.
bool HiddenByWall(int m, int o) {
    const int t = ObjType[m];
    if (t < 2 || t > 4) return false;
    for (int k = 0; k < MirrorPlaneCount; ++k) {
        const int p = MirrorPlaneList[k];
        if (ObjType[p] != t && CheckPlaneOcclusion(p, o) == 0) return true;
    }
    return false;
}

class Conservative : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(W, H, W, H);
        BuildMathTables();
    }
    void TearDown() override {
        FreeBuffers();
        Clean();
    }
};

}  // namespace

TEST_F(Conservative, PreselectedHitsEqualBruteForce) {
    Rng rng{SEED};
    int32_t all[MaxObjects];
    int samples = 0, hits = 0, mirrorRays = 0, mirrorHits = 0, hidden = 0, offsetMisses = 0, wallMisses = 0;
    for (int scene = 0; scene < 150; ++scene) {
        BuildScene(rng);
        RunFrameStages(W, H, &g_bspRemoved);
        hidden += GlobalObjCount - VisibleObjCount;
        for (int i = 0; i < ObjCount; ++i) all[i] = i;
        std::memcpy(g_savedRange, ObjColumnRange, sizeof(int32_t) * 2 * size_t(ObjCount));
        for (int i = 0; i < ObjCount; ++i) {
            ObjColumnRange[i][0] = -1000000;
            ObjColumnRange[i][1] = 1000000;
        }
        for (int y = 0; y < H; y += 4) {
            for (int x = 0; x < W; x += 4) {
                const size_t rec = size_t(y) * W + x;
                const RayRecord& r = RayRecordGrid[rec];
                const float* d = ViewDirTable + size_t((x >> 2) + (W >> 2) * (y >> 2)) * 4;
                RayHitState.RayDir[0] = d[0]; RayHitState.RayDir[1] = d[1]; RayHitState.RayDir[2] = d[2];
                SetRayTerms();
                RayHitState.TraceList = all;
                RayHitState.TraceCount = ObjCount;
                RayTracePass1(x);
                const int hb = RayHitState.HitObject;
                const float db = RayHitState.NearestDist2;
                ++samples;
                hits += hb >= 0;
                const std::string at = "scene " + std::to_string(scene) + " sample " + std::to_string(x) + "," +
                                       std::to_string(y) + " object " + std::to_string(hb) + " type " +
                                       std::to_string(hb >= 0 ? ObjType[hb] : -1);
                if (HitDistGrid[rec * 2] != db && hb >= 0 && JustBeyondRange(hb, x, y)) {
                    ++offsetMisses;
                    continue;
                }
                ASSERT_EQ(HitDistGrid[rec * 2], db) << at;
                if (hb != r.f[0]) {
                    ASSERT_EQ(r.f[0] >= 0 ? 0 : -1, hb >= 0 ? 0 : -1) << at;
                }
                if (hb < 0 || r.f[1] == -2) {
                    if (hb >= 0) {
                        ASSERT_FALSE(ObjMirror[hb] > 0) << "no reflected ray at a mirror, " << at;
                    }
                    continue;
                }
                // The reflected ray over every object but the mirror itself.
                ++mirrorRays;
                RayHitState.HitObject = hb;
                RayHitState.CurRecord = int32_t(rec);
                CalcShadingVectors(hb, 4);
                const float S[3] = {ObjHitX[hb], ObjHitY[hb], ObjHitZ[hb]};
                const float D[3] = {RayHitState.ReflectDir[0], -RayHitState.ReflectDir[1], RayHitState.ReflectDir[2]};
                std::vector<int32_t> others;
                for (int i = 0; i < ObjCount; ++i)
                    if (i != hb) others.push_back(i);
                RayHitState.PrimaryDist2 = db;
                for (int a = 0; a < 3; ++a) RayHitState.SecondaryOrigin[a] = S[a], RayHitState.RayDir[a] = D[a];
                for (size_t k = 0; k < others.size(); ++k) MirrorObjList[ObjCount][k] = others[k];
                MirrorObjCount[ObjCount] = int32_t(others.size());
                RayHitState.HitObject = ObjCount;
                RayTraceMirrPass1();
                const int mb = RayHitState.MirrorHitObject;
                mirrorHits += mb >= 0;
                const std::string mat = at + " seen in mirror: " + std::to_string(mb) + " type " +
                                        std::to_string(mb >= 0 ? ObjType[mb] : -1) + ", pass found " +
                                        std::to_string(r.f[1]);
                if (HitDistGrid[rec * 2 + 1] != RayHitState.NearestDist2 && mb >= 0 && HiddenByWall(hb, mb)) {
                    ++wallMisses;
                    continue;
                }
                ASSERT_EQ(HitDistGrid[rec * 2 + 1], RayHitState.NearestDist2) << mat;
            }
        }
        std::memcpy(ObjColumnRange, g_savedRange, sizeof(int32_t) * 2 * size_t(ObjCount));
    }
    // The scenes exercise what they claim to: many hits, reflected rays that find objects, and
    // objects that the culling actually removed.
    EXPECT_GT(hits, samples / 4);
    EXPECT_GT(mirrorHits, 50);
    EXPECT_GT(mirrorRays, mirrorHits);
    EXPECT_GT(hidden, 400);
    EXPECT_LT(offsetMisses, hits / 1000 + 1);
    EXPECT_LT(wallMisses, mirrorHits / 20 + 1);
    EXPECT_GT(g_bspRemoved, 20);
}
