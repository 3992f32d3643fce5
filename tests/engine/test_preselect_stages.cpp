// Preselection stages: the view pyramid, line values and ray box, the global list, visibility
// and screen ranges, the BSP removal and the mirror lists.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/RayCalclight.h"
#include "render/checkviewplane.h"
#include "render_test_util.h"
#include "scene/raymath.h"

using namespace rendertest;

namespace {

class Preselect : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
};

bool Contains(const int32_t* list, int n, int o) {
    for (int k = 0; k < n; ++k)
        if (list[k] == o) return true;
    return false;
}

// Camera at the origin, no turn; the tables of the frame up to the visibility stage.
void Prepare(int w, int h, float zoom = 1.0f) {
    SetupViewPyramid(zoom);
    RotateViewTables(0, 0, 0);
    InvRenderWidth = 1.0f / w;
    InvRenderHeight = 1.0f / h;
    std::memset(ObjMoved, 1, sizeof ObjMoved);
    SetupGlobalObjTables(0);
    SetupNormBoxes();
    SetupBspViewPyramidPositions();
    GenxyzDummy(0, 0, 0, 1);
    int vc, uc;
    GenObjectVisibility(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, h, nullptr, &vc, &uc);
}

}  // namespace

TEST_F(Preselect, ViewPyramid) {
    struct Case { float zoom; int half; float w, h; };
    const Case cases[] = {{1, 0, 1, 0.75f}, {2, 0, 0.5f, 0.375f}, {1, 1, 1, 0.5625f}};
    for (const Case& c : cases) {
        EngineSettings.screenhalf = c.half;
        SetupViewPyramid(c.zoom);
        EXPECT_FLOAT_EQ(ViewPyramid[1][0], -c.w);
        EXPECT_FLOAT_EQ(ViewPyramid[1][1], c.h);
        EXPECT_FLOAT_EQ(ViewPyramid[4][1], -c.h);
        // The left side plane holds the eye and the two left corners; its normal is a unit vector.
        const float* n = ViewPyramid[6];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6);
        for (int e : {0, 1, 3}) {
            const float* p = ViewPyramid[e];
            EXPECT_NEAR(n[0] * (p[0] - 0) + n[1] * p[1] + n[2] * (p[2] - 1), 0.0f, 1e-6) << e;
        }
        EXPECT_FLOAT_EQ(ViewPyramid[16][1], -c.h);
        EXPECT_FLOAT_EQ(ViewPyramid[28][2], -0.75f);
        EXPECT_FLOAT_EQ(ViewPyramid[40][0], 0);
    }
}

TEST_F(Preselect, LineValuesAndRayBox) {
    // Corners A (top left), B, C, D of a 4-line screen with the origin O = (0, 0, 1).
    SetupLineValues(0, 0.25f, 0, 0, 1, -1, 1, -1, 1, 1, 1, -1, -1, 0, 0, 0, 0, 640, 4);
    EXPECT_FLOAT_EQ(LineStartX[0], -1);
    EXPECT_FLOAT_EQ(LineStartY[0], 1);
    EXPECT_FLOAT_EQ(LineStartZ[0], -1);
    EXPECT_FLOAT_EQ(LineStartY[2], 0);
    EXPECT_FLOAT_EQ(LineStartY[4], -1);
    EXPECT_FLOAT_EQ(LineSpanX[3], 2);
    EXPECT_FLOAT_EQ(LineSpanY[3], 0);
    EXPECT_EQ(LineRowOffset[3], 3 * 640);
    // Previous frame's column table: right corner rays at the line ends.
    GridStepX = 4;
    ColumnScale[4] = 4.0f / 640;
    RayOrigin[0] = 0; RayOrigin[1] = 0; RayOrigin[2] = 1;
    FarDist2 = 100;
    SetupRayBox(640, 4, 160.0f);
    EXPECT_FLOAT_EQ(RayBox.cornerX[1], 1);
    EXPECT_FLOAT_EQ(RayBox.cornerY[3], -1);
    EXPECT_FLOAT_EQ(RayBox.lastLeft[1], -1);
    EXPECT_FLOAT_EQ(RayBox.recipZ[0], -1);
    // Far points O - d * 10 on x and z, -O.y - d.y * 10 on y: x from -10 to 10, z from 1 to 11.
    EXPECT_FLOAT_EQ(RayBox.box[0], -10);
    EXPECT_FLOAT_EQ(RayBox.box[1], 10);
    EXPECT_FLOAT_EQ(RayBox.box[4], 1);
    EXPECT_FLOAT_EQ(RayBox.box[5], 11);
    // The first frame of a run: the column table is still zero, the box holds only the left rays.
    ColumnScale[4] = 0;
    SetupRayBox(640, 4, 160.0f);
    EXPECT_FLOAT_EQ(RayBox.cornerX[1], -1);
    EXPECT_FLOAT_EQ(RayBox.box[0], 0) << "only the left rays' far points";
}

