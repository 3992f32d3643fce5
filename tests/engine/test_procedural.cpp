// The procedural volumes: colour ramps, the filters and painters, the generators under
// the all flag and per frame, and the waves.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <vector>

#include "platform/RuntimeRand.h"
#include "render/Procedural.h"
#include "render/ProceduralFilter.h"
#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"

namespace {

inline int At(int p, int r, int c) { return p * 1024 + r * 32 + c; }

struct Volume {
    std::vector<uint16_t> cells = std::vector<uint16_t>(ProcCells, 0);
    uint16_t* v() { return cells.data(); }
    int Lit() const {
        int n = 0;
        for (uint16_t c : cells) n += c != 0;
        return n;
    }
};

class Procedurals : public ::testing::Test {
protected:
    void SetUp() override {
        FreeProcedurals();
        std::memset(ProcSpaceUsed, 0, sizeof ProcSpaceUsed);
        std::memset(ProcFountain, 0, sizeof ProcFountain);
        std::memset(ProcSparks, 0, sizeof ProcSparks);
        ResetSceneTables();
        RuntimeSrand(1);
    }
    void TearDown() override {
        FreeProcedurals();
        ResetSceneTables();
    }
};

}  // namespace

TEST(RuntimeRandom, FifteenBitGeneratorFromSeedOne) {
    RuntimeSrand(1);
    // x = x * 214013 + 2531011, (x >> 16) & 0x7FFF.
    EXPECT_EQ(RuntimeRand(), 41);
    EXPECT_EQ(RuntimeRand(), 18467);
    EXPECT_EQ(RuntimeRand(), 6334);
    RuntimeSrand(1);
}

TEST(ColorRamp, KeysStepInSixtyFourEntries) {
    std::vector<float> ramp(RampFloats, -1.0f);
    float keys[51] = {};
    keys[27] = keys[28] = keys[29] = 0.1f;   // key 9
    SetupColorRamp(3, ramp.data(), keys, 1.0f, 0.5f, 0.25f, 1);
    EXPECT_EQ(RampFactorR[3], 1.0f);
    EXPECT_EQ(RampFactorG[3], 0.5f);
    EXPECT_EQ(RampFactorB[3], 0.25f);
    EXPECT_EQ(RampMode[3], 1);
    const float* bright = ramp.data() + 4 * RampEntries;
    struct Case { int n; float value, flag; };
    const Case cases[] = {
        {0, 0, 0}, {511, 0, 0}, {512, 0, 0}, {514, 204.8f, 0}, {515, 307.2f, 1}, {576, 6553.6f, 1}, {600, 6553.6f - 24 * 102.4f, 1},
        {640, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ramp[4 * size_t(c.n) + 1], c.value, 0.05f) << c.n;
        EXPECT_NEAR(ramp[4 * size_t(c.n) + 3], c.value, 0.05f) << c.n;
        EXPECT_EQ(ramp[4 * size_t(c.n)], c.flag) << c.n;
        EXPECT_NEAR(bright[c.n], c.value, 0.05f) << c.n;
    }
}

TEST(ProcFilters, SquareAndTimesFourLimitAt16384) {
    Volume a;
    a.cells[0] = 512;
    a.cells[1] = 513;
    a.cells[2] = 40;
    a.cells[3] = 65535;
    ProcSquare(a.v());
    EXPECT_EQ(a.cells[0], 16384);
    EXPECT_EQ(a.cells[1], 16383);
    EXPECT_EQ(a.cells[2], 100);
    EXPECT_EQ(a.cells[3], 16383);
    Volume b;
    b.cells[0] = 4096;
    b.cells[1] = 4097;
    ProcTimesFour(b.v());
    EXPECT_EQ(b.cells[0], 16384);
    EXPECT_EQ(b.cells[1], 16383);
}

