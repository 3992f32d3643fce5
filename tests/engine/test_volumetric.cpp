// Volumetric light: the raise rule, the octant occluder lists, the kernel-case table, the
// march kernels with hand-worked answers, the transmission against the shadow test's
// occluder tests, the per-line list keeping of the direct pass and the mirrored pass.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/PostVolumetric.h"
#include "render/Procedural.h"
#include "render/RayCalclight.h"
#include "render/RayVolumCalc.h"
#include "render/raybool.h"
#include "render/rayglowdepth.h"
#include "render/rayshadow.h"
#include "render_test_util.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"

namespace {

using namespace rendertest;

// Light 0 with a volumetric flare sphere of radius 10 around it (range 20, flare intensity 0.5).
class Volumetric : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(16, 16, 320, 240);
        BuildMathTables();
        InvFarDist2 = 1.0f / FarDist2;
        InvViewRange = 0.0f;
        std::memset(SteamCounts, 0, sizeof SteamCounts);
        std::memset(ProcSpaceUsed, 0, sizeof ProcSpaceUsed);
        LightCount = 1;
        light_ = Light(0, 0, 0);
    }
    void TearDown() override {
        for (int k = 2; k <= 6; ++k) TexPixels[k] = nullptr;
        FreeBuffers();
        ResetSceneTables();
    }
    // Light 0 at L (ray frame) and its flare sphere.
    int Light(float x, float y, float z) {
        LightPosX[0] = x; LightPosY[0] = y; LightPosZ[0] = z;
        LightRange[0] = 20.0f;
        LightFlareIntensity[0] = 0.5f;
        LightFlareFade[0] = 1;
        LightFlareNominal[0] = 0;
        const int o = Flare(x, y, z, 10.0f);
        ObjVolLightIdx[o] = 0;
        LightFlareObj[0] = o;
        return o;
    }
    // A volumetric flare sphere centred at C (ray frame), standalone until a light claims it.
    static int Flare(float x, float y, float z, float r) {
        const int o = Sphere(x, -y, z, r);
        ObjEnabled[o] = 0;
        ObjVolLight[o] = 1;
        ObjVolLightIdx[o] = -1;
        ObjInvRadius[o] = 1.0f / r;
        ObjInvRadiusSq[o] = 1.0f / (r * r);
        ObjQuarterInvRadSq[o] = 0.25f / (r * r);
        ObjVolFade[o] = 1.0f;
        ObjVolStrength[o] = 1.0f;
        ObjVolInvRing[o] = 1.0f;
        return o;
    }
    static void SetTexture(int k, const uint16_t* p, int shift) {
        TexPixels[k] = const_cast<uint16_t*>(p);
        TexWidthShift[k] = shift;
        TexWidthMask[k] = (1 << shift) - 1;
        TexHeightMask[k] = 1;
    }
    static LightRecord& Rec(int i = 0) { return LightGrid[i]; }
    static void ClearRec(int i = 0) { LightGrid[i] = LightRecord{0, 0, 0, 0}; }
    int light_ = -1;
};

TEST_F(Volumetric, RaiseKeepsTheLargerValuePerChannel) {
    struct Case {
        const char* what;
        LightRecord before;
        float r, g, b;
        LightRecord after;
        int raised;
    };
    const Case cases[] = {
        {"all below", {0, 0, 0, 7}, 10.4f, 20.6f, 30.0f, {10, 21, 30, 7}, 1},
        {"all above", {50, 60, 70, 7}, 10.0f, 20.0f, 30.0f, {50, 60, 70, 7}, 0},
        {"equal is no raise", {10, 20, 30, 7}, 10.0f, 20.0f, 30.0f, {10, 20, 30, 7}, 0},
        {"one channel", {50, 5, 70, 7}, 10.0f, 20.0f, 30.0f, {50, 20, 70, 7}, 1},
        {"ties to even", {0, 0, 0, 7}, 2.5f, 3.5f, -1.0f, {2, 4, 0, 7}, 1},
        {"a half above keeps the stored value but counts", {10, 0, 0, 7}, 10.5f, 0.0f, 0.0f, {10, 0, 0, 7}, 1},
    };
    SetFpuRounding();
    for (const Case& c : cases) {
        LightRecord r = c.before;
        EXPECT_EQ(VolRaiseRecord(r, c.r, c.g, c.b), c.raised) << c.what;
        EXPECT_EQ(r.r, c.after.r) << c.what;
        EXPECT_EQ(r.g, c.after.g) << c.what;
        EXPECT_EQ(r.b, c.after.b) << c.what;
        EXPECT_EQ(r.spare, 7) << c.what;
    }
    RestoreFpuControl();
}

// The octants an object is entered into, for light 0 at the origin with a volume of radius 10.
std::set<int> Octants(int o) {
    std::set<int> s;
    for (int k = 0; k < SteamOctants; ++k)
        for (int i = 0; i < SteamCounts[0][k]; ++i)
            if (SteamTables[0][k][i] == o) s.insert(k);
    return s;
}

TEST_F(Volumetric, OccludersEnterTheOctantsTheirBoxesReach) {
    const float tri[4][3] = {{1, 0, 1}, {2, 0, 1}, {1, -1, 1}, {1, -1, 1}};
    struct Case {
        const char* what;
        int object;
        std::set<int> octants;
    };
    // Sphere() takes object coordinates: the ray frame sees y negated.
    const Case cases[] = {
        {"sphere at larger x, y and z", Sphere(3, -3, 3, 1), {0}},
        {"sphere at smaller x, y and z", Sphere(-3, 3, -3, 1), {7}},
        {"sphere around the light", Sphere(0, 0, 0, 1), {0, 1, 2, 3, 4, 5, 6, 7}},
        {"sphere across x at larger y and z", Sphere(0, -3, 3, 1), {0, 1}},
        {"sphere across y at smaller x, larger z", Sphere(-3, 0, 3, 1), {1, 5}},
        {"x plane facing the light", Plane(3, 4, -1, 1, -1, 1, -1), {0, 2, 4, 6}},
        {"x plane facing away", Plane(3, 4, -1, 1, -1, 1, 1), {}},
        {"y plane below the light, normal +1", Plane(2, -4, -1, 1, -1, 1, 1), {}},
        {"y plane below the light, normal -1", Plane(2, -4, -1, 1, -1, 1, -1), {4, 5, 6, 7}},
        {"sphere beyond the volume", Sphere(30, 0, 0, 1), {}},
        {"triangle in the volume", Polygon(15, tri), {}},
        {"another flare sphere", Flare(3, 3, 3, 1), {}},
    };
    AllInGlobalList();
    VolSetupSteamTables(0.0f);
    for (const Case& c : cases) EXPECT_EQ(Octants(c.object), c.octants) << c.what;
    EXPECT_TRUE(Octants(light_).empty()) << "the light's own sphere";
}

