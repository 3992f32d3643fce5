// Light preselection: active lights, the per-object light lists, caster flags, quadrant lists
// and the receiver x occluder table with its partial refresh.
#include "light_fixture.h"
#include "render/checkviewplane.h"

namespace {

using namespace lightfixture;

class LightPreselect : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        OpenView();
        LightCount = 2;
        // Light 0 reaches 10 and is never active; light 1 is around the eye.
        PlaceLight(0, 0, 0, 10.0f, 1, 1, 1);
        LightRange[0] = 10.0f;
        LightRange2[0] = 100.0f;
        LightPosX[1] = 0; LightPosY[1] = 0; LightPosZ[1] = 5;
        LightRange[1] = LightRangeG[1] = 100.0f;
        LightRange2[1] = LightRangeG2[1] = 10000.0f;
        LightType[1] = 1;
        LightFlareObj[0] = LightFlareObj[1] = -1;
        caster_ = Sphere(0, 0, 30, 2);
        ObjCastShadow[caster_] = 1;
        plain_ = Sphere(0, 0, 40, 2);
        far_ = Sphere(0, 0, 500, 2);
        ObjCastShadow[far_] = 1;
        AllInGlobalList();
        for (int i = 0; i < ObjCount; ++i) {
            ObjMoved[i] = 1;
            ObjVisibleFlag[i][0] = ObjVisibleFlag[i][1] = 1;
            ObjLineRange[i][0] = 10; ObjLineRange[i][1] = 20;
            ObjColumnRange[i][0] = -30; ObjColumnRange[i][1] = 5;
        }
        SetupNormBoxes();
    }
    int caster_ = -1, plain_ = -1, far_ = -1;
};

TEST_F(LightPreselect, ActiveLightsListsAndCasterFlags) {
    LightSelectInit();
    LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
    ASSERT_EQ(ActiveLightCount, 1);
    EXPECT_EQ(ActiveLightList[0], 1);
    struct Case {
        int object;
        int lights;
        int caster;
    };
    for (const Case& c : {Case{caster_, 1, 0x1F}, Case{plain_, 1, 0}, Case{far_, 0, 0}}) {
        EXPECT_EQ(ObjAllLightCount[c.object], c.lights) << c.object;
        EXPECT_EQ(ObjLightCount[c.object], c.lights) << c.object;
        EXPECT_EQ(LightCasterFlag[1][c.object], c.caster) << c.object;
    }
    EXPECT_EQ(ObjAllLightList[plain_][0], 1);
    // The light terms of a reached object: the light minus the object's centre and the squares.
    EXPECT_FLOAT_EQ(LightObjTerms[1][caster_][2], 5.0f - 30.0f);
    EXPECT_FLOAT_EQ(LightObjTerms[1][caster_][5], 625.0f);
    // The shadow box: lines first, then columns.
    const int32_t* box = LightObjScreenBox[1][caster_];
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 20);
    EXPECT_EQ(box[2], -30);
    EXPECT_EQ(box[3], 5);
}

TEST_F(LightPreselect, QuadrantListsWithoutMirrorsTakeAPartlyVisibleRightSide) {
    LightSelectInit();
    LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
    SortedShadowList[0] = caster_;
    SortedShadowCount = 1;
    LightShadowInitTables();
    SetupShadowQuadTable(ActiveLightCount, 320, 240);
    // Max x 5 and max y 20 are at least 0: every quadrant takes it without mirrors.
    for (int q = 0; q < 4; ++q) EXPECT_EQ(ShadowAllCount[q][1], 1) << q;
    LightShadowInitTables();
    SetupShadowAllTable(ActiveLightCount, 320, 240);
    EXPECT_EQ(ShadowAllCount[0][1], 1);
    EXPECT_EQ(ShadowAllCount[1][1], 0);
    EXPECT_EQ(ShadowAllCount[2][1], 0) << "lines 10 to 20 end above the middle";
    EXPECT_EQ(ShadowAllCount[3][1], 0);
    EXPECT_EQ(ShadowAllCasterCount[1], 1);
}

