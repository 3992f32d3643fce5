// Object motion, polygon vertices, mesh rotation and the demo scenes along their paths.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MeshRotation.h"
#include "render_test_util.h"
#include "scene_test_util.h"

using namespace rendertest;

namespace {

class Motion : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override {
        for (int i = 0; i < MaxObjects; ++i) ObjFrameX[i] = ObjFrameY[i] = ObjFrameZ[i] = nullptr;
        Clean();
    }
    // A path for object p: x, y, z = base + k * frame.
    void Path(int p, float bx, float by, float bz, float kx, float ky, float kz) {
        px_.assign(MaxFrames, 0); py_.assign(MaxFrames, 0); pz_.assign(MaxFrames, 0);
        for (int f = 0; f < MaxFrames; ++f) {
            px_[f] = bx + kx * f; py_[f] = by + ky * f; pz_[f] = bz + kz * f;
        }
        ObjFrameX[p] = px_.data(); ObjFrameY[p] = py_.data(); ObjFrameZ[p] = pz_.data();
        ObjStartPosX[p] = bx; ObjStartPosY[p] = by; ObjStartPosZ[p] = bz;
    }
    std::vector<float> px_, py_, pz_;
};

}  // namespace

TEST_F(Motion, ChildrenFollowTheParentPathInTheirOwnSenseOfY) {
    struct Case { std::string name; int type; float wantDy; };
    // The parent path rises by 2 in y per frame; at frame 3 the parent is 6 up.
    const std::vector<Case> cases = {
        {"sphere", 1, 6}, {"plane y", 2, -6}, {"cylinder y", 6, -6}, {"cylinder z", 5, 6},
    };
    for (const Case& c : cases) {
        Clean();
        const int parent = NewObject(0);
        Path(parent, 10, 20, 30, 1, 2, 0);
        const int i = c.type == 2 ? Plane(2, 5, -1, 1, -1, 1, 1) : Sphere(100, 5, 0, 1, c.type);
        ObjParent[i] = parent + 1;
        ObjStartPosX[i] = ObjPosX[i]; ObjStartPosY[i] = ObjPosY[i]; ObjStartPosZ[i] = ObjPosZ[i];
        const float x0 = ObjPosX[i], y0 = ObjPosY[i], bx0 = ObjBoxMinX[i];
        ObjMovedPending[i] = 0;
        MovePrimitives(3, 0, 0, 3.0f);
        EXPECT_FLOAT_EQ(ObjPosX[i], x0 + 3) << c.name;
        EXPECT_FLOAT_EQ(ObjPosY[i], y0 + c.wantDy) << c.name;
        EXPECT_FLOAT_EQ(ObjBoxMinX[i], bx0 + 3) << c.name;
        EXPECT_EQ(ObjMoved[i], 1) << c.name;
        // A frame time between frames interpolates when the setting asks for it.
        EngineSettings.interpolbetweenkeys = 1;
        MovePrimitives(3, 0, 0, 3.5f);
        EXPECT_FLOAT_EQ(ObjPosX[i], x0 + 3.5f) << c.name;
        EngineSettings.interpolbetweenkeys = 0;
        MovePrimitives(3, 0, 0, 3.5f);
        EXPECT_FLOAT_EQ(ObjPosX[i], x0 + 3) << c.name;
        // Unmoved and parentless objects only mirror their pending flag.
        const int still = Sphere(0, 0, 0, 1);
        ObjMovedPending[still] = 0;
        MovePrimitives(3, 0, 0, 3.0f);
        EXPECT_EQ(ObjMoved[still], 0);
        EXPECT_EQ(ObjMoved[i], 0) << c.name << ": same frame again";
    }
}

