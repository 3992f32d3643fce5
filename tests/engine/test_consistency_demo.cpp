// The adaptive second pass against every pixel traced: the demo scenes' frames differ only
// near edges and shading boundaries; the atrium is sunlit and its surfaces have no holes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lights_test_util.h"
#include "render/RayCalclight.h"

#include <algorithm>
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

// With LF_CONSISTENCY_DUMP=folder the two pictures of each frame are written there, to look at.
void DumpPair(const char* scene, int frame, const std::vector<uint32_t>& fine, const std::vector<uint32_t>& coarse) {
    const char* dump = std::getenv("LF_CONSISTENCY_DUMP");
    if (!dump) return;
    for (int k = 0; k < 2; ++k) {
        const std::vector<uint32_t>& img = k == 0 ? fine : coarse;
        std::string name = std::string(dump) + "/" + scene + std::to_string(frame) + (k == 0 ? "_g1" : "_g4") + ".ppm";
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) continue;
        std::fprintf(f, "P6 %d %d 255\n", W, H);
        for (uint32_t p : img) {
            const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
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
        DumpPair("demo", frame, fine, coarse);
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

}  // namespace

namespace {

using namespace lighttest;

// The area lights with their soft shadows, and the light the surfaces throw back, in both
// shipped scenes: the adaptive pass against every pixel traced, with the same bounds as the
// scenes' plain frames.
struct LitCase {
    const char* name;
    const char* scene;   // empty: the benchmark scene
    int radiosity;
    int frames[3];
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

INSTANTIATE_TEST_SUITE_P(
    Shipped, SceneLighting,
    ::testing::Values(LitCase{"hall_area", "", 0, {120, 240, 420}}, LitCase{"hall_radiosity", "", 1, {60, 300, 540}},
                      LitCase{"atrium_area", "scn\\atrium\\atrium.lws", 0, {50, 150, 250}},
                      LitCase{"atrium_radiosity", "scn\\atrium\\atrium.lws", 1, {100, 200, 350}}),
    [](const ::testing::TestParamInfo<LitCase>& i) { return std::string(i.param.name); });

}  // namespace
