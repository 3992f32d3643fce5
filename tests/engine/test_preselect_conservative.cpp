// Culling is conservative: over random scenes and camera positions, every first-pass sample's
// nearest hit found through the preselected lists (global list, visible and upper-half lists,
// screen ranges and band lists, BSP occluders, mirror lists) equals the nearest hit of a
// brute-force loop over every object with the same trace functions. The frames are the engine's
// own (RenderFrame), at the scale of scenes in hundreds of units and at the scale of scenes in
// metres with the camera close to its objects, and at zooms from a wide view to a narrow one
// (the settings accept 0.5 to 4).
//
// Rules that drop objects on purpose, and that the scenes therefore keep clear of:
//  - axis planes seen from behind their normal are not visible, though eye rays see planes
//    from both sides (a plane whose normal points along the view, more squarely than any eye
//    ray runs against it, is dropped too: that rule must hold at every zoom);
//  - triangles facing away from the ray origin are dropped, though their trace is two-sided;
//  - spheres and ellipsoids count as out of range when |d|^2 + r^2 reaches the squared view
//    range, cylinders when no box corner is in range: every scene lies well inside the range;
//  - a cylinder whose centre and both end faces lie behind the ray origin is not visible;
//  - a mirror never lists itself, so reflected rays here never hit their own mirror;
//  - a triangle is met up to its barycentric tolerance (0.001) beyond its edges, while its screen
//    range bounds the triangle itself: a miss is accepted only where the hit lies outside the
//    exact triangle;
//  - plane mirrors drop an object that a wall plane hides from the eye, though the mirror might
//    show it: a miss is accepted only for an object that such a wall hides.
// A miss of an eye ray is never accepted; its message names the rule that dropped the object.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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
int32_t g_savedRange[MaxObjects][2];