TEST_F(Motion, LightsTheirFlareSpheresAndTheRange) {
    const int parent = NewObject(0);
    Path(parent, 0, 0, 0, 1, 1, 1);
    LightCount = 2;
    LightParent[0] = parent + 1;
    LightStartPosX[0] = 5; LightStartPosY[0] = 6; LightStartPosZ[0] = 7;
    LightParent[1] = -1;
    LightFlareObj[0] = -1;
    const int flare = Sphere(0, 0, 0, 1);
    LightFlareObj[1] = flare;
    LightFlareIntensity[1] = 0.5f;
    LightFlareDissolve[1] = 0.25f;
    for (int f = 0; f < MaxFrames; ++f) {
        LightPathX[1][f] = 100; LightPathY[1][f] = 50; LightPathZ[1][f] = -20;
        LightRangeFrame[0][f] = 300; LightRangeFrame[1][f] = 40;
    }
    MovePrimitives(4, 0, 0.25f, 4.0f);
    // The parent's path y grew by 4: the light's y falls by 4, x and z grow.
    EXPECT_FLOAT_EQ(LightPosX[0], 9);
    EXPECT_FLOAT_EQ(LightPosY[0], 2);
    EXPECT_FLOAT_EQ(LightPosZ[0], 11);
    EXPECT_FLOAT_EQ(LightRange[0], 300);
    EXPECT_FLOAT_EQ(LightRangeG[0], 225);
    EXPECT_FLOAT_EQ(LightRangeG2[0], 225 * 225);
    EXPECT_EQ(LightMoved[0], 1);
    EXPECT_FLOAT_EQ(ObjPosX[flare], 100);
    EXPECT_FLOAT_EQ(ObjPosY[flare], -50);
    EXPECT_FLOAT_EQ(ObjRadius[flare], 20);
    EXPECT_FLOAT_EQ(ObjRadius64[flare], 64.0f / 20);
    EXPECT_FLOAT_EQ(ObjBoxMinY[flare], -70);
    EXPECT_FLOAT_EQ(ObjGlow[flare], 0.25f);
    MovePrimitives(4, 0, 0.25f, 4.0f);
    EXPECT_EQ(LightMoved[1], 0);
    // A flickering light's range grows by up to ten percent.
    LightFlicker[1] = 1;
    MovePrimitives(4, 0, 0, 4.0f);
    EXPECT_GE(LightRange[1], 40);
    EXPECT_LT(LightRange[1], 44);
}

TEST_F(Motion, CameraZoomAndFrameWrap) {
    for (int f = 0; f < MaxFrames; ++f) {
        CamFrameX[f] = float(f); CamFrameZoom[f] = f == 9999 ? 0.0f : 2.0f;
    }
    CamFrameX[0] = 0;
    LastZoom = -1;
    MovePrimitives(5, 1, 0, 5.0f);
    EXPECT_FLOAT_EQ(EyeX, 5);
    EXPECT_FLOAT_EQ(LastZoom, 2.0f);
    EXPECT_FLOAT_EQ(ViewPyramid[2][0], 0.5f) << "zoom 2 halves the corners";
    ViewPyramid[2][0] = 7;
    MovePrimitives(6, 1, 0, 6.0f);
    EXPECT_FLOAT_EQ(ViewPyramid[2][0], 7) << "an unchanged zoom keeps the pyramid";
    // Frame 9999 interpolates toward frame 0; a zoom of 0 counts as 1.
    EngineSettings.interpolbetweenkeys = 1;
    MovePrimitives(9999, 1, 0, 9999.5f);
    EXPECT_FLOAT_EQ(EyeX, 9999 * 0.5f);
    EXPECT_FLOAT_EQ(LastZoom, 1.0f);
    // In editor mode the eye stays where mouse-look put it.
    EngineSettings.editor = 1;
    SetCameraPos(1, 2, 3, 4, 5, 6);
    MovePrimitives(5, 1, 0, 5.0f);
    EXPECT_FLOAT_EQ(EyeX, 1);
    EXPECT_FLOAT_EQ(EyeBank, 6);
}

TEST_F(Motion, SetPrimitiveVerticesAndRandom) {
    const int i = NewObject(15);
    ObjVertX[i][0] = 1e9f;
    SetPrimitiveVertices(i, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 3, 0, 3);
    EXPECT_EQ(ObjMoved[i], 1);
    EXPECT_FLOAT_EQ(ObjPosX[i], 1);
    EXPECT_FLOAT_EQ(ObjPosY[i], 1);
    EXPECT_FLOAT_EQ(ObjBoxMaxX[i], 3.01f) << "the corners with the margin of a face";
    // e1 x e2 = +z: the face normal keeps it, the shading normal points the other way; y negated.
    EXPECT_FLOAT_EQ(ObjFaceNormZ[i], 1);
    EXPECT_FLOAT_EQ(ObjNormZ[i], -1);
    EXPECT_FLOAT_EQ(ObjRadiusSq[i], 5);
    EXPECT_FLOAT_EQ(ObjProj[i][5], 1.0f) << "the xy plane";
    EXPECT_FLOAT_EQ(ObjProj[i][4], 1.0f / -9.0f);
    SetPrimitiveVertices(i, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 3, 0, 3);
    EXPECT_EQ(ObjMoved[i], 0) << "same corners";
    // Moved toward a new box centre: the first step starts from the corner average (1, 1),
    // after it the position is the box centre, so a second step lands exactly.
    TranslatePrimitive(i, 11, 1.5f, 0);
    EXPECT_FLOAT_EQ(ObjPosX[i], 11.5f);
    TranslatePrimitive(i, 11, 1.5f, 0);
    EXPECT_FLOAT_EQ(ObjBoxMinX[i], 9.5f);
    EXPECT_FLOAT_EQ(ObjPosX[i], 11);
    EXPECT_FLOAT_EQ(ObjPosY[i], 1.5f);

    RandomSeed = 1;
    EXPECT_EQ(GetRandom(), int32_t(22695478u) >> 16);
    EXPECT_EQ(RandomSeed, 22695478);
    RandomSeed = -1;
    GetRandom();
    EXPECT_EQ(RandomSeed, int32_t(uint32_t(-1) * 22695477u + 1u));
}

