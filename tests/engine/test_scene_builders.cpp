// Object names to builder fields: one scene with one object per name, each row checked
// against values worked out by hand from the naming conventions.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Builders.h"
#include "scene_test_util.h"

namespace {

using namespace scenetest;

struct Row {
    const char* name;
    std::initializer_list<double> key;   // x y z heading pitch bank sx sy sz
    int type;
    float box[6];                        // min x, max x, min y, max y, min z, max z
    float pos[3];
    float normal[3];
    float factor;
    float window;                        // texture window x2 = y2 (0 when the builder sets none)
};

constexpr float kW = 0.01f;   // cylinder boxes widen by this across the axis
constexpr float kCy = 6.0f * 0.5263157894736842f;

// Planes, discs and side words at (10, 20, 30): y is stored negated for all of them.
const Row kRows[] = {
    {"unten", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 2, {-10, 30, -20, -20, 0, 60}, {10, -20, 30}, {0, 1, 0}, 1, 128},
    {"oben", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 2, {-10, 30, -20, -20, 0, 60}, {10, -20, 30}, {0, -1, 0}, 1, 128},
    {"links", {10, 20, 30, 0, 0, 0, 0, 50, 60}, 3, {10, 10, -45, 5, 0, 60}, {10, -20, 30}, {1, 0, 0}, 1, 128},
    {"rechts", {10, 20, 30, 0, 0, 0, 0, 50, 60}, 3, {10, 10, -45, 5, 0, 60}, {10, -20, 30}, {-1, 0, 0}, 1, 128},
    {"hinten", {10, 20, 30, 0, 0, 0, 40, 50, 0}, 4, {-10, 30, -45, 5, 30, 30}, {10, -20, 30}, {0, 0, 1}, 1, 128},
    {"vorne", {10, 20, 30, 0, 0, 0, 40, 50, 0}, 4, {-10, 30, -45, 5, 30, 30}, {10, -20, 30}, {0, 0, -1}, 1, 128},
    {"untenc", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 12, {-10, 30, -20, -20, 0, 60}, {10, -20, 30}, {0, 1, 0}, 1, 128},
    {"untenci", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 12, {-10, 30, -20, -20, 0, 60}, {10, -20, 30}, {0, 1, 0}, 0, 128},
    {"untencih", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 12, {-10, 30, -20, -20, 0, 60}, {10, -20, 30}, {0, 1, 0}, 0, 128},
    {"untenb2", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 2, {-10, 30, -20, -20, 0, 60}, {10, -20, 30}, {0, 1, 0}, 1, 128},
    {"untenc links", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 12, {10, 30, -20, -20, 0, 60}, {20, -20, 30}, {0, 1, 0}, 1, 128},
    {"obenc hinten", {10, 20, 30, 0, 0, 0, 40, 0, 60}, 12, {-10, 30, -20, -20, 30, 60}, {10, -20, 45}, {0, -1, 0}, 1, 128},
    {"linkscunten", {10, 20, 30, 0, 0, 0, 0, 50, 60}, 13, {10, 10, -45, -20, 0, 60}, {10, -32.5f, 30}, {1, 0, 0}, 1, 128},
    {"rechtscoben", {10, 20, 30, 0, 0, 0, 0, 50, 60}, 13, {10, 10, -20, 5, 0, 60}, {10, -7.5f, 30}, {-1, 0, 0}, 1, 128},
    {"vornecrechts", {10, 20, 30, 0, 0, 0, 40, 50, 0}, 14, {-10, 10, -45, 5, 30, 30}, {0, -20, 30}, {0, 0, -1}, 1, 128},
    {"hintenclinksi", {10, 20, 30, 0, 0, 0, 40, 50, 0}, 14, {10, 30, -45, 5, 30, 30}, {20, -20, 30}, {0, 0, 1}, 0, 128},
    // Spheres keep the key y; the box is the centre plus or minus the radius.
    {"sphere", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 1, {9, 11, 19, 21, 29, 31}, {10, 20, 30}, {0, 0, 0}, 1, 0},
    {"sphere100", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 1, {-90, 110, -80, 120, -70, 130}, {10, 20, 30}, {0, 0, 0}, 1, 0},
    {"sphere50", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 1, {-40, 60, -30, 70, -20, 80}, {10, 20, 30}, {0, 0, 0}, 1, 0},
    {"spherei", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 1, {9, 11, 19, 21, 29, 31}, {10, 20, 30}, {0, 0, 0}, -1, 0},
    {"Sphere", {10, 20, 30, 0, 0, 0, 2, 1, 1}, 10, {9, 11, 19.5f, 20.5f, 29.5f, 30.5f}, {10, 20, 30}, {0, 0, 0}, 1, 0},
    {"sphere cut 433", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 11, {9.134f, 10.866f, 19.134f, 20.866f, 29.134f, 30.866f},
     {10, 20, 30}, {0, 0, 0}, 1, 0},
    {"sphereunten", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 11, {8, 12, 18, 20, 28, 32}, {10, 20, 30}, {0, 0, 0}, 1, 0},
    {"spherehinteni", {10, 20, 30, 0, 0, 0, 2, 2, 2}, 11, {8, 12, 18, 22, 30, 32}, {10, 20, 30}, {0, 0, 0}, -1, 0},
    // Cylinders: the box y is negated for all three; ObjPosY is negated along y only.
    {"cylinder y", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 6, {8 - kW, 12 + kW, -23, -17, 26 - kW, 34 + kW}, {10, -20, 30},
     {0, 0, 0}, 1, 128},
    {"cylinder x", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 7, {8, 12, -20 - kCy - kW, -20 + kCy + kW, 26 - kW, 34 + kW},
     {10, 20, 30}, {0, 0, 0}, 1, 128},
    {"cylinder z", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 5, {8 - kW, 12 + kW, -20 - kCy - kW, -20 + kCy + kW, 26, 34},
     {10, 20, 30}, {0, 0, 0}, 1, 128},
    {"cylinder y i", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 6, {8 - kW, 12 + kW, -23, -17, 26 - kW, 34 + kW}, {10, -20, 30},
     {0, 0, 0}, -1, 128},
    {"cylinder y linksi", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 6, {10 - kW, 12 + kW, -23, -17, 26 - kW, 34 + kW},
     {10, -20, 30}, {0, 0, 0}, -1, 128},
    {"cylinder x unten i", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 7, {8, 12, -20 - kCy - kW, -20 + kW, 26 - kW, 34 + kW},
     {10, 20, 30}, {0, 0, 0}, -1, 128},
    {"cylinder z links", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 5, {10 - kW, 12 + kW, -20 - kCy - kW, -20 + kCy + kW, 26, 34},
     {10, 20, 30}, {0, 0, 0}, 1, 128},
    // "vorne" cuts no cylinder along z, but the name is one of the inverted ones.
    {"cylinder z vorne i", {10, 20, 30, 0, 0, 0, 4, 6, 8}, 5, {8 - kW, 12 + kW, -20 - kCy - kW, -20 + kCy + kW, 26, 34},
     {10, 20, 30}, {0, 0, 0}, -1, 128},
    // Four-point polygons: the exact box of the corners, key y.
    {"diag xz-ur", {1, 1, 1, 0, 0, 0, 2, 2, 2}, 16, {0, 2, 0, 2, 0, 2}, {1, 1, 1},
     {-0.70710677f, 0.70710677f, 0}, 1, 0},
    {"diag XY-HR", {1, 1, 1, 0, 0, 0, 2, 2, 2}, 16, {0, 2, 0, 2, 0, 2}, {1, 1, 1}, {-0.70710677f, 0, 0.70710677f}, 1, 0},
};

class Builders : public ::testing::Test {
protected:
    void SetUp() override {
        SceneText s;
        for (const Row& r : kRows) s.Object(r.name, r.key);
        s.Object("diag xx-zz", {1, 1, 1, 0, 0, 0, 2, 2, 2});   // no such orientation: nothing built
        s.Object("volume64", {0, 10, 0, 0, 0, 0, 64, 32, 128});
        s.End();
        LoadText(s.str());
    }
    WorkDir dir_;
    TablesGuard guard_;
};

TEST_F(Builders, NamesGiveTypeBoxPositionNormalAndFactor) {
    ASSERT_EQ(ObjCount, (int)(sizeof kRows / sizeof kRows[0]) + 384);
    for (int i = 0; i < (int)(sizeof kRows / sizeof kRows[0]); ++i) {
        const Row& r = kRows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ObjType[i], r.type);
        const float box[6] = {ObjBoxMinX[i], ObjBoxMaxX[i], ObjBoxMinY[i], ObjBoxMaxY[i], ObjBoxMinZ[i], ObjBoxMaxZ[i]};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], r.box[k], 2e-4) << "box " << k;
        EXPECT_NEAR(ObjPosX[i], r.pos[0], 1e-4);
        EXPECT_NEAR(ObjPosY[i], r.pos[1], 1e-4);
        EXPECT_NEAR(ObjPosZ[i], r.pos[2], 1e-4);
        EXPECT_NEAR(ObjNormX[i], r.normal[0], 1e-6);
        EXPECT_NEAR(ObjNormY[i], r.normal[1], 1e-6);
        EXPECT_NEAR(ObjNormZ[i], r.normal[2], 1e-6);
        EXPECT_EQ(ObjFactor[i], r.factor);
        EXPECT_EQ(ObjTexX2[i], r.window);
        EXPECT_EQ(ObjTexY2[i], r.window);
        EXPECT_EQ(ObjParent[i], -1);
        EXPECT_EQ(ObjEnabled[i], 1);
        EXPECT_EQ(ObjTexture[i], r.type == 16 ? 7 : 5);
    }
    EXPECT_TRUE(SceneReported("no known orientation"));
}