struct Rng {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) * (1.0f / 16777216.0f);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// A random scene around the eye that keeps clear of the rules named above. The scale s sets the
// sizes and distances: s = 1 gives objects of 20 to 150 units up to 1200 units away, s = 1/100
// objects of 0.2 to 1.5 units some 2 to 12 units away, s = 1/30 a room of a few metres.
void BuildScene(Rng& r, float s, float zoom) {
    Clean();
    EngineSettings.checkpyramid = 1;
    EngineSettings.reflection = 1;
    FarDist2 = 1e8f * s * s;
    ViewRange = 1e4f * s;
    SetCameraPos(r.Range(-300, 300) * s, r.Range(-300, 300) * s, r.Range(-300, 300) * s, r.Range(-35, 35),
                 r.Range(0, 360), r.Range(-25, 25));
    SetupViewPyramid(zoom);
    RotateViewTables(EyePitch, EyeHeading, EyeBank);
    // The eye rays start at RayOrigin; the view direction in the sense of the view tests.
    const float O[3] = {RayOrigin[0], RayOrigin[1], RayOrigin[2]};
    const float* v = ViewWorld[0];
    const int n = 25 + int(r.Next() * 35);
    for (int k = 0; k < n; ++k) {
        const float kind = r.Next();
        // Most objects around the view axis in front of the camera, the rest anywhere around it.
        float x, y, z;
        if (r.Next() < 0.6f) {
            const float t = r.Range(150, 1200) * s, spread = t * 0.7f;
            x = EyeX + v[0] * t + r.Range(-spread, spread);
            y = -(EyeY - v[1] * t) + r.Range(-spread, spread);   // object y: the negated ray-frame y
            z = EyeZ + v[2] * t + r.Range(-spread, spread);
        } else {
            x = EyeX + r.Range(-1200, 1200) * s; y = -EyeY + r.Range(-1200, 1200) * s;
            z = EyeZ + r.Range(-1200, 1200) * s;
        }
        if (kind < 0.35f) {
            const float rad = r.Range(20, 150) * s;
            const float dx = x - O[0], dy = -y - O[1], dz = z - O[2];
            if (dx * dx + dy * dy + dz * dz < (rad + 2 * s) * (rad + 2 * s)) continue;   // not around the eye
            const int i = Sphere(x, y, z, rad);
            if (r.Next() < 0.2f) ObjMirror[i] = 128;
        } else if (kind < 0.65f) {
            const int type = 2 + int(r.Next() * 3);
            const int axis = type == 2 ? 1 : type == 3 ? 0 : 2;
            float off = r.Range(50, 800) * s;
            if (r.Next() < 0.5f) off = -off;
            const float cpos = O[axis] + off;
            const float h1 = r.Range(50, 600) * s, h2 = r.Range(50, 600) * s;
            const int u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
            const float c1 = O[u] + r.Range(-800, 800) * s, c2 = O[w] + r.Range(-800, 800) * s;
            // Normal toward the ray origin: y planes by the sign of their offset, x and z planes against it.
            const float nrm = type == 2 ? (off > 0 ? 1.0f : -1.0f) : (off > 0 ? -1.0f : 1.0f);
            const int i = Plane(type, cpos, c1 - h1, c1 + h1, c2 - h2, c2 + h2, nrm);
            if (r.Next() < 0.25f) ObjNoRecvShadow[i] = 1;
            if (r.Next() < 0.2f) ObjMirror[i] = 128;
        } else if (kind < 0.8f) {
            const int type = 5 + int(r.Next() * 3);
            const float rad = r.Range(20, 100) * s, half = r.Range(50, 400) * s;
            const float dy = type == 6 ? O[1] - (-y) : O[1] + (-y);
            // ObjPosY of a cylinder is the negated centre y of the ray frame.
            if ((x - O[0]) * v[0] + dy * v[1] + (z - O[2]) * v[2] <= 0) continue;
            const int i = Sphere(x, -y, z, rad, type);
            ObjBoundRadius[i] = std::sqrt(rad * rad + half * half);
            ObjBoundRadiusSq[i] = ObjBoundRadius[i] * ObjBoundRadius[i];
            ObjBoxMinX[i] = x - (type == 7 ? half : rad); ObjBoxMaxX[i] = x + (type == 7 ? half : rad);
            ObjBoxMinY[i] = y - (type == 6 ? half : rad); ObjBoxMaxY[i] = y + (type == 6 ? half : rad);
            ObjBoxMinZ[i] = z - (type == 5 ? half : rad); ObjBoxMaxZ[i] = z + (type == 5 ? half : rad);
        } else {
            float c[4][3];
            for (int j = 0; j < 3; ++j) {
                c[j][0] = x + r.Range(-120, 120) * s; c[j][1] = y + r.Range(-120, 120) * s;
                c[j][2] = z + r.Range(-120, 120) * s;
            }
            c[3][0] = c[2][0]; c[3][1] = c[2][1]; c[3][2] = c[2][2];
            int i = Polygon(15, c);
            const float d = (ObjPosX[i] - O[0]) * ObjNormX[i] + (O[1] + ObjPosY[i]) * ObjNormY[i] +
                            (ObjPosZ[i] - O[2]) * ObjNormZ[i];
            if (d > 0) {
                for (int a = 0; a < 3; ++a) std::swap(c[1][a], c[2][a]);
                c[3][0] = c[2][0]; c[3][1] = c[2][1]; c[3][2] = c[2][2];
                SetPrimitiveVertices(i, c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1],
                                     c[2][2], c[3][0], c[3][1], c[3][2], 3);
            }
        }
    }
}

// The trace's barycentric tolerance lets a ray meet a triangle a little beyond its edges; the
// screen range bounds the triangle itself. True when the last hit on o lies in that margin.
bool OutsideExactTriangle(int o) {
    if (ObjType[o] != 15) return false;
    const float a = ObjBaryU[o], b = ObjBaryV[o];
    return a < 0 || b < 0 || a + b > 1;
}

bool InList(const int32_t* list, int n, int o) {
    for (int k = 0; k < n; ++k)
        if (list[k] == o) return true;
    return false;
}

// Which preselection rule kept object o away from the eye ray of sample (x, y).
std::string DroppedBy(int o, int x, int y) {
    if (!InList(GlobalObjList, GlobalObjCount, o)) return "the global range list";
    if (!InList(VisibleObjList, VisibleObjCount, o)) {
        for (int b = 0; b < BspOccluderCount; ++b)
            if (BspOccluderList[b] != o && CheckPlaneOcclusion(BspOccluderList[b], o) == 0)
                return "the BSP occlusion pyramid of wall " + std::to_string(BspOccluderList[b]);
        if (CheckBoxInPyramid(o) == 0) return "the view pyramid";
        return "the visibility rules (range, facing)";
    }
    const int* c = g_savedRange[o];
    if (x < c[0] || x > c[1])
        return "the column range " + std::to_string(c[0]) + ".." + std::to_string(c[1]);
    if (y < ObjLineRange[o][0] || y > ObjLineRange[o][1])
        return "the line range " + std::to_string(ObjLineRange[o][0]) + ".." + std::to_string(ObjLineRange[o][1]);
    if (((ObjBandMask[o] >> (x / (W / 16))) & 1) == 0) return "the band mask";
    return "the line lists of the first pass";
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

class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(W, H, W, H);
        BuildMathTables();
        frame_ = new EngineFrame(W, H);
    }
    void TearDown() override {
        delete frame_;
        FreeBuffers();
        Clean();
    }
    EngineFrame* frame_ = nullptr;
};

