/*
 * Fills a set of 32x32x32 volumes of 16-bit cells with animated patterns, builds the colour ramps
 * that go with them, and evaluates a family of sine-based wave functions. SetupProcedurals
 * allocates the volumes and ramps, runs the generators 256 times to settle them, and then hands
 * sphere objects pointers to the blocks. After that ProceduralSpacesCalc refreshes the volumes
 * whose used flag is set and clears the flags again. Most generators build their shapes from
 * ProcAddBlob, which adds to the cells, so the volume is cleared before they paint. The wave
 * functions depend only on their arguments and the scale table.
 */
#include "render/Procedural.h"

#include <cmath>
#include <cstdlib>

#include "platform/RuntimeRand.h"
#include "render/ProceduralFilter.h"
#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"

uint16_t* ProcSpace[ProcSpaceCount];
// Nonzero asks the next ProceduralSpacesCalc to refresh that space. The call sets it back to 0, so
// the request has to be made anew for each call.
int ProcSpaceUsed[ProcSpaceCount];
float* ProcGradient[ProcGradientCount];
float RampFactorR[ProcGradientCount], RampFactorG[ProcGradientCount], RampFactorB[ProcGradientCount];
uint8_t RampMode[ProcGradientCount];
float ProcSineTable[2048];
int ProcSineTableBuilt = 0;
// Scales a difference of two wave values in ProceduralWaveDiff, indexed by the wave number. Wave 1
// is a sum of four terms within -4 to 4, so a difference reaches 8 at most and 0.25 brings it down
// to 2.
const float WaveScale[16] = {0.0f, 0.25f, 0.3333f, 0.5f, 1.0f, 1.0f, 0.5f, 0.1666f,
                             0.25f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
ProcParticle ProcFountain[32];
ProcParticle ProcSparks[64];

namespace {

// Nearest integer, ties to even: the rounding the frame runs with.
inline int Nearest(float x) { return int(std::lrintf(x)); }

inline int Clamp31(int v) { return v < 0 ? 0 : v > 31 ? 31 : v; }

// The curve of a tube through four control values: f(0) = m1, f(1) = m2.
inline float Curve(const float m[4], float t) {
    // A cubic whose outer values only steer the slope: m[2] - m[0] at the start and m[3] - m[1] at
    // the end. When m[0] equals m[1] and m[2] equals m[3], the cubic and square terms vanish and
    // it is a straight line at even speed.
    float a = m[3] - m[2] - m[0] + m[1];
    return ((a * t + (m[0] - m[1] - a)) * t + (m[2] - m[0])) * t + m[1];
}

void RisingBlobs(uint16_t* v, float t) {
    ProcAddBlob(v, 13.0f, 16.0f, 16.0f, 31.0f, 2);
    ProcAddBlob(v, 13.0f, 16.0f, 16.0f, 0.0f, 2);
    static const float rate[4] = {150.0f, 177.0f, 183.0f, 199.0f};
    static const float cBase[4] = {19.0f, 14.0f, 13.0f, 17.0f}, cRate[4] = {0.3f, 0.7f, 0.5f, 0.2f};
    static const float pBase[4] = {13.0f, 19.0f, 15.0f, 19.0f}, pRate[4] = {0.4f, 0.2f, 0.3f, 0.9f};
    for (int b = 0; b < 4; ++b) {
        float c = cBase[b] + std::sin(cRate[b] * t);
        float p = pBase[b] + std::sin(pRate[b] * t);
        // The row climbs from -8 to 39.9 and starts again, for times from 0 up. At rate 150 and t
        // = 1, 150 tenths less 8 gives row 7. With radius 8 the blob touches no cell at either
        // end, so the jump back is not visible.
        float r = float(Nearest(rate[b] * t) % 480) * 0.1f - 8.0f;
        ProcAddBlob(v, 8.0f, c, p, r, 4);
    }
}

void RandomTubes(uint16_t* v, float time, bool paint) {
    for (int i = 0; i < 32; ++i) {
        // Successive tubes turn by 32 / (2 pi), about 5.09 radians, which scatters their
        // directions round the axis while d[2] moves them from one end to the other. The circle of
        // radius 10 keeps the length in u well above zero.
        float theta = float(i * 32) * 0.15915494580678602f + time;
        float d[3] = {10.0f * std::cos(theta), 10.0f * std::sin(theta), float(i - 16)};
        float u = 1.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        float inner[3], outer[3];
        for (int a = 0; a < 3; ++a) {
            inner[a] = 16.0f + 2.0f * u * d[a];
            outer[a] = 16.0f + 16.0f * u * d[a];
        }
        int e0[3], e3[3];
        // Six draws per tube, made before the paint test, so a call consumes the same 192 random
        // numbers whether or not it paints. Both loops must stay in this order.
        for (int a = 0; a < 3; ++a) e0[a] = RuntimeRand() & 3;
        for (int a = 0; a < 3; ++a) e3[a] = RuntimeRand() & 3;
        if (!paint) continue;
        float m[3][4];
        for (int a = 0; a < 3; ++a) {
            // The random 0 to 3 becomes -1.5 to 1.5 and moves only the outer control values. The
            // tube bends differently each time, but its ends stay at distance 2 and 16 from the
            // centre.
            m[a][0] = inner[a] + float(e0[a]) - 1.5f;
            m[a][1] = inner[a];
            m[a][2] = outer[a];
            m[a][3] = outer[a] + float(e3[a]) - 1.5f;
        }
        ProcAddTube(v, 2.0f, 14, m[0], m[1], m[2]);
    }
}

void Fountain(uint16_t* v, bool paint) {
    for (ProcParticle& q : ProcFountain) {
        // A particle starts again once it falls below the floor or its life runs out. Here y is
        // the height and becomes the blob's row, while x and z become column and plane.
        if (q.y < 0.0f || q.life <= 0) {
            q.life = (RuntimeRand() & 63) + 100;
            q.y = 0.0f;
            q.x = q.z = 16.0f;
            // Sideways speed is -0.25 to just under 0.25. The upward speed below is 0.8 to about
            // 1.05, and losing 0.02 a step brings the slowest particle back to the floor after
            // about 81 steps.
            q.vx = float(RuntimeRand() & 1023) * 0.00048828125f - 0.25f;
            q.vy = float(RuntimeRand() & 255) * 0.0009765625f + 0.8f;
            q.vz = float(RuntimeRand() & 1023) * 0.00048828125f - 0.25f;
        }
        q.x += q.vx;
        q.y += q.vy;
        q.z += q.vz;
        q.vy -= 0.02f;
        q.life -= 1;
        if (paint) ProcAddBlob(v, 4.0f, q.x, q.z, q.y - 2.0f, 12);
    }
}

void TaperedTubes(uint16_t* v, float time) {
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 8; ++i) {
            // Each tube swings its length between 4 and 12 at its own rate; tube 0 stays at 8. The
            // eight stand 45 degrees apart, and the two passes draw the fan once across columns
            // and once across planes.
            float rho = 4.0f * std::sin(time * float(i)) + 8.0f;
            float phi = float(i) * 0.7853981852531433f + time;
            float u = 16.0f + rho * std::sin(phi), w = 16.0f + rho * std::cos(phi);
            // The control values are doubled in pairs, which makes Curve a straight line from the
            // centre cell 16 to the tip.
            float cols[4] = {16.0f, 16.0f, pass ? 16.0f : u, pass ? 16.0f : u};
            float planes[4] = {16.0f, 16.0f, pass ? u : 16.0f, pass ? u : 16.0f};
            float rows[4] = {16.0f, 16.0f, w, w};
            ProcAddTaperedTube(v, 3.0f, 5, 55, cols, planes, rows);
        }
}

void Sparks(uint16_t* v, bool paint) {
    for (ProcParticle& q : ProcSparks) {
        // Sparks accelerate upwards, so they restart past the top at 36 instead of at the floor.
        // Sideways speed is zero, and each rises straight from its random start within about 3
        // cells of the centre.
        if (q.y >= 36.0f || q.life <= 0) {
            q.life = (RuntimeRand() & 63) + 100;
            q.y = 0.0f;
            q.x = float((RuntimeRand() & 127) - 64) * 0.05f + 16.0f;
            q.z = float((RuntimeRand() & 127) - 64) * 0.05f + 16.0f;
            q.vx = q.vz = 0.0f;
            q.vy = float(RuntimeRand() & 255) * 0.001953125f + 0.4f;
        }
        q.x += q.vx;
        q.y += q.vy;
        q.z += q.vz;
        q.vy += 0.04f;
        q.life -= 1;
        // The radius grows as life runs down: 1.76 with 162 steps left, 5 with none.
        if (paint) ProcAddBlob(v, 5.0f - 0.02f * float(q.life), q.x, q.z, q.y - 2.0f, 42);
    }
}

}  // namespace