TEST_F(Volumetric, ShortRangeNominalAndPlainFlareLightsHaveNoOccluderLists) {
    Sphere(0, 0, 0, 1);
    AllInGlobalList();
    struct Case {
        const char* what;
        float range;
        int nominal, fade;
        bool lists;
    };
    const Case cases[] = {
        {"range 20", 20.0f, 0, 1, true},
        {"range 10", 10.0f, 0, 1, false},
        {"nominal distance", 20.0f, 1, 1, false},
        {"no volumetric fade", 20.0f, 0, 0, false},
    };
    for (const Case& c : cases) {
        LightRange[0] = c.range;
        LightFlareNominal[0] = uint8_t(c.nominal);
        LightFlareFade[0] = uint8_t(c.fade);
        for (int k = 0; k < SteamOctants; ++k) SteamCounts[0][k] = 99;
        VolSetupSteamTables(0.0f);
        int total = 0;
        for (int k = 0; k < SteamOctants; ++k) total += SteamCounts[0][k];
        EXPECT_EQ(total, c.lists ? 8 : 0) << c.what;
    }
}

TEST_F(Volumetric, KernelCaseTable) {
    static uint16_t wide[2 * 1024], narrow[2 * 256];
    SetTexture(5, wide, 10);
    SetTexture(6, narrow, 8);
    static uint16_t space[ProcCells];
    struct Case {
        const char* what;
        int volLight, texture, nominal, distort;
        bool space;
        int want;
    };
    const Case cases[] = {
        {"glow sphere", 0, 5, 1, 0, true, 0},
        {"no texture, both flags", 1, 0, 1, 1, false, 4},
        {"no texture, nominal only", 1, 0, 1, 0, false, 5},
        {"no texture, distort only", 1, 0, 0, 1, false, 5},
        {"no texture, no flags", 1, 0, 0, 0, false, 5},
        {"texture, not nominal", 1, 6, 0, 1, false, 3},
        {"wide texture, not nominal", 1, 5, 0, 0, true, 3},
        {"texture, both flags", 1, 6, 1, 1, false, 1},
        {"wide texture with its volume", 1, 5, 1, 0, true, 2},
        {"wide texture without a volume", 1, 5, 1, 0, false, 6},
        {"other width", 1, 6, 1, 0, true, 7},
    };
    std::vector<int> objects;
    for (const Case& c : cases) {
        const int o = Flare(0, 0, 0, 5);
        ObjVolLightIdx[o] = 0;
        ObjVolLight[o] = uint8_t(c.volLight);
        ObjTexture[o] = c.texture;
        ObjVolNominal[o] = uint8_t(c.nominal);
        ObjVolDistort[o] = uint8_t(c.distort);
        ObjProcSpace[o] = c.space ? space : nullptr;
        objects.push_back(o);
    }
    AllInGlobalList();
    VolSetupObjParams();
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(ObjVolCase[objects[i]], cases[i].want) << cases[i].what;
}

TEST_F(Volumetric, RampFactorsAndFadeOfStandaloneAndLightSpheres) {
    RampFactorR[1] = 0.5f; RampFactorG[1] = 0.25f; RampFactorB[1] = 2.0f; RampMode[1] = 1;
    RampFactorR[ProcGradientCount - 1] = 9.0f;   // what a slot "g - 1" of g = 0 would wrap to
    FarDist2 = 100.0f * 100.0f;
    InvFarDist2 = 1.0f / FarDist2;
    const int far = Flare(0, 0, 120, 5);   // beyond the far distance: a negative fade
    ObjVolRampIdx[far] = 2;
    ObjVolInvRing[far] = 0.5f;
    const int none = Flare(0, 0, 50, 5);
    ObjVolRampIdx[none] = 0;
    ObjVolFactorR[none] = 3.0f;
    // The light's sphere: moved beyond the far distance too, ramp 2 by its flare rotation.
    LightPosZ[0] = 120.0f;
    ObjPosZ[light_] = 120.0f;
    LightFlareRotation[0] = 2;
    LightFlareRingSize[0] = 4.0f;
    LightColR[0] = 1000.0f; LightColG[0] = 2000.0f; LightColB[0] = 3000.0f;
    LightCount = 2;   // the colour is shared among the lights
    LightFlareObj[1] = -1;
    AllInGlobalList();
    VolSetupLightParams(0.5f);
    VolSetupObjParams();
    EXPECT_FLOAT_EQ(ObjVolFade[far], 1.0f - 1.44f);
    EXPECT_FLOAT_EQ(ObjVolStrength[far], (1.0f - 1.44f) * 0.5f);
    EXPECT_FLOAT_EQ(ObjVolCellScale[far], 65536.0f * 0.2f * 16.0f * 1.7320508f);
    EXPECT_EQ(ObjVolFactorR[far], 0.5f);
    EXPECT_EQ(ObjVolFactorB[far], 2.0f);
    EXPECT_EQ(ObjVolRampMode[far], 1);
    EXPECT_EQ(ObjVolFactorR[none], 0.0f) << "ramp number 0 names no ramp";
    EXPECT_EQ(ObjVolFade[light_], 0.0f) << "a light's sphere never fades below 0";
    EXPECT_EQ(ObjVolFactorG[light_], 0.25f) << "a light's sphere gets its ramp's factors";
    EXPECT_EQ(ObjVolRampMode[light_], 1);
    EXPECT_EQ(ObjVolStepRate[light_], 2.0f);
    EXPECT_EQ(ObjVolInvRing[light_], 0.25f);
    EXPECT_EQ(ObjVolColG[light_], 1000.0f);
}

