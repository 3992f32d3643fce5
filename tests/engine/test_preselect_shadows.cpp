// The shadow lists are conservative: a caster that truly stands between a point the eye sees and
// the light is kept, for every caster kind, wherever it stands in the frame, at every zoom the
// settings accept. Scenes in metres go through the scene loader and the frame pipeline; the
// oracle traces every first-pass sample's floor point to the light over every object with the
// renderer's own trace, past every preselection list.
//
// Then the light's own tests, each against points of the light's range sphere: the range is
// dropped as outside a side plane of the view only when no point of it lies in the view, and as
// hidden behind a wall only when the wall hides every point of it.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "lights_test_util.h"
#include "render/checkviewplane.h"
#include "render/raypreselect_view.h"
#include "render_test_util.h"
#include "scene_test_util.h"

namespace {

using lighttest::H;
using lighttest::W;

// The caster kinds, as the scene text names them; sizes in metres.
struct Kind {
    const char* name;
    const char* object;                // the object name at column 15
    double sx, sy, sz, heading;        // the key's sizes and heading
};
const Kind Kinds[] = {
    {"sphere", "Sphere", 0.5, 0.5, 0.5, 0},
    {"ellipsoid", "Sphere", 0.6, 0.4, 0.5, 0},
    {"plane", "unten", 0.6, 0, 0.6, 0},
    {"cylinder", "cylinder y", 0.4, 0.4, 0.4, 0},
    {"polygon", "diag xz-ur", 0.6, 0.1, 0.6, 0},
    {"mesh", "cube", 0.45, 0.45, 0.45, 30},
};

// Where the caster's centre is seen: fractions of the half frame from its centre.
struct Place {
    const char* name;
    float fx, fy;
};
const Place Places[] = {{"near_the_centre", 0.3f, 0.25f}, {"by_a_side_edge", 0.85f, 0.05f}, {"by_a_corner", 0.85f, -0.85f}};

constexpr double CasterHeight = 0.3;   // the caster's centre above the floor
// Over the floor, 34 degrees off the view axis: within the 45 degrees of the rule that the
// preselection had for spheres, and far enough from the eye that shadows show beside their
// casters.
const char* const LightAt = "1 1.5 0";

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.5g", v);
    return b;
}

// The camera four metres over a floor of 40 x 40 metres, looking straight down (turned a
// little); one light, a point or a square area light of 2 x 2 metres; the caster at
// (x, y, z) when kind is set.
std::string ShadowScene(bool area, const Kind* kind, double x, double y, double z) {
    scenetest::SceneText t;
    t.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    t.Object("unten", {0, 0, 0, 0, 0, 0, 40, 0, 40});
    if (kind != nullptr)
        t.Object(kind->object, {x, y, z, kind->heading, 0, 0, kind->sx, kind->sy, kind->sz});
    if (area)
        t.Light(std::string(LightAt) + " 2 0 2 1 1 1", {"LightColor 255 240 220", "LgtIntensity 1", "LightType 1",
                                                           "Falloff 0", "LightRange 40", "ConeAngle 9", "EdgeAngle 0",
                                                           "ShadowType 1"});
    else
        t.PointLight(LightAt, 40);
    // Turned a little about the view axis, so that no straight shadow edge runs along a pixel
    // column, where the trace and the shadow test would split the points on it differently.
    t.Camera({{"0 4 0 7 90 0", 0}});
    return t.End().str();
}

int Floor() {
    int best = -1;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] == 2 && (best < 0 || ObjRadius[i] > ObjRadius[best])) best = i;
    return best;
}

// The zoomfaktor, and whether the light is an area light.
class ConservativeShadows : public lighttest::DemoScene, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    void LoadCase(const std::string& lws) {
        const int zoomfaktor = std::get<0>(GetParam());
        LoadSceneText(lws, [zoomfaktor] {
            EngineSettings.zoomfaktor = zoomfaktor;
            EngineSettings.arealightmaxnodes = 16;
            EngineSettings.alias = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.reflection = 0;
            EngineSettings.shadows = 1;
            EngineSettings.ambient = 10;
        });
    }
};

