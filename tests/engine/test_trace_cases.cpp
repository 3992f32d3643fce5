// Trace functions: hand-computed hits per object type, nearest of two, holes, boolean cuts and
// the one-sided planes of reflected rays. Rays are given in the ray frame: a ray from O with
// direction D reaches (Ox - t Dx, Oy + t Dy, Oz - t Dz).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "render_test_util.h"

using namespace rendertest;

namespace {

struct TraceCase {
    std::string name;
    std::function<void()> build;  // object 0 is the one under test
    float O[3], D[3];
    bool hit;
    float dist2;
};

class Trace : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
};

const float kTri[4][3] = {{-1, -1, 5}, {1, -1, 5}, {-1, 1, 5}, {-1, 1, 5}};
const float kQuad[4][3] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};

}  // namespace

TEST_F(Trace, HitDistancePerType) {
    const std::vector<TraceCase> cases = {
        {"sphere ahead", [] { Sphere(0, 0, 10, 2); }, {0, 0, 0}, {0, 0, -1}, true, 64},
        {"sphere far root", [] { ObjFactor[Sphere(0, 0, 10, 2)] = -1; }, {0, 0, 0}, {0, 0, -1}, true, 144},
        {"sphere behind", [] { Sphere(0, 0, -10, 2); }, {0, 0, 0}, {0, 0, -1}, false, 0},
        {"inside, near root behind", [] { Sphere(0, 0, 0, 2); }, {0, 0, 0}, {0, 0, -1}, false, 0},
        {"inside, inverted sphere", [] { ObjFactor[Sphere(0, 0, 0, 2)] = -1; }, {0, 0, 0}, {0, 0, -1}, true, 4},
        // Object y 3 is ray-frame y -3: a ray toward -y meets it at t = 2.
        {"sphere y sense", [] { Sphere(0, 3, 0, 1); }, {0, 0, 0}, {0, -1, 0}, true, 4},
        {"sphere y sense, other way", [] { Sphere(0, 3, 0, 1); }, {0, 0, 0}, {0, 1, 0}, false, 0},
        {"plane y", [] { Plane(2, -5, -1, 1, -1, 1, 1); }, {0, 0, 0}, {0, -1, 0}, true, 25},
        {"plane y away", [] { Plane(2, -5, -1, 1, -1, 1, 1); }, {0, 0, 0}, {0, 1, 0}, false, 0},
        {"plane y outside box", [] { Plane(2, -5, 1, 2, -1, 1, 1); }, {0, 0, 0}, {0, -1, 0}, false, 0},
        {"plane y on box edge", [] { Plane(2, -5, 0, 2, -1, 1, 1); }, {0, 0, 0}, {0, -1, 0}, true, 25},
        {"plane x", [] { Plane(3, 4, -1, 1, -1, 1, -1); }, {0, 0, 0}, {-1, 0, 0}, true, 16},
        {"plane x from behind (two-sided)", [] { Plane(3, 4, -1, 1, -1, 1, 1); }, {0, 0, 0}, {-1, 0, 0}, true, 16},
        {"plane z", [] { Plane(4, 6, -1, 1, -1, 1, -1); }, {0, 0, 0}, {0, 0, -1}, true, 36},
        {"plane z oblique", [] { Plane(4, 6, -10, 10, -10, 10, -1); }, {0, 0, 0}, {-3, 0, -4}, true, 56.25f},
        {"elliptic disc inside", [] {
             int i = Plane(14, 6, -2, 2, -2, 2, -1);
             ObjCoefA[i] = ObjCoefB[i] = ObjCoefC[i] = 1;
             ObjPosX[i] = ObjPosY[i] = 0;
         }, {-0.5f, 0, 0}, {0, 0, -1}, true, 36},
        {"elliptic disc outside", [] {
             int i = Plane(14, 6, -2, 2, -2, 2, -1);
             ObjCoefA[i] = ObjCoefB[i] = ObjCoefC[i] = 1;
             ObjPosX[i] = ObjPosY[i] = 0;
         }, {-1.5f, 0, 0}, {0, 0, -1}, false, 0},
        {"elliptic hole outside", [] {
             int i = Plane(14, 6, -2, 2, -2, 2, -1);
             ObjCoefA[i] = ObjCoefB[i] = ObjCoefC[i] = 1;
             ObjPosX[i] = ObjPosY[i] = 0;
             ObjFactor[i] = 0;
         }, {-1.5f, 0, 0}, {0, 0, -1}, true, 36},
        {"cylinder z side", [] {
             int i = Sphere(0, 0, 0, 1, 5);
             ObjBoxMinZ[i] = -5; ObjBoxMaxZ[i] = 5;
         }, {-10, 0, 0}, {-1, 0, 0}, true, 81},
        {"cylinder z beyond its end", [] {
             int i = Sphere(0, 0, 0, 1, 5);
             ObjBoxMinZ[i] = -5; ObjBoxMaxZ[i] = 5;
         }, {-10, 0, 6}, {-1, 0, 0}, false, 0},
        {"cylinder y", [] {
             int i = Sphere(0, 0, 10, 2, 6);
             ObjBoxMinY[i] = -5; ObjBoxMaxY[i] = 5;
         }, {0, 0, 0}, {0, 0, -1}, true, 64},
        {"cylinder x", [] {
             int i = Sphere(0, 0, 10, 2, 7);
             ObjBoxMinX[i] = -5; ObjBoxMaxX[i] = 5;
         }, {0, 0, 0}, {0, 0, -1}, true, 64},
        {"ellipsoid", [] {
             int i = Sphere(0, 0, 10, 1, 10);
             ObjInvRadZ[i] = 0.25f;
         }, {0, 0, 0}, {0, 0, -1}, true, 64},
        {"clipped ellipsoid, near hit cut by its box", [] {
             int i = Sphere(0, 0, 10, 1, 11);
             ObjInvRadZ[i] = 0.25f;
             ObjBoxMinZ[i] = 9; ObjBoxMaxZ[i] = 12;
         }, {0, 0, 0}, {0, 0, -1}, false, 0},
        {"triangle front", [] { Polygon(15, kTri); }, {0, 0, 0}, {0, 0, -1}, true, 25},
        {"triangle back face", [] { Polygon(15, kTri); }, {0, 0, 10}, {0, 0, 1}, true, 25},
        {"triangle outside its edge", [] { Polygon(15, kTri); }, {0.2f, 0, 0}, {0, 0, -1}, false, 0},
        {"triangle on its edge", [] { Polygon(15, kTri); }, {0, 0, 0}, {0, 0, -1}, true, 25},
        {"four-point polygon front", [] { Polygon(16, kQuad); }, {0, 0, 0}, {0, 0, -1}, true, 25},
        {"four-point polygon back", [] { Polygon(16, kQuad); }, {0, 0, 10}, {0, 0, 1}, false, 0},
        {"quad first half", [] { Polygon(17, kQuad); }, {0.5f, 0.5f, 0}, {0, 0, -1}, true, 25},
        {"quad second half", [] { Polygon(17, kQuad); }, {-0.5f, -0.5f, 0}, {0, 0, -1}, true, 25},
        {"quad outside", [] { Polygon(17, kQuad); }, {-1.5f, 0, 0}, {0, 0, -1}, false, 0},
    };
    for (const TraceCase& c : cases) {
        Clean();
        c.build();
        const int hit = TraceEye(c.O, c.D, {0});
        EXPECT_EQ(hit, c.hit ? 0 : -1) << c.name;
        if (c.hit) {
            EXPECT_NEAR(RayHitState.NearestDist2, c.dist2, 1e-3f * (1 + c.dist2)) << c.name;
        } else {
            EXPECT_EQ(RayHitState.NearestDist2, FarDist2) << c.name;
        }
        // The reflected-ray trace computes the same terms from its own origin.
        if (ObjType[0] != 2 && ObjType[0] != 3 && ObjType[0] != 4 && ObjType[0] != 16) {
            const int m = NewObject(0);
            const int mh = TraceMirror(m, c.O, c.D, {0});
            EXPECT_EQ(mh, c.hit ? 0 : -1) << c.name << " (reflected)";
            if (c.hit) {
                EXPECT_NEAR(RayHitState.NearestDist2, c.dist2, 1e-3f * (1 + c.dist2)) << c.name;
            }
        }
    }
}

