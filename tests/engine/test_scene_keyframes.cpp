// Key frames: the staircase with its moving average, the spline, and the camera and
// envelope rules of the loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/KeyFrames.h"
#include "scene_test_util.h"

namespace {

using namespace scenetest;

// A motion block in memory, its key-count line current.
class Block {
public:
    explicit Block(const std::string& text) : text_(text) {
        ln.file = fmemopen(text_.data(), text_.size(), "rb");
        ln.Next();
    }
    ~Block() { std::fclose(ln.file); }
    SceneLine ln;

private:
    std::string text_;
};

float g_a[MaxFrames], g_b[MaxFrames];

TEST(KeyFrames, OneKeyHoldsEveryFrame) {
    ResetEngineSettings();
    Block b("  1\r\n  7 8 9\r\n  0 0 0 0 0\r\n");
    float* t[3] = {g_a, g_b, nullptr};
    EXPECT_EQ(ReadMotion(b.ln, t, 3), 1);
    EXPECT_EQ(g_a[0], 7.0f);
    EXPECT_EQ(g_a[9999], 7.0f);
    EXPECT_EQ(g_b[5000], 8.0f);
}

TEST(KeyFrames, TwoKeyRampAndItsSmoothing) {
    ResetEngineSettings();
    Block b("  2\r\n  0\r\n  0\r\n  10\r\n  50\r\n");
    float* t[1] = {g_a};
    ASSERT_EQ(ReadMotion(b.ln, t, 1), 2);
    // The staircase: the second key's value from the frame after the first key.
    EXPECT_EQ(g_a[0], 0.0f);
    EXPECT_EQ(g_a[1], 10.0f);
    EXPECT_EQ(g_a[9999], 10.0f);
    // The window: 1 at frames 0 and 1, ramping by 0.98 a frame to 47 at frame 50, then 1.
    struct Case { int frame, width; } cases[] = {{0, 1}, {1, 1}, {2, 1}, {4, 1}, {5, 2}, {26, 23}, {50, 47}, {51, 1},
                                                 {9999, 1}};
    for (const Case& c : cases) EXPECT_EQ(KeyFrameFlags[c.frame], c.width) << "frame " << c.frame;
    ExpandKeys(t, 1);
    // The step lies between frames 0 and 1, where the window is 1: nothing to average.
    EXPECT_EQ(g_a[0], 0.0f);
    for (int f = 1; f < MaxFrames; f += 7) EXPECT_EQ(g_a[f], 10.0f) << "frame " << f;
}

TEST(KeyFrames, WideWindowSmoothsAStep) {
    ResetEngineSettings();
    // 10 on frames 1 to 100, 0 from 101 on: the step at 100 meets a window of 100.
    Block b("  3\r\n  0\r\n  0\r\n  10\r\n  100\r\n  0\r\n  200\r\n");
    float* t[1] = {g_a};
    ASSERT_EQ(ReadMotion(b.ln, t, 1), 3);
    EXPECT_EQ(g_a[100], 10.0f);
    EXPECT_EQ(g_a[101], 0.0f);
    ExpandKeys(t, 1);
    EXPECT_GT(g_a[100], 2.0f);
    EXPECT_LT(g_a[100], 8.0f);
    for (int f = 61; f <= 140; ++f) EXPECT_LE(g_a[f], g_a[f - 1]) << "frame " << f;   // falls smoothly
    EXPECT_GT(g_a[70], g_a[130]);
    EXPECT_EQ(g_a[5000], 0.0f);
}

TEST(KeyFrames, SmoothingWindowLimitedBySettings) {
    ResetEngineSettings();
    EngineSettings.obj_ma_size = 0;   // no window: the staircase stays
    Block b("  2\r\n  0\r\n  0\r\n  10\r\n  50\r\n");
    float* t[1] = {g_a};
    ReadMotion(b.ln, t, 1);
    ExpandKeys(t, 1);
    EXPECT_EQ(g_a[0], 0.0f);
    EXPECT_EQ(g_a[1], 10.0f);
    ResetEngineSettings();
}

// The moving average by hand: a step from 0 to 10 at frame 50 under a window of 4 at every
// frame, with every splineaccuracy-th frame of the window from its first on, the window cut to
// "obj ma size". Weights 4 - |n - j|.
TEST(KeyFrames, SmoothingTakesEveryStepthFrameOfTheWindowUpToTheLimit) {
    struct Case { int accuracy, limit, frame; double value; };
    const Case cases[] = {
        {1, 100, 50, 100.0 / 16}, {1, 100, 49, 60.0 / 16},   // j 46..54, weights 0 1 2 3 4 3 2 1 0
        {2, 100, 50, 60.0 / 8},   {2, 100, 49, 20.0 / 8},    // j 46 48 50 52 54 / 45 47 49 51 53
        {2, 100, 51, 60.0 / 8},                              // j 47 49 51 53 55
        {3, 100, 50, 20.0 / 5},   {3, 100, 49, 20.0 / 5},    // j 46 49 52, weights 0 3 2 / 45 48 51
        {5, 100, 50, 30.0 / 3},   {5, 100, 48, 0.0},         // j 46 51 / 44 49: weights 0 3, 0 3
        {1, 2, 50, 30.0 / 4},     {1, 2, 49, 10.0 / 4},      // window 2: j 48..52, weights 0 1 2 1 0
        {1, 3, 50, 60.0 / 9},     {1, 3, 49, 30.0 / 9},      // window 3
        {2, 3, 50, 20.0 / 4},     {2, 3, 49, 20.0 / 4},      // window 3, j 47 49 51 53 / 46 48 50 52
        {1, 4, 50, 100.0 / 16},   {1, 99, 50, 100.0 / 16},   // a limit at or above the window: no cut
    };
    for (const Case& c : cases) {
        ResetEngineSettings();
        EngineSettings.splineaccuracy = c.accuracy;
        EngineSettings.obj_ma_size = c.limit;
        for (int f = 0; f < MaxFrames; ++f) {
            g_a[f] = f < 50 ? 0.0f : 10.0f;
            KeyFrameFlags[f] = 4;
        }
        float* t[1] = {g_a};
        ExpandKeys(t, 1);
        EXPECT_FLOAT_EQ(g_a[c.frame], float(c.value))
            << "splineaccuracy " << c.accuracy << ", obj ma size " << c.limit << ", frame " << c.frame;
        EXPECT_EQ(g_a[10], 0.0f);
        EXPECT_EQ(g_a[90], 10.0f);
    }
    ResetEngineSettings();
}

TEST(KeyFrames, EnvelopeSplineAndLinearKeys) {
    ClearKeyScratch();
    Block b("  2\r\n  1\r\n  0 0 0 0 0\r\n  3\r\n  100 0 0 0 0\r\n");
    int last = -1;
    ASSERT_EQ(ReadEnvelope(b.ln, last), 2);
    EXPECT_EQ(last, 100);
    float* out[6] = {g_a, nullptr, nullptr, nullptr, nullptr, nullptr};
    g_a[100] = -5.0f;
    ExpandSpline(last, 2, out, 6);
    EXPECT_EQ(g_a[0], 1.0f);
    EXPECT_NEAR(g_a[50], 2.0f, 1e-6);
    EXPECT_GT(g_a[99], 2.97f);
    EXPECT_LT(g_a[99], 3.0f);
    EXPECT_EQ(g_a[100], -5.0f);   // frames from the last key on are the caller's
    // A linear flag on the second key makes the segment ending at it straight.
    ClearKeyScratch();
    Block c("  2\r\n  1\r\n  0 0 0 0 0\r\n  3\r\n  100 1 0 0 0\r\n");
    ReadEnvelope(c.ln, last);
    ExpandSpline(last, 2, out, 6);
    EXPECT_NEAR(g_a[25], 1.5f, 1e-6);
    EXPECT_NEAR(g_a[75], 2.5f, 1e-6);
}

TEST(KeyFrames, TensionAndThreeKeys) {
    // Full tension flattens the tangents: the value at a quarter is 1 + 2 * h1(0.25).
    ClearKeyScratch();
    Block b("  3\r\n  1\r\n  0 0 1 0 0\r\n  3\r\n  100 0 1 0 0\r\n  1\r\n  200 0 0 0 0\r\n");
    int last = 0;
    ASSERT_EQ(ReadEnvelope(b.ln, last), 3);
    float* out[6] = {g_a, nullptr, nullptr, nullptr, nullptr, nullptr};
    ExpandSpline(last, 3, out, 6);
    EXPECT_NEAR(g_a[25], 1.0 + 2.0 * (3 * 0.0625 - 2 * 0.015625), 1e-5);
    EXPECT_NEAR(g_a[100], 3.0f, 1e-6);
    EXPECT_LT(g_a[150], 3.0f);
}

TEST(KeyFrames, KeyFramesBeyondTheTablesAreHeld) {
    ResetEngineSettings();
    ResetSceneReports();
    SetSceneReportQuiet(true);
    Block b("  2\r\n  1\r\n  0\r\n  5\r\n  12000\r\n");
    float* t[1] = {g_a};
    ASSERT_EQ(ReadMotion(b.ln, t, 1), 2);
    EXPECT_EQ(g_a[9999], 5.0f);
    EXPECT_TRUE(SceneReported("beyond the last frame"));
    ClearKeyScratch();
    Block c("  2\r\n  1\r\n  0 0 0 0 0\r\n  3\r\n  10000 0 0 0 0\r\n");
    int last = 0;
    ReadEnvelope(c.ln, last);
    EXPECT_EQ(last, 9999);
}

// Each key holds its value from the frame after the previous key to the end of the tables,
// until a later key starts: also when the frames go back, a key then restarting the
// staircase earlier. The reference fills every remaining frame for every key.
TEST(KeyFrames, KeysGoingBackRestartTheStaircase) {
    ResetEngineSettings();
    ResetSceneReports();
    SetSceneReportQuiet(true);
    const std::vector<std::vector<int>> cases = {
        {50, 20, 80}, {100, 100, 30}, {9999, 5}, {0, 0, 0}, {30, 10, 5, 60}, {9999, 9999, 40}, {200, 300, 100, 150}};
    static float want[MaxFrames];
    for (const auto& frames : cases) {
        std::string text = "  " + std::to_string(frames.size()) + "\r\n";
        int b = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            const float v = 10.0f * float(k + 1);
            text += "  " + std::to_string(int(v)) + "\r\n  " + std::to_string(frames[k]) + "\r\n";
            for (int p = b; p < MaxFrames; ++p) want[p] = v;
            b = frames[k] + 1;
        }
        for (float& v : g_a) v = -1.0f;
        Block blk(text);
        float* t[1] = {g_a};
        ASSERT_EQ(ReadMotion(blk.ln, t, 1), int(frames.size()));
        int wrong = 0, first = -1;
        for (int p = 0; p < MaxFrames; ++p)
            if (g_a[p] != want[p] && wrong++ == 0) first = p;
        EXPECT_EQ(wrong, 0) << "keys " << text << " first wrong frame " << first;
    }
    // Frames 50, then 20: the second key's window (50, the first key's) holds from frame 51
    // to the end, where the first key's ramp ends.
    Block blk("  2\r\n  1\r\n  50\r\n  2\r\n  20\r\n");
    float* t[1] = {g_a};
    ReadMotion(blk.ln, t, 1);
    EXPECT_EQ(KeyFrameFlags[51], 50);
    EXPECT_EQ(KeyFrameFlags[9999], 50);
    EXPECT_EQ(g_a[50], 1.0f);
    EXPECT_EQ(g_a[51], 2.0f);
}

