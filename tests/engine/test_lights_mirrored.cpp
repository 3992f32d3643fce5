// Known answers of the mirrored light drivers and of the area-light workers that no other test
// reaches: the point seen in a mirror, lit in the first and the second pass, and area lights of
// two samples in the second pass and in mirrors. With the flat light-model curve a light's
// intensity is 1, so a sample adds its colour times 1 - d^2 / R^2 (the numbers below).
#include <cstring>

#include "light_fixture.h"

namespace {

using namespace lightfixture;

// The mirror is the fixture's hit object; the object seen in it is a unit sphere at z -20 whose
// lit point is (0, 0, -19). The light sits 3 along +x from that point with reach 5 (0.64 of its
// colour); the occluder halfway there is opaque.
class Mirrored : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        seen_ = Sphere(0, 0, -20, 1);
        ObjMatDii[seen_] = 1.0f;
        ObjMatPho[seen_] = 0.0f;
        ObjHitX[seen_] = 0; ObjHitY[seen_] = 0; ObjHitZ[seen_] = -19;
        RayHitState.MirrorHitObject = seen_;
        RayHitState.NearestDist2 = 1;
        RayHitState.PrimaryDist2 = 1;
        FarDist2 = 1e8f;
        ObjAllLightList[seen_][0] = 0;
        ObjAllLightCount[seen_] = 1;
        PlaceLight(3, 0, -19, 5.0f, 1000, 500, 250);
        far_ = Sphere(0, 0, 40, 1);
        mid_ = Sphere(1.5f, 0, -19, 0.5f);
        for (int o : {far_, mid_}) {
            Terms(o);
            LightCasterFlag[0][o] = 1;
            ShadowObjObjTable[seen_][o] = 1;
            MirrorObjFlags[hit_][o] = 0;
        }
        ShadowAllCasterList[0][0] = far_;
        ShadowAllCasterList[0][1] = mid_;
        ShadowAllCasterCount[0] = 2;
        MirrorShadowCount[hit_] = 0;
    }
    void TearDown() override {
        std::memset(ShadowObjObjTable[seen_], 0, size_t(ObjCount));
        std::memset(MirrorObjFlags[hit_], 0, size_t(ObjCount));
        std::memset(AreaSampleCount, 0, sizeof AreaSampleCount);
        LightFixture::TearDown();
    }
    void ClearRecord() { std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord)); }
    // The light's all-casters list: the far sphere, then the occluder halfway (count entries in
    // use), the occluder a caster of the light or not; no cache marks, no mirror flags yet.
    void Casters(int count, int flag) {
        ShadowAllCasterList[0][0] = far_;
        ShadowAllCasterList[0][1] = mid_;
        ShadowAllCasterCount[0] = count;
        LightCasterFlag[0][mid_] = flag;
        ShadowObjObjTable[seen_][mid_] = 1;
        MirrorObjFlags[hit_][mid_] = 0;
    }
    // Four corner records of a second-pass block whose mirrored points carry these field-3 masks.
    void Corners(const int masks[4]) {
        RayRecord c[4];
        for (int i = 0; i < 4; ++i) {
            std::memset(&c[i], 0, sizeof(RayRecord));
            c[i].f[0] = hit_;
            c[i].f[1] = seen_;
            c[i].f[3] = masks[i];
        }
        SetCommonValues(c[0], c[1], c[2], c[3]);
    }
    // Light 0 as an area light of two samples of colour (100, 50, 10): sample 0 at the light
    // (d^2 9: 0.64) and sample 1 offset 3 along z (d^2 18: 0.28); the occluder halfway to the
    // light stands only in front of sample 0.
    void TwoSamples() {
        AreaSampleCount[0] = 2;
        AreaShadowSampleCount[0] = 2;
        const float off[2][3] = {{0, 0, 0}, {0, 0, 3}};
        for (int k = 0; k < 2; ++k) {
            AreaSampleX[0][k] = off[k][0]; AreaSampleY[0][k] = off[k][1]; AreaSampleZ[0][k] = off[k][2];
            AreaSampleColR[0][k] = 100; AreaSampleColG[0][k] = 50; AreaSampleColB[0][k] = 10;
            AreaSampleRadius[0][k] = 0;
            AreaSampleStamp[0][k] = AreaMirrSampleStamp[0][k] = FrameParity;
        }
        LightFlicker[0] = 1;
    }
    int seen_ = -1, far_ = -1, mid_ = -1;
};