// Turns 17 RGB keys into 1024 interpolated entries, 64 for each of the 16 gaps. The factors and
// mode are stored even when ramp is null, and a slot out of range skips only that storing.
void SetupColorRamp(int slot, float* ramp, const float keys[51], float fr, float fg, float fb, uint8_t mode) {
    if (slot >= 0 && slot < ProcGradientCount) {
        RampFactorR[slot] = fr;
        RampFactorG[slot] = fg;
        RampFactorB[slot] = fb;
        RampMode[slot] = mode;
    }
    if (!ramp) return;
    // Entries take four floats each, flag first and then R, G, B. The brightness values, the mean
    // of the three channels, follow as a separate run behind them.
    float* bright = ramp + RampEntries * 4;
    float r = keys[0], g = keys[1], b = keys[2];
    for (int j = 0; j < 16; ++j) {
        float dr = (keys[3 * j + 3] - keys[3 * j]) * 0.015625f;
        float dg = (keys[3 * j + 4] - keys[3 * j + 1]) * 0.015625f;
        float db = (keys[3 * j + 5] - keys[3 * j + 2]) * 0.015625f;
        // The running colour carries over from gap to gap instead of being reloaded from the keys.
        // The last entry stops one step short of the 17th key.
        for (int s = 0; s < 64; ++s) {
            int n = 64 * j + s;
            float R = r * 65536.0f, G = g * 65536.0f, B = b * 65536.0f;
            ramp[4 * n + 1] = R;
            ramp[4 * n + 2] = G;
            ramp[4 * n + 3] = B;
            // The flag is 1 once a channel reaches 1/256 of full scale, so 255 in every channel
            // still counts as empty.
            ramp[4 * n] = (R >= 256.0f || G >= 256.0f || B >= 256.0f) ? 1.0f : 0.0f;
            bright[n] = (r + g + b) * 65536.0f * 0.3333333333333333f;
            r += dr;
            g += dg;
            b += db;
        }
    }
}