// The zoom of the view (zoomfaktor / 100).
class Conservative : public Frames, public ::testing::WithParamInterface<float> {
protected:
    void Check(float scale, uint32_t seed, int scenes);
};

// One wide floor 50 units below the eye, the camera pitched and banked: the samples whose eye
// ray meets the floor (over the floor alone, past every list) and those of them that the
// preselected pass lost.
class Horizon : public Frames {
protected:
    void Trace(float zoom, float pitch, float bank, int* hits, int* lost) {
        Clean();
        EngineSettings.checkpyramid = 1;
        SetCameraPos(0, 0, 0, pitch, 0, bank);
        SetupViewPyramid(zoom);
        RotateViewTables(EyePitch, EyeHeading, EyeBank);
        const float* O = RayOrigin;
        const int floor = Plane(2, O[1] + 50, O[0] - 5000, O[0] + 5000, O[2] - 5000, O[2] + 5000, 1.0f);
        frame_->Render(false);
        ObjColumnRange[floor][0] = -1000000;
        ObjColumnRange[floor][1] = 1000000;
        int32_t only[1] = {floor};
        *hits = *lost = 0;
        for (int y = 0; y < H; y += 4)
            for (int x = 0; x < W; x += 4) {
                const size_t rec = size_t(y) * W + x;
                const float* d = ViewDirTable + size_t((x >> 2) + (W >> 2) * (y >> 2)) * 4;
                RayHitState.RayDir[0] = d[0]; RayHitState.RayDir[1] = d[1]; RayHitState.RayDir[2] = d[2];
                RayHitState.TraceList = only;
                RayHitState.TraceCount = 1;
                RayTracePass1(x);
                if (RayHitState.HitObject != floor) continue;
                ++*hits;
                *lost += HitDistGrid[rec * 2] != RayHitState.NearestDist2;
            }
    }
};

}  // namespace