TEST_F(Trace, HitPointsBarycentricsAndQuadHalves) {
    const float O[3] = {0.5f, 0.5f, 0}, D[3] = {0, 0, -1};
    Polygon(17, kQuad);
    ASSERT_EQ(TraceEye(O, D, {0}), 0);
    EXPECT_NEAR(ObjHitX[0], 0.5f, 1e-5);
    EXPECT_NEAR(ObjHitY[0], 0.5f, 1e-5);
    EXPECT_NEAR(ObjHitZ[0], 5.0f, 1e-5);
    EXPECT_EQ(ObjQuadHalf[0], 0);
    EXPECT_NEAR(ObjBaryU[0], 0.5f, 1e-5);
    EXPECT_NEAR(ObjBaryV[0], 0.25f, 1e-5);
    const float O2[3] = {-0.5f, -0.5f, 0};
    ASSERT_EQ(TraceEye(O2, D, {0}), 0);
    EXPECT_EQ(ObjQuadHalf[0], 1);
    EXPECT_NEAR(ObjBaryU[0], 0.25f, 1e-5);
    EXPECT_NEAR(ObjBaryV[0], 0.5f, 1e-5);

    Clean();
    Polygon(15, kTri);
    ASSERT_EQ(TraceEye(O, D, {0}), 0);
    // Hit (0.5, 0.5) in the ray frame is (0.5, -0.5) in the triangle's own y sense.
    EXPECT_NEAR(ObjBaryU[0], 0.75f, 1e-5);
    EXPECT_NEAR(ObjBaryV[0], 0.25f, 1e-5);

    Clean();
    Sphere(0, 0, 10, 2);
    const float O3[3] = {0, 0, 0};
    ASSERT_EQ(TraceEye(O3, D, {0}), 0);
    EXPECT_NEAR(ObjHitT[0], 8.0f, 1e-5);
    EXPECT_NEAR(ObjHitZ[0], 8.0f, 1e-5);
}