TEST_F(Preselect, GlobalListRangeAndLights) {
    FarDist2 = 100.0f * 100.0f;
    ViewRange = 100;
    // Distances count from where the eye rays start: (0, 0, 1) for the eye at the origin.
    SetupViewPyramid(1.0f);
    RotateViewTables(0, 0, 0);
    Sphere(0, 0, 106, 5);         // its bounding sphere just touches the range sphere: out
    Sphere(0, 0, 105.9f, 5);      // in
    const int far = Sphere(0, 0, 150, 5);
    SetupGlobalObjTables(0);
    EXPECT_EQ(GlobalObjCount, 1);
    EXPECT_EQ(GlobalObjList[0], 1);
    // A light whose range reaches into the view widens the range.
    LightCount = 1;
    LightPosX[0] = 0; LightPosY[0] = 0; LightPosZ[0] = 120;
    LightRange[0] = 60; LightRangeG[0] = 60;
    SetupGlobalObjTables(0);
    EXPECT_TRUE(Contains(GlobalObjList, GlobalObjCount, far)) << "range 160";
    LightRange[0] = 10; LightRangeG[0] = 60;
    SetupGlobalObjTables(0);
    EXPECT_FALSE(Contains(GlobalObjList, GlobalObjCount, far)) << "a light of range 10 never widens it";
}

TEST_F(Preselect, VisibilityRules) {
    struct Case { std::string name; std::function<int()> build; int checkpyramid; bool visible; };
    const std::vector<Case> cases = {
        {"sphere ahead", [] { return Sphere(0, 0, 50, 5); }, 1, true},
        {"sphere behind", [] { return Sphere(0, 0, -50, 5); }, 1, false},
        {"sphere behind without the pyramid test", [] { return Sphere(0, 0, -50, 5); }, 0, true},
        {"disabled sphere", [] { int i = Sphere(0, 0, 50, 5); ObjEnabled[i] = 0; return i; }, 1, false},
        {"plane facing the eye", [] { return Plane(4, 50, -10, 10, -10, 10, -1); }, 1, true},
        {"plane seen from behind", [] { return Plane(4, 50, -10, 10, -10, 10, 1); }, 1, false},
        {"plane behind whose normal runs with the view", [] { return Plane(4, -50, -10, 10, -10, 10, 1); }, 0, false},
        {"null object", [] { return NewObject(0); }, 1, false},
        {"triangle facing away", [] {
             const float v[4][3] = {{-1, -1, 50}, {-1, 1, 50}, {1, -1, 50}, {1, -1, 50}};
             return Polygon(15, v);
         }, 1, false},
        {"triangle facing the eye", [] {
             const float v[4][3] = {{-1, -1, 50}, {1, -1, 50}, {-1, 1, 50}, {-1, 1, 50}};
             return Polygon(15, v);
         }, 1, true},
    };
    for (const Case& c : cases) {
        Clean();
        EngineSettings.checkpyramid = c.checkpyramid;
        const int o = c.build();
        Prepare(640, 480);
        EXPECT_EQ(Contains(VisibleObjList, VisibleObjCount, o), c.visible) << c.name;
        if (c.visible) {
            EXPECT_NE(ObjBandMask[o], 0) << c.name;
        } else {
            EXPECT_EQ(ObjBandMask[o], 0) << c.name;
        }
    }
}

TEST_F(Preselect, ScreenRangesAndBands) {
    // A sphere filling the view, one in the upper part of the screen, one off to the side.
    const int big = Sphere(0, 0, 30, 200);
    const int up = Sphere(0, -20, 100, 5);     // object y -20 is up the screen
    const int side = Sphere(-400, 0, 100, 5);
    EngineSettings.checkpyramid = 0;
    Prepare(640, 480);
    EXPECT_EQ(ObjBandMask[big], 0xFFFF);
    EXPECT_LE(ObjColumnRange[big][0], 0);
    EXPECT_GE(ObjColumnRange[big][1], 640);
    EXPECT_TRUE(Contains(UpperHalfObjList, UpperHalfObjCount, up));
    EXPECT_LT(ObjLineRange[up][1], 240);
    // The line range of the upper sphere is where the screen sees it.
    const int mid = ProjectToScreen(480, 0, 0, 20, 100);
    EXPECT_GE(mid, ObjLineRange[up][0]);
    EXPECT_LE(mid, ObjLineRange[up][1]);
    // Off to the side: beyond the screen edge, in no band.
    EXPECT_TRUE(ObjColumnRange[side][0] >= 640 || ObjColumnRange[side][1] <= 0);
    EXPECT_EQ(ObjBandMask[side], 0);
}