// Overwrites row 2 of every plane and leaves the other rows alone. With mask 32767 and add 511 the
// cells get 511 to 33278.
void ProcNoiseRow(uint16_t* v, int mask, int add) {
    for (int p = 0; p < 32; ++p)
        for (int c = 0; c < 32; ++c) v[p * 1024 + 2 * 32 + c] = uint16_t((RuntimeRand() & mask) + add);
}

void ProcFireDisc(uint16_t* v) {
    // Drawn once per call and shared by the whole disc, so the disc flickers as one on top of the
    // noise of each cell. The sum stays within 8191 to 32764 and fits the cell.
    int u = RuntimeRand();
    for (int p = 0; p < 32; ++p)
        for (int c = 0; c < 32; ++c) {
            if ((16 - c) * (16 - c) + (16 - p) * (16 - p) >= 50) continue;
            int a = RuntimeRand() & 16383;
            int b = RuntimeRand() & 4095;
            v[p * 1024 + 2 * 32 + c] = uint16_t(a + 8191 + (u & 4095) + b);
        }
}

void ProcSinePaint(uint16_t* v, float time) {
    if (!ProcSineTableBuilt) {
        // One full turn in 2048 steps, so an index masked with 2047 wraps without a seam, also for
        // negative times.
        for (int i = 0; i < 2048; ++i) ProcSineTable[i] = 4096.0f * std::sin(float(i) * 0.003067961661145091f);
        ProcSineTableBuilt = 1;
    }
    const float* S = ProcSineTable;
    int t1 = Nearest(100.0f * time), t2 = Nearest(200.0f * time), t3 = Nearest(300.0f * time);
    for (int p = 0; p < 32; ++p)
        for (int r = 0; r < 32; ++r) {
            // The steps of 256, 128 and 64 give four waves across the planes, two across the rows
            // and one across the columns, so opposite faces join up. Three waves of 4096 around
            // 16384 stay within 4096 to 28672.
            float inner = float(Nearest(S[(t2 + 256 * p) & 2047] + 16384.0f + S[(t3 + 128 * r) & 2047]));
            for (int c = 0; c < 32; ++c) v[p * 1024 + r * 32 + c] = uint16_t(Nearest(S[(t1 + 64 * c) & 2047] + inner));
        }
}