// Faces of a mesh that lie in an axis plane (the sides of a box that does not turn), placed as
// the mesh rotation places them, far from the origin and seen at a slant: every ray aimed at a
// point inside the face finds it (the hit point lies on the plane only up to rounding).
TEST_F(Trace, AxisAlignedMeshFacesHaveNoHoles) {
    struct Face {
        const char* name;
        float corners[4][3];   // object coordinates
        int axis;              // the axis the face is flat on
    };
    const Face faces[] = {
        {"facing z", {{-1090, 980, 920}, {-1090, 900, 920}, {1090, 900, 920}, {1090, 980, 920}}, 2},
        {"facing y", {{-1090, 900, 920}, {-1090, 900, 1080}, {1090, 900, 1080}, {1090, 900, 920}}, 1},
        {"facing x", {{-1080, 900, -920}, {-1080, 900, 920}, {-1080, 980, 920}, {-1080, 980, -920}}, 0},
    };
    // Eyes in the ray frame, below the faces and in front of them.
    const float eyes[3][3] = {{3.0f, -430.0f, -880.0f}, {-700.5f, -520.0f, 300.25f}, {650.75f, -300.0f, -1500.0f}};
    for (const Face& f : faces) {
        Clean();
        Polygon(17, f.corners);
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = hi[a] = f.corners[0][a];
            for (const auto& c : f.corners) { lo[a] = std::min(lo[a], c[a]); hi[a] = std::max(hi[a], c[a]); }
        }
        int missed = 0, aimed = 0;
        for (const float* O : eyes)
            for (int i = 1; i < 60; ++i)
                for (int j = 1; j < 12; ++j) {
                    // A point inside the face, off its edges.
                    float T[3];
                    int k = 0;
                    for (int a = 0; a < 3; ++a) {
                        if (a == f.axis) { T[a] = lo[a]; continue; }
                        const float s = k++ == 0 ? i / 60.0f : j / 12.0f;
                        T[a] = lo[a] + (hi[a] - lo[a]) * s;
                    }
                    T[1] = -T[1];   // into the ray frame
                    const float D[3] = {-(T[0] - O[0]), T[1] - O[1], -(T[2] - O[2])};
                    ++aimed;
                    missed += TraceEye(O, D, {0}) != 0;
                }
        EXPECT_EQ(missed, 0) << f.name << ": " << missed << " of " << aimed << " rays went through the face";
    }
}

