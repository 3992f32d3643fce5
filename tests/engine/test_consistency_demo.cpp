// The adaptive second pass against every pixel traced: the demo scenes' frames differ only
// near edges and shading boundaries; the atrium is sunlit and its surfaces have no holes.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lights_test_util.h"
#include "render/RayCalclight.h"
#include "app/PicturePools.h"
#include "platform/MemoryManager.h"
#include "scene/TextureSetup.h"
#include "scene_test_util.h"

#include <cmath>

namespace {

using namespace lighttest;

struct Diff {
    double share;      // of the compared pixels that differ by more than the tolerance
    double meanAbs;    // mean channel difference over all compared pixels
};

Diff Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    long differ = 0, total = 0;
    double sum = 0;
    // The last grid row and column are only partly rendered by the adaptive pass.
    for (int y = 0; y < H - 8; ++y)
        for (int x = 0; x < W - 8; ++x) {
            const uint32_t p = a[size_t(y) * W + x], q = b[size_t(y) * W + x];
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(Channel(p, c) - Channel(q, c));
                sum += d;
                if (d > worst) worst = d;
            }
            differ += worst > tolerance;
            ++total;
        }
    return {double(differ) / double(total), sum / double(total * 3)};
}

// With LF_CONSISTENCY_DUMP set to a folder, the pictures compared are written there to be looked at.
void Dump(const std::string& stem, const std::vector<uint32_t>& img) {
    const char* dump = std::getenv("LF_CONSISTENCY_DUMP");
    if (!dump) return;
    const std::string name = std::string(dump) + "/" + stem + ".ppm";
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", W, H);
    for (uint32_t p : img) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

void DumpPair(const char* scene, int frame, const std::vector<uint32_t>& fine, const std::vector<uint32_t>& coarse) {
    Dump(scene + std::to_string(frame) + "_g1", fine);
    Dump(scene + std::to_string(frame) + "_g4", coarse);
}

using Consistency = DemoScene;

TEST_F(Consistency, GridFourMatchesEveryPixelTracedOnTheDemoScene) {
    LoadDemo([] {
        EngineSettings.alias = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.depthoffield = 0;
    });
    for (int frame : {0, 120, 300, 450}) {
        // Each picture is the second of two renders: some tables of the frame preparation
        // build on the previous frame.
        Render(frame, 1);
        const std::vector<uint32_t> fine = Render(frame, 1);
        Render(frame, 4);
        const std::vector<uint32_t> coarse = Render(frame, 4);
        const Diff d = Compare(coarse, fine, 24);
        Dump("frame" + std::to_string(frame) + "_g1", fine);
        Dump("frame" + std::to_string(frame) + "_g4", coarse);
        long lit = 0;
        for (uint32_t p : coarse) lit += (p & 0xFFFFFFu) != 0;
        EXPECT_GT(lit, long(W) * H / 2) << "frame " << frame << ": the frame is mostly black";
        EXPECT_LT(d.share, 0.04) << "frame " << frame;
        EXPECT_LT(d.meanAbs, 2.5) << "frame " << frame;
        std::printf("frame %d: %.4f of the pixels differ, mean difference %.3f\n", frame, d.share, d.meanAbs);
    }
}

// Pixels that stand out from all eight neighbours: holes and specks, not edges (an edge
// pixel has neighbours on its own side).
int Specks(const std::vector<uint32_t>& img) {
    auto lum = [&](int x, int y) {
        const uint32_t p = img[size_t(y) * W + x];
        return 2 * Channel(p, 0) + 3 * Channel(p, 1) + Channel(p, 2);
    };
    int n = 0;
    for (int y = 1; y < H - 9; ++y)
        for (int x = 1; x < W - 9; ++x) {
            const int c = lum(x, y);
            bool alone = true;
            for (int dy = -1; dy <= 1 && alone; ++dy)
                for (int dx = -1; dx <= 1 && alone; ++dx)
                    if ((dx || dy) && std::abs(lum(x + dx, y + dy) - c) < 120) alone = false;
            n += alone;
        }
    return n;
}

double MeanLuma(const std::vector<uint32_t>& img) {
    double s = 0;
    for (uint32_t p : img) s += 0.3 * Channel(p, 0) + 0.59 * Channel(p, 1) + 0.11 * Channel(p, 2);
    return s / double(img.size());
}

TEST_F(Consistency, AtriumIsLitWithoutSpecksAndGridFourMatchesEveryPixelTraced) {
    LoadDemo([] {
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", "scn\\atrium\\atrium.lws");
        ReadSceneConfig();
        EngineSettings.alias = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.depthoffield = 0;
    });
    for (int frame : {0, 100, 200, 300}) {
        Render(frame, 1);
        const std::vector<uint32_t> fine = Render(frame, 1);
        Render(frame, 4);
        const std::vector<uint32_t> coarse = Render(frame, 4);
        const Diff d = Compare(coarse, fine, 24);
        DumpPair("atrium", frame, fine, coarse);
        std::printf("atrium frame %d: %.4f differ, mean difference %.3f, %d specks, mean luma %.1f\n", frame, d.share,
                    d.meanAbs, Specks(fine), MeanLuma(fine));
        EXPECT_LT(d.share, 0.04) << "frame " << frame;
        EXPECT_LT(d.meanAbs, 2.5) << "frame " << frame;
        // A few where a feature one pixel wide is caught by one sample (the obelisk's edge seen
        // through the tunnel, an edge of the plinth); surfaces with holes give dozens.
        EXPECT_LE(Specks(fine), 6) << "frame " << frame;
        // Sunlit: with plain white textures the courtyard is well above a dim grey.
        EXPECT_GT(MeanLuma(fine), 45.0) << "frame " << frame;
    }
}


// Once area lights are allowed, the demo's key light is a grid of 16 samples and its panel a line of three.
TEST_F(Consistency, GridFourMatchesEveryPixelTracedWithAreaLights) {
    LoadDemo([] {
        EngineSettings.alias = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.depthoffield = 0;
        EngineSettings.arealightmaxnodes = 16;
    });
    for (int frame : {0, 300}) {
        Render(frame, 1);
        const std::vector<uint32_t> fine = Render(frame, 1);
        int areaLights = 0;
        for (int l = 0; l < LightCount; ++l) areaLights += AreaSampleCount[l] > 1;
        ASSERT_GE(areaLights, 1) << "frame " << frame;
        Render(frame, 4);
        const std::vector<uint32_t> coarse = Render(frame, 4);
        Dump("area_frame" + std::to_string(frame) + "_g1", fine);
        Dump("area_frame" + std::to_string(frame) + "_g4", coarse);
        const Diff d = Compare(coarse, fine, 24);
        EXPECT_LT(d.share, 0.04) << "frame " << frame;
        EXPECT_LT(d.meanAbs, 2.5) << "frame " << frame;
        std::printf("area lights, frame %d: %.4f of the pixels differ, mean difference %.3f\n", frame, d.share,
                    d.meanAbs);
    }
}

// A scene in metres: a floor, three balls of radius 0.8 resting on it (the middle one a mirror)
// and a square light of 2 x 2 m, 4 x 4 samples, 4 m above them; the camera 7 m away looking
// down. The balls cast soft shadows: floor points that some samples reach and others do not.
std::string AreaMetreScene() {
    scenetest::SceneText s;
    s.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    s.Object("unten", {0, 0, 0, 0, 0, 0, 20, 1, 20});
    s.Object("sphere", {-2.2, 0.8, 0, 0, 0, 0, 1.6, 1.6, 1.6});
    s.Object("sphere", {0, 0.8, 0.7, 0, 0, 0, 1.6, 1.6, 1.6}, {"ObjDissolve 0.6"});
    s.Object("sphere", {2.2, 0.8, 1.4, 0, 0, 0, 1.6, 1.6, 1.6});
    s.Light("0.5 4 -0.5 2 0 2 1 1 1", {"LightColor 255 240 220", "LgtIntensity 1", "LightType 1", "Falloff 0",
                                       "LightRange 40", "ConeAngle 4", "EdgeAngle 0", "ShadowType 1"});
    s.Camera({{"0 4 -6 0 30 0", 0}});
    return s.End().str();
}

TEST_F(Consistency, AreaLightMetreSceneGridFourMatchesEveryPixelTraced) {
    LoadSceneText(AreaMetreScene(), [] {
        EngineSettings.alias = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.depthoffield = 0;
        EngineSettings.arealightmaxnodes = 64;
    });
    Render(0, 1);
    const std::vector<uint32_t> fine = Render(0, 1);
    ASSERT_EQ(LightCount, 1);
    ASSERT_EQ(AreaSampleCount[0], 16);
    // Soft shadows: floor points shadowed by some samples (bit set) that still get more light
    // than the darkest of them, and fully lit floor points.
    int floorObj = -1;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] == 2) floorObj = i;
    ASSERT_GE(floorObj, 0);
    int32_t darkest = INT32_MAX, brightest = 0;
    long shadowed = 0, floorPixels = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RayRecord& r = RayRecordGrid[size_t(y) * W + x];
            if (r.f[0] != floorObj) continue;
            ++floorPixels;
            if (r.f[2] & 1) {
                ++shadowed;
                darkest = std::min(darkest, r.f[8]);
            } else {
                brightest = std::max(brightest, r.f[8]);
            }
        }
    ASSERT_GT(floorPixels, long(W) * H / 4);
    // The mirror ball shows the lit floor and the other balls: mirrored points the light reaches.
    long mirrored = 0, mirroredShadowed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RayRecord& r = RayRecordGrid[size_t(y) * W + x];
            if (r.f[0] < 0 || ObjMirror[r.f[0]] == 0 || r.f[1] < 0) continue;
            ++mirrored;
            mirroredShadowed += (r.f[3] & 1) != 0;
        }
    EXPECT_GT(mirrored, 400);
    EXPECT_GT(mirroredShadowed, 10) << "the balls' shadows seen in the mirror";
    EXPECT_GT(shadowed, 100);
    long penumbra = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RayRecord& r = RayRecordGrid[size_t(y) * W + x];
            if (r.f[0] == floorObj && (r.f[2] & 1) && r.f[8] > darkest + (brightest - darkest) / 4 &&
                r.f[8] < brightest - (brightest - darkest) / 4)
                ++penumbra;
        }
    EXPECT_GT(penumbra, 100) << "a square light casts soft shadows";
    Render(0, 4);
    const std::vector<uint32_t> coarse = Render(0, 4);
    Dump("area_metre_g1", fine);
    Dump("area_metre_g4", coarse);
    const Diff d = Compare(coarse, fine, 24);
    EXPECT_LT(d.share, 0.04);
    EXPECT_LT(d.meanAbs, 2.5);
    std::printf("area light metre scene: %.4f of the pixels differ, mean difference %.3f, %ld of %ld floor pixels "
                "shadowed, %ld in the penumbra, %ld mirrored (%ld shadowed)\n",
                d.share, d.meanAbs, shadowed, floorPixels, penumbra, mirrored, mirroredShadowed);
}


