// The mirror preselection's geometric tests against cases worked out by hand: what a plane
// mirror shows, what can be seen through a transparent object, the part of a plane that the
// corner rays reach, the wall cache of the plane mirrors and the polygon mirror's list.
// The eye sits at the origin; the view looks along +z.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/checkviewplane.h"
#include "render_test_util.h"

using namespace rendertest;

namespace {

class MirrorTests : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // The per-frame tables the tests read: global list, boxes in the view sense, pyramids of
    // walls and mirrors; the frame's ray box and every plane's cut box open.
    static void Tables() {
        std::memset(ObjMoved, 1, sizeof ObjMoved);
        AllInGlobalList();
        SetupNormBoxes();
        SetupBspViewPyramidPositions();
        for (int a = 0; a < 3; ++a) {
            RayBox.box[2 * a] = -1e6f;
            RayBox.box[2 * a + 1] = 1e6f;
        }
        for (int i = 0; i < ObjCount; ++i)
            for (int a = 0; a < 3; ++a) {
                PlaneCutBoxes[i][2 * a] = -1e6f;
                PlaneCutBoxes[i][2 * a + 1] = 1e6f;
            }
    }
};

bool Contains(int m, int o) {
    for (int k = 0; k < MirrorObjCount[m]; ++k)
        if (MirrorObjList[m][k] == o) return true;
    return false;
}

// The mirror lists as the stage builds them, for every object taken as visible.
void SelectMirrors() {
    VisibleObjCount = ObjCount;
    for (int i = 0; i < ObjCount; ++i) VisibleObjList[i] = i;
    FlushMirrBspTable();
    SetupObjMirrorTable();
    MirrorSelectTables(ObjCount);
}

}  // namespace

// A z mirror at z 50 facing the eye, 20 wide: the eye mirrored in it sits at z 100, so the
// view in the mirror is the pyramid from (0, 0, 100) through the mirror's square; at z 10,
// 90 from the apex, it is 2 x 18 wide. An x mirror at x 50 the same way round the x axis.
TEST_F(MirrorTests, PlaneMirrorViewIsThePyramidFromTheMirroredEye) {
    struct Case {
        const char* name;
        int mirrorType;       // 3 (x 50) or 4 (z 50)
        float rayLoY;         // the mirror's y extent in the ray frame: rayLoY .. rayLoY + (20 or 10)
        float cutLoX;         // the plane's cut box from this x on
        float rayLoX;         // the frame's ray box from this x on
        float x, y, z;        // sphere of radius 2 (object y: up the screen is negative)
        int seen;
    };
    const Case cases[] = {
        {"on the axis", 4, -10, -1e6f, -1e6f, 0, 0, 10, 1},
        {"off the axis, inside the widened view", 4, -10, -1e6f, -1e6f, 15, 0, 10, 1},
        {"beyond the widened view", 4, -10, -1e6f, -1e6f, 30, 0, 10, 0},
        {"behind the mirrored eye", 4, -10, -1e6f, -1e6f, 0, 0, 120, 0},
        {"left part of the mirror cut away", 4, -10, 0, -1e6f, -15, 0, 10, 0},
        {"right part of the mirror cut away", 4, -10, 0, -1e6f, 15, 0, 10, 1},
        {"left part outside the frame's ray box", 4, -10, -1e6f, 0, -15, 0, 10, 0},
        {"right part inside the frame's ray box", 4, -10, -1e6f, 0, 15, 0, 10, 1},
        {"mirror above the view axis, object above", 4, 0, -1e6f, -1e6f, 0, -15, 10, 1},
        {"mirror above the view axis, object below", 4, 0, -1e6f, -1e6f, 0, 15, 10, 0},
        {"x mirror: inside", 3, -10, -1e6f, -1e6f, 10, 0, 15, 1},
        {"x mirror: beyond", 3, -10, -1e6f, -1e6f, 10, 0, 30, 0},
    };
    for (const Case& c : cases) {
        Clean();
        const float hiY = c.rayLoY + (c.rayLoY < 0 ? 20.0f : 10.0f);
        const int m = c.mirrorType == 4 ? Plane(4, 50, -10, 10, c.rayLoY, hiY, -1)
                                        : Plane(3, 50, c.rayLoY, hiY, -10, 10, -1);
        ObjMirror[m] = 100;
        const int o = Sphere(c.x, c.y, c.z, 2);
        Tables();
        PlaneCutBoxes[m][0] = c.cutLoX;
        RayBox.box[0] = c.rayLoX;
        EXPECT_EQ(CheckMirrorPlaneView(m, o), c.seen) << c.name;
        // Only axis planes are tested; a rounded plane shows everything.
        ObjType[m] = c.mirrorType == 4 ? 14 : 13;
        EXPECT_EQ(CheckMirrorPlaneView(m, o), 1) << c.name;
    }
}