TEST_F(Trace, NearestOfTwoAndListOrder) {
    struct Case { const char* name; float z0, z1; int want; };
    const Case cases[] = {
        {"nearer first", 10, 20, 0},
        {"nearer second", 20, 10, 1},
        {"equal: the earlier in the list stays", 10, 10, 0},
    };
    const float O[3] = {0, 0, 0}, D[3] = {0, 0, -1};
    for (const Case& c : cases) {
        Clean();
        Sphere(0, 0, c.z0, 2);
        Sphere(0, 0, c.z1, 2);
        EXPECT_EQ(TraceEye(O, D, {0, 1}), c.want) << c.name;
        EXPECT_EQ(RayHitState.HitListPos, c.want) << c.name;
    }
    Clean();
    EXPECT_EQ(TraceEye(O, D, {}), -1) << "empty list";
    EXPECT_EQ(RayHitState.HitListPos, -1);
    EXPECT_EQ(RayHitState.NearestDist2, FarDist2);
    // A hit beyond the fog limit counts as none.
    Sphere(0, 0, 200, 2);
    FarDist2 = 100.0f * 100.0f;
    EXPECT_EQ(TraceEye(O, D, {0}), -1);
}

TEST_F(Trace, ColumnRangeSkipsObjects) {
    const float O[3] = {0, 0, 0}, D[3] = {0, 0, -1};
    Sphere(0, 0, 10, 2);
    PrepareEye(O);
    ObjColumnRange[0][0] = 10;
    ObjColumnRange[0][1] = 20;
    SetRay(O, D);
    const int32_t list[1] = {0};
    RayHitState.TraceList = list;
    RayHitState.TraceCount = 1;
    const int cols[] = {9, 10, 20, 21};
    const int want[] = {-1, 0, 0, -1};
    for (int k = 0; k < 4; ++k) {
        RayTracePass1(cols[k]);
        EXPECT_EQ(RayHitState.HitObject, want[k]) << cols[k];
    }
}

TEST_F(Trace, HolesLetTheRayThrough) {
    static uint16_t hole[4] = {0, 0, 0, 0};
    static uint16_t solid[4] = {1, 1, 1, 1};
    struct Case { const char* name; uint16_t* texels; uint8_t seeThrough; int want; };
    const Case cases[] = {
        {"hole", hole, 1, 1},
        {"solid texel", solid, 1, 0},
        {"not see-through", hole, 0, 0},
    };
    const float O[3] = {0, 0, 0}, D[3] = {0, 0, -1};
    for (const Case& c : cases) {
        Clean();
        const int front = Plane(4, 6, -1, 1, -1, 1, -1);
        Plane(4, 30, -1, 1, -1, 1, -1);
        ObjSeeThrough[front] = c.seeThrough;
        ObjTexture[front] = 3;
        TexPixels[3] = c.texels;
        TexWidthShift[3] = 1;
        TexWidthMask[3] = 1;
        TexHeightMask[3] = 1;
        EXPECT_EQ(TraceEye(O, D, {0, 1}), c.want) << c.name;
    }
}

TEST_F(Trace, BooleanCutsLetTheRayFindTheSurfaceBehind) {
    struct Case { const char* name; int bodyKind, cutterKind; int want; };
    // Object 0: a sphere of radius 2 at z 10; object 1: a sphere of radius 1 at z 8 whose inside
    // holds the front of object 0; object 2: a wall at z 30.
    const Case cases[] = {
        {"body cut by the cutter; cutter wall outside the body", 2, 1, 2},
        {"ordinary objects", 0, 0, 1},
        {"intersection kind without partners stays", 0, 3, 1},
        {"unknown kind cuts everywhere", 0, 4, 0},
    };
    const float O[3] = {0, 0, 0}, D[3] = {0, 0, -1};
    for (const Case& c : cases) {
        Clean();
        Sphere(0, 0, 10, 2);
        Sphere(0, 0, 8, 1);
        Plane(4, 30, -5, 5, -5, 5, -1);
        ObjBoolKind[0] = c.bodyKind;
        ObjBoolKind[1] = c.cutterKind;
        AllInGlobalList();
        SetupExcludeTable();
        EXPECT_EQ(TraceEye(O, D, {0, 1, 2}), c.want) << c.name;
    }
}

