// The results log against a file written by hand, and its computed lines.
#include <gtest/gtest.h>

#include <cstring>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "app/ResultsLog.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"
#include "scene_test_util.h"

namespace {

// Puts the globals the log is formatted from into one known state: both resets first, then fixed
// values, so a test sees nothing left by an earlier one. The golden file and the expected values
// below depend on these numbers, so a change here has to be carried into them.
void ThreeFrameRun() {
    ResetEngineSettings();
    ResetRunState();
    EngineSettings.shadows = 1;
    EngineSettings.reflection = 0;
    EngineSettings.arealightmaxnodes = 2;
    EngineSettings.radiosity = 1;
    EngineSettings.alias = 7;
    EngineSettings.depthoffield = 3;
    std::strcpy(EngineSettings.scene, "scn\\castle\\castle.lws");
    RunDate = host::SystemTime{2004, 3, 0, 7, 12, 0, 0, 0};
    RenderWidth = 320;
    RenderHeight = 180;
    MinFrameTime = 12;
    MaxFrameTime = 23;
    AllVGATime = 7;
    FramesRendered = 3;
    Timeline[0] = 2345;
    Timeline[1] = 1207;
    Timeline[2] = 1500;
    SetupTimer(1000000);
    // Each stage gets its own value (1000.5, 2001, 3001.5 and so on), so a stage logged under the
    // wrong name shows up as a wrong number.
    for (int i = 0; i < MainStageCount; ++i) StageTime[i] = float(i + 1) * 1000.5f;
    // The 99999 puts each count one tick short of the next 100000, which tells truncation from
    // rounding: 199999 ticks at 10 MHz are 19.9999 ms, and the log must say 19, not 20.
    for (int k = 0; k < SubStageCount; ++k) SubStageTime[k] = int64_t(k + 1) * 100000 + 99999;
}

}  // namespace

TEST(ResultsLog, MatchesTheHandWrittenGoldenFile) {
    ThreeFrameRun();
    std::string golden = ReadAll(fs::path(LF_SOURCE_DIR) / "tests" / "engine" / "golden" / "log_three_frames.blf");
    // Without this stop an empty golden text would match an empty log.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(FormatResultsLog(), golden);
}

TEST(ResultsLog, EveryLineEndsWithCrLf) {
    ThreeFrameRun();
    std::string log = FormatResultsLog();
    // Must stop the test when it fails: on a shorter log size() - 2 wraps around and substr
    // throws.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == '\n') {
            EXPECT_EQ(log[i - 1], '\r') << i;
        }
        if (log[i] == '\r') {
            // For a '\r' in last place, log[i + 1] is the string's terminating null, so the
            // comparison fails without reading past the end.
            EXPECT_EQ(log[i + 1], '\n') << i;
        }
    }
    EXPECT_EQ(LogLines(log), 88);
}

TEST(ResultsLog, ComputedLines) {
    // The setters capture nothing, so they convert to plain function pointers and change the
    // globals directly. Leading blanks in a key belong to it.
    struct Case { const char* what; void (*set)(); const char* key; const char* value; };
    // The scene name is what follows the last separator of either kind, less its extension, so
    // "scn\\x/demo\\..\\atrium.lws" gives "atrium", while "ab" gives an empty name. The date is
    // written year, day, month.
    const Case cases[] = {
        {"alias 6", [] { EngineSettings.alias = 6; }, "AntiAlias", "1"},
        {"alias 7", [] { EngineSettings.alias = 7; }, "AntiAlias", "0"},
        {"one area node", [] { EngineSettings.arealightmaxnodes = 1; }, "VolumeLights", "0"},
        {"two area nodes", [] { EngineSettings.arealightmaxnodes = 2; }, "VolumeLights", "1"},
        {"scene without folder", [] { std::strcpy(EngineSettings.scene, "plain.lws"); }, "ActSceneName", "plain"},
        {"default scene", [] { std::strcpy(EngineSettings.scene, "scn\\demo\\demo.lws"); }, "ActSceneName", "demo"},
        {"scene path with slashes", [] { std::strcpy(EngineSettings.scene, "scn/demo/demo.lws"); }, "ActSceneName",
         "demo"},
        {"scene path of both", [] { std::strcpy(EngineSettings.scene, "scn\\x/demo\\..\\atrium.lws"); },
         "ActSceneName", "atrium"},
        {"short path", [] { std::strcpy(EngineSettings.scene, "ab"); }, "ActSceneName", ""},
        {"date", [] { RunDate = host::SystemTime{1999, 12, 0, 31, 0, 0, 0, 0}; }, "Date", "1999-31-12"},
        {"counter at 10 MHz", [] { SetupTimer(10000000); }, "   InitVariables", "19"},
    };
    for (const Case& c : cases) {
        // The baseline has to come before c.set(), since its resets would wipe out the row's
        // change; running it for each row also undoes the row before.
        ThreeFrameRun();
        c.set();
        EXPECT_EQ(LogValue(FormatResultsLog(), c.key), c.value) << c.what;
    }
}

