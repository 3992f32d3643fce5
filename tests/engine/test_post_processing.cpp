// Anti-aliasing and depth of field on tiny frames with known answers.
#include <cstring>
#include <string>

#include "app/PostProcessing.h"
#include "post_fixture.h"

using namespace posttest;

namespace {

class AntiAlias : public PostFrame {};
class DepthOfField : public PostFrame {};

// ---- the fill-grid corner rules ----

struct FillCase {
    const char* name;
    int a, b, c, d;            // corner ids (0,0), (4,0), (0,4), (4,4) of one 4 x 4 block
    const char* expected[5];   // ids after the fill, rows top down; '.' is the untouched 9
};

TEST_F(AntiAlias, FillGridCornerRules) {
    // One block: the area holds only its top-left corner.
    const FillCase cases[] = {
        {"all corners agree", 1, 1, 1, 1, {"11111", "1111.", "1111.", "1111.", "1...1"}},
        {"top pair agrees", 1, 1, 2, 2, {"11111", ".....", ".....", ".....", "2...2"}},
        {"left pair agrees", 1, 2, 1, 2, {"1...2", "1....", "1....", "1....", "1...2"}},
        {"a = b = d", 1, 1, 2, 1, {"11111", ".11..", "..1..", ".....", "2...1"}},
        {"a = c = d", 1, 2, 1, 1, {"1...2", "11...", "111..", "1....", "1...1"}},
        {"no two agree", 1, 2, 3, 4, {"1...2", ".....", ".....", ".....", "3...4"}},
    };
    for (const FillCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        Make(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) Id(x, y) = 9;
        Id(0, 0) = fc.a;
        Id(4, 0) = fc.b;
        Id(0, 4) = fc.c;
        Id(4, 4) = fc.d;
        AntiAliasFillGrid(frame_, pitch_, 0, 0, 4, 4, RayRecordGrid, 4, 4, 5, 5);
        for (int y = 0; y < 5; ++y) {
            std::string row;
            for (int x = 0; x < 5; ++x) row += Id(x, y) == 9 ? '.' : char('0' + Id(x, y));
            EXPECT_EQ(row, fc.expected[y]) << "row " << y;
        }
        FreeBuffers();
    }
}

// A quarter that the second pass filled as one object (no mark of this frame) holds records of
// earlier frames between its corners: they take the object of its corner on the grid point. A
// quarter it split keeps what it traced there.
TEST_F(AntiAlias, FillGridQuartersTheSecondPassFilledTakeTheirObject) {
    Make(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) Id(x, y) = 9;   // as an earlier frame left them
    // Corners a = c = d = 1, b = 2; the split points as the second pass traced them: the
    // top-right sub-block saw object 2 at all four corners and was filled without a mark.
    Id(0, 0) = 1; Id(4, 0) = 2; Id(0, 4) = 1; Id(4, 4) = 1;
    Id(2, 0) = 2; Id(0, 2) = 1; Id(2, 2) = 2; Id(4, 2) = 2; Id(2, 4) = 1;
    Id(1, 0) = 7;   // traced in the split top-left sub-block
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) FrameBuffers[3][size_t(y) * size_t(pitch_) + size_t(x)] = 0;
    AntiAliasFillGrid(frame_, pitch_, 0, 0, 4, 4, RayRecordGrid, 4, 4, 5, 5);
    EXPECT_EQ(Id(2, 2), 1);   // the centre, a = c = d
    EXPECT_EQ(Id(3, 0), 2);
    EXPECT_EQ(Id(2, 1), 2);
    EXPECT_EQ(Id(3, 1), 2);
    EXPECT_EQ(Id(1, 0), 7);
    EXPECT_EQ(Id(1, 1), 1);   // t = l = e in the top-left quarter
}

// The quarters of a block see the left-edge middle that the block to their right set.
TEST_F(AntiAlias, FillGridQuartersSeeTheNextBlocksMiddle) {
    Make(9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) Id(x, y) = 9;
    Id(0, 0) = 1; Id(4, 0) = 1; Id(8, 0) = 3;
    Id(0, 4) = 2; Id(4, 4) = 1; Id(8, 4) = 3;
    AntiAliasFillGrid(frame_, pitch_, 0, 0, 9, 5, RayRecordGrid, 4, 4, 9, 5);
    EXPECT_EQ(Id(4, 2), 1);   // the right block's left middle
    EXPECT_EQ(Id(3, 1), 1);   // the left block's top-right quarter, filled with it
    EXPECT_EQ(Id(3, 0), 1);
}