TEST_F(Mirrored, FirstPassPointLight) {
    struct Case {
        const char* name;
        float lightX;        // light at (lightX, 0, -19)
        int casters;         // entries of the all-casters list in use
        int casterFlag;      // LightCasterFlag of the occluder halfway
        float farDist2;
        float red;
        int field3;
        bool marked;         // MirrorObjFlags[mirror][occluder] bit 2, cache bit 4
    };
    const Case cases[] = {
        {"no casters", 3, 0, 1, 1e8f, 640, 0, false},
        {"occluder halfway", 3, 2, 1, 1e8f, 0, 1, true},
        {"occluder not a caster of the light", 3, 2, 0, 1e8f, 640, 0, false},
        {"light out of reach", 6, 2, 1, 1e8f, 0, 1, false},
        {"mirrored point beyond the far distance", 3, 2, 1, 2.0f, 0, 0, false},
    };
    for (const Case& c : cases) {
        PlaceLight(c.lightX, 0, -19, 5.0f, 1000, 500, 250);
        for (int o : {far_, mid_}) Terms(o);
        Casters(c.casters, c.casterFlag);
        FarDist2 = c.farDist2;
        ClearRecord();
        RayCalcLightMirrPass1();
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.05f) << c.name;
        EXPECT_NEAR(RayHitState.LightSumG, c.red / 2, 0.05f) << c.name;
        EXPECT_NEAR(RayHitState.LightSumB, c.red / 4, 0.05f) << c.name;
        EXPECT_EQ(Rec().f[3], c.field3) << c.name;
        EXPECT_EQ(Rec().f[2], 0) << c.name;
        EXPECT_EQ(MirrorObjFlags[hit_][mid_], c.marked ? 2 : 0) << c.name;
        EXPECT_EQ(ShadowObjObjTable[seen_][mid_], c.marked ? 5 : 1) << c.name;
        EXPECT_EQ(MirrorObjFlags[hit_][far_], 0) << c.name;
        if (c.marked) {
            EXPECT_EQ(ShadowAllCasterList[0][0], mid_) << "the blocker moves to the front";
            EXPECT_EQ(ShadowAllCasterList[0][1], far_);
        }
    }
}

TEST_F(Mirrored, SecondPassPointLightByTheCornersMirrorMasks) {
    MirrorShadowList[hit_][0] = mid_;
    struct Case {
        const char* name;
        int masks[4];
        int type;
        uint8_t cache;       // ShadowObjObjTable[seen][occluder]
        int listed;          // entries of the mirror's second-pass list
        float red;
        int field3;
    };
    const Case cases[] = {
        {"every corner shadowed", {1, 1, 1, 1}, 1, 5, 1, 0, 1},
        {"no corner shadowed", {0, 0, 0, 0}, 1, 5, 1, 640, 0},
        {"the light's bit set in all four, other bits differ", {1, 3, 1, 1}, 1, 1, 1, 0, 1},
        {"the light's bit clear in all four, other bits differ", {0, 2, 0, 0}, 1, 5, 1, 640, 0},
        {"corners differ: the occluder marked for mirrored points blocks", {1, 0, 1, 0}, 1, 5, 1, 0, 1},
        {"corners differ: occluder not marked for mirrored points", {1, 0, 1, 0}, 1, 3, 1, 640, 0},
        {"corners differ, empty list", {1, 0, 1, 0}, 1, 5, 0, 640, 0},
        {"light of type 0", {1, 1, 1, 1}, 0, 5, 1, 640, 0},
    };
    for (const Case& c : cases) {
        LightType[0] = c.type;
        ShadowObjObjTable[seen_][mid_] = c.cache;
        MirrorShadowCount[hit_] = c.listed;
        Corners(c.masks);
        ClearRecord();
        RayCalcLightMirrPass2();
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.05f) << c.name;
        EXPECT_EQ(Rec().f[3], c.field3) << c.name;
        EXPECT_EQ(ShadowObjObjTable[seen_][mid_], c.cache) << c.name << ": the second pass marks nothing";
    }
    FarDist2 = 2.0f;
    const int shadowed[4] = {0, 0, 0, 0};
    Corners(shadowed);
    ClearRecord();
    RayCalcLightMirrPass2();
    EXPECT_EQ(RayHitState.LightSumR, 0.0f) << "beyond the far distance";
}

