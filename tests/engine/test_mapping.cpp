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

// The procedural bump kinds and the wave directions of secondary rays against values worked out
// by hand: inputs are chosen so that every angle is a multiple of pi/2 (or pi/4), where the
// sines, cosines and exponentials are known numbers.
namespace {
constexpr float Pi = 3.14159265f;
constexpr double E = 2.718281828459045;
}  // namespace

TEST_F(Mapping, BumpVectorKindsTwoToSix) {
    const int o = Sphere(0, 0, 0, 1);
    struct Case {
        const char* name;
        int kind;
        float period, amount, t;
        float C[3], H[3];
        double want[3];
    };
    // Kind 2 with period 1: n = nint|C - H| mod 2, w = |n - 1| a; q = sum w^2.
    const float a2 = std::sqrt(Pi / 2);     // one w of a: q = pi/2, S = e, K = 0
    const float a4 = std::sqrt(Pi / 4);     // q = pi/4: S = K = e^(1/sqrt 2) / 2
    const double s4 = std::exp(std::sqrt(0.5)) / 2;
    // Period 2 (m = 8): |C - H| 4.5 gives n = 9 mod 8 = 1 and w = |0.5 - 2| a / 2 = 0.75 a.
    const float aMod = std::sqrt(Pi / 2 / 0.5625f);
    // Period 0 stands for 1000: n = 0 everywhere and w = a on each axis, q = 3 a^2.
    const float a6 = std::sqrt(Pi / 6);
    const Case cases[] = {
        {"kind 2, q = pi/2", 2, 1, a2, 0, {0, 0, 0}, {1, 1, 2}, {E / 4, 0, 0}},
        {"kind 2, q = pi", 2, 1, a2, 0, {0, 0, 0}, {1, 2, 2}, {0, 0, 1 / (4 * E)}},
        {"kind 2, q = pi/4", 2, 1, a4, 0, {0, 0, 0}, {1, 1, 2}, {s4 / 4, s4 * s4 / 8, s4 / 4}},
        {"kind 2, distance taken modulo 2 s^2", 2, 2, aMod, 0, {0, 0, 0}, {4.5f, 2, 2}, {E / 4, 0, 0}},
        {"kind 2, the offset counts, not the point", 2, 1, a2, 0, {10, 10, 10}, {11, 11, 12}, {E / 4, 0, 0}},
        {"kind 2, period 0 is 1000", 2, 0, a6, 0, {3, 4, 5}, {3, 4, 5}, {E / 4, 0, 0}},
        // Kind 3, period 1: q = (sum |n - 1|) a. q = pi/2: S = e, K = 0, mu = 1/2, M = e^(1/2) / 4.
        {"kind 3, q = pi/2", 3, 1, Pi / 2, 0, {0, 0, 0}, {1, 1, 2}, {0, 0, std::pow(E, 1.5) / 32}},
        // q = pi: S = 0, K = 1/e, mu = -1/2, M = e^(-1/2) / 4.
        {"kind 3, q = pi", 3, 1, Pi, 0, {0, 0, 0}, {1, 1, 2}, {std::pow(E, -1.5) / 32, 0, 0}},
        {"kind 3, two axes at n = 0: q = 2a", 3, 1, Pi / 2, 0, {0, 0, 0}, {1, 2, 2}, {std::pow(E, -1.5) / 32, 0, 0}},
        // Kind 4: a (sin(.004 x + .002 y + 8t), sin(.003 x + .003 y + 8t), cos(.006 z + 8t)).
        {"kind 4 at the origin, 8t = pi/2", 4, 1, 2, Pi / 16, {0, 0, 0}, {0, 0, 0}, {2, 2, 0}},
        {"kind 4, x, y and z", 4, 1, 2, 0, {0, 0, 0}, {500 * Pi / 3, -250 * Pi / 3, 250 * Pi / 3}, {2, 2 * std::sqrt(0.5), 0}},
        {"kind 4, y", 4, 1, 2, 0, {0, 0, 0}, {0, 250 * Pi, 0}, {2, 2 * std::sqrt(0.5), 1.0 * 2}},
        // Kind 5: sums of a sine and a cosine per axis, shifted by t.
        {"kind 5", 5, 1, 3, 0, {0, 0, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 3, -6}},
        {"kind 5, t = pi", 5, 1, 3, Pi, {0, 0, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, -3, 6}},
        {"kind 5 ignores the centre", 5, 1, 3, 0, {7, 8, 9}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 3, -6}},
        // Kind 6: the sine of the offset from the centre plus the cosine of the point; no time.
        {"kind 6, centre at the origin", 6, 1, 3, 1, {0, 0, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 3, -6}},
        {"kind 6, centre moved", 6, 1, 3, 1, {25 * Pi, 80 * Pi, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {3, 3, -6}},
        {"kind 7 bends nothing", 7, 1, 3, 0, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ObjMatBmn[o] = c.kind;
        ObjMatBup1[o] = c.period;
        ObjMatBup2[o] = c.amount;
        AnimTime = c.t;
        float b[3];
        BumpVector(o, c.C[0], c.C[1], c.C[2], c.H[0], c.H[1], c.H[2], &b[0], &b[1], &b[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], c.want[k], 2e-4 * (1 + std::fabs(c.want[k]))) << c.name << " " << k;
    }
    AnimTime = 0;
}

// The procedural bump bends the normal and the reflection of a z plane (N = (0, 0, -1), R =
// (0, 0, -1) for D = (0, 0, 1)) by the bump scale times the vector; kind 4 at the origin with
// 8t = pi/2 gives (a, a, 0).
TEST_F(Mapping, ProceduralBumpBendsBothVectors) {
    const int p = Plane(4, 0, -9, 9, -9, 9, -1);
    ObjHitX[p] = ObjHitY[p] = ObjHitZ[p] = 0;
    ObjMatBmn[p] = 4;
    ObjMatBup2[p] = 1;
    AnimTime = Pi / 16;
    struct Case { float scale; float want[3]; };
    const Case cases[] = {{2, {2.0f / 3, 2.0f / 3, -1.0f / 3}}, {0, {0, 0, -1}}};
    for (const Case& c : cases) {
        ObjBumpScale[p] = c.scale;
        RayHitState.RayDir[0] = 0; RayHitState.RayDir[1] = 0; RayHitState.RayDir[2] = 1;
        CalcShadingVectors(p, 4);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(RayHitState.HitNormal[k], c.want[k], 1e-5) << c.scale << " " << k;
            EXPECT_NEAR(RayHitState.ReflectDir[k], c.want[k], 1e-5) << c.scale << " " << k;
        }
    }
    AnimTime = 0;
}

