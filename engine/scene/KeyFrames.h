// Key frames of the scene's motion blocks and envelopes, expanded once at load into
// per-frame tables of MaxFrames entries: a staircase smoothed by a moving average (paths
// of lights, null objects, the fog start) or a tension-continuity-bias spline (camera,
// light range, fog end, zoom).
#pragma once
#include <cstdint>

#include "scene/SceneText.h"

inline constexpr int MaxKeys = 10000;

struct KeyFrame {
    double v[9];        // x, y, z, heading, pitch, bank, then three always 0
    double tension, continuity, bias;
    int32_t linear;
    int32_t frame;
};

// Key scratch of the camera and envelope readers.
struct KeyScratch {
    float value[6][MaxKeys];
    int32_t frame[MaxKeys];
    int32_t linear[MaxKeys];
    double tension[MaxKeys], continuity[MaxKeys], bias[MaxKeys];
};
extern KeyScratch Keys;
// Clears the frame, linear and TCB arrays (before each camera or envelope block).
void ClearKeyScratch();

// The key count is on the current line; number k of each value line goes into table k
// (absent tables are the trailing ones: count gives how many are present). Returns N.
int ReadMotion(SceneLine& ln, float* const* tables, int count);
// Smooths the present tables in place with the window widths ReadMotion left.
void ExpandKeys(float* const* tables, int count);
// Six-value keys with a five-number frame line. Returns N; lastFrame gets the last key's frame.
int ReadCameraMotion(SceneLine& ln, int& lastFrame);
// One-value keys with the same frame line.
int ReadEnvelope(SceneLine& ln, int& lastFrame);
// Writes frames 0 to F - 1 of the present output tables (count of them) from the N keys
// in the scratch.
void ExpandSpline(int F, int N, float* const* out, int count);
// All nine channels of the keys at frame t.
void EvalSpline(const KeyFrame* keys, int n, double t, double* out);