TEST_F(MirrorTests, SeenThroughByTheTypeOfTheTransparentObject) {
    struct Case {
        std::string name;
        std::function<int()> glass;   // builds the transparent object
        std::function<int()> other;
        int seen;
    };
    const float tri[4][3] = {{-10, -10, 50}, {10, -10, 50}, {-10, 10, 50}, {-10, 10, 50}};
    auto triangle = [tri] { return Polygon(15, tri); };
    auto ball = [] { return Sphere(0, 0, 50, 10); };
    auto cylinder = [] {
        const int i = Sphere(0, 0, 50, 10, 5);
        return i;
    };
    auto wall = [] { return Plane(4, 50, -10, 10, -10, 10, -1); };
    const std::vector<Case> cases = {
        // A sphere: the eye and the object beyond the same face of its box hide each other.
        {"ball: object behind it", ball, [] { return Sphere(0, 0, 80, 2); }, 1},
        {"ball: object between it and the eye", ball, [] { return Sphere(0, 0, 20, 2); }, 0},
        {"ball: object touching its near face", ball, [] { return Sphere(0, 0, 38, 2); }, 1},
        {"ball: x plane beside it facing away", ball, [] { return Plane(3, 30, -5, 5, 40, 60, 1); }, 0},
        {"ball: x plane beside it facing it", ball, [] { return Plane(3, 30, -5, 5, 40, 60, -1); }, 1},
        // A cylinder counts touching as beyond.
        {"cylinder: object touching its near face", cylinder, [] { return Sphere(0, 0, 38, 2); }, 0},
        {"cylinder: object behind it", cylinder, [] { return Sphere(0, 0, 80, 2); }, 1},
        // A plane: behind it, only what lies within the pyramid from the eye through it; at
        // z 100 that pyramid is 2 x 20 wide.
        {"plane: behind it, within its pyramid", wall, [] { return Sphere(15, 0, 100, 2); }, 1},
        {"plane: behind it, outside its pyramid", wall, [] { return Sphere(25, 0, 100, 2); }, 0},
        {"plane: in front of it", wall, [] { return Sphere(0, 0, 20, 2); }, 0},
        // A triangle facing the eye: its pyramid widens to x, y >= -20 and x + y <= 0 at z 100.
        {"triangle: behind it, within its pyramid", triangle, [] { return Sphere(-2, -2, 100, 1); }, 1},
        {"triangle: behind it, beyond the long edge", triangle, [] { return Sphere(15, 15, 100, 1); }, 0},
        {"triangle: on the eye's side", triangle, [] { return Sphere(0, 0, 20, 1); }, 0},
        {"triangle: x plane behind it facing the eye", triangle, [] { return Plane(3, -15, -5, 5, 90, 100, 1); }, 1},
        {"triangle: x plane behind it facing away", triangle, [] { return Plane(3, -15, -5, 5, 90, 100, -1); }, 0},
    };
    for (const Case& c : cases) {
        Clean();
        const int m = c.glass();
        ObjMirror[m] = 100;
        ObjDissolveDist[m] = 5;
        const int o = c.other();
        Tables();
        EXPECT_EQ(CheckSeenThrough(m, o), c.seen) << c.name;
    }
}

