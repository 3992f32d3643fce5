// The glow and its painting through the engine's own frame on the demo scene: the light that
// the volumetric setting adds only brightens and stays inside the render height, and the glow
// of the traced objects lies on and around the objects that glow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "lights_test_util.h"
#include "render/rayglowdepth.h"

namespace glowpicture {

using namespace lighttest;

class GlowPicture : public DemoScene {
protected:
    // One frame of render height h on the display page; the whole page is returned.
    std::vector<uint32_t> Page(int frame, int volumetric, int h) {
        EngineSettings.volumetric = volumetric;
        EngineSettings.gridsize = 4;
        win_->ClearScreen(0);
        RenderFrame(w_, h, 0, frame, 1, 0, 0.0f);
        std::vector<uint32_t> img(size_t(w_) * h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) img[size_t(y) * w_ + x] = FramePage[size_t(y) * FramePitch + x];
        return img;
    }
};

TEST_F(GlowPicture, DemoSceneGlowsOnItsGlowingObjectsOnly) {
    LoadDemo([] {});
    const int h = h_ - 40;   // the render area ends 40 lines above the page's end
    const int reach = 16;    // two grid steps of smoothing and one block of painting, and some
    for (int frame : {0, 250}) {
        const std::vector<uint32_t> dark = Page(frame, 0, h);
        const std::vector<uint32_t> lit = Page(frame, 1, h);
        // Which pixels show a glowing object, directly or in a mirror.
        std::vector<uint8_t> glows(size_t(w_) * h_, 0);
        long glowPixels = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w_; ++x) {
                const RayRecord& r = RayRecordGrid[size_t(y) * w_ + x];
                const bool g = (r.f[0] >= 0 && ObjGlow[r.f[0]] != 0) || (r.f[1] >= 0 && ObjGlow[r.f[1]] != 0);
                glows[size_t(y) * w_ + x] = g;
                glowPixels += g;
            }
        ASSERT_GT(glowPixels, 0) << "frame " << frame << " shows a glowing object";
        // The same frame with the traced objects' glow taken away (the flare spheres, never
        // traced, keep theirs): the difference is the object glow alone.
        std::vector<float> saved(ObjGlow, ObjGlow + ObjCount);
        for (int o = 0; o < ObjCount; ++o)
            if (ObjEnabled[o] != 0) ObjGlow[o] = 0;
        const std::vector<uint32_t> unglowing = Page(frame, 1, h);
        for (int o = 0; o < ObjCount; ++o) ObjGlow[o] = saved[size_t(o)];

        std::vector<int> added(size_t(w_) * h_, 0);
        long glowAdded = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * w_ + x;
                int sum = 0, own = 0;
                for (int c = 0; c < 3; ++c) {
                    const int d = Channel(lit[i], c) - Channel(dark[i], c);
                    ASSERT_GE(d, 0) << "frame " << frame << " pixel " << x << "," << y << ": light only adds";
                    sum += d;
                    own += Channel(lit[i], c) - Channel(unglowing[i], c);
                }
                added[i] = sum;
                if (y >= h) {
                    ASSERT_EQ(sum, 0) << "frame " << frame << ": light below the render height at " << x << "," << y;
                    continue;
                }
                if (glows[i]) {
                    glowAdded += own;
                    continue;
                }
                bool near = false;
                for (int yy = std::max(0, y - reach); yy <= std::min(h - 1, y + reach) && !near; ++yy)
                    for (int xx = std::max(0, x - reach); xx <= std::min(w_ - 1, x + reach) && !near; ++xx)
                        near = glows[size_t(yy) * w_ + xx] != 0;
                if (near) continue;
                ASSERT_EQ(own, 0) << "frame " << frame << ": glow far from glowing objects at " << x << "," << y;
            }
        EXPECT_GE(double(glowAdded) / double(glowPixels), 1.0) << "frame " << frame;
    }
}

}  // namespace glowpicture