// Adds w times (radius squared minus squared distance) to the cells inside a sphere. Radius 4 and
// weight 12 add 192 at the centre. Sums past 65535 wrap.
void ProcAddBlob(uint16_t* v, float radius, float c0, float p0, float r0, int w) {
    // Clamping keeps the loops inside the volume. A blob wholly outside still visits an edge
    // layer, where the distance tests reject every cell.
    int cLo = Clamp31(Nearest(c0 - radius)), cHi = Clamp31(Nearest(c0 + radius));
    int pLo = Clamp31(Nearest(p0 - radius)), pHi = Clamp31(Nearest(p0 + radius));
    int rLo = Clamp31(Nearest(r0 - radius)), rHi = Clamp31(Nearest(r0 + radius));
    int cq = Nearest(16.0f * c0);
    float rr = radius * radius;
    for (int r = rLo; r <= rHi; ++r)
        for (int p = pLo; p <= pHi; ++p) {
            float dp = p0 - float(p), dr = r0 - float(r);
            float d = rr - (dp * dp + dr * dr);
            if (!(d > 0.0f)) continue;
            // From here distances are integers in sixteenths of a cell, so squares carry a factor
            // of 256, which the final shift by 8 removes.
            int q = Nearest(256.0f * d);
            uint16_t* row = v + p * 1024 + r * 32;
            for (int c = cLo; c <= cHi; ++c) {
                int dc = cq - 16 * c;
                int e = q - dc * dc;
                if (e > 0) row[c] = uint16_t(row[c] + (uint32_t(w * e) >> 8));
            }
        }
}

void ProcAddTube(uint16_t* v, float radius, int w, const float cols[4], const float planes[4], const float rows[4]) {
    // 33 steps include both ends. Neighbouring blobs overlap and add up, so a shorter tube comes
    // out denser.
    for (int k = 0; k <= 32; ++k) {
        float t = float(k) * 0.03125f;
        ProcAddBlob(v, radius, Curve(cols, t), Curve(planes, t), Curve(rows, t), w);
    }
}

void ProcAddTaperedTube(uint16_t* v, float radius, int w0, int w1, const float cols[4], const float planes[4],
                        const float rows[4]) {
    // From 5 to 55 the weight grows by 1.5625 a step: 30 halfway, 55 at the last blob.
    float weight = float(w0), step = float(w1 - w0) * 0.03125f;
    for (int k = 0; k <= 32; ++k) {
        float t = float(k) * 0.03125f;
        ProcAddBlob(v, radius, Curve(cols, t), Curve(planes, t), Curve(rows, t), Nearest(weight));
        weight += step;
    }
}

void ProceduralSpacesCalc(int all, float time) {
    for (int k = 0; k < ProcSpaceCount; ++k) {
        uint16_t* v = ProcSpace[k];
        if (v && (ProcSpaceUsed[k] != 0 || all != 0)) {
            // The generators that only settle in are skipped under the all flag; those
            // with particles or draws still move them, so the random sequence is kept.
            bool paint = all == 0;
            switch (k) {
                // Cases 0, 1 and 3 are not cleared here, so each call works on what the last one
                // left. They run under the all flag too, which is what the settling calls at setup
                // rely on.
                case 0: ProcNoiseRow(v, 32767, 511); ProcRiseBlur(v, 100); break;
                case 1: ProcFireDisc(v); ProcRiseBlur(v, 300); break;
                case 2: if (paint) ProcSinePaint(v, time); break;
                case 3:
                    ProcNoiseRow(v, 32767, 0);
                    ProcRiseBlurRows(v, 0, 0, 31);
                    ProcRiseBlurRows(v, 0, 0, 2);
                    ProcRiseBlurRows(v, 0, 0, 2);
                    break;
                case 4: if (paint) { ProcClear(v); RisingBlobs(v, time); ProcSquare(v); } break;
                case 5:
                    if (paint) ProcClear(v);
                    RandomTubes(v, time, paint);
                    if (paint) ProcSquare(v);
                    break;
                case 6:
                    if (paint) ProcClear(v);
                    // Without painting the particles still move, so after setup they are already
                    // spread along their paths.
                    Fountain(v, paint);
                    if (paint) ProcSquare(v);
                    break;
                case 7: if (paint) { ProcClear(v); TaperedTubes(v, time); ProcTimesFour(v); } break;
                case 8:
                    if (paint) ProcClear(v);
                    Sparks(v, paint);
                    if (paint) ProcSquare(v);
                    break;
                default: break;
            }
        }
        ProcSpaceUsed[k] = 0;
    }
}

