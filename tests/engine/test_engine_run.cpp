// Whole benchmark and demo runs inside the test process, headless, on the stepping clock.
#include <algorithm>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"
#include "scene_test_util.h"

// The default scene holds one sphere in front of the camera: a benchmark of a scene
// without any object writes no log.
class EngineRun : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        scenetest::SceneText s;
        s.Object("Sphere", {0, 0, 100, 0, 0, 0, 40, 40, 40});
        s.End();
        WriteAll(dir_ / "scn" / "demo" / "demo.lws", s.str());
    }
};

TEST_F(EngineRun, BenchmarkRunsToItsLastFrameAndWritesTheLog) {
    struct Case { std::vector<std::string> records; uint32_t frames; };
    const Case cases[] = {
        {{"framestep=2", "lengthframe=00100"}, 50},            // frames 0, 2, ... 98
        {{"framestep=1", "lengthframe=00007"}, 7},
        {{"framestep=5", "lengthframe=00000"}, 1},             // nothing to run: one frame, no division by 0
        {{"framestep=999", "lengthframe=20000"}, 21},          // beyond the wrapping counter's reach
        {{"framestep=-3", "lengthframe=00081"}, 1},            // read as -27: the counter wraps to 9973, past the end
        {{"framestep=0", "framespeed=40", "lengthframe=00100"}, 0},   // real time: count checked below
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "data" / "log.blf");
        WriteConfig(c.records);
        ASSERT_EQ(Run(), 0);
        ASSERT_TRUE(HasLog());
        std::string log = Log();
        uint32_t frames = uint32_t(std::stoul(Value(log, "FramesRendered")));
        if (c.frames) EXPECT_EQ(frames, c.frames) << c.records[0];
        else EXPECT_GE(frames, 1u);
        EXPECT_EQ(Lines(log), 85 + int(frames));
        EXPECT_EQ(FramesRendered, frames);
        EXPECT_EQ(RunActive, 0);
    }
}

TEST_F(EngineRun, RealTimeSteppingFollowsTheClockNotTheFrameCount) {
    // Each frame takes a fixed number of clock reads, so the frame counter advances by a
    // fixed amount per drawn frame; the run ends once 2000 frames of real time have passed.
    WriteConfig({"framestep=0", "framespeed=40", "lengthframe=02000"});
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(HasLog());
    double ms = double(RunMs);
    EXPECT_GE(ms / 25.0, 2000.0);   // 40 frames per second: 25 ms per frame
    EXPECT_LT(FramesRendered, 2000u);
}

TEST_F(EngineRun, EscEndsTheRunWithoutALog) {
    // A benchmark the user ends has no result, and its exit status says so; Esc is how a
    // demo ends.
    struct Case { std::vector<std::string> records; const char* keys; uint32_t frames; bool log; int status; };
    const Case cases[] = {
        {{"lengthframe=01000"}, "3:ESC", 4, false, kRunStopped},
        {{"loop=1", "lengthframe=00005"}, "12:ESC", 13, false, kRunDone},   // the demo loops until Esc
        // Whatever its settings: real time skipping many frames a step, a step of more than
        // twice the length, a step backwards (the counter wraps to 9973 first).
        {{"loop=1", "framestep=0", "framespeed=40", "lengthframe=00020"}, "150:ESC", 151, false, kRunDone},
        {{"loop=1", "framestep=50", "lengthframe=00020"}, "30:ESC", 31, false, kRunDone},
        {{"loop=1", "framestep=-3", "lengthframe=00081"}, "10:ESC", 11, false, kRunDone},
        // A key pressed while the engine starts is discarded before the first frame.
        {{"lengthframe=00020"}, "0:ESC", 20, true, kRunDone},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "data" / "log.blf");
        WriteConfig(c.records);
        ASSERT_EQ(Run({{"LUMENFALL_KEYS", c.keys}}), c.status) << c.keys;
        EXPECT_EQ(HasLog(), c.log) << c.keys;
        EXPECT_EQ(FramesRendered, c.frames) << c.keys;
    }
}

