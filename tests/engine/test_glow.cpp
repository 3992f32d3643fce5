// Object glow into the light grid: known answers for the glow of one sample, directly and in a
// mirror with its dissolve, rounding of ties, the line flags and the samples of coarse grids.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/rayglowdepth.h"
#include "render_test_util.h"
#include "scene/TextureSetup.h"

namespace glowtest {

using namespace rendertest;

constexpr int W = 16, H = 24;
constexpr int Tex = 5, MirrTex = 6;

class Glow : public ::testing::Test {
protected:
    void SetUp() override {
        AllocBuffers(W, H, 320, 240);
        Fresh();
    }
    // Scene, records and textures as at the start of a case.
    void Fresh() {
        Clean();
        for (int k = 0; k <= MaxScreenLines; ++k) LineRowOffset[k] = k * W;
        FarDist2 = 100.0f;
        InvFarDist2 = 1.0f / FarDist2;
        // 4 x 4 glow textures; texel (u, v) at v * 4 + u.
        for (uint16_t* t : {tex_, mirr_}) std::memset(t, 0, 16 * sizeof(uint16_t));
        for (int s : {Tex, MirrTex}) {
            TexWidthMask[s] = 3; TexHeightMask[s] = 3; TexWidthShift[s] = 2;
        }
        TexPixels[Tex] = tex_;
        TexPixels[MirrTex] = mirr_;
        obj_ = Sphere(0, 0, 10, 1);
        mirror_ = Plane(4, 20, -10, 10, -10, 10, -1);
        ObjActTexture[obj_][ACT_GLOW] = Tex;
        ObjActTexture[mirror_][ACT_GLOW] = MirrTex;
        std::memset(LightGrid, 0, size_t(W) * H * sizeof(LightRecord));
        for (int i = 0; i < W * H; ++i) {
            RayRecordGrid[i].f[0] = -1;
            RayRecordGrid[i].f[1] = -1;
            HitDistGrid[2 * i] = HitDistGrid[2 * i + 1] = 0;
        }
        VisibleObjList[0] = obj_;
        VisibleObjList[1] = mirror_;
        VisibleObjCount = 2;
        GlowInView = 0;
        AnyLightLine = 0;
    }
    void TearDown() override {
        TexPixels[Tex] = TexPixels[MirrTex] = nullptr;
        FreeBuffers();
        ResetSceneTables();
    }
    // The first-pass record of pixel (x, y): the object seen, the one seen in its mirror, and
    // both texture positions (16.16).
    RayRecord& Rec(int x, int y, int h, int m, int u, int v, int mu = 0, int mv = 0, float d0 = 0, float d1 = 0) {
        RayRecord& r = RayRecordGrid[y * W + x];
        r.f[0] = h; r.f[1] = m;
        r.f[4] = u << 16; r.f[5] = v << 16; r.f[6] = mu << 16; r.f[7] = mv << 16;
        HitDistGrid[2 * (y * W + x)] = d0;
        HitDistGrid[2 * (y * W + x) + 1] = d1;
        return r;
    }
    void Run() {
        RayInitObjectGlow(W, H, 4, 4);
        RayCalcObjectGlow(W, H, 4, 4);
    }
    const LightRecord& Light(int x, int y) const { return LightGrid[y * W + x]; }
    uint16_t tex_[16], mirr_[16];
    int obj_ = -1, mirror_ = -1;
};

TEST_F(Glow, DirectGlowOfOneTexel) {
    struct Case {
        const char* name;
        uint16_t texel;
        int u, v;          // texture position; the texture is 4 x 4 and wraps
        float glow, dist2; // FarDist2 is 100
        int r, g, b;
    };
    const Case cases[] = {
        {"white at full glow, at the eye", 0xFFFF, 1, 2, 1.0f, 0, 31744, 32256, 31744},
        {"wrapped position", 0xFFFF, 5, -2, 1.0f, 0, 31744, 32256, 31744},
        {"red, half glow at half the fog limit", 0xF800, 0, 0, 0.5f, 50, 7936, 0, 0},
        {"lowest blue bit, glow 2 at a quarter", 0x0001, 3, 3, 2.0f, 25, 0, 0, 1536},
        {"green at the fog limit", 0x07E0, 2, 1, 1.0f, 100, 0, 0, 0},
        {"glow 0", 0xFFFF, 0, 0, 0.0f, 0, 0, 0, 0},
        // 1024 x 1.5 / 1024 = 1.5 and 2.5 round to the even neighbour.
        {"tie 1.5 rounds up to 2", 0x0800, 0, 0, 1.5f / 1024, 0, 2, 0, 0},
        {"tie 2.5 rounds down to 2", 0x0800, 0, 0, 2.5f / 1024, 0, 2, 0, 0},
        {"tie 0.5 rounds down to 0", 0x0800, 0, 0, 0.5f / 1024, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        // Texel (u & 3, v & 3) holds the colour; every other texel is black.
        tex_[(c.v & 3) * 4 + (c.u & 3)] = c.texel;
        ObjGlow[obj_] = c.glow;
        ObjGlow[mirror_] = 1.0f;   // something glows in view, so the stage runs
        Rec(4, 8, obj_, -1, c.u, c.v, 0, 0, c.dist2);
        LightGrid[4 + 8 * W] = {9, 9, 9, 77};
        LightGrid[5 + 8 * W] = {9, 9, 9, 78};
        Run();
        const LightRecord& l = Light(4, 8);
        EXPECT_EQ(l.r, c.r) << c.name;
        EXPECT_EQ(l.g, c.g) << c.name;
        EXPECT_EQ(l.b, c.b) << c.name;
        EXPECT_EQ(l.spare, 77) << c.name;
        // The record after the sample is cleared for the smoothing, its spare kept.
        EXPECT_EQ(Light(5, 8).r | Light(5, 8).g | Light(5, 8).b, 0) << c.name;
        EXPECT_EQ(Light(5, 8).spare, 78) << c.name;
    }
}

TEST_F(Glow, GlowSeenInAMirrorWithItsDissolve) {
    struct Case {
        const char* name;
        float ownGlow;         // the mirror's own glow
        uint16_t ownTexel;
        float dissolve;        // the mirror's dissolve value
        uint16_t seenTexel;    // texel of the object seen in the mirror (glow 1)
        float dist0, dist1;    // squared distance of the mirror hit and of the mirrored hit
        int r, g, b;
    };
    const Case cases[] = {
        {"half dissolve", 0, 0, 0.5f, 0xFFFF, 0, 0, 15872, 16128, 15872},
        {"dissolve 0 shows nothing", 0, 0, 0.0f, 0xFFFF, 0, 0, 0, 0, 0},
        // The fade follows the distance to the mirror, not the length of the reflected path.
        {"fades with the mirror's distance", 0, 0, 1.0f, 0xF800, 50, 99, 15872, 0, 0},
        {"own glow plus the mirrored", 0.25f, 0xFFFF, 1.0f, 0x001F, 0, 0, 7936, 8064, 7936 + 31744},
        // Ties of the sum round to even: own 1 + mirrored 0.5 gives 2, own 2 + 0.5 gives 2,
        // own 0 + 0.5 gives 0, own 0 + 1.5 gives 2.
        {"1 + 0.5", 1.0f / 1024, 0x0800, 1.0f / 2048, 0x0800, 0, 0, 2, 0, 0},
        {"2 + 0.5", 2.0f / 1024, 0x0800, 1.0f / 2048, 0x0800, 0, 0, 2, 0, 0},
        {"0 + 0.5", 0, 0, 1.0f / 2048, 0x0800, 0, 0, 0, 0, 0},
        {"0 + 1.5", 0, 0, 3.0f / 2048, 0x0800, 0, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        mirr_[1 * 4 + 2] = c.ownTexel;   // the mirror's own glow texel at (2, 1)
        tex_[3 * 4 + 0] = c.seenTexel;   // the mirrored object's texel at (0, 3)
        ObjGlow[mirror_] = c.ownGlow;
        ObjGlow[obj_] = 1.0f;
        ObjDissolve2[mirror_] = c.dissolve;
        // Only the mirror is in view: the glow is found through its mirror list.
        VisibleObjList[0] = mirror_;
        VisibleObjCount = 1;
        ObjMirror[mirror_] = 128;
        MirrorObjList[mirror_][0] = obj_;
        MirrorObjCount[mirror_] = 1;
        Rec(8, 4, mirror_, obj_, 2, 1, 0, 3, c.dist0, c.dist1);
        Run();
        EXPECT_EQ(GlowInView, 1) << c.name;
        const LightRecord& l = Light(8, 4);
        EXPECT_EQ(l.r, c.r) << c.name;
        EXPECT_EQ(l.g, c.g) << c.name;
        EXPECT_EQ(l.b, c.b) << c.name;
    }
}

TEST_F(Glow, NoGlowInViewLeavesTheGridAndFlags) {
    tex_[0] = 0xFFFF;
    ObjGlow[obj_] = 1.0f;           // glows, but is not in view
    VisibleObjList[0] = mirror_;
    VisibleObjCount = 1;
    ObjMirror[mirror_] = 128;
    MirrorObjCount[mirror_] = 0;    // and not seen in the mirror
    Rec(0, 0, obj_, -1, 0, 0);
    LightGrid[0] = {5, 6, 7, 8};
    LightLineFlags[4] = 1;
    Run();
    EXPECT_EQ(GlowInView, 0);
    EXPECT_EQ(AnyLightLine, 0);
    EXPECT_EQ(LightGrid[0].r, 5);
    for (int y = 0; y < MaxLightLines; ++y) ASSERT_EQ(LightLineFlags[y], 0) << y;
}

TEST_F(Glow, LitLineFlagsFourStepsEachWayWithinTheRenderHeight) {
    tex_[0] = 0xFFFF;
    ObjGlow[obj_] = 1.0f;
    // Flags of an earlier frame, also beyond this frame's height, must go.
    LightLineFlags[2] = LightLineFlags[H + 4] = LightLineFlags[1000] = 1;
    Rec(4, 20, obj_, -1, 0, 0);
    Run();
    EXPECT_EQ(AnyLightLine, 1);
    for (int y = 0; y < MaxLightLines; ++y) {
        // Lines 4, 8 ... 20 (20 - 16 up to the last line 20 of the 24-line render).
        const bool want = y >= 4 && y < H && y % 4 == 0;
        EXPECT_EQ(LightLineFlags[y], want ? 1 : 0) << y;
    }
}

TEST_F(Glow, CoarseFirstPassGridTakesTheTracedRecord) {
    // With gridsize 8 the first pass wrote only every eighth pixel of every eighth line; the
    // glow samples every fourth and takes the traced record at or before it.
    EngineSettings.gridsize = 8;
    tex_[0] = 0xF800;
    tex_[1] = 0x001F;
    ObjGlow[obj_] = 1.0f;
    Rec(8, 8, obj_, -1, 0, 0);
    // Records nobody wrote this frame: left from another frame.
    Rec(12, 8, obj_, -1, 1, 0);
    Rec(8, 12, obj_, -1, 1, 0);
    Rec(12, 12, obj_, -1, 1, 0);
    Run();
    for (int y : {8, 12})
        for (int x : {8, 12}) {
            EXPECT_EQ(Light(x, y).r, 31744) << x << "," << y;
            EXPECT_EQ(Light(x, y).b, 0) << x << "," << y;
        }
    EXPECT_EQ(Light(4, 8).r, 0);
}

}  // namespace glowtest