// The last column's blocks take their right corners from the grid's edge: nothing wraps into the next row.
TEST_F(AntiAlias, FillGridColumnsDoNotWrapIntoTheNextRow) {
    Make(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) Id(x, y) = x == 5 ? 8 : 5;
    AntiAliasFillGrid(frame_, pitch_, 0, 0, 6, 5, RayRecordGrid, 4, 4, 6, 6);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(Id(5, y), 8) << y;
    EXPECT_EQ(Id(3, 3), 5);
}

TEST_F(AntiAlias, FillGridIgnoresBadBlocksAndNullGrids) {
    Make(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Id(x, y) = (x + y) & 1 ? 4 : 9;
    for (int g : {0, -4, 1}) AntiAliasFillGrid(frame_, pitch_, 0, 0, 8, 8, RayRecordGrid, g, g, 8, 8);
    AntiAliasFillGrid(frame_, pitch_, 0, 0, 8, 8, nullptr, 4, 4, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Id(x, y), (x + y) & 1 ? 4 : 9);
}

// ---- AntiAliasEdges ----

TEST_F(AntiAlias, EdgesAllFourNeighboursDifferent) {
    Make(8, 8);
    Fill(Grey(0));
    Id(3, 3) = 1; Id(2, 3) = 2; Id(4, 3) = 3; Id(3, 2) = 4; Id(3, 4) = 5;
    At(3, 3) = 0x804020; At(2, 3) = 0x000000; At(4, 3) = 0xFFFFFF; At(3, 2) = 0x102040; At(3, 4) = 0x080808;
    AntiAliasEdges(frame_, pitch_, 0, 0, 8, 8, RayRecordGrid, 1, 1, 8, 8, 0);
    // (4 x centre + left + right + up + down) >> 3 worked by hand per channel.
    EXPECT_EQ(At(3, 3), uint32_t(98 << 16 | 68 << 8 | 56));
    EXPECT_EQ(At(5, 5), 0u);   // inside one object: untouched
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(AntiAlias, EdgesReadTheOriginalNeighbours) {
    Make(6, 3);
    const int col[6] = {0, 0, 80, 160, 160, 160};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            At(x, y) = Grey(col[x]);
            Id(x, y) = x < 2 ? 1 : 2;
        }
    AntiAliasEdges(frame_, pitch_, 0, 0, 6, 3, RayRecordGrid, 1, 1, 6, 3, 0);
    EXPECT_EQ(At(1, 0), Grey(10));   // (0 + 80) >> 3
    EXPECT_EQ(At(2, 0), Grey(80));   // (320 + 0 + 160 + 80 + 80) >> 3, the left neighbour as it was
    EXPECT_EQ(At(3, 0), Grey(160));
}

TEST_F(AntiAlias, EdgesAtTheFramesEdgeUseTheCentre) {
    Make(6, 6);
    Fill(Grey(40));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) Id(x, y) = 2;
    Id(0, 0) = 1;
    At(0, 0) = Grey(200);
    AntiAliasEdges(frame_, pitch_, 0, 0, 6, 6, RayRecordGrid, 1, 1, 6, 6, 0);
    EXPECT_EQ(At(0, 0), Grey(160));   // (4 x 200 + 200 + 40 + 200 + 40) >> 3
    EXPECT_EQ(GuardChanged(), 0);
}

// ---- AntiAliasObjectEdges ----

class ObjectEdges : public PostFrame {
protected:
    void Stamp(int x, int y, uint32_t low) {
        uint32_t& e = FrameBuffers[3][size_t(y) * size_t(pitch_) + size_t(x)];
        e = (e & ~0x7FFFu) | low;
    }
    void Run(int x, int y, uint32_t high) {
        uint32_t& e = FrameBuffers[3][size_t(y) * size_t(pitch_) + size_t(x & ~15)];
        e = (e & 0x7FFFu) | high << 15;
    }
};

