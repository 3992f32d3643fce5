// Known answers of the light calculation and the pixel writers: the light model with a
// constant curve, a five-sample line light, an opaque occluder in the first pass, two lights each
// shadow-tested along its own vector, the pixel colour packing with its two clamps, a 4 x 4
// block filled from its corners, and the radiosity samples of every surface type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "light_fixture.h"
#include "render/rayrender_fill.h"

namespace lighttest_known {

using namespace lightfixture;

TEST_F(LightFixture, ConstantCurveGivesColourTimesTheFalloff) {
    struct Case {
        float dist;
        float factor;   // 1 - d^2 / R^2, or 0 out of reach
        bool tested;    // the light's bit in field 14
    };
    const Case cases[] = {{1.0f, 0.96f, true}, {3.0f, 0.64f, true}, {4.5f, 0.19f, true}, {5.0f, 0.0f, false},
                          {7.0f, 0.0f, false}};
    for (const Case& c : cases) {
        PlaceLight(c.dist, 0, 1, 5.0f, 1000, 500, 250);
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        RayCalcLightPass1(0, 0);
        EXPECT_NEAR(RayHitState.LightSumR, 1000 * c.factor, 0.05) << c.dist;
        EXPECT_NEAR(RayHitState.LightSumG, 500 * c.factor, 0.05) << c.dist;
        EXPECT_NEAR(RayHitState.LightSumB, 250 * c.factor, 0.05) << c.dist;
        EXPECT_EQ(Rec().f[14], c.tested ? 1 : 0) << c.dist;
        EXPECT_EQ(Rec().f[2], 0) << c.dist;
    }
}

TEST_F(LightFixture, OpaqueOccluderShadowsAndMarksTheCache) {
    PlaceLight(3, 0, 1, 5.0f, 1000, 500, 250);
    const int far = Sphere(0, 0, 40, 1);          // never on the segment
    const int mid = Sphere(1.5f, 0, 1, 0.5f);     // halfway between point and light
    for (int o : {far, mid}) {
        Terms(o);
        ShadowObjObjTable[hit_][o] = 1;
        int32_t* box = LightObjScreenBox[0][o];
        box[0] = 0; box[1] = 100; box[2] = 0; box[3] = 100;
    }
    LineShadowLists[0][0][0] = far;
    LineShadowLists[0][0][1] = mid;
    LineShadowCounts[0][0] = 2;
    RayCalcLightPass1(0, 0);
    EXPECT_EQ(RayHitState.LightSumR, 0.0f);
    EXPECT_EQ(Rec().f[2], 1);
    EXPECT_EQ(Rec().f[14], 1);
    EXPECT_EQ(ShadowObjObjTable[hit_][mid], 3);
    EXPECT_EQ(ShadowObjObjTable[hit_][far], 1);
    EXPECT_EQ(shaRow_[mid], 1);
    EXPECT_EQ(shaRow_[far], 0);
    // The blocker moves to the front of the line's list for the next pixel.
    EXPECT_EQ(LineShadowLists[0][0][0], mid);
    EXPECT_EQ(LineShadowLists[0][0][1], far);
}

// Two lights, each with its own shadow list: every light is shadow-tested along its own light
// vector, whatever the light before it was and however its test went. The occluders: a sits
// between the point and light 0, b between the point and light 1.
TEST_F(LightFixture, EachLightIsShadowTestedAlongItsOwnVector) {
    PlaceLight(3, 0, 1, 5.0f, 1000, 500, 250);
    LightPosX[1] = -3; LightPosY[1] = 0; LightPosZ[1] = 1;
    LightRangeG[1] = 5.0f;
    LightRangeG2[1] = 25.0f;
    LightInvRangeG2[1] = 1.0f / 25.0f;
    LightColR[1] = 100; LightColG[1] = 50; LightColB[1] = 25;
    LightType[1] = 1;
    LightCount = 2;
    ObjLightList[hit_][1] = 1;
    ObjLightCount[hit_] = 2;
    const int a = Sphere(1.5f, 0, 1, 0.5f), b = Sphere(-1.5f, 0, 1, 0.5f);
    for (int o : {a, b}) {
        ShadowObjObjTable[hit_][o] = 1;
        for (int l = 0; l < 2; ++l) {
            const float cx = LightPosX[l] - ObjPosX[o], cy = LightPosY[l] + ObjPosY[o], cz = LightPosZ[l] - ObjPosZ[o];
            const float t[6] = {cx, cy, cz, cx * cx, cy * cy, cz * cz};
            for (int k = 0; k < 6; ++k) LightObjTerms[l][o][k] = t[k];
            int32_t* box = LightObjScreenBox[l][o];
            box[0] = 0; box[1] = 100; box[2] = 0; box[3] = 100;
        }
    }
    struct Case {
        int list0, list1;   // the one occluder in each light's list, -1 for none
        float red;          // 0.64 of each unblocked light's red
        int blocked;        // field 2: the lights an occluder blocked
    };
    const Case cases[] = {
        {-1, -1, 640.0f + 64.0f, 0}, {a, -1, 64.0f, 1}, {-1, b, 640.0f, 2},
        {a, b, 0.0f, 3},             {b, a, 640.0f + 64.0f, 0},   // each occluder off the other light's path
    };
    for (const Case& c : cases) {
        const int lists[2] = {c.list0, c.list1};
        for (int l = 0; l < 2; ++l) {
            LineShadowCounts[0][l] = lists[l] >= 0 ? 1 : 0;
            LineShadowLists[0][l][0] = lists[l];
            std::memset(ShadowObjObjTable[hit_], 0, size_t(ObjCount));
            ShadowObjObjTable[hit_][a] = ShadowObjObjTable[hit_][b] = 1;
        }
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        RayCalcLightPass1(0, 0);
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.05f) << c.list0 << " " << c.list1;
        EXPECT_EQ(Rec().f[2], c.blocked) << c.list0 << " " << c.list1;
        EXPECT_EQ(Rec().f[14], 3) << c.list0 << " " << c.list1;
        // The light vector left behind is the last light's.
        EXPECT_EQ(RayHitState.LightVec[0], -3.0f) << c.list0 << " " << c.list1;
    }
}

