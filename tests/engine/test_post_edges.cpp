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


// The volumetric light of the demo's light ball, moved so that its centre lies on the bottom-centre
// eye ray of the frame: the ball's chords are symmetric about the bottom edge, so the last lines
// take as much light as the lines just above them. At heights the grid step of 4 does not divide
// the last grid line lies in the last block: its samples are marched like every other, and the
// painted light of the last lines matches that of the lines above them.
TEST_F(PostEdges, VolumetricLightReachesTheLastLines) {
    for (const Size z : {Size{800, 450}, Size{400, 225}, Size{200, 150}, Size{160, 90}, Size{80, 45}, Size{200, 112}}) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        w_ = z.w;
        h_ = z.h;
        LoadDemo([] {
            EngineSettings.volumetric = 1;
            EngineSettings.volumirror = 0;
            EngineSettings.volnodes = 20;
            EngineSettings.alias = 0;
            EngineSettings.depthoffield = 0;
        });
        Render(250, 4);
        Render(250, 4);
        int ball = -1;
        for (int l = 0; l < LightCount; ++l)
            if (LightFlareObj[l] >= 0 && LightFlareFade[l] != 0) ball = LightFlareObj[l];
        ASSERT_GE(ball, 0);
        const int lastY = (h_ - 1) / 4 * 4;
        // The eye ray of pixel (x, y), as the first pass starts it from the line's tables.
        auto eyeRay = [&](int x, int y, float* d) {
            const float v[3] = {LineStartX[y] + float(x) * LineSpanX[y] / float(w_),
                                LineStartY[y] + float(x) * LineSpanY[y] / float(w_),
                                LineStartZ[y] + float(x) * LineSpanZ[y] / float(w_)};
            const float n = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int k = 0; k < 3; ++k) d[k] = v[k] * n;
        };
        // The ball halfway to the surface seen at the bottom centre, a third as wide as it is far.
        float d[3];
        const int cx = w_ / 2 / 4 * 4;
        eyeRay(cx, h_ - 1, d);
        const float D = 0.5f * std::sqrt(HitDistGrid[(size_t(lastY) * w_ + cx) * 2]), R = D / 3.0f;
        ASSERT_GT(D, 1.0f);
        const float C[3] = {RayOrigin[0] - D * d[0], RayOrigin[1] + D * d[1], RayOrigin[2] - D * d[2]};
        PlaceSphere(ball, C, R);
        // The frame's volumetric stages once more, on a cleared grid.
        ReplayVolumetric(w_, h_);
        ASSERT_EQ(VolKernelDrew, 1) << "the ball was marched";
        // Every sample of the last grid line whose eye ray cuts well through the ball is lit.
        int cut = 0, dark = 0;
        for (int x = 0; x < w_; x += 4) {
            eyeRay(x, lastY, d);
            const float u[3] = {-d[0], d[1], -d[2]};
            const float q[3] = {C[0] - RayOrigin[0], C[1] - RayOrigin[1], C[2] - RayOrigin[2]};
            const float along = q[0] * u[0] + q[1] * u[1] + q[2] * u[2];
            const float half2 = R * R - (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - along * along);
            const float exit = along + std::sqrt(half2 > 0 ? half2 : 0);
            if (half2 < 0.25f * R * R || exit * exit >= HitDistGrid[(size_t(lastY) * w_ + x) * 2]) continue;
            ++cut;
            const LightRecord& r = LightGrid[size_t(LineRowOffset[lastY] + x)];
            dark += r.r <= 0 && r.g <= 0 && r.b <= 0;
        }
        EXPECT_GT(cut, 2);
        EXPECT_EQ(dark, 0) << "of " << cut << " samples of line " << lastY << " through the ball";
        // Painted onto black: the last two lines against the two above them, over the middle columns.
        std::vector<uint32_t> frame(size_t(w_) * h_, 0);
        LightSmoothing(w_, h_, 4, 4, LightGrid, LineRowOffset, LightLineFlags);
        PaintVolumetric(w_, h_, 4, 4, 2, 2, frame.data(), w_, LightGrid, frame.data(), LineRowOffset, LightLineFlags);
        auto lines = [&](int y0) {
            long sum = 0;
            for (int y = y0; y < y0 + 2; ++y)
                for (int x = w_ * 3 / 8; x < w_ * 5 / 8; ++x)
                    for (int k = 0; k < 3; ++k) sum += Channel(frame[size_t(y) * w_ + x], k);
            return double(sum);
        };
        const double last = lines(h_ - 2), above = lines(h_ - 4);
        EXPECT_GT(above, 0.0);
        // The ball's chords shorten alike above and below its centre: as much light, within a few
        // percent. A last grid line left unmarched lets the smoothing bring it in from above only.
        EXPECT_GT(last, 0.97 * above) << last << " against " << above;
        Unload();
    }
}