TEST(ProcFilters, RiseBlurCarriesMaterialUpwards) {
    Volume a;
    a.cells[size_t(At(0, 0, 0))] = 800;
    ProcRiseBlur(a.v(), 100);
    // (800 - 100) >> 3 above the cell and diagonally above, wrapping at the edges ...
    for (auto [p, r, c] : {std::array<int, 3>{0, 1, 0}, {0, 1, 1}, {0, 1, 31}, {1, 1, 0}, {31, 1, 0}, {0, 31, 0}})
        EXPECT_EQ(a.cells[size_t(At(p, r, c))], 87) << p << " " << r << " " << c;
    // ... and the cell itself last, with its new neighbours above and below: 2 x 800 + 87 + 87 - 100.
    EXPECT_EQ(a.cells[size_t(At(0, 0, 0))], 209);
    EXPECT_EQ(a.cells[size_t(At(0, 2, 0))], 0);

    Volume b;
    b.cells[size_t(At(3, 5, 7))] = 999;
    std::vector<uint16_t> before = b.cells;
    ProcRiseBlurRows(b.v(), 0, 10, 9);
    EXPECT_EQ(b.cells, before);
    ProcRiseBlurRows(b.v(), 0, 5, 5);
    // Only row 5 changes; the row neighbours are taken in the row itself, the left one
    // already new: 999 >> 3 = 124 before the cell, (2 x 999 + 124) >> 3 = 265 at it.
    EXPECT_EQ(b.cells[size_t(At(3, 5, 6))], 124);
    EXPECT_EQ(b.cells[size_t(At(3, 5, 7))], 265);
    EXPECT_EQ(b.cells[size_t(At(3, 5, 8))], 265 >> 3);
    EXPECT_EQ(b.cells[size_t(At(3, 6, 7))], 0);
    EXPECT_EQ(b.cells[size_t(At(3, 4, 7))], 0);
}

TEST(ProcPainters, BlobsPaintTheirClampedRange) {
    Volume one;
    ProcAddBlob(one.v(), 1.0f, 5.0f, 6.0f, 7.0f, 16);
    EXPECT_EQ(one.Lit(), 1);
    EXPECT_EQ(one.cells[size_t(At(6, 7, 5))], 16);   // (16 x 256) >> 8

    Volume edge;
    ProcAddBlob(edge.v(), 4.0f, -3.0f, 16.0f, 16.0f, 8);
    for (int p = 0; p < 32; ++p)
        for (int r = 0; r < 32; ++r)
            for (int c = 2; c < 32; ++c) ASSERT_EQ(edge.cells[size_t(At(p, r, c))], 0) << p << r << c;
    EXPECT_GT(edge.cells[size_t(At(16, 16, 0))], 0);

    Volume none;
    ProcAddBlob(none.v(), 0.4f, 5.0f, 5.5f, 5.5f, 100);
    EXPECT_EQ(none.Lit(), 0);

    // A tube is 33 blobs from its second control value to its third.
    Volume tube;
    const float c4[4] = {4, 4, 28, 28}, p4[4] = {16, 16, 16, 16}, r4[4] = {16, 16, 16, 16};
    ProcAddTube(tube.v(), 1.0f, 16, c4, p4, r4);
    EXPECT_GT(tube.cells[size_t(At(16, 16, 4))], 0);
    EXPECT_GT(tube.cells[size_t(At(16, 16, 28))], 0);
    EXPECT_EQ(tube.cells[size_t(At(16, 16, 2))], 0);
    EXPECT_EQ(tube.cells[size_t(At(16, 16, 30))], 0);
}

TEST(ProcPainters, SinePaintKnownCells) {
    Volume a;
    ProcSinePaint(a.v(), 0.0f);
    EXPECT_EQ(a.cells[size_t(At(0, 0, 0))], 16384);
    EXPECT_EQ(a.cells[size_t(At(0, 0, 8))], 16384 + 4096);    // S[512] = 4096
    EXPECT_EQ(a.cells[size_t(At(0, 4, 0))], 16384 + 4096);    // S[128 x 4]
    EXPECT_EQ(a.cells[size_t(At(6, 0, 0))], 16384 - 4096);    // S[1536] = -4096
    for (uint16_t c : a.cells) {
        ASSERT_GE(c, 4096);
        ASSERT_LE(c, 28672);
    }
}