// The eye on the far side of a box face: what lies beyond the same face is hidden, on each axis.
TEST_F(MirrorTests, SeenThroughFaceTestOnEachAxis) {
    struct Case {
        const char* name;
        float ex, ey, ez;   // ray origin (ray frame)
        float x, y, z;      // sphere of radius 2 (object y)
        int seen;
    };
    const Case cases[] = {
        {"eye left of the ball, object left of it", -30, 0, 50, -20, 0, 50, 0},
        {"eye left of the ball, object right of it", -30, 0, 50, 20, 0, 50, 1},
        // The ball spans object y -10 .. 10, ray y -10 .. 10; the eye at ray y 30 looks from
        // below it in object terms (object y -30).
        {"eye beyond the ball in y, object beyond too", 0, 30, 50, 0, -20, 50, 0},
        {"eye beyond the ball in y, object on the other side", 0, 30, 50, 0, 20, 50, 1},
    };
    for (const Case& c : cases) {
        Clean();
        const int m = Sphere(0, 0, 50, 10);
        ObjMirror[m] = 100;
        ObjDissolveDist[m] = 5;
        const int o = Sphere(c.x, c.y, c.z, 2);
        Tables();
        RayOrigin[0] = c.ex; RayOrigin[1] = c.ey; RayOrigin[2] = c.ez;
        EXPECT_EQ(CheckSeenThrough(m, o), c.seen) << c.name;
    }
}

// The four corner rays as the ray box keeps them (x and z of a forward ray negative), the eye at
// the origin: a z plane at 20 facing the eye meets them at t = -20.
TEST_F(MirrorTests, PlaneCutBoxesSpanWhatTheCornerRaysReach) {
    struct Ray { float x, y, z; };
    struct Case {
        const char* name;
        int type;                 // 4: z 20 facing the eye; 3: x -20 facing the eye; 2: a floor 5 below
        Ray r[4];
        float lo[3], hi[3];       // expected bounds on the two in-plane axes (view sense of y)
    };
    const Case cases[] = {
        // x = -20 r.x; y = r.y * t = -20 r.y.
        {"z plane, every ray ahead", 4, {{-1, 0.5f, -1}, {1, 0.5f, -1}, {-1, -0.25f, -1}, {1, -0.25f, -1}},
         {-20, -10, 0}, {20, 5, 0}},
        // The second ray points away from the plane, so the plane's horizon is in view: the rays
        // between it and each of the others that run parallel to the plane (0.5 r + r1, with no z)
        // go on toward -x and -y without end, and the box is open on those sides.
        {"z plane, one ray turned back", 4, {{-1, 0.5f, -1}, {1, 0.5f, 0.5f}, {-1, -0.25f, -1}, {1, -0.25f, -1}},
         {-1e30f, -1e30f, 0}, {20, 5, 0}},
        // x plane at -20 with the normal +1: d = -20, t = -20 / r.x; z = r.z t, y = r.y t.
        {"x plane", 3, {{2, 0.5f, -1}, {2, -0.5f, -1}, {2, 0.5f, -2}, {2, -0.5f, -2}},
         {0, -5, 10}, {0, 5, 20}},
        // A floor at ray-frame y 5 (view sense -5) facing up (+1): d = -5, t = -5 / r.y; x = r.x t,
        // z = r.z t. The third ray points up, away from the floor: the parallel mixtures of it with
        // the first, second and fourth (in x and z: (-1, -1), (0, -1), (0.25, -0.75)) lead on
        // toward +x and +z, +z, and -x and +z; the reached points bound only z from below.
        {"floor, one ray turned up", 2, {{-1, 0.5f, -1}, {1, 0.5f, -1}, {-1, -0.5f, -1}, {1, 0.25f, -1}},
         {-1e30f, 0, 10}, {1e30f, 0, 1e30f}},
    };
    for (const Case& c : cases) {
        Clean();
        const int p = c.type == 4   ? Plane(4, 20, -50, 50, -50, 50, -1)
                      : c.type == 3 ? Plane(3, -20, -50, 50, -50, 50, 1)
                                    : Plane(2, 5, -50, 50, -50, 50, 1);
        const int s = Sphere(0, 0, 60, 1);
        for (int k = 0; k < 4; ++k) {
            RayBox.cornerX[k] = c.r[k].x; RayBox.cornerY[k] = c.r[k].y; RayBox.cornerZ[k] = c.r[k].z;
            RayBox.recipX[k] = 1.0f / c.r[k].x; RayBox.recipY[k] = 1.0f / c.r[k].y; RayBox.recipZ[k] = 1.0f / c.r[k].z;
        }
        const float sentinel = 12345.0f;
        for (float& v : PlaneCutBoxes[s]) v = sentinel;
        const int32_t list[2] = {p, s};
        SetupPlaneCutBoxes(2, list, 3, 5, 7, 9);
        const int axis = c.type == 2 ? 1 : c.type == 3 ? 0 : 2;
        for (int a = 0; a < 3; ++a) {
            if (a == axis) continue;
            EXPECT_FLOAT_EQ(PlaneCutBoxes[p][2 * a], c.lo[a]) << c.name << " axis " << a;
            EXPECT_FLOAT_EQ(PlaneCutBoxes[p][2 * a + 1], c.hi[a]) << c.name << " axis " << a;
        }
        // Other objects get only the screen record: b2, ~b4, b1, ~b3.
        for (float w : PlaneCutBoxes[s]) EXPECT_EQ(w, sentinel) << c.name;
        for (int o : {p, s}) {
            EXPECT_EQ(PlaneCutScreen[o][0], 5) << c.name;
            EXPECT_EQ(PlaneCutScreen[o][1], -10) << c.name;
            EXPECT_EQ(PlaneCutScreen[o][2], 3) << c.name;
            EXPECT_EQ(PlaneCutScreen[o][3], -8) << c.name;
        }
    }
}