// Counts over the floor pixels that light 0 reaches, in a frame of first-pass samples only.
struct Tally {
    int lit = 0;        // the light was tested there
    int truth = 0;      // the trace finds an object between the point and the light (a sample of it)
    int shadowed = 0;   // the frame shadowed the point
    int missed = 0;     // the trace finds a caster, the frame none
    int extra = 0;      // the frame shadowed a point that the trace sees lit
};

Tally CompareWithTrace(int floor) {
    Tally t;
    std::vector<int32_t> casters;
    for (int i = 0; i < ObjCount; ++i)
        if (i != floor) casters.push_back(i);
    const std::vector<RayRecord> recs(RayRecordGrid, RayRecordGrid + size_t(W) * H);
    // The light's points: the samples of an area light that its shadow test takes and that
    // reach as far as the light's range less the sample's radius, else the light itself.
    std::vector<std::array<float, 4>> lights;
    const int n = AreaSampleCount[0] < AreaShadowSampleCount[0] ? AreaSampleCount[0] : AreaShadowSampleCount[0];
    for (int k = 0; k < (n > 0 ? n : 1); ++k) {
        const float o[3] = {n > 0 ? AreaSampleX[0][k] : 0.0f, n > 0 ? AreaSampleY[0][k] : 0.0f,
                            n > 0 ? AreaSampleZ[0][k] : 0.0f};
        const float reach = LightRangeG[0] - (n > 0 ? AreaSampleRadius[0][k] : 0.0f);
        lights.push_back({LightPosX[0] + o[0], LightPosY[0] + o[1], LightPosZ[0] + o[2], reach});
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RayRecord& r = recs[size_t(y) * W + x];
            if (r.f[0] != floor || (r.f[14] & 1) == 0) continue;
            ++t.lit;
            rendertest::TracePixelOver(x, y, {floor});
            if (RayHitState.HitObject != floor) continue;
            const float P[3] = {ObjHitX[floor], ObjHitY[floor], ObjHitZ[floor]};
            bool truth = false;
            for (const auto& L : lights) {
                // From the light to the point: the reflected-ray trace meets surfaces from their
                // front, and a caster shadows with the side that faces the light. Its rays run
                // as origin - s D in x and z and as origin + s D in y.
                const float T[3] = {P[0] - L[0], P[1] - L[1], P[2] - L[2]};
                const float d2 = T[0] * T[0] + T[1] * T[1] + T[2] * T[2];
                if (!(d2 < L[3] * L[3])) continue;
                const float D[3] = {-T[0], T[1], -T[2]};
                const int hit = rendertest::TraceMirror(ObjCount, L.data(), D, casters);
                if (hit >= 0 && RayHitState.NearestDist2 < d2) {
                    truth = true;
                    break;
                }
            }
            const bool shadowed = (r.f[2] & 1) != 0;
            t.truth += truth;
            t.shadowed += shadowed;
            t.missed += truth && !shadowed;
            t.extra += shadowed && !truth;
        }
    return t;
}

