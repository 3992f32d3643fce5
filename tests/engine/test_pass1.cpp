// First render pass: the records of hits, misses and reflected rays, the mirror screen boxes,
// the band lists and the fog limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/AreaSamples.h"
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

// The second pass tests only the area samples that this frame's first pass found within reach of
// a point: a sample stamped two frames ago carries the parity of this frame as well, and a frame
// whose first pass reaches none of the samples must not take it as one of this frame's.
TEST_F(Pass1, AreaSampleStampsOfAnEarlierFrameAreNotThisFrames) {
    Sphere(0, 0, 1200, 100);  // beyond the fog limit: the pass hits nothing, so stamps nothing
    LightCount = 1;
    AreaSampleCount[0] = AreaShadowSampleCount[0] = 3;
    const uint8_t coming = uint8_t(3 - FrameParity);
    for (int k = 0; k < 3; ++k) AreaSampleStamp[0][k] = AreaMirrSampleStamp[0][k] = coming;
    RenderFirstPass(W, H);
    ASSERT_EQ(FrameParity, coming);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(AreaSampleStamp[0][k], FrameParity) << "sample " << k;
        EXPECT_NE(AreaMirrSampleStamp[0][k], FrameParity) << "sample " << k << ", mirrored";
    }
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

// The band of a sample column: a 128-column render has bands of 8 columns, and its first-pass
// samples fall on the first and the middle column of each band. Small spheres, each lying in the
// screen columns of one band only, sit where only one sample ray of the band meets them: A at
// the band's first sample (its left edge 0.3 columns before it), B at its second (its right edge
// 0.3 columns past it), on a line of the upper half and one of the lower half. A sample that
// took the list of a neighbouring band would miss them. The records must name the object that a
// trace of every object finds for each sample.
TEST(Pass1Bands, EverySampleWalksTheBandOfItsColumn) {
    constexpr int BW = 128, BH = 48;
    Clean();
    AllocBuffers(BW, BH, BW, BH);
    BuildMathTables();
    FarDist2 = 1000.0f * 1000.0f;
    ViewRange = 1000.0f;
    SetupViewPyramid(1.0f);
    // A frame of the empty scene sets the directions of the screen lines.
    RenderFirstPass(BW, BH);
    const float O[3] = {RayOrigin[0], RayOrigin[1], RayOrigin[2]};
    auto dir = [](float column, int line, float* d) {
        d[0] = LineStartX[line] + LineSpanX[line] * column / float(BW);
        d[1] = LineStartY[line] + LineSpanY[line] * column / float(BW);
        d[2] = LineStartZ[line] + LineSpanZ[line] * column / float(BW);
        const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int a = 0; a < 3; ++a) d[a] /= l;
    };
    // A sphere at distance t along the ray of (column, line), as wide as r columns there.
    auto place = [&](float column, int line, float r) {
        const float t = 50.0f;
        float d[3], e[3];
        dir(column, line, d);
        dir(column + 1, line, e);
        const float step = t * std::sqrt((d[0] - e[0]) * (d[0] - e[0]) + (d[1] - e[1]) * (d[1] - e[1]) +
                                         (d[2] - e[2]) * (d[2] - e[2]));
        // The ray frame's point O + t (-dx, dy, -dz); a sphere's centre lies at (x, -y, z) of it.
        return Sphere(O[0] - t * d[0], -(O[1] + t * d[1]), O[2] - t * d[2], r * step);
    };
    struct Target {
        int object, band, column, line;
    };
    std::vector<Target> targets;
    for (int line : {8, 36})
        for (int k = 0; k < 16; ++k) {
            if (k > 0) targets.push_back({place(8.0f * k + 0.7f, line, 1.0f), k, 8 * k, line});
            targets.push_back({place(8.0f * k + 3.3f, line, 1.0f), k, 8 * k + 4, line});
        }
    RenderFirstPass(BW, BH);
    std::vector<int> hits(size_t(BW / 4) * (BH / 4));
    for (int y = 0; y < BH; y += 4)
        for (int x = 0; x < BW; x += 4) hits[size_t(y / 4) * (BW / 4) + size_t(x / 4)] = RayRecordGrid[y * BW + x].f[0];
    std::vector<int32_t> masks(static_cast<size_t>(ObjCount));
    for (int o = 0; o < ObjCount; ++o) masks[size_t(o)] = ObjBandMask[o];
    // The trace of every object for each sample, after the frame (it resets the eye terms).
    std::vector<int32_t> all;
    for (int o = 0; o < ObjCount; ++o) all.push_back(o);
    auto trace = [&](int x, int y) {
        float d[3];
        dir(float(x), y, d);
        const int h = TraceEye(O, d, all);
        return h >= 0 ? h : -2;
    };
    for (const Target& t : targets) {
        ASSERT_EQ(masks[size_t(t.object)], 1 << t.band) << "the sphere at column " << t.column << " lies in one band only";
        ASSERT_EQ(trace(t.column, t.line), t.object) << "the sample at column " << t.column << " meets its sphere";
    }
    int met = 0;
    for (int y = 0; y < BH; y += 4)
        for (int x = 0; x < BW; x += 4) {
            const int want = trace(x, y);
            met += want >= 0;
            EXPECT_EQ(hits[size_t(y / 4) * (BW / 4) + size_t(x / 4)], want) << "sample " << x << ", " << y;
        }
    EXPECT_EQ(met, int(targets.size())) << "each sphere meets exactly one sample";
    FreeBuffers();
    Clean();
}