TEST_F(Preselect, BspRemovesWhatAWallHides) {
    // A wall at z 50 facing the eye, a sphere behind it, one beside it, one unseen by the camera.
    const int wall = Plane(4, 50, -30, 30, -30, 30, -1);
    ObjNoRecvShadow[wall] = 1;
    const int behind = Sphere(0, 0, 80, 5);
    const int beside = Sphere(60, 0, 80, 5);
    const int unseen = Sphere(0, 0, 20, 2);
    ObjUnseenByCamera[unseen] = 1;
    const int touching = Sphere(0, 0, 55, 5);  // touches the wall's plane: not behind it
    Prepare(640, 480);
    ASSERT_TRUE(Contains(VisibleObjList, VisibleObjCount, behind));
    BspSetupTable();
    EXPECT_EQ(BspOccluderCount, 1);
    BspRemoveUnseen();
    BspSearchHidden();
    BspUpdateLRTopTable();
    EXPECT_TRUE(Contains(VisibleObjList, VisibleObjCount, wall)) << "an occluder never hides itself";
    EXPECT_FALSE(Contains(VisibleObjList, VisibleObjCount, behind));
    EXPECT_TRUE(Contains(VisibleObjList, VisibleObjCount, beside));
    EXPECT_TRUE(Contains(VisibleObjList, VisibleObjCount, touching));
    EXPECT_FALSE(Contains(VisibleObjList, VisibleObjCount, unseen));
    EXPECT_FALSE(Contains(UpperHalfObjList, UpperHalfObjCount, behind));
    EXPECT_EQ(ObjBandMask[behind], 0);
    // The new upper-half list is in ascending object order.
    for (int k = 1; k < UpperHalfObjCount; ++k) EXPECT_LT(UpperHalfObjList[k - 1], UpperHalfObjList[k]);
    // A rounded plane never hides anything.
    ObjType[wall] = 14;
    EXPECT_EQ(CheckPlaneOcclusion(wall, behind), 1);
}

TEST_F(Preselect, MirrorListsNeverHoldTheirMirror) {
    const int m = Sphere(0, 0, 60, 10);
    ObjMirror[m] = 100;
    const int a = Sphere(20, 0, 30, 3);
    const int glass = Sphere(-20, 0, 60, 8);
    ObjMirror[glass] = 100;
    ObjDissolveDist[glass] = 5;
    const int nearGlass = Sphere(-20, 0, 90, 3);
    const int elsewhere = Sphere(60, -40, 60, 3);
    Prepare(640, 480);
    ASSERT_EQ(CheckCalcMirr(VisibleObjCount), 1);
    EXPECT_EQ(ObjMirrorWeight[m], 156);
    FlushMirrBspTable();
    SetupObjMirrorTable();
    MirrorSelectTables(VisibleObjCount);
    EXPECT_FALSE(Contains(MirrorObjList[m], MirrorObjCount[m], m));
    EXPECT_TRUE(Contains(MirrorObjList[m], MirrorObjCount[m], a));
    // The see-through object lists only what overlaps its screen rectangle.
    EXPECT_TRUE(Contains(MirrorObjList[glass], MirrorObjCount[glass], nearGlass));
    EXPECT_FALSE(Contains(MirrorObjList[glass], MirrorObjCount[glass], elsewhere));
    EXPECT_FALSE(Contains(MirrorObjList[glass], MirrorObjCount[glass], glass));
    // With reflection off no reflecting object is found by the pipeline (the stage does not run):
    // the lists stay as they were; switched on, the same frame builds them.
    AllocBuffers(640, 480, 640, 480);
    BuildMathTables();
    MirrorObjCount[m] = 0;
    EngineSettings.reflection = 0;
    RenderFirstPass(640, 480);
    EXPECT_EQ(MirrorsVisible, 0);
    EXPECT_EQ(MirrorObjCount[m], 0);
    EngineSettings.reflection = 1;
    RenderFirstPass(640, 480);
    EXPECT_EQ(MirrorsVisible, 1);
    EXPECT_TRUE(Contains(MirrorObjList[m], MirrorObjCount[m], a));
    FreeBuffers();
}

