#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>

#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"
#include "scene/raymath.h"

namespace {

class MathTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSettings();
        AllocBuffers(64, 48, 320, 240);
        BuildMathTables();
    }
    void TearDown() override {
        FreeBuffers();
        ResetEngineSettings();
    }
};

TEST_F(MathTables, ReciprocalTableIsIntegerDivision) {
    struct Case { int k; int32_t v; } cases[] = {{0, 4096}, {1, 4094}, {2048, 2048}, {16383, 455}};
    for (const Case& c : cases) EXPECT_EQ(RecipTable[c.k], c.v) << "entry " << c.k;
}

// The arguments drift from -150 + 0.005 k because they accumulate in single precision.
TEST_F(MathTables, AtanTablesFollowTheDriftingArgument) {
    struct Case { int entry; double value; int intValue; } cases[] = {
        {30000, -0.009247257346389962, 0},
        {30200, 0.780752556498197, 15},
        {29800, -0.7900002073636668, -16},
        {59999, 1.5641287137161317, 31},
        {0, std::atan(-150.0), -31},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AtanTable[c.entry], c.value, 2e-7) << "entry " << c.entry;
        EXPECT_EQ(AtanIntTable[c.entry], c.intValue) << "entry " << c.entry;
    }
    EXPECT_EQ(AtanTableCentre, AtanTable + 30000);
    EXPECT_EQ(AtanIntTableCentre, AtanIntTable + 30000);
}

TEST_F(MathTables, TableAtan2ReadsThroughTheCentre) {
    struct Case { float a, b; double expect; } cases[] = {
        {0.0f, 1.0f, -0.009247257346389962},            // the drifted centre, not 0
        {1.0f, -1.0f, 2.35159244622613},                // entry 29800 plus pi
        {1e9f, 1.0f, 1.5641287137161317},               // beyond the table: the last entry
        {-1.0f, 1.0f, 6.2831855 - 0.7900002073636668},  // a < 0: plus 2 pi
        {1.0f, 1.0f, 0.780752556498197},
    };
    for (const Case& c : cases) EXPECT_NEAR(TableAtan2(c.a, c.b), c.expect, 3e-6) << c.a << ", " << c.b;
    EXPECT_EQ(TableAtan2Int(1.0f, 1.0f), 15);
    EXPECT_EQ(TableAtan2Int(-1.0f, 1.0f), 112);
    EXPECT_EQ(TableAtan2Int(1.0f, -1.0f), 64 - 16);
}

TEST_F(MathTables, AcosFamilyAndLookups) {
    EXPECT_NEAR(AcosTable[16383], 0.011048599652609566, 1e-7);
    EXPECT_NEAR(AcosTable[0], 3.1305440539371836, 1e-6);
    // At the centre acos is nearly pi/2: the cube term is (1/2)^3, the square term 1.
    EXPECT_NEAR(AcosCubeTableCentre[0], 0.125, 1e-4);
    EXPECT_NEAR(AcosSqTableCentre[0], 1.0, 1e-3);
    // Equal vectors ask for one past the last entry and get the last; opposite ones the first.
    EXPECT_EQ(VecCosLookup(1, 2, 3, 2, 4, 6, AcosTableCentre), AcosTable[16383]);
    EXPECT_EQ(VecCosLookup(1, 2, 3, -1, -2, -3, AcosTableCentre), AcosTable[0]);
    // A zero vector has no angle: a defined entry, no fault.
    EXPECT_EQ(VecCosLookup(0, 0, 0, 1, 0, 0, AcosTableCentre), AcosTableCentre[0]);
    EXPECT_NEAR(VecCos(1, 0, 0, 1, 1, 0), 0.70710677f, 1e-6);
}

TEST_F(MathTables, LightModelCurves) {
    struct Case { int curve, k; double value; } cases[] = {
        {0, 0, 1.995098991048825},     // 1.999 c^8 at c = -0.99975586
        {12, 0, 1.9975118694419507},   // 1.999 (1 - c) - 2
        {16, 0, 1.4987559347209753},   // (curve 5 + curve 12) / 2
        {11, 0, 0.9859322713414735},   // |2 theta / pi| - 1
        {6, 2047, 1.1914968212067834e-07},
        {0, 2048, 0.0}, {3, 3000, 0.0}, {15, 4095, 0.0},   // c >= 0: zero
        {16, 2048, 0.5}, {16, 4095, 0.5},
        {1, 0, 1.9989994755406109}, {2, 0, 1.9438458860440762}, {3, 0, 1.6125100362231504},
        {2, 1000, 0.37283515439140485}, {15, 1000, 0.3813225286497426}, {8, 1000, 0.005105975334899611},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LightModelCurves[c.curve][c.k], c.value, 1e-6) << "curve " << c.curve << " entry " << c.k;
    for (int k = 0; k < LightModelCurveSize; k += 97) EXPECT_EQ(LightModelCurves[5][k], 1.0f);
    for (int n = 0; n < LightModelCurveCount; ++n) EXPECT_EQ(LightModelCurveCentre[n], LightModelCurves[n] + 2048);
    // Curves 1 to 3 reach 0 where the cosine reaches 0.
    for (int n = 1; n <= 3; ++n) EXPECT_NEAR(LightModelCurves[n][2047], 0.0, 2e-3) << n;
}

