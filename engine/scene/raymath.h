// Lookup tables that replace costly functions in the renderer, and the small vector
// helpers over them. The tables live in heap blocks taken by AllocBuffers; BuildMathTables
// fills them once per run, before the scene loads.
#pragma once
#include <climits>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr int RecipTableSize = 16384;
inline constexpr int AtanTableSize = 60000;      // centre entry 30000
inline constexpr int AcosTableSize = 16384;      // centre entry 8192
inline constexpr int LightModelCurveCount = 17;
inline constexpr int LightModelCurveSize = 4096; // centre entry 2048
inline constexpr int GaussTableSize = 8192;
inline constexpr int InvSqrtTableSize = 30000;

extern int32_t* RecipTable;
extern float* AtanTable;
extern int32_t* AtanIntTable;
extern float* AcosTable;
extern float* AcosCubeTable;
extern float* AcosSqTable;
extern float* LightModelCurves[LightModelCurveCount];
extern float* GaussTable;
extern float* InvSqrtTable;

// Pointers to the centre entries of the tables over a symmetric range.
extern float* AtanTableCentre;
extern int32_t* AtanIntTableCentre;
extern float* AcosTableCentre;
extern float* AcosCubeTableCentre;
extern float* AcosSqTableCentre;
extern float* LightModelCurveCentre[LightModelCurveCount];
// Per curve the first index from which it holds one value to its end (2047 when only the last
// entry does). A lookup clamped there reads what it would read unclamped, and the constant
// tail (half of most curves) costs one cache line instead of a hundred.
extern int LightModelCurveLast[LightModelCurveCount];
// Sets LightModelCurveLast from the curves LightModelCurveCentre points to now; BuildMathTables
// calls it, and whoever fills or repoints a curve afterwards calls it again.
void FindLightModelCurveTails();

// Fills every table above and presets the fog tables (FogMaxDist = far distance, FogMinDist = 0).
void BuildMathTables();

// table points to the centre of a 16384-entry acos-family table.
float VecCosLookup(float ax, float ay, float az, float bx, float by, float bz, const float* table);
float VecCos(float ax, float ay, float az, float bx, float by, float bz);
// Nearest integer in the current rounding mode; NaN gives 0, values beyond the int range
// give the nearest end of it. Inline: the renderer rounds several times per pixel.
// With SSE2 one test on the common path: the conversion gives INT_MIN for NaN and for values
// beyond the int range, and only then are the answers told apart.
inline int RoundInt(float x) {
#if defined(__SSE2__)
    const int r = _mm_cvtss_si32(_mm_set_ss(x));
    if (r != INT_MIN) [[likely]] return r;
    return std::isnan(x) ? 0 : x > 0.0f ? INT_MAX : INT_MIN;
#else
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0f) return INT_MAX;
    if (x <= -2147483648.0f) return INT_MIN;
    return (int)std::lrintf(x);
#endif
}

// The atan table's entry for the ratio a / b, clamped to the table.
inline int AtanIndex(float a, float b) {
    int i = RoundInt(200.0f * a / b);
    if (i < -30000) i = -30000;
    if (i > 29999) i = 29999;
    return i;
}
// Angle of the vector (b, a) in radians, in [0, 2*pi) for arguments well inside the table.
// Inline: sphere texturing reads it once per hit.
inline float TableAtan2(float a, float b) {
    float r = AtanTableCentre[AtanIndex(a, b)];
    if (b < 0.0f) r += 3.1415927f;
    else if (a < 0.0f) r += 6.2831855f;
    return r;
}
// The same in units of pi/64.
inline int TableAtan2Int(float a, float b) {
    int r = AtanIntTableCentre[AtanIndex(a, b)];
    if (b < 0.0f) r += 64;
    else if (a < 0.0f) r += 128;
    return r;
}
// Truncation toward zero with the same defined results (loading and set-up truncate).
int TruncInt(double x);