// The editor's frame keys move the frame counter: Right past the end ends the run with its
// log, as the frame total of the stepping never would (it stands still in editor mode).
// An editor run reaches its end as a benchmark does, but it is no benchmark: the last
// benchmark's log stays byte for byte, and none is written where there was none.
TEST_F(EngineRun, AnEditorRunMovedPastItsEndKeepsTheBenchmarksLog) {
    for (bool earlier : {true, false}) {
        const fs::path log = dir_ / "data" / "log.blf";
        fs::remove(log);
        const std::string before = "[Beamtide LogFile]\r\nDate=an earlier benchmark\r\n";
        if (earlier) std::ofstream(log, std::ios::binary) << before;
        WriteConfig({"editor=1", "framestep=0", "lengthframe=00100"});
        ASSERT_EQ(Run({{"LUMENFALL_KEYS", "2:RIGHT,4:RIGHT,60:ESC"}}), 0);
        EXPECT_EQ(FramesRendered, 5u);   // the second Right is read in the fifth frame: the end
        EXPECT_EQ(RunActive, 0);
        ASSERT_EQ(HasLog(), earlier);
        if (earlier) EXPECT_EQ(Log(), before);
    }
}

// The run ends when the frame counter reaches the end, however it moves: a step back with
// Left (editor) puts the end further away again, a step backwards wraps the counter past it,
// or, with a run longer than the counter, never reaches it. A key "N:" is read in frame N + 1.
TEST_F(EngineRun, TheRunEndsWhenTheFrameCounterReachesTheEnd) {
    struct Case { std::vector<std::string> records; const char* keys; uint32_t frames; int counter; bool log; };
    const Case cases[] = {
        // Left at 70 takes the counter to 20 (21 after the step): 100 more frames to 120.
        {{"editor=1", "framestep=1", "lengthframe=00120"}, "70:LEFT", 170, 120, false},
        {{"editor=1", "framestep=1", "lengthframe=00120"}, "60:LEFT,100:LEFT", 220, 120, false},
        {{"editor=1", "framestep=1", "lengthframe=00120"}, "20:LEFT", 120, 120, false},   // below 50: no move
        // Step 3: frame 31 starts at 90, Left gives 40, then 43, 46, ... 121.
        {{"editor=1", "framestep=3", "lengthframe=00120"}, "30:LEFT", 57, 121, false},
        {{"framestep=3", "lengthframe=00120"}, "30:LEFT", 40, 120, true},              // no editor: Left is no key
        // Editor standing still: Right, Left, Right, Right reach 100 in the ninth frame.
        {{"editor=1", "framestep=0", "lengthframe=00100"}, "2:RIGHT,4:LEFT,6:RIGHT,8:RIGHT", 9, 100, false},
        // Backwards ("-" reads as -3): the counter wraps to 9997, past a short end at once...
        {{"editor=1", "framestep=-", "lengthframe=00120"}, "", 1, 9997, false},
        {{"framestep=-", "lengthframe=00120"}, "", 1, 9997, true},
        // ... but never reaches an end beyond the counter's wrap: the run goes on until Esc.
        {{"framestep=-", "lengthframe=18700"}, "400:ESC", 401, 10000 - 3 * 401, false},
        {{"editor=1", "framestep=-", "lengthframe=18700"}, "400:ESC", 401, 10000 - 3 * 401, false},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "data" / "log.blf");
        WriteConfig(c.records);
        std::string name = c.records[1] + " " + c.keys;
        // Only a benchmark left before its end ends without its result.
        const bool benchmark = c.records[0] != "editor=1";
        ASSERT_EQ(Run({{"LUMENFALL_KEYS", c.keys}}), benchmark && !c.log ? kRunStopped : kRunDone) << name;
        EXPECT_EQ(FramesRendered, c.frames) << name;
        EXPECT_EQ(HasLog(), c.log) << name;
        if (c.log) EXPECT_EQ(uint32_t(std::stoul(Value(Log(), "FramesRendered"))), c.frames) << name;
        EXPECT_EQ(RunFrame, c.counter) << name;
    }
}