TEST_F(LightPreselect, ReceiverRowsRefreshOnlyMovedCastersOnceBuilt) {
    VisibleObjList[0] = plain_;
    VisibleObjList[1] = caster_;
    VisibleObjCount = 2;
    auto frame = [&] {
        LightSelectInit();
        LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
        SortedShadowList[0] = caster_;
        SortedShadowCount = 1;
        LightShadowInitTables();
        SetupShadowQuadTable(ActiveLightCount, 320, 240);
        SetupShadowObjObjTable(0);
    };
    frame();
    EXPECT_EQ(ShadowObjObjTable[plain_][caster_], 1);
    EXPECT_EQ(ShadowObjObjTable[caster_][caster_], 0) << "an object never shadows its own row";
    ASSERT_EQ(ShadowCasterCount, 1);
    // The first pass marks the cache; a frame in which nothing moved keeps the column's
    // may-shadow bit but not last frame's marks, which are the first pass's of that frame.
    ShadowObjObjTable[plain_][caster_] |= 2 | 4;
    for (int i = 0; i < ObjCount; ++i) ObjMoved[i] = 0;
    std::memset(LightMoved, 0, sizeof LightMoved);
    frame();
    EXPECT_EQ(ShadowObjObjTable[plain_][caster_], 1);
    // A caster that moves is re-evaluated in the rows of receivers that did not.
    ObjMoved[caster_] = 1;
    frame();
    EXPECT_EQ(ShadowObjObjTable[plain_][caster_], 1);
}

// Axis planes and one light: which side of a plane the light must be on to reach it, and
// which side an occluder must be on to shadow it. Plane and light positions are in the ray
// frame, where y runs opposite to the scene's up; a y normal of +1 ("unten", a floor) faces the
// scene's up, -1 ("oben", a ceiling) its down; an x normal of +1 ("links") faces +x.
class PlaneLight : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        OpenView();
        LightFlareObj[0] = -1;
        ObjEnabled[hit_] = 0;
    }
    // Light l at (x, y, z), reaching 500.
    void Light(int l, float x, float y, float z) {
        LightPosX[l] = x; LightPosY[l] = y; LightPosZ[l] = z;
        LightRange[l] = LightRangeG[l] = 500.0f;
        LightRange2[l] = LightRangeG2[l] = 250000.0f;
        LightInvRangeG2[l] = 1.0f / 250000.0f;
        LightType[l] = 1;
        LightFlareObj[l] = -1;
        if (LightCount < l + 1) LightCount = l + 1;
    }
    void Fresh() {
        TearDown();
        SetUp();
    }
    // The light stage of one frame, every object moved, the receiver the only visible object.
    void Frame(int receiver) {
        for (int i = 0; i < ObjCount; ++i) {
            ObjMoved[i] = 1;
            ObjVisibleFlag[i][0] = ObjVisibleFlag[i][1] = 1;
            ObjLineRange[i][0] = 10; ObjLineRange[i][1] = 20;
            ObjColumnRange[i][0] = 10; ObjColumnRange[i][1] = 20;
        }
        std::memset(LightMoved, 1, sizeof LightMoved);
        GlobalObjCount = 0;
        SortedShadowCount = 0;
        for (int i = 0; i < ObjCount; ++i) {
            if (i == hit_) continue;
            GlobalObjList[GlobalObjCount++] = i;
            if (ObjCastShadow[i] != 0) SortedShadowList[SortedShadowCount++] = i;
        }
        SetupNormBoxes();
        VisibleObjList[0] = receiver;
        VisibleObjCount = 1;
        LightSelectInit();
        LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
        LightShadowInitTables();
        SetupShadowQuadTable(ActiveLightCount, 320, 240);
        SetupShadowObjObjTable(0);
    }
};