float ProceduralWave(int k, float x, float y, float z) {
    using std::cos;
    using std::sin;
    float s = x + y + z;
    switch (k) {
        case 1: return sin(x) + cos(y) + sin(x - z) + cos(y - z);
        case 2: return sin(y) - cos(x) + sin(x - z) + cos(y - z);
        case 3: return sin(x - z) * cos(y - z) + sin(x) * cos(y);
        case 4: return sin(s);
        case 5: return sin(x) * sin(y) * sin(z) * sin(s);
        case 6: return cos(x) * cos(y) * cos(z) * cos(s) + sin(x) * sin(y) * sin(z) * sin(s);
        case 7: return sin(x) + sin(y) + sin(z) + sin(x + y) + sin(x + z) + sin(y + z);
        case 8: return sin(x + y) + sin(x + z) + sin(y + z) + sin(s);
        case 9: return sin(s) - cos(s);
        case 10: return sin(s) * cos(s);
        case 11: return sin(x - z) * sin(y - z) * sin(x - y) * sin(s);
        case 12: {
            // The square keeps this wave from going negative, unlike the plain products.
            float q = cos(x + y + z) * cos(x + y - z) * cos(x - y + z) * cos(x - y - z);
            return q * q;
        }
        case 13: return sin(x - z) * sin(y - z) * sin(s) * cos(s) * cos(x - z) * cos(y - z);
        case 14: return sin(x + y) * sin(x + z) * sin(y + z);
        default: return 1.0f;
    }
}

float ProceduralWaveDiff(int k, float x1, float y1, float z1, float x2, float y2, float z2) {
    if (k < 1 || k > 14) return 1.0f;
    // Equal points give exactly 1, the same value as a wave number outside 1 to 14.
    return (ProceduralWave(k, x1, y1, z1) - ProceduralWave(k, x2, y2, z2)) * WaveScale[k] + 1.0f;
}

void SetupProcedurals() {
    for (uint16_t*& v : ProcSpace) {
        // Freeing first lets setup run again without leaking. A failed allocation leaves null,
        // which ProceduralSpacesCalc and SetupColorRamp both skip.
        std::free(v);
        v = static_cast<uint16_t*>(std::calloc(ProcCells, sizeof(uint16_t)));
    }
    for (int s = 0; s < ProcGradientCount; ++s) {
        std::free(ProcGradient[s]);
        ProcGradient[s] = static_cast<float*>(std::calloc(RampFloats, sizeof(float)));
        // Only the first 11 slots take keys from the table; further ones stay zero from calloc.
        if (s <= 10) {
            const RampKeys& k = RampKeyTable[s];
            SetupColorRamp(s, ProcGradient[s], k.keys, k.factorR, k.factorG, k.factorB, k.mode);
        }
    }
    // Must follow the allocation, as null spaces are skipped. It also clears every used flag.
    for (int i = 0; i < 256; ++i) ProceduralSpacesCalc(1, 0.0f);
    for (int i = 0; i < ObjCount; ++i) {
        if (ObjType[i] != OBJ_SPHERE || ObjEnabled[i] != 0) continue;
        int tex = ObjTexture[i];
        // A texture that did not load, or lies outside the tables, binds nothing.
        if (tex < 0 || tex >= MaxTextures || !TexPicture[tex] || TexPicture[tex]->width != 1024) continue;
        int a = ObjVolSpaceIdx[i], b = ObjVolRampIdx[i];
        // The object's indices count from 1, so 0 means none. One bad index clears both pointers,
        // and an object never gets a space without a ramp.
        if (a < 1 || a > ProcSpaceCount || b < 1 || b > ProcGradientCount) {
            ObjProcSpace[i] = nullptr;
            ObjProcGradient[i] = nullptr;
        } else {
            ObjProcSpace[i] = ProcSpace[a - 1];
            ObjProcGradient[i] = ProcGradient[b - 1];
        }
    }
}

void FreeProcedurals() {
    for (uint16_t*& v : ProcSpace) {
        std::free(v);
        v = nullptr;
    }
    for (float*& g : ProcGradient) {
        std::free(g);
        g = nullptr;
    }
}