// Which cylinder names are inverted: the listed names along x and z match over their own
// length in any case, whatever follows; along y the letters after the axis are read as written.
TEST(CylinderNames, InvertedNamesMatchOverTheirOwnLengthInAnyCase) {
    WorkDir dir;
    TablesGuard guard;
    struct Case { const char* name; float factor; };
    const Case cases[] = {
        {"cylinder x I.lwo", -1}, {"cylinder x inner.lwo", -1}, {"cylinder x i", -1}, {"cylinder x ii", -1},
        {"cylinder x", 1}, {"cylinder x.lwo", 1}, {"cylinder x oben", 1}, {"cylinder x oben i", -1},
        {"cylinder x Unten I", -1}, {"cylinder x OBEN Inner.lwo", -1}, {"cylinder x vorne i2", -1},
        {"cylinder x hinteni", 1},                                // not a listed name: no blank before "i"
        {"cylinder z I.lwo", -1}, {"cylinder z iNNER", -1}, {"cylinder z hinten I", -1},
        {"cylinder z links i", 1},                                // links cuts along z but is not listed
        {"cylinder z unten i.lwo", -1}, {"cylinder z", 1},
        {"cylinder y i", -1}, {"cylinder y inner", -1}, {"cylinder y I", 1}, {"cylinder y linksi", -1},
        {"cylinder y links", 1},
    };
    SceneText s;
    for (const Case& c : cases) s.Object(c.name, {0, 0, 0, 0, 0, 0, 2, 2, 2});
    s.End();
    LoadText(s.str());
    ASSERT_EQ(ObjCount, int(sizeof cases / sizeof cases[0]));
    for (int i = 0; i < ObjCount; ++i) {
        EXPECT_EQ(ObjType[i], cases[i].name[9] == 'x' ? 7 : cases[i].name[9] == 'y' ? 6 : 5) << cases[i].name;
        EXPECT_EQ(ObjFactor[i], cases[i].factor) << cases[i].name;
    }
}