TEST_F(Trace, ReflectedRaysSeePlanesFromTheirFrontOnly) {
    struct Case { const char* name; int type; float normal; int want; };
    const Case cases[] = {
        {"z plane facing the ray", 4, -1, 0},
        {"z plane facing away", 4, 1, -1},
        {"rounded z plane stays two-sided", 14, 1, 0},
    };
    const float S[3] = {0, 0, 0}, D[3] = {0, 0, -1};
    for (const Case& c : cases) {
        Clean();
        const int p = Plane(c.type, 6, -1, 1, -1, 1, c.normal);
        ObjCoefA[p] = ObjCoefB[p] = ObjCoefC[p] = 1;
        ObjPosX[p] = ObjPosY[p] = 0;
        const int m = NewObject(0);
        EXPECT_EQ(TraceMirror(m, S, D, {p}), c.want) << c.name;
        // Eye rays see axis planes from both sides.
        EXPECT_EQ(TraceEye(S, D, {p}), 0) << c.name;
    }
    // A four-point polygon seen by a reflected ray needs the origin on its front.
    Clean();
    const int poly = Polygon(16, kQuad);
    const int m = NewObject(0);
    EXPECT_EQ(TraceMirror(m, S, D, {poly}), poly);
    const float S2[3] = {0, 0, 10}, D2[3] = {0, 0, 1};
    EXPECT_EQ(TraceMirror(m, S2, D2, {poly}), -1);
    // The reflected ray searches only the rest of the view range.
    Clean();
    Sphere(0, 0, 10, 2);
    const int m2 = NewObject(0);
    ViewRange = 20;
    MirrorObjList[m2][0] = 0;
    MirrorObjCount[m2] = 1;
    RayHitState.HitObject = m2;
    RayHitState.PrimaryDist2 = 13 * 13;
    for (int a = 0; a < 3; ++a) RayHitState.SecondaryOrigin[a] = S[a], RayHitState.RayDir[a] = D[a];
    RayTraceMirrPass1();
    EXPECT_EQ(RayHitState.MirrorHitObject, -1);
    EXPECT_FLOAT_EQ(RayHitState.NearestDist2, 49.0f);
}