void Conservative::Check(float scale, uint32_t seed, int scenes) {
    Rng rng{seed};
    int32_t all[MaxObjects];
    int samples = 0, hits = 0, mirrorRays = 0, mirrorHits = 0, hidden = 0, wallMisses = 0, toleranceMisses = 0, bspRemoved = 0;
    std::map<std::string, int> misses;
    std::map<std::string, std::string> firstMiss;
    for (int scene = 0; scene < scenes; ++scene) {
        BuildScene(rng, scale, GetParam());
        frame_->Render(false);
        hidden += GlobalObjCount - VisibleObjCount;
        for (int b = 0; b < BspOccluderCount; ++b)
            for (int i = 0; i < ObjCount; ++i)
                bspRemoved += i != BspOccluderList[b] && InList(GlobalObjList, GlobalObjCount, i) &&
                              !InList(VisibleObjList, VisibleObjCount, i) &&
                              CheckPlaneOcclusion(BspOccluderList[b], i) == 0;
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
                RayHitState.TraceList = all;
                RayHitState.TraceCount = ObjCount;
                RayTracePass1(x);
                const int hb = RayHitState.HitObject;
                const float db = RayHitState.NearestDist2;
                ++samples;
                hits += hb >= 0;
                const std::string at = "scale " + std::to_string(scale) + " scene " + std::to_string(scene) +
                                       " sample " + std::to_string(x) + "," + std::to_string(y) + " object " +
                                       std::to_string(hb) + " type " + std::to_string(hb >= 0 ? ObjType[hb] : -1);
                if (HitDistGrid[rec * 2] != db && hb >= 0 && OutsideExactTriangle(hb)) {
                    ++toleranceMisses;
                    continue;
                }
                if (HitDistGrid[rec * 2] != db) {
                    // Gather every miss by the rule that caused it, so that one run names them all.
                    const std::string rule = hb >= 0 ? DroppedBy(hb, x, y) : std::string("a hit beyond the nearest");
                    const std::string key = rule.substr(0, rule.find_first_of("0123456789"));
                    if (misses[key]++ == 0) firstMiss[key] = at + ", dropped by " + rule;
                    continue;
                }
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
    for (const auto& m : misses)
        ADD_FAILURE() << m.second << " eye-ray misses by " << m.first << " at zoom " << GetParam()
                      << "; the first: " << firstMiss[m.first];
    // The scenes exercise what they claim to: many hits, reflected rays that find objects, and
    // objects that the culling actually removed.
    EXPECT_GT(hits, samples / 4) << scale;
    EXPECT_GT(mirrorHits, 50) << scale;
    EXPECT_GT(mirrorRays, mirrorHits) << scale;
    EXPECT_GT(hidden, 400) << scale;
    EXPECT_LT(wallMisses, mirrorHits / 20 + 1) << scale;
    EXPECT_LT(toleranceMisses, hits / 1000 + 1) << scale;
    EXPECT_GT(bspRemoved, 20) << scale;
}

TEST_P(Conservative, PreselectedHitsEqualBruteForceInHundredsOfUnits) { Check(1.0f, SEED, 150); }

// Metre-scale scenes with the camera close: objects of 0.2 to 5 units, 2 to 50 units away.
TEST_P(Conservative, PreselectedHitsEqualBruteForceInMetres) {
    Check(1.0f / 30.0f, SEED + 1, 100);
    Check(1.0f / 100.0f, SEED + 2, 100);
}

// The widest view the settings accept, the launcher's, a narrower one and the narrowest.
INSTANTIATE_TEST_SUITE_P(Zooms, Conservative, ::testing::Values(0.5f, 1.0f, 1.5f, 4.0f),
                         [](const ::testing::TestParamInfo<float>& i) {
                             return "zoom" + std::to_string(int(i.param * 100.0f));
                         });

namespace {

// Turning the view away from a floor until its horizon leaves the frame: while any eye ray still
// meets the floor, the pass finds it. The floor's normal, as the camera sees it, has the share c
// along the view and the rest across it toward the frame's bottom edge, its corner or its side
// edge; the steepest c at which some ray still meets the floor, and a little less, at every zoom
// the settings accept (zoomfaktor 50 to 400).
TEST_F(Horizon, TheLastEyeRaysThatMeetAFloorFindItAtEveryZoom) {
    struct Across {
        const char* toward;
        float x, y;   // the unit direction across the view, in the frame's x and y
    };
    const Across across[] = {{"the bottom edge", 0, 1}, {"a corner", 0.8f, 0.6f}, {"a side edge", 1, 0}};
    for (int zoomfaktor = 50; zoomfaktor <= 400; zoomfaktor += 25) {
        const float zoom = float(zoomfaktor) * 0.01f;
        for (const Across& a : across) {
            int turns = 0;
            for (float sp : {1.0f, -1.0f})
                for (float sb : {1.0f, -1.0f}) {
                    // The camera's pitch and bank (about the world's z after the pitch) for c.
                    auto trace = [&](float c, int* hits, int* lost) {
                        const float r = std::sqrt(1.0f - c * c), nx = a.x * r, ny = a.y * r;
                        const float pitch = sp * std::atan2(c, ny) * 57.29578f, bank = sb * std::asin(nx) * 57.29578f;
                        Trace(zoom, pitch, bank, hits, lost);
                    };
                    int hits = 0, lost = 0;
                    trace(0.999f, &hits, &lost);
                    if (hits > 0) continue;   // these signs turn the view toward the floor
                    ++turns;
                    trace(0.0f, &hits, &lost);
                    ASSERT_GT(hits, 0) << zoomfaktor << " " << a.toward;
                    float in = 0, out = 0.999f;
                    while (out - in > 0.0005f) {
                        const float mid = 0.5f * (in + out);
                        trace(mid, &hits, &lost);
                        (hits > 0 ? in : out) = mid;
                    }
                    for (float back : {0.0f, 0.005f, 0.02f, 0.1f}) {
                        trace(in - back, &hits, &lost);
                        ASSERT_GT(hits, 0) << zoomfaktor << " " << a.toward << " " << in - back;
                        EXPECT_EQ(lost, 0) << "zoomfaktor " << zoomfaktor << ", the normal across toward " << a.toward
                                           << ", its share along the view " << in - back << ": the pass lost " << lost
                                           << " of the " << hits << " eye rays that meet the floor";
                    }
                }
            EXPECT_GE(turns, 1) << zoomfaktor << " " << a.toward;
        }
    }
}

}  // namespace