TEST_P(ConservativeShadows, EveryCasterInViewCastsItsShadow) {
    const int zoomfaktor = std::get<0>(GetParam());
    const bool area = std::get<1>(GetParam());
    // Where the eye rays of the chosen pixels meet the floor, in a frame without the caster.
    LoadCase(ShadowScene(area, nullptr, 0, 0, 0));
    int floor = Floor();
    ASSERT_GE(floor, 0);
    Render(0, 4);
    double at[3][3];
    for (int p = 0; p < 3; ++p) {
        const int px = int(W / 2 + Places[p].fx * W / 2), py = int(H / 2 - Places[p].fy * H / 2);
        rendertest::TracePixelOver(px, py, {floor});
        ASSERT_EQ(RayHitState.HitObject, floor) << "zoomfaktor " << zoomfaktor << ", the eye sees the floor there";
        // Back along the eye ray to the caster's height (eye rays run as origin - s D in x and
        // z, origin + s D in y); the scene's y is the negated ray frame's.
        const float* d = RayHitState.RayDir;
        const double s = CasterHeight / std::fabs(d[1]);
        at[p][0] = ObjHitX[floor] + s * d[0];
        at[p][1] = -(ObjHitY[floor] - s * d[1]);
        at[p][2] = ObjHitZ[floor] + s * d[2];
        ASSERT_NEAR(at[p][1], CasterHeight, 1e-3) << "the camera looks down at the floor";
    }
    Unload();

    for (const Kind& k : Kinds)
        for (int p = 0; p < 3; ++p) {
            const std::string what = std::string(k.name) + " " + Places[p].name + ", zoomfaktor " +
                                     std::to_string(zoomfaktor) + (area ? ", area light" : ", point light");
            LoadCase(ShadowScene(area, &k, at[p][0], at[p][1], at[p][2]));
            floor = Floor();
            ASSERT_GE(floor, 0) << what;
            ASSERT_GE(ObjCount, 2) << what;
            Render(0, 1);
            ASSERT_EQ(AreaSampleCount[0] > 1, area) << what;
            const Tally t = CompareWithTrace(floor);
            // The shadow lies in view, and the frame shadows what the trace finds shadowed. A
            // sample may fall on the edge of a shadow, where the shadow test and the trace round
            // differently.
            EXPECT_GT(t.lit, W * H / 2) << what;
            EXPECT_GE(t.truth, 20) << what;
            EXPECT_LE(t.missed, t.truth / 50 + 1) << what << ": the frame dropped the shadow of " << t.missed
                                                  << " of " << t.truth << " samples";
            EXPECT_LE(t.extra, t.truth / 50 + 1) << what << ": " << t.extra << " of " << t.shadowed
                                                 << " shadowed samples are lit in the trace";
            Unload();
        }
}

// The widest view the settings accept, the launcher's, a narrower one and the narrowest.
INSTANTIATE_TEST_SUITE_P(Zooms, ConservativeShadows,
                         ::testing::Combine(::testing::Values(50, 100, 150, 400), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& i) {
                             return "zoomfaktor" + std::to_string(std::get<0>(i.param)) +
                                    (std::get<1>(i.param) ? "_area_light" : "_point_light");
                         });

}  // namespace