TEST_F(Builders, PlaneTermsInnerBoxAndTextureScale) {
    // unten: inner box a quarter of the scale each side; texture scale = window / extent.
    const float* in = ObjInnerBox[0];
    const float want[6] = {0, 20, -20, -20, 15, 45};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(in[k], want[k], 1e-5) << k;
    EXPECT_NEAR(ObjTexScaleX[0], 128.0f / 40.0f, 1e-5);
    EXPECT_NEAR(ObjTexScaleZ[0], 128.0f / 60.0f, 1e-5);
    EXPECT_NEAR(ObjRadius[0], std::sqrt(20.0f * 20 + 30 * 30), 1e-4);
    EXPECT_NEAR(ObjDiagXZ[0], std::sqrt(20.0f * 20 + 30 * 30), 1e-4);
    EXPECT_EQ(ObjCoefA[0], 0.0f);
    // untenb2: the divisor 2.6666667.
    EXPECT_NEAR(ObjInnerBox[9][0], -5.0f, 1e-4);
    EXPECT_NEAR(ObjInnerBox[9][5], 52.5f, 1e-4);
    // Ellipse terms (first axis, second axis, the remaining array holds B).
    struct Disc { int obj; float a, b, c; } discs[] = {
        {6, 1.0f, 400.0f, 400.0f / 900.0f},        // untenc: half extents 20 and 30 on x and z
        {8, 1.0f, 100.0f, 100.0f / 225.0f},        // untencih: both halved again
        {10, 1.0f, 100.0f, 100.0f / 900.0f},       // untenc links: x cut at the centre
        {12, 156.25f, 1.0f, 156.25f / 900.0f},     // linkscunten: y and z (B in CoefA)
        {14, 1.0f, 100.0f / 625.0f, 100.0f},       // vornecrechts: x and y (B in CoefC)
    };
    for (const Disc& d : discs) {
        SCOPED_TRACE(d.obj);
        EXPECT_NEAR(ObjCoefA[d.obj], d.a, 1e-4);
        EXPECT_NEAR(ObjCoefB[d.obj], d.b, 1e-4);
        EXPECT_NEAR(ObjCoefC[d.obj], d.c, 1e-5);
    }
}

