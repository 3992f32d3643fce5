// Light preselection: active lights, the per-object light lists, caster flags, quadrant lists
// and the receiver x occluder table with its partial refresh.
#include "light_fixture.h"

namespace {

using namespace lightfixture;

class LightPreselect : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        EngineSettings.checkpyramidsha = 0;
        std::memset(ViewPlaneNormal, 0, sizeof ViewPlaneNormal);
        MirrorPlaneCount = 0;
        ViewRange = 1e4f;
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
    EXPECT_FLOAT_EQ(LightObjTerms[1][2][caster_], 5.0f - 30.0f);
    EXPECT_FLOAT_EQ(LightObjTerms[1][5][caster_], 625.0f);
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
    // The first pass marks the cache; a frame in which nothing moved keeps the mark.
    ShadowObjObjTable[plain_][caster_] |= 2;
    for (int i = 0; i < ObjCount; ++i) ObjMoved[i] = 0;
    std::memset(LightMoved, 0, sizeof LightMoved);
    frame();
    EXPECT_EQ(ShadowObjObjTable[plain_][caster_], 3);
    // A caster that moves is re-evaluated in the rows of receivers that did not.
    ObjMoved[caster_] = 1;
    frame();
    EXPECT_EQ(ShadowObjObjTable[plain_][caster_], 1);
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

}  // namespace