// Kernel 5 on the chord from (-8, 2, 0) to (8, 2, 0) in the light's volume: four samples at
// x = -8, -4, 0, 4; the sphere at (-2, 1, 0) lies on the way from the second one to the light.
TEST_F(Volumetric, Kernel5FullyLitAndWithOneSampleBlocked) {
    const int occ = Sphere(-2, -1, 0, 0.3f);
    const int standalone = Flare(0, 0, 0, 10.0f);
    struct Case {
        const char* what;
        int sphere;
        bool occluder;
        float stepRate, fade, s;
        LightRecord want;
    };
    const Case cases[] = {
        {"fully lit", light_, false, 0.25f, 1.0f, 1.0f, {1000, 2000, 3000, 0}},
        {"one sample of four blocked", light_, true, 0.25f, 1.0f, 1.0f, {750, 1500, 2250, 0}},
        {"blocked, half the scale", light_, true, 0.25f, 1.0f, 0.5f, {375, 750, 1125, 0}},
        // Fade 0.5 halves the count: samples at -8 and 0, both lit, times the fade.
        {"two samples, faded", light_, true, 0.25f, 0.5f, 1.0f, {500, 1000, 1500, 0}},
        {"below one sample: one at the entry", light_, true, 0.01f, 1.0f, 1.0f, {1000, 2000, 3000, 0}},
        {"standalone sphere: no occluder lists", standalone, true, 0.25f, 1.0f, 1.0f, {1000, 2000, 3000, 0}},
    };
    const float E[3] = {-8, 2, 0}, X[3] = {8, 2, 0};
    SetFpuRounding();
    for (const Case& c : cases) {
        ObjType[occ] = c.occluder ? 1 : 0;
        AllInGlobalList();
        VolSetupSteamTables(0.0f);
        ObjVolStepRate[c.sphere] = c.stepRate;
        ObjVolFade[c.sphere] = c.fade;
        ClearRec();
        EXPECT_EQ(VolCalcLightCase5(c.sphere, 0, 0.0f, 16.0f, E, X, c.s, 1000, 2000, 3000), 1) << c.what;
        EXPECT_EQ(Rec().r, c.want.r) << c.what;
        EXPECT_EQ(Rec().g, c.want.g) << c.what;
        EXPECT_EQ(Rec().b, c.want.b) << c.what;
    }
    // A brighter record keeps its value and reports no raise.
    Rec() = LightRecord{5000, 5000, 5000, 0};
    EXPECT_EQ(VolCalcLightCase5(light_, 0, 0.0f, 16.0f, E, X, 1.0f, 1000, 2000, 3000), 0);
    EXPECT_EQ(Rec().r, 5000);
    RestoreFpuControl();
}

// Kernel 2 over a volume whose every cell holds 100 (ramp entry 3). The sphere's radius is
// 8 * sqrt(3), so the volume is the cube of half side 8 around the centre, at 2 cells per unit.
class Kernel2 : public Volumetric {
protected:
    void SetUp() override {
        Volumetric::SetUp();
        for (uint16_t& v : cells_) v = 100;
        std::memset(ramp_, 0, sizeof ramp_);
        ramp_[4 * 3 + 1] = 10; ramp_[4 * 3 + 2] = 20; ramp_[4 * 3 + 3] = 30;
        ramp_[4 * RampEntries + 3] = 5;
        ramp_[4 * 1023 + 1] = 1; ramp_[4 * 1023 + 2] = 2; ramp_[4 * 1023 + 3] = 3;
        ramp_[4 * RampEntries + 1023] = 7;
        R_ = 8.0f * std::sqrt(3.0f);
        o_ = Flare(0, 0, 0, R_);
        ObjProcSpace[o_] = cells_;
        ObjProcGradient[o_] = ramp_;
        ObjVolSpaceIdx[o_] = 1;
        ObjVolCellScale[o_] = 65536.0f * 2.0f;
        ObjVolFactorR[o_] = 1; ObjVolFactorG[o_] = 2; ObjVolFactorB[o_] = 3;
    }
    // Runs the kernel over E..X with 8 samples (the rate set from the chord length).
    int Run(const float* E, const float* X, int mode, int kernel = 2) {
        const float len = std::sqrt((X[0] - E[0]) * (X[0] - E[0]) + (X[1] - E[1]) * (X[1] - E[1]) +
                                    (X[2] - E[2]) * (X[2] - E[2]));
        ObjVolStepRate[o_] = 8.0f / len;
        ObjVolRampMode[o_] = uint8_t(mode);
        ClearRec();
        return kernel == 2 ? VolCalcLightCase2(o_, 0, 0.0f, len, E, X, 1.0f)
                           : VolCalcLightCase6(o_, 0, 0.0f, len, E, X, 1.0f);
    }
    uint16_t cells_[ProcCells];
    float ramp_[RampFloats];
    float R_ = 0;
    int o_ = -1;
};

