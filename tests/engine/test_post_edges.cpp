// The post-processing stages of the frame reach its last columns and lines at render sizes that
// the grid does not divide: the alias=7 smoothing of a whole frame, and the volumetric light of a
// light ball over the bottom edge. Scenes through the engine's loader and whole frame.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/PostVolumetric.h"
#include "lights_test_util.h"
#include "render/RayVolumCalc.h"
#include "render/raypreselect.h"
#include "render/rayglowdepth.h"
#include "scene_test_util.h"

namespace {

using namespace lighttest;

struct Size {
    int w, h;
};

// Spheres of several sizes on a floor, seen from straight above: object outlines cross every
// column and line of the frame, its last ones too.
std::string SpheresFromAbove() {
    scenetest::SceneText s;
    s.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    s.Object("unten", {0, 0, 0, 0, 0, 0, 400, 1, 400});
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 11; ++col) {
            const double r = 0.5 + 0.15 * ((row * 11 + col) % 5);
            s.Object("sphere", {(col - 5) * 1.9 + 0.4 * (row & 1), r, (row - 4) * 1.7, 0, 0, 0, 2 * r, 2 * r, 2 * r});
        }
    s.PointLight("1 14 -2", 200);
    s.Camera({{"0 11 -1 0 80 0", 0}});
    return s.End().str();
}

using PostEdges = DemoScene;

// alias=7 smooths every pixel on an object outline, those of the last columns and lines as well:
// the smoothed frame is the unsmoothed one filtered by hand at the outlines of the completed grid.
TEST_F(PostEdges, AliasSevenSmoothsTheLastColumnsAndLines) {
    for (const Size z : {Size{400, 225}, Size{200, 150}, Size{160, 90}, Size{200, 112}}) {
        w_ = z.w;
        h_ = z.h;
        LoadSceneText(SpheresFromAbove(), [] {
            EngineSettings.volumetric = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.ambient = 40;
        });
        for (int grid : {4, 8, 16}) {
            SCOPED_TRACE(std::to_string(w_) + "x" + std::to_string(h_) + " grid " + std::to_string(grid));
            // Each picture is the second of two renders: some tables build on the previous frame.
            EngineSettings.alias = 0;
            Render(0, grid);
            const std::vector<uint32_t> plain = Render(0, grid);
            ASSERT_EQ(Render(0, grid), plain) << "the frame repeats";
            EngineSettings.alias = 7;
            const std::vector<uint32_t> smooth = Render(0, grid);
            auto id = [&](int x, int y) { return RayRecordGrid[size_t(y) * w_ + x].f[0]; };
            int wrong = 0, edgeSmoothed = 0;
            std::string first;
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    const int c = id(x, y);
                    const bool outline = (x > 0 && id(x - 1, y) != c) || (x + 1 < w_ && id(x + 1, y) != c) ||
                                         (y > 0 && id(x, y - 1) != c) || (y + 1 < h_ && id(x, y + 1) != c);
                    const uint32_t p = plain[size_t(y) * w_ + x];
                    uint32_t want = p;
                    if (outline) {
                        auto px = [&](int i, int j) {
                            return i < 0 || j < 0 || i >= w_ || j >= h_ ? p : plain[size_t(j) * w_ + i];
                        };
                        want = 0;
                        for (int k = 0; k < 3; ++k) {
                            const int s = 4 * Channel(p, k) + Channel(px(x - 1, y), k) + Channel(px(x + 1, y), k) +
                                          Channel(px(x, y - 1), k) + Channel(px(x, y + 1), k);
                            want |= uint32_t(s >> 3) << (16 - 8 * k);
                        }
                        if ((x >= w_ - grid || y >= h_ - grid) && want != p) ++edgeSmoothed;
                    }
                    const uint32_t got = smooth[size_t(y) * w_ + x] & 0xFFFFFFu;
                    want &= 0xFFFFFFu;
                    if (got != want && wrong++ == 0) {
                        char b[96];
                        std::snprintf(b, sizeof b, "(%d,%d) is %06X, not %06X", x, y, got, want);
                        first = b;
                    }
                }
            EXPECT_EQ(wrong, 0) << first;
            EXPECT_GT(edgeSmoothed, 10) << "outlines cross the last columns and lines";
        }
        Unload();
    }
}

}  // namespace