TEST_F(ObjectEdges, MarkedPixelsOfThisFrameOnly) {
    Make(40, 8);
    AAStamp = 5;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x) At(x, y) = Grey(100);
    At(3, 1) = Grey(20); At(3, 3) = Grey(40); At(2, 2) = Grey(8); At(4, 2) = Grey(16);
    At(19, 1) = Grey(20);
    At(35, 1) = Grey(20);
    Run(0, 2, 5);   Stamp(3, 2, 5);    // this frame's run and pixel
    Run(16, 2, 4);  Stamp(19, 2, 5);   // the run is of another frame
    Run(32, 2, 5);  Stamp(35, 2, 4);   // the pixel is of another frame
    AntiAliasObjectEdges(frame_, pitch_, 0, 0, 40, 8, RayRecordGrid, 4, 4, 40, 8, 0);
    EXPECT_EQ(At(3, 2), Grey(43));     // (2 x (100 + 20 + 40) + 8 + 16) >> 3
    EXPECT_EQ(At(19, 2), Grey(100));
    EXPECT_EQ(At(35, 2), Grey(100));
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(ObjectEdges, ReadTheOriginalRowAbove) {
    Make(16, 8);
    AAStamp = 7;
    const int row[6] = {100, 0, 40, 200, 200, 200};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) At(x, y) = Grey(row[y]);
    for (int y : {2, 3}) {
        Run(0, y, 7);
        Stamp(5, y, 7);
    }
    AntiAliasObjectEdges(frame_, pitch_, 0, 0, 16, 8, RayRecordGrid, 1, 1, 16, 8, 0);
    EXPECT_EQ(At(5, 2), Grey(70));    // (2 x (40 + 0 + 200) + 40 + 40) >> 3
    EXPECT_EQ(At(5, 3), Grey(160));   // (2 x (200 + 40 + 200) + 400) >> 3, the pixel above as it was
}

TEST_F(ObjectEdges, EdgesOfTheAreaUseTheCentre) {
    Make(16, 6);
    AAStamp = 3;
    Fill(Grey(16));
    At(0, 0) = Grey(160);
    Run(0, 0, 3);
    Stamp(0, 0, 3);
    AntiAliasObjectEdges(frame_, pitch_, 0, 0, 16, 6, RayRecordGrid, 1, 1, 16, 6, 0);
    EXPECT_EQ(At(0, 0), Grey(106));   // (2 x (160 + 160 + 16) + 160 + 16) >> 3: no row above, no left
    EXPECT_EQ(GuardChanged(), 0);
}

// Stamps never match a cleared entry; a new count clears what an earlier one left.
TEST_F(ObjectEdges, StampsNeverMatchClearedEntries) {
    Make(16, 4);
    EXPECT_EQ(NextAAStamp(0), 1);
    EXPECT_EQ(NextAAStamp(5), 6);
    FrameBuffers[3][5] = 1u << 15 | 1u;
    EXPECT_EQ(NextAAStamp(32767), 1);
    EXPECT_EQ(FrameBuffers[3][5], 0u);
    int s = 0;
    for (int i = 0; i < 70000; ++i) {
        s = NextAAStamp(s);
        ASSERT_GE(s, 1);
        ASSERT_LE(s, 32767);
    }
    // A frame whose stamps are all cleared is left as it is.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) At(x, y) = Grey(x * 8 + y);
    AAStamp = NextAAStamp(0);
    AntiAliasObjectEdges(frame_, pitch_, 0, 0, 16, 4, RayRecordGrid, 1, 1, 16, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(At(x, y), Grey(x * 8 + y));
}

TEST(PostBuffers, FrameBuffersStartCleared) {
    AllocBuffers(16, 8, 16, 8);
    for (uint32_t* f : FrameBuffers)
        for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(f[i], 0u);
    // What an earlier run left in the memory does not show in the next one's buffers.
    for (int round = 0; round < 3; ++round) {
        for (uint32_t* f : FrameBuffers) std::memset(f, 0xA7, 16 * 8 * 4);
        std::memset(LightGrid, 0xA7, 16 * 8 * sizeof(LightRecord));
        FreeBuffers();
        AllocBuffers(16, 8, 16, 8);
        for (uint32_t* f : FrameBuffers)
            for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(f[i], 0u) << round;
        const auto* l = reinterpret_cast<const unsigned char*>(LightGrid);
        for (size_t i = 0; i < 16 * 8 * sizeof(LightRecord); ++i) ASSERT_EQ(l[i], 0) << round;
    }
    FreeBuffers();
}

// ---- uniform frames stay uniform ----

TEST_F(AntiAlias, UniformFramesStayUniformUnderBothModes) {
    const uint32_t c = 0x8A4C17;
    Make(23, 17);
    Fill(c);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) Id(x, y) = (x * 7 + y * 3) % 5;   // edges everywhere
    AntiAliasFillGrid(frame_, pitch_, 0, 0, 23, 17, RayRecordGrid, 4, 4, 23, 17);
    AntiAliasEdges(frame_, pitch_, 0, 0, 23, 17, RayRecordGrid, 4, 4, 23, 17, 0);
    EXPECT_EQ(NotEqual(c), 0);
    AAStamp = 9;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            FrameBuffers[3][size_t(y) * size_t(pitch_) + size_t(x)] = 9u;
            if ((x & 15) == 0) FrameBuffers[3][size_t(y) * size_t(pitch_) + size_t(x)] |= 9u << 15;
        }
    AntiAliasObjectEdges(frame_, pitch_, 0, 0, 23, 17, RayRecordGrid, 4, 4, 23, 17, 0);
    EXPECT_EQ(NotEqual(c), 0);
    EXPECT_EQ(GuardChanged(), 0);
}