TEST_F(Kernel2, ConstantCellsAlongAxialAndDiagonalChords) {
    SetFpuRounding();
    const float axE[3] = {-R_, 0, 0}, axX[3] = {R_, 0, 0};
    const float dgE[3] = {-8, -8, -8}, dgX[3] = {8, 8, 8};
    const float besideE[3] = {-20, 4, 0}, besideX[3] = {4, -20, 0};
    const float outE[3] = {9, -5, 0}, outX[3] = {12, 5, 0};
    struct Case {
        const char* what;
        const float *E, *X;
        int mode;
        LightRecord want;
    };
    const Case cases[] = {
        // Samples at x = -R + i * R / 4: the five with |x| < 8 lie in the volume.
        {"axial through the centre", axE, axX, 0, {50, 100, 150, 0}},
        // Samples at -8 + 2i on every axis: the first lies on the cube's far faces, outside.
        {"diagonal corner to corner", dgE, dgX, 0, {70, 140, 210, 0}},
        {"diagonal, brightness times the factors", dgE, dgX, 1, {35, 70, 105, 0}},
        {"wholly beside the volume in x", outE, outX, 0, {0, 0, 0, 0}},
        // Meets the slab of every axis but passes beside the cube's edge.
        {"past the edge", besideE, besideX, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ProcSpaceUsed[0] = 0;
        const int raised = Run(c.E, c.X, c.mode);
        EXPECT_EQ(raised, c.want.r > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(Rec().r, c.want.r) << c.what;
        EXPECT_EQ(Rec().g, c.want.g) << c.what;
        EXPECT_EQ(Rec().b, c.want.b) << c.what;
        EXPECT_EQ(ProcSpaceUsed[0], 1) << c.what;
    }
    // Cells beyond the ramp's last entry read that entry: 40000 >> 5 = 1250.
    for (uint16_t& v : cells_) v = 40000;
    Run(axE, axX, 0);
    EXPECT_EQ(Rec().r, 5);
    EXPECT_EQ(Rec().b, 15);
    Run(axE, axX, 1);
    EXPECT_EQ(Rec().r, 35);
    RestoreFpuControl();
}

TEST_F(Kernel2, NoVolumeOrBelowOneSampleContributesNothing) {
    SetFpuRounding();
    const float E[3] = {-R_, 0, 0}, X[3] = {R_, 0, 0};
    // Case 6: a wide texture but no volume of its own.
    ObjProcSpace[o_] = nullptr;
    ObjVolSpaceIdx[o_] = 0;
    EXPECT_EQ(Run(E, X, 0, 6), 0);
    EXPECT_EQ(Rec().r, 0);
    for (int k = 0; k < ProcSpaceCount; ++k) EXPECT_EQ(ProcSpaceUsed[k], 0) << k;
    // With the volume, case 6 samples as case 2 does.
    ObjProcSpace[o_] = cells_;
    ObjVolSpaceIdx[o_] = 1;
    EXPECT_EQ(Run(E, X, 0, 6), 1);
    EXPECT_EQ(Rec().g, 100);
    // Below one sample: marked as used, nothing added.
    ProcSpaceUsed[0] = 0;
    ObjVolStepRate[o_] = 0.01f;
    ClearRec();
    EXPECT_EQ(VolCalcLightCase2(o_, 0, 0.0f, 2 * R_, E, X, 1.0f), 0);
    EXPECT_EQ(Rec().r, 0);
    EXPECT_EQ(ProcSpaceUsed[0], 1);
    RestoreFpuControl();
}

// Transmission from the point P = (0, 0, 1) to a light at L = (6, 0, 1) through one occluder,
// and the same occluder in the shadow test for a point light at L.
class Transmission : public Volumetric {
protected:
    void SetUp() override {
        Volumetric::SetUp();
        ObjType[light_] = 0;
        light_ = Light(6, 0, 1);
        receiver_ = Sphere(0, 0, -5, 0.5f);
        AreaSampleX[0][0] = AreaSampleY[0][0] = AreaSampleZ[0][0] = 0;
        for (uint16_t& t : green_) t = 0x07E0;
        for (uint16_t& t : one_) t = 1;
        for (uint16_t& t : hole_) t = 0;
        SetTexture(2, green_, 1);
        SetTexture(3, one_, 1);
        SetTexture(4, hole_, 1);
    }
    int SeeThrough(int o, int tex, int kind, float scaled) {
        ObjSeeThroughShadow[o] = 1;
        ObjActTexture[o][ACT_SHG] = tex;
        ObjActTexture[o][ACT_MIRROR] = 3;
        ObjDissolveDist[o] = kind;
        ObjDissolveScaled[o] = scaled;
        return o;
    }
    // The volumetric transmission of the one occluder (octant 7 holds it).
    void Vol(int o, float* r, float* g, float* b) {
        SteamTables[0][7][0] = o;
        SteamCounts[0][7] = 1;
        *r = *g = *b = 1.0f;
        const float P[3] = {0, 0, 1};
        VolTransmission(light_, P, r, g, b);
    }
    // The shadow test's occluder tests for the same segment.
    void Shadow(int o, float* r, float* g, float* b) {
        RayHitState.LightVec[0] = 6; RayHitState.LightVec[1] = 0; RayHitState.LightVec[2] = 0;
        RayHitState.LightDist2 = 36;
        RayHitState.LightInvDist = 1.0f / 6.0f;
        *r = *g = *b = 1.0f;
        int blocker = -2;
        int32_t list[1] = {o};
        RayCalcShadowAreaPass2(1, 0, 0, &blocker, receiver_, list, r, g, b);
    }
    uint16_t green_[4], one_[4], hole_[4];
    int receiver_ = -1;
};

TEST_F(Transmission, AgreesWithTheShadowTestExceptWhereItMustNot) {
    const float tri[4][3] = {{3, 1, 0}, {3, -1, 0}, {3, 0, 2}, {3, 0, 2}};
    const float quad[4][3] = {{3, 1, 0}, {3, 1, 2}, {3, -1, 2}, {3, -1, 0}};
    const float quadBack[4][3] = {{3, 1, 0}, {3, -1, 0}, {3, -1, 2}, {3, 1, 2}};
    const float quadBehind[4][3] = {{8, 1, 0}, {8, 1, 2}, {8, -1, 2}, {8, -1, 0}};
    // Boolean bodies: a sphere and an x plane, each with a cutter around the point the segment
    // meets them.
    const int boolSphere = Sphere(3, 0, 1, 0.5f);
    ObjBoolKind[boolSphere] = 2;
    ObjBoolKind[Sphere(3.5f, 0, 1, 0.3f)] = 1;
    const int boolPlane = Plane(3, 3, -1, 1, 0, 2, 1);
    ObjBoolKind[boolPlane] = 2;
    ObjBoolKind[Sphere(3, 0, 1, 0.3f)] = 1;
    const int mirror = Plane(3, 3, -1, 1, 0, 2, 1);
    ObjMirror[mirror] = 200;
    struct Case {
        const char* what;
        int object;
        float r, g, b;   // the volumetric answer
        bool agrees;     // the shadow test gives the same
    };
    const float k = 252.0f * 0.5f;
    const Case cases[] = {
        {"opaque sphere halfway", Sphere(3, 0, 1, 0.5f), 0, 0, 0, true},
        {"sphere beside the segment", Sphere(3, 2, 1, 0.5f), 1, 1, 1, true},
        {"sphere beyond the light", Sphere(9, 0, 1, 0.5f), 1, 1, 1, true},
        {"ellipsoid halfway", Sphere(3, 0, 1, 0.5f, 10), 0, 0, 0, true},
        {"see-through sphere, clear texel", SeeThrough(Sphere(3, 0, 1, 0.5f), 4, 0, 0), 1, 1, 1, true},
        {"see-through sphere, opaque texel", SeeThrough(Sphere(3, 0, 1, 0.5f), 2, 0, 0), 0, 0, 0, true},
        {"see-through sphere, filtering", SeeThrough(Sphere(3, 0, 1, 0.5f), 2, 5, 0.5f), 0, k, 0, true},
        {"see-through ellipsoid: opaque", SeeThrough(Sphere(3, 0, 1, 0.5f, 10), 4, 5, 0.5f), 0, 0, 0, true},
        {"z cylinder across the segment", Sphere(3, 0, 1, 0.5f, 5), 0, 0, 0, true},
        {"y cylinder beside the segment", Sphere(3, 0, 3, 0.5f, 6), 1, 1, 1, true},
        {"see-through z cylinder, filtering", SeeThrough(Sphere(3, 0, 1, 0.5f, 5), 2, 5, 0.5f), 0, k, 0, true},
        {"boolean sphere cut where the segment meets it", boolSphere, 1, 1, 1, true},
        {"mirror x plane", mirror, 0, 0, 0, true},
        {"x plane across the segment", Plane(3, 3, -1, 1, 0, 2, 1), 0, 0, 0, true},
        {"x plane whose box misses", Plane(3, 3, 2, 4, 0, 2, 1), 1, 1, 1, true},
        {"see-through x plane, filtering", SeeThrough(Plane(3, 3, -1, 1, 0, 2, 1), 2, 3, 0.5f), 0, k, 0, true},
        {"z plane beside", Plane(4, 5, -1, 1, 0, 2, 1), 1, 1, 1, true},
        {"boolean x plane: planes are never cut", boolPlane, 0, 0, 0, false},
        {"four-point polygon facing the light", Polygon(16, quad), 0, 0, 0, true},
        {"four-point polygon facing the point", Polygon(16, quadBack), 0, 0, 0, true},
        {"four-point polygon beyond the light", Polygon(16, quadBehind), 1, 1, 1, true},
        {"triangle across: passed over", Polygon(15, tri), 1, 1, 1, false},
        {"quad across: passed over", Polygon(17, quad), 1, 1, 1, false},
    };
    AllInGlobalList();
    SetupExcludeTable();
    SetFpuRounding();
    for (const Case& c : cases) {
        float r, g, b, sr, sg, sb;
        Vol(c.object, &r, &g, &b);
        Shadow(c.object, &sr, &sg, &sb);
        EXPECT_FLOAT_EQ(r, c.r) << c.what;
        EXPECT_FLOAT_EQ(g, c.g) << c.what;
        EXPECT_FLOAT_EQ(b, c.b) << c.what;
        if (c.agrees) {
            EXPECT_FLOAT_EQ(sr, r) << c.what;
            EXPECT_FLOAT_EQ(sg, g) << c.what;
            EXPECT_FLOAT_EQ(sb, b) << c.what;
        } else {
            EXPECT_NE(sr + sg + sb, r + g + b) << c.what << ": the shadow test differs here";
        }
    }
    RestoreFpuControl();
}

TEST_F(Transmission, TheOccluderThatBlockedLastMovesToTheFront) {
    const int miss1 = Sphere(3, 2, 1, 0.5f), miss2 = Sphere(3, -2, 1, 0.5f);
    const int filter = SeeThrough(Sphere(3, 0, 1, 0.5f), 2, 5, 0.5f);
    const int opaque = Sphere(2, 0, 1, 0.3f);
    AllInGlobalList();
    struct Case {
        const char* what;
        std::vector<int32_t> list, after;
    };
    const Case cases[] = {
        {"the blocker", {miss1, opaque, miss2}, {opaque, miss1, miss2}},
        {"a filter, then the end of the list", {miss1, filter, miss2}, {filter, miss1, miss2}},
        {"nothing hit", {miss1, miss2}, {miss1, miss2}},
        {"already in front", {opaque, miss1}, {opaque, miss1}},
    };
    const float P[3] = {0, 0, 1};
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.list.size(); ++i) SteamTables[0][7][i] = c.list[i];
        SteamCounts[0][7] = int32_t(c.list.size());
        float r = 1, g = 1, b = 1;
        VolTransmission(light_, P, &r, &g, &b);
        const std::vector<int32_t> got(SteamTables[0][7], SteamTables[0][7] + c.list.size());
        EXPECT_EQ(got, c.after) << c.what;
    }
}