TEST_F(EngineRun, DisplayFailuresEndCleanlyWithTheErrorBox) {
    struct Case { const char* fail; const char* answers; const char* text; };
    const Case cases[] = {
        {"displaymode", "OK", "Couldn't set Display Mode! \n "},
        {"displaymode", "CANCEL", "Couldn't set Display Mode! \n "},
        {"window", "OK", "Main Window Init Failed \n "},
        {"timer", "OK", ""},
    };
    WriteConfig({});
    for (const Case& c : cases) {
        fs::remove(dir_ / "data" / "log.blf");
        fs::path boxes = dir_ / "boxes.txt";
        fs::remove(boxes);
        // No run without a display: not an end a script may take for a run's.
        ASSERT_EQ(Run({{"LUMENFALL_FAIL", c.fail}, {"LUMENFALL_BOX_ANSWERS", c.answers},
                       {"LUMENFALL_BOX_LOG", boxes.string()}}),
                  kRunFailed)
            << c.fail << " " << c.answers;
        EXPECT_FALSE(HasLog()) << c.fail;
        std::string shown = ReadAll(boxes);
        std::string flat = c.text;
        for (size_t p; (p = flat.find('\n')) != std::string::npos;) flat.replace(p, 1, "\\n");
        EXPECT_EQ(shown.rfind("ERROR\t" + flat, 0), 0u) << shown;
        std::string first = shown.substr(0, shown.find('\n'));
        EXPECT_NE(first.find("\\n End Program ??\t"), std::string::npos) << shown;
    }
}

TEST_F(EngineRun, MissingSettingsFallBackToTheSceneFileThenTheDefaults) {
    // No config.cfg: the fallback settings file decides.
    std::string txb;
    for (const char* r : {"scrmode=1", "framestep=4", "lengthframe=00008", "screenhalf=1", "end"}) txb += Record(r);
    WriteAll(dir_ / "scn" / "demo" / "demo.txb", txb);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Value(Log(), "Screen_X_Size"), "512");
    EXPECT_EQ(Value(Log(), "Screen_Y_Size"), "288");
    EXPECT_EQ(Value(Log(), "FramesRendered"), "2");
    // Neither file: the defaults, the screen mode that has none taken as the first, and said;
    // the run still ends by itself.
    fs::remove(dir_ / "scn" / "demo" / "demo.txb");
    fs::remove(dir_ / "data" / "log.blf");
    const fs::path boxes = dir_ / "boxes.txt";
    ASSERT_EQ(Run({{"LUMENFALL_BOX_LOG", boxes.string()}}), 0);
    ASSERT_TRUE(HasLog());
    EXPECT_EQ(EngineSettings.scrmode, 0);
    EXPECT_EQ(Value(Log(), "Screen_X_Size"), "320");
    // The settings box comes first, before the scene (whose folder here lacks the font and
    // pools, which its own box says).
    const std::string shown = ReadAll(boxes);
    EXPECT_EQ(shown.substr(0, shown.find('\n') + 1),
              "INFO\tSettings outside their range:\\nneither config.cfg nor scn\\demo\\demo.txb "
              "opens: \"scrmode\" 0 is used\t1\n");
    EXPECT_EQ(shown.find("Settings outside", shown.find('\n')), std::string::npos) << "said once";
}

TEST_F(EngineRun, ALogWithoutItsFolderIsStillWritten) {
    fs::remove_all(dir_ / "data");
    WriteConfig({});
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(HasLog());
}

TEST_F(EngineRun, LongRunsKeepTotalsAndFrameCountTogether) {
    // 6000 frames: the timeline holds 5000; the totals must describe those same frames,
    // since the browser divides one by the other.
    WriteConfig({"framestep=1", "lengthframe=06000"});
    ASSERT_EQ(Run(), 0);
    std::string log = Log();
    EXPECT_EQ(Value(log, "FramesRendered"), "5000");
    EXPECT_EQ(Lines(log), 5085);
    double timelineMs = 0;
    for (uint32_t i = 0; i < FramesRendered; ++i) timelineMs += Timeline[i] / 100.0;
    double all = std::stod(Value(log, "AllFrameTime"));
    // The stages lie inside the timed frame, with a few clock reads outside the brackets.
    EXPECT_LE(all, timelineMs);
    EXPECT_GE(all, 0.8 * timelineMs);
    double vga = std::stod(Value(log, "AllVGATime"));
    EXPECT_LE(vga, timelineMs);
}

