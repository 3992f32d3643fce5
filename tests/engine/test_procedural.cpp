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

uint64_t Hash(const uint16_t* v, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ (v[i] & 255)) * 1099511628211ull;
        h = (h ^ (v[i] >> 8)) * 1099511628211ull;
    }
    return h;
}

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

// The whole set-up with the fixed seed, and frames after it: any change to a generator,
// a filter, the draw order or the rounding shows here.
TEST_F(Procedurals, SetUpAndFramesMatchTheirRegressionHashes) {
    SetupProcedurals();
    for (int k = 0; k < ProcSpaceCount; ++k) ASSERT_NE(ProcSpace[k], nullptr);
    // Generators that settle left material above their source row; the others nothing.
    for (int k : {0, 1, 3}) EXPECT_GT(ProcSpace[k][At(16, 12, 16)] + ProcSpace[k][At(3, 6, 9)], 0) << k;
    for (int k : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(Hash(ProcSpace[k], ProcCells), Hash(std::vector<uint16_t>(ProcCells).data(), ProcCells)) << k;
    uint64_t h = 0;
    for (int k = 0; k < ProcSpaceCount; ++k) h = Hash(ProcSpace[k], ProcCells, h ^ uint64_t(k));
    EXPECT_EQ(h, 0xe8e897ab41d9d3c0ull) << std::hex << h;
    for (int frame = 0; frame < 3; ++frame) {
        for (int& u : ProcSpaceUsed) u = 1;
        ProceduralSpacesCalc(0, 0.04f * float(frame));
    }
    int lit[ProcSpaceCount] = {};
    for (int k = 0; k < ProcSpaceCount; ++k)
        for (int i = 0; i < ProcCells; ++i) lit[k] += ProcSpace[k][i] != 0;
    for (int k = 0; k < ProcSpaceCount; ++k) EXPECT_GT(lit[k], 0) << k;
    h = 0;
    for (int k = 0; k < ProcSpaceCount; ++k) h = Hash(ProcSpace[k], ProcCells, h ^ uint64_t(k));
    EXPECT_EQ(h, 0x6032685d04767c17ull) << std::hex << h;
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