// The random painters in their draw order, from seed 1 (draws 41, 18467, 6334, ...).
TEST(ProcPainters, NoiseRowAndFireDiscDrawInOrder) {
    Volume a;
    RuntimeSrand(1);
    ProcNoiseRow(a.v(), 32767, 511);
    EXPECT_EQ(a.cells[size_t(At(0, 2, 0))], 41 + 511);
    EXPECT_EQ(a.cells[size_t(At(0, 2, 1))], 18467 + 511);
    EXPECT_EQ(a.cells[size_t(At(0, 2, 2))], 6334 + 511);
    EXPECT_EQ(a.Lit(), 1024);
    // The disc: u = 41 first; its first cell is plane 9, column 16 (0 + 7^2 < 50):
    // (18467 & 16383) + 8191 + (41 & 4095) + (6334 & 4095) = 2083 + 8191 + 41 + 2238.
    Volume b;
    for (uint16_t& c : b.cells) c = 777;
    RuntimeSrand(1);
    ProcFireDisc(b.v());
    EXPECT_EQ(b.cells[size_t(At(9, 2, 16))], 12553);
    EXPECT_EQ(b.cells[size_t(At(9, 2, 15))], 777) << "outside the disc (1 + 49)";
    EXPECT_EQ(b.cells[size_t(At(8, 2, 16))], 777) << "outside the disc";
    EXPECT_NE(b.cells[size_t(At(16, 2, 16))], 777);
    EXPECT_EQ(b.cells[size_t(At(16, 3, 16))], 777) << "only row 2";
    RuntimeSrand(1);
}

// Cells of the eleven ramps the set-up fills, worked out from their key colours: entry 64 j + s
// lies s / 64 of the way from key j to key j + 1, in 16.16 (x 65536).
TEST_F(Procedurals, SetUpRampsFollowTheirKeyColours) {
    SetupProcedurals();
    struct Cell { int slot, n; double r, g, b; };
    const Cell cells[] = {
        {0, 448, 0.1, 0.1, 0.1}, {0, 480, 0.05, 0.05, 0.05}, {0, 608, 0.25, 0.125, 0}, {0, 1023, 0.0101563, 0, 0.0996875},
        {0, 0, 0, 0, 0},
        {1, 512, 0.15, 0, 0}, {1, 544, 0.425, 0.28, 0}, {1, 640, 0, 0.1, 0.2}, {1, 672, 0, 0.05, 0.1},
        {2, 0, 0.01, 0.01, 0.01}, {2, 32, 0.01, 0.015, 0.015}, {2, 128, 0.03, 0.05, 0.05},
        {2, 1023, 0.01, 0.0198438, 0.0198438},
        {3, 576, 0.1, 0.1, 0.1}, {3, 560, 0.075, 0.075, 0.075}, {3, 600, 0.0625, 0.0625, 0.0625}, {3, 500, 0, 0, 0},
        {4, 32, 0, 0, 0.05}, {4, 288, 0, 0.05, 0.7}, {4, 608, 0.15, 0.895, 0.99}, {4, 1000, 0.99, 0.99, 0.99},
        {5, 64, 0.03, 0, 0.1}, {5, 160, 0.325, 0, 0.45}, {5, 224, 0.25, 0, 0.3}, {5, 256, 0, 0, 0},
        {6, 352, 0.15, 0.8, 0.15}, {6, 448, 0.3, 0.99, 0.3}, {6, 992, 0.99, 0.99, 0.99},
        {7, 256, 0.46, 0.2, 0.06}, {7, 288, 0.53, 0.225, 0.08}, {7, 864, 0.9, 0.7, 0.65},
        {8, 576, 0.5, 0.55, 0.65}, {8, 608, 0.325, 0.35, 0.425}, {8, 672, 0.075, 0.075, 0.1},
        {9, 416, 0.7, 0.7, 0.945}, {9, 640, 0.7, 0.7, 0.99}, {9, 736, 0.75, 0.75, 0.99},
        {10, 288, 0.7, 0.35, 0.05}, {10, 480, 0.99, 0.65, 0.34},
    };
    for (const Cell& c : cells) {
        const float* e = ProcGradient[c.slot] + 4 * c.n;
        const double R = c.r * 65536, G = c.g * 65536, B = c.b * 65536;
        EXPECT_NEAR(e[1], R, 2.0) << c.slot << ":" << c.n;
        EXPECT_NEAR(e[2], G, 2.0) << c.slot << ":" << c.n;
        EXPECT_NEAR(e[3], B, 2.0) << c.slot << ":" << c.n;
        EXPECT_EQ(e[0], R >= 256 || G >= 256 || B >= 256 ? 1.0f : 0.0f) << c.slot << ":" << c.n;
        EXPECT_NEAR(ProcGradient[c.slot][4 * RampEntries + c.n], (R + G + B) / 3, 2.0) << c.slot << ":" << c.n;
    }
    struct Factors { int slot; float r, g, b; int mode; };
    const Factors factors[] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0.66f, 1, 1, 1}, {3, 1, 1, 1, 1}, {4, 0, 0, 0, 0},
                               {5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {7, 0, 0, 0, 0}, {8, 1, 1, 1, 1}, {9, 0, 0, 0, 0},
                               {10, 0, 0, 0, 0}};
    for (const Factors& f : factors) {
        EXPECT_EQ(RampFactorR[f.slot], f.r) << f.slot;
        EXPECT_EQ(RampFactorG[f.slot], f.g) << f.slot;
        EXPECT_EQ(RampFactorB[f.slot], f.b) << f.slot;
        EXPECT_EQ(RampMode[f.slot], f.mode) << f.slot;
    }
}