// The second pass's area worker lights the directly seen point (the fixture's (0, 0, 1)); the
// light and its samples move there, the occluder with them.
TEST_F(Mirrored, AreaLightSecondPassDirect) {
    PlaceLight(3, 0, 1, 5.0f, 1000, 500, 250);
    TwoSamples();
    // One occluder halfway to sample 0, one halfway to sample 1 (at (3, 0, 4)).
    const int occ0 = Sphere(1.5f, 0, 1, 0.5f);
    const int occ1 = Sphere(1.5f, 0, 2.5f, 0.5f);
    Pass2ShadowList[0] = occ0;
    Pass2ShadowList[1] = occ1;
    LightMaskOr = 0;   // area lights are lit whatever the corners tested
    struct Case {
        const char* name;
        int occluders;        // entries of the block's list in use
        uint8_t cache;        // ShadowObjObjTable[hit][occluder]
        int quad;             // LightQuadFlags of the occluders
        int shadowSamples;
        bool stale0, stale1;  // a sample whose stamp the first pass did not renew
        float red;            // 100 x the factors of the samples that arrive
        int field2;
    };
    const Case cases[] = {
        {"occluder before sample 0", 1, 3, 1, 2, false, false, 28, 1},
        {"occluders before both samples", 2, 3, 1, 2, false, false, 0, 1},
        {"both blocked, only sample 0 tested: sample 1 adds its full light", 2, 3, 1, 1, false, false, 28, 1},
        {"no sample tested", 2, 3, 1, 0, false, false, 92, 0},
        {"occluders not marked by the first pass", 2, 1, 1, 2, false, false, 92, 0},
        {"occluders in no quadrant of the light", 2, 3, 0, 2, false, false, 92, 0},
        {"sample 0 stale", 1, 3, 1, 2, true, false, 28, 0},
        {"sample 1 stale", 1, 3, 1, 2, false, true, 0, 1},
        {"both stale", 1, 3, 1, 2, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        Pass2ShadowCount = c.occluders;
        for (int o : {occ0, occ1}) {
            ShadowObjObjTable[hit_][o] = c.cache;
            LightQuadFlags[0][o] = c.quad;
        }
        AreaShadowSampleCount[0] = c.shadowSamples;
        AreaSampleStamp[0][0] = c.stale0 ? uint8_t(3 - FrameParity) : FrameParity;
        AreaSampleStamp[0][1] = c.stale1 ? uint8_t(3 - FrameParity) : FrameParity;
        ClearRecord();
        RayCalcLightPass2(2);
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.01f) << c.name;
        EXPECT_NEAR(RayHitState.LightSumG, c.red / 2, 0.01f) << c.name;
        EXPECT_NEAR(RayHitState.LightSumB, c.red / 10, 0.01f) << c.name;
        EXPECT_EQ(Rec().f[2], c.field2) << c.name;
        EXPECT_EQ(ShadowObjObjTable[hit_][occ0], c.cache) << c.name << ": the second pass marks nothing";
        EXPECT_EQ(AreaSampleStamp[0][0], c.stale0 ? uint8_t(3 - FrameParity) : FrameParity) << c.name;
    }
}