// A light with a projection texture adds the texture's colour where it is not shadowed; behind
// an opaque occluder it adds what a plain light adds there: nothing.
TEST_F(LightFixture, TexturedLightBehindAnOpaqueOccluderAddsNothing) {
    PlaceLight(3, 0, 1, 5.0f, 1000, 500, 250);
    const int flare = Sphere(3, 0, 1, 0.5f);
    ObjActTexture[flare][ACT_GLOW] = 3;   // a slot without a picture reads white texels
    LightFlareObj[0] = flare;
    const int mid = Sphere(1.5f, 0, 1, 0.5f);
    Terms(mid);
    ShadowObjObjTable[hit_][mid] = 1;
    int32_t* box = LightObjScreenBox[0][mid];
    box[0] = 0; box[1] = 100; box[2] = 0; box[3] = 100;
    struct Case {
        bool textured, blocked;
        float red, green;   // light sums: 1 - 9/25 = 0.64 of the colour, or of the white texel
    };
    const Case cases[] = {
        {false, false, 640.0f, 320.0f},
        {true, false, 63488.0f * 0.64f, 2016.0f * 32.0f * 0.64f},
        {false, true, 0.0f, 0.0f},
        {true, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        LightTextured[0] = c.textured ? 1 : 0;
        LineShadowLists[0][0][0] = mid;
        LineShadowCounts[0][0] = c.blocked ? 1 : 0;
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        RayCalcLightPass1(0, 0);
        EXPECT_NEAR(RayHitState.LightSumR, c.red, 0.05f) << c.textured << c.blocked;
        EXPECT_NEAR(RayHitState.LightSumG, c.green, 0.05f) << c.textured << c.blocked;
        EXPECT_EQ(Rec().f[2], c.blocked ? 1 : 0) << c.textured << c.blocked;
    }
}

TEST_F(LightFixture, FiveSampleLineLightSumsItsSamples) {
    PlaceLight(0, 0, 11, 20.0f, 600, 300, 60);
    LightSizeX[0] = 2.0f;
    LightAreaSamples[0] = 5;
    LightFlicker[0] = 1;
    SetAreaLightData();
    ASSERT_EQ(AreaSampleCount[0], 5);
    const float xs[5] = {-1, -0.5f, 0, 0.5f, 1};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(AreaSampleX[0][k], xs[k]);
        EXPECT_FLOAT_EQ(AreaSampleColR[0][k], 100.0f);
    }
    RayCalcLightPass1(0, 0);
    // Sum over the samples of (1 - (100 + x^2) / 400) = 5 - 502.5 / 400.
    const double f = 5.0 - 502.5 / 400.0;
    EXPECT_NEAR(RayHitState.LightSumR, 100.0 * f, 1e-3);
    EXPECT_NEAR(RayHitState.LightSumG, 50.0 * f, 1e-3);
    EXPECT_NEAR(RayHitState.LightSumB, 10.0 * f, 1e-3);
    EXPECT_EQ(Rec().f[14], 1);
    EXPECT_EQ(Rec().f[2], 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(AreaSampleStamp[0][k], FrameParity);
}

TEST_F(LightFixture, AreaSampleLayouts) {
    struct Case {
        float sx, sy, sz;
        int wanted, used;
    };
    const Case cases[] = {{2, 0, 0, 5, 5}, {2, 0, 0, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 0, 10, 10}, {1, 1, 0, 16, 16}, {1, 1, 1, 30, 27}, {1, 1, 1, 1000, 1000}};
    for (const Case& c : cases) {
        PlaceLight(0, 0, 0, 100, 1, 1, 1);
        LightSizeX[0] = c.sx; LightSizeY[0] = c.sy; LightSizeZ[0] = c.sz;
        LightAreaSamples[0] = c.wanted;
        SetAreaLightData();
        EXPECT_EQ(AreaSampleCount[0], c.used) << c.wanted;
        EXPECT_EQ(AreaShadowSampleCount[0], c.used) << c.wanted;
        EXPECT_FLOAT_EQ(AreaSampleColR[0][0], 1.0f / float(c.used + 1)) << c.wanted;
        float lo = 1e9f, hi = -1e9f;
        for (int k = 0; k < c.used; ++k) {
            lo = std::fmin(lo, AreaSampleX[0][k]);
            hi = std::fmax(hi, AreaSampleX[0][k]);
        }
        EXPECT_FLOAT_EQ(lo, -0.5f * c.sx) << c.wanted;
        EXPECT_LE(hi, 0.5f * c.sx) << c.wanted;
    }
}

TEST_F(LightFixture, CubeLightOfFewerThanEightSamplesIsOneSampleAtTheLight) {
    for (int wanted : {1, 7}) {
        PlaceLight(0, 0, 11, 20.0f, 600, 300, 60);
        LightSizeX[0] = LightSizeY[0] = LightSizeZ[0] = 2.0f;
        LightAreaSamples[0] = wanted;
        SetAreaLightData();
        ASSERT_EQ(AreaSampleCount[0], 1) << wanted;
        EXPECT_EQ(LightAreaSamples[0], 1) << wanted;
        EXPECT_EQ(AreaSampleX[0][0], 0.0f) << wanted;
        EXPECT_EQ(AreaSampleY[0][0], 0.0f) << wanted;
        EXPECT_EQ(AreaSampleZ[0][0], 0.0f) << wanted;
        // One sample: the colour divided by n + 1 = 2.
        EXPECT_EQ(AreaSampleColR[0][0], 300.0f) << wanted;
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        RayCalcLightPass1(0, 0);
        // The point (0, 0, 1) is 10 from the light: falloff 1 - 100 / 400 = 0.75.
        EXPECT_NEAR(RayHitState.LightSumR, 300.0 * 0.75, 1e-3) << wanted;
        EXPECT_NEAR(RayHitState.LightSumG, 150.0 * 0.75, 1e-3) << wanted;
        EXPECT_NEAR(RayHitState.LightSumB, 30.0 * 0.75, 1e-3) << wanted;
    }
}

TEST_F(LightFixture, CurveIndicesOfLongBumpedNormalsStayInTheCurve) {
    // A curve whose last entry (index 2047) is 2 and whose entries past either end, which
    // a normal longer than 1 would reach unclamped, are 1000.
    static float curve[LightModelCurveSize + 4096];
    for (float& v : curve) v = 1000.0f;
    float* centre = curve + 2048 + LightModelCurveSize / 2;
    for (int i = -2047; i <= 2047; ++i) centre[i] = 1.0f;
    centre[2047] = 2.0f;
    centre[-2047] = 3.0f;
    for (int k = 0; k < LightModelCurveCount; ++k) LightModelCurveCentre[k] = centre;
    FindLightModelCurveTails();
    DiffuseOnly(0);
    struct Case {
        float n;        // the normal's length along the light direction
        float want;     // diffuse curve value x (0 x specular + 1)
    };
    // The light lies straight along -N's ray-frame sense at D = (0, 0, 1): the diffuse index is
    // -(Dz * Nz) * 2047, so N = (0, 0, -n) reads index n * 2047 and N = (0, 0, n) reads -n * 2047.
    const Case cases[] = {{-1.0f, 2.0f}, {-1.2f, 2.0f}, {-1.5f, 2.0f}, {1.2f, 3.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases) {
        const float D[3] = {0, 0, 1}, N[3] = {0, 0, c.n}, R[3] = {0, 0, 0};
        EXPECT_EQ(LightModelIntensity(hit_, D, 1.0f, N, R, 0, 0), c.want) << c.n;
    }
}

// The diffuse index: the nearest whole number to 2047 x the cosine (ties to even), kept in
// -2047 .. last (last: where the curve's constant tail starts); NaN reads entry 0. Each entry of
// the curve holds its own index, so the intensity names the entry read.
TEST_F(LightFixture, CurveIndexRoundsAndClampsEveryInput) {
    static float curves[2][LightModelCurveSize];
    for (int k = 0; k < LightModelCurveSize; ++k) {
        const int i = k - 2048;
        curves[0][k] = float(i);                  // no tail: last 2047
        curves[1][k] = float(i < -10 ? i : -10);  // tail from -10
    }
    DiffuseOnly(1);
    const float inf = INFINITY, nan = std::nanf("");
    struct Case {
        float c;      // the cosine: N = (0, 0, -c) against D = (0, 0, 1)
        float want0;  // entry read without a tail
        float want1;  // entry read with the tail from -10
    };
    const Case cases[] = {
        {0.5f, 1024, -10},              // 1023.5 rounds to even
        {-0.5f, -1024, -1024},
        {1.0f, 2047, -10},   {-1.0f, -2047, -2047},
        {1.3f, 2047, -10},   {-1.3f, -2047, -2047},   // bumped normals longer than 1
        {1e30f, 2047, -10},  {-1e30f, -2047, -2047},  // beyond the int range
        {inf, 2047, -10},    {-inf, -2047, -2047},
        {nan, 0, -10},
        {-0.0f, 0, -10},     {-12.0f / 2047, -12, -12}, {-9.6f / 2047, -10, -10},
    };
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < LightModelCurveCount; ++k) LightModelCurveCentre[k] = curves[t] + 2048;
        FindLightModelCurveTails();
        ASSERT_EQ(LightModelCurveLast[1], t == 0 ? 2047 : -10);
        for (const Case& c : cases) {
            const float D[3] = {0, 0, 1}, N[3] = {0, 0, -c.c}, R[3] = {0, 0, 0};
            EXPECT_EQ(LightModelIntensity(hit_, D, 1.0f, N, R, 0, 0), t == 0 ? c.want0 : c.want1)
                << "cosine " << c.c << " curve " << t;
        }
    }
}