// Reflected rays of the first pass skip runs of faces whose joint box they miss. Over rays aimed
// at the faces' corners and edges (a few float steps around them, where rounding decides the
// hit), along the axes and parallel to the box sides, the chunk test never rejects a face the
// exact test accepts, and the trace with chunks finds the same object at the same distance as
// the trace without.
TEST_F(Trace, FaceChunksNeverHideAHit) {
    // A bent strip of quads and triangles far from the origin, a sphere in the middle of the list.
    struct Target { float p[3]; int32_t face; };  // p in the ray frame
    std::vector<int32_t> list;
    std::vector<Target> targets;
    int32_t ball = -1;
    for (int k = 0; k < 11; ++k) {
        if (k == 5) {
            ball = Sphere(1000, 300, -700, 40);
            list.push_back(ball);
            targets.push_back({{1000, -300, -700}, -1});
            continue;
        }
        const float x0 = 800 + 37.25f * k, x1 = x0 + 37.25f;
        const float z0 = -900 + 11.5f * k, z1 = z0 + 11.5f;
        const float q[4][3] = {{x0, 400, z0}, {x1, 400, z1}, {x1, 470.5f, z1 + 3}, {x0, 470.5f, z0 + 3}};
        const int32_t f = Polygon(k % 3 == 2 ? 15 : 17, q);
        list.push_back(f);
        // Corners and edge middles, and the corners' edges carried on to the face's box (which
        // holds the corners with some room): there the box decides the hit.
        const float lo[3] = {ObjBoxMinX[f], ObjBoxMinY[f], ObjBoxMinZ[f]};
        const float hi[3] = {ObjBoxMaxX[f], ObjBoxMaxY[f], ObjBoxMaxZ[f]};
        const int corners = k % 3 == 2 ? 3 : 4;
        std::vector<std::array<float, 3>> aims;
        for (int c = 0; c < corners; ++c) {
            const float* a = q[c];
            for (int side : {1, corners - 1}) {
                const float* b = q[(c + side) % corners];
                aims.push_back({(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f});
                const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
                int ax = 0;
                for (int j = 1; j < 3; ++j)
                    if (std::fabs(d[j]) > std::fabs(d[ax])) ax = j;
                const float l = ((d[ax] > 0 ? hi[ax] : lo[ax]) - a[ax]) / d[ax];
                aims.push_back({a[0] + l * d[0], a[1] + l * d[1], a[2] + l * d[2]});
                const float out = l + 0.05f;  // past the box: a miss
                aims.push_back({a[0] + out * d[0], a[1] + out * d[1], a[2] + out * d[2]});
            }
            aims.push_back({a[0], a[1], a[2]});
        }
        for (const auto& p : aims)
            for (int dx = -3; dx <= 3; ++dx)
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dz = -3; dz <= 3; ++dz) {
                        Target t{{p[0], -p[1], p[2]}, f};
                        const int steps[3] = {dx, dy, dz};
                        for (int ax = 0; ax < 3; ++ax)
                            for (int n = 0; n < std::abs(steps[ax]); ++n)
                                t.p[ax] = std::nextafter(t.p[ax], steps[ax] > 0 ? 1e9f : -1e9f);
                        targets.push_back(t);
                    }
    }
    const int m = NewObject(0);
    const float origins[][3] = {{0, 0, 0}, {1000.5f, -435.25f, 0}, {2500, -900, -600}, {600, 200, -1400}};
    int hits = 0, rejected = 0;
    for (const float* S : origins) {
        std::vector<Target> rays;
        for (const Target& T : targets)
            rays.push_back({{-(T.p[0] - S[0]), T.p[1] - S[1], -(T.p[2] - S[2])}, T.face});
        // Along an axis and parallel to a box side: the slab test's zero-component path.
        for (const Target& r : {Target{{0, 0, 1}, list[0]}, Target{{0, 0, -1}, list[1]}, Target{{0, -0.3f, 1}, list[2]}})
            rays.push_back(r);
        for (const Target& r : rays) {
            const int32_t f = r.face;
            SetMirrorChunks(false);
            if (f < 0) {
                // Right after a run of faces the ray passes by.
                EXPECT_EQ(TraceMirror(m, S, r.p, list), ball);
                SetMirrorChunks(true);
                EXPECT_EQ(TraceMirror(m, S, r.p, list), ball);
                SetMirrorChunks(false);
                continue;
            }
            const bool exactHit = TraceMirror(m, S, r.p, {f}) == f;
            RaySegment seg;
            ASSERT_TRUE(seg.Set(S, RayHitState.RayDir));
            seg.SetReach(ViewRange * ViewRange);
            const float box[6] = {ObjBoxMinX[f], ObjBoxMaxX[f], ObjBoxMinY[f],
                                  ObjBoxMaxY[f], ObjBoxMinZ[f], ObjBoxMaxZ[f]};
            const bool may = seg.MayReachBox(box);
            hits += exactHit;
            rejected += !may;
            if (exactHit) {
                EXPECT_TRUE(may) << "face " << f << " from " << S[0] << "," << S[1] << "," << S[2];
            }
            const int plain = TraceMirror(m, S, r.p, list);
            const float plainDist2 = RayHitState.NearestDist2;
            SetMirrorChunks(true);
            const int chunked = TraceMirror(m, S, r.p, list);
            SetMirrorChunks(false);
            EXPECT_EQ(chunked, plain);
            EXPECT_EQ(std::memcmp(&RayHitState.NearestDist2, &plainDist2, sizeof plainDist2), 0);
        }
    }
    // The table holds both outcomes.
    EXPECT_GT(hits, 10000);
    EXPECT_GT(rejected, 10000);
}