// The direct pass over a 16 x 16 grid of step 4 with the split at column 8: every column of a
// line looks the same way, (0, 0.05 y, 1) in the ray frame, from the origin.
class LinePass : public Volumetric {
protected:
    void SetUp() override {
        Volumetric::SetUp();
        ObjType[light_] = 0;
        GridStepX = GridStepY = 4;
        XSplit = 8;
        RayOrigin[0] = RayOrigin[1] = RayOrigin[2] = 0;
        for (int y = 0; y <= 16; ++y) LineRowOffset[y] = y * 16;
        for (int y = 0; y < 16; y += 4)
            for (int x = 0; x < 16; x += 4) {
                const float v[3] = {0, 0.05f * float(y), -1};
                const float l = std::sqrt(v[1] * v[1] + 1);
                float* d = ViewDirTable + size_t((x >> 2) + 4 * (y >> 2)) * 4;
                d[0] = 0; d[1] = v[1] / l; d[2] = v[2] / l;
            }
        for (int i = 0; i < 16 * 16; ++i) {
            HitDistGrid[2 * i] = HitDistGrid[2 * i + 1] = 1e8f;
            LightGrid[i] = LightRecord{0, 0, 0, 0};
        }
        std::memset(LightLineFlags, 0, sizeof LightLineFlags);
        VolLineDrawn = 0;
    }
    // A glow sphere at C (ray frame) of colour 1, density 1, seen from outside; band bits m.
    static int Glow(float x, float y, float z, float r, int m) {
        const int o = Flare(x, y, z, r);
        ObjVolLight[o] = 0;
        ObjVolColR[o] = ObjVolColG[o] = ObjVolColB[o] = 1000.0f;
        ObjVolDensity[o] = 1.0f;
        ObjVolDist[o] = 100.0f;
        ObjVolSeenPrev[o] = ObjVolSeenNow[o] = -1;
        ObjBandMask[o] = m;
        VisibleObjList[VisibleObjCount++] = o;
        return o;
    }
};

TEST_F(LinePass, SpheresLeaveTheListAfterTheirLastLineAndKeepToTheirBand) {
    VisibleObjCount = 0;
    // Met on lines 0 and 4 only; on every line; never.
    const int top = Glow(0, 1, 10, 1.5f, 8);
    const int tall = Glow(0, 3, 10, 8.0f, 16);
    const int never = Glow(50, 0, 10, 1.0f, 8 | 16);
    SetFpuRounding();
    VolCalcLights(16, 16, 0, nullptr);
    RestoreFpuControl();
    EXPECT_EQ(std::vector<int32_t>(VisibleObjList, VisibleObjList + VisibleObjCount),
              (std::vector<int32_t>{tall, never}));
    (void)top;
    // The top sphere lights the left columns of lines 0 and 4, the tall one the right columns of
    // every line.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool sample = x % 4 == 0 && y % 4 == 0;
            const bool lit = sample && ((x < 8 && y <= 4) || x >= 8);
            EXPECT_EQ(LightGrid[y * 16 + x].g > 0, lit) << x << "," << y;
        }
    EXPECT_EQ(VolLineDrawn, 1);
    // Lines two grid lines around lit lines, inside the render height only.
    for (int y = 0; y < MaxLightLines; ++y) EXPECT_EQ(LightLineFlags[y], y < 16 && y % 4 == 0 ? 1 : 0) << y;
}

TEST_F(LinePass, EmptyBandListsSkipTheirSide) {
    VisibleObjCount = 0;
    Glow(0, 3, 10, 8.0f, 0);   // in neither band: no column looks for it
    SetFpuRounding();
    VolCalcLights(16, 16, 0, nullptr);
    RestoreFpuControl();
    for (int i = 0; i < 16 * 16; ++i) EXPECT_EQ(LightGrid[i].g, 0) << i;
    EXPECT_EQ(VolLineDrawn, 0);
}

