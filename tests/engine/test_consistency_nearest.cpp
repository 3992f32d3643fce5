// Without shadows every pixel of the adaptive pass shows the object that a brute-force trace of
// that pixel over every object of the scene meets first (no lists, no screen ranges), except
// where a grid block whose four corners agree was filled on purpose, and those lie at edges.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lights_test_util.h"
#include "render_test_util.h"
#include "render/raypreselect.h"
#include "scene_test_util.h"

namespace {

using namespace lighttest;

// The object the adaptive pass drew at (x, y): a filled block or sub-block shows its corners'
// object, every other pixel the object of its own record.
int DrawnObject(int x, int y, int w) {
    auto rec = [w](int px, int py) -> const RayRecord& { return RayRecordGrid[size_t(py) * w + px]; };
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

// The nearest hit of the pixel's eye ray over the given objects.
int NearestObject(int x, int y, const std::vector<int32_t>& all) {
    rendertest::TracePixelOver(x, y, all);
    return RayHitState.HitObject < 0 ? -2 : RayHitState.HitObject;
}

struct Comparison {
    long total = 0, wrong = 0, farFromEdges = 0;
    std::string firstFar;
    double Share() const { return total ? double(wrong) / double(total) : 0.0; }
};

// Compares the frame just drawn with the brute-force picture, leaving out the last grid row and
// column, which the frame hides on purpose.
Comparison CompareWithBruteForce(int w, int h) {
    std::vector<int32_t> all;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] != 0 && ObjEnabled[i] != 0 && ObjUnseenByCamera[i] == 0) all.push_back(i);
    // No screen ranges for the brute force.
    std::vector<int32_t> saved(size_t(ObjCount) * 2);
    for (int i = 0; i < ObjCount; ++i) {
        saved[size_t(i) * 2] = ObjColumnRange[i][0];
        saved[size_t(i) * 2 + 1] = ObjColumnRange[i][1];
        ObjColumnRange[i][0] = -1000000;
        ObjColumnRange[i][1] = 1000000;
    }
    std::vector<int> drawn(size_t(w) * h, -3);
    const int X1 = w - 4, Y1 = h - 4;
    for (int y = 0; y < Y1; ++y)
        for (int x = 0; x < X1; ++x) drawn[size_t(y) * w + x] = DrawnObject(x, y, w);
    std::vector<int> truth(size_t(w) * h, -3);
    for (int y = 0; y < Y1; ++y)
        for (int x = 0; x < X1; ++x) truth[size_t(y) * w + x] = NearestObject(x, y, all);
    for (int i = 0; i < ObjCount; ++i) {
        ObjColumnRange[i][0] = saved[size_t(i) * 2];
        ObjColumnRange[i][1] = saved[size_t(i) * 2 + 1];
    }
    Comparison c;
    for (int y = 0; y < Y1; ++y)
        for (int x = 0; x < X1; ++x) {
            ++c.total;
            const int want = truth[size_t(y) * w + x], got = drawn[size_t(y) * w + x];
            if (got == want) continue;
            ++c.wrong;
            bool edge = false;
            for (int dy = -4; dy <= 4 && !edge; ++dy)
                for (int dx = -4; dx <= 4 && !edge; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < X1 && py < Y1 && truth[size_t(py) * w + px] != want) edge = true;
                }
            if (!edge && c.farFromEdges++ == 0) {
                std::ostringstream o;
                o << "pixel " << x << "," << y << " drawn " << got << " (type " << (got >= 0 ? ObjType[got] : -1)
                  << ") nearest " << want << " (type " << (want >= 0 ? ObjType[want] : -1) << ")";
                c.firstFar = o.str();
            }
        }
    return c;
}

using Nearest = DemoScene;

TEST_F(Nearest, DemoSceneShowsTheNearestObjectAwayFromFineFeatures) {
    w_ = 640;
    h_ = 480;
    LoadDemo([] {
        EngineSettings.shadows = 0;
        EngineSettings.volumetric = 0;
        EngineSettings.alias = 0;
    });
    for (int frame : {0, 60, 333}) {
        Render(frame, 4);
        const Comparison c = CompareWithBruteForce(w_, h_);
        EXPECT_EQ(c.farFromEdges, 0) << "frame " << frame << ": " << c.firstFar;
        EXPECT_LE(c.Share(), 0.01) << "frame " << frame;
        std::printf("demo frame %d: %.3f %% of the pixels (%ld) filled with another object than the nearest\n",
                    frame, 100.0 * c.Share(), c.wrong);
    }
}

// A scene in metres as users write them: a floor and a field of spheres of radius 0.7 to 1.3,
// the camera close above them, looking down and tilted, zoom 1.5; the same scene a hundred times
// larger as well. Written as scene text and loaded by the engine's own loader.
std::string MetreScene(double k) {
    scenetest::SceneText s;
    s.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    s.Object("unten", {0, 0, 0, 0, 0, 0, 60 * k, 1, 60 * k});
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col) {
            const double r = 0.7 + 0.15 * ((row * 5 + col) % 5);
            s.Object("sphere", {(col - 2) * 2.8 * k, r * k, (row - 1) * 2.8 * k, 0, 0, 0, 2 * r * k, 2 * r * k, 2 * r * k});
        }
    s.PointLight(std::to_string(2 * k) + " " + std::to_string(8 * k) + " " + std::to_string(-3 * k),
                 int(100 * k));
    std::ostringstream cam;
    cam << 1.5 * k << " " << 6.5 * k << " " << -9.5 * k << " -8 32 4";
    s.Camera({{cam.str(), 0}});
    return s.End().str();
}

