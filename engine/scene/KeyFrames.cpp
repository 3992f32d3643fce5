/*
 * Turns the key lists of a scene file into tables with one value per frame, in two ways.
 * ReadMotion writes a staircase straight into the caller's tables and leaves a smoothing width per
 * frame in KeyFrameFlags; ExpandKeys has to run before another ReadMotion replaces those widths.
 * The spline readers fill the shared scratch Keys instead, which ExpandSpline copies into KeyFrame
 * records and samples through EvalSpline, so one block must be expanded before the next is read.
 * Key frame numbers are clamped to the tables on both ways, so later loops can index with them
 * directly.
 */
#include "scene/KeyFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "scene/EngineSettings.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/raymath.h"

KeyScratch Keys;

namespace {

float g_copy[6][MaxFrames];

// Frames beyond the tables are held at the last frame.
int KeyFrameNumber(double v) {
    int f = TruncInt(v);
    if (f > MaxFrames - 1) {
        SceneReport("key frame %d beyond the last frame %d: taken as %d", f, MaxFrames - 1, MaxFrames - 1);
        f = MaxFrames - 1;
    } else if (f < 0) {
        SceneReport("key frame %d before frame 0: taken as 0", f);
        f = 0;
    }
    return f;
}

int KeyCount(const SceneLine& ln) {
    int n = TruncInt(FirstNumber(ln.buf));
    if (n < 0) n = 0;
    return n;
}

// Reads N keys of `values` numbers with the five-number frame line into the scratch.
int ReadSplineKeys(SceneLine& ln, int values, int& lastFrame) {
    const int n = KeyCount(ln);
    int stored = 0;
    lastFrame = 0;
    for (int k = 0; k < n && !ln.eof; ++k) {
        double v[6], fl[5];
        ln.Next();
        LineNumbers(ln.buf, v, values);
        ln.Next();
        LineNumbers(ln.buf, fl, 5);
        if (ln.eof) {
            SceneReport("motion block ends early: %d of %d keys", k, n);
            break;
        }
        // Surplus keys are still read line by line, since the caller goes on from where ln stops;
        // they leave no trace in the scratch or in lastFrame.
        if (stored >= MaxKeys) continue;
        int f = KeyFrameNumber(fl[0]);
        // Frames may repeat but not fall, as EvalSpline searches for its segment by rising frame.
        // Keys at 10, 30 and 20 are stored as 10, 30 and 30.
        if (stored > 0 && f < Keys.frame[stored - 1]) {
            SceneReport("key frame %d before the previous key's frame %d: taken as %d", f, Keys.frame[stored - 1],
                        Keys.frame[stored - 1]);
            f = Keys.frame[stored - 1];
        }
        for (int c = 0; c < values; ++c) Keys.value[c][stored] = (float)v[c];
        Keys.frame[stored] = f;
        Keys.linear[stored] = TruncInt(fl[1]);
        Keys.tension[stored] = fl[2];
        Keys.continuity[stored] = fl[3];
        Keys.bias[stored] = fl[4];
        lastFrame = f;
        ++stored;
    }
    if (n > MaxKeys) SceneReport("motion block with %d keys: the first %d are used", n, MaxKeys);
    return stored;
}

}  // namespace

void ClearKeyScratch() {
    std::memset(Keys.frame, 0, sizeof Keys.frame);
    std::memset(Keys.linear, 0, sizeof Keys.linear);
    std::memset(Keys.tension, 0, sizeof Keys.tension);
    std::memset(Keys.continuity, 0, sizeof Keys.continuity);
    std::memset(Keys.bias, 0, sizeof Keys.bias);
}