// Clamping a lookup at a curve's last index must read every entry exactly as the unclamped
// lookup does: brute force over every index of every built curve, bit for bit.
TEST_F(MathTables, CurveTailsReadAsTheWholeCurve) {
    for (int n = 0; n < LightModelCurveCount; ++n) {
        const float* c = LightModelCurveCentre[n];
        const int last = LightModelCurveLast[n];
        ASSERT_GE(last, -2047) << n;
        ASSERT_LE(last, 2047) << n;
        for (int i = -2047; i <= 2047; ++i) {
            const float a = c[i], b = c[i < last ? i : last];
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "curve " << n << " index " << i;
        }
        // The tail starts no later than it must: the entry before it differs.
        if (last > -2047) EXPECT_NE(std::memcmp(&c[last - 1], &c[2047], sizeof(float)), 0) << n;
    }
    // The built curves are 0 (or 1, 0.5) from the cosine 0 on: their tails start at index 0.
    EXPECT_EQ(LightModelCurveLast[0], 0);
    EXPECT_EQ(LightModelCurveLast[7], 0);
    EXPECT_EQ(LightModelCurveLast[5], -2047);   // 1 everywhere
}

// Hand-made curves: the tail is the run of one bit pattern ending at 2047; -0 is not 0 and NaN
// matches its own pattern; a curve that only ends in its value keeps the full range.
TEST_F(MathTables, CurveTailsCompareBitPatterns) {
    static float curves[5][LightModelCurveSize];
    const float nan = std::nanf("");
    for (auto& c : curves)
        for (float& v : c) v = 0.25f;
    for (int k = 2048 + 100; k < LightModelCurveSize; ++k) curves[0][k] = 0.0f;   // tail from 100
    for (int k = 2048 + 100; k < LightModelCurveSize; ++k) curves[1][k] = k < 2048 + 200 ? 0.0f : -0.0f;
    for (int k = 2048 - 5; k < LightModelCurveSize; ++k) curves[2][k] = nan;
    curves[3][2048 + 2047] = 1.0f;                                                  // only the last
    float* saved[LightModelCurveCount];
    for (int n = 0; n < LightModelCurveCount; ++n) {
        saved[n] = LightModelCurveCentre[n];
        LightModelCurveCentre[n] = n < 5 ? curves[n] + 2048 : nullptr;
    }
    FindLightModelCurveTails();
    EXPECT_EQ(LightModelCurveLast[0], 100);
    EXPECT_EQ(LightModelCurveLast[1], 200);
    EXPECT_EQ(LightModelCurveLast[2], -5);
    EXPECT_EQ(LightModelCurveLast[3], 2047);
    EXPECT_EQ(LightModelCurveLast[4], -2047);   // constant: one entry stands for all
    EXPECT_EQ(LightModelCurveLast[5], 2047);    // no curve: nothing clamped
    for (int n = 0; n < LightModelCurveCount; ++n) LightModelCurveCentre[n] = saved[n];
    FindLightModelCurveTails();
}

TEST_F(MathTables, GaussAndInverseSquareRoot) {
    EXPECT_EQ(GaussTable[0], 1.0f);
    EXPECT_NEAR(GaussTable[8191], 0.007200552165052449, 1e-7);
    EXPECT_TRUE(std::isinf(InvSqrtTable[0]));
    EXPECT_NEAR(InvSqrtTable[1], 100.0, 1e-4);
    EXPECT_NEAR(InvSqrtTable[10000], 1.0, 1e-6);
}

TEST(MathTablesFog, PresetsFollowTheFarDistance) {
    struct Case { int bspmode, falloff; float expect; } cases[] = {{0, 25000, 25000.0f}, {0, 1234, 1234.0f},
                                                                   {1, 25000, 50000.0f}};
    for (const Case& c : cases) {
        ResetEngineSettings();
        EngineSettings.bspmode = c.bspmode;
        EngineSettings.distancefalloff = c.falloff;
        FogMinDist[7] = 5.0f;
        AllocBuffers(8, 8, 8, 8);
        BuildMathTables();
        EXPECT_EQ(FogMaxDist[0], c.expect);
        EXPECT_EQ(FogMaxDist[MaxFrames - 1], c.expect);
        EXPECT_EQ(FogMinDist[7], 0.0f);
        FreeBuffers();
    }
    ResetEngineSettings();
}

TEST(RoundInt, NearestEvenWithDefinedEnds) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    struct Case { float x; int v; } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.49f, 0}, {-7.6f, -8},
                                               {NAN, 0}, {-NAN, 0}, {1e20f, INT_MAX}, {-1e20f, INT_MIN},
                                               {INFINITY, INT_MAX}, {-INFINITY, INT_MIN},
                                               // the ends of the int range and the floats either side
                                               {2147483520.0f, 2147483520}, {2147483648.0f, INT_MAX},
                                               {-2147483520.0f, -2147483520}, {-2147483648.0f, INT_MIN},
                                               {-2147483904.0f, INT_MIN}, {-0.5f, 0}, {-1.5f, -2}};
    for (const Case& c : cases) EXPECT_EQ(RoundInt(c.x), c.v) << c.x;
    EXPECT_EQ(TruncInt(-7.9), -7);
    EXPECT_EQ(TruncInt(NAN), 0);
    EXPECT_EQ(TruncInt(1e30), INT_MAX);
}

}  // namespace
