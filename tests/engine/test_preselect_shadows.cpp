// The shadow lists are conservative: a caster that truly stands between a point the eye sees and
// the light is kept, for every caster kind, wherever it stands in the frame, at every zoom the
// settings accept. Scenes in metres go through the scene loader and the frame pipeline; the
// oracle traces every first-pass sample's floor point to the light over every object with the
// renderer's own trace, past every preselection list.
//
// Then the light's own tests, each against points of the light's range sphere: the range is
// dropped as outside a side plane of the view only when no point of it lies in the view, and as
// hidden behind a wall only when the wall hides every point of it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lights_test_util.h"
#include "render/checkviewplane.h"
#include "render/raypreselect_lights.h"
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

// The camera four metres over a floor of 40 x 40 metres, looking straight down; one point
// light; the caster at (x, y, z) when kind is set.
std::string ShadowScene(const Kind* kind, double x, double y, double z) {
    scenetest::SceneText t;
    t.Line("LWSC").Line("1").Line().Line("FirstFrame 1").Line("LastFrame 10").Line("FrameStep 1").Line();
    t.Object("unten", {0, 0, 0, 0, 0, 0, 40, 0, 40});
    if (kind != nullptr)
        t.Object(kind->object, {x, y, z, kind->heading, 0, 0, kind->sx, kind->sy, kind->sz});
    t.PointLight(LightAt, 40);
    t.Camera({{"0 4 0 0 90 0", 0}});
    return t.End().str();
}

int Floor() {
    int best = -1;
    for (int i = 0; i < ObjCount; ++i)
        if (ObjType[i] == 2 && (best < 0 || ObjRadius[i] > ObjRadius[best])) best = i;
    return best;
}

class ConservativeShadows : public lighttest::DemoScene, public ::testing::WithParamInterface<int> {
protected:
    void LoadCase(const std::string& lws) {
        const int zoomfaktor = GetParam();
        LoadSceneText(lws, [zoomfaktor] {
            EngineSettings.zoomfaktor = zoomfaktor;
            EngineSettings.alias = 0;
            EngineSettings.volumetric = 0;
            EngineSettings.depthoffield = 0;
            EngineSettings.reflection = 0;
            EngineSettings.shadows = 1;
            EngineSettings.ambient = 10;
            if (getenv("NOSHA")) EngineSettings.checkpyramidsha = 0;
        });
    }
};

// Counts over the floor pixels that light 0 reaches, in a frame of first-pass samples only.
struct Tally {
    int lit = 0;        // the light was tested there
    int truth = 0;      // the trace finds an object between the point and the light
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
    const float L[3] = {LightPosX[0], LightPosY[0], LightPosZ[0]};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RayRecord& r = recs[size_t(y) * W + x];
            if (r.f[0] != floor || (r.f[14] & 1) == 0) continue;
            ++t.lit;
            rendertest::TracePixelOver(x, y, {floor});
            if (RayHitState.HitObject != floor) continue;
            const float P[3] = {ObjHitX[floor], ObjHitY[floor], ObjHitZ[floor]};
            // From the light to the point: the reflected-ray trace meets surfaces from their
            // front, and a caster shadows with the side that faces the light. Its rays run as
            // origin - s D in x and z and as origin + s D in y.
            const float T[3] = {P[0] - L[0], P[1] - L[1], P[2] - L[2]};
            const float d2 = T[0] * T[0] + T[1] * T[1] + T[2] * T[2];
            const float D[3] = {-T[0], T[1], -T[2]};
            const int hit = rendertest::TraceMirror(ObjCount, L, D, casters);
            const bool truth = hit >= 0 && RayHitState.NearestDist2 < d2;
            const bool shadowed = (r.f[2] & 1) != 0;
            t.truth += truth;
            t.shadowed += shadowed;
            t.missed += truth && !shadowed;
            t.extra += shadowed && !truth;
            if (getenv("DBG") && truth && !shadowed) std::printf("  miss %d,%d hit %d\n", x, y, hit);
        }
    return t;
}

TEST_P(ConservativeShadows, EveryCasterInViewCastsItsShadow) {
    const int zoomfaktor = GetParam();
    // Where the eye rays of the chosen pixels meet the floor, in a frame without the caster.
    LoadCase(ShadowScene(nullptr, 0, 0, 0));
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
                                     std::to_string(zoomfaktor);
            LoadCase(ShadowScene(&k, at[p][0], at[p][1], at[p][2]));
            floor = Floor();
            ASSERT_GE(floor, 0) << what;
            ASSERT_GE(ObjCount, 2) << what;
            Render(0, 1);
            const Tally t = CompareWithTrace(floor);
            if (getenv("DBG")) { const int c = floor == 0 ? 1 : 0; std::printf("box %d %d %d %d cols %d %d lines %d %d quad %x\n", LightObjScreenBox[0][c][0], LightObjScreenBox[0][c][1], LightObjScreenBox[0][c][2], LightObjScreenBox[0][c][3], ObjColumnRange[c][0], ObjColumnRange[c][1], ObjLineRange[c][0], ObjLineRange[c][1], LightQuadFlags[0][c]); }
            std::printf("%s: %d samples lit, %d in the traced shadow, %d shadowed, %d missed, %d extra\n",
                        what.c_str(), t.lit, t.truth, t.shadowed, t.missed, t.extra);
            // The shadow lies in view, and the frame shadows what the trace finds shadowed. A
            // sample may fall on the edge of a shadow, where the shadow test and the trace round
            // differently.
            EXPECT_GT(t.lit, W * H / 2) << what;
            EXPECT_GE(t.truth, 20) << what;
            EXPECT_LE(t.missed, t.truth / 50 + 1) << what << ": the frame dropped the shadow of " << t.missed
                                                  << " of " << t.truth << " samples";
            EXPECT_LE(t.extra, t.truth / 50 + 1) << what;
            Unload();
        }
}

// The widest view the settings accept, the launcher's, a narrower one and the narrowest.
INSTANTIATE_TEST_SUITE_P(Zooms, ConservativeShadows, ::testing::Values(50, 100, 150, 400),
                         [](const ::testing::TestParamInfo<int>& i) { return "zoomfaktor" + std::to_string(i.param); });

}  // namespace