// A run without area lights after one with them: its light is a point light again.
TEST_F(Consistency, ARunWithoutAreaLightsKeepsNoSamplesOfAnEarlierRun) {
    LoadSceneText(AreaMetreScene(), [] { EngineSettings.arealightmaxnodes = 64; });
    Render(0, 4);
    ASSERT_EQ(AreaSampleCount[0], 16);
    Unload();
    LoadSceneText(AreaMetreScene(), [] { EngineSettings.arealightmaxnodes = 0; });
    ASSERT_EQ(LightAreaSamples[0], 0);
    Render(0, 4);
    EXPECT_EQ(AreaSampleCount[0], 0);
    EXPECT_EQ(AreaShadowSampleCount[0], 0);
}

}  // namespace

namespace {

using namespace lighttest;

// The area lights with their soft shadows, and the light the surfaces throw back, in both
// shipped scenes: the adaptive pass against every pixel traced, with the same bounds as the
// scenes' plain frames. Both sides light with the same samples, so this checks the second pass
// over such light, not the samples: their positions, colours and weights have known answers of
// their own (RadiosityKnown).
struct LitCase {
    const char* name;
    const char* scene;   // empty: the benchmark scene
    int radiosity;
    std::vector<int> frames;
};

class SceneLighting : public DemoScene, public ::testing::WithParamInterface<LitCase> {};

TEST_P(SceneLighting, GridFourMatchesEveryPixelTraced) {
    const LitCase c = GetParam();
    LoadDemo([&] {
        if (*c.scene) {
            std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", c.scene);
            ReadSceneConfig();
        }
        // As the launcher's buttons write them.
        EngineSettings.arealightmaxnodes = 9999;
        EngineSettings.radiosity = c.radiosity;
        EngineSettings.radiosityshadow = 1;
        EngineSettings.alias = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.depthoffield = 0;
    });
    // The texture pool's pictures, so that the leaves have their gaps and shadows fall
    // through them as in a run.
    MemoryManager memory;
    memory.SetMessageMode(0);
    MemoryManager* const savedMemory = LibMemory;
    LibMemory = &memory;
    struct Restore {
        MemoryManager* saved;
        ~Restore() {
            FreeTextures();
            ClosePools();
            std::memset(TexPixels, 0, sizeof TexPixels);
            LibMemory = saved;
        }
    } restore{savedMemory};
    ASSERT_GT(OpenRayPool(), 0);
    SetupTextures(0, LoadRayPicture);
    int leafTexels = 0, gaps = 0;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjMatGen[i] == 3)
            for (int v = 0; v < 128; v += 4)
                for (int u = 0; u < 128; u += 4) {
                    ++leafTexels;
                    gaps += TexelAt(ObjActTexture[i][ACT_SHG], u, v) == 0;
                }
    ASSERT_GT(leafTexels, 0) << "nothing of the scene is see-through";
    EXPECT_GT(gaps, leafTexels / 10) << "the leaves have no gaps";
    EXPECT_LT(gaps, leafTexels / 2);
    int areaLights = 0;
    for (int l = 0; l < LightCount; ++l) areaLights += LightAreaSamples[l] >= 9;
    EXPECT_GE(areaLights, 1) << "no light of the scene is a grid of samples";
    // The grid is wide enough for a shadow edge to soften at these distances (a light whose
    // size the path smoothing shrank would light as a point).
    Render(c.frames[0], 4);
    float spread = 0;
    for (int l = 0; l < LightCount; ++l)
        if (LightAreaSamples[l] >= 9)
            for (int k = 0; k < LightAreaSamples[l] && k < MaxAreaSamples; ++k)
                spread = std::max({spread, std::fabs(AreaSampleX[l][k]), std::fabs(AreaSampleZ[l][k])});
    EXPECT_GT(spread, 150.0f);
    for (int frame : c.frames) {
        Render(frame, 1);
        const std::vector<uint32_t> fine = Render(frame, 1);
        Render(frame, 4);
        const std::vector<uint32_t> coarse = Render(frame, 4);
        DumpPair(c.name, frame, fine, coarse);
        const Diff d = Compare(coarse, fine, 24);
        std::printf("%s frame %d: %.4f differ, mean difference %.3f\n", c.name, frame, d.share, d.meanAbs);
        EXPECT_LT(d.share, 0.04) << "frame " << frame;
        EXPECT_LT(d.meanAbs, 2.5) << "frame " << frame;
        EXPECT_GT(MeanLuma(fine), 30.0) << "frame " << frame;
    }
}

// Hall frame 120 is the one with the most of the beams' thin highlight, which the block fill
// misses between its samples and spreads where a sample row catches it.
INSTANTIATE_TEST_SUITE_P(
    Shipped, SceneLighting,
    ::testing::Values(LitCase{"hall_area", "", 0, {120, 240, 420}}, LitCase{"hall_radiosity", "", 1, {60, 120, 300, 540}},
                      LitCase{"atrium_area", "scn\\atrium\\atrium.lws", 0, {50, 150, 250}},
                      LitCase{"atrium_radiosity", "scn\\atrium\\atrium.lws", 1, {100, 200, 350}}),
    [](const ::testing::TestParamInfo<LitCase>& i) { return std::string(i.param.name); });

}  // namespace