// A procedural cube light keeps the cube points whose 5 x 5 x 5 cells of its flare sphere's
// volume hold colour. With k = 3 the points sit at cells 8.5, 15.5 and 22.5 of each axis; the
// cells around 22.5 round to 20, 22, 22, 24, 24, so one cell at 22 counts 2 x 2 x 2 times for
// the corner point (+0.5, +0.5, +0.5) and for no other point.
TEST_F(LightFixture, ProceduralCubeLightKeepsThePointsWithMaterial) {
    std::vector<uint16_t> space(32 * 32 * 32);
    std::vector<float> ramp(1024 * 4 + 1024, 0.0f);
    ramp[1 * 4 + 1] = 1; ramp[1 * 4 + 2] = 2; ramp[1 * 4 + 3] = 3;   // entry 1: cells 32 ... 63
    ramp[1023 * 4 + 1] = 4;                                            // the last entry
    const int flare = Sphere(0, 0, 0, 1);
    struct Case {
        const char* name;
        int option;
        bool volume;
        uint16_t cell;        // value of cell (22, 22, 22); every other cell is 0
        int used;
        float x, r, g, b;     // the first sample's x and colour
    };
    const float share = 64.0f / 125.0f / 28.0f;   // x LightCount (1), of the 27 points + 1
    const Case cases[] = {
        {"one cell of entry 1", 1, true, 32, 1, 1.0f, 8 * share, 16 * share, 24 * share},
        {"top cell value takes the last ramp entry", 1, true, 0xFFFF, 1, 1.0f, 32 * share, 0, 0},
        {"no material: one dark sample", 1, true, 0, 1, 0.0f, 0, 0, 0},
        {"option off: the whole cube", 0, true, 32, 27, -1.0f, 14.0f / 28, 7.0f / 28, 28.0f / 28},
        {"no volume bound: the whole cube", 1, false, 32, 27, -1.0f, 14.0f / 28, 7.0f / 28, 28.0f / 28},
    };
    for (const Case& c : cases) {
        PlaceLight(0, 0, 0, 100, 14, 7, 28);
        LightSizeX[0] = LightSizeY[0] = LightSizeZ[0] = 2.0f;
        LightAreaSamples[0] = 27;
        LightProcOption[0] = uint8_t(c.option);
        LightFlareObj[0] = flare;
        std::fill(space.begin(), space.end(), uint16_t(0));
        space[22 * 1024 + 22 * 32 + 22] = c.cell;
        ObjProcSpace[flare] = c.volume ? space.data() : nullptr;
        ObjProcGradient[flare] = c.volume ? ramp.data() : nullptr;
        SetAreaLightData();
        EXPECT_EQ(AreaSampleCount[0], c.used) << c.name;
        EXPECT_EQ(LightAreaSamples[0], 27) << c.name;
        EXPECT_FLOAT_EQ(AreaSampleX[0][0], c.x) << c.name;
        EXPECT_FLOAT_EQ(AreaSampleY[0][0], c.x) << c.name;
        EXPECT_FLOAT_EQ(AreaSampleZ[0][0], c.x) << c.name;
        EXPECT_FLOAT_EQ(AreaSampleColR[0][0], c.r) << c.name;
        EXPECT_FLOAT_EQ(AreaSampleColG[0][0], c.g) << c.name;
        EXPECT_FLOAT_EQ(AreaSampleColB[0][0], c.b) << c.name;
    }
    ObjProcSpace[flare] = nullptr;
    ObjProcGradient[flare] = nullptr;
    LightFlareObj[0] = -1;
}