TEST_F(Builders, SphereEllipsoidAndCylinderTerms) {
    EXPECT_EQ(ObjRadius[16], 1.0f);
    EXPECT_EQ(ObjRadiusSq[16], 1.0f);
    EXPECT_EQ(ObjQuarterInvRadSq[16], 0.25f);
    EXPECT_EQ(ObjRadius64[16], 64.0f);
    EXPECT_EQ(ObjRadius[17], 100.0f);
    // Ellipsoid (2, 1, 1): radius 1, x ratio 1, y and z ratios 1/6 stored as 6.
    EXPECT_EQ(ObjRadius[20], 1.0f);
    EXPECT_EQ(ObjInvRadX[20], 1.0f);
    EXPECT_NEAR(ObjInvRadY[20], 6.0f, 1e-5);
    EXPECT_NEAR(ObjInvRadZ[20], 6.0f, 1e-5);
    EXPECT_EQ(ObjBoundRadius[20], 1.0f);
    // Cylinder along y, scales (4, 6, 8): radius 2, half extents of the widened box.
    const int cy = 24;
    EXPECT_EQ(ObjRadius[cy], 2.0f);
    EXPECT_NEAR(ObjInvRadX[cy], 2.01f, 1e-5);
    EXPECT_NEAR(ObjInvRadY[cy], 3.0f, 1e-5);
    EXPECT_NEAR(ObjInvRadZ[cy], 4.01f, 1e-5);
    EXPECT_NEAR(ObjBoundRadius[cy], 6.01f, 1e-5);
    EXPECT_NEAR(ObjDiagXZ[cy], std::sqrt(2.01f * 2.01f + 4.01f * 4.01f), 1e-5);
    EXPECT_NEAR(ObjTexScaleX[cy], 0.25f, 1e-6);   // of the box before widening
    // Cylinder along z (4, 6, 8): radius 3, y half extent 6 / 1.9.
    EXPECT_EQ(ObjRadius[26], 3.0f);
    EXPECT_NEAR(ObjInvRadY[26], kCy + kW, 1e-5);
}

TEST_F(Builders, FourPointPolygonCornersAndNormals) {
    const int d = 32;   // diag xz-ur over the box 0..2
    const float want[4][3] = {{0, 0, 2}, {0, 0, 0}, {2, 2, 0}, {2, 2, 2}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ObjVertX[d][k], want[k][0]) << k;
        EXPECT_EQ(ObjVertY[d][k], want[k][1]) << k;
        EXPECT_EQ(ObjVertZ[d][k], want[k][2]) << k;
    }
    EXPECT_NEAR(ObjFaceNormX[d], 0.70710677f, 1e-6);
    EXPECT_NEAR(ObjFaceNormY[d], 0.70710677f, 1e-6);
    EXPECT_NEAR(ObjRadius[d], std::sqrt(3.0f), 1e-6);
}