TEST_F(EngineRun, SteppedRunsAreDeterministic) {
    WriteConfig({"framestep=3", "lengthframe=00060", "animationsave=1"});
    ASSERT_EQ(Run(), 0);
    std::string first = Log();
    std::string shot = ReadAll(dir_ / "shots" / "pic00005.bmp");
    fs::remove_all(dir_ / "shots");
    ::setenv("LUMENFALL_SYSTIME", "2031-12-24 00:00:00", 1);
    ASSERT_EQ(Run(), 0);
    std::string second = Log();
    ASSERT_EQ(first.size(), second.size());
    // Only the date differs.
    EXPECT_EQ(Value(first, "Date"), "2026-02-01");
    EXPECT_EQ(Value(second, "Date"), "2031-24-12");
    first.replace(first.find("Date="), 15, "");
    second.replace(second.find("Date="), 15, "");
    EXPECT_EQ(first, second);
    EXPECT_EQ(ReadAll(dir_ / "shots" / "pic00005.bmp"), shot);
}

TEST_F(EngineRun, AnimationSaveWritesEveryPresentedFrame) {
    WriteConfig({"framestep=1", "lengthframe=00004", "animationsave=1"});
    ASSERT_EQ(Run(), 0);
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic%05d.bmp", i);
        fs::path p = dir_ / "shots" / name;
        ASSERT_TRUE(fs::exists(p)) << name;
        EXPECT_EQ(fs::file_size(p), 54u + 320u * 240u * 3u);
    }
    EXPECT_FALSE(fs::exists(dir_ / "shots" / "pic00004.bmp"));
    EXPECT_EQ(ShotIndex, 4);
}

TEST_F(EngineRun, BspModeLoadsAndWarmsUpButRendersNothing) {
    WriteConfig({"bspmode=1"});
    ASSERT_EQ(Run(), 0);
    EXPECT_FALSE(HasLog());
    EXPECT_EQ(FramesRendered, 0u);
}

TEST_F(EngineRun, WindowedRunsPresentEveryFrame) {
    WriteConfig({"window=1", "scrmode=1", "lengthframe=00006"});
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Value(Log(), "Screen_X_Size"), "512");
    EXPECT_EQ(Value(Log(), "FramesRendered"), "6");
}

TEST_F(EngineRun, SpaceSwitchesMouseLookWhichRecentresTheMouse) {
    struct Case { const char* keys; int mouseLookOff; };
    const Case cases[] = {{"2:SPACE,6:ESC", 0}, {"2:SPACE,3:SPACE,6:ESC", 1}, {"6:ESC", 1}};
    for (const Case& c : cases) {
        WriteConfig({"lengthframe=01000"});
        ASSERT_EQ(Run({{"LUMENFALL_KEYS", c.keys}}), kRunStopped);
        EXPECT_EQ(MouseLookOff, c.mouseLookOff) << c.keys;
        if (c.mouseLookOff == 0) {
            EXPECT_EQ(MouseStateRec.x, 160) << c.keys;
            EXPECT_EQ(MouseStateRec.y, 120) << c.keys;
        }
    }
}

TEST_F(EngineRun, StartUpProbesTheSixteenBitScreenModes) {
    WriteConfig({});
    ASSERT_EQ(Run(), 0);
    // The headless display offers every size of the table at 16 bits per pixel.
    for (int m = 0; m < 7; ++m) EXPECT_EQ(ScreenModeAvailable[m], 1) << m;
    EXPECT_EQ(DisplayPixelFormat, 16);
    EXPECT_EQ(TimerDivisor, 1000000);
}

