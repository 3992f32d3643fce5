// Floors and ceilings lit through the whole engine: a small scene of a floor, a ceiling, a
// sphere and one point light, loaded by the scene loader and rendered by the frame pipeline.
#include "lights_test_util.h"
#include "render/checkviewplane.h"
#include "scene_test_util.h"

namespace {

using namespace lighttest;

struct Samples {
    int lit = 0;        // the light was tested: it reaches the point and adds to it
    int shadowed = 0;   // ... and something stood in its way
    int dark = 0;       // the light added nothing: ambient light only
    int total = 0;
    int32_t most = 0;   // the most light above the ambient term, 16.16
};

// The first-pass samples that hit object o, by what light 0 did there.
Samples SamplesOn(int o) {
    Samples s;
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            const size_t i = size_t(y) * W + x;
            const RayRecord& r = RayRecordGrid[i];
            if (r.f[0] != o) continue;
            ++s.total;
            // The light of a point that no light reaches: the ambient term under the fog.
            const float fog = FogBase - HitDistGrid[2 * i] * FogPerDist2;
            const int32_t ambient = RoundInt(ShadeOffset * fog);
            if (r.f[14] & 1) {
                ++s.lit;
                if (r.f[2] & 1) {
                    ++s.shadowed;
                } else {
                    EXPECT_GT(r.f[8], ambient) << x << "," << y;
                    if (r.f[8] - ambient > s.most) s.most = r.f[8] - ambient;
                }
            } else {
                ++s.dark;
                EXPECT_EQ(r.f[8], ambient) << x << "," << y;
            }
        }
    return s;
}

int Named(int type, float normalY) {
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] == type && ObjNormY[i] == normalY) return i;
    return -1;
}

using LitPlanes = DemoScene;

TEST_F(LitPlanes, FloorAndCeilingTakeDirectLightAndShadows) {
    struct Case {
        const char* what;
        const char* light;      // x y z in the scene
        bool floorLit;
        bool ceilingLit;        // (not asked with the light under the floor: a floor never
                                // shadows a ceiling, so the light reaches it through the floor)
    };
    const Case cases[] = {
        {"a light between floor and ceiling", "0 600 600", true, true},
        {"a light under the floor", "0 -300 600", false, true},
    };
    for (const Case& c : cases) {
        scenetest::SceneText t;
        t.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
        t.Object("unten", {0, 0, 600, 0, 0, 0, 3000, 0, 3000});
        t.Object("oben", {0, 1000, 600, 0, 0, 0, 3000, 0, 3000});
        t.Object("Sphere", {0, 200, 600, 0, 0, 0, 200, 200, 200});
        t.PointLight(c.light, 2000);
        t.Camera({{"0 500 -600 0 0 0", 0}});
        LoadSceneText(t.End().str(), [] {
            EngineSettings.alias = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.ambient = 10;
        });
        const int floor = Named(2, 1.0f), ceiling = Named(2, -1.0f);
        ASSERT_GE(floor, 0) << c.what;
        ASSERT_GE(ceiling, 0) << c.what;
        Render(0, 4);
        const Samples f = SamplesOn(floor), top = SamplesOn(ceiling);
        ASSERT_GT(f.total, 100) << c.what;
        ASSERT_GT(top.total, 100) << c.what;
        if (c.floorLit) {
            EXPECT_GT(f.lit, f.total * 9 / 10) << c.what;
            EXPECT_GT(f.most, 4096) << c.what;
            // The sphere's shadow falls on the floor right under it.
            EXPECT_GT(f.shadowed, 4) << c.what;
            EXPECT_LT(f.shadowed, f.lit / 4) << c.what;
        } else {
            EXPECT_EQ(f.dark, f.total) << c.what;
        }
        if (c.ceilingLit) {
            EXPECT_GT(top.lit, top.total * 9 / 10) << c.what;
            EXPECT_GT(top.most, 4096) << c.what;
        }
        Unload();
    }
}

