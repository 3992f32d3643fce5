/*
 * Replaces costly functions with reads from tables held in global memory. BuildMathTables fills
 * blocks that must already be allocated, and sets the centre pointers of the atan and acos
 * families so that a signed value can index them directly. The light-model curves are filled in
 * the same pass, then searched for constant tails through LightModelCurveCentre, which must point
 * at them by then. After that VecCosLookup only turns an angle's cosine into an index and reads.
 */
#include "scene/raymath.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"

int32_t* RecipTable;
float* AtanTable;
int32_t* AtanIntTable;
float* AcosTable;
float* AcosCubeTable;
float* AcosSqTable;
float* LightModelCurves[LightModelCurveCount];
float* GaussTable;
float* InvSqrtTable;
// These point into the middle of the blocks above and own nothing; negative indices reach the
// first half.
float* AtanTableCentre;
int32_t* AtanIntTableCentre;
float* AcosTableCentre;
float* AcosCubeTableCentre;
float* AcosSqTableCentre;
float* LightModelCurveCentre[LightModelCurveCount];
int LightModelCurveLast[LightModelCurveCount] = {2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047,
                                                 2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047};

// The range checks come first because casting NaN or an out-of-range double to int is undefined in
// C++.
int TruncInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT_MAX;
    if (x <= -2147483648.0) return INT_MIN;
    return (int)x;
}

namespace {

void BuildLightModelCurves() {
    const double pi = 3.1415927410125732;       // pi in single precision
    const double halfPi = 1.5707963705062866;   // pi/2 in single precision
    const double k1999 = 1.9989999532699585;    // 1.999 in single precision
    const double e4 = std::exp(-(halfPi * halfPi * halfPi * halfPi));
    const double e1 = std::exp(-halfPi);
    const double es = std::exp(-std::sqrt(halfPi));
    float** cv = LightModelCurves;
    for (int k = 0; k < LightModelCurveSize; ++k) {
        for (int n = 0; n < LightModelCurveCount; ++n) cv[n][k] = 0.0f;
        // Sampling at half steps keeps c off -1, 0 and 1: k = 2047 gives -0.5/2048, k = 2048 gives
        // +0.5/2048. Entries from the centre on therefore take the c >= 0 branch.
        const double c = (k - 2048 + 0.5) / 2048.0;
        const double th = std::acos(c);
        const double phi = std::fabs(pi - th);
        cv[5][k] = 1.0f;
        if (c >= 0.0) {
            // Carries on the formula of the other half, which comes to about 0.4995 as c nears 0.
            cv[16][k] = 0.5f;
            continue;
        }
        const double c2 = c * c, c4 = c2 * c2, c8 = c4 * c4;
        cv[0][k] = (float)(k1999 * c8);
        // Subtracting e4 and dividing by 1 - e4 stretches the falloff to run from 1.999 at phi = 0
        // down to 0 at phi = pi/2, so it meets the zero half without a step. Curves 2 and 3 do the
        // same.
        cv[1][k] = (float)(k1999 * (std::exp(-(phi * phi * phi * phi)) - e4) / (1.0 - e4));
        cv[2][k] = (float)(k1999 * (std::exp(-phi) - e1) / (1.0 - e1));
        cv[3][k] = (float)(k1999 * (std::exp(-std::sqrt(phi)) - es) / (1.0 - es));
        // Needs curves 0 and 2 of this k already stored; the factor keeps the product of two
        // values up to 1.999 below 2.
        cv[4][k] = (float)((double)cv[2][k] * (double)cv[0][k] * 0.49975);
        cv[6][k] = (float)(k1999 * c2);
        cv[7][k] = (float)(k1999 * c4);
        cv[8][k] = (float)(k1999 * c8 * std::fabs(std::cos(4.0 * th)));
        cv[9][k] = (float)(k1999 * c8 * std::fabs(std::cos(8.0 * th)));
        cv[10][k] = (float)(std::fabs(c) * std::fabs(2.0 * th / pi));
        cv[11][k] = (float)(std::fabs(2.0 * th / pi) - 1.0);
        cv[12][k] = (float)(k1999 * (1.0 - c) - 2.0);
        cv[13][k] = (float)(k1999 * (1.0 - std::cos(th) * std::sin(th)) - 2.0);
        cv[14][k] = (float)(k1999 * std::sqrt(std::fabs(c)));
        cv[15][k] = (float)(-0.6663333 * ((1.5707963 - th) + 0.25 * std::sin(10.0 * th) +
                                          std::cos(th) * (3.1415925 - th) * std::fabs(std::cos(5.0 * th))));
        cv[16][k] = (float)((1.0 + (double)cv[12][k]) / 2.0);
    }
}

}  // namespace