// ---- depth of field ----

class Dof : public PostFrame {
protected:
    void Depth(float d) {
        for (int i = 0; i < w_ * h_; ++i) HitDistGrid[2 * i] = d;
    }
    void Run(float focus2) {
        GridStepX = GridStepY = 4;
        FarDist2 = 65536.0f;
        FarDist2Scale = 65536.0f / FarDist2;
        DepthOfFieldPrepare(w_, h_, frame_, pitch_);
        DepthOfFieldBlur(w_, h_, 4, 4, frame_, pitch_, focus2, FarDist2 * 0.001f, FarDist2 * 0.999f);
    }
};

TEST_F(Dof, SinglePixelSpreadsAsAWeightedAverage) {
    Make(16, 16);
    Depth(16384.0f);   // o = 16384: each neighbour weighs a quarter of the centre
    At(5, 5) = Grey(255);
    Run(0.0f);
    EXPECT_EQ(At(5, 5), Grey(85));   // 255 / (1 + 8 / 4)
    EXPECT_EQ(At(4, 5), Grey(21));   // 255 / 4 / 3 = 21.25
    EXPECT_EQ(At(6, 6), Grey(21));
    EXPECT_EQ(At(7, 5), Grey(0));
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(Dof, SharpAtTheFocusAndBeyondTheFarLimit) {
    struct Case { const char* name; float depth, focus2; bool blurred; };
    const Case cases[] = {
        {"at the focus", 30000.0f, 30000.0f, false},
        {"within the near limit", 30000.0f, 30060.0f, false},
        {"at the far limit", 65536.0f * 0.999f, 0.0f, false},
        {"beyond the far limit", 70000.0f, 0.0f, false},
        {"between", 30000.0f, 10000.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(16, 16);
        Depth(c.depth);
        At(5, 5) = Grey(255);
        Run(c.focus2);
        EXPECT_EQ(At(5, 5) != Grey(255), c.blurred);
        FreeBuffers();
    }
}

TEST_F(Dof, UniformStaysUniformUpToTheFarLimit) {
    // o near 65535: the weighted sum no longer fits 32 bits.
    for (float b : {200.0f, 16384.0f, 60000.0f, 65400.0f}) {
        for (uint32_t c : {Grey(255), 0x00FF7F01u, Grey(0)}) {
            SCOPED_TRACE(std::to_string(b) + " " + std::to_string(c));
            Make(22, 18);   // not multiples of the step: the last blocks reach past the prepared area
            // What an earlier frame may have left in the buffer past the prepared area.
            for (int i = 0; i < 22 * 18 * 2; ++i) DepthOfFieldGrid[i] = 0x0FF80FF8;
            Fill(c);
            Depth(b);
            Run(0.0f);
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 22; ++x)
                    for (int k = 0; k < 3; ++k) {
                        const int got = int((At(x, y) >> (8 * k)) & 255u), want = int((c >> (8 * k)) & 255u);
                        ASSERT_LE(std::abs(got - want), 1) << x << "," << y;
                    }
            EXPECT_EQ(GuardChanged(), 0);
            FreeBuffers();
        }
    }
}

TEST_F(Dof, TwoPassesBlurTheBlurredFrame) {
    Make(16, 16);
    Depth(16384.0f);
    At(5, 5) = Grey(255);
    Run(0.0f);
    Run(0.0f);
    // Second pass, by hand: centre 85 with four neighbours at 21 and four diagonal ones at 21.
    // t = (1368 x 65536 + 16384 x 8 x 344) >> 12 = 32896; (1365 x 32400) >> 20 = 42.
    EXPECT_EQ(At(5, 5), Grey(42));
}

TEST_F(Dof, NullBuffersAndBadSteps) {
    Make(16, 16);
    Fill(Grey(90));
    At(5, 5) = Grey(255);
    Depth(16384.0f);
    FarDist2Scale = 1.0f;
    DepthOfFieldPrepare(16, 16, frame_, pitch_);
    for (int s : {0, -4}) DepthOfFieldBlur(16, 16, s, s, frame_, pitch_, 0.0f, 65.0f, 65470.0f);
    DepthOfFieldBlur(16, 16, 4, 4, nullptr, pitch_, 0.0f, 65.0f, 65470.0f);
    DepthOfFieldPrepare(16, 16, nullptr, pitch_);
    EXPECT_EQ(At(5, 5), Grey(255));
}

}  // namespace