// ---- the pixel writers ----

class PixelFixture : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        for (uint16_t& t : white_) t = 0xFFFF;
        TexPixels[1] = white_;
        TexWidthShift[1] = 1;
        TexWidthMask[1] = 1;
        TexHeightMask[1] = 1;
        ObjTexture[hit_] = 1;
    }
    void TearDown() override {
        TexPixels[1] = nullptr;
        LightFixture::TearDown();
    }
    // An empty scene with the second pass's 4 x 4 grid, and a w x h grid of records that
    // nothing has hit, with its samples past the last column and line.
    static void EmptyPass2Grid(int w, int h) {
        GridShiftX = GridShiftY = 2;
        HalfShiftX = HalfShiftY = 1;
        HalfStepX = HalfStepY = 2;
        EngineSettings.alias = 0;
        VisibleObjCount = 0;
        GlobalObjCount = 0;
        ShadowCasterCount = 0;
        for (size_t i = 0; i < GridRecordCount(w, h); ++i) {
            RayRecord& r = RayRecordGrid[i];
            std::memset(&r, 0, sizeof r);
            r.f[0] = -2;
            r.f[1] = -2;
        }
    }
    uint16_t white_[4];
};

TEST_F(PixelFixture, ColourPackingAndTheTwoClamps) {
    struct Case {
        int32_t light;
        int mirror, weight;
        uint32_t traced, interpolated;
    };
    const Case cases[] = {
        {65536, -2, 0, 0xF8FCF8, 0xF8FCF8},       // full light on full channels
        {66846, -2, 0, 0xFCFCFC, 0xF8FCF8},       // a little more: traced pixels keep it, fills do not
        {131072, -2, 0, 0xF8FCF8, 0xF8FCF8},      // far above full: both clamp
        {32768, -2, 0, 0x7C7E7C, 0x7C7E7C},       // half light
        {0, -2, 0, 0x000000, 0x000000},
        {-5000, -2, 0, 0x000000, 0x000000},       // light below zero is black
        {65536, -1, 128, 0x7C7E7C, 0x7C7E7C},     // a mirror that saw nothing: the object's own weight
    };
    for (const Case& c : cases) {
        RayRecord r = {};
        r.f[0] = hit_;
        r.f[1] = c.mirror;
        r.f[8] = r.f[9] = r.f[10] = c.light;
        ObjMirrorWeight[hit_] = c.weight;
        EXPECT_EQ(PixelColour(r, hit_, c.mirror, true), c.traced) << c.light;
        EXPECT_EQ(PixelColour(r, hit_, c.mirror, false), c.interpolated) << c.light;
    }
}

TEST_F(PixelFixture, BlockFilledFromItsCorners) {
    // One 4 x 4 block of an 8 x 8 render; red light 0 at the top left, one full light at the
    // top right and bottom left, two at the bottom right; green full everywhere; blue full on
    // the bottom row only, so that rows and columns differ. Drawn by the eight-pixel kernel
    // where the processor has it, and by the four-pixel one.
    const int w = 8, h = 8;
    for (const bool wide : {true, false}) {
#if defined(LUMENFALL_FILL8)
        FillAllowAvx2 = wide;
#endif
        EmptyPass2Grid(w, h);
        const int corners[4][4] = {{0, 0, 0, 0}, {4, 0, 65536, 0}, {0, 4, 65536, 65536}, {4, 4, 131072, 65536}};
        for (const auto& c : corners) {
            RayRecord& r = RayRecordGrid[c[1] * w + c[0]];
            r.f[0] = hit_;
            r.f[1] = -2;
            r.f[8] = c[2];
            r.f[9] = 65536;
            r.f[10] = c[3];
        }
        std::vector<uint32_t> frame(size_t(w) * h, 0x123456);
        RenderingPass2(w, h, 4, 4, w, frame.data(), 1.0f / float(w));
        // Red is 31 x 16384 (i + j) >> 13 = 62 (i + j), clamped at 248; blue 62 j.
        const int red[4][4] = {{0, 62, 124, 186}, {62, 124, 186, 248}, {124, 186, 248, 248}, {186, 248, 248, 248}};
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint32_t p = frame[size_t(j) * w + i];
                if (i < 4 && j < 4)
                    EXPECT_EQ(p, (uint32_t(red[j][i]) << 16) | 0xFC00u | uint32_t(62 * j)) << i << "," << j << (wide ? " wide" : "");
                else if (i > 4 || j > 4)   // column and line 4 start the blocks right of and below it
                    EXPECT_EQ(p, 0x123456u) << i << "," << j;
            }
    }
#if defined(LUMENFALL_FILL8)
    FillAllowAvx2 = true;
#endif
}

// A block whose corners share a shadow mask is filled, whatever lights the mask holds; light 31
// is the sign bit of the record's field. A little more than full red light tells a filled
// pixel (248) from one drawn from its corner record as traced (252).
TEST_F(PixelFixture, CornersSharingAMaskWithLightThirtyOneAreFilled) {
    const int w = 8, h = 8;
    struct Case {
        const char* what;
        int32_t masks[4];
        bool filled;
    };
    const int32_t b31 = int32_t(0x80000000u);
    const Case cases[] = {
        {"no shadow", {0, 0, 0, 0}, true},
        {"light 31 shadows all four", {b31, b31, b31, b31}, true},
        {"every light shadows all four", {-1, -1, -1, -1}, true},
        {"light 31 on three of them", {b31, b31, b31, 0}, false},
    };
    for (const Case& c : cases) {
        EmptyPass2Grid(w, h);
        const int corners[4][2] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
        for (int k = 0; k < 4; ++k) {
            RayRecord& r = RayRecordGrid[corners[k][1] * w + corners[k][0]];
            r.f[0] = hit_;
            r.f[1] = -2;
            r.f[2] = c.masks[k];
            r.f[8] = 66846;
            r.f[9] = r.f[10] = 0;
        }
        std::vector<uint32_t> frame(size_t(w) * h, 0x123456);
        RenderingPass2(w, h, 4, 4, w, frame.data(), 1.0f / float(w));
        // Where the corners disagree, the corner is drawn as traced and the split points
        // whose corner pairs differ are traced (into an empty scene: they stay undrawn).
        int filled = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) filled += frame[size_t(j) * w + i] == 0xF80000u;
        EXPECT_EQ(filled == 16, c.filled) << c.what << ": " << filled;
    }
}

}  // namespace lighttest_known