TEST_F(EngineRun, FrameAndStageTimesFollowTheTimerArithmetic) {
    // 123457 us per clock read. A frame is 89 reads from t0 to t1: the first stage's opening
    // read, the 15 reads that close one main stage and open the next, 36 sub-stage brackets
    // (no mirror and no occluder in view), the closing read: 10987.673 ms.
    WriteConfig({"lengthframe=00010"});
    ASSERT_EQ(Run({{"LUMENFALL_CLOCK", "step:123457"}}), 0);
    std::string log = Log();
    EXPECT_EQ(Timeline[0], 1098767u);
    EXPECT_EQ(Value(log, "MinFrameTime"), "10987");
    EXPECT_EQ(Value(log, "MaxFrameTime"), "10987");
    EXPECT_NE(log.find("\r\n10987.67\r\n"), std::string::npos);
    // The stages take every read of the frame but its first and last: 87 reads, 10740.759 ms
    // a frame, less what each stage's hundredths cut off, over the 10 frames.
    EXPECT_EQ(Value(log, "AllFrameTime"), "107406");
    // ClearBuffer: 19 reads = 2345.683 ms a frame, kept as 2345 ms and 68 hundredths.
    EXPECT_NEAR(StageTime[0], 234568.0f, 0.1f);
    EXPECT_EQ(Value(log, "ClearBuffer"), "23456");
    // A sub-stage: one read, 123.457 ms a frame, summed as ticks.
    EXPECT_EQ(SubStageTime[0], 1234570);
    EXPECT_EQ(Value(log, "   InitVariables"), "1234");
    // Presenting is bracketed by two reads: 123 whole ms a frame.
    EXPECT_EQ(Value(log, "AllVGATime"), "1230");
}

// The fastest and slowest frame times cover every frame of the run. The camera turns from a
// plane that hides what lies behind it (frames 0 and 1: the hidden-object search runs) past
// nothing at all to a mirror beside such a plane (the mirror stages run as well): each view
// takes its own count of clock reads, the fastest and the slowest inside the run.
TEST_F(EngineRun, FastestAndSlowestFrameTimesCoverEveryFrame) {
    scenetest::SceneText s;
    s.Camera({{"0 0 0 0 0 0", 0}, {"0 0 0 90 0 0", 10}, {"0 0 0 180 0 0", 20}, {"0 0 0 270 0 0", 30},
              {"0 0 0 360 0 0", 40}});
    s.Object("vorne", {0, 0, 100, 0, 0, 0, 60, 60, 0}, {}, 3);      // ahead: receives no shadow, hides
    s.Object("hinten", {0, 0, -100, 0, 0, 0, 60, 60, 0}, {}, 3);    // behind: the same
    s.Object("sphere", {0, 0, -60, 0, 0, 0, 10, 10, 10}, {"ObjDissolve 0.5"});   // and a mirror before it
    s.End();
    WriteAll(dir_ / "scn" / "demo" / "demo.lws", s.str());
    for (const char* length : {"lengthframe=00040", "lengthframe=00001"}) {
        fs::remove(dir_ / "data" / "log.blf");
        WriteConfig({"framestep=1", length});
        ASSERT_EQ(Run(), 0);
        ASSERT_TRUE(HasLog());
        ASSERT_GE(FramesRendered, 1u);
        uint32_t lo = 0xFFFFFFFF, hi = 0;
        std::string times;
        for (uint32_t i = 0; i < FramesRendered; ++i) {
            lo = std::min(lo, Timeline[i] / 100);
            hi = std::max(hi, Timeline[i] / 100);
            times += std::to_string(Timeline[i] / 100) + " ";
        }
        EXPECT_EQ(MinFrameTime, lo) << times;
        EXPECT_EQ(MaxFrameTime, hi) << times;
        EXPECT_EQ(Value(Log(), "MinFrameTime"), std::to_string(lo));
        EXPECT_EQ(Value(Log(), "MaxFrameTime"), std::to_string(hi));
        if (FramesRendered == 1) continue;
        // The run is what it is meant to be: neither extreme at the first two frames or the last.
        const uint32_t n = FramesRendered;
        for (uint32_t i : {0u, 1u, n - 1}) {
            EXPECT_NE(Timeline[i] / 100, lo) << "frame " << i << ": " << times;
            EXPECT_NE(Timeline[i] / 100, hi) << "frame " << i << ": " << times;
        }
    }
}

