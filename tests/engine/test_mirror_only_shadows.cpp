// An object that only a mirror shows (behind the camera) is shadowed in the mirror where it
// would be seen directly. Oracle: the same scene reflected in the mirror's plane, without the
// mirror: the camera then sees the reflected objects directly at the same pixels, and the
// direct shadow test (which has always had their rows) decides the same surface points.
// Both scenes go through the scene loader and the frame pipeline.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lights_test_util.h"
#include "render/raypreselect.h"
#include "scene_test_util.h"

namespace {

using namespace lighttest;

constexpr double MirrorZ = 300;  // the mirror's plane, facing the camera at the origin

struct MirrorCase {
    const char* name;
    bool wall;          // the receiver a wall facing the mirror, else a sphere
    double light[3];    // in the scene
    double caster[3];   // a sphere between the light and the receiver
    double casterSize;
};

// The scene with the mirror, or (reflected) every object mirrored in its plane and no mirror.
std::string MirrorScene(const MirrorCase& c, bool reflected) {
    auto z = [reflected](double v) { return reflected ? 2 * MirrorZ - v : v; };
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return std::string(b);
    };
    scenetest::SceneText t;
    t.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    if (!reflected) t.Object("vorne", {0, 0, MirrorZ, 0, 0, 0, 4000, 4000, 0}, {"ObjDissolve 0.75"});
    // A wall facing +z seen in the mirror faces -z once reflected.
    if (c.wall) t.Object(reflected ? "vorne" : "hinten", {0, 0, z(-500), 0, 0, 0, 1400, 1400, 0});
    else t.Object("Sphere", {0, 0, z(-700), 0, 0, 0, 600, 600, 600});
    t.Object("Sphere", {c.caster[0], c.caster[1], z(c.caster[2]), 0, 0, 0, c.casterSize, c.casterSize, c.casterSize});
    t.PointLight(num(c.light[0]) + " " + num(c.light[1]) + " " + num(z(c.light[2])), 3000);
    t.Camera({{"0 0 0 0 0 0", 0}});
    return t.End().str();
}

// The receiver: the wall, or the larger sphere.
int Receiver(bool wall) {
    int best = -1;
    for (int i = 0; i < ObjCount; ++i) {
        if (ObjMirror[i] != 0) continue;
        if (wall ? ObjType[i] == 4 : (ObjType[i] == 1 && (best < 0 || ObjRadius[i] > ObjRadius[best]))) best = i;
    }
    return best;
}

class MirrorOnlyShadows : public DemoScene, public ::testing::WithParamInterface<MirrorCase> {
protected:
    void LoadCase(bool reflected) {
        LoadSceneText(MirrorScene(GetParam(), reflected), [] {
            EngineSettings.alias = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.volumirror = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.reflection = 1;
            EngineSettings.shadows = 1;
            EngineSettings.ambient = 10;
        });
    }
};

TEST_P(MirrorOnlyShadows, ShadowedInTheMirrorWhereTheSameSurfaceIsShadowedSeenDirectly) {
    const MirrorCase& c = GetParam();
    // Every pixel a first-pass sample (grid 1): its record says which lights shadow the point.
    LoadCase(true);
    const int seen = Receiver(c.wall);
    ASSERT_GE(seen, 0);
    Render(0, 1);
    std::vector<RayRecord> direct(RayRecordGrid, RayRecordGrid + size_t(W) * H);
    Unload();

    LoadCase(false);
    const int recv = Receiver(c.wall), mirror = 0;
    ASSERT_GE(recv, 0);
    ASSERT_NE(ObjMirror[mirror], 0);
    ASSERT_EQ(ObjCount, 3);
    const std::vector<uint32_t> fine = Render(0, 1);
    for (int v = 0; v < VisibleObjCount; ++v) ASSERT_NE(VisibleObjList[v], recv) << c.name << ": seen directly";
    long both = 0, shadowedDirect = 0, shadowedMirror = 0, differ = 0;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        const RayRecord& m = RayRecordGrid[i];
        // Points the light reaches (above the threshold, seen directly): elsewhere a shadow
        // changes nothing, and the tests need not run.
        if (m.f[0] != mirror || m.f[1] != recv || direct[i].f[0] != seen || (direct[i].f[14] & 1) == 0) continue;
        ++both;
        const bool want = (direct[i].f[2] & 1) != 0, got = (m.f[3] & 1) != 0;
        shadowedDirect += want;
        shadowedMirror += got;
        differ += want != got;
    }
    // The receiver fills much of the mirror, and part of it lies in the caster's shadow.
    ASSERT_GT(both, 1500) << c.name;
    ASSERT_GT(shadowedDirect, 200) << c.name;
    ASSERT_LT(shadowedDirect, both * 3 / 4) << c.name;
    EXPECT_LE(differ, both / 100) << c.name << ": " << shadowedMirror << " mirrored points shadowed, " << shadowedDirect
                                  << " of the same points seen directly";
    std::printf("%s: %ld points in the mirror, %ld shadowed seen directly, %ld in the mirror, %ld differ\n", c.name,
                both, shadowedDirect, shadowedMirror, differ);

    // The frames users render (grid 4 and 8, second pass) show the same mirrored shadow.
    for (int grid : {4, 8}) {
        const std::vector<uint32_t> coarse = Render(0, grid);
        long off = 0, inMirror = 0;
        for (size_t i = 0; i < size_t(W) * H; ++i) {
            if (direct[i].f[0] != seen) continue;
            ++inMirror;
            for (int ch = 0; ch < 3; ++ch)
                if (std::abs(Channel(coarse[i], ch) - Channel(fine[i], ch)) > 24) {
                    ++off;
                    break;
                }
        }
        ASSERT_GT(inMirror, both / 2);
        EXPECT_LT(off, inMirror / 25) << c.name << ", grid " << grid;
    }
}

const MirrorCase Cases[] = {
    {"sphere_behind_the_camera", false, {600, 0, -300}, {425, 0, -417}, 120},
    {"wall_behind_the_camera", true, {300, 200, -150}, {150, 100, -320}, 120},
};

INSTANTIATE_TEST_SUITE_P(Cases, MirrorOnlyShadows, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<MirrorCase>& i) { return std::string(i.param.name); });

}  // namespace
