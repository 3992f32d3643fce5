/*
 * Checks the record of a benchmark run and a set of rounding helpers. The record tests fill a few
 * fields or a short timeline, run one operation such as Reset, CalcFPS or ComputeScore, and
 * compare the outcome with figures worked out by hand. FastestFrame and SlowestFrame stand apart
 * from the other fields: assignment and comparison pass over them, so they belong to one object
 * and not to the data it holds. The rounding tests pin the results at ties, at NaN and at the ends
 * of the number ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "model/BenchData.h"
#include "model/Rounding.h"

namespace {

// The record goes on the heap because its timeline alone holds at least 10000 floats.
// FramesRendered becomes the number of times given, so an empty list makes a record of no frames.
// The list has to fit the timeline, as its length is not checked here.
std::unique_ptr<CBenchData> RecordWithTimeline(std::initializer_list<float> times) {
    auto r = std::make_unique<CBenchData>();
    int i = 0;
    for (float t : times) r->Timeline[i++] = t;
    r->FramesRendered = i;
    return r;
}

}  // namespace

TEST(BenchData, ResetValues) {
    auto r = std::make_unique<CBenchData>();
    r->Timeline[9999] = 5.0f;
    r->SubStageTimes[13][19] = 1.0f;
    r->Settings.Screen_X_Size = 640;
    r->System.L2Cache.SizeKB = 512;
    r->FastestFrame = 7;
    r->Reset();
    EXPECT_EQ(r->Timeline[9999], 0.0f);
    EXPECT_EQ(r->SubStageTimes[13][19], 0.0f);
    // Unset fields come in three kinds: -1 for sizes and speeds, 0 for flags and "N/A" for texts.
    EXPECT_EQ(r->Settings.Screen_X_Size, -1);
    EXPECT_EQ(r->Settings.Screen_Bitdepth, -1);
    EXPECT_EQ(r->Settings.Shadows, 0);
    EXPECT_EQ(r->Settings.ActSceneName, "N/A");
    EXPECT_EQ(r->System.L2Cache.SizeKB, -1);
    EXPECT_EQ(r->System.L2Cache.UopCache, 0);
    EXPECT_EQ(r->System.CPUMHz, -1);
    EXPECT_EQ(r->System.HasTSC, 0);
    EXPECT_EQ(r->System.Vendor, "N/A");
    EXPECT_EQ(r->Comment, "N/A");
    EXPECT_EQ(r->Date, "N/A");
    EXPECT_EQ(r->FastestFrame, 7);  // only FindMinMaxFrames sets it
}

TEST(BenchData, FastestAndSlowestFramesKeepTheFirstOfTies) {
    // Case has to stay an aggregate: the arrays behind the braced time lists live as long as cases
    // only because they initialise the members directly. With a constructor in between, the lists
    // would dangle in the loop.
    struct Case {
        std::initializer_list<float> times;
        int fastest, slowest;
    } cases[] = {
        {{}, 0, 0},
        {{0, 0, 0}, 0, 0},
        {{40, 20, 60, 20, 60}, 1, 2},
        {{10, 30, 10, 30}, 0, 1},
        {{5}, 0, 0},
        {{50, 40, 30}, 2, 0},
    };
    for (const Case& c : cases) {
        auto r = RecordWithTimeline(c.times);
        // The marks are frame numbers counted from 0. In 40, 20, 60, 20, 60 the shortest time
        // stands at 1 and 3 and the longest at 2 and 4, and the earlier one wins.
        r->FindMinMaxFrames();
        EXPECT_EQ(r->FastestFrame, c.fastest) << c.times.size();
        EXPECT_EQ(r->SlowestFrame, c.slowest) << c.times.size();
    }
}

TEST(BenchData, FrameRatesFromTheTimeline) {
    auto r = RecordWithTimeline({40, 20, 50, 50});
    r->AllFrameTime = 160;
    r->MinFrameTime = 1;  // the log's values never survive
    r->MaxFrameTime = 999;
    ASSERT_TRUE(r->CalcFPS());
    // The shortest frame gives the highest rate and the longest the lowest: 1000 / 20 = 50 and
    // 1000 / 50 = 20. The average comes from AllFrameTime over the frame count, 160 / 4 = 40, so
    // 1000 / 40 = 25.
    EXPECT_EQ(r->MinFrameTime, 20.0f);
    EXPECT_EQ(r->MaxFrameTime, 50.0f);
    EXPECT_EQ(r->MaxFPS, 50.0f);
    EXPECT_EQ(r->MinFPS, 20.0f);
    EXPECT_EQ(r->AvgFPS, 25.0f);
    // 1000 / (1000 / 3) formed in double, then stored: exactly 3.
    auto third = RecordWithTimeline({300, 300, 400});
    third->AllFrameTime = 1000;
    ASSERT_TRUE(third->CalcFPS());
    EXPECT_EQ(third->AvgFPS, 3.0f);
    EXPECT_EQ(third->MinFPS, 2.5f);
    EXPECT_EQ(third->MaxFPS, float(1000.0 / 300.0));
}

TEST(BenchData, FrameRatesFailOnZeroTimes) {
    struct Case {
        std::initializer_list<float> times;
        // Each row brings in a zero divisor: no frames, only zero times, one zero among good
        // times, or a zero total.
        float all;
    } cases[] = {{{}, 100}, {{0, 0}, 100}, {{10, 0, 20}, 100}, {{10, 20}, 0}};
    for (const Case& c : cases) {
        auto r = RecordWithTimeline(c.times);
        r->AllFrameTime = c.all;
        r->AvgFPS = 7;
        EXPECT_FALSE(r->CalcFPS()) << c.times.size() << " " << c.all;
        EXPECT_EQ(r->AvgFPS, 7.0f);  // kept
    }
}

TEST(BenchData, EqualityIgnoresCommentDateAndFrameMarks) {
    auto a = RecordWithTimeline({10, 20, 30});
    a->Settings.ActSceneName = "demo";
    auto b = std::make_unique<CBenchData>(*a);
    b->Comment = "other";
    b->Date = "2004-07-03";
    b->FastestFrame = 2;
    EXPECT_TRUE(*a == *b);
    // Each change goes into a fresh copy of a, so a row tests one field. Timeline[9999] lies far
    // beyond the 3 rendered frames, which shows that the comparison does not stop at
    // FramesRendered.
    struct Change {
        const char* what;
        void (*apply)(CBenchData&);
    } changes[] = {
        {"timeline", [](CBenchData& r) { r.Timeline[9999] = 1; }},
        {"sub-stage", [](CBenchData& r) { r.SubStageTimes[13][19] = 1; }},
        {"scalar", [](CBenchData& r) { r.VolumetricMirror = 1; }},
        {"score", [](CBenchData& r) { r.Score = 1; }},
        {"scene name case", [](CBenchData& r) { r.Settings.ActSceneName = "Demo"; }},
        {"reserved", [](CBenchData& r) { r.System.Reserved5 = 0; }},
        {"cache", [](CBenchData& r) { r.System.L1CodeCache.UopCache = 1; }},
        {"vendor", [](CBenchData& r) { r.System.Vendor = "x"; }},
    };
    for (const Change& c : changes) {
        auto d = std::make_unique<CBenchData>(*a);
        c.apply(*d);
        EXPECT_FALSE(*a == *d) << c.what;
        EXPECT_TRUE(*a != *d) << c.what;
    }
    // Floats compare by value.
    auto z = std::make_unique<CBenchData>(*a);
    // 0.0f and -0.0f differ in the sign bit, so comparing raw bytes would call these records
    // different.
    a->AllVGATime = 0.0f;
    z->AllVGATime = -0.0f;
    EXPECT_TRUE(*a == *z);
}

TEST(BenchData, AssignmentLeavesTheTargetsFrameMarks) {
    auto src = RecordWithTimeline({30, 10, 50});
    // Gives the source the marks 1 and 2, unlike the target's 123 and 456, so a copied mark would
    // show.
    src->FindMinMaxFrames();
    auto dst = std::make_unique<CBenchData>();
    dst->FastestFrame = 123;
    dst->SlowestFrame = 456;
    *dst = *src;
    EXPECT_EQ(dst->FastestFrame, 123);
    EXPECT_EQ(dst->SlowestFrame, 456);
    EXPECT_EQ(dst->Timeline[2], 50.0f);
    EXPECT_TRUE(*dst == *src);
}

TEST(BenchData, ScoreIsThousandsOfTracedPixelsPerSecond) {
    struct Case {
        int x, y;
        float fps;
        int score;
    } cases[] = {
        {640, 480, 25.0f, 7680},       // 307200 * 25 / 1000
        {1024, 768, 2.5f, 1966},       // 1966.08
        {320, 240, 0.0f, 0},
        // 2.4999999 with an exact thousandth, 2.50000002 with the single-precision one.
        {640, 480, 0.008138020522892475f, 3},
        {-1, -1, 25.0f, 0},            // 1 * 25 / 1000 = 0.025
    };
    for (const Case& c : cases) {
        auto r = std::make_unique<CBenchData>();
        r->Settings.Screen_X_Size = c.x;
        r->Settings.Screen_Y_Size = c.y;
        r->AvgFPS = c.fps;
        EXPECT_EQ(r->ComputeScore(), c.score) << c.x << "x" << c.y << " " << c.fps;
    }
}

TEST(Rounding, RoundFloatHalvesUpWithDoubleIntermediates) {
    struct Case {
        double value;
        int decimals;
        float result;
    } cases[] = {
        {2.5, 0, 3.0f},
        {0.5, 0, 1.0f},
        {2.4999999, 0, 2.0f},
        {1.2345, 2, 1.23f},
        {0.125, 2, 0.13f},          // an exact tie goes up
        {double(1.005f), 2, 1.0f},  // 100.4999995 in double; single precision would give 1.01
        {-2.5, 0, -2.0f},           // -2.0 truncates toward zero
        {12.3456, 3, 12.346f},
        {std::nan(""), 2, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundFloat(c.value, c.decimals), c.result) << c.value << " " << c.decimals;
}

TEST(Rounding, RoundToTensAndYesNo) {
    // Rounding half up takes 1234 to 1230 and 1235 to 1240. It would also turn -1 into 0, so the
    // value of an unset field is passed through as it is.
    struct { int in, out; } tens[] = {{1234, 1230}, {1235, 1240}, {-1, -1}, {0, 0}, {5, 10}, {4, 0}, {999, 1000}};
    for (const auto& c : tens) EXPECT_EQ(RoundToTens(c.in), c.out) << c.in;
    EXPECT_EQ(YesNoText(1), "Yes");
    EXPECT_EQ(YesNoText(-3), "Yes");
    EXPECT_EQ(YesNoText(0), "No");
}

// In C++ a plain cast of NaN or of an out-of-range double to int is undefined, so the helper
// answers 0 or the nearest limit instead.
TEST(Rounding, ConversionsHaveDefinedResults) {
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
    EXPECT_EQ(TruncToInt(1e300), INT32_MAX);
    EXPECT_EQ(TruncToInt(-1e300), INT32_MIN);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(NarrowToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
    // This double lies slightly above the largest float but within half a step of it, so it rounds
    // down to the maximum and not to infinity.
    EXPECT_EQ(NarrowToFloat(3.4028235e38), std::numeric_limits<float>::max());
    EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
}