// A key's value covers the frames after the previous key up to its own, so keys at 0 and 30 fill
// frame 0 with the first value and 1 to 30 with the second. The widths change in small steps along
// the stretch: here d and w are 29, and t climbs from -1 at frame 1 to about 27 at frame 30. With
// no complete key the tables stay as they were.
int ReadMotion(SceneLine& ln, float* const* tables, int count) {
    const int n = KeyCount(ln);
    for (int f = 0; f < MaxFrames; ++f) KeyFrameFlags[f] = 1;
    int b = 0, wPrev = 1;
    float t = 0.0f;
    int read = 0;
    // A key's values and window hold from its first frame to the end of the tables until a
    // later key starts: each key's stretch is written once, when the next key starts (the
    // last one's up to the end), not over every remaining frame for every key.
    int heldFrom = MaxFrames, flagFrom = MaxFrames, heldFlag = 1;
    float held[6] = {};
    auto writeHeld = [&](int to) {
        for (int p = flagFrom; p < to; ++p) KeyFrameFlags[p] = heldFlag;
        for (int c = 0; c < count; ++c)
            if (tables[c])
                for (int p = heldFrom; p < to; ++p) tables[c][p] = held[c];
    };
    for (int k = 0; k < n && !ln.eof; ++k) {
        double v[6];
        ln.Next();
        LineNumbers(ln.buf, v, count);
        ln.Next();
        if (ln.eof) {
            SceneReport("motion block ends early: %d of %d keys", k, n);
            break;
        }
        const int f = KeyFrameNumber(FirstNumber(ln.buf));
        const int d = f - b;
        const int w = std::min(d, 100);
        if (b < MaxFrames) {
            writeHeld(b);
            heldFrom = flagFrom = b;
            heldFlag = std::max(wPrev, 1);
            for (int c = 0; c < count; ++c) held[c] = (float)v[c];
        }
        if (b <= f) {
            for (int p = b; p <= f; ++p) {
                KeyFrameFlags[p] = TruncInt(std::clamp(t, 1.0f, 100.0f));
                t += (float)(w - wPrev) / (float)(d + 1);
            }
            // The ramp has the window of its own frames.
            flagFrom = std::max(flagFrom, f + 1);
        }
        wPrev = w;
        b = f + 1;
        ++read;
    }
    writeHeld(MaxFrames);
    return read;
}

// Replaces each value by a weighted mean of frames n - b to n + b, the weight falling from b at
// the centre to 0 at the rim. With b = 2, a stride of 1 and a step from 0 to 10 at frame n, the
// weights 1, 2, 1 give (0 + 20 + 10) / 4 = 7.5. The copy is needed because results go into the
// tables that later windows still read.
void ExpandKeys(float* const* tables, int count) {
    const int limit = EngineSettings.obj_ma_size;
    const int s = std::max(EngineSettings.splineaccuracy, 1);
    for (int c = 0; c < count; ++c)
        if (tables[c]) std::memcpy(g_copy[c], tables[c], sizeof(float) * MaxFrames);
    for (int n = 0; n < MaxFrames; ++n) {
        const int b = std::min(KeyFrameFlags[n], limit);
        const int lo = std::max(n - b, 0), hi = std::min(n + b, MaxFrames - 1);
        double sum[6] = {0, 0, 0, 0, 0, 0}, wsum = 0.0;
        for (int j = lo; j <= hi; j += s) {
            const double r = b - std::abs(n - j);
            for (int c = 0; c < count; ++c) sum[c] += r * g_copy[c][j];
            wsum += r;
        }
        // A window of no weight (an "obj ma size" below 1) leaves the path unsmoothed.
        if (wsum == 0.0) continue;
        for (int c = 0; c < count; ++c)
            if (tables[c]) tables[c][n] = (float)(sum[c] / wsum);
    }
}

int ReadCameraMotion(SceneLine& ln, int& lastFrame) { return ReadSplineKeys(ln, 6, lastFrame); }

int ReadEnvelope(SceneLine& ln, int& lastFrame) { return ReadSplineKeys(ln, 1, lastFrame); }