// ---- the loader's rules ----------------------------------------------------------------------

TEST(KeyFramesScene, CameraAnglesAndHoldAfterTheLastKey) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Camera({{"0 5 0 10 20 30", 0}, {"300 5 0 10 20 30", 300}}).End();
    LoadText(s.str());
    // Heading 180 - h, pitch p + 180, bank 360 - b, y negated.
    EXPECT_EQ(CamFrameH[0], 170.0f);
    EXPECT_EQ(CamFrameP[0], 200.0f);
    EXPECT_EQ(CamFrameB[0], 330.0f);
    EXPECT_EQ(CamFrameY[0], -5.0f);
    EXPECT_NEAR(CamFrameX[150], 150.0f, 1e-3);
    // Frames 300 to 9999 hold frame 299.
    EXPECT_EQ(CamFrameX[300], CamFrameX[299]);
    EXPECT_EQ(CamFrameX[9999], CamFrameX[299]);
    EXPECT_LT(CamFrameX[299], 300.0f);
}

TEST(KeyFramesScene, SingleCameraKeyHoldsThatKey) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Camera({{"1 2 3 4 5 6", 0}}).End();
    LoadText(s.str());
    for (int f : {0, 1, 5000, 9999}) {
        EXPECT_EQ(CamFrameX[f], 1.0f) << f;
        EXPECT_EQ(CamFrameY[f], -2.0f) << f;
        EXPECT_EQ(CamFrameZ[f], 3.0f) << f;
        EXPECT_EQ(CamFrameH[f], 176.0f) << f;
        EXPECT_EQ(CamFrameP[f], 185.0f) << f;
        EXPECT_EQ(CamFrameB[f], 354.0f) << f;
    }
}

