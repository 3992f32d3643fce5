// The frame pipeline's stage order, gates and brackets, timed with the stepping clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "render/raymoveprimitive.h"
#include "scene/EngineSettings.h"

namespace {

class Frame : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
        host::headless::SetClockStep(1000);   // every clock read is 1 ms later
        SetupTimer(host::PerformanceFrequency());
        ResetEngineSettings();
        ResetRunState();
        win_ = new NormalWin();
        LibNormalWin = win_;
        ASSERT_NE(win_->InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        DisplayWidth = 320;
        DisplayHeight = 240;
    }
    void TearDown() override {
        delete win_;
        LibNormalWin = nullptr;
        host::Quit();
        RunFolder::TearDown();
    }
    NormalWin* win_ = nullptr;
};

std::set<int> Range(int a, int b) {
    std::set<int> s;
    for (int i = a; i <= b; ++i) s.insert(i);
    return s;
}

}  // namespace

TEST_F(Frame, GatesSkipSubStagesWithTheirBrackets) {
    struct Case { const char* what; void (*set)(); std::set<int> skipped; };
    const std::set<int> mirrors = {21, 22, 23, 24, 39, 40};
    auto join = [](std::set<int> a, const std::set<int>& b) { a.insert(b.begin(), b.end()); return a; };
    const Case cases[] = {
        {"defaults (no mirror in view)", [] {}, mirrors},
        {"reflection 0", [] { EngineSettings.reflection = 0; }, mirrors},
        {"volumetric 0", [] { EngineSettings.volumetric = 0; }, join(mirrors, Range(34, 43))},
        {"gridsize 8", [] { EngineSettings.gridsize = 8; }, join(mirrors, Range(36, 43))},
        {"gridsize 1", [] { EngineSettings.gridsize = 1; }, join(mirrors, Range(36, 43))},
        {"checkvisibles 0", [] { EngineSettings.checkvisibles = 0; }, join(mirrors, Range(15, 18))},
        // "call only" gates keep their bracket.
        {"area lights and radiosity off", [] { EngineSettings.arealightmaxnodes = 0; EngineSettings.radiosity = 0; },
         mirrors},
    };
    for (const Case& c : cases) {
        ResetEngineSettings();
        ResetStageTimes();
        FramesRendered = 0;
        c.set();
        RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
        int subs = 0;
        for (int k = 0; k < SubStageCount; ++k) {
            bool skipped = c.skipped.count(k) != 0;
            // A bracket is two reads: 1 ms between them.
            EXPECT_EQ(SubStageTime[k], skipped ? 0 : 1000) << c.what << ": " << SubStageNames[k];
            subs += !skipped;
        }
        // Each main stage: its own closing read plus two per sub-stage inside it.
        EXPECT_FLOAT_EQ(AllStageTime, float(15 + 2 * subs) * 10.0f) << c.what;
        EXPECT_FLOAT_EQ(StageTime[3], 10.0f) << c.what;
        EXPECT_FLOAT_EQ(StageTime[2], 10.0f) << c.what;   // RenderingPass2's bracket, run or not
    }
}

TEST_F(Frame, StageTotalsGrowOnlyForFramesOfTheTimeline) {
    FramesRendered = 4999;
    RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
    const float once = AllStageTime;
    EXPECT_GT(once, 0.0f);
    FramesRendered = 5000;
    RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
    EXPECT_FLOAT_EQ(AllStageTime, once);
    EXPECT_EQ(SubStageTime[0], 1000);
}

TEST_F(Frame, GridValuesAfterTheFrameAreThoseOfStepFour) {
    for (int grid : {1, 4, 8, 16}) {
        EngineSettings.gridsize = grid;
        RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
        EXPECT_EQ(GridStepX, 4) << grid;
        EXPECT_EQ(GridStepY, 4) << grid;
        EXPECT_EQ(HalfStepX, 2) << grid;
        EXPECT_EQ(GridShiftX, 2) << grid;
        EXPECT_EQ(HalfShiftY, 1) << grid;
    }
}