// Walks back from the last entry while the bits match. A curve that is zero from the centre on
// gets 0, a wholly constant one stops at -2047, and a null pointer leaves 2047.
void FindLightModelCurveTails() {
    for (int n = 0; n < LightModelCurveCount; ++n) {
        const float* c = LightModelCurveCentre[n];
        int last = 2047;
        // Bit patterns, not values: -0 and 0 read differently downstream, and NaN equals nothing.
        if (c)
            while (last > -2047 && std::memcmp(&c[last - 1], &c[2047], sizeof(float)) == 0) --last;
        LightModelCurveLast[n] = last;
    }
}

void BuildMathTables() {
    if (!RecipTable || !AtanTable || !AtanIntTable || !AcosTable || !GaussTable || !InvSqrtTable) return;
    // Reciprocals of 1 + k/2048, scaled by 4096: k = 0 gives 4096, k = 2048 gives 2048.
    for (int k = 0; k < RecipTableSize; ++k) RecipTable[k] = 268435456 / (65536 + 32 * k);

    // The arguments accumulate in single precision from -150 by the single-precision step,
    // so they drift from -150 + 0.005 k; identical tables need the same accumulation.
    const float step = (float)(150.0 * 3.3333333333333335e-05);
    float y = -150.0f;
    for (int k = 0; k < AtanTableSize; ++k) {
        AtanTable[k] = (float)std::atan((double)y);
        y = y + step;
    }
    AtanTableCentre = AtanTable + AtanTableSize / 2;
    y = -150.0f;
    for (int k = 0; k < AtanTableSize; ++k) {
        // The factor is 64/pi, so a right angle would be 32; the table's ends truncate to -31 and
        // 31.
        AtanIntTable[k] = TruncInt(std::atan((double)y) * 20.37183272);
        y = y + step;
    }
    AtanIntTableCentre = AtanIntTable + AtanTableSize / 2;

    for (int k = 0; k < AcosTableSize; ++k) {
        const double a = std::acos((k - 8192 + 0.5) / 8192.0);
        AcosTable[k] = (float)a;
        // Scaled by 1/pi cubed to span 0 to 1; the square below, by 4/pi squared, spans 0 to 4.
        AcosCubeTable[k] = (float)(a * a * a * 0.032251533);
        AcosSqTable[k] = (float)(a * a * 0.4052847);
    }
    AcosTableCentre = AcosTable + AcosTableSize / 2;
    AcosCubeTableCentre = AcosCubeTable + AcosTableSize / 2;
    AcosSqTableCentre = AcosSqTable + AcosTableSize / 2;

    BuildLightModelCurves();
    FindLightModelCurveTails();

    for (int k = 0; k < GaussTableSize; ++k) {
        const double t = k * 0.0001917476;
        GaussTable[k] = (float)std::exp(-2.0 * t * t);
    }
    // Set apart from the loop to avoid dividing by zero; entry 10000 stands for 1.
    InvSqrtTable[0] = INFINITY;
    for (int k = 1; k < InvSqrtTableSize; ++k) InvSqrtTable[k] = (float)(1.0 / std::sqrt(k * 0.0001));

    const float far = EngineSettings.bspmode ? 50000.0f : (float)EngineSettings.distancefalloff;
    // The root of the square drops the sign, so a negative falloff still gives a positive
    // distance.
    const float maxDist = std::sqrt(far * far);
    for (int f = 0; f < MaxFrames; ++f) {
        FogMaxDist[f] = maxDist;
        FogMinDist[f] = 0.0f;
    }
}

float VecCos(float ax, float ay, float az, float bx, float by, float bz) {
    const float d = ax * bx + ay * by + az * bz;
    const float n = std::sqrt((bx * bx + by * by + bz * bz) * (ax * ax + ay * ay + az * az));
    return d / n;
}

// A zero-length vector makes the cosine NaN, which RoundInt turns into 0, the entry for a right
// angle.
float VecCosLookup(float ax, float ay, float az, float bx, float by, float bz, const float* table) {
    int i = RoundInt(8192.0f * VecCos(ax, ay, az, bx, by, bz));
    // Parallel vectors ask for one past the last entry; the last entry stands for them.
    if (i > 8191) i = 8191;
    if (i < -8192) i = -8192;
    return table[i];
}