namespace lighttest_radio {

using namespace lightfixture;

class Radiosity : public LightFixture {};

TEST_F(Radiosity, SurfacesFacingTheLightAddSamplesAfterItsOwn) {
    EngineSettings.radiosity = 1;
    EngineSettings.radiositydetail = 1.0f;
    EngineSettings.radiositysignificant = 0.0f;
    EngineSettings.radiosityshadow = 0;
    PlaceLight(0, -50, 0, 500.0f, 300, 300, 300);
    LightBaseR[0] = LightBaseG[0] = LightBaseB[0] = 255;
    LightSizeX[0] = 2.0f;
    LightAreaSamples[0] = 3;
    struct Case {
        const char* what;
        float normal;   // of a y plane at y = 0 below the light
        bool adds;
    };
    for (const Case& c : {Case{"facing the light", 1.0f, true}, Case{"facing away", -1.0f, false}}) {
        ResetSceneTables();
        LightCount = 1;
        PlaceLight(0, -50, 0, 500.0f, 300, 300, 300);
        LightBaseR[0] = LightBaseG[0] = LightBaseB[0] = 255;
        LightSizeX[0] = 2.0f;
        LightAreaSamples[0] = 3;
        const int p = Plane(2, 0, -100, 100, -100, 100, c.normal);
        ObjMatRad[p] = 1.0f;
        ObjMatRd1[p] = ObjMatRd2[p] = 2;
        ObjTexture[p] = 0;
        AllInGlobalList();
        SetAreaLightData();
        ASSERT_EQ(AreaSampleCount[0], 3);
        SetAreaRadioLightData(AcosTableCentre);
        EXPECT_EQ(AreaSampleCount[0], c.adds ? 7 : 3) << c.what;
        if (c.adds) {
            for (int k = 3; k < 7; ++k) {
                EXPECT_GT(AreaSampleRadius[0][k], 50.0f) << c.what;
                EXPECT_GT(AreaSampleColR[0][k], 0.0f) << c.what;
            }
        }
        EXPECT_EQ(AreaShadowSampleCount[0], 3) << "without radiosity shadows only the light's own samples";
    }
}

// Known answers of the radiosity samples, one light and one surface of each type that reflects
// light. Every texel of the surface's texture tells its own position, so a sample's colour shows
// which texel it took. A sample's offset S from the light, its facing vectors S' and n, its texel
// and its weight are worked out by hand below; its colour is texel channel x the light's base
// colour x the facing term x the weight x the surface's reflectance, with the facing term
// acos((i + 0.5) / 8192) - pi/2 of i = rint(8192 cos(S', n)), the arc-cosine table's entry.
class RadiosityKnown : public LightFixture {
protected:
    static constexpr int Tex = 6;
    static constexpr float Rad = 0.5f;
    static uint16_t Coded(int u, int v) {
        u &= 127;
        v &= 127;
        const int blue = 16 + ((u >> 5) & 3) + (((v >> 5) & 3) << 2);   // never 0, so no texel is black
        return uint16_t(((u & 31) << 11) | ((v & 31) << 6) | blue);
    }
    void SetUp() override {
        LightFixture::SetUp();
        for (int v = 0; v < 128; ++v)
            for (int u = 0; u < 128; ++u) coded_[v * 128 + u] = Coded(u, v);
        TexPixels[Tex] = coded_;
        TexWidthShift[Tex] = 7;
        TexWidthMask[Tex] = 127;
        TexHeightMask[Tex] = 127;
        EngineSettings.radiosity = 1;
        EngineSettings.radiositydetail = 1.0f;
        EngineSettings.radiositysignificant = 0.0f;
        EngineSettings.radiosityshadow = 0;
    }
    void TearDown() override {
        TexPixels[Tex] = nullptr;
        LightFixture::TearDown();
    }
    struct Want {
        float S[3];
        float n[3];   // the facing normal
        int u, v;     // the texel
    };
    struct Case {
        const char* what;
        std::function<int()> build;   // the surface, in the tables
        float L[3];
        int counts[3];                // .rd1 .. .rd3
        float range;                  // of the light
        bool flipY;                   // S' = (Sx, -Sy, Sz), else S' = S (cylinders: with the axis component 0)
        int axis;                     // a cylinder's axis (0, 1, 2), else -1
        float w;                      // the weight
        std::vector<Want> want;
        float detail = 1.0f;          // radiositydetail, the factor on the counts
    };
    // acos of the table entry for the cosine of a and b, less pi/2; -1 when the surface faces away.
    static double Facing(const float a[3], const float b[3]) {
        const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const float n = std::sqrt((b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) * (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]));
        const int i = std::max(-8192, std::min(8191, int(std::lrint(8192.0f * (d / n)))));
        const double q = std::acos((double(i) + 0.5) / 8192.0);
        return q > 1.5707963705062866 ? q - 1.5707963705062866 : -1.0;
    }
    void Run(const Case& c) {
        ResetSceneTables();
        EngineSettings.radiositydetail = c.detail;
        std::memset(TexPixels, 0, sizeof TexPixels);
        TexPixels[Tex] = coded_;
        LightCount = 1;
        // A line light of three samples: the radiosity samples follow from index 3 on.
        PlaceLight(c.L[0], c.L[1], c.L[2], c.range, 400, 200, 100);
        LightBaseR[0] = 200; LightBaseG[0] = 100; LightBaseB[0] = 50;
        LightSizeX[0] = 2.0f;
        LightAreaSamples[0] = 3;
        const int o = c.build();
        ObjTexture[o] = Tex;
        ObjMatRad[o] = Rad;
        ObjMatRd1[o] = c.counts[0]; ObjMatRd2[o] = c.counts[1]; ObjMatRd3[o] = c.counts[2];
        AllInGlobalList();
        SetAreaLightData();
        ASSERT_EQ(AreaSampleCount[0], 3) << c.what;
        SetAreaRadioLightData(AcosTableCentre);
        ASSERT_EQ(AreaSampleCount[0], 3 + int(c.want.size())) << c.what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(AreaSampleX[0][k], float(k - 1)) << c.what << ": the light's own sample " << k;
            EXPECT_EQ(AreaSampleColR[0][k], 100.0f) << c.what << ": the light's own sample " << k;
            EXPECT_EQ(AreaSampleRadius[0][k], 0.0f) << c.what << ": the light's own sample " << k;
        }
        std::vector<bool> used(c.want.size(), false);
        for (int k = 3; k < AreaSampleCount[0]; ++k) {
            const float got[3] = {AreaSampleX[0][k], AreaSampleY[0][k], AreaSampleZ[0][k]};
            size_t m = 0;
            while (m < c.want.size() && (used[m] || std::fabs(got[0] - c.want[m].S[0]) > 1e-4f ||
                                         std::fabs(got[1] - c.want[m].S[1]) > 1e-4f ||
                                         std::fabs(got[2] - c.want[m].S[2]) > 1e-4f))
                ++m;
            if (m == c.want.size()) {
                ADD_FAILURE() << c.what << ": sample " << k << " at (" << got[0] << ", " << got[1] << ", " << got[2]
                              << ") is not one of the expected";
                continue;
            }
            used[m] = true;
            const Want& e = c.want[m];
            float s2[3] = {e.S[0], c.flipY ? -e.S[1] : e.S[1], e.S[2]};
            if (c.axis >= 0) s2[c.axis] = 0;
            const double f = Facing(s2, e.n);
            ASSERT_GT(f, 0.0) << c.what << ": the expected sample " << m << " faces away";
            const uint16_t t = Coded(e.u, e.v);
            const double share = f * double(c.w) * double(Rad);
            const double want[3] = {double(t >> 11) * 200.0 * share, double((t & 0x7C0) >> 6) * 100.0 * share,
                                    double(t & 0x1F) * 50.0 * share};
            const float col[3] = {AreaSampleColR[0][k], AreaSampleColG[0][k], AreaSampleColB[0][k]};
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(col[ch], want[ch], 1e-4 * want[ch] + 1e-3)
                    << c.what << ": sample (" << e.S[0] << ", " << e.S[1] << ", " << e.S[2] << ") channel " << ch
                    << " (texel " << e.u << ", " << e.v << ")";
            const double d = std::sqrt(double(e.S[0]) * e.S[0] + double(e.S[1]) * e.S[1] + double(e.S[2]) * e.S[2]);
            EXPECT_NEAR(AreaSampleRadius[0][k], d, 1e-4) << c.what << ": sample " << k;
        }
        EXPECT_EQ(AreaShadowSampleCount[0], 3) << c.what;
    }
    uint16_t coded_[128 * 128];
};