// A sphere at (40, 0, 50) stands behind an x wall at 20 that faces the eye; a z mirror at 100
// and an x mirror at -60 both show it. The wall hides it from the z mirror, and the mirror
// remembers that for the z mirrors of the frame; the x mirror (the wall's own axis) lists it.
TEST_F(MirrorTests, WallCacheHidesFromMirrorsOfOneAxisOnly) {
    const int zMirror = Plane(4, 100, -50, 50, -50, 50, -1);
    const int zMirror2 = Plane(4, 110, -50, 50, -50, 50, -1);
    const int xMirror = Plane(3, -60, -50, 50, 0, 200, 1);
    for (int m : {zMirror, zMirror2, xMirror}) ObjMirror[m] = 100;
    const int wall = Plane(3, 20, -50, 50, 0, 200, -1);
    ObjNoRecvShadow[wall] = 1;
    const int hidden = Sphere(40, 0, 50, 3);
    const int open = Sphere(0, 0, 50, 3);
    const int off = Sphere(5, 0, 50, 1);
    ObjEnabled[off] = 0;
    const int unseen = Sphere(-5, 0, 50, 1);
    ObjUnseenByCamera[unseen] = 1;
    Tables();
    VisibleObjCount = ObjCount;
    for (int i = 0; i < ObjCount; ++i) VisibleObjList[i] = i;
    ASSERT_EQ(CheckCalcMirr(ObjCount), 1);
    ASSERT_EQ(MirrorPlaneCount, 1);
    ASSERT_EQ(CheckPlaneOcclusion(wall, hidden), 0);
    ASSERT_EQ(CheckMirrorPlaneView(zMirror, hidden), 1);
    ASSERT_EQ(CheckMirrorPlaneView(xMirror, hidden), 1);
    FlushMirrBspTable();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(MirrorWallCache[hidden][a], -1);
        EXPECT_EQ(MirrorWallCache[off][a], 0) << "a disabled object";
        EXPECT_EQ(MirrorWallCache[unseen][a], 0) << "an object unseen by the camera";
    }
    SetupObjMirrorTable();
    MirrorSelectTables(ObjCount);
    EXPECT_FALSE(Contains(zMirror, hidden));
    EXPECT_FALSE(Contains(zMirror2, hidden));
    EXPECT_TRUE(Contains(zMirror, open));
    EXPECT_TRUE(Contains(xMirror, hidden));
    EXPECT_EQ(MirrorWallCache[hidden][2], 0) << "the z slot remembers the wall";
    EXPECT_EQ(MirrorWallCache[hidden][1], -1) << "the x mirror tries no wall of its own axis";
    EXPECT_EQ(MirrorWallCache[hidden][0], -1);
    for (int m : {zMirror, zMirror2, xMirror}) {
        EXPECT_FALSE(Contains(m, off));
        EXPECT_FALSE(Contains(m, unseen));
    }

    // A cache entry set to 0 is taken as it stands: without any wall, the second z mirror still
    // skips the object, while the other axes list it.
    MirrorPlaneCount = 0;
    FlushMirrBspTable();
    SetupObjMirrorTable();
    MirrorWallCache[open][2] = 0;
    std::memset(MirrorObjCount, 0, sizeof MirrorObjCount);
    VisibleObjCount = ObjCount;
    MirrorSelectTables(ObjCount);
    EXPECT_FALSE(Contains(zMirror2, open));
    EXPECT_FALSE(Contains(zMirror, open));
    EXPECT_TRUE(Contains(xMirror, open));
    EXPECT_TRUE(Contains(zMirror, hidden)) << "no wall: nothing hides the sphere now";
}

