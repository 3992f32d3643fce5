// Without shadows and mirrors every pixel of the adaptive pass shows the object that the
// nearest hit over all objects finds, except where the grid misses features finer than it.
#include <cmath>
#include <cstdlib>

#include "lights_test_util.h"
#include "render/raypreselect.h"

namespace {

using namespace lighttest;

// The object the adaptive pass drew at (x, y): a filled block or sub-block shows its corners'
// object, every other pixel the object of its own record.
int DrawnObject(int x, int y) {
    auto rec = [](int px, int py) -> const RayRecord& { return RayRecordGrid[size_t(py) * W + px]; };
    auto agree = [&](int x0, int y0, int s) {
        const int o = rec(x0, y0).f[0];
        return rec(x0 + s, y0).f[0] == o && rec(x0, y0 + s).f[0] == o && rec(x0 + s, y0 + s).f[0] == o;
    };
    const int bx = x & ~3, by = y & ~3;
    if (agree(bx, by, 4)) return rec(bx, by).f[0];
    const int sx = x & ~1, sy = y & ~1;
    if (agree(sx, sy, 2)) return rec(sx, sy).f[0];
    return rec(x, y).f[0];
}

int NearestObject(int x, int y, const std::vector<int32_t>& all) {
    RayHitStateRec& s = RayHitState;
    const float c = ColumnScale[x];
    s.PixelDir[0] = LineStartX[y] + LineSpanX[y] * c;
    s.PixelDir[1] = LineStartY[y] + LineSpanY[y] * c;
    s.PixelDir[2] = LineStartZ[y] + LineSpanZ[y] * c;
    const double l2 = double(s.PixelDir[0]) * s.PixelDir[0] + double(s.PixelDir[1]) * s.PixelDir[1] +
                      double(s.PixelDir[2]) * s.PixelDir[2];
    s.PixelDirNorm = float(1.0 / std::sqrt(l2));
    s.TraceList = all.data();
    s.TraceCount = int(all.size());
    RayTracePass2(x);
    return s.HitObject < 0 ? -2 : s.HitObject;
}

using Nearest = DemoScene;

TEST_F(Nearest, EveryPixelShowsTheNearestObjectAwayFromFineFeatures) {
    LoadDemo([] {
        EngineSettings.shadows = 0;
        EngineSettings.reflection = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
    });
    for (int frame : {60, 333}) {
        Render(frame, 4);
        Render(frame, 4);
        std::vector<int32_t> all;
        for (int g = 0; g < GlobalObjCount; ++g)
            if (ObjUnseenByCamera[GlobalObjList[g]] == 0 && ObjEnabled[GlobalObjList[g]] != 0)
                all.push_back(GlobalObjList[g]);
        std::vector<int> truth(size_t(W) * H);
        const int X1 = W - 8, Y1 = H - 8;
        for (int y = 0; y < Y1 + 4; ++y)
            for (int x = 0; x < X1 + 4; ++x) truth[size_t(y) * W + x] = NearestObject(x, y, all);
        long wrong = 0, total = 0, farFromEdges = 0;
        for (int y = 4; y < Y1; ++y)
            for (int x = 4; x < X1; ++x) {
                ++total;
                const int want = truth[size_t(y) * W + x];
                if (DrawnObject(x, y) == want) continue;
                ++wrong;
                bool edge = false;
                for (int dy = -4; dy <= 4 && !edge; ++dy)
                    for (int dx = -4; dx <= 4 && !edge; ++dx)
                        if (truth[size_t(y + dy) * W + x + dx] != want) edge = true;
                farFromEdges += edge ? 0 : 1;
                if (!edge && std::getenv("LF_NEAREST_DEBUG") && farFromEdges < 40)
                    std::printf("  %d,%d drawn %d (type %d) nearest %d (type %d) rec %d\n", x, y, DrawnObject(x, y),
                                DrawnObject(x, y) >= 0 ? ObjType[DrawnObject(x, y)] : -1, want,
                                want >= 0 ? ObjType[want] : -1, RayRecordGrid[size_t(y) * W + x].f[0]);
            }
        EXPECT_EQ(farFromEdges, 0) << "frame " << frame;
        EXPECT_LT(double(wrong) / double(total), 0.005) << "frame " << frame << ": " << wrong << " pixels";
        std::printf("frame %d: %ld of %ld pixels show another object than the nearest\n", frame, wrong, total);
    }
}

}  // namespace