TEST_F(Mapping, WaveDirectionsOfSecondaryRays) {
    const int o = Sphere(0, 0, 0, 1);
    struct Case {
        const char* name;
        int kind;             // ObjDissolveDist of the hit object
        float amount, t;
        float P[3];           // object position
        float S[3];           // secondary origin
        float D[3];           // ray direction before
        float want[3];        // after, unnormalised (the routine normalises)
    };
    const Case cases[] = {
        // x: sin(.002 Sy + .004 Sz + 8t), y: sin(.003 Sx + .003 Sz + 8t), z: cos(x's angle).
        {"kind 2, 8t = pi/2", 2, 1, Pi / 16, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 1}},
        {"kind 12, Sy drives x and z", 12, 1, 0, {0, 0, 0}, {0, 250 * Pi, 0}, {0, 0, 1}, {1, 0, 1}},
        {"kind 2, Sx drives y", 2, 1, 0, {0, 0, 0}, {500 * Pi / 3, 0, 0}, {0, 0, 1}, {0, 1, 2}},
        // The sums of bump kind 5 per axis.
        {"kind 3", 3, 1, 0, {0, 0, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 0, 1}, {0, 1, -1}},
        {"kind 13, t = pi", 13, 1, Pi, {0, 0, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 0, 1}, {0, -1, 3}},
        // The sums of bump kind 6, about the object's position.
        {"kind 4", 4, 1, 0, {25 * Pi, 80 * Pi, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 0, 1}, {1, 1, -1}},
        {"kind 14, object at the origin", 14, 1, 0, {0, 0, 0}, {50 * Pi, 100 * Pi, 50 * Pi}, {0, 0, 1}, {0, 1, -1}},
        // phi = 4t + .005 (Sx - Px + Sz - Pz); x += a sin phi, z += a cos phi.
        {"kind 5, phi = pi/2", 5, 1, 0, {0, 0, 0}, {50 * Pi, 0, 50 * Pi}, {0, 1, 0}, {1, 1, 0}},
        {"kind 15, phi = 0", 15, 1, 0, {50 * Pi, 0, 50 * Pi}, {50 * Pi, 0, 50 * Pi}, {0, 1, 0}, {0, 1, 1}},
        {"kind 5, 4t = pi/2, amount 2", 5, 2, Pi / 8, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {2, 1, 0}},
        {"kind 1 passes straight on", 1, 1, 0, {0, 0, 0}, {1, 2, 3}, {0, 0, 2}, {0, 0, 1}},
        {"kind 6 has no waves", 6, 1, 0, {0, 0, 0}, {1, 2, 3}, {3, 0, 4}, {3, 0, 4}},
    };
    for (const Case& c : cases) {
        ObjDissolveDist[o] = c.kind;
        ObjBumpAmount[o] = c.amount;
        ObjPosX[o] = c.P[0]; ObjPosY[o] = c.P[1]; ObjPosZ[o] = c.P[2];
        AnimTime = c.t;
        RayHitState.HitObject = o;
        for (int k = 0; k < 3; ++k) {
            RayHitState.SecondaryOrigin[k] = c.S[k];
            RayHitState.RayDir[k] = c.D[k];
        }
        RayDirWaves();
        const double l = std::sqrt(double(c.want[0]) * c.want[0] + double(c.want[1]) * c.want[1] +
                                   double(c.want[2]) * c.want[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(RayHitState.RayDir[k], c.want[k] / l, 2e-4) << c.name << " " << k;
    }
    AnimTime = 0;
}