TEST_F(PlaneLight, ALightReachesThePlaneOnlyOnTheSideItFaces) {
    struct Case {
        const char* what;
        int type;
        float normal;
        float light[3];
        bool reached;
    };
    const Case cases[] = {
        {"floor under a light above it", 2, 1.0f, {0, -100, 0}, true},
        {"floor with the light below it", 2, 1.0f, {0, 100, 0}, false},
        {"ceiling with a light below it", 2, -1.0f, {0, 100, 0}, true},
        {"ceiling under the light", 2, -1.0f, {0, -100, 0}, false},
        {"x plane facing the light", 3, 1.0f, {100, 0, 0}, true},
        {"x plane turned away", 3, 1.0f, {-100, 0, 0}, false},
        {"z plane facing the light", 4, -1.0f, {0, 0, -100}, true},
        {"z plane turned away", 4, -1.0f, {0, 0, 100}, false},
    };
    for (const Case& c : cases) {
        Fresh();
        Light(0, c.light[0], c.light[1], c.light[2]);
        const int p = Plane(c.type, 0, -200, 200, -200, 200, c.normal);
        ObjCastShadow[p] = 1;
        Frame(p);
        EXPECT_EQ(ObjAllLightCount[p], c.reached ? 1 : 0) << c.what;
        EXPECT_EQ(ObjLightCount[p], c.reached ? 1 : 0) << c.what;
        EXPECT_EQ(LightCasterFlag[0][p], c.reached ? 0x1F : 0) << c.what;
    }
}

// A polygon is lit on the side its shading normal faces: for a triangle (P0, P1, P2) that is
// -(P1 - P0) x (P2 - P0) in the scene's sense.
TEST_F(PlaneLight, ATriangleIsReachedOnTheSideItFaces) {
    struct Case {
        const char* what;
        bool upwards;    // winding of the triangle lying flat at height 0
        float lightUp;
        bool reached;
    };
    const Case cases[] = {
        {"facing up, light above", true, 100, true},
        {"facing up, light below", true, -100, false},
        {"facing down, light below", false, -100, true},
        {"facing down, light above", false, 100, false},
    };
    for (const Case& c : cases) {
        Fresh();
        Light(0, 0, -c.lightUp, 0);
        const float up[4][3] = {{-50, 0, -50}, {50, 0, -50}, {0, 0, 50}, {0, 0, 50}};
        const float down[4][3] = {{-50, 0, -50}, {0, 0, 50}, {50, 0, -50}, {50, 0, -50}};
        const int p = Polygon(15, c.upwards ? up : down);
        ASSERT_FLOAT_EQ(ObjNormY[p], c.upwards ? 1.0f : -1.0f) << c.what;
        ObjCastShadow[p] = 1;
        Frame(p);
        EXPECT_EQ(ObjAllLightCount[p], c.reached ? 1 : 0) << c.what;
    }
}

// The light a floor point gets from a light above it and from one below it, through the
// preselection's light list and the first pass's light driver (the light-model curve is 1
// everywhere, so the light is its colour times 1 - d^2 / R^2).
TEST_F(PlaneLight, AFloorPointIsLitFromAboveOnly) {
    struct Case {
        const char* what;
        float lightUp;
        float red;
    };
    const Case cases[] = {
        {"light 300 above", 300, 1000.0f * (1.0f - 90000.0f / 250000.0f)},
        {"light 300 below", -300, 0.0f},
    };
    for (const Case& c : cases) {
        Fresh();
        Light(0, 0, -c.lightUp, 0);
        LightColR[0] = 1000;
        const int p = Plane(2, 0, -200, 200, -200, 200, 1.0f);
        ObjMatDii[p] = 1.0f;
        ObjMatPho[p] = 0.0f;
        Frame(p);
        ObjHitX[p] = ObjHitY[p] = ObjHitZ[p] = 0;
        RayHitState.HitObject = p;
        RayCalcLightPass1(0, 0);
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.01f) << c.what;
        EXPECT_EQ(Rec().f[14], c.red > 0 ? 1 : 0) << c.what;
    }
}