TEST_F(Builders, VolumeSlices) {
    const int v = (int)(sizeof kRows / sizeof kRows[0]);
    struct Slice { int n; int type; float normal[3]; int axis; float at; uint8_t start; } slices[] = {
        {0, 4, {0, 0, -1}, 2, -64.0f, 64}, {1, 4, {0, 0, -1}, 2, -62.0f, 0},  {64, 4, {0, 0, 1}, 2, 64.0f, 64},
        {65, 4, {0, 0, 1}, 2, 62.0f, 0},   {128, 2, {0, 1, 0}, 1, -26.0f, 64}, {192, 2, {0, -1, 0}, 1, 6.0f, 64},
        {256, 3, {-1, 0, 0}, 0, -32.0f, 64}, {320, 3, {1, 0, 0}, 0, 32.0f, 64}, {383, 3, {1, 0, 0}, 0, -31.0f, 0},
    };
    for (const Slice& s : slices) {
        const int i = v + s.n;
        SCOPED_TRACE(s.n);
        EXPECT_EQ(ObjType[i], s.type);
        EXPECT_EQ(ObjNormX[i], s.normal[0]);
        EXPECT_EQ(ObjNormY[i], s.normal[1]);
        EXPECT_EQ(ObjNormZ[i], s.normal[2]);
        const float lo[3] = {ObjBoxMinX[i], ObjBoxMinY[i], ObjBoxMinZ[i]};
        const float hi[3] = {ObjBoxMaxX[i], ObjBoxMaxY[i], ObjBoxMaxZ[i]};
        EXPECT_NEAR(lo[s.axis], s.at, 1e-4);
        EXPECT_NEAR(hi[s.axis], s.at, 1e-4);
        EXPECT_EQ(ObjSliceStart[i], s.start);
        EXPECT_EQ(ObjTexX2[i], 64.0f);
    }
    // The first direction's inner box: a quarter of the scale across, the slice +- 0.25 along.
    EXPECT_NEAR(ObjInnerBox[v][0], -16.0f, 1e-5);
    EXPECT_NEAR(ObjInnerBox[v][3], -10.0f + 8.0f, 1e-5);
    EXPECT_NEAR(ObjInnerBox[v][4], -64.25f, 1e-5);
    EXPECT_NEAR(ObjInnerBox[v][5], -63.75f, 1e-5);
}

TEST(BuildersLight, AddLightTermsAndBspMode) {
    TablesGuard guard;
    ResetSceneTables();
    ResetEngineSettings();
    const int l = AddLight(1, -2, 3, 0.5f, 0.25f, 1.0f, 100.0f, 1, 0.5f, -1, 0.1f, 0.8f);
    ASSERT_EQ(l, 0);
    EXPECT_EQ(LightRangeG[0], 50.0f);
    EXPECT_EQ(LightRangeG2[0], 2500.0f);
    EXPECT_EQ(LightRange2[0], 10000.0f);
    EXPECT_EQ(LightInvRangeG2[0], 1.0f / 2500.0f);
    EXPECT_EQ(LightColR[0], 32768.0f);
    EXPECT_EQ(LightBaseG[0], 0.25f);
    EXPECT_EQ(LightType[0], 1);
    EngineSettings.bspmode = 1;
    AddLight(0, 0, 0, 1, 1, 1, 10, 1, 0, -1, 0, 0);
    EXPECT_EQ(LightType[1], 0);
}

}  // namespace

namespace {

using namespace scenetest;

// Every builder stores ObjPosY in the sense ObjYSign gives for its type: the same key y
// gives +y or -y.
TEST(BuildersYSense, PositionFollowsTheTypesSign) {
    WorkDir dir;
    TablesGuard guard;
    const char* names[] = {"sphere", "Sphere", "sphere cut 433", "cylinder z", "cylinder x", "cylinder y", "unten",
                           "links", "hinten", "untenc", "linksc", "hintenc"};
    SceneText s;
    for (const char* n : names) s.Object(n, {0, 7, 0, 0, 0, 0, 2, std::string(n) == "Sphere" ? 1.0 : 2.0, 2});
    s.Object("diag xz-ur", {0, 7, 0, 0, 0, 0, 2, 2, 2});
    LoadText(s.End().str());
    ASSERT_EQ(ObjCount, 13);
    for (int i = 0; i < ObjCount; ++i) {
        SCOPED_TRACE(ObjType[i]);
        ASSERT_NE(ObjYSign(ObjType[i]), 0);
        EXPECT_FLOAT_EQ(ObjPosY[i], 7.0f * (float)ObjYSign(ObjType[i]));
    }
}

}  // namespace