TEST_F(Frame, ViewPyramidTurnsWithTheCamera) {
    struct Case { float pitch, heading, bank; float in[3]; float out[3]; };
    const Case cases[] = {
        {0, 0, 0, {-320, 240, 0}, {-320, 240, 0}},
        {0, 90, 0, {1, 0, 0}, {0, 0, 1}},
        {90, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {0, 0, 90, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        std::memcpy(ViewPyramid[1], c.in, sizeof c.in);
        SetCameraPos(0, 0, 0, c.pitch, c.heading, c.bank);
        // Mouse-look on: the camera keeps the position and angles just set.
        RenderFrame(320, 240, 0, 0, 0, 0, 0.0f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ViewWorld[1][i], c.out[i], 1e-4) << i;
    }
    SetCameraPos(0, 0, 0, 0, 0, 0);
}

TEST_F(Frame, PerFrameValues) {
    EngineSettings.ambient = 20;
    EngineSettings.screenhalf = 1;
    RenderFrame(320, 180, 0, 250, 1, 0, 0.0f);
    EXPECT_FLOAT_EQ(AnimTime, 2.5f);
    EXPECT_FLOAT_EQ(ShadeScale, 0.8f);
    EXPECT_EQ(XSplit, 160);
    EXPECT_FLOAT_EQ(ColumnScale[160], 0.5f);
    ScreenDesc d;
    LibNormalWin->GetScreen(&d);
    // Letterbox: the frame position is centred vertically.
    EXPECT_EQ(FramePos - reinterpret_cast<uint32_t*>(d.address), (240 - 180) / 2 * 320);
    EXPECT_EQ(AAStamp, 1);
}

TEST_F(Frame, WarmUpRunsFiveSecondsOfBlocks) {
    struct Case { int64_t step; int blocks; };
    // 250 blocks are as many as a real five seconds run on a fast machine.
    const Case cases[] = {{1000000, 5}, {300000, 17}, {5000000, 1}, {4999999, 2}, {20000, 250}};
    for (const Case& c : cases) {
        host::headless::SetClockStep(c.step);
        SetupTimer(host::PerformanceFrequency());
        EXPECT_EQ(WarmUp(), c.blocks) << c.step;
    }
}

TEST(EngineTimer, TicksFromTheCounterFrequency) {
    struct Case { int64_t frequency, divisor, scale; };
    const Case cases[] = {
        {3579545, 3579545, 1}, {10000000, 10000000, 1}, {10000001, 100000, 100},
        {3000000000LL, 100000, 30000}, {1000000000LL, 100000, 10000}, {int64_t(1) << 40, 100000, (int64_t(1) << 40) / 100000},
    };
    for (const Case& c : cases) {
        SetupTimer(c.frequency);
        EXPECT_EQ(TimerDivisor, c.divisor) << c.frequency;
        EXPECT_EQ(TimerScale, c.scale) << c.frequency;
    }
}

TEST(EngineSizes, ScreenModesAndLetterbox) {
    struct Case { int mode, w, h, letterbox; bool known; };
    const Case cases[] = {
        {0, 320, 240, 180, true}, {1, 512, 384, 288, true}, {2, 640, 480, 360, true}, {3, 800, 600, 448, true},
        {4, 1024, 768, 576, true}, {5, 1280, 1024, 768, true}, {6, 1600, 1200, 900, true},
        {-1, 640, 480, 360, false}, {7, 640, 480, 360, false},
    };
    for (const Case& c : cases) {
        int w, h;
        EXPECT_EQ(ScreenSizeFor(c.mode, &w, &h), c.known) << c.mode;
        EXPECT_EQ(w, c.w) << c.mode;
        EXPECT_EQ(h, c.h) << c.mode;
        EXPECT_EQ(LetterboxHeight(h), c.letterbox) << c.mode;
    }
}