TEST_F(Preselect, LightAndViewPlaneTests) {
    SetupViewPyramid(1.0f);
    RotateViewTables(0, 0, 0);
    InvRenderWidth = 1.0f / 640;
    InvRenderHeight = 1.0f / 480;
    LightCount = 1;
    struct Case { std::string name; float x, y, z, range; int inPyramid, box, sphere; };
    // Light y is stored with the opposite sense of the view: y -20 is up the screen.
    const std::vector<Case> cases = {
        {"ahead", 0, 0, 50, 5, 1, 1, 1},
        {"behind, short range", 0, 0, -50, 5, 0, 0, 0},
        {"behind, range reaching into the view", 0, 0, -50, 80, 0, 1, 1},
        {"far to the side", -500, 0, 50, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LightPosX[0] = c.x; LightPosY[0] = c.y; LightPosZ[0] = c.z;
        LightRangeG[0] = c.range;
        EXPECT_EQ(CheckLightInPyramid(0), c.inPyramid) << c.name;
        EXPECT_EQ(CheckLightBoxInPyramid(0), c.box) << c.name;
        EXPECT_EQ(CheckLightSphereInPyramid(0), c.sphere) << c.name;
    }
    // An object behind the eye counts when the light's reach toward it enters the view.
    const int o = Sphere(0, 0, -60, 5);
    std::memset(ObjMoved, 1, sizeof ObjMoved);
    AllInGlobalList();
    SetupNormBoxes();
    LightPosX[0] = 0; LightPosY[0] = 0; LightPosZ[0] = -200;
    LightRangeG[0] = 20;
    EXPECT_EQ(CheckObjectLightView(o, 0), 0);
    LightRangeG[0] = 400;
    EXPECT_EQ(CheckObjectLightView(o, 0), 1);
    // A light behind a wall, its range cube wholly behind it, is hidden.
    const int wall = Plane(4, 50, -40, 40, -40, 40, -1);
    ObjNoRecvShadow[wall] = 1;
    AllInGlobalList();
    SetupBspViewPyramidPositions();
    LightPosZ[0] = 80;
    LightRangeG[0] = 5;
    const int planes[1] = {wall};
    EXPECT_EQ(CheckLightHidden(0, planes, 1), 0);
    LightRangeG[0] = 40;
    EXPECT_EQ(CheckLightHidden(0, planes, 1), 1) << "its range reaches in front of the wall";
    // The screen centre projects to the middle line and column.
    EXPECT_EQ(ProjectToScreen(480, 0, 0, 0, 100), 240);
    EXPECT_EQ(ProjectToScreen(640, 1, 0, 0, 100), 320);
    // The view-plane test of one side plane: a box ahead is inside the left plane, one behind
    // the eye on the view axis lies outside it (the plane runs on behind the eye).
    const int ahead = Sphere(0, 0, 50, 1), back = Sphere(0, 0, -50, 1);
    EXPECT_EQ(CheckBoxViewPlane(ahead, 1, 6), 1);
    EXPECT_EQ(CheckBoxViewPlane(back, 1, 6), 0);
}

// The eye rays start one unit ahead of the eye: with the eye at the origin looking along +z the
// rays leave (0, 0, 1), and a point at (x, y, z) appears x / (z - 1) of the half width off the
// centre (the left of the screen looks toward +x, positive y is up). Screen positions and ranges
// measured from the eye itself would put the points nearer the centre, as noted per row.
TEST_F(Preselect, ScreenPositionsCountFromWhereTheRaysStart) {
    struct Case { float x, y, z; int column, line; const char* fromEye; };
    const Case cases[] = {
        {0.5f, 0, 2, 80, 120, "column 120"},
        {-0.25f, 0, 1.5f, 240, 120, "column 187"},
        {0, 0.3f, 2, 160, 72, "line 96"},
        {0, -0.45f, 4, 160, 144, "line 138"},
    };
    for (const Case& c : cases) {
        Clean();
        const int i = Sphere(c.x, -c.y, c.z, 0.01f);
        EngineSettings.checkpyramid = 1;
        Prepare(320, 240);
        EXPECT_NEAR(ProjectToScreen(320, 1, c.x, c.y, c.z), c.column, 1) << c.fromEye << " from the eye";
        EXPECT_NEAR(ProjectToScreen(240, 0, c.x, c.y, c.z), c.line, 1) << c.fromEye << " from the eye";
        ASSERT_TRUE(Contains(VisibleObjList, VisibleObjCount, i));
        EXPECT_LE(ObjColumnRange[i][0], c.column) << c.fromEye;
        EXPECT_GE(ObjColumnRange[i][1], c.column) << c.fromEye;
        EXPECT_LE(ObjLineRange[i][0], c.line) << c.fromEye;
        EXPECT_GE(ObjLineRange[i][1], c.line) << c.fromEye;
        EXPECT_LE(ObjColumnRange[i][1] - ObjColumnRange[i][0], 12) << "a small sphere has a narrow range";
    }
}

// Area lights in the view tests: every sample must lie strictly on the inner side, where a
// point light may lie on the plane itself; a light of one sample is tested at its sample.
// The rays start at the origin here, so sample offsets are the vectors the planes are tried on.
TEST_F(Preselect, AreaLightsInThePyramidAndTheSplitSides) {
    SetupViewPyramid(1.0f);
    RotateViewTables(0, 0, 0);
    RayOrigin[0] = RayOrigin[1] = RayOrigin[2] = 0;
    LightCount = 2;
    const float* left = ViewPlaneNormal[0];
    // On the left plane, ahead of the eye: exactly 0 against its normal.
    const float edge[3] = {left[2], 0, -left[0]};
    ASSERT_GT(edge[2], 0.0f);
    struct S { float x, y, z; };
    struct Case {
        const char* name;
        std::vector<S> samples;   // empty: a point light at the origin
        int inPyramid;
    };
    const std::vector<Case> cases = {
        {"point light on the left plane", {}, 1},
        {"one sample on the left plane, one well inside", {{edge[0], edge[1], edge[2]}, {0, 0, 5}}, 0},
        {"two samples inside", {{0, 0, 5}, {1, 0.5f, 5}}, 1},
        {"one sample of two outside the left edge", {{0, 0, 5}, {20, 0, 5}}, 0},
        {"one sample of three far off the view vertically", {{0, 0, 5}, {1, 0, 6}, {0, 30, 5}}, 0},
        {"a single sample outside, its light at the origin", {{20, 0, 5}}, 0},
        {"a single sample on the left plane", {{edge[0], edge[1], edge[2]}}, 0},
    };
    for (const Case& c : cases) {
        LightPosX[0] = LightPosY[0] = LightPosZ[0] = 0;
        AreaSampleCount[0] = int32_t(c.samples.size());
        for (size_t k = 0; k < c.samples.size(); ++k) {
            AreaSampleX[0][k] = c.samples[k].x;
            AreaSampleY[0][k] = c.samples[k].y;
            AreaSampleZ[0][k] = c.samples[k].z;
        }
        EXPECT_EQ(CheckLightInPyramid(0), c.inPyramid) << c.name;
    }

    // Halfway between the left and the right plane (t = 0.5) the split plane is the vertical
    // plane through the view axis; its inner side is where the left of the screen looks (+x).
    struct Split {
        const char* name;
        float lx;                 // light position x (y 0, z 5)
        std::vector<S> samples;
        int side;
    };
    const std::vector<Split> splits = {
        {"point light left of the axis", 1, {}, 1},
        {"point light right of the axis", -1, {}, 0},
        {"both samples on the inner side", 0, {{1, 0, 0}, {2, 1, 0}}, 1},
        {"one sample across the split", 0, {{1, 0, 0}, {-1, 0, 0}}, 0},
        {"one sample on the split plane at the ray origin", 0, {{1, 0, 0}, {0, 0, -5}}, 0},
    };
    for (const Split& c : splits) {
        LightPosX[1] = c.lx; LightPosY[1] = 0; LightPosZ[1] = 5;
        AreaSampleCount[1] = int32_t(c.samples.size());
        for (size_t k = 0; k < c.samples.size(); ++k) {
            AreaSampleX[1][k] = c.samples[k].x;
            AreaSampleY[1][k] = c.samples[k].y;
            AreaSampleZ[1][k] = c.samples[k].z;
        }
        EXPECT_EQ(CheckLightSplitSide(1, 2, 0, 0.5f, 0), c.side) << c.name;
    }
    // A point light exactly on the split plane (at the ray origin) is on the inner side.
    LightPosX[1] = LightPosY[1] = LightPosZ[1] = 0;
    AreaSampleCount[1] = 0;
    EXPECT_EQ(CheckLightSplitSide(1, 2, 0, 0.5f, 0), 1);
    AreaSampleCount[0] = AreaSampleCount[1] = 0;
}