// Every value config.cfg can give the switches (a first character of any code, signed: -176
// to 79) and the blur passes: the log says what the run used, on as 1, no passes below 1.
TEST(ResultsLog, SettingsAreLoggedAsTheRunUsedThem) {
    // The bounds are a signed char less the code of '0': -128 - 48 = -176 and 127 - 48 = 79.
    for (int v = -176; v <= 79; ++v) {
        ThreeFrameRun();
        EngineSettings.shadows = EngineSettings.reflection = EngineSettings.radiosity = v;
        EngineSettings.depthoffield = v;
        const std::string log = FormatResultsLog();
        const std::string on = v != 0 ? "1" : "0";
        EXPECT_EQ(LogValue(log, "Shadows"), on) << v;
        EXPECT_EQ(LogValue(log, "Reflections"), on) << v;
        EXPECT_EQ(LogValue(log, "Radiosity"), on) << v;
        // Negative values part the two kinds of setting: -5 logs the switches as 1 but the passes
        // as 0, while 3 logs 1 and 3.
        EXPECT_EQ(LogValue(log, "DepthOfField"), std::to_string(v > 0 ? v : 0)) << v;
    }
}

TEST(ResultsLog, StagesThatNeverRanStillHaveTheirLine) {
    ThreeFrameRun();
    std::memset(StageTime, 0, sizeof StageTime);
    std::memset(SubStageTime, 0, sizeof SubStageTime);
    std::string log = FormatResultsLog();
    EXPECT_EQ(LogValue(log, "RenderingPass2"), "0");
    EXPECT_EQ(LogValue(log, "   VolCalcLights"), "0");
    EXPECT_EQ(LogValue(log, "AllFrameTime"), "0");
}

TEST(ResultsLog, TheUnnamedStageCountsOnlyInTheTotal) {
    ThreeFrameRun();
    std::memset(StageTime, 0, sizeof StageTime);
    // The only stage time left that isn't zero, so the total can come from nowhere else: a tenth
    // of 12345 with the fraction dropped is 1234.
    StageTime[3] = 12345.0f;
    std::string log = FormatResultsLog();
    EXPECT_EQ(LogValue(log, "AllFrameTime"), "1234");
    // "AllFrameTime" has 12 characters, so the sum is the position of its '='. A line above the
    // total with the same value would be found first and break the equality.
    EXPECT_EQ(log.find("=1234\r\n"), log.find("AllFrameTime=") + 12);
}

namespace {

// A run folder whose demo scene has an object, so that a benchmark there has a result.
class EarlierLog : public RunFolder {
protected:
    void SetUp() override {
        // The base set-up goes first because the scene is then written below dir_.
        RunFolder::SetUp();
        scenetest::SceneText s;
        s.Object("Sphere", {0, 0, 100, 0, 0, 0, 40, 40, 40});
        s.End();
        WriteAll(dir_ / "scn" / "demo" / "demo.lws", s.str());
    }
};

// The earlier log goes through whatever names it; what is not a file is not a log and stays.
TEST_F(EarlierLog, RemovedWhereItIsAFile) {
    struct Row {
        const char* what;
        bool link, folder;
    };
    // The first two rows have the same flags; only the name "none" keeps a log from being written
    // for the first.
    const Row rows[] = {{"none", false, false}, {"a file", false, false}, {"a link", true, false}, {"a folder", false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path log = dir_ / "data" / "log.blf", kept = dir_ / "kept.blf";
        std::error_code ec;
        // Clears what the previous row left. remove_all takes away a link but not its target, so
        // kept.blf is removed separately.
        fs::remove_all(log, ec);
        fs::remove(kept, ec);
        if (r.link) {
            WriteAll(kept, "[Beamtide LogFile]\r\n");
            fs::create_symlink(kept, log);
        } else if (r.folder) {
            fs::create_directory(log);
        } else if (std::strcmp(r.what, "none") != 0) {
            WriteAll(log, "[Beamtide LogFile]\r\n");
        }
        std::string failure;
        // Success is expected in every row: finding no log, or a folder in its place, is not a
        // failure.
        EXPECT_TRUE(RemoveEarlierLog(&failure)) << failure;
        // is_symlink looks at the link itself, so it still holds once the target is gone.
        EXPECT_EQ(fs::is_symlink(log), r.link);   // a link stays, the file it names goes
        EXPECT_FALSE(fs::exists(kept));
        EXPECT_EQ(fs::is_directory(log), r.folder);
    }
}

// A benchmark that starts leaves no earlier log, however it ends; demo, editor and bspmode
// runs (which render no frame) keep it.
TEST_F(EarlierLog, OnlyABenchmarkRemovesIt) {
    struct Row {
        const char* what;
        std::vector<std::string> records;
        bool kept;
        int status;
    };
    // The scene that can't be used still costs the old log, so removal can't wait until a
    // benchmark has succeeded.
    const Row rows[] = {
        {"benchmark ended with Esc", {}, false, kRunStopped},
        {"benchmark without objects", {"scene:scn\\none\\none.lws"}, false, kRunFailed},
        {"demo ended with Esc", {"loop=1"}, true, kRunDone},
        {"editor ended with Esc", {"editor=1"}, true, kRunDone},
        {"bspmode", {"bspmode=1"}, true, kRunDone},
    };
    const std::string earlier = "[Beamtide LogFile]\r\nDate=2001-01-01\r\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WriteConfig(r.records);
        // Written anew for each row, as the row before may have removed it.
        WriteAll(dir_ / "data" / "log.blf", earlier);
        EXPECT_EQ(Run({{"LUMENFALL_KEYS", "2:ESC"}, {"LUMENFALL_CLOCK", "step:100000"}}), r.status);
        // Comparing the whole text also catches a run that replaces the log instead of keeping it.
        // The gtest macros are built to stand in an if/else without braces.
        if (r.kept) EXPECT_EQ(Log(), earlier);
        else EXPECT_FALSE(HasLog());
    }
}

}  // namespace
