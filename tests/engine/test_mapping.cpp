// Texture positions per object type, shading normals and reflection vectors, bump and the
// directions of secondary rays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render_test_util.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

using namespace rendertest;

namespace {

class Mapping : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(64, 48, 64, 48);
        BuildMathTables();
        RayHitState.CurRecord = 0;
    }
    void TearDown() override {
        FreeBuffers();
        Clean();
    }
};

const float kQuad[4][3] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};

}  // namespace

TEST_F(Mapping, TexturePositionPerType) {
    struct Case {
        std::string name;
        std::function<int()> build;
        float O[3], D[3];
        float u, v;
    };
    const float F = 65536;
    const std::vector<Case> cases = {
        {"z plane: x and y", [] {
             int i = Plane(4, 6, -4, 4, -4, 4, -1);
             ObjTexOrgU[i] = -1; ObjTexScaleFixX[i] = 2 * 65536; ObjTexScaleFixY[i] = 65536;
             return i;
         }, {0.5f, 0.25f, 0}, {0, 0, -1}, 1.5f * 2 * F, 0.25f * F},
        {"y plane: x and z", [] {
             int i = Plane(2, -5, -4, 4, -4, 4, 1);
             ObjTexOrgV[i] = 1; ObjTexScaleFixX[i] = 65536; ObjTexScaleFixZ[i] = 65536;
             return i;
         }, {0.5f, 0, 3}, {0, -1, 0}, 0.5f * F, 2 * F},
        {"x plane: z then y", [] {
             int i = Plane(3, 4, -4, 4, -4, 4, -1);
             ObjTexScaleFixZ[i] = 65536; ObjTexScaleFixY[i] = 3 * 65536;
             return i;
         }, {0, 1, 2}, {-1, 0, 0}, 2 * F, 3 * F},
        {"cylinder y: from its box minimum", [] {
             int i = Sphere(0, 0, 10, 2, 6);
             ObjBoxMinY[i] = -5; ObjBoxMaxY[i] = 5;
             ObjTexScaleFixX[i] = 65536; ObjTexScaleFixY[i] = 65536;
             return i;
         }, {0, 1, 0}, {0, 0, -1}, 2 * F, 6 * F},
        // Hit 1 to the right of the centre and 1.732 in front of it: 120 degrees around.
        {"sphere: the angle around, the equator", [] { return Sphere(0, 0, 10, 2); }, {1, 0, 0}, {0, 0, -1},
         42.6667f * F, 64 * F},
        {"sphere turned by its angle: the .add value times the animation time", [] {
             int i = Sphere(0, 0, 10, 2);
             ObjMatAdd[i] = 3.14159265f / 4;
             AnimTime = 2;
             return i;
         }, {1, 0, 0}, {0, 0, -1}, 74.6667f * F, 64 * F},
        {"quad first half by its corner coordinates", [] {
             int i = Polygon(17, kQuad);
             const float U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
             for (int k = 0; k < 4; ++k) { ObjTexU[i][k] = U[k]; ObjTexV[i][k] = V[k]; }
             return i;
         }, {0.5f, 0.5f, 0}, {0, 0, -1}, 0.75f * F, 0.25f * F},
        {"quad second half maps with corners 0, 2, 3", [] {
             int i = Polygon(17, kQuad);
             const float U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
             for (int k = 0; k < 4; ++k) { ObjTexU[i][k] = U[k]; ObjTexV[i][k] = V[k]; }
             return i;
         }, {-0.5f, -0.5f, 0}, {0, 0, -1}, 0.25f * F, 0.75f * F},
        {"four-point polygon, mapping 1: x and y", [] {
             int i = Polygon(16, kQuad);
             ObjTexType[i] = 1; ObjTexScaleFixX[i] = 65536; ObjTexScaleFixZ[i] = 65536;
             ObjTexOrgU[i] = -1; ObjTexOrgV[i] = -1;
             return i;
         }, {0.5f, 0.25f, 0}, {0, 0, -1}, 1.5f * F, 1.25f * F},
    };
    for (const Case& c : cases) {
        Clean();
        const int o = c.build();
        ASSERT_EQ(TraceEye(c.O, c.D, {o}), o) << c.name;
        // Sphere positions start from the eye; the eye is the ray origin here.
        SetCameraPos(c.O[0], c.O[1], c.O[2], 0, 0, 0);
        CalcTextureCoords(4, o);
        // The angle comes from a table: a tenth of a texel.
        EXPECT_NEAR(RayRecordGrid[0].f[4], c.u, 0.1f * F) << c.name;
        EXPECT_NEAR(RayRecordGrid[0].f[5], c.v, 0.1f * F) << c.name;
    }
}