// Loads the scene text over the fog presets of distancefalloff (the math tables set them)
// and the zoom preset of zoomfaktor.
void LoadWithPresets(SceneText& s, int distancefalloff, int zoomfaktor) {
    s.End();
    WriteText("scn/t/t.lws", s.str());
    ResetSceneTables();
    ResetEngineSettings();
    EngineSettings.distancefalloff = distancefalloff;
    EngineSettings.zoomfaktor = zoomfaktor;
    AllocBuffers(8, 8, 8, 8);
    BuildMathTables();
    std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "scn\\t\\t.lws");
    LoadScene(0.0f);
}

TEST(KeyFramesScene, ZoomAndFogEnvelopes) {
    {
        WorkDir dir;
        TablesGuard guard;
        ResetEngineSettings();
        SceneText s;
        s.End();
        WriteText("scn/t/t.lws", s.str());
        FreeBuffers();
        ResetSceneTables();
        EngineSettings.zoomfaktor = 150;
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "scn\\t\\t.lws");
        LoadScene(0.0f);
        EXPECT_FLOAT_EQ(CamFrameZoom[0], 1.5f);   // no envelope: zoomfaktor / 100
        EXPECT_FLOAT_EQ(CamFrameZoom[9999], 1.5f);
    }
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Envelope("FogMinDist (envelope)", {{"500", "0"}, {"900", "100"}});
    s.Envelope("FogMaxDist (envelope)", {{"8000", "0 0 0 0 0"}, {"6000", "200 0 0 0 0"}});
    s.Envelope("FogMinAmount (envelope)", {{"0.1", "0 0 0 0 0"}, {"0.2", "100 0 0 0 0"}});
    LoadWithPresets(s, 12000, 250);
    // The spline up to the frame before the last key (two keys with tension, continuity and
    // bias 0 and one-sided end tangents: a straight line); from the last key on the presets
    // again (fog end distancefalloff, zoom zoomfaktor / 100), not the last key's value.
    struct Row { const float* table; int frame; float want; };
    const Row rows[] = {
        {CamFrameZoom, 0, 1.0f},  {CamFrameZoom, 50, 1.5f},  {CamFrameZoom, 99, 1.99f},
        {CamFrameZoom, 100, 2.5f}, {CamFrameZoom, 9999, 2.5f},
        {FogMaxDist, 0, 8000.0f}, {FogMaxDist, 100, 7000.0f}, {FogMaxDist, 199, 6010.0f},
        {FogMaxDist, 200, 12000.0f}, {FogMaxDist, 9999, 12000.0f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(r.table[r.frame], r.want, 2e-3f) << (r.table == FogMaxDist ? "fog end" : "zoom") << " at frame "
                                                     << r.frame;
    EXPECT_EQ(FogMinDist[0], 500.0f);
    EXPECT_EQ(FogMinDist[50], 900.0f);
    EXPECT_EQ(FogMinDist[9999], 900.0f);
}

TEST(KeyFramesScene, AnEnvelopeOfOneKeyIsItsValueForEveryFrame) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Envelope("FogMaxDist (envelope)", {{"7000", "0 0 0 0 0"}});
    s.Envelope("FogMinAmount (envelope)", {{"0.1", "40 0 0 0 0"}});
    LoadWithPresets(s, 30000, 130);
    for (int f : {0, 39, 40, 600, 9999}) {
        EXPECT_FLOAT_EQ(FogMaxDist[f], 7000.0f) << f;   // not the preset 30000
        EXPECT_FLOAT_EQ(CamFrameZoom[f], 1.0f) << f;    // 0.1 x 10, not zoomfaktor / 100
    }
}

