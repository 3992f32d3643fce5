// A textured sphere whose texture seam faces the camera: the block-filled picture of the
// adaptive pass against the same frame with every pixel traced.
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lights_test_util.h"
#include "scene_test_util.h"

namespace {

using namespace lighttest;

// The camera looks along +x at a sphere at the origin, so the seam of its u (where the angle
// round the y axis wraps, on the side facing -x) runs down the middle of the picture.
std::string SeamScene() {
    scenetest::SceneText s;
    s.Line("LWSC").Line("1").Line();
    s.Object("sphere", {0, 0, 0, 0, 0, 0, 600, 600, 600}, {}, 0);
    s.Light("-700 200 -250 0 0 0 1 1 1", {"LightColor 255 255 255", "LgtIntensity 3", "LightType 1", "Falloff 0",
                                           "LightRange 20000", "ShadowType 1"});
    s.Camera({{"-750 0 0 90 0 0", 0}});
    s.End();
    return s.str();
}

struct Case {
    const char* name;
    int width;                 // texels across; the sphere goes once round in 128
    int (*red)(int column);    // 5-bit red of a texture column
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Smooth round a 128-wide turn: the traced sphere shows no seam at all.
int Triangle(int c) { return c < 64 ? c / 2 : (127 - c) / 2; }
// Twice as wide as a turn: the traced sphere shows columns 0 to 127 only, with a step between
// the dark column 0 and the mid-bright column 127 where it wraps.
int Ramp(int c) { return c / 8; }

class Seam : public DemoScene, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        TexPixels[0] = nullptr;
        TexWidthMask[0] = TexWidthShift[0] = TexHeightMask[0] = 0;
        DemoScene::TearDown();
    }
    std::vector<uint16_t> texels_;
};

TEST_P(Seam, BlockFillMatchesEveryPixelTracedAcrossTheTextureSeam) {
    const Case& k = GetParam();
    LoadDemo([] {
        scenetest::WriteText("scn/seam/seam.lws", SeamScene());
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", "scn\\seam\\seam.lws");
        EngineSettings.shadows = 0;
        EngineSettings.reflection = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
        EngineSettings.depthoffield = 0;
        EngineSettings.zoomfaktor = 100;
    });
    ASSERT_EQ(ObjType[0], OBJ_SPHERE);
    // Red follows the column, green the row, so both texture axes show in the picture.
    int shift = 0;
    while ((1 << shift) < k.width) ++shift;
    texels_.assign(size_t(k.width) * 128, 0);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < k.width; ++c)
            texels_[size_t(r) * k.width + c] = uint16_t((k.red(c) << 11) | ((16 + r / 4) << 5) | 8);
    TexPixels[0] = texels_.data();
    TexWidthMask[0] = k.width - 1;
    TexWidthShift[0] = shift;
    TexHeightMask[0] = 127;

    Render(0, 1);
    const std::vector<uint32_t> traced = Render(0, 1);
    // The records of the traced frame: which pixels show the sphere, and where its u wraps.
    std::vector<int> obj(size_t(W) * H), wrapAt(size_t(H), -10);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RayRecord& r = RayRecordGrid[size_t(y) * W + x];
            obj[size_t(y) * W + x] = r.f[0];
            if (x > 0) {
                const RayRecord& l = RayRecordGrid[size_t(y) * W + x - 1];
                if (r.f[0] == 0 && l.f[0] == 0 && std::abs(r.f[4] - l.f[4]) > (64 << 16)) wrapAt[size_t(y)] = x;
            }
        }
    const int wrapColumn = wrapAt[size_t(H / 2)];
    ASSERT_GT(wrapColumn, W / 3) << "the seam is not in view";
    ASSERT_LT(wrapColumn, 2 * W / 3) << "the seam is not in view";

    Render(0, 4);
    const std::vector<uint32_t> filled = Render(0, 4);
    // Inside the sphere, away from its outline and the last grid row and column that the
    // adaptive pass leaves partly drawn: along the seam (a band of two blocks' width round the
    // column where each row's traced u wraps) every pixel matches the traced one up to the
    // interpolation of light and texture position between grid corners; elsewhere the
    // difference stays of the size that interpolating the highlight gives.
    int worstSeam = 0, worstElse = 0, seamX = -1, seamY = -1, alongSeam = 0, compared = 0;
    for (int y = 6; y < H - 8; ++y)
        for (int x = 6; x < W - 8; ++x) {
            bool inside = true;
            for (int dy = -6; dy <= 6 && inside; ++dy)
                for (int dx = -6; dx <= 6 && inside; ++dx) inside = obj[size_t(y + dy) * W + x + dx] == 0;
            const int off = std::abs(x - wrapAt[size_t(y)]);
            // Where the traced u itself wraps, a texture wider than a turn steps from its
            // column 127 to column 0 within one pixel; the fill may place that step a pixel over.
            if (!inside || (k.width > 128 && off <= 1)) continue;
            ++compared;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(Channel(filled[size_t(y) * W + x], c) - Channel(traced[size_t(y) * W + x], c)));
            if (off <= 8) {
                ++alongSeam;
                if (d > worstSeam) { worstSeam = d; seamX = x; seamY = y; }
            } else {
                worstElse = std::max(worstElse, d);
            }
        }
    if (const char* dump = std::getenv("LF_SEAM_DUMP")) {
        for (int i = 0; i < 2; ++i) {
            const std::string name = std::string(dump) + "/" + k.name + (i == 0 ? "_traced" : "_filled") + ".ppm";
            if (FILE* f = std::fopen(name.c_str(), "wb")) {
                std::fprintf(f, "P6 %d %d 255\n", W, H);
                for (uint32_t p : i == 0 ? traced : filled) {
                    const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                    std::fwrite(rgb, 1, 3, f);
                }
                std::fclose(f);
            }
        }
    }
    ASSERT_GT(compared, W * H / 20);
    ASSERT_GT(alongSeam, 600);
    std::printf("%s: worst difference %d along the seam, %d elsewhere\n", k.name, worstSeam, worstElse);
    EXPECT_LE(worstSeam, 16) << "at " << seamX << "," << seamY << " (seam at column " << wrapColumn << ")";
    EXPECT_LE(worstElse, 40);
}

INSTANTIATE_TEST_SUITE_P(Textures, Seam,
                         ::testing::Values(Case{"SmoothRoundTheTurn", 128, Triangle}, Case{"TwiceTheTurnWide", 256, Ramp}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
