// First render pass: the records of hits, misses and reflected rays, the mirror screen boxes,
// the band lists and the fog limit.
#include <gtest/gtest.h>

#include <cmath>

#include "render_test_util.h"
#include "scene/raymath.h"

using namespace rendertest;

namespace {

constexpr int W = 64, H = 48;

class Pass1 : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(W, H, W, H);
        BuildMathTables();
        FarDist2 = 1000.0f * 1000.0f;
        ViewRange = 1000.0f;
        EngineSettings.reflection = 1;
        ShadeScale = 1;
        ShadeOffset = 6553.6f;
        SetupViewPyramid(1.0f);
    }
    void TearDown() override {
        FreeBuffers();
        Clean();
    }
    // A mirror sphere straight ahead and, behind the eye, a wall that its reflection shows.
    void MirrorScene(bool wall) {
        mirror_ = Sphere(0, 0, 60, 20);
        ObjMirror[mirror_] = 128;
        wall_ = Plane(4, -20, wall ? -1000 : 900, wall ? 1000 : 1000, -1000, 1000, 1);
    }
    const RayRecord& Rec(int x, int y) const { return RayRecordGrid[y * W + x]; }
    float Dist(int x, int y, int k) const { return HitDistGrid[(y * W + x) * 2 + k]; }
    int mirror_ = -1, wall_ = -1;
};

}  // namespace

TEST_F(Pass1, HitsMissesAndReflectedRays) {
    MirrorScene(true);
    RenderFirstPass(W, H);
    // The centre sample sees the mirror, and in it the wall behind the eye.
    const RayRecord& c = Rec(32, 24);
    EXPECT_EQ(c.f[0], mirror_);
    EXPECT_EQ(c.f[1], wall_);
    EXPECT_NEAR(Dist(32, 24, 0), 39.0f * 39.0f, 1.0f) << "the origin is one unit ahead of the eye";
    EXPECT_NEAR(Dist(32, 24, 1), 60.0f * 60.0f, 1.0f);
    EXPECT_EQ(MirrorObjFlags[mirror_][wall_] & 1, 1);
    EXPECT_EQ(MirrorLineFlags[24], 1);
    // The wall's screen box holds every sample where the mirror showed it, and the block before it.
    EXPECT_LE(PlaneCutScreen[wall_][0], 24 - 4);
    EXPECT_GE(PlaneCutScreen[wall_][1], 24);
    EXPECT_LE(PlaneCutScreen[wall_][2], 32 - 4);
    EXPECT_GE(PlaneCutScreen[wall_][3], 32);
    // The mirror's own box stays empty: nothing showed it in a mirror.
    EXPECT_GT(PlaneCutScreen[mirror_][0], PlaneCutScreen[mirror_][1]);
    // A corner sample misses everything.
    const RayRecord& m = Rec(0, 0);
    EXPECT_EQ(m.f[0], -2);
    EXPECT_EQ(m.f[1], -2);
    EXPECT_EQ(Dist(0, 0, 0), FarDist2);
    // The split points of every block are marked untraced.
    EXPECT_EQ(Rec(34, 26).f[0], -2);
    EXPECT_EQ(Rec(32, 26).f[0], -2);
    EXPECT_EQ(Rec(34, 24).f[0], -2);
    // No light yet: ambient under the fog of the distance.
    const float fog = FogBase - Dist(32, 24, 0) * FogPerDist2;
    EXPECT_EQ(c.f[8], RoundInt(ShadeOffset * fog));
}

TEST_F(Pass1, ReflectedRayThatFindsNothingAndMirrorTexelsOfZero) {
    MirrorScene(false);
    RenderFirstPass(W, H);
    const RayRecord& c = Rec(32, 24);
    EXPECT_EQ(c.f[0], mirror_);
    EXPECT_EQ(c.f[1], -1);
    const float rest = ViewRange - std::sqrt(Dist(32, 24, 0));
    EXPECT_FLOAT_EQ(Dist(32, 24, 1), rest * rest);

    // Where the mirror texture is 0 the object reflects nothing.
    static uint16_t black[4] = {0, 0, 0, 0};
    TexPixels[9] = black;
    TexWidthShift[9] = 1; TexWidthMask[9] = 1; TexHeightMask[9] = 1;
    ObjActTexture[mirror_][ACT_MIRROR] = 9;
    RenderFirstPass(W, H);
    EXPECT_EQ(Rec(32, 24).f[0], mirror_);
    EXPECT_EQ(Rec(32, 24).f[1], -2);
}

TEST_F(Pass1, FogLimitAndFrameParity) {
    Sphere(0, 0, 1200, 100);
    FarDist2 = 1000.0f * 1000.0f;
    const uint8_t parity = FrameParity;
    RenderFirstPass(W, H);
    EXPECT_EQ(Rec(32, 24).f[0], -2) << "beyond the fog limit";
    EXPECT_EQ(Dist(32, 24, 0), FarDist2);
    EXPECT_NE(FrameParity, parity);
    RenderFirstPass(W, H);
    EXPECT_EQ(FrameParity, parity);
}

TEST_F(Pass1, BandListsFollowTheScreenColumns) {
    // Spheres on the left, in the middle and on the right half of the view.
    const int left = Sphere(-30, 0, 60, 4), mid = Sphere(0, 0, 60, 4), right = Sphere(30, 0, 60, 4);
    RenderFirstPass(W, H);
    // With no camera turn the left of the screen looks toward +x: the sphere at -30 is on the right.
    EXPECT_GT(ObjColumnRange[left][0], W / 2);
    EXPECT_LT(ObjColumnRange[right][1], W / 2);
    EXPECT_EQ(ObjBandMask[mid] & (1 << 7 | 1 << 8), 1 << 7 | 1 << 8);
    for (int o : {left, mid, right}) {
        for (int k = 0; k < BandCount; ++k) {
            const bool meets = ObjColumnRange[o][1] >= k * (W / 16) && ObjColumnRange[o][0] < (k + 1) * (W / 16);
            EXPECT_EQ((ObjBandMask[o] >> k) & 1, meets ? 1 : 0) << o << " band " << k;
        }
    }
    // Each sample's hit lies inside the hit object's screen range.
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            const int o = Rec(x, y).f[0];
            if (o < 0) continue;
            EXPECT_GE(x, ObjColumnRange[o][0]);
            EXPECT_LE(x, ObjColumnRange[o][1]);
            EXPECT_GE(y, ObjLineRange[o][0]);
            EXPECT_LE(y, ObjLineRange[o][1]);
        }
}