TEST_F(Motion, RotateVerticesTurnsWithAMirroredY) {
    struct Case { float a, b, c; float in[3], out[3]; };
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3}, {1, -2, 3}},
        {90, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {90, 0, 0, {0, 0, 1}, {0, -1, 0}},
        {0, 90, 0, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        MeshVertX[0] = c.in[0]; MeshVertY[0] = c.in[1]; MeshVertZ[0] = c.in[2];
        RotateVertices(c.a, c.b, c.c, 0, 1);
        EXPECT_NEAR(MeshRotVertX[0], c.out[0], 1e-6) << c.a << " " << c.b;
        EXPECT_NEAR(MeshRotVertY[0], c.out[1], 1e-6) << c.a << " " << c.b;
        EXPECT_NEAR(MeshRotVertZ[0], c.out[2], 1e-6) << c.a << " " << c.b;
    }
    MeshRotVertX[0] = 42;
    RotateVertices(10, 0, 0, 0, 0);
    EXPECT_EQ(MeshRotVertX[0], 42) << "first = end does nothing";
}

TEST_F(Motion, MeshFacesGetTheirCorners) {
    // One mesh: a triangle and a quad over five vertices, turning 10 degrees per frame about x.
    MeshCount = 1;
    MeshFirstVert[0] = 0; MeshLastVert[0] = 5;
    const float v[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 5; ++k) { MeshVertX[k] = v[k][0]; MeshVertY[k] = v[k][1]; MeshVertZ[k] = v[k][2]; }
    const int tri = NewObject(15), quad = NewObject(17);
    MeshFirstObj[0] = tri; MeshLastObj[0] = quad + 1;
    MeshFace[0][0] = {{0, 1, 2, 2}};
    MeshFace[0][1] = {{0, 1, 4, 3}};
    MeshRotRateX[0] = 10;
    MeshPivotObj[0] = -1;
    MeshPosX[0] = 100; MeshPosY[0] = 200; MeshPosZ[0] = 300;
    AnimatePolygonObjects(2.5f);
    // 25 degrees about the first axis: (0, 1, 0) goes to (0, -cos 25, -sin 25)... with the mirror of y.
    RotateVertices(25, 0, 0, 2, 3);
    EXPECT_FLOAT_EQ(ObjVertX[tri][2], 100 + MeshRotVertX[2]);
    EXPECT_FLOAT_EQ(ObjVertY[tri][2], 200 + MeshRotVertY[2]);
    EXPECT_NEAR(MeshRotVertY[2], -std::cos(25 * 3.14159265f / 180), 1e-6);
    EXPECT_FLOAT_EQ(ObjVertZ[tri][3], ObjVertZ[tri][2]) << "a triangle repeats its third corner";
    EXPECT_FLOAT_EQ(ObjVertX[quad][2], 101) << "vertex 4 keeps its x";
    EXPECT_EQ(ObjMoved[quad], 1);
    // The pivot object moves the mesh.
    const int pivot = Sphere(-50, 0, 0, 1);
    MeshPivotObj[0] = pivot;
    AnimatePolygonObjects(2.5f);
    EXPECT_FLOAT_EQ(ObjVertX[quad][0], -50);
}

// The demo scenes: the eye, objects, lights and faces along their paths at chosen frames.
namespace {
void LoadDemo(const std::string& scene) {
    namespace fs = std::filesystem;
    fs::current_path(fs::path(LF_SOURCE_DIR) / "demo");
    scenetest::Load(scene);
}
}  // namespace

