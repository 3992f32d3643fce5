// The procedural bump kinds and the wave directions of secondary rays against values worked out
// by hand: inputs are chosen so that every angle is a multiple of pi/2 (or pi/4), where the
// sines, cosines and exponentials are known numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render_test_util.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

using namespace rendertest;

namespace {

constexpr float Pi = 3.14159265f;
constexpr double E = 2.718281828459045;

class BumpWaves : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(64, 48, 64, 48);
        BuildMathTables();
        RayHitState.CurRecord = 0;
        o_ = Sphere(0, 0, 0, 1);
    }
    void TearDown() override {
        FreeBuffers();
        Clean();
    }
    int o_ = -1;
};

}  // namespace

TEST_F(BumpWaves, BumpVectorKindsTwoToSix) {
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
        ObjMatBmn[o_] = c.kind;
        ObjMatBup1[o_] = c.period;
        ObjMatBup2[o_] = c.amount;
        AnimTime = c.t;
        float b[3];
        BumpVector(o_, c.C[0], c.C[1], c.C[2], c.H[0], c.H[1], c.H[2], &b[0], &b[1], &b[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], c.want[k], 2e-4 * (1 + std::fabs(c.want[k]))) << c.name << " " << k;
    }
    AnimTime = 0;
}

// The procedural bump bends the normal and the reflection of a z plane (N = (0, 0, -1), R =
// (0, 0, -1) for D = (0, 0, 1)) by the bump scale times the vector; kind 4 at the origin with
// 8t = pi/2 gives (a, a, 0).
TEST_F(BumpWaves, ProceduralBumpBendsBothVectors) {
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

TEST_F(BumpWaves, WaveDirectionsOfSecondaryRays) {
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
        ObjDissolveDist[o_] = c.kind;
        ObjBumpAmount[o_] = c.amount;
        ObjPosX[o_] = c.P[0]; ObjPosY[o_] = c.P[1]; ObjPosZ[o_] = c.P[2];
        AnimTime = c.t;
        RayHitState.HitObject = o_;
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
