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
    // Four corner records on the hit object with the given field-2 masks, handed to the pass's
    // own corner set-up; returns whether the pass finds that they agree.
    bool SetCorners(const int masks[4]) {
        for (int i = 0; i < 4; ++i) {
            std::memset(&corner_[i], 0, sizeof(RayRecord));
            corner_[i].f[0] = hit_;
            corner_[i].f[1] = -2;
            corner_[i].f[2] = masks[i];
        }
        return SetCommonValues(corner_[0], corner_[1], corner_[2], corner_[3]);
    }
    // Light 0 as placed, moved to slot l.
    void LightToSlot(int l) {
        LightPosX[l] = LightPosX[0]; LightPosY[l] = LightPosY[0]; LightPosZ[l] = LightPosZ[0];
        LightRangeG[l] = LightRangeG[0]; LightRangeG2[l] = LightRangeG2[0]; LightInvRangeG2[l] = LightInvRangeG2[0];
        LightColR[l] = LightColR[0]; LightColG[l] = LightColG[0]; LightColB[l] = LightColB[0];
        LightType[l] = LightType[0];
        const int o = Pass2ShadowList[0];
        for (int k = 0; k < 6; ++k) LightObjTerms[l][o][k] = LightObjTerms[0][o][k];
        LightQuadFlags[l][o] = LightQuadFlags[0][o];
        LightCount = l + 1;
        ObjLightList[hit_][0] = l;
    }
    RayRecord corner_[4];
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
        LightMaskOr = uint32_t(c.maskOr);
        SetCorners(c.masks);
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        // Every run of the shadow test writes the direction reciprocals.
        LightDirRecip[0] = 12345.0f;
        if (c.inner) RayCalcLightPass2Inner(c.index);
        else RayCalcLightPass2(c.index);
        EXPECT_EQ(LightDirRecip[0] != 12345.0f, c.tested) << c.what;
        EXPECT_EQ(RayHitState.LightSumR > 0.0f, c.lit) << c.what;
        if (c.lit) {
            EXPECT_NEAR(RayHitState.LightSumR, 640.0f, 0.05f) << c.what;
        }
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
    SetCorners(masks);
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

// Light 31 uses the sign bit of the masks: blocks whose corners share such a mask still agree,
// and the shared mask still settles the light, set or clear, without a shadow test.
TEST_F(Pass2Light, LightThirtyOneInTheMasks) {
    LightToSlot(31);
    const int b31 = int(0x80000000u);
    struct Case {
        const char* what;
        int masks[4];
        bool inner;
        int index;
        bool agree;
        bool tested;
        bool lit;
        int field2;
    };
    const Case cases[] = {
        {"all four shadowed by light 31", {b31, b31, b31, b31}, false, 0, true, false, false, b31},
        {"all four shadowed by every light", {-1, -1, -1, -1}, false, 2, true, false, false, b31},
        {"all four clear", {0, 0, 0, 0}, false, 0, true, false, true, 0},
        {"inner pixel 0 of a sub-block shadowed by light 31", {b31, b31, b31, b31}, true, 0, true, false, false, 0},
        {"light 31 differs on the top pair", {b31, 0, b31, 0}, false, 0, false, true, true, 0},
        {"light 31 set on the left pair", {b31, 0, b31, 0}, false, 1, false, false, false, b31},
        {"only light 30 differs", {b31 | (1 << 30), b31, b31, b31}, false, 0, false, false, false, b31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetCorners(c.masks), c.agree) << c.what;
        EXPECT_EQ(CommonMaskDiffer, !c.agree) << c.what;
        LightMaskOr = 0x80000000u;
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        LightDirRecip[0] = 12345.0f;
        if (c.inner) RayCalcLightPass2Inner(c.index);
        else RayCalcLightPass2(c.index);
        EXPECT_EQ(LightDirRecip[0] != 12345.0f, c.tested) << c.what;
        EXPECT_EQ(RayHitState.LightSumR > 0.0f, c.lit) << c.what;
        if (c.lit) {
            EXPECT_NEAR(RayHitState.LightSumR, 640.0f, 0.05f) << c.what;
        }
        EXPECT_EQ(RayRecordGrid[0].f[2], c.field2) << c.what;
    }
}

}  // namespace