TEST_F(Mirrored, AreaLightFirstPassMirrored) {
    TwoSamples();
    struct Case {
        const char* name;
        float range;
        int casters;
        int casterFlag;
        float red;
        int field3;
        bool marked;
        bool stamp1;          // sample 1's mirrored stamp renewed
    };
    // Reach 4.2: sample 1 (d^2 18 > 17.64) is out of it; sample 0 adds 1 - 9 / 17.64.
    const float near0 = 100.0f * (1.0f - 9.0f / 17.64f);
    const Case cases[] = {
        {"only the far caster listed", 5, 1, 1, 92, 0, false, true},
        {"occluder before sample 0", 5, 2, 1, 28, 1, true, true},
        {"occluder not a caster of the light", 5, 2, 0, 92, 0, false, true},
        {"empty all-casters list", 5, 0, 1, 92, 0, false, true},
        {"sample 1 out of reach, only the far caster", 4.2f, 1, 1, near0, 0, false, false},
        {"sample 1 out of reach, blocked", 4.2f, 2, 1, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        PlaceLight(3, 0, -19, c.range, 1000, 500, 250);
        Casters(c.casters, c.casterFlag);
        const uint8_t old = uint8_t(3 - FrameParity);
        AreaMirrSampleStamp[0][0] = AreaMirrSampleStamp[0][1] = old;
        AreaSampleStamp[0][0] = AreaSampleStamp[0][1] = old;
        ClearRecord();
        RayCalcLightMirrPass1();
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.01f) << c.name;
        EXPECT_NEAR(RayHitState.LightSumB, c.red / 10, 0.01f) << c.name;
        EXPECT_EQ(Rec().f[3], c.field3) << c.name;
        EXPECT_EQ(Rec().f[2], 0) << c.name;
        EXPECT_EQ(Rec().f[14], 0) << c.name << ": no mark of the directly seen point";
        EXPECT_EQ(MirrorObjFlags[hit_][mid_], c.marked ? 2 : 0) << c.name;
        EXPECT_EQ(ShadowObjObjTable[seen_][mid_], c.marked ? 5 : 1) << c.name;
        EXPECT_EQ(AreaMirrSampleStamp[0][0], FrameParity) << c.name;
        EXPECT_EQ(AreaMirrSampleStamp[0][1], c.stamp1 ? FrameParity : old) << c.name;
        EXPECT_EQ(AreaSampleStamp[0][0], old) << c.name << ": the direct stamps stay";
    }
}

TEST_F(Mirrored, AreaLightSecondPassMirrored) {
    TwoSamples();
    MirrorShadowList[hit_][0] = mid_;
    MirrorShadowCount[hit_] = 1;
    struct Case {
        const char* name;
        uint8_t cache;
        int casterFlag;
        int type;
        int listed;
        int flicker;
        bool stale0;
        float red;
        int field3;
    };
    const Case cases[] = {
        {"occluder marked for mirrored points", 5, 1, 1, 1, 1, false, 28, 1},
        {"occluder marked for direct points only", 3, 1, 1, 1, 1, false, 92, 0},
        {"occluder not a caster of the light", 5, 0, 1, 1, 1, false, 92, 0},
        {"light of type 0", 5, 1, 0, 1, 1, false, 92, 0},
        {"empty mirror list", 5, 1, 1, 0, 1, false, 92, 0},
        {"sample 0 stale", 5, 1, 1, 1, 1, true, 28, 0},
        // With the model evaluated once per call, at sample 0, a skipped sample 0 leaves the
        // others without light.
        {"sample 0 stale, one model for all samples", 5, 1, 1, 1, 0, true, 0, 0},
        {"one model for all samples", 5, 1, 1, 1, 0, false, 28, 1},
    };
    for (const Case& c : cases) {
        ShadowObjObjTable[seen_][mid_] = c.cache;
        LightCasterFlag[0][mid_] = c.casterFlag;
        LightType[0] = c.type;
        MirrorShadowCount[hit_] = c.listed;
        LightFlicker[0] = c.flicker;
        AreaMirrSampleStamp[0][0] = c.stale0 ? uint8_t(3 - FrameParity) : FrameParity;
        AreaMirrSampleStamp[0][1] = FrameParity;
        const int masks[4] = {1, 0, 1, 0};
        Corners(masks);
        ClearRecord();
        RayCalcLightMirrPass2();
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.01f) << c.name;
        EXPECT_NEAR(RayHitState.LightSumG, c.red / 2, 0.01f) << c.name;
        EXPECT_EQ(Rec().f[3], c.field3) << c.name;
        EXPECT_EQ(ShadowObjObjTable[seen_][mid_], c.cache) << c.name;
        EXPECT_EQ(MirrorObjFlags[hit_][mid_], 0) << c.name;
    }
}

}  // namespace