// The soft glow of a glow sphere on the eye ray of line 0, which runs along +z from the origin
// (d = (0, 0, -1), so P(t) = (0, 0, t) and |d|^2 = 1). The sphere has radius 2 and glow 0.5; with
// no view-range fade the set-up's density is 0.25 / R^2 * glow = 0.25 / 4 * 0.5 = 1/32.
// Seen from outside the chord runs from t1 = m - sqrt(D) to t2 = m + sqrt(D), m the centre's z and
// D = R^2 - (distance of the centre from the axis)^2; the glow is (t2 - t1)^2 * 1/32 = 4 D / 32,
// drawn only when the chord starts ahead of the eye and before the surface hit and exceeds
// 0.0039, and it is not cut at the surface. Colour (1000, 2000, 3000).
TEST_F(LinePass, GlowSphereThroughTheCentreOffCentreMissedAndBehindAWall) {
    struct Case {
        const char* what;
        float cx, cy, cz;   // centre, ray frame
        float eyeDist;      // distance of the eye from the centre (inside when below the radius)
        float hit;          // distance of the surface the ray hit
        int r, g, b;        // the record afterwards (0: no glow, no line flag)
    };
    const Case cases[] = {
        // D = 4, chord 8 .. 12: 16 / 32 = 0.5.
        {"through the centre", 0, 0, 10, 10, 1e4f, 500, 1000, 1500},
        // 1 off the axis: D = 4 - 1 = 3, chord^2 = 12: 12 / 32 = 0.375.
        {"off-centre in x", 1, 0, 10, 10, 1e4f, 375, 750, 1125},
        // 0.6 and 0.8 off: D = 4 - 0.36 - 0.64 = 3 again.
        {"off-centre in x and y", 0.6f, 0.8f, 10, 10, 1e4f, 375, 750, 1125},
        // 1.8 off: D = 4 - 3.24 = 0.76, chord^2 = 3.04: 0.095.
        {"near the rim", 1.8f, 0, 10, 10, 1e4f, 95, 190, 285},
        // 1.999 off: D = 0.003999, chord^2 = 0.016: 0.0005, below 0.0039.
        {"grazing the rim, too faint", 1.999f, 0, 10, 10, 1e4f, 0, 0, 0},
        // 2.5 off the axis: D = 4 - 6.25 < 0.
        {"missed", 2.5f, 0, 10, 10, 1e4f, 0, 0, 0},
        // Wall at 7, before the chord's start at 8: 7^2 = 49 < 8^2 = 64.
        {"wall before the sphere", 0, 0, 10, 10, 7, 0, 0, 0},
        // Wall at 9, inside the sphere: the chord starts before it (64 < 81), the whole chord glows.
        {"wall inside the sphere", 0, 0, 10, 10, 9, 500, 1000, 1500},
        // Behind the eye: chord -12 .. -8.
        {"behind the eye", 0, 0, -10, 10, 1e4f, 0, 0, 0},
        // Eye 1 from the centre, inside: m = 1, chord -1 .. 3, glow t2^2 / 32 = 9 / 32 = 0.28125
        // -> 281.25, 562.5 (tie, to even), 843.75; the near wall does not matter from inside.
        {"eye inside, wall close", 0, 0, 1, 1, 0.5f, 281, 562, 844},
    };
    SetFpuRounding();
    for (const Case& c : cases) {
        VisibleObjCount = 0;
        const int o = Glow(c.cx, c.cy, c.cz, 2.0f, 8 | 16);
        ObjVolDensity[o] = 1.0f / 32;
        ObjVolDist[o] = c.eyeDist;
        ObjVolColG[o] = 2000.0f;
        ObjVolColB[o] = 3000.0f;
        for (int i = 0; i < 16 * 16; ++i) {
            HitDistGrid[2 * i] = c.hit * c.hit;
            LightGrid[i] = LightRecord{0, 0, 0, 0};
        }
        std::memset(LightLineFlags, 0, sizeof LightLineFlags);
        VolLineDrawn = VolKernelDrew = 0;
        VolCalcLights(16, 4, 0, nullptr);   // line 0 only
        const bool lit = c.r != 0;
        for (int x : {0, 4, 8, 12}) {   // the left and the right band look the same way
            EXPECT_EQ(LightGrid[x].r, c.r) << c.what << " column " << x;
            EXPECT_EQ(LightGrid[x].g, c.g) << c.what << " column " << x;
            EXPECT_EQ(LightGrid[x].b, c.b) << c.what << " column " << x;
        }
        EXPECT_EQ(LightGrid[1].g, 0) << c.what;   // between the samples
        EXPECT_EQ(LightLineFlags[0], lit ? 1 : 0) << c.what;
        EXPECT_EQ(VolLineDrawn, lit ? 1 : 0) << c.what;
        EXPECT_EQ(VolKernelDrew, 0) << c.what;   // a glow, not a kernel
    }
    RestoreFpuControl();
}

// The mirrored pass: an x plane mirror at x = 5 seen along +x; the reflection runs back along -x
// into a glow sphere at x = -5, the see-through kind runs on into one at x = 15.
TEST_F(LinePass, MirroredPassFollowsTheSamplesOwnReflection) {
    const int mirror = Plane(3, 5, -10, 10, -10, 10, -1);
    ObjMirror[mirror] = 240;   // factor (240 + 16) / 256 = 1
    const int decoy = Sphere(60, 0, 40, 1);   // off the axis: its reflection would miss both
    VisibleObjCount = 0;
    const int back = Glow(-5, 0, 0, 2.0f, 0);
    const int ahead = Glow(15, 0, 0, 2.0f, 0);
    for (int o : {back, ahead}) {
        ObjGlow[o] = 1.0f;
        ObjQuarterInvRadSq[o] = 1.0f / 16.0f;   // a chord through the centre gives 1
    }
    ObjVolColR[ahead] = 3000.0f;
    float* d = ViewDirTable;
    d[0] = -1; d[1] = 0; d[2] = 0;   // P(t) = (t, 0, 0)
    HitDistGrid[0] = 25.0f;
    RayRecordGrid[0].f[0] = mirror;
    RayRecordGrid[0].f[1] = decoy;
    std::memset(MirrorLineFlags, 0, sizeof MirrorLineFlags);
    MirrorLineFlags[0] = 1;
    SetFpuRounding();
    for (int kind : {0, 5}) {
        ObjDissolveDist[mirror] = kind;
        ObjBumpAmount[mirror] = kind == 0 ? 0.0f : 0.5f;   // bent along the plane's own reflection
        LightGrid[0] = LightRecord{0, 0, 0, 0};
        // Leftovers of some other ray.
        RayHitState.HitObject = decoy;
        RayHitState.RayDir[0] = 0; RayHitState.RayDir[1] = 1; RayHitState.RayDir[2] = 0;
        RayHitState.SecondaryOrigin[0] = 100; RayHitState.SecondaryOrigin[1] = 7;
        RayHitState.ReflectDir[0] = 0; RayHitState.ReflectDir[1] = 0; RayHitState.ReflectDir[2] = 1;
        VolCalcMirrorLights(16, 16);
        EXPECT_EQ(LightGrid[0].r, kind == 0 ? 1000 : 3000) << "kind " << kind;
        EXPECT_EQ(LightGrid[0].g, 1000) << "kind " << kind;
        EXPECT_EQ(ObjVolDist[kind == 0 ? back : ahead], 10.0f) << kind;
    }
    RestoreFpuControl();
    EXPECT_EQ(LightLineFlags[0], 1);
}

