// Volumetric light through the engine's frame on the shipped demo scene: its light ball raises
// the records its eye rays cut, an object inside it lowers them, and no band of light stops
// short of the ball's outline or reaches beyond the render height.
#include "lights_test_util.h"
#include "scene_test_util.h"

#include <cmath>
#include <cstring>

#include "render/RayVolumCalc.h"
#include "render/rayglowdepth.h"
#include "render/raypreselect.h"

namespace {

using namespace lighttest;

class VolumeDemo : public DemoScene {
protected:
    void Replay() { ReplayVolumetric(w_, h_); }
    std::vector<LightRecord> Grid() const { return std::vector<LightRecord>(LightGrid, LightGrid + w_ * h_); }
};

// A bumped mirror (a wall of the scene) reflects a glow flare: the mirrored pass bends each
// sample's reflection by the bump at that sample's own mirror point, whatever hit point an
// earlier trace of the mirror left behind.
TEST_F(VolumeDemo, ABumpedMirrorBendsEachReflectionAtItsOwnPoint) {
    scenetest::SceneText t;
    t.Object("vorne", {0, 0, 300, 0, 0, 0, 1000, 1000, 0}, {"ObjDissolve 0.8"});
    t.Object("Sphere", {0, 0, -600, 0, 0, 0, 500, 500, 500});   // what the mirror shows
    t.PointLight("0 0 150", 500, {"LensFlare 1", "FlareIntensity 0.1"});
    LoadSceneText(t.End().str(), [] {
        EngineSettings.volumetric = 1;
        EngineSettings.volumirror = 1;
        EngineSettings.reflection = 1;
    });
    int mirror = -1;
    for (int o = 0; o < ObjCount; ++o)
        if (ObjType[o] == 4 && ObjMirror[o] != 0) mirror = o;
    ASSERT_GE(mirror, 0);
    ASSERT_EQ(ObjDissolveDist[mirror], 0);   // a mirror, not see-through
    ObjMatBmn[mirror] = 4;                   // a bump that follows the hit point
    ObjMatBup2[mirror] = 2.0f;
    Render(0, 4);
    ASSERT_NE(MirrorsVisible, 0);
    // The mirrored pass once more, on a cleared grid, with what some other trace left as the
    // mirror's hit point.
    auto mirrored = [&](float hx, float hy, float hz) {
        for (int i = 0; i < w_ * h_; ++i) LightGrid[i] = LightRecord{0, 0, 0, 0};
        std::memset(LightLineFlags, 0, sizeof LightLineFlags);
        ObjHitX[mirror] = hx; ObjHitY[mirror] = hy; ObjHitZ[mirror] = hz;
        SetFpuRounding();
        VolSetupSteamTables(0.0f);
        VolSetupLightParams(InvVolNodes);
        VolSetupObjParams();
        VolSetupObjDist();
        VolCalcMirrorLights(w_, h_);
        RestoreFpuControl();
        return Grid();
    };
    const std::vector<LightRecord> a = mirrored(0, 0, 300), b = mirrored(-250, 180, 300);
    int lit = 0, same = 0;
    for (int i = 0; i < w_ * h_; ++i) {
        lit += a[size_t(i)].r > 0;
        same += a[size_t(i)].r == b[size_t(i)].r && a[size_t(i)].g == b[size_t(i)].g && a[size_t(i)].b == b[size_t(i)].b;
    }
    EXPECT_GT(lit, 20) << "the flare is seen in the mirror";
    EXPECT_EQ(same, w_ * h_) << "the mirrored light depends on a hit point left by another trace";
    // The bump does bend the mirrored rays: without it the glow falls elsewhere.
    ObjMatBmn[mirror] = 0;
    const std::vector<LightRecord> flat = mirrored(0, 0, 300);
    int moved = 0;
    for (int i = 0; i < w_ * h_; ++i) moved += flat[size_t(i)].r != a[size_t(i)].r;
    EXPECT_GT(moved, 10);
}

TEST_F(VolumeDemo, LightBallRaisesItsRecordsAndAnObjectInsideShadowsIt) {
    LoadDemo([] {
        EngineSettings.volumetric = 1;
        EngineSettings.volumirror = 1;
        EngineSettings.volnodes = 20;
    });
    Render(250, 4);
    EXPECT_EQ(VolKernelDrew, 1) << "the frame's direct pass marched the light ball";
    // The demo's light ball: the flare sphere of the one light with a volumetric flare.
    int ball = -1, light = -1;
    for (int l = 0; l < LightCount; ++l)
        if (LightFlareObj[l] >= 0 && LightFlareFade[l] != 0) ball = LightFlareObj[l], light = l;
    ASSERT_GE(ball, 0);
    Replay();
    ASSERT_EQ(ObjVolCase[ball], 5);
    const std::vector<LightRecord> shipped = Grid();
    const float C[3] = {ObjPosX[ball], -ObjPosY[ball], ObjPosZ[ball]};
    // A sphere put at P (in the ray sense of y) with radius r, its box to match.
    auto place = [](int o, const float* P, float r) {
        ObjPosX[o] = P[0]; ObjPosY[o] = -P[1]; ObjPosZ[o] = P[2];
        ObjRadius[o] = r; ObjRadiusSq[o] = r * r;
        ObjBoxMinX[o] = P[0] - r; ObjBoxMaxX[o] = P[0] + r;
        ObjBoxMinY[o] = -P[1] - r; ObjBoxMaxY[o] = -P[1] + r;
        ObjBoxMinZ[o] = P[2] - r; ObjBoxMaxZ[o] = P[2] + r;
    };
    // The scene keeps two spheres inside the ball; moved far away, the ball is unshadowed.
    std::vector<int> inside;
    for (int g = 0; g < GlobalObjCount; ++g) {
        const int o = GlobalObjList[g];
        if (o == ball || ObjType[o] != 1 || ObjEnabled[o] == 0) continue;
        const float dx = ObjPosX[o] - C[0], dy = -ObjPosY[o] - C[1], dz = ObjPosZ[o] - C[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) + ObjRadius[o] < ObjRadius[ball]) inside.push_back(o);
    }
    ASSERT_EQ(inside.size(), 2u) << "the demo's two spheres inside the light ball";
    for (size_t i = 0; i < inside.size(); ++i) {
        const float far[3] = {C[0] + 1.0e5f + 1000.0f * float(i), C[1], C[2]};
        place(inside[i], far, ObjRadius[inside[i]]);
    }
    Replay();
    const std::vector<LightRecord> open = Grid();
    // The shipped spheres only take light away, and visibly so.
    int shadowed = 0;
    for (int i = 0; i < w_ * h_; ++i) {
        EXPECT_LE(shipped[size_t(i)].r, open[size_t(i)].r) << i;
        EXPECT_LE(shipped[size_t(i)].g, open[size_t(i)].g) << i;
        EXPECT_LE(shipped[size_t(i)].b, open[size_t(i)].b) << i;
        shadowed += shipped[size_t(i)].g < open[size_t(i)].g;
    }
    EXPECT_GT(shadowed, 3);
    int cut = 0;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const LightRecord& r = open[size_t(y) * w_ + x];
            const bool raised = r.r > 0 || r.g > 0 || r.b > 0;
            if (x % 4 || y % 4) {
                EXPECT_FALSE(raised) << "between the grid samples " << x << "," << y;
                continue;
            }
            if (raised) EXPECT_EQ(LightLineFlags[y], 1) << y;
            // The ball's chord along this sample's eye ray, found from the ray's closest approach.
            const float* d = ViewDirTable + size_t((x >> 2) + (w_ >> 2) * (y >> 2)) * 4;
            const float u[3] = {-d[0], d[1], -d[2]};
            const float q[3] = {C[0] - RayOrigin[0], C[1] - RayOrigin[1], C[2] - RayOrigin[2]};
            const float along = q[0] * u[0] + q[1] * u[1] + q[2] * u[2];
            const float off2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - along * along;
            const float half2 = ObjRadiusSq[ball] - off2;
            if (half2 <= 0) {
                EXPECT_FALSE(raised) << "beside the ball " << x << "," << y;
                continue;
            }
            const float entry = along - std::sqrt(half2);
            const float g = 4.0f * half2 * ObjVolDensity[ball];
            if (entry > 0 && entry * entry < HitDistGrid[(size_t(y) * w_ + x) * 2] && g > 0.01f) {
                EXPECT_TRUE(raised) << "a chord in front of the surface gave no light " << x << "," << y;
                ++cut;
            }
        }
    EXPECT_GT(cut, 20);
    for (int y = h_; y < MaxLightLines; ++y) ASSERT_EQ(LightLineFlags[y], 0) << y;

    // A sphere moved into the ball, beside its centre across the view: its shadow lowers the
    // light of the rays through the cone behind it and raises none.
    const int occ = inside[0];
    const float P[3] = {C[0] + 0.4f * ObjRadius[ball], C[1], C[2]};
    place(occ, P, 0.25f * ObjRadius[ball]);
    ObjSeeThroughShadow[occ] = 0;
    ObjBoolKind[occ] = 0;
    Replay();
    int entries = 0;
    for (int k = 0; k < SteamOctants; ++k) entries += SteamCounts[light][k];
    EXPECT_EQ(entries, 4) << "the sphere straddles the light's y and z planes, on its larger-x side";
    int lower = 0;
    for (int i = 0; i < w_ * h_; ++i) {
        EXPECT_LE(LightGrid[i].r, open[size_t(i)].r) << i;
        EXPECT_LE(LightGrid[i].g, open[size_t(i)].g) << i;
        EXPECT_LE(LightGrid[i].b, open[size_t(i)].b) << i;
        lower += LightGrid[i].g < open[size_t(i)].g;
    }
    EXPECT_GT(lower, 3);
}

}  // namespace

namespace {

// volnodes 0 counts as one node, as the scene loader reads it for standalone spheres.
TEST_F(VolumeDemo, NoNodesCountAsOne) {
    LoadDemo([] {
        EngineSettings.volumetric = 1;
        EngineSettings.volnodes = 0;
    });
    Render(0, 4);
    int ball = -1, light = -1;
    for (int l = 0; l < LightCount; ++l)
        if (LightFlareObj[l] >= 0 && LightFlareFade[l] != 0) ball = LightFlareObj[l], light = l;
    ASSERT_GE(ball, 0);
    EXPECT_EQ(ObjVolStepRate[ball], LightFlareRingSize[light]);
}

}  // namespace