// The same for the light seen in a mirror: a mirror wall fills the view, and the mirror image of
// a glow flare lies on the bottom-centre eye ray. The reflected rays of the last grid line are
// marched like those of the line above it, so about as many of its samples take the flare's light.
TEST_F(PostEdges, MirroredVolumetricLightReachesTheLastLines) {
    for (const Size z : {Size{800, 450}, Size{400, 225}, Size{200, 150}, Size{160, 90}}) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        w_ = z.w;
        h_ = z.h;
        scenetest::SceneText t;
        t.Object("vorne", {0, 0, 300, 0, 0, 0, 1000, 1000, 0}, {"ObjDissolve 0.8"});
        t.Object("Sphere", {0, 0, -2200, 0, 0, 0, 4000, 4000, 4000});   // what the mirror shows
        t.PointLight("0 0 150", 500, {"LensFlare 1", "FlareIntensity 0.1"});
        LoadSceneText(t.End().str(), [] {
            EngineSettings.volumetric = 1;
            EngineSettings.volumirror = 1;
            EngineSettings.reflection = 1;
            EngineSettings.alias = 0;
        });
        Render(0, 4);
        Render(0, 4);
        ASSERT_NE(MirrorsVisible, 0);
        const int ball = LightFlareObj[0];
        ASSERT_GE(ball, 0);
        const int lastY = (h_ - 1) / 4 * 4, cx = w_ / 2 / 4 * 4;
        // The bottom-centre eye ray, from the line's tables, meets the wall (a plane of constant z)
        // and comes back with its z reversed; the flare goes a third of the way back.
        const float v[3] = {LineStartX[lastY] + float(cx) * LineSpanX[lastY] / float(w_),
                            LineStartY[lastY] + float(cx) * LineSpanY[lastY] / float(w_),
                            LineStartZ[lastY] + float(cx) * LineSpanZ[lastY] / float(w_)};
        const float n = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float u[3] = {-v[0] * n, v[1] * n, -v[2] * n};
        const float hit = std::sqrt(HitDistGrid[(size_t(lastY) * w_ + cx) * 2]);
        ASSERT_GT(hit, 1.0f);
        const float back = hit / 3.0f, R = back / 2.0f;
        const float C[3] = {RayOrigin[0] + hit * u[0] + back * u[0], RayOrigin[1] + hit * u[1] + back * u[1],
                            RayOrigin[2] + hit * u[2] - back * u[2]};
        PlaceSphere(ball, C, R);
        for (int i = 0; i < w_ * h_; ++i) LightGrid[i] = LightRecord{0, 0, 0, 0};
        std::memset(LightLineFlags, 0, sizeof LightLineFlags);
        SetFpuRounding();
        VolSetupSteamTables(0.0f);
        VolSetupLightParams(InvVolNodes);
        VolSetupObjParams();
        VolSetupObjDist();
        VolCalcMirrorLights(w_, h_);
        RestoreFpuControl();
        auto lit = [&](int y) {
            int k = 0;
            for (int x = 0; x < w_; x += 4) {
                const LightRecord& r = LightGrid[size_t(LineRowOffset[y] + x)];
                k += r.r > 0 || r.g > 0 || r.b > 0;
            }
            return k;
        };
        const int last = lit(lastY), above = lit(lastY - 4);
        EXPECT_GT(above, 2);
        EXPECT_GE(last, above * 4 / 5) << "line " << lastY << " against the line above";
        Unload();
    }
}

}  // namespace