// A demo effect switches reflection off mid-run. The light preselection then hides no light
// behind the walls of the last frame that had reflection: here a wall before the eye hides the
// light in frame 0 and is carried far away (out of reach: its view pyramid is not renewed)
// for frame 1, where the light shines on a sphere in view. Frame 1 is the same picture as with
// reflection on or off all along: the scene has no mirror.
TEST_F(LitPlanes, ReflectionSwitchedOffMidRunHidesNoLightBehindOldWalls) {
    scenetest::SceneText t;
    // The wall rides on a null that carries it far to the side after frame 0.
    t.Null("Carrier", {{"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}, {"40000 0 0 0 0 0 1 1 1", "1 0 0 0 0"}});
    t.Object("vorne", {0, 0, 10, 0, 0, 0, 400, 400, 0}, {"ParentObject 1"}, 3);   // a wall: it receives no shadow
    t.Object("Sphere", {0, 0, 2000, 0, 0, 0, 400, 400, 400});
    t.PointLight("0 0 1500", 1000);
    const std::string scene = t.End().str();
    const struct { int first, second; } runs[] = {{1, 1}, {1, 0}, {0, 0}};
    std::vector<uint32_t> second[3];
    int sphere = -1;
    for (int k = 0; k < 3; ++k) {
        LoadSceneText(scene, [] {
            EngineSettings.alias = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.distancefalloff = 3000;
        });
        EngineSettings.reflection = runs[k].first;
        Render(0, 4);
        EngineSettings.reflection = runs[k].second;
        second[k] = Render(1, 1);
        for (int o = 0; o < ObjCount; ++o)
            if (ObjType[o] == 1) sphere = o;
        if (k == 1) {
            ASSERT_GE(sphere, 0);
            const Samples s = SamplesOn(sphere);
            EXPECT_GT(s.total, 20);
            EXPECT_GT(s.lit, s.total / 3) << "the light reaches the sphere's side towards the eye";
        }
        Unload();
    }
    EXPECT_TRUE(second[1] == second[0]) << "switched off against on all along";
    EXPECT_TRUE(second[1] == second[2]) << "switched off against off all along";
}

// A light is lit from its samples, also when it has only one: its shadows fall where those of
// point lights at its samples fall, and the shadow pruning changes no pixel. The light of size 800
// stands just inside the left side of the view, its one sample 400 to the left outside it; a
// sphere outside the view stands between that sample and the floor in view, so that its shadow
// falls into the picture from the sample and not from the centre.
TEST_F(LitPlanes, ALightCastsTheShadowsOfItsSamplesForEverySampleCount) {
    // lights: "x y z size" of each light; with size 800 along x, a line of samples.
    auto scene = [](bool caster, const std::vector<std::string>& lights) {
        scenetest::SceneText t;
        t.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
        t.Object("unten", {0, 0, 1000, 0, 0, 0, 6000, 0, 6000});
        if (caster) t.Object("Sphere", {-1020, 320, 1080, 0, 0, 0, 60, 60, 60});
        for (const std::string& l : lights)
            t.Light(l + " 0 0 1 1 1", {"LightColor 255 255 255", "LgtIntensity 1", "LightType 1", "Falloff 0",
                                       "LightRange 5000", "ConeAngle 30", "ShadowType 1"});
        t.Camera({{"0 500 -600 0 0 0", 0}});
        return t.End().str();
    };
    std::vector<std::string> samples;   // where the light of the last frame() is lit from
    auto frame = [&](bool caster, const std::vector<std::string>& lights, int nodes, int prune) {
        LoadSceneText(scene(caster, lights), [&] {
            EngineSettings.alias = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.radiosity = 0;
            EngineSettings.shadows = 1;
            EngineSettings.zoomfaktor = 200;
            EngineSettings.arealightmaxnodes = nodes;
            EngineSettings.checkpyramidsha = prune;
        });
        std::vector<uint32_t> img = Render(0, 1);
        samples.clear();
        const bool area = AreaSampleCount[0] > 0;
        for (int i = 0; i < (area ? AreaSampleCount[0] : 1); ++i) {
            samples.push_back(std::to_string(LightPosX[0] + (area ? AreaSampleX[0][i] : 0.0f)) + " " +
                              std::to_string(-(LightPosY[0] + (area ? AreaSampleY[0][i] : 0.0f))) + " " +
                              std::to_string(LightPosZ[0] + (area ? AreaSampleZ[0][i] : 0.0f)) + " 0");
        }
        EXPECT_EQ(AreaSampleCount[0], nodes);
        if (caster) {
            for (int o = 0; o < ObjCount; ++o) {
                if (ObjType[o] == 1) {
                    EXPECT_EQ(CheckBoxInPyramid(o), 0) << "the sphere stands outside the view";
                }
            }
        }
        Unload();
        return img;
    };
    // The pixels the sphere changes: its shadow, as the sphere itself is out of view.
    auto shadow = [](const std::vector<uint32_t>& with, const std::vector<uint32_t>& without) {
        std::vector<bool> m(with.size());
        for (size_t i = 0; i < with.size(); ++i) m[i] = with[i] != without[i];
        return m;
    };
    const std::vector<std::string> light = {"-700 400 1000 800"};
    for (int nodes : {0, 1, 2}) {
        SCOPED_TRACE(nodes);
        const std::vector<uint32_t> off = frame(true, light, nodes, 0);
        const std::vector<uint32_t> on = frame(true, light, nodes, 1);
        const std::vector<uint32_t> bare = frame(false, light, nodes, 0);
        const std::vector<std::string> at = samples;
        const std::vector<bool> got = shadow(off, bare);
        const std::vector<bool> want = shadow(frame(true, at, 0, 0), frame(false, at, 0, 0));
        int wantCount = 0, unlike = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            wantCount += want[i];
            unlike += got[i] != want[i];
        }
        if (nodes > 0) {
            EXPECT_GT(wantCount, 400) << "the samples' shadows fall into the picture";
        }
        EXPECT_EQ(unlike, 0);
        EXPECT_TRUE(on == off) << "the pruning drops no shadow";
    }
}

}  // namespace