// Reflected rays of the first pass test the reach boxes of four list positions at a time before
// the exact tests. Per object type (spheres near and far, of both roots, axis planes and discs,
// cylinders, polygons, a clipped ellipsoid), over rays aimed at the silhouettes, box edges and
// corners (a few float steps around them, where rounding decides the hit) from near and far
// origins, the filter never clears the bit of an object the exact test accepts, and the trace
// with the filter finds the same object at the same distance as the trace without, over a list
// whose length is no multiple of four.
TEST_F(Trace, ReachFilterNeverHidesAHit) {
    struct Shape { int32_t o; double c[3]; double r; };  // c in the ray frame; r > 0: sphere
    std::vector<Shape> shapes;
    auto box = [](int32_t o) { return Shape{o, {0, 0, 0}, 0}; };
    const int32_t s1 = Sphere(1000, 300, -700, 40);
    shapes.push_back({s1, {1000, -300, -700}, 40});
    const int32_t s2 = Sphere(-2500, -1200, 3100, 3.5f);
    ObjFactor[s2] = -1;
    shapes.push_back({s2, {-2500, 1200, 3100}, 3.5});
    const int32_t s3 = Sphere(1200.25f, 350.5f, -650.75f, 0.75f);
    shapes.push_back({s3, {1200.25, -350.5, -650.75}, 0.75});
    shapes.push_back(box(Plane(2, -450.5f, 800, 1300, -900, -500, 1)));
    const int32_t disc = Plane(12, 520, 700, 1100, -800, -400, -1);
    ObjCoefA[disc] = ObjCoefC[disc] = 1.0f / 40000; ObjCoefB[disc] = 1;
    shapes.push_back(box(disc));
    shapes.push_back(box(Plane(3, 1333.5f, -600, 200, -1000, -300, -1)));
    const int32_t ring = Plane(13, 640, -500, 100, -900, -200, 1);
    ObjCoefA[ring] = 1; ObjCoefB[ring] = ObjCoefC[ring] = 1.0f / 90000; ObjFactor[ring] = 0;
    shapes.push_back(box(ring));
    shapes.push_back(box(Plane(4, -1200.25f, 700, 1500, -500, 100, 1)));
    shapes.push_back(box(Plane(14, 900, 500, 1100, -400, 200, -1)));
    for (int type : {5, 6, 7}) {
        const int32_t c = Sphere(1100, 250, -800, 30, type);
        if (type == 5) { ObjBoxMinZ[c] = -900; ObjBoxMaxZ[c] = -700; }
        if (type == 6) { ObjBoxMinY[c] = 150; ObjBoxMaxY[c] = 420; }
        if (type == 7) { ObjBoxMinX[c] = 1000; ObjBoxMaxX[c] = 1250; }
        shapes.push_back(box(c));
    }
    const float q[4][3] = {{900, 400, -900}, {960.5f, 400, -880}, {960.5f, 470.5f, -877}, {900, 470.5f, -897}};
    shapes.push_back(box(Polygon(17, q)));
    shapes.push_back(box(Polygon(15, q)));
    const int32_t ell = Sphere(1050, 200, -760, 35, 11);
    ObjInvRadZ[ell] = 0.5f;
    ObjBoxMinZ[ell] = -770;
    shapes.push_back(box(ell));
    std::vector<int32_t> list;
    for (const Shape& sh : shapes) list.push_back(sh.o);
    constexpr int kShapes = 15;
    ASSERT_EQ(int(list.size()), kShapes);
    const int m = NewObject(0);
    SetMirrorChunks(true);  // the sphere boxes take their bound from the view range
    ReachBlock blocks[(kShapes + 3) / 4];
    for (int k = 0; k < (kShapes + 3) / 4 * 4; ++k) SetReachLane(blocks[k >> 2], k & 3, k < kShapes ? list[k] : -1);
    // Rays as origin and aim, both in the ray frame.
    struct Ray { std::array<double, 3> S, T; };
    std::vector<Ray> rays;
    const std::array<double, 3> origins[] = {{0, 0, 0}, {1000.5, -435.25, 0}, {2500, -900, -600}, {-3000, 2500, 4000}};
    for (const auto& S : origins) {
        for (const Shape& sh : shapes) {
            if (sh.r > 0) {
                // Points of the silhouette seen from S, and just inside and outside it.
                const double w[3] = {S[0] - sh.c[0], S[1] - sh.c[1], S[2] - sh.c[2]};
                const double L = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
                const double n[3] = {w[0] / L, w[1] / L, w[2] / L};
                double u[3] = {-n[1], n[0], 0};
                if (std::fabs(n[2]) > 0.9) { u[0] = 0; u[1] = -n[2]; u[2] = n[1]; }
                const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                for (double& x : u) x /= ul;
                const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
                const double k = sh.r * sh.r / L, h = sh.r * std::sqrt(1 - (sh.r / L) * (sh.r / L));
                for (int a = 0; a < 12; ++a) {
                    const double ca = std::cos(a * 0.5235987756), sa = std::sin(a * 0.5235987756);
                    for (double scale : {1.0 - 1e-6, 1.0 - 1e-7, 1.0, 1.0 + 1e-7, 1.0 + 1e-6})
                        rays.push_back({S, {sh.c[0] + k * n[0] + scale * h * (ca * u[0] + sa * v[0]),
                                            sh.c[1] + k * n[1] + scale * h * (ca * u[1] + sa * v[1]),
                                            sh.c[2] + k * n[2] + scale * h * (ca * u[2] + sa * v[2])}});
                }
                rays.push_back({S, {sh.c[0], sh.c[1], sh.c[2]}});
            } else {
                // Corners and edge middles of the reach box (ray frame: y negated).
                float b[6];
                ASSERT_TRUE(ObjectReachBox(sh.o, b)) << sh.o;
                for (int c = 0; c < 27; ++c) {
                    const int i = c % 3, j = c / 3 % 3, l = c / 9;
                    auto at = [&](int a, int s) {
                        return s == 0 ? b[2 * a] : s == 2 ? b[2 * a + 1] : 0.5f * (b[2 * a] + b[2 * a + 1]);
                    };
                    rays.push_back({S, {at(0, i), -at(1, j), at(2, l)}});
                    // Just off the corners: rays that pass the box closely.
                    auto out = [&](int a, int s) { return at(a, s) + 0.01 * (at(a, s) - at(a, 1)); };
                    if (i != 1 && j != 1 && l != 1) rays.push_back({S, {out(0, i), -out(1, j), out(2, l)}});
                }
            }
        }
    }
    // Rays grazing each sphere where it touches its box, from near and far, along the sides.
    for (const Shape& sh : shapes) {
        if (!(sh.r > 0)) continue;
        for (int a = 0; a < 3; ++a)
            for (int side : {-1, 1})
                for (double scale : {1.0 - 1e-6, 1.0 - 1e-7, 1.0, 1.0 + 1e-7, 1.0 + 1e-6}) {
                    std::array<double, 3> T = {sh.c[0], sh.c[1], sh.c[2]};
                    T[a] += side * sh.r * scale;
                    const int b = (a + 1) % 3, c = (a + 2) % 3;
                    for (double L : {150.0, 4000.0})
                        for (int k = 0; k < 4; ++k) {
                            std::array<double, 3> S = T;
                            S[b] += L * (k == 0 ? 1 : k == 1 ? -1 : 0.6);
                            S[c] += L * (k < 2 ? 0.25 : k == 2 ? 0.8 : -0.8);
                            rays.push_back({S, T});
                        }
                }
    }
    int hits = 0, cleared = 0;
    for (const Ray& ray : rays) {
        const float S[3] = {float(ray.S[0]), float(ray.S[1]), float(ray.S[2])};
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    float t[3] = {float(ray.T[0]), float(ray.T[1]), float(ray.T[2])};
                    const int steps[3] = {dx, dy, dz};
                    for (int ax = 0; ax < 3; ++ax)
                        if (steps[ax] != 0) t[ax] = std::nextafter(t[ax], steps[ax] > 0 ? 1e9f : -1e9f);
                    const float D[3] = {-(t[0] - S[0]), t[1] - S[1], -(t[2] - S[2])};
                    SetMirrorChunks(false);
                    const int plain = TraceMirror(m, S, D, list);
                    const float plainDist2 = RayHitState.NearestDist2;
                    SetMirrorChunks(true);
                    const int filtered = TraceMirror(m, S, D, list);
                    EXPECT_EQ(filtered, plain);
                    EXPECT_EQ(std::memcmp(&RayHitState.NearestDist2, &plainDist2, sizeof plainDist2), 0);
                    RaySegment seg;
                    ASSERT_TRUE(seg.Set(S, RayHitState.RayDir));
                    // A zero direction component (aims level with the origin) leaves the ray
                    // to the exact tests alone.
                    if (!seg.floatOk || !seg.unitDir) continue;
                    seg.SetReach(ViewRange * ViewRange);
                    unsigned bits[(kShapes + 3) / 4];
                    for (int k = 0; k < (kShapes + 3) / 4; ++k) bits[k] = ReachBlockMask(seg, blocks[k]);
                    // Lanes without a box never reject.
                    EXPECT_EQ(bits[kShapes / 4] >> (kShapes % 4), 0xFu >> (kShapes % 4));
                    SetMirrorChunks(false);
                    for (int k = 0; k < kShapes; ++k) {
                        const bool exact = TraceMirror(m, S, D, {list[k]}) == list[k];
                        const bool may = (bits[k >> 2] >> (k & 3)) & 1;
                        hits += exact;
                        cleared += !may;
                        if (exact) {
                            EXPECT_TRUE(may) << "object " << list[k] << " from " << S[0] << "," << S[1] << "," << S[2];
                        }
                    }
                }
    }
    SetMirrorChunks(false);
    // The table holds both outcomes.
    EXPECT_GT(hits, 10000);
    EXPECT_GT(cleared, 10000);
}