// A glow sphere that only the rays of line 24 cut, in a render area of 16 x 48: the lines the
// pass flags must show all the light that smoothing spreads from it, as much as when every
// line is smoothed and painted.
TEST_F(LinePass, FlaggedLinesShowAllTheSmoothedLight) {
    constexpr int w = 16, h = 48;
    AllocBuffers(w, h, 320, 240);
    BuildMathTables();
    for (int y = 0; y <= h; ++y) LineRowOffset[y] = y * w;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            const float v = 0.05f * float(y), l = std::sqrt(v * v + 1);
            float* d = ViewDirTable + size_t((x >> 2) + (w >> 2) * (y >> 2)) * 4;
            d[0] = 0; d[1] = v / l; d[2] = -1 / l;
        }
    for (int i = 0; i < w * h; ++i) HitDistGrid[2 * i] = HitDistGrid[2 * i + 1] = 1e8f;
    // Line y's rays pass height 0.5 y at depth 10; lines 20 and 28 miss the sphere by over 0.3.
    VisibleObjCount = 0;
    const int o = Glow(0, 12, 10, 0.8f, 8 | 16);
    ObjVolColR[o] = ObjVolColG[o] = ObjVolColB[o] = 20000.0f;
    SetFpuRounding();
    VolCalcLights(w, h, 0, nullptr);
    RestoreFpuControl();
    for (int y = 0; y < h; y += 4) ASSERT_EQ(LightGrid[y * w].r > 0, y == 24) << y;
    const std::vector<LightRecord> raised(LightGrid, LightGrid + w * h);
    uint8_t all[MaxLightLines] = {};
    for (int y = 0; y < h; y += 4) all[y] = 1;
    auto paint = [&](const uint8_t* flags) {
        std::vector<LightRecord> grid = raised;
        std::vector<uint32_t> frame(size_t(w) * h, 0);
        LightSmoothing(w, h, 4, 4, grid.data(), LineRowOffset, flags);
        PaintVolumetric(w, h, 4, 4, 2, 2, nullptr, w, grid.data(), frame.data(), LineRowOffset, flags);
        return frame;
    };
    const std::vector<uint32_t> want = paint(all), got = paint(LightLineFlags);
    // The smoothing reaches lines 16 to 32; the blocks beyond them fade to line 12 and line 36.
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(want[size_t(y) * w] != 0, y > 12 && y < 36) << y;
        for (int x = 0; x < w; ++x) EXPECT_EQ(got[size_t(y) * w + x], want[size_t(y) * w + x]) << x << "," << y;
    }
}

}  // namespace

namespace {

using namespace rendertest;

// The engine's frame over three glow spheres placed along the rays of a left, a middle and a
// right column of the middle line, with the camera turned away from the axes.
class VolumeFrame : public ::testing::Test {
protected:
    static constexpr int W = 64, H = 48;
    void SetUp() override {
        Clean();
        AllocBuffers(W, H, W, H);
        BuildMathTables();
        frame_ = new EngineFrame(W, H);
        EngineSettings.volumetric = 1;
        EngineSettings.gridsize = 4;
        EngineSettings.reflection = 0;
        SetCameraPos(20, -10, 5, 10, 30, 0);
        SetupViewPyramid(1.5f);
        FarDist2 = 1000.0f * 1000.0f;
    }
    void TearDown() override {
        delete frame_;
        FreeBuffers();
        Clean();
    }
    static const float* Dir(int x, int y) { return ViewDirTable + size_t((x >> 2) + (W >> 2) * (y >> 2)) * 4; }
    // A glow sphere of radius r at distance t along the ray of sample (x, y).
    static int GlowAlong(int x, int y, float t, float r) {
        const float* d = Dir(x, y);
        const float C[3] = {RayOrigin[0] - t * d[0], RayOrigin[1] + t * d[1], RayOrigin[2] - t * d[2]};
        const int o = Sphere(C[0], -C[1], C[2], r);
        ObjEnabled[o] = 0;
        ObjInvRadius[o] = 1.0f / r;
        ObjQuarterInvRadSq[o] = 0.25f / (r * r);
        ObjGlow[o] = 1.0f;
        ObjVolColR[o] = ObjVolColG[o] = ObjVolColB[o] = 1000.0f;
        return o;
    }
    // Squared chord of the ray of sample (x, y) through sphere o: 4 (r^2 - squared distance of
    // the centre from the ray), 0 when the ray passes beside it or it lies behind the ray start.
    static float Chord2(int x, int y, int o) {
        const float* d = Dir(x, y);
        const float u[3] = {-d[0], d[1], -d[2]};
        const float q[3] = {ObjPosX[o] - RayOrigin[0], -ObjPosY[o] - RayOrigin[1], ObjPosZ[o] - RayOrigin[2]};
        const float along = q[0] * u[0] + q[1] * u[1] + q[2] * u[2];
        const float off2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - along * along;
        return along > 0 && off2 < ObjRadiusSq[o] ? 4.0f * (ObjRadiusSq[o] - off2) : 0.0f;
    }
    EngineFrame* frame_ = nullptr;
};

TEST_F(VolumeFrame, BandBitsFollowTheScreenHalvesAndNoBandEndsAtTheSplit) {
    Sphere(0, 0, -500, 1);   // something for the frame to look at
    AllInGlobalList();
    frame_->Render(true);
    const int left = GlowAlong(8, 24, 60, 5), right = GlowAlong(52, 24, 60, 5), middle = GlowAlong(32, 20, 60, 6);
    AllInGlobalList();
    frame_->Render(true);
    ASSERT_EQ(XSplit, W / 2);
    // Which halves each sphere's rays lie in, found ray by ray.
    for (int o : {left, right, middle}) {
        bool inLeft = false, inRight = false;
        for (int y = 0; y < H; y += 4)
            for (int x = 0; x < W; x += 4)
                if (Chord2(x, y, o) > 0) (x < XSplit ? inLeft : inRight) = true;
        EXPECT_EQ((ObjBandMask[o] & 8) != 0, inLeft) << o;
        EXPECT_EQ((ObjBandMask[o] & 16) != 0, inRight) << o;
    }
    EXPECT_EQ(ObjBandMask[left] & 16, 0);
    EXPECT_EQ(ObjBandMask[right] & 8, 0);
    EXPECT_EQ(ObjBandMask[middle] & (8 | 16), 8 | 16);
    // The direct pass once more on a cleared grid: every sample whose ray cuts a sphere holds
    // that sphere's glow, on both sides of the split and on every line it spans.
    for (int i = 0; i < W * H; ++i) LightGrid[i] = LightRecord{0, 0, 0, 0};
    std::memset(LightLineFlags, 0, sizeof LightLineFlags);
    VolSetupObjParams2();
    VolSetupVerticalInit();
    SetFpuRounding();
    VolCalcLights(W, H, FramePitch, FramePos);
    RestoreFpuControl();
    int lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float want = 0;
            if (x % 4 == 0 && y % 4 == 0)
                for (int o : {left, right, middle}) {
                    const float g = Chord2(x, y, o) * ObjQuarterInvRadSq[o] * (1.0f - ObjVolDist[o] / ViewRange);
                    if (g > 0.0039f) want = std::fmax(want, g * 1000.0f);
                }
            EXPECT_NEAR(float(LightGrid[y * W + x].r), want, 2.0f + want * 1e-3f) << x << "," << y;
            lit += want > 0;
        }
    EXPECT_GT(lit, 10);
    for (int y = H; y < MaxLightLines; ++y) EXPECT_EQ(LightLineFlags[y], 0) << y;
}

}  // namespace