// A triangle mirror facing the eye at z 50 (its normal points to -z): it shows what has a box
// corner in front of it, within reach 100 on x and z, and no axis plane that turns away.
TEST_F(MirrorTests, PolygonMirrorListsWhatLiesInFrontWithinReach) {
    struct Case {
        std::string name;
        std::function<int()> build;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"sphere in front", [] { return Sphere(0, 0, 20, 2); }, true},
        {"sphere behind", [] { return Sphere(0, 0, 80, 2); }, false},
        {"sphere crossing the face plane", [] { return Sphere(20, 0, 51, 2); }, true},
        {"sphere in front, x gap of 101", [] { return Sphere(113, 0, 20, 2); }, false},
        {"sphere in front, x gap of 99", [] { return Sphere(111, 0, 20, 2); }, true},
        {"z plane in front facing the mirror", [] { return Plane(4, 10, -5, 5, -5, 5, 1); }, true},
        {"z plane in front facing away", [] { return Plane(4, 10, -5, 5, -5, 5, -1); }, false},
        {"x plane in front facing the mirror", [] { return Plane(3, 30, -5, 5, 10, 20, -1); }, true},
        {"x plane beside the mirror facing away", [] { return Plane(3, 30, -5, 5, 10, 20, 1); }, false},
    };
    for (const Case& c : cases) {
        Clean();
        ViewRange = 1000;
        const float tri[4][3] = {{-10, -10, 50}, {10, -10, 50}, {-10, 10, 50}, {-10, 10, 50}};
        const int m = Polygon(15, tri);
        ASSERT_LT(ObjNormZ[m], 0.0f);
        ObjMirror[m] = 100;
        const int o = c.build();
        Tables();
        ObjMirrorDistSq[m] = 900.0f * 900.0f;   // reach = 1000 - 900
        SelectMirrors();
        EXPECT_EQ(Contains(m, o), c.listed) << c.name;
        EXPECT_FALSE(Contains(m, m)) << c.name;
    }
}
