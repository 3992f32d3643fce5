// The second pass's light decisions: the corners' shadow masks settle a light where they
// agree; only where the corner pair of the point differs does the shadow test run.
#include "light_fixture.h"

namespace {

using namespace lightfixture;

class Pass2Light : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        PlaceLight(3, 0, 1, 5.0f, 1000, 500, 250);
        // A marked occluder that does not stand between the point and the light: when the
        // test runs, the light comes through.
        const int o = Sphere(0, 0, 40, 1);
        Terms(o);
        ShadowObjObjTable[hit_][o] = 3;
        LightQuadFlags[0][o] = 0x1F;
        Pass2ShadowList[0] = o;
        Pass2ShadowCount = 1;
        LightMaskOr = 1;
        RayHitState.HitNormal[0] = 1; RayHitState.HitNormal[1] = 0; RayHitState.HitNormal[2] = 0;
    }
};

TEST_F(Pass2Light, CornerMasksSplitPointsInnerPixelsAndLightType) {
    struct Case {
        const char* what;
        int masks[4];   // field 2 of the corners top left, top right, bottom left, bottom right
        bool inner;
        int index;      // split point 0 to 4, or inner pixel 0 to 3
        int type;
        int maskOr;
        bool tested;    // the shadow test ran
        bool lit;
        int field2;     // what a split point's record gets
    };
    const Case cases[] = {
        {"common mask set", {1, 1, 1, 1}, false, 0, 1, 1, false, false, 1},
        {"common mask clear", {0, 0, 0, 0}, false, 2, 1, 1, false, true, 0},
        {"top: TL and TR differ", {1, 0, 1, 0}, false, 0, 1, 1, true, true, 0},
        {"left: TL and BL both set", {1, 0, 1, 0}, false, 1, 1, 1, false, false, 1},
        {"centre: TL and BR both set", {1, 0, 0, 1}, false, 2, 1, 1, false, false, 1},
        {"right: TR and BR both clear", {1, 0, 0, 0}, false, 3, 1, 1, false, true, 0},
        {"bottom: BL and BR differ", {1, 0, 1, 0}, false, 4, 1, 1, true, true, 0},
        {"inner 0 always tests", {1, 1, 0, 1}, true, 0, 1, 1, true, true, 0},
        {"inner 1: TL and TR both set", {1, 1, 0, 0}, true, 1, 1, 1, false, false, 0},
        {"inner 2: TL and BL differ", {1, 1, 0, 0}, true, 2, 1, 1, true, true, 0},
        {"inner 3: TR and BL differ", {0, 1, 0, 0}, true, 3, 1, 1, true, true, 0},
        {"light type 0 is never shadowed", {1, 0, 1, 0}, false, 0, 0, 1, false, true, 0},
        {"no corner tested the light", {1, 0, 1, 0}, false, 0, 1, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        LightType[0] = c.type;
        LightMaskOr = c.maskOr;
        bool same = true;
        for (int i = 0; i < 4; ++i) {
            CornerMask[i] = c.masks[i];
            same = same && c.masks[i] == c.masks[0];
        }
        CommonMask = same ? c.masks[0] : -1;
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        // Every run of the shadow test writes the direction reciprocals.
        LightDirRecip[0] = 12345.0f;
        if (c.inner) RayCalcLightPass2Inner(c.index);
        else RayCalcLightPass2(c.index);
        EXPECT_EQ(LightDirRecip[0] != 12345.0f, c.tested) << c.what;
        EXPECT_EQ(RayHitState.LightSumR > 0.0f, c.lit) << c.what;
        if (c.lit) EXPECT_NEAR(RayHitState.LightSumR, 640.0f, 0.05f) << c.what;
        EXPECT_EQ(RayRecordGrid[0].f[2], c.field2) << c.what;
    }
}

TEST_F(Pass2Light, DifferingCornersFindABlockerOnlyWhereThePassOneMarkedIt) {
    const int mid = Sphere(1.5f, 0, 1, 0.5f);
    Terms(mid);
    LightQuadFlags[0][mid] = 0x1F;
    Pass2ShadowList[1] = mid;
    Pass2ShadowCount = 2;
    const int masks[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) CornerMask[i] = masks[i];
    CommonMask = -1;
    LightType[0] = 1;
    struct Case {
        uint8_t cache;
        bool lit;
    };
    for (const Case& c : {Case{1, true}, Case{5, true}, Case{3, false}}) {
        ShadowObjObjTable[hit_][mid] = c.cache;
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        RayCalcLightPass2(0);
        EXPECT_EQ(RayHitState.LightSumR > 0.0f, c.lit) << int(c.cache);
        EXPECT_EQ(RayRecordGrid[0].f[2], c.lit ? 0 : 1) << int(c.cache);
    }
}

}  // namespace