TEST_F(Mapping, NormalsAndReflectionVectors) {
    struct Case {
        std::string name;
        std::function<int()> build;
        float O[3], D[3];
        float N[3], R[3];  // R as ReflectDir holds it (y negated)
    };
    const float s = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {"sphere head-on", [] { return Sphere(0, 0, 10, 2); }, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},
        {"inverted sphere from inside", [] {
             int i = Sphere(0, 0, 10, 2);
             ObjFactor[i] = -1;
             return i;
         }, {0, 0, 10}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},
        {"y plane keeps the direction", [] { return Plane(2, -5, -9, 9, -9, 9, 1); }, {0, 0, 0}, {s, -s, 0},
         {0, 1, 0}, {s, -s, 0}},
        {"x plane", [] { return Plane(3, 4, -9, 9, -9, 9, -1); }, {0, 0, 0}, {-s, 0, -s}, {-1, 0, 0}, {s, 0, -s}},
        {"z plane", [] { return Plane(4, 6, -9, 9, -9, 9, -1); }, {0, 0, 0}, {0, s, -s}, {0, 0, -1}, {0, -s, s}},
        {"cylinder y head-on", [] {
             int i = Sphere(0, 0, 10, 2, 6);
             ObjBoxMinY[i] = -5; ObjBoxMaxY[i] = 5;
             return i;
         }, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},
        {"triangle face", [] { return Polygon(17, kQuad); }, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},
        {"procedural bump kind 7 leaves the vectors unbent", [] {
             int i = Sphere(0, 0, 10, 2);
             ObjMatBmn[i] = 7;
             return i;
         }, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},
        {"texture bump on a sphere only normalises", [] {
             int i = Sphere(0, 0, 10, 2);
             ObjMatBmn[i] = 1;
             return i;
         }, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Clean();
        const int o = c.build();
        ASSERT_EQ(TraceEye(c.O, c.D, {o}), o) << c.name;
        CalcShadingVectors(o, 4);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(RayHitState.HitNormal[a], c.N[a], 1e-5) << c.name << " normal " << a;
            EXPECT_NEAR(RayHitState.ReflectDir[a], c.R[a], 1e-5) << c.name << " reflection " << a;
        }
    }
}

TEST_F(Mapping, TextureBumpBendsPlanes) {
    // Blue 10 at column 2 and 0 at column 0 of row 1: the u difference is 10.
    static uint16_t tex[16] = {};
    tex[1 * 4 + 2] = 10;
    TexPixels[5] = tex;
    TexWidthShift[5] = 2; TexWidthMask[5] = 3; TexHeightMask[5] = 3;
    const int p = Plane(4, 6, -9, 9, -9, 9, -1);
    ObjMatBmn[p] = 1;
    ObjActTexture[p][ACT_BUMP] = 5;
    ObjMatBup2[p] = 1; ObjMatBxy2[p] = 1; ObjMatBxy1[p] = 1;
    const float O[3] = {0, 0, 0}, D[3] = {0, 0, -1};
    ASSERT_EQ(TraceEye(O, D, {p}), p);
    RayRecordGrid[0].f[4] = 1 << 16;
    RayRecordGrid[0].f[5] = 1 << 16;
    CalcShadingVectors(p, 4);
    const float l = std::sqrt(1.01f);
    EXPECT_NEAR(RayHitState.HitNormal[0], 0.1f / l, 1e-5);
    EXPECT_NEAR(RayHitState.HitNormal[2], -1.0f / l, 1e-5);
    EXPECT_NEAR(RayHitState.ReflectDir[0], 0.1f / l, 1e-5);
}

TEST_F(Mapping, SecondaryRayDirections) {
    const int o = Sphere(0, 0, 10, 2);
    ObjDissolveDist[o] = 1;
    RayHitState.HitObject = o;
    struct Case { float amount; float R[3]; float want[3]; };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {0, {1, 0, 0}, {0, 0, -1}},
        {1, {1, 0, 0}, {-s, 0, -s}},
        {1, {0, 1, 1}, {0, 1 / std::sqrt(5.0f), -2 / std::sqrt(5.0f)}},
    };
    for (const Case& c : cases) {
        ObjBumpAmount[o] = c.amount;
        const float d[3] = {0, 0, -1};
        for (int a = 0; a < 3; ++a) RayHitState.RayDir[a] = d[a], RayHitState.ReflectDir[a] = c.R[a];
        RayDirRefract();
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(RayHitState.RayDir[a], c.want[a], 1e-6) << c.amount << " " << a;
    }
    // A plane mirror of the volumetric stage negates the component across the plane.
    const int z = Plane(4, 6, -9, 9, -9, 9, -1);
    RayHitState.HitObject = z;
    RayHitState.RayDir[0] = 0.6f; RayHitState.RayDir[1] = 0; RayHitState.RayDir[2] = 0.8f;
    MirrorReflectDir();
    EXPECT_FLOAT_EQ(RayHitState.RayDir[2], -0.8f);
    EXPECT_FLOAT_EQ(RayHitState.RayDir[0], 0.6f);
}

TEST_F(Mapping, PlanarTextureOriginFollowsTheBox) {
    const int p = Plane(4, 6, -4, 4, 2, 8, -1);
    ObjTexOrgFixU[p] = 65536; ObjTexScaleFixX[p] = 2 * 65536;
    ObjTexOrgFixV[p] = 0; ObjTexScaleFixY[p] = 65536;
    AllInGlobalList();
    ObjMoved[p] = 1;
    CalcTextureAdd();
    EXPECT_FLOAT_EQ(ObjTexOrgU[p], -4.5f);
    EXPECT_FLOAT_EQ(ObjTexOrgV[p], 2);
    // An object that did not move keeps its origin.
    ObjMoved[p] = 0;
    ObjBoxMinX[p] = 100;
    CalcTextureAdd();
    EXPECT_FLOAT_EQ(ObjTexOrgU[p], -4.5f);
}
