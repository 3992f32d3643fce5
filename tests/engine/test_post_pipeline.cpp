// Anti-aliasing and depth of field through the real frame pipeline on the shipped demo scene.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lights_test_util.h"
#include "platform/RuntimeRand.h"

using namespace lighttest;

namespace {

class PostPipeline : public DemoScene {
protected:
    std::vector<uint32_t> Frame(int frame) {
        RuntimeSrand(1);   // procedural textures draw from the runtime generator
        return Render(frame, 4);
    }
};

// The second pass stamps the sub-blocks whose corners saw different objects, directly or in a
// mirror, or different shadow masks of them: the edges are those of the records' first four fields.
TEST_F(PostPipeline, AntiAliasingChangesOnlyPixelsNearObjectEdges) {
    LoadDemo([] {
        EngineSettings.shadows = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
        EngineSettings.depthoffield = 0;
    });
    for (int frame : {0, 60}) {
        // Every pixel traced: the objects seen, as the reference for where edges are.
        RuntimeSrand(1);
        Render(frame, 1);
        std::vector<std::array<int32_t, 4>> ids(size_t(w_) * h_);
        for (size_t i = 0; i < ids.size(); ++i)
            for (int k = 0; k < 4; ++k) ids[i][k] = RayRecordGrid[i].f[k];
        EngineSettings.alias = 0;
        const std::vector<uint32_t> plain = Frame(frame);
        ASSERT_EQ(Frame(frame), plain) << "the frame renders the same twice";
        ASSERT_GT(std::count_if(plain.begin(), plain.end(), [](uint32_t p) { return p != 0; }), long(plain.size()) / 2)
            << "the frame shows the scene";
        for (int alias : {6, 7}) {
            EngineSettings.alias = alias;
            const std::vector<uint32_t> smooth = Frame(frame);
            long changed = 0, farFromEdges = 0;
            std::string firstFar;
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    const size_t i = size_t(y) * w_ + x;
                    if (plain[i] == smooth[i]) continue;
                    ++changed;
                    bool edge = false;
                    for (int dy = -3; dy <= 3 && !edge; ++dy)
                        for (int dx = -3; dx <= 3 && !edge; ++dx) {
                            const int xx = x + dx, yy = y + dy;
                            if (xx >= 0 && yy >= 0 && xx < w_ && yy < h_ && ids[size_t(yy) * w_ + xx] != ids[i])
                                edge = true;
                        }
                    // The sub-blocks of the last two columns and lines reach past the frame to the
                    // grid's samples there: an edge they meet beyond it is not in the reference.
                    if (alias == 6 && (x >= w_ - 2 || y >= h_ - 2)) edge = true;
                    if (!edge && farFromEdges++ == 0) firstFar = std::to_string(x) + "," + std::to_string(y);
                }
            EXPECT_GT(changed, 100) << "frame " << frame << ", alias " << alias;
            EXPECT_EQ(farFromEdges, 0) << "frame " << frame << ", alias " << alias << ", first at " << firstFar;
            std::printf("frame %d: alias %d smoothed %ld pixels\n", frame, alias, changed);
        }
    }
}

// Without a second pass there are no stamps of this frame, so anti-aliasing leaves the frame
// alone (a cleared stamp buffer must not read as "every pixel an edge").
TEST_F(PostPipeline, NoSecondPassNoAntiAliasing) {
    LoadDemo([] {
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
        EngineSettings.depthoffield = 0;
    });
    ASSERT_FALSE(HasFatalFailure());
    auto frame = [&](int grid, bool pattern) {
        RuntimeSrand(1);
        EngineSettings.gridsize = grid;
        win_->ClearScreen(0);
        // A busy pattern where the passes leave pixels alone: any smoothing shows on it.
        for (int y = 0; pattern && y < h_; ++y)
            for (int x = 0; x < w_; ++x) FramePos[size_t(y) * FramePitch + x] = (x & 1) ^ (y & 1) ? 0xFFFFFFu : 0x102030u;
        RenderFrame(w_, h_, 0, 20, 1, 0, 0.0f);
        std::vector<uint32_t> img(size_t(w_) * h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) img[size_t(y) * w_ + x] = FramePos[size_t(y) * FramePitch + x];
        return img;
    };
    struct Case {
        const char* what;
        int grid, gridonly;
    } cases[] = {{"every pixel traced", 1, 0}, {"the grid alone", 4, 1}};
    for (const Case& c : cases) {
        ResetStageTimes();   // a run's first frame: no stamp given out yet
        EngineSettings.gridonly = c.gridonly;
        EngineSettings.alias = 0;
        frame(c.grid, false);   // the frame's place in the page is known from the first frame on
        ResetStageTimes();
        const std::vector<uint32_t> plain = frame(c.grid, true);
        ASSERT_GT(std::count_if(plain.begin(), plain.end(), [](uint32_t p) { return p != 0; }), long(plain.size()) / 2)
            << c.what;
        EngineSettings.alias = 6;
        ResetStageTimes();
        EXPECT_TRUE(frame(c.grid, true) == plain) << c.what;
    }
    EngineSettings.gridonly = 0;
}

TEST_F(PostPipeline, DepthOfFieldIsSharpAtTheFocusDistance) {
    LoadDemo([] {
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
        EngineSettings.depthoffield = 0;
    });
    const int frame = 60;
    Frame(frame);
    // The block at the middle of the picture, focused on.
    const int bx = (w_ / 2) & ~3, by = (h_ / 2) & ~3;
    auto dist = [&](int x, int y) { return HitDistGrid[(size_t(y) * w_ + x) * 2]; };
    const float depth = (dist(bx, by) + dist(bx + 4, by) + dist(bx, by + 4) + dist(bx + 4, by + 4)) * 0.25f;
    ASSERT_GT(depth, 0.0f);
    FogMinDist[frame] = std::sqrt(depth);
    const std::vector<uint32_t> plain = Frame(frame);
    EngineSettings.depthoffield = 1;
    const std::vector<uint32_t> dof = Frame(frame);
    for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) EXPECT_EQ(dof[size_t(y) * w_ + x], plain[size_t(y) * w_ + x]) << x << "," << y;
    long changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) changed += plain[i] != dof[i];
    EXPECT_GT(changed, long(plain.size()) / 20);
    std::printf("depth of field changed %ld of %zu pixels\n", changed, plain.size());
}

}  // namespace
