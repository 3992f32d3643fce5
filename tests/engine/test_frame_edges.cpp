// The frame reaches its right and bottom edges: at every grid step and at every render size the
// engine's screen modes, size factors and letterbox give, the adaptive pass draws every pixel
// (also inside the split blocks of steps 8 and 16),
// and its last columns and lines agree with every pixel traced as well as the rest of the frame
// does. An object that only the rightmost columns of a render width that is not a multiple of 16
// show is drawn there. Scenes as scene text through the engine's loader and whole frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "lights_test_util.h"
#include "render_test_util.h"
#include "render/raypreselect.h"
#include "scene_test_util.h"

namespace {

using namespace lighttest;

// A floor wide enough to fill the whole view of a camera looking down at it, and, with spheres,
// a field of them across it, so that object edges cross the right and bottom edges of the frame.
std::string FloorScene(bool spheres) {
    scenetest::SceneText s;
    s.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    s.Object("unten", {0, 0, 0, 0, 0, 0, 400, 1, 400});
    if (spheres)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 9; ++col) {
                const double r = 0.6 + 0.1 * ((row * 9 + col) % 4);
                s.Object("sphere", {(col - 4) * 2.3, r, (row - 2) * 2.3, 0, 0, 0, 2 * r, 2 * r, 2 * r});
            }
    s.PointLight("2 12 -3", 200);
    s.Camera({{"0 9 -7 0 55 0", 0}});
    return s.End().str();
}

// The render sizes of every screen mode and size factor, full and letterboxed.
struct Size {
    int w, h;
};
std::vector<Size> UserSizes() {
    const int modes[7][2] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    std::vector<Size> sizes;
    for (const auto& m : modes)
        for (int letterbox = 0; letterbox < 2; ++letterbox)
            for (int sf = 0; sf <= 2; ++sf) {
                const int h = letterbox ? LetterboxHeight(m[1]) : m[1];
                sizes.push_back({m[0] >> sf, h >> sf});
            }
    return sizes;
}

using FrameEdges = DemoScene;

// Every render size on one display of the largest mode: the page is cleared to a value no pixel
// writer produces (its top byte set), so a pixel the frame leaves undrawn keeps it. Every ray of
// the scene meets the floor or a sphere, so every pixel is drawn: at the edges, and inside the
// split blocks of the coarser steps.
TEST_F(FrameEdges, EveryPixelIsDrawnAtEveryGridStepAndRenderSize) {
    w_ = dw_ = 1600;
    h_ = dh_ = 1200;
    LoadSceneText(FloorScene(true), [] {
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
        EngineSettings.depthoffield = 0;
        EngineSettings.ambient = 60;
    });
    ScreenDesc sd;
    win_->GetScreen(&sd);
    uint32_t* page = reinterpret_cast<uint32_t*>(sd.address);
    const size_t pitch = size_t(sd.bytesPerLine / 4);
    constexpr uint32_t Unwritten = 0xFF00FF00u;
    for (const Size& z : UserSizes()) {
        // Grid step 1 and the first pass alone (gridonly) draw the frame from its samples.
        for (int grid : {4, 8, 16, 1, -4}) {
            EngineSettings.gridsize = grid < 0 ? -grid : grid;
            EngineSettings.gridonly = grid < 0;
            for (size_t i = 0; i < pitch * size_t(dh_); ++i) page[i] = Unwritten;
            RenderFrame(z.w, z.h, 0, 0, 1, 0, 0.0f);
            long undrawn = 0, lastX = -1, lastY = -1;
            for (int y = 0; y < z.h; ++y)
                for (int x = 0; x < z.w; ++x)
                    if (FramePos[size_t(y) * FramePitch + x] == Unwritten) {
                        ++undrawn;
                        lastX = x;
                        lastY = y;
                    }
            EXPECT_EQ(undrawn, 0) << z.w << "x" << z.h << (grid < 0 ? " gridonly, grid " : " grid ") << std::abs(grid)
                                  << ": the last at " << lastX << "," << lastY;
        }
        // At step 1 every pixel's record is traced, the last line too.
        EngineSettings.gridonly = 0;
        EngineSettings.gridsize = 1;
        for (int i = 0; i < z.w * z.h; ++i) RayRecordGrid[i].f[0] = -2;
        RenderFrame(z.w, z.h, 0, 0, 1, 0, 0.0f);
        long untraced = 0;
        for (int i = 0; i < z.w * z.h; ++i) untraced += RayRecordGrid[i].f[0] < 0;
        EXPECT_EQ(untraced, 0) << z.w << "x" << z.h << " grid 1";
    }
}

struct Share {
    long edge = 0, edgeDiffer = 0, inner = 0, innerDiffer = 0;
    double Edge() const { return edge ? double(edgeDiffer) / double(edge) : 0.0; }
    double Inner() const { return inner ? double(innerDiffer) / double(inner) : 0.0; }
};

// Pixels whose worst channel differs by more than 24, in the last `band` columns and lines and
// in the rest of the frame.
Share Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int h, int band) {
    Share s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(Channel(a[size_t(y) * w + x], c) - Channel(b[size_t(y) * w + x], c));
                if (d > worst) worst = d;
            }
            const bool edge = x >= w - band || y >= h - band;
            (edge ? s.edge : s.inner) += 1;
            (edge ? s.edgeDiffer : s.innerDiffer) += worst > 24;
        }
    return s;
}