namespace {

struct Rng {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) * (1.0f / 16777216.0f);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// Points spread evenly over the unit sphere.
std::vector<std::array<float, 3>> SpherePoints(int n) {
    std::vector<std::array<float, 3>> p;
    for (int i = 0; i < n; ++i) {
        const float z = 1.0f - 2.0f * (float(i) + 0.5f) / float(n), r = std::sqrt(1.0f - z * z);
        const float a = 2.39996323f * float(i);
        p.push_back({r * std::cos(a), r * std::sin(a), z});
    }
    return p;
}

// The view (camera orientation and zoom) the light tests see; light 1 is the probe.
void SetView(float pitch, float heading, float bank, float zoom) {
    rendertest::Clean();
    SetCameraPos(0, 0, 0, pitch, heading, bank);
    SetupViewPyramid(zoom);
    RotateViewTables(EyePitch, EyeHeading, EyeBank);
    LightCount = 2;
}

void PlaceLight(int l, float x, float y, float z, float R) {
    LightPosX[l] = x; LightPosY[l] = y; LightPosZ[l] = z;
    LightRangeG[l] = R;
    LightRangeG2[l] = R * R;
}

struct ViewCase {
    float pitch, heading, bank;
};
// Straight ahead, and views turned so that the side planes meet the axes obliquely.
const ViewCase Views[] = {{0, 0, 0}, {35, 45, 0}, {-20, 130, 30}, {55, 250, -15}, {-40, 300, 60}};

// A range sphere dropped as outside one side plane of the view has no point in the view: its
// surface sampled, each point tested as a point light with the plain side-plane test.
TEST(LightRangeInView, DroppedOnlyWhenNoPointOfTheRangeIsInView) {
    const auto dirs = SpherePoints(400);
    for (float zoom : {0.5f, 1.0f, 1.5f, 4.0f})
        for (const ViewCase& v : Views) {
            SetView(v.pitch, v.heading, v.bank, zoom);
            Rng rng{uint32_t(1000 * zoom + v.heading)};
            int dropped = 0, straddling = 0, wrong = 0;
            for (int k = 0; k < 3000; ++k) {
                const float c[3] = {RayOrigin[0] + rng.Range(-40, 40), RayOrigin[1] + rng.Range(-40, 40),
                                    RayOrigin[2] + rng.Range(-40, 40)};
                const float R = rng.Range(1, 15);
                PlaceLight(0, c[0], c[1], c[2], R);
                const int kept = CheckLightSphereInPyramid(0);
                int inView = 0;
                for (const auto& d : dirs) {
                    PlaceLight(1, c[0] + R * d[0], c[1] + R * d[1], c[2] + R * d[2], 1);
                    inView += CheckLightInPyramid(1);
                }
                dropped += kept == 0;
                straddling += inView > 0 && inView < int(dirs.size());
                if (kept == 0 && inView > 0 && wrong++ == 0)
                    ADD_FAILURE() << "zoom " << zoom << ", view " << v.pitch << " " << v.heading << " " << v.bank
                                  << ": the range of radius " << R << " at " << c[0] << " " << c[1] << " " << c[2]
                                  << " is dropped, though " << inView << " of its points lie in view";
            }
            EXPECT_EQ(wrong, 0) << zoom << " " << v.heading;
            EXPECT_GT(dropped, 300) << zoom << " " << v.heading;
            EXPECT_GT(straddling, 100) << zoom << " " << v.heading;
        }
}

// A range sphere taken as hidden behind a wall has every point hidden by it: its surface
// sampled, each point tested as a point object with the wall's occlusion test.
TEST(LightRangeBehindWall, HiddenOnlyWhenTheWallHidesEveryPointOfTheRange) {
    const auto dirs = SpherePoints(400);
    for (const ViewCase& v : Views) {
        SetView(v.pitch * 0.3f, v.heading * 0.2f - 30, v.bank, 1.0f);
        // A wall of 16 x 16 metres 10 metres ahead, facing the eye; a point object as the probe.
        const int wall = rendertest::Plane(4, RayOrigin[2] + 10, RayOrigin[0] - 8, RayOrigin[0] + 8,
                                           RayOrigin[1] - 8, RayOrigin[1] + 8, -1.0f);
        ObjNoRecvShadow[wall] = 1;
        const int probe = rendertest::Sphere(0, 0, 0, 0.001f);
        rendertest::AllInGlobalList();
        SetupBspViewPyramidPositions();
        Rng rng{uint32_t(7 + v.heading)};
        int hidden = 0, partly = 0, wrong = 0;
        for (int k = 0; k < 3000; ++k) {
            const float R = rng.Range(0.5f, 6);
            const float c[3] = {RayOrigin[0] + rng.Range(-10, 10), RayOrigin[1] + rng.Range(-10, 10),
                                RayOrigin[2] + 10 + R + rng.Range(0.01f, 30)};
            PlaceLight(0, c[0], c[1], c[2], R);
            const int seen = CheckLightHidden(0, &wall, 1);
            int shown = 0;
            for (const auto& d : dirs) {
                // The object's box keeps y in the opposite sense of the light's.
                const float x = c[0] + R * d[0], y = -(c[1] + R * d[1]), z = c[2] + R * d[2];
                float* b = ObjNormBox[probe];
                b[0] = b[1] = x; b[2] = b[3] = y; b[4] = b[5] = z;
                shown += CheckPlaneOcclusion(wall, probe);
            }
            hidden += seen == 0;
            partly += shown > 0 && shown < int(dirs.size());
            if (seen == 0 && shown > 0 && wrong++ == 0)
                ADD_FAILURE() << "view " << v.pitch << " " << v.heading << " " << v.bank << ": the range of radius "
                              << R << " at " << c[0] << " " << c[1] << " " << c[2] << " is taken as hidden, though "
                              << shown << " of its points lie outside the wall's shadow";
        }
        EXPECT_EQ(wrong, 0) << v.heading;
        EXPECT_GT(hidden, 300) << v.heading;
        EXPECT_GT(partly, 100) << v.heading;
    }
}

}  // namespace