namespace {

// Case 4 with one sample at the entry: the wave of the offset q = C - E, at time 0.
TEST_F(Volumetric, Case4ScalesTheVolumesColourByItsWave) {
    const int o = Flare(0, 0, 0, 200.0f);
    ObjVolColR[o] = 1000; ObjVolColG[o] = 2000; ObjVolColB[o] = 3000;
    ObjVolStepRate[o] = 0.001f;   // below one sample
    struct Case {
        const char* what;
        float E[3];
        float s;
        LightRecord want;
    };
    // q = (100, 50, 0): (1 - 12500 / 40000) sin(0.3) sin(0.4) cos(0) = 0.0791178; F = 0.1 (1 + that).
    const Case cases[] = {
        {"at the centre", {0, 0, 0}, 1.0f, {100, 200, 300, 0}},
        {"at the centre, half the scale", {0, 0, 0}, 0.5f, {50, 100, 150, 0}},
        {"off the centre", {-100, -50, 0}, 1.0f, {108, 216, 324, 0}},
    };
    SetFpuRounding();
    for (const Case& c : cases) {
        ClearRec();
        const float X[3] = {c.E[0] + 1, c.E[1], c.E[2]};
        EXPECT_EQ(VolCalcLightCase4(o, 0, 0.0f, 1.0f, c.E, X, c.s), 1) << c.what;
        EXPECT_EQ(Rec().r, c.want.r) << c.what;
        EXPECT_EQ(Rec().g, c.want.g) << c.what;
        EXPECT_EQ(Rec().b, c.want.b) << c.what;
    }
    RestoreFpuControl();
}

// Case 7 averages the texel columns of two points on either side of angle 0: columns 127 and 1
// average to column 0, the short way round, not to column 64 on the far side.
TEST_F(Volumetric, Case7AveragesAcrossTheAngleWrap) {
    static uint16_t tex[2 * 128];
    for (int c = 0; c < 128; ++c) tex[c] = tex[128 + c] = (c >= 120 || c < 8) ? 0xF800 : 0;
    SetTexture(5, tex, 7);
    const int o = Flare(0, 0, 0, 100.0f);
    ObjTexture[o] = 5;
    ObjTexAngleIndex[o] = 0;
    const float E[3] = {-10, 0, 0.5f}, X[3] = {-10, 0, -0.5f};
    ObjVolStepRate[o] = 1.0f;   // one sample over the unit chord, at the exit
    SetFpuRounding();
    ASSERT_GE(TableAtan2Int(-0.5f, 10.0f), 120);
    ASSERT_LE(TableAtan2Int(0.5f, 10.0f), 7);
    ClearRec();
    EXPECT_EQ(VolCalcLightCase7(o, 0, 0.0f, 1.0f, E, X, 1.0f), 1);
    const float w = 1.0f - std::sqrt(100.25f) / 100.0f;
    EXPECT_NEAR(float(Rec().r), 63488.0f * w, 1.0f);
    EXPECT_EQ(Rec().g, 0);
    EXPECT_EQ(Rec().b, 0);
    RestoreFpuControl();
}

}  // namespace

namespace {

// Case 3 on the chord of the kernel-5 test, the sphere red all over: the texel weights
// 1 - l / 10 of the samples at distances sqrt(68), sqrt(20), 2 and sqrt(20) from the centre,
// the blocked sample's texel left out, times the transmission sum over the count.
TEST_F(Volumetric, Case3TexelsOfTheLitSamplesTimesTheTransmission) {
    static uint16_t red[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    SetTexture(5, red, 1);
    ObjTexture[light_] = 5;
    ObjVolStepRate[light_] = 0.25f;
    const int occ = Sphere(-2, -1, 0, 0.3f);
    const float w[4] = {1 - std::sqrt(68.0f) / 10, 1 - std::sqrt(20.0f) / 10, 1 - 0.2f, 1 - std::sqrt(20.0f) / 10};
    const float E[3] = {-8, 2, 0}, X[3] = {8, 2, 0};
    SetFpuRounding();
    for (bool blocked : {false, true}) {
        ObjType[occ] = blocked ? 1 : 0;
        AllInGlobalList();
        VolSetupSteamTables(0.0f);
        const float texels = 63488.0f * (w[0] + (blocked ? 0.0f : w[1]) + w[2] + w[3]);
        const float want = (blocked ? 3.0f : 4.0f) * texels / 4.0f;
        ClearRec();
        EXPECT_EQ(VolCalcLightCase3(light_, 0, 0.0f, 16.0f, E, X, 1.0f, 0, 0, 0), 1) << blocked;
        EXPECT_NEAR(float(Rec().r), want, 2.0f) << blocked;
        EXPECT_EQ(Rec().g, 0) << blocked;
        EXPECT_EQ(Rec().b, 0) << blocked;
    }
    // Case 1 with one sample at the very centre, at time 0: weight (0 + 1) * 0.2.
    ObjVolStepRate[light_] = 0.01f;
    const float C[3] = {0, 0, 0}, C2[3] = {1, 0, 0};
    ClearRec();
    EXPECT_EQ(VolCalcLightCase1(light_, 0, 0.0f, 1.0f, C, C2, 1.0f), 1);
    EXPECT_EQ(Rec().r, 12698);
    RestoreFpuControl();
}

}  // namespace