// Planes: the cell centres of the grid over the box; the texture mapping's origin and scale put
// each cell on its own texel.
TEST_F(RadiosityKnown, AxisPlanesAndRoundedPlanes) {
    auto mapping = [](int o, float orgU, float su, float orgV, float sv, bool xz, bool zy) {
        ObjTexOrgU[o] = orgU;
        ObjTexOrgV[o] = orgV;
        // y plane: u from x, v from z; x plane: u from z, v from y; z plane: u from x, v from y.
        if (xz) { ObjTexScaleFixX[o] = su * 65536; ObjTexScaleFixZ[o] = sv * 65536; }
        else if (zy) { ObjTexScaleFixZ[o] = su * 65536; ObjTexScaleFixY[o] = sv * 65536; }
        else { ObjTexScaleFixX[o] = su * 65536; ObjTexScaleFixY[o] = sv * 65536; }
    };
    // A y plane at 1 over x -2 .. 2, z -4 .. 4 facing up (+y) to the light below it at y = -3.
    auto planeY = [&](int type, float factor) {
        return [=] {
            const int o = Plane(type, 1, -2, 2, -4, 4, 1);
            mapping(o, -2.3f, 8, -4.3f, 2, true, false);   // u = 8 (x + 2.3), v = 2 (z + 4.3)
            ObjCoefA[o] = 0.25f; ObjCoefC[o] = 0.0625f; ObjCoefB[o] = 0.5f;   // x^2 / 4 + z^2 / 16 < 0.5
            ObjFactor[o] = factor;
            return o;
        };
    };
    // An x plane at 5 over y -1 .. 3, z -2 .. 2 facing -x, the light at x = 1; type 13 with an
    // ellipse that holds no point of the grid (only the y discs keep their outline here).
    auto planeX = [&](int type) {
        return [=] {
            const int o = Plane(type, 5, -1, 3, -2, 2, -1);
            mapping(o, -2.3f, 4, -1.3f, 8, false, true);   // u = 4 (z + 2.3), v = 8 (y + 1.3)
            ObjCoefA[o] = 0; ObjCoefB[o] = 1; ObjCoefC[o] = 1;
            return o;
        };
    };
    // A z plane at -6 over x -2 .. 2, y 0 .. 2 facing +z, the light at z = 0; type 14 with the
    // plane around a hole that holds no point of the grid.
    auto planeZ = [&](int type) {
        return [=] {
            const int o = Plane(type, -6, -2, 2, 0, 2, 1);
            mapping(o, -2.3f, 8, -0.3f, 4, false, false);   // u = 8 (x + 2.3), v = 4 (y + 0.3)
            ObjCoefA[o] = 0; ObjCoefB[o] = 0; ObjCoefC[o] = 1;
            ObjFactor[o] = 0;
            return o;
        };
    };
    const float t3 = 4.0f / 3.0f, e3 = 8.0f / 3.0f;
    const float ny[3] = {0, 1, 0}, nx[3] = {-1, 0, 0}, nz[3] = {0, 0, 1};
    auto W = [](float x, float y, float z, const float* n, int u, int v) { return Want{{x, y, z}, {n[0], n[1], n[2]}, u, v}; };
    const std::vector<Want> xWant = {W(4, 0, -1, nx, 5, 10), W(4, 0, 1, nx, 13, 10), W(4, 2, -1, nx, 5, 26),
                                     W(4, 2, 1, nx, 13, 26)};
    const std::vector<Want> zWant = {W(-1, -0.5f, -6, nz, 10, 3), W(-1, 0.5f, -6, nz, 10, 7), W(1, -0.5f, -6, nz, 26, 3),
                                     W(1, 0.5f, -6, nz, 26, 7)};
    const Case cases[] = {
        {"y plane", planeY(2, 1), {0, -3, 0}, {2, 2, 2}, 500, true, -1, 1024,
         {W(-1, 4, -2, ny, 10, 4), W(-1, 4, 2, ny, 10, 12), W(1, 4, -2, ny, 26, 4), W(1, 4, 2, ny, 26, 12)}},
        {"y disc: the five cells inside its ellipse", planeY(12, 1), {0, -3, 0}, {3, 3, 2}, 500, true, -1, 4096.0f / 9,
         {W(0, 4, 0, ny, 18, 8), W(-t3, 4, 0, ny, 7, 8), W(t3, 4, 0, ny, 29, 8), W(0, 4, -e3, ny, 18, 3),
          W(0, 4, e3, ny, 18, 13)}},
        {"y plane around a hole: the four corners", planeY(12, 0), {0, -3, 0}, {3, 3, 2}, 500, true, -1, 4096.0f / 9,
         {W(-t3, 4, -e3, ny, 7, 3), W(-t3, 4, e3, ny, 7, 13), W(t3, 4, -e3, ny, 29, 3), W(t3, 4, e3, ny, 29, 13)}},
        {"x plane", planeX(3), {1, 0, 0}, {2, 2, 2}, 500, false, -1, 1024, xWant},
        {"x plane, the far row out of the light's reach", planeX(3), {1, 0, 0}, {2, 2, 2}, 4.3f, false, -1, 1024,
         {xWant[0], xWant[1]}},
        {"x disc", planeX(13), {1, 0, 0}, {2, 2, 2}, 500, false, -1, 1024, xWant},
        {"z plane", planeZ(4), {0, 1, 0}, {2, 2, 2}, 500, false, -1, 1024, zWant},
        {"z plane around a hole", planeZ(14), {0, 1, 0}, {2, 2, 2}, 500, false, -1, 1024, zWant},
    };
    for (const Case& c : cases) Run(c);
}