TEST(KeyFramesScene, NullPathsAndCameraRig) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Null("Walker", {{"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}, {"100 50 0 0 0 0 1 1 1", "100 0 0 0 0"}});
    s.Null("Rig", {{"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}}, true);
    s.Object("sphere", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {"ParentObject 1"});
    s.Camera({{"5 6 7 0 0 0", 0}, {"15 6 7 0 0 0", 10}});
    s.End();
    LoadText(s.str());
    ASSERT_EQ(ObjCount, 3);
    ASSERT_NE(ObjFrameX[0], nullptr);
    EXPECT_EQ(ObjFrameX[0][0], 0.0f);
    EXPECT_EQ(ObjFrameX[0][9999], 100.0f);
    EXPECT_GT(ObjFrameY[0][60], 0.0f);   // smoothed towards the second key
    EXPECT_EQ(ObjStartPosX[0], 0.0f);
    EXPECT_EQ(ObjParent[2], 1);
    // The rig takes the camera path, y back in the key sense.
    EXPECT_EQ(ObjUnseenByRays[1], 1);
    EXPECT_EQ(ObjFrameX[1][0], 5.0f);
    EXPECT_EQ(ObjFrameY[1][0], 6.0f);
    EXPECT_EQ(ObjFrameX[1][9999], CamFrameX[9999]);
}

}  // namespace

namespace {

TEST(KeyFrames, MoreKeysThanTheScratchHolds) {
    ResetSceneReports();
    SetSceneReportQuiet(true);
    ClearKeyScratch();
    std::string text = "  10005\r\n";
    for (int k = 0; k < 10005; ++k) text += "  1\r\n  " + std::to_string(k) + " 0 0 0 0\r\n";
    Block b(text);
    int last = 0;
    EXPECT_EQ(ReadEnvelope(b.ln, last), MaxKeys);
    EXPECT_EQ(last, 9999);
    EXPECT_TRUE(SceneReported("the first 10000 are used"));
}

}  // namespace