// Finds the segment that ends at or after t and blends its two keys with Hermite weights. Keys
// that share a frame make a jump: with frames 10, 20, 20, 30, t = 20 ends on keys[1] and t = 21
// starts from keys[2].
void EvalSpline(const KeyFrame* keys, int n, double t, double* out) {
    if (n <= 0) {
        for (int c = 0; c < 9; ++c) out[c] = 0.0;
        return;
    }
    // One key, or a frame at or before the first key: that key's values (no segment before it).
    if (n == 1 || t <= keys[0].frame) {
        for (int c = 0; c < 9; ++c) out[c] = keys[0].v[c];
        return;
    }
    int k = 0;
    while (k < n - 2 && keys[k + 1].frame < t) ++k;
    const KeyFrame &K0 = keys[k], &K1 = keys[k + 1];
    const double f1 = K0.frame, f2 = K1.frame, span = f2 - f1;
    const double u = span > 0.0 ? std::min((t - f1) / span, 1.0) : 1.0;
    // The flag of the key that ends the segment decides, not that of the key that starts it.
    if (K1.linear) {
        for (int c = 0; c < 9; ++c) out[c] = K0.v[c] + (K1.v[c] - K0.v[c]) * u;
        return;
    }
    const double u2 = u * u, u3 = u2 * u;
    const double h1 = 3.0 * u2 - 2.0 * u3, h2 = 1.0 - h1, h4 = u3 - u2, h3 = u3 - 2.0 * u2 + u;
    const double T0 = K0.tension, C0 = K0.continuity, B0 = K0.bias;
    const double T1 = K1.tension, C1 = K1.continuity, B1 = K1.bias;
    const double a0 = (1 + B0) * (1 + C0) * (1 - T0), b0 = (1 - C0) * (1 - B0) * (1 - T0);
    const double a1 = (1 - C1) * (1 + B1) * (1 - T1), b1 = (1 + C1) * (1 - B1) * (1 - T1);
    // The first key and the last take one-sided tangents; so does a key whose neighbour
    // shares its frame.
    const bool outOneSided = k == 0 || f2 - keys[k - 1].frame <= 0.0;
    const bool inOneSided = k + 1 == n - 1 || keys[k + 2].frame - f1 <= 0.0;
    for (int c = 0; c < 9; ++c) {
        const double P0 = K0.v[c], P1 = K1.v[c];
        // With tension, continuity and bias at 0, a0 + b0 is 2 and the one-sided tangent is just
        // P1 - P0. The k == 0 test in outOneSided also keeps keys[k - 1] from being read before
        // the array.
        const double tOut = outOneSided ? (a0 + b0) * (P1 - P0) * 0.5
                                        : ((P1 - P0) * b0 + (P0 - keys[k - 1].v[c]) * a0) * span / (f2 - keys[k - 1].frame);
        const double tIn = inOneSided ? (a1 + b1) * (P1 - P0) * 0.5
                                      : ((P1 - P0) * a1 + (keys[k + 2].v[c] - P1) * b1) * span / (keys[k + 2].frame - f1);
        out[c] = h1 * P1 + h2 * P0 + h4 * tIn + h3 * tOut;
    }
}

// Frame F itself is not written, so a caller that passes the last key's frame has to fill the
// table from there on. With N at 0 the tables are left untouched.
void ExpandSpline(int F, int N, float* const* out, int count) {
    if (N <= 0) return;
    std::vector<KeyFrame> keys((size_t)N);
    for (int k = 0; k < N; ++k) {
        KeyFrame& K = keys[(size_t)k];
        for (int c = 0; c < 9; ++c) K.v[c] = c < 6 ? Keys.value[c][k] : 0.0;
        K.tension = Keys.tension[k];
        K.continuity = Keys.continuity[k];
        K.bias = Keys.bias[k];
        K.linear = Keys.linear[k];
        K.frame = Keys.frame[k];
    }
    if (F > MaxFrames) F = MaxFrames;
    for (int f = 0; f < F; ++f) {
        double v[9];
        EvalSpline(keys.data(), N, f, v);
        for (int c = 0; c < count; ++c)
            if (out[c]) out[c][f] = (float)v[c];
    }
}