TEST_F(Nearest, MetreSceneShowsTheNearestObjectWithoutCuts) {
    w_ = 640;
    h_ = 480;
    for (double k : {1.0, 100.0}) {
        LoadSceneText(MetreScene(k), [] {
            EngineSettings.shadows = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.alias = 0;
            EngineSettings.zoomfaktor = 150;
        });
        Render(0, 4);
        // The scene is in view: spheres cover a fair part of the picture.
        long spheres = 0;
        for (int y = 0; y < h_ - 4; ++y)
            for (int x = 0; x < w_ - 4; ++x) {
                const int o = RayRecordGrid[size_t(y) * w_ + x].f[0];
                spheres += o >= 0 && ObjType[o] == 1;
            }
        EXPECT_GT(spheres, long(w_) * h_ / 20) << "scale " << k;
        const Comparison c = CompareWithBruteForce(w_, h_);
        EXPECT_EQ(c.farFromEdges, 0) << "scale " << k << ": " << c.firstFar;
        EXPECT_LE(c.Share(), 0.01) << "scale " << k;
        std::printf("metre scene x%g: %.3f %% of the pixels (%ld) filled with another object than the nearest\n", k,
                    100.0 * c.Share(), c.wrong);
        FreeBuffers();
        ResetSceneTables();
        delete win_;
        win_ = nullptr;
        LibNormalWin = nullptr;
        host::Quit();
        loaded_ = false;
    }
}

// Faces without area are built like every other face (later objects keep their numbers), and
// they show nothing: a mesh with them gives the picture of the same mesh without them, with
// shadows, through the engine's loader and whole frame.
TEST_F(Nearest, MeshFacesWithoutAreaAddNothingToThePicture) {
    w_ = 320;
    h_ = 240;
    const std::string verts = "\r\nvertices\r\n5\r\n-1 0 -1\r\n1 0 -1\r\n0 0 1\r\n0 2 0\r\n0 0 -1\r\n";
    const std::string solidA = "0 1 3 3\r\n1 2 3 3\r\n", solidB = "2 0 3 3\r\n0 2 1 1\r\n";
    // Two corners alike, three corners on one line, a quad folded onto one edge, a quad whose
    // first three corners lie on one line.
    const std::string flat = "0 0 1 1\r\n0 4 1 1\r\n0 1 0 1\r\n0 4 1 3\r\n";
    scenetest::SceneText s;
    s.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    s.Object("unten", {0, 0, 0, 0, 0, 0, 12, 1, 12});
    s.Object("poly_gem", {0, 0.5, 0, 0, 0, 0, 2, 2, 2});
    s.Object("sphere", {2.5, 1, 1, 0, 0, 0, 1, 1, 1});
    s.PointLight("3 6 -4", 100);
    s.Camera({{"0 3 -6 0 25 0", 0}});
    const std::string scene = s.End().str();
    std::vector<uint32_t> pictures[2];
    int sphere[2] = {0, 0};
    for (int withFlat = 0; withFlat < 2; ++withFlat) {
        const std::string faces = withFlat ? solidA + flat + solidB : solidA + solidB;
        const int count = withFlat ? 8 : 4;
        fs::create_directories(dir_ / "Objects");
        WriteAll(dir_ / "Objects" / "gem.txt", "gem\r\n" + std::to_string(count) + "\r\n" + faces + verts);
        LoadSceneText(scene, [] { EngineSettings.volumetric = 0; });
        ASSERT_EQ(MeshCount, 1);
        ASSERT_EQ(MeshLastObj[0] - MeshFirstObj[0], count);
        EXPECT_EQ(PolyCount, count);
        sphere[withFlat] = ObjCount - 1;
        ASSERT_EQ(ObjType[sphere[withFlat]], OBJ_SPHERE);
        pictures[withFlat] = Render(0, 4);
        long lit = 0;
        for (uint32_t p : pictures[withFlat]) lit += p != 0;
        EXPECT_GT(lit, long(w_) * h_ / 4);
        for (int f = 0; f < 3; ++f) Render(f, 4);   // the mesh placed and turned anew
        pictures[withFlat] = Render(3, 4);
        long gem = 0;
        for (size_t i = 0; i < size_t(w_) * h_; ++i) {
            const int o = RayRecordGrid[i].f[0];
            gem += o >= MeshFirstObj[0] && o < MeshLastObj[0];
        }
        EXPECT_GT(gem, 200) << "the mesh is in view";
        Unload();
    }
    // Every face is an object: the sphere after the mesh moves on by the four flat faces.
    EXPECT_EQ(sphere[1], sphere[0] + 4);
    long differ = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) differ += pictures[0][i] != pictures[1][i];
    EXPECT_EQ(differ, 0);
}

}  // namespace