// A plane that must not shadow itself casts only for lights within its extent on its two
// in-plane axes: a wall standing on the floor from the scene's height 0 to 100.
TEST_F(PlaneLight, AWallCastsOnlyForLightsWithinItsHeight) {
    struct Case {
        const char* what;
        float lightUp;   // the light's height in the scene's sense
        int caster;
    };
    const Case cases[] = {
        {"light at half the wall's height", 50, 0x1F},
        {"light under the floor", -50, 0},
        {"light above the wall", 150, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        Light(0, 100, -c.lightUp, 0);
        const int p = Plane(3, 0, -100, 0, -200, 200, 1.0f);
        ObjCastShadow[p] = 1;
        ObjNoSelfShadow[p] = 1;
        Frame(p);
        ASSERT_EQ(ObjAllLightCount[p], 1) << c.what;
        EXPECT_EQ(LightCasterFlag[0][p], c.caster) << c.what;
    }
}

// A wall in front of a wall shadows it only when both face the same way: one facing back has
// the receiver on its own front, where it cannot stand between a light and the receiver.
TEST_F(PlaneLight, AParallelWallShadowsAWallOnlyWhenBothFaceTheSameWay) {
    struct Case {
        int type;
        float occluderNormal;
        uint8_t row;
    };
    const Case cases[] = {{3, 1.0f, 1}, {3, -1.0f, 0}, {4, 1.0f, 1}, {4, -1.0f, 0}};
    for (const Case& c : cases) {
        Fresh();
        // Light 0 behind the occluder lights the receiver; light 1 between them reaches an
        // occluder that faces back, so that it is a caster either way.
        const bool x = c.type == 3;
        Light(0, x ? 100.0f : 0.0f, 0, x ? 0.0f : 100.0f);
        Light(1, x ? 20.0f : 5.0f, 0, x ? 5.0f : 20.0f);
        const int r = Plane(c.type, 0, -100, 100, -200, 200, 1.0f);
        const int o = Plane(c.type, 50, -10, 10, -10, 10, c.occluderNormal);
        ObjCastShadow[o] = 1;
        Frame(r);
        ASSERT_EQ(AnyLightCasterCount, 1) << c.type << " " << c.occluderNormal;
        EXPECT_EQ(ShadowObjObjTable[r][o], c.row) << c.type << " " << c.occluderNormal;
    }
}

TEST_F(PlaneLight, APlaneReceivesShadowsOfOccludersOnItsLitSide) {
    // Light 0 lights the plane; light 1 stands beside the sphere at its height, so that the
    // lights' box does not settle the question before the plane's own side does.
    struct Case {
        const char* what;
        float normal, planeY, lightY;   // ray frame
        float sphereUp;                 // the sphere's y in the scene's sense
        uint8_t row;
    };
    const Case cases[] = {
        {"floor, sphere above it", 1.0f, 0, -100, 20, 1},
        {"floor, sphere under it", 1.0f, 0, -100, -20, 0},
        {"ceiling, sphere under it", -1.0f, -100, -20, 60, 1},
        {"ceiling, sphere above it", -1.0f, -100, -20, 140, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        Light(0, 0, c.lightY, 0);
        Light(1, 60, -c.sphereUp, 30);
        const int p = Plane(2, c.planeY, -200, 200, -200, 200, c.normal);
        const int s = Sphere(0, c.sphereUp, 30, 5);
        ObjCastShadow[s] = 1;
        Frame(p);
        ASSERT_GE(ObjAllLightCount[p], 1) << c.what;
        ASSERT_EQ(AnyLightCasterCount, 1) << c.what;
        EXPECT_EQ(ShadowObjObjTable[p][s], c.row) << c.what;
    }
}

// A light that was seen last frame and that nothing in view sees now keeps no caster of last
// frame's flags, so none enters this frame's shadow lists.
TEST_F(LightPreselect, ALightNothingInViewSeesDropsLastFramesCasters) {
    // The view looks along +z: one side plane whose inside is z > 0 is enough here.
    ViewPlaneNormal[0][2] = 1.0f;
    auto frame = [&] {
        LightSelectInit();
        LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
        SortedShadowList[0] = caster_;
        SortedShadowCount = 1;
        LightShadowInitTables();
        SetupShadowQuadTable(ActiveLightCount, 320, 240);
    };
    frame();
    ASSERT_EQ(LightCasterFlag[1][caster_], 0x1F);
    ASSERT_EQ(ShadowAllCount[0][1], 1);
    // Behind the eye and farther than its reach (100): active, since 500 < 100 + view range,
    // but its whole reach box lies behind the side plane.
    LightPosZ[1] = -500.0f;
    LightMoved[1] = 1;
    frame();
    ASSERT_EQ(ActiveLightCount, 1);
    EXPECT_EQ(ObjLightCount[caster_], 0);
    EXPECT_EQ(LightCasterFlag[1][caster_], 0);
    EXPECT_EQ(LightQuadFlags[1][caster_], 0);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(ShadowAllCount[q][1], 0) << q;
    EXPECT_EQ(ShadowAllCasterCount[1], 0);
}

// With the pyramid check on, a caster outside the view keeps its shadow flags for a point
// light outside the view only while the light's reach toward it enters the view: behind the
// light, seen from the eye, it casts nothing that can be seen.
TEST_F(LightPreselect, ACasterOutsideTheViewKeepsItsFlagsWhileTheLightsReachEntersIt) {
    EngineSettings.checkpyramidsha = 1;
    ViewPlaneNormal[0][2] = 1.0f;   // inside: z > 0 from where the eye rays start
    RayOrigin[0] = RayOrigin[1] = RayOrigin[2] = 0.0f;
    EyeX = EyeY = EyeZ = 0.0f;
    // Behind the eye, which lies within its range, so the light is seen (its own position is not).
    LightPosX[1] = 0; LightPosY[1] = 0; LightPosZ[1] = -100;
    LightRange[1] = LightRangeG[1] = 250.0f;
    LightRange2[1] = LightRangeG2[1] = 62500.0f;
    const int between = Sphere(0, 0, -60, 2);   // between the light and the eye
    const int beyond = Sphere(0, 0, -300, 2);   // on the far side of the light
    for (int o : {between, beyond}) {
        ObjCastShadow[o] = 1;
        ObjMoved[o] = 1;
        ObjVisibleFlag[o][0] = ObjVisibleFlag[o][1] = 1;
        ObjLineRange[o][0] = 10; ObjLineRange[o][1] = 20;
        ObjColumnRange[o][0] = 10; ObjColumnRange[o][1] = 20;
    }
    AllInGlobalList();
    SetupNormBoxes();
    LightSelectInit();
    LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
    ASSERT_EQ(ActiveLightCount, 1);
    for (int o : {between, beyond}) {
        ASSERT_EQ(CheckBoxInPyramid(o), 0) << o;
        EXPECT_EQ(LightCasterFlag[1][o], 0x1F) << o;
    }
    EXPECT_NE(LightQuadFlags[1][between], 0);
    EXPECT_EQ(LightQuadFlags[1][beyond], 0);
    // Without the check both keep their flags.
    EngineSettings.checkpyramidsha = 0;
    LightSelectInit();
    LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
    EXPECT_NE(LightQuadFlags[1][beyond], 0);
}

// A light's samples, not its centre, are where the light calculation lights from, for every
// sample count: the view tests of the light and the shadow pruning must answer as the same
// light tested at the positions the preselection grew into the object's light box. The light
// stands just inside the left side of the view; a line light of size 5 has its one sample 2.5
// to the left, outside it, and a caster outside the view stands between that sample and what
// is in view.
class SampledLight : public LightFixture {
protected:
    struct Answers {
        int in = -1;
        int split[4][5] = {};
        bool kept = false;
    };
    void SetUp() override {
        LightFixture::SetUp();
        OpenView();
        EngineSettings.checkpyramidsha = 1;
        RayOrigin[0] = RayOrigin[1] = RayOrigin[2] = 0.0f;
        EyeX = EyeY = EyeZ = 0.0f;
        // Left, right, bottom, top: the view looks along +z, inside x > -z / 5 and so on.
        const float n[4][3] = {{1, 0, 0.2f}, {-1, 0, 0.2f}, {0, 1, 0.2f}, {0, -1, 0.2f}};
        std::memcpy(ViewPlaneNormal, n, sizeof n);
        PlaceLight(-0.5f, 0, 5, 100.0f, 1, 1, 1);
        LightRange[0] = 100.0f;
        LightRange2[0] = 10000.0f;
        LightFlareObj[0] = -1;
        LightSizeX[0] = 5.0f;
        LightSizeY[0] = LightSizeZ[0] = 0.0f;
        ObjEnabled[hit_] = 0;
        caster_ = Sphere(-2.5f, 0, 10, 0.3f);
        ObjCastShadow[caster_] = 1;
        ObjVisibleFlag[caster_][0] = ObjVisibleFlag[caster_][1] = 1;
        ObjLineRange[caster_][0] = 10; ObjLineRange[caster_][1] = 20;
        ObjColumnRange[caster_][0] = 10; ObjColumnRange[caster_][1] = 20;
        AllInGlobalList();
        ObjMoved[caster_] = 1;
        SetupNormBoxes();
    }
    Answers Ask() {
        Answers a;
        ObjMoved[caster_] = 1;
        LightMoved[0] = 1;
        LightSelectInit();
        LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
        a.kept = LightQuadFlags[0][caster_] != 0;
        a.in = CheckLightInPyramid(0);
        const int calls[4][3] = {{2, 0, 0}, {0, 2, 1}, {4, 6, 0}, {6, 4, 1}};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 5; ++k)
                a.split[c][k] = CheckLightSplitSide(0, calls[c][0], calls[c][1], 0.15f + 0.2f * float(k), calls[c][2]);
        return a;
    }
    int caster_ = -1;
};

TEST_F(SampledLight, TheSelectionTestsTheLightWhereItsSamplesAre) {
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        LightAreaSamples[0] = count;
        SetAreaLightData();
        ASSERT_EQ(AreaSampleCount[0], count);
        const Answers got = Ask();
        // The positions the light shines from, as the preselection took them: the ends of a
        // line light are its first and last samples.
        const float* b = ObjLightBox[caster_];
        const float ends[2][3] = {{b[0], -b[2], b[4]}, {b[1], -b[3], b[5]}};
        const int positions = b[0] == b[1] && b[2] == b[3] && b[4] == b[5] ? 1 : 2;
        if (count == 1) {
            ASSERT_FLOAT_EQ(b[0], -3.0f) << "the one sample lies 2.5 to the left";
        }
        // The same light tested as a point light at each of those positions.
        Answers want;
        want.in = 1;
        for (auto& row : want.split)
            for (int& v : row) v = 1;
        const int n = AreaSampleCount[0];
        for (int p = 0; p < positions; ++p) {
            AreaSampleCount[0] = 0;
            LightPosX[0] = ends[p][0]; LightPosY[0] = ends[p][1]; LightPosZ[0] = ends[p][2];
            const Answers at = Ask();
            want.in &= at.in;
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 5; ++k) want.split[c][k] &= at.split[c][k];
            want.kept = want.kept || at.kept;
        }
        AreaSampleCount[0] = n;
        LightPosX[0] = -0.5f; LightPosY[0] = 0; LightPosZ[0] = 5;
        EXPECT_EQ(got.in, want.in);
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 5; ++k) EXPECT_EQ(got.split[c][k], want.split[c][k]) << "split " << c << ", t " << k;
        // Pruning may keep more than it must, never drop a shadow some position casts.
        if (want.kept) {
            EXPECT_TRUE(got.kept);
        }
        // The point light in view prunes the caster outside it: the scene tells the cases apart.
        if (count == 0) {
            EXPECT_FALSE(got.kept);
        }
    }
}

}  // namespace