// Sphere and ellipsoid: the border cells of the grid over the half-size cube, pushed out to 1.005
// of the radius; only the cells on the light's side face it. The sphere's texel column comes from
// the arc tangent table, whose arguments drift: its entries at 0, -1 and 1 hold atan(-0.0092475),
// atan(-1.0092467) and atan(0.9907517).
TEST_F(RadiosityKnown, SphereAndEllipsoid) {
    // Centre (4, -1, 0) of the ray frame, radius 2; the light at (0, -1, 0).
    auto solid = [](int type) {
        return [=] {
            const int o = Sphere(4, 1, 0, 2, type);
            if (type == 10) ObjInvRadY[o] = 4;   // half axis 1 along y
            return o;
        };
    };
    // Sphere, 2 x 2 x 1 cells: c = (+-0.5, +-0.5, 0), pushed to (+-b, +-b, 0).
    const float b = 0.5f * 1.005f * 2.0f / std::sqrt(0.5f);
    const int u0 = int((std::atan(-0.0092475) + 3.1415927) * 20.37183272);
    // Ellipsoid, 2 x 2 x 2 cells: c' = (+-a, +-a / 2, +-a).
    const float a = 0.5f * 1.005f * 2.0f / std::sqrt(0.75f);
    const int uPlus = int((std::atan(-1.0092467) + 3.1415927) * 20.37183272);   // c'z / c'x = -1
    const int uMinus = int((std::atan(0.9907517) + 3.1415927) * 20.37183272);   // c'z / c'x = 1
    ASSERT_EQ(u0, 63);
    ASSERT_EQ(uPlus, 47);
    ASSERT_EQ(uMinus, 79);
    auto W = [](float x, float y, float z, float nx, float ny, float nz, int u, int v) {
        return Want{{x, y, z}, {nx, ny, nz}, u, v};
    };
    // v = 64 - c'y 64 / r.
    const int vb = int(64 - b * 32), vbm = int(64 + b * 32), va = int(64 - a * 16), vam = int(64 + a * 16);
    const Case cases[] = {
        {"sphere", solid(1), {0, -1, 0}, {2, 2, 1}, 500, false, -1, 4096.0f / 12,
         {W(4 - b, b, 0, -b, b, 0, u0, vb), W(4 - b, -b, 0, -b, -b, 0, u0, vbm)}},
        {"ellipsoid", solid(10), {0, -1, 0}, {2, 2, 2}, 500, false, -1, 4096.0f / 24,
         {W(4 - a, a / 2, a, -a, a / 2, a, uPlus, va), W(4 - a, a / 2, -a, -a, a / 2, -a, uMinus, va),
          W(4 - a, -a / 2, a, -a, -a / 2, a, uPlus, vam), W(4 - a, -a / 2, -a, -a, -a / 2, -a, uMinus, vam)}},
    };
    EXPECT_EQ(vb, 18);
    EXPECT_EQ(vbm, 109);
    for (const Case& c : cases) Run(c);
}