TEST_F(Procedurals, TheAllFlagRunsOnlyTheGeneratorsThatSettle) {
    Volume vols[ProcSpaceCount];
    for (int k = 0; k < ProcSpaceCount; ++k) {
        for (size_t i = 0; i < vols[k].cells.size(); ++i) vols[k].cells[i] = uint16_t(i * 7 + k);
        ProcSpace[k] = vols[k].v();
    }
    std::vector<std::vector<uint16_t>> before;
    for (auto& v : vols) before.push_back(v.cells);
    ProceduralSpacesCalc(1, 0.0f);
    for (int k : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(vols[k].cells, before[size_t(k)]) << k;
    for (int k : {0, 1, 3}) EXPECT_NE(vols[k].cells, before[size_t(k)]) << k;
    // The particles moved though nothing was painted.
    EXPECT_GT(ProcFountain[0].life, 0);
    EXPECT_GT(ProcSparks[63].y, 0.0f);
    for (int u : ProcSpaceUsed) EXPECT_EQ(u, 0);
    for (auto& p : ProcSpace) p = nullptr;
}

TEST_F(Procedurals, TubesDrawTheirRandomNumbersUnderTheAllFlag) {
    Volume v5;
    ProcSpace[5] = v5.v();
    ProceduralSpacesCalc(1, 0.0f);
    uint32_t after = RuntimeRandState;
    RuntimeSrand(1);
    for (int i = 0; i < 32 * 6; ++i) RuntimeRand();
    EXPECT_EQ(after, RuntimeRandState);
    EXPECT_EQ(v5.Lit(), 0);
    ProcSpace[5] = nullptr;
}

TEST_F(Procedurals, OnlySampledVolumesAnimate) {
    Volume vols[ProcSpaceCount];
    for (int k = 0; k < ProcSpaceCount; ++k) ProcSpace[k] = vols[k].v();
    ProcSpaceUsed[4] = 1;
    ProcSpaceUsed[7] = 1;
    ProceduralSpacesCalc(0, 2.5f);
    for (int k = 0; k < ProcSpaceCount; ++k) {
        if (k == 4 || k == 7) EXPECT_GT(vols[k].Lit(), 0) << k;
        else EXPECT_EQ(vols[k].Lit(), 0) << k;
        EXPECT_EQ(ProcSpaceUsed[k], 0) << k;
    }
    std::vector<uint16_t> kept = vols[4].cells;
    ProceduralSpacesCalc(0, 3.0f);
    EXPECT_EQ(vols[4].cells, kept);
    ProcSpaceUsed[4] = 1;
    ProceduralSpacesCalc(0, 3.0f);
    EXPECT_NE(vols[4].cells, kept);
    for (auto& p : ProcSpace) p = nullptr;
}

// The whole set-up: the generators that run under the all flag leave material above their
// source row, the others nothing; the same seed gives the same volumes.
TEST_F(Procedurals, SetUpRunsInTheSettlingGeneratorsOnly) {
    SetupProcedurals();
    for (int k = 0; k < ProcSpaceCount; ++k) ASSERT_NE(ProcSpace[k], nullptr);
    for (int k : {0, 1, 3}) EXPECT_GT(ProcSpace[k][At(16, 12, 16)] + ProcSpace[k][At(3, 6, 9)], 0) << k;
    const std::vector<uint16_t> zero(ProcCells, 0);
    std::vector<std::vector<uint16_t>> first;
    for (int k = 0; k < ProcSpaceCount; ++k) {
        first.emplace_back(ProcSpace[k], ProcSpace[k] + ProcCells);
        if (k != 0 && k != 1 && k != 3) {
            EXPECT_EQ(first.back(), zero) << k;
        }
    }
    // The ramps of slots 0 to 10 are filled, 11 to 15 only allocated.
    for (int s = 0; s < ProcGradientCount; ++s) {
        ASSERT_NE(ProcGradient[s], nullptr);
        float sum = 0;
        for (int i = 0; i < RampFloats; ++i) sum += ProcGradient[s][i];
        if (s <= 10) EXPECT_GT(sum, 0.0f) << s;
        else EXPECT_EQ(sum, 0.0f) << s;
    }
    FreeProcedurals();
    for (auto* p : ProcSpace) EXPECT_EQ(p, nullptr);
    std::memset(ProcFountain, 0, sizeof ProcFountain);
    std::memset(ProcSparks, 0, sizeof ProcSparks);
    RuntimeSrand(1);
    SetupProcedurals();
    for (int k = 0; k < ProcSpaceCount; ++k)
        EXPECT_EQ(std::vector<uint16_t>(ProcSpace[k], ProcSpace[k] + ProcCells), first[size_t(k)]) << k;
}

// Cells of the frame generators worked out by hand, after the set-up.
TEST_F(Procedurals, FrameGeneratorsPaintTheirCellsAfterTheSetUp) {
    SetupProcedurals();
    // Volume 4 at time 0: the two blobs of radius 13 and weight 2 at rows 31 and 0; the four
    // rising ones sit at row -8 and reach no cell. At (p 16, r 31, c 16): d = 169, q = 43264,
    // (2 q) >> 8 = 338, squared / 16 = 7140. Four columns off: e = 43264 - 64^2, 306, 5852.
    // At row 12: d = 169 - 144, q = 6400, 50, 156. Row 16 is out of both.
    // Volume 7 at time 0: the tubes i = 0 of both sets run from the centre to row 24 (column
    // and plane 16) with weights nearest(5 + 1.5625 k); at row 26 the steps k = 29 to 32 (rows
    // 23.25 to 24) add (50 x 368) >> 8 + (52 x 704) >> 8 + (53 x 1008) >> 8 + (55 x 1280) >> 8
    // = 697 each, no other tube comes within 3: 4 x 1394 = 5576.
    ProcSpaceUsed[4] = ProcSpaceUsed[7] = 1;
    ProceduralSpacesCalc(0, 0.0f);
    struct Cell { int k, p, r, c; int value; };
    const Cell atZero[] = {
        {4, 16, 31, 16, 7140}, {4, 16, 0, 16, 7140}, {4, 16, 31, 20, 5852}, {4, 16, 12, 16, 156},
        {4, 16, 13, 16, 0}, {4, 16, 16, 16, 0}, {7, 16, 26, 16, 5576}, {7, 16, 27, 16, 0},
    };
    for (const Cell& c : atZero) EXPECT_EQ(ProcSpace[c.k][At(c.p, c.r, c.c)], c.value) << c.k << ":" << c.p << "," << c.r << "," << c.c;
    // Volume 2 at time 1.28: t1 = 128, t2 = 256, t3 = 384, S[i] = 4096 sin(i pi / 1024).
    // (0, 0, 0): nearest(1567.47 + nearest(2896.31 + 16384 + 3784.21)) = 1567.47 + 23065 -> 24632.
    // (4, 0, 0): S[1280] = -2896.31: 1567.47 + nearest(17271.90) -> 18839.
    // (0, 0, 8): S[640] = 3784.21: 3784.21 + 23065 -> 26849.
    ProcSpaceUsed[2] = 1;
    ProceduralSpacesCalc(0, 1.28f);
    EXPECT_EQ(ProcSpace[2][At(0, 0, 0)], 24632);
    EXPECT_EQ(ProcSpace[2][At(4, 0, 0)], 18839);
    EXPECT_EQ(ProcSpace[2][At(0, 0, 8)], 26849);
}

// The particle volumes paint a blob per particle after moving it; particles placed by hand,
// all alive, so that none respawns: one at the centre, the others far outside the volume.
TEST_F(Procedurals, FountainAndSparksPaintWhereTheirParticlesMoved) {
    static uint16_t v6[ProcCells], v8[ProcCells];
    ProcSpace[6] = v6;
    ProcSpace[8] = v8;
    for (ProcParticle& q : ProcFountain) q = {100, 10, 100, 0, 0, 0, 50};
    for (ProcParticle& q : ProcSparks) q = {100, 10, 100, 0, 0, 0, 50};
    ProcFountain[0] = {16, 10, 16, 0, 0, 0, 50};
    ProcSparks[0] = {16, 10, 16, 0, 0, 0, 50};
    const uint32_t seed = RuntimeRandState;
    ProcSpaceUsed[6] = ProcSpaceUsed[8] = 1;
    ProceduralSpacesCalc(0, 0.0f);
    EXPECT_EQ(RuntimeRandState, seed) << "no particle respawned";
    EXPECT_EQ(ProcFountain[0].life, 49);
    EXPECT_FLOAT_EQ(ProcFountain[0].vy, -0.02f);
    EXPECT_FLOAT_EQ(ProcSparks[0].vy, 0.04f);
    // Fountain: radius 4, weight 12 at row y - 2 = 8: d = 16, q = 4096, 192, squared / 16 = 2304;
    // two columns off e = 4096 - 32^2, 144, 1296.
    EXPECT_EQ(v6[At(16, 8, 16)], 2304);
    EXPECT_EQ(v6[At(16, 8, 18)], 1296);
    EXPECT_EQ(v6[At(16, 13, 16)], 0);
    // Sparks: radius 5 - 0.02 x 49 = 4.02, weight 42: q = nearest(256 x 16.1604) = 4137; at the
    // centre (42 q) >> 8 = 678, squared beyond 16384: 16383; three columns off e = 4137 - 48^2
    // = 1833, 300, 5625.
    EXPECT_EQ(v8[At(16, 8, 16)], 16383);
    EXPECT_EQ(v8[At(16, 8, 19)], 5625);
    ProcSpace[6] = ProcSpace[8] = nullptr;
}

TEST(Waves, KnownValuesAndTheOutsideCases) {
    EXPECT_FLOAT_EQ(ProceduralWave(4, 0.1f, 0.2f, 0.3f), std::sin(0.6f));
    EXPECT_FLOAT_EQ(ProceduralWave(9, 0.0f, 0.0f, 0.0f), -1.0f);
    EXPECT_FLOAT_EQ(ProceduralWave(12, 0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ProceduralWave(1, 0.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(ProceduralWave(0, 1.0f, 2.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(ProceduralWaveDiff(0, 1, 2, 3, 4, 5, 6), 1.0f);
    EXPECT_FLOAT_EQ(ProceduralWaveDiff(15, 1, 2, 3, 4, 5, 6), 1.0f);
    // k 3 scales by 0.5: (sin 0 cos 0 + sin 0 cos 0 - (sin(x - z) cos(y - z) + sin x cos y)) / 2 + 1.
    float w = std::sin(0.5f - 0.0f) * std::cos(0.0f) + std::sin(0.5f) * std::cos(0.0f);
    EXPECT_FLOAT_EQ(ProceduralWaveDiff(3, 0, 0, 0, 0.5f, 0, 0), (0.0f - w) * 0.5f + 1.0f);
}