TEST_F(EngineRun, ClosingTheWindowEndsTheRunLikeEsc) {
    struct Case { std::vector<std::string> records; uint64_t at; int status; };
    const Case cases[] = {{{"lengthframe=01000"}, 3, kRunStopped}, {{"loop=1", "lengthframe=00005"}, 12, kRunDone},
                          {{"window=1", "scrmode=1", "lengthframe=01000"}, 5, kRunStopped}};
    for (const Case& c : cases) {
        // Esc after that many presented frames ...
        fs::remove(dir_ / "data" / "log.blf");
        WriteConfig(c.records);
        ASSERT_EQ(Run({{"LUMENFALL_KEYS", std::to_string(c.at) + ":ESC"}}), c.status);
        ASSERT_FALSE(HasLog()) << c.at;
        const uint32_t byEsc = FramesRendered;
        ASSERT_GT(byEsc, 0u);
        // ... and the window closed at the same moment end the run alike: no log, same frames.
        // The backend is started first, so that the scripted close outlives the engine's own start.
        // An Esc long after it keeps a run that ignored the close from going on for ever.
        ::setenv("LUMENFALL_KEYS", (std::to_string(c.at + 40) + ":ESC").c_str(), 1);
        ASSERT_TRUE(host::Init());
        ::unsetenv("LUMENFALL_KEYS");
        host::headless::ScriptMessage(c.at, host::Message{0, host::WM_CLOSE, 0, 0});
        ASSERT_EQ(Run(), c.status);
        EXPECT_FALSE(HasLog()) << c.at;
        EXPECT_EQ(FramesRendered, byEsc) << c.at;
    }
}

TEST_F(EngineRun, FrameSpeedZeroRunsAsOneFrameASecond) {
    // 100 ms per clock read: both runs advance by the same number of frames per drawn frame.
    // Esc after 50 frames stops a run whose frame counter would stand still.
    uint32_t frames[2];
    std::string totals[2];
    const char* speeds[2] = {"framespeed=1", "framespeed=0"};
    for (int i = 0; i < 2; ++i) {
        fs::remove(dir_ / "data" / "log.blf");
        WriteConfig({"framestep=0", speeds[i], "lengthframe=00050"});
        ASSERT_EQ(Run({{"LUMENFALL_KEYS", "50:ESC"}}), 0);
        ASSERT_TRUE(HasLog()) << speeds[i];
        frames[i] = FramesRendered;
        totals[i] = Value(Log(), "AllFrameTime");
    }
    EXPECT_LT(frames[0], 50u);
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(totals[1], totals[0]);
}

TEST_F(EngineRun, PresentingTimeCountsOnlyTheFramesOfTheTimeline) {
    // Presenting is bracketed by two clock reads, 100 ms apart: 100 ms for each of the 5000
    // frames of the timeline; the 1000 frames after it are presented but not counted.
    WriteConfig({"framestep=1", "lengthframe=06000"});
    ASSERT_EQ(Run(), 0);
    const std::string log = Log();
    ASSERT_EQ(Value(log, "FramesRendered"), "5000");
    EXPECT_EQ(Value(log, "AllVGATime"), "500000");
    EXPECT_EQ(AllVGATime, 500000u);
}