// Cylinders of radius 1 on the axis through (1, 2) of their cross axes, the box 0 .. 2 and 1 .. 3
// across and 0 .. 4 along, two cells across each way and three along; the light at (6, 2, 2) of
// (first cross, second cross, along). The cells across on the light's side push out along their
// diagonal to (1 + p, 2 +- p) with p = 1.01 / sqrt(2); the ones along sit at 2/3, 2 and 10/3.
// Per type (first cross, second cross, along) is (x, y, z) for 5, (x, z, y) for 6 and (y, z, x)
// for 7; the axes of 5 and 7 lie at the ray frame's y = -ObjPosY, 2 and 1 here.
TEST_F(RadiosityKnown, CylindersOfTheThreeAxes) {
    const float p = 0.5f * 1.01f / std::sqrt(0.5f);
    for (int type : {5, 6, 7}) {
        auto at = [type](float a, float b, float c, float* out) {
            if (type == 5) { out[0] = a; out[1] = b; out[2] = c; }
            else if (type == 6) { out[0] = a; out[1] = c; out[2] = b; }
            else { out[0] = c; out[1] = a; out[2] = b; }
        };
        auto build = [=] {
            const int o = NewObject(type);
            float c[3], lo[3], hi[3];
            at(1, 2, 2, c);
            at(0, 1, 0, lo);
            at(2, 3, 4, hi);
            ObjPosX[o] = c[0]; ObjPosZ[o] = c[2];
            ObjPosY[o] = type == 6 ? c[1] : -c[1];   // the loader's sense: the ray frame's along y
            ObjBoxMinX[o] = lo[0]; ObjBoxMinY[o] = lo[1]; ObjBoxMinZ[o] = lo[2];
            ObjBoxMaxX[o] = hi[0]; ObjBoxMaxY[o] = hi[1]; ObjBoxMaxZ[o] = hi[2];
            ObjRadius[o] = 1; ObjRadiusSq[o] = 1;
            ObjTexScaleFixX[o] = ObjTexScaleFixY[o] = ObjTexScaleFixZ[o] = 4 * 65536;
            return o;
        };
        Case c{type == 5 ? "cylinder along z" : type == 6 ? "cylinder along y" : "cylinder along x",
               build, {}, {}, 500, false, type == 5 ? 2 : type == 6 ? 1 : 0, 4096.0f / 12, {}};
        at(6, 2, 2, c.L);
        float n3[3];
        at(2, 2, 3, n3);
        for (int k = 0; k < 3; ++k) c.counts[k] = int(n3[k]);
        const float along[3] = {2.0f / 3, 2, 10.0f / 3};
        for (float s : {1.0f, -1.0f})
            for (int k = 0; k < 3; ++k) {
                Want w{};
                at(p - 5, s * p, along[k] - 2, w.S);
                at(p, s * p, 0, w.n);
                // Texels: 4 (x - min x) and 4 (z - min z) for 5 and 7, 4 (x - min x) and 4 (y - min y) for 6.
                const int acrossU = int(4 * (1 + p)), alongV = int(4 * along[k]);
                if (type == 7) { w.u = alongV; w.v = int(4 * (1 + s * p)); }
                else { w.u = acrossU; w.v = alongV; }
                c.want.push_back(w);
            }
        Run(c);
    }
}

// A triangle and a four-point polygon at their cell points, the samples ten units off the face
// against its normal. The triangle (0, 0, 5), (4, 0, 5), (0, 4, 5) of object coordinates has face
// normal (0, 0, 1); three rows give six points and the weight 4096 / (9 / 2, truncated). The
// polygon (0, 2, 0), (4, 2, 0), (6, 2, 8), (0, 2, 8) has face normal (0, 1, 0) of the ray frame;
// three columns by two rows.
TEST_F(RadiosityKnown, TriangleAndFourPointPolygon) {
    auto triangle = [] {
        const float v[4][3] = {{0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {0, 4, 5}};
        const int o = Polygon(15, v);
        ObjTexU[o][0] = 0; ObjTexU[o][1] = 64; ObjTexU[o][2] = 0;   // u = 64 alpha
        ObjTexV[o][0] = 0; ObjTexV[o][1] = 0; ObjTexV[o][2] = 64;   // v = 64 beta
        return o;
    };
    auto polygon = [] {
        const float v[4][3] = {{0, 2, 0}, {4, 2, 0}, {6, 2, 8}, {0, 2, 8}};
        const int o = Polygon(16, v);
        ObjTexType[o] = 0;
        ObjTexOrgU[o] = -0.3f; ObjTexScaleFixX[o] = 8 * 65536;   // u = 8 (x + 0.3)
        ObjTexOrgV[o] = -0.3f; ObjTexScaleFixZ[o] = 4 * 65536;   // v = 4 (z + 0.3)
        return o;
    };
    // Triangle rows p, columns c <= p: P = (4 (c + 0.25) / 3, 4 - 4 (p + 0.5) / 3, 5), alpha =
    // (c + 0.25) / 3, beta = 1 - (p + 0.5) / 3; the light at (1, -2, -10): S = (Px - 1, 2 - Py, 5).
    std::vector<Want> tri;
    const float tn[3] = {0, 0, -1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col <= row; ++col) {
            const float px = 4.0f * (col + 0.25f) / 3, py = 4 - 4.0f * (row + 0.5f) / 3;
            tri.push_back(Want{{px - 1, 2 - py, 5}, {tn[0], tn[1], tn[2]}, int(64 * (col + 0.25f) / 3),
                               int(64 * (1 - (row + 0.5f) / 3))});
        }
    ASSERT_EQ(tri[0].u, 5);
    ASSERT_EQ(tri[0].v, 53);
    ASSERT_EQ(tri[5].u, 48);
    // Polygon rows s at t = (s + 0.5) / 2 between the sides V0 V1 and V3 V2, columns at u = (c + 0.5)
    // / 3: A = (4t, 2, 0), B = (6t, 2, 8), P = A + (B - A) u; the light at (2, -20, 4): S = (Px - 2,
    // -2 - 10 + 20, Pz - 4).
    std::vector<Want> quad;
    const float qn[3] = {0, -1, 0};
    for (int s = 0; s < 2; ++s)
        for (int col = 0; col < 3; ++col) {
            const float t = (s + 0.5f) / 2, u = (col + 0.5f) / 3;
            const float px = 4 * t + 2 * t * u, pz = 8 * u;
            quad.push_back(Want{{px - 2, 8, pz - 4}, {qn[0], qn[1], qn[2]}, int(8 * (px + 0.3f)), int(4 * (pz + 0.3f))});
        }
    // A triangle takes its rows and columns from the first count alone: a second count that is
    // 0, or that the detail factor rounds to 0, changes nothing. The polygon needs both.
    const Case cases[] = {
        {"triangle", triangle, {1, -2, -10}, {3, 2, 2}, 500, false, -1, 1024, tri},
        {"triangle, second and third counts 0", triangle, {1, -2, -10}, {3, 0, 0}, 500, false, -1, 1024, tri},
        {"triangle, second count rounded to 0 by the detail 0.4", triangle, {1, -2, -10}, {8, 1, 1}, 500, false, -1,
         1024, tri, 0.4f},
        {"four-point polygon", polygon, {2, -20, 4}, {3, 2, 2}, 500, false, -1, 4096.0f / 6, quad},
        {"four-point polygon, second count 0", polygon, {2, -20, 4}, {3, 0, 2}, 500, false, -1, 4096.0f / 6, {}},
    };
    for (const Case& c : cases) {
        Run(c);
    }
}

}  // namespace lighttest_radio