TEST_F(Motion, DemoScenesMoveAlongTheirKeys) {
    struct Key { int frame; float x, y, z, heading, pitch; };
    struct Case { std::string scene; std::vector<Key> camera; };
    // Camera keys as the scene files give them (x, y, z, heading, pitch). The loader keeps the
    // camera with y negated, the heading as 180 - h and the pitch as 180 + p.
    const std::vector<Case> cases = {
        {"scn\\demo\\demo.lws", {{0, 0, 380, 1650, 180, 5}, {120, -800, 430, 900, 150, 9}, {240, -500, 620, -1300, 22, 16}}},
        {"scn\\atrium\\atrium.lws", {{0, 0, 460, 880, 180, 10}, {100, 880, 520, 0, 270, 13}, {200, 0, 430, -880, 360, 9}}},
    };
    const std::filesystem::path old = std::filesystem::current_path();
    for (const Case& c : cases) {
        scenetest::TablesGuard guard;
        LoadDemo(c.scene);
        ASSERT_GT(ObjCount, 0) << c.scene;
        for (const Key& k : c.camera) {
            MovePrimitives(k.frame, 1, 0, float(k.frame));
            EXPECT_NEAR(EyeX, k.x, 0.01f) << c.scene << " frame " << k.frame;
            EXPECT_NEAR(EyeY, -k.y, 0.01f) << c.scene << " frame " << k.frame;
            EXPECT_NEAR(EyeZ, k.z, 0.01f) << c.scene << " frame " << k.frame;
            EXPECT_NEAR(EyeHeading, 180 - k.heading, 0.01f) << c.scene << " frame " << k.frame;
            EXPECT_NEAR(EyePitch, 180 + k.pitch, 0.01f) << c.scene << " frame " << k.frame;
        }
        // Objects with a parent follow its path; lights their own; flare spheres their light.
        int children = 0, movedFar = 0, faces = 0;
        for (int f : {0, 75, 150, 333}) {
            MovePrimitives(f, 1, 0, float(f));
            AnimatePolygonObjects(float(f));
            for (int i = 0; i < ObjCount; ++i) {
                if (ObjParent[i] <= 0 || ObjType[i] != 1) continue;
                const int p = ObjParent[i] - 1;
                ASSERT_NE(ObjFrameX[p], nullptr);
                const float dx = ObjFrameX[p][f] - ObjStartPosX[p], dy = ObjFrameY[p][f] - ObjStartPosY[p];
                EXPECT_FLOAT_EQ(ObjPosX[i], ObjStartPosX[i] + dx) << c.scene << " object " << i << " frame " << f;
                EXPECT_FLOAT_EQ(ObjPosY[i], ObjStartPosY[i] + dy) << c.scene << " object " << i << " frame " << f;
                ++children;
                movedFar += std::fabs(dx) + std::fabs(dy) > 10;
            }
            for (int l = 0; l < LightCount; ++l) {
                if (LightParent[l] <= 0) {
                    EXPECT_FLOAT_EQ(LightPosX[l], LightPathX[l][f]) << c.scene << " light " << l;
                    EXPECT_FLOAT_EQ(LightPosZ[l], LightPathZ[l][f]) << c.scene << " light " << l;
                }
                const int k = LightFlareObj[l];
                if (k >= 0) {
                    EXPECT_FLOAT_EQ(ObjPosY[k], -LightPosY[l]) << c.scene << " flare of light " << l;
                }
            }
            // Every face corner lies as far from the mesh pivot as its vertex from the mesh origin.
            for (int m = 0; m < MeshCount; ++m) {
                const int pv = MeshPivotObj[m];
                const float cx = pv != -1 ? ObjPosX[pv] : MeshPosX[m], cy = pv != -1 ? ObjPosY[pv] : MeshPosY[m];
                const float cz = pv != -1 ? ObjPosZ[pv] : MeshPosZ[m];
                for (int j = MeshFirstObj[m]; j < MeshLastObj[m]; ++j) {
                    const MeshFaceRec& fr = MeshFace[m][j - MeshFirstObj[m]];
                    for (int k = 0; k < 4; ++k) {
                        const int q = fr.v[k];
                        const float ex = ObjVertX[j][k] - cx, ey = ObjVertY[j][k] - cy, ez = ObjVertZ[j][k] - cz;
                        const float want = std::sqrt(MeshVertX[q] * MeshVertX[q] + MeshVertY[q] * MeshVertY[q] +
                                                     MeshVertZ[q] * MeshVertZ[q]);
                        EXPECT_NEAR(std::sqrt(ex * ex + ey * ey + ez * ez), want, 1e-3f * (1 + want))
                            << c.scene << " face " << j;
                    }
                    ++faces;
                    EXPECT_EQ(ObjType[j] == 15 || ObjType[j] == 17, true);
                }
            }
        }
        EXPECT_GT(children, 0) << c.scene;
        EXPECT_GT(movedFar, 0) << c.scene;
        EXPECT_GT(faces, 0) << c.scene;
    }
    std::filesystem::current_path(old);
}