// The frame against the picture of every pixel traced (the first pass at grid step 1, drawn by
// the traced pixels' writer): the last grid step of columns and lines differs from it no more
// than the rest of the frame does, at every grid step, full size and letterboxed.
TEST_F(FrameEdges, LastColumnsAndLinesAgreeWithEveryPixelTracedAsTheRestDoes) {
    for (const Size z : {Size{640, 480}, Size{640, 360}}) {
        w_ = z.w;
        h_ = z.h;
        LoadSceneText(FloorScene(true), [] {
            EngineSettings.volumetric = 0;
            EngineSettings.alias = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.ambient = 30;
        });
        // Each picture is the second of two renders: some tables build on the previous frame.
        Render(0, 1);
        const std::vector<uint32_t> fine = Render(0, 1);
        long lit = 0;
        for (int y = h_ - 16; y < h_; ++y)
            for (int x = 0; x < w_; ++x) lit += (fine[size_t(y) * w_ + x] & 0xFFFFFFu) != 0;
        ASSERT_GT(lit, long(w_) * 8) << "the scene reaches the bottom edge";
        for (int grid : {4, 8, 16}) {
            Render(0, grid);
            const std::vector<uint32_t> coarse = Render(0, grid);
            const Share s = Compare(coarse, fine, w_, h_, grid);
            std::printf("%dx%d grid %d: %.4f of the edge pixels differ, %.4f of the others\n", w_, h_, grid, s.Edge(),
                        s.Inner());
            EXPECT_LT(s.Edge(), 1.5 * s.Inner() + 0.02) << w_ << "x" << h_ << " grid " << grid;
            EXPECT_LT(s.Edge(), 0.05) << w_ << "x" << h_ << " grid " << grid;
            EXPECT_LT(s.Inner(), 0.06) << w_ << "x" << h_ << " grid " << grid;
        }
        Unload();
    }
}

// The object of every object of the scene that a pixel's eye ray meets first, over all of them
// (no band lists, no screen ranges).
int NearestObject(int x, int y) {
    std::vector<int32_t> all;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] != 0 && ObjEnabled[i] != 0) all.push_back(i);
    std::vector<int32_t> saved;
    for (int o : all) {
        saved.push_back(ObjColumnRange[o][0]);
        saved.push_back(ObjColumnRange[o][1]);
        ObjColumnRange[o][0] = -1000000;
        ObjColumnRange[o][1] = 1000000;
    }
    rendertest::TracePixelOver(x, y, all);
    for (size_t i = 0; i < all.size(); ++i) {
        ObjColumnRange[all[i]][0] = saved[2 * i];
        ObjColumnRange[all[i]][1] = saved[2 * i + 1];
    }
    return RayHitState.HitObject < 0 ? -2 : RayHitState.HitObject;
}

// scrmode 3 with sizefactor 2 renders 200 columns: 16 bands of 12 end at column 192. A sphere
// seen only right of it, against nothing, through the frame of a user's run (800 x 600 display).
TEST_F(FrameEdges, ObjectInTheRightmostColumnsOfANarrowRenderIsDrawn) {
    dw_ = 800;
    dh_ = 600;
    w_ = 200;
    h_ = 150;
    sizefactor_ = 2;
    scenetest::SceneText t;
    t.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    t.Object("sphere", {0, 0, 10, 0, 0, 0, 2, 2, 2});           // the middle of the view
    t.Object("sphere", {8.75, 0, 10, 0, 0, 0, 0.5, 0.5, 0.5});  // the rightmost columns
    t.PointLight("0 0 -5", 100);
    t.Camera({{"0 0 0 0 0 0", 0}});
    LoadSceneText(t.End().str(), [] {
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
        EngineSettings.depthoffield = 0;
        EngineSettings.ambient = 60;
        EngineSettings.screenhalf = 0;
    });
    int edgeSphere = -1;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] == 1 && ObjRadius[i] < 0.5f) edgeSphere = i;
    ASSERT_GE(edgeSphere, 0);
    for (int grid : {1, 4}) {
        Render(0, grid);
        const std::vector<uint32_t> img = Render(0, grid);
        ASSERT_GE(ObjColumnRange[edgeSphere][0], 192)
            << "the sphere lies right of the bands' columns (" << ObjColumnRange[edgeSphere][0] << " to "
            << ObjColumnRange[edgeSphere][1] << ", lines " << ObjLineRange[edgeSphere][0] << " to "
            << ObjLineRange[edgeSphere][1] << ")";
        long seen = 0, shown = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 192; x < w_; ++x) {
                if (NearestObject(x, y) != edgeSphere) continue;
                ++seen;
                shown += (img[size_t(y) * w_ + x] & 0xFFFFFFu) != 0;
            }
        ASSERT_GT(seen, 10) << "the sphere is in view";
        EXPECT_GE(shown, seen * 95 / 100) << "grid " << grid << ": " << shown << " of " << seen << " pixels drawn";
    }
}

}  // namespace