namespace {

// The last count presented frames of a run dumped to dir (the loading screens come first),
// as 0x00RRGGBB pixels.
std::vector<std::vector<uint32_t>> ReadDumpedFrames(const fs::path& dir, int count, int w, int h) {
    std::vector<std::vector<uint32_t>> frames;
    int dumped = 0;
    for (const auto& e : fs::directory_iterator(dir)) dumped += e.path().extension() == ".ppm";
    for (int i = dumped - count; i < dumped; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d.ppm", i);
        const std::string data = ReadAll(dir / name);
        const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        if (data.size() != head.size() + size_t(w) * size_t(h) * 3 || data.compare(0, head.size(), head) != 0) break;
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (size_t p = 0; p < px.size(); ++p) {
            const unsigned char* c = reinterpret_cast<const unsigned char*>(data.data() + head.size() + p * 3);
            px[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        }
        frames.push_back(std::move(px));
    }
    return frames;
}

// A still scene in the run folder's demo place, without side files: a lit sphere before a
// wall, five frames. A fresh copy each time: a run rewrites the scene's side files.
void WriteStillScene(const fs::path& dir) {
    fs::remove_all(dir / "scn");
    fs::copy(LF_RUN_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& e : fs::directory_iterator(dir / "scn" / "demo")) fs::remove(e.path());
    std::string scene = "LWSC\r\n1\r\n\r\n";
    for (const char* o : {"Sphere\r\nShowObject 6 7\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n  0 0 100 0 0 0 40 40 40",
                          "vorne\r\nShowObject 6 7\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n  0 0 300 0 0 0 1000 1000 0"})
        scene += std::string("LoadObject obj\\") + o + "\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nShadowOptions 7\r\n\r\n";
    scene += "AddLight\r\nLightName L\r\nShowLight 0 5\r\nLightMotion (unnamed)\r\n  9\r\n  1\r\n  0 0 50 0 0 0 1 1 1\r\n"
             "  0 0 0 0 0\r\nEndBehavior 1\r\nLightColor 255 255 255\r\nLgtIntensity 0.5\r\nLightType 1\r\n"
             "Falloff 0\r\nLightRange 500\r\nShadowType 1\r\n\r\nShowFieldChart 0\r\n";
    WriteAll(dir / "scn" / "demo" / "demo.lws", scene);
    WriteAll(dir / "scn" / "demo" / "demo.cfg", Record("framestep=1") + Record("lengthframe=00005") + Record("end"));
}

}  // namespace

TEST_F(EngineRun, ASecondRunInTheProcessStartsFromEmptyTables) {
    // Two runs of one scene in one process: the second loads the same objects and lights
    // (not twice as many) and presents the same frames.
    std::vector<std::vector<uint32_t>> runs[2];
    int objects[2] = {0, 0}, lights[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        WriteStillScene(dir_);
        const fs::path dump = dir_ / ("run" + std::to_string(k));
        fs::create_directories(dump);
        WriteConfig({"demoeffects=0", "distancefalloff=0001000"});
        ASSERT_EQ(Run({{"LUMENFALL_DUMP_FRAMES", dump.string()}}), 0);
        objects[k] = ObjCount;
        lights[k] = LightCount;
        runs[k] = ReadDumpedFrames(dump, 5, 320, 240);
        ASSERT_EQ(runs[k].size(), 5u) << k;
    }
    EXPECT_EQ(objects[0], 2);
    EXPECT_EQ(lights[0], 1);
    EXPECT_EQ(objects[1], objects[0]);
    EXPECT_EQ(lights[1], lights[0]);
    for (int f = 0; f < 5; ++f) EXPECT_TRUE(runs[1][f] == runs[0][f]) << "frame " << f;
}

TEST_F(EngineRun, MotionBlurAveragesTheLastFramesOfTheLetterboxedImage) {
    // A still scene (a lit sphere before a wall) in a 320 x 180 letterbox on the 320 x 240 page,
    // rows 30 to 209. The same run without blur gives the frames the blur averages: over the
    // last 3 frames, the ring starting black, each channel sum times 65536 / 3 = 21845, >> 16.
    const int W = 320, H = 240, top = 30, rows = 180, n = 3, frames = 5;
    std::vector<std::vector<uint32_t>> runs[2];
    for (int blur : {0, 1}) {
        WriteStillScene(dir_);
        const fs::path dump = dir_ / (blur ? "blurred" : "plain");
        fs::create_directories(dump);
        WriteConfig({"screenhalf=1", "demoeffects=0", "distancefalloff=0001000", blur ? "motionblur=3" : "motionblur=0"});
        ASSERT_EQ(Run({{"LUMENFALL_DUMP_FRAMES", dump.string()}}), 0);
        runs[blur] = ReadDumpedFrames(dump, frames, W, H);
        ASSERT_EQ(int(runs[blur].size()), frames) << blur;
    }
    const auto& plain = runs[0];
    const auto& blurred = runs[1];
    long differing = 0;
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t p = size_t(y) * W + x;
                uint32_t want = plain[k][p];
                if (y >= top && y < top + rows) {
                    want = 0;
                    for (int c = 0; c < 3; ++c) {
                        const int shift = 16 - 8 * c;
                        uint32_t sum = 0;
                        for (int j = k; j > k - n && j >= 0; --j) sum += (plain[j][p] >> shift) & 255;
                        want |= ((sum * 21845u) >> 16 & 255) << shift;
                    }
                }
                differing += want != plain[k][p];
                ASSERT_EQ(blurred[k][p], want) << "frame " << k << " at " << x << "," << y;
            }
    // The scene is lit: the blur really changed most of the image.
    EXPECT_GT(differing, long(frames) * W * rows / 2);
}
