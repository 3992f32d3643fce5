/*
 * Tests of CYourSystem::ReadData, which reads Data/log.blf in the work folder, checks it and works
 * out frame rates and a score. Most cases edit the lines of a good log with Replace, Remove or
 * InsertBefore, join them, write the file and read it into a new record, so that no value of one
 * case reaches the next. There are three outcomes: true; false with a message box, when the file
 * itself can't be read; and a thrown CError, when its contents are refused. Its text names the
 * reader's step, the reason and the file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/stat.h>

#include "browser_test_util.h"
#include "log_fixture.h"
#include "model/Error.h"
#include "model/YourSystem.h"
#include "scripted_probe.h"

using namespace log_fixture;

// Fixture that gives each test a work folder, a scripted machine and a record. The record uses the
// analyser and the analyser uses the probe through plain pointers. The members are therefore
// declared in the order probe, analyser, record: they are destroyed in reverse, so no pointer
// outlives its target.
class LogReaderTest : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        // 0x06800000 is bits 23, 25 and 26, without the time-stamp bit 4, so no clock is measured.
        // Family 6, model 8 and brand 2 give the "Pentium(r) III" that the tests below expect in
        // System.
        probe_.SetProcessor("GenuineIntel", 2, 0, 6, 8, 3, 2, 0x06800000u);  // no clock: fast
        analyse_ = std::make_unique<CSystemAnalyse>(&probe_);
        record_ = std::make_unique<CYourSystem>(analyse_.get());
    }
    // Takes the bytes as they are, line ends and NUL characters included, and replaces the log of
    // the case before.
    void WriteLog(const std::string& bytes) { WriteBytes("Data/log.blf", bytes); }
    // A refusal's text as the box shows it: the reason, then the file it is in.
    std::string InLog(const std::string& text) { return text + "\nThe log: " + Path("Data/log.blf").string(); }
    // Reads into whatever record_ holds at that moment. A loop that wants a clean start must put a
    // new record there first.
    bool Read() { return record_->ReadData(Work()); }
    // The context of the CError the read throws, "" when it throws none.
    std::string ReadError() {
        try {
            Read();
        } catch (const CError& e) {
            EXPECT_EQ(e.Kind, 1);
            return e.Context;
        }
        // Reached whether Read() returned true or false: an empty context says no more than that
        // nothing was thrown.
        return "";
    }

    ScriptedProbe probe_;
    std::unique_ptr<CSystemAnalyse> analyse_;
    std::unique_ptr<CYourSystem> record_;
};

// The known log gives each value a number of its own, so that a value landing in the wrong field
// shows. The two keys that share a beginning with another key, and the one that occurs both as a
// setting and as a stage, are checked by name.
TEST_F(LogReaderTest, ReadsEverySectionOfAKnownLog) {
    WriteLog(Join(KnownLog()));
    ASSERT_TRUE(Read());
    const CYourSystem& r = *record_;
    EXPECT_EQ(r.Date, "2004-07-03");
    EXPECT_EQ(r.Settings.Screen_X_Size, 640);
    EXPECT_EQ(r.Settings.Screen_Y_Size, 480);
    EXPECT_EQ(r.Settings.Screen_Bitdepth, 32);
    EXPECT_EQ(r.Settings.Shadows, 1);
    EXPECT_EQ(r.Settings.Reflections, 1);
    EXPECT_EQ(r.Settings.VolumeLights, 0);
    EXPECT_EQ(r.Settings.AntiAlias, 1);
    EXPECT_EQ(r.Settings.DepthOfField, 2);  // the setting, not the stage time of the same key
    EXPECT_EQ(r.Settings.ActSceneName, "demo");
    EXPECT_EQ(r.AllFrameTime, 160.0f);
    EXPECT_EQ(r.AllVGATime, 12.0f);
    EXPECT_EQ(r.FramesRendered, 4);
    // The fourteen logged main stages carry 1 to 14 ms in the order of the rows; their sum of 105
    // ms is what the later test of the total relies on.
    for (int row = 0; row < MainStageCount; ++row) EXPECT_EQ(r.MainStage(row), float(row + 1)) << row;
    EXPECT_EQ(r.DepthOfField, 9.0f);
    EXPECT_EQ(r.Volumetric, 12.0f);        // not the VolumetricMirror line
    EXPECT_EQ(r.VolumetricMirror, 11.0f);
    int n = 0;
    for (int row = 0; row < MainStageCount; ++row) {
        for (int col = 0; col < SubStageColumns; ++col) {
            // The sub-stages are numbered through all rows and hold their number in hundredths of
            // a millisecond: the 39th is 0.39. Columns beyond a row's own count must have stayed
            // 0. The comparison is exact, so the quotient is formed as a double and then narrowed
            // to float.
            const float expected = col < SubStageCount[row] ? float((++n) / 100.0) : 0.0f;
            EXPECT_EQ(r.SubStageTimes[row][col], expected) << row << "," << col;
        }
    }
    // Guards the loop above: with a count in SubStageCount too small, the loop would check fewer
    // values and still pass.
    EXPECT_EQ(n, 44);
    EXPECT_EQ(r.SubStageTimes[10][2], float(0.39));  // VolSetupObjParams, not ...Params2
    EXPECT_EQ(r.SubStageTimes[11][0], float(0.42));
    const float timeline[4] = {30, 50, 40, 40};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Timeline[i], timeline[i]);
    EXPECT_EQ(r.Timeline[4], 0.0f);
    // The log's own fastest and slowest times give way to the timeline's.
    EXPECT_EQ(r.MinFrameTime, 30.0f);
    EXPECT_EQ(r.MaxFrameTime, 50.0f);
    // The figures follow from four frames in 160 ms: 4 * 1000 / 160 is 25 frames a second on
    // average, the slowest frame of 50 ms gives the minimum of 20, and the fastest of 30 ms the
    // maximum.
    EXPECT_EQ(r.AvgFPS, 25.0f);
    EXPECT_EQ(r.MinFPS, 20.0f);
    EXPECT_EQ(r.MaxFPS, float(1000.0 / 30.0));
    EXPECT_EQ(r.Score, 7680);  // 640 * 480 * 25 / 1000
    // The machine is described from the analysis.
    EXPECT_EQ(r.System.Vendor, "GenuineIntel");
    EXPECT_EQ(r.System.CPUName, "Intel(r) Pentium(r) III");
    EXPECT_TRUE(browser_test::Boxes().empty());
}

// Logs whose lines end in a line feed alone are accepted too. Both versions go to the same path
// one after the other, so the first has to be read before the second is written. The two records
// are then compared as a whole, with the date checked on its own.
TEST_F(LogReaderTest, LineFeedOnlyLinesReadTheSame) {
    WriteLog(Join(KnownLog(), "\n"));
    ASSERT_TRUE(Read());
    auto crlf = std::make_unique<CYourSystem>(analyse_.get());
    WriteLog(Join(KnownLog()));
    ASSERT_TRUE(crlf->ReadData(Work()));
    EXPECT_TRUE(*record_ == *crlf);
    EXPECT_EQ(record_->Date, crlf->Date);
}

// A missing log is an ordinary result and not an error: ReadData returns false after one box that
// names the path, and nothing is thrown. The description of the machine doesn't depend on the log
// and must be filled in all the same.
TEST_F(LogReaderTest, MissingLogIsReportedAndTheMachineStillDescribed) {
    EXPECT_FALSE(Read());
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].caption, "Tallyscope");
    EXPECT_EQ(browser_test::Boxes()[0].text, "Couldn't read: " + Path("Data/log.blf").string() + " !");
    EXPECT_EQ(record_->System.CPUName, "Intel(r) Pentium(r) III");
    EXPECT_EQ(record_->FramesRendered, 0);
}

TEST_F(LogReaderTest, AFolderInPlaceOfTheLogIsAReadFailure) {
    std::filesystem::create_directories(Path("Data/log.blf"));
    EXPECT_FALSE(Read());
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    // rfind with position 0 can match only at the very beginning, so this tests how the text
    // starts. What follows the path, such as the system's reason, is left open.
    EXPECT_EQ(browser_test::Boxes()[0].text.rfind("Couldn't read: ", 0), 0u);
}

// A log that is there but is no file to read, or far bigger than any log, is refused
// unread (nothing blocks on a pipe, nothing is read past the most a log holds), in a box
// that names it and says why.
TEST_F(LogReaderTest, LogsThatCannotBeReadAreNamedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    // 4 MB of text put behind a complete, valid log. The log alone would be accepted, so it is the
    // size that gets the file refused.
    const std::string huge(4u << 20, 'A');
    const Case cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); }, "(Is a directory)"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, "(Not a regular file)"},
        {"far more than a log holds", [&](const std::string&) { WriteLog(Join(KnownLog()) + huge); },
         "(larger than "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the box of the case before, as exactly one is expected for each.
        browser_test::StartHost();
        const std::string p = Path("Data/log.blf").string();
        // The cases leave a folder, a pipe or a file at the same path, and the next one couldn't
        // be made on top of it. remove_all takes away any of these and doesn't mind if nothing is
        // there.
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(Path("Data"));
        // For the pipe no writer is ever opened. A reader that simply opened it would wait for one
        // without end, so this case finishes only if the kind of file is checked first.
        c.make(p);
        EXPECT_FALSE(Read());
        ASSERT_EQ(browser_test::Boxes().size(), 1u);
        EXPECT_EQ(browser_test::Boxes()[0].text.rfind("Couldn't read: " + p + " " + c.reason, 0), 0u)
            << browser_test::Boxes()[0].text;
    }
}

// The context tells which check refused the log. #01 means more frame times than FramesRendered
// allows, #02 fewer, #03 a time of zero and #05 a value that can't be taken. If the count isn't
// known when the timeline starts, because [Results] is missing or comes later, the very first
// frame time is already one too many, hence #01. Without the [Timeline] heading no time is read at
// all, hence #02.
TEST_F(LogReaderTest, InconsistentLogsFailWithTheirContext) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* error;
    } cases[] = {
        {"timeline before results",
         InsertBefore(KnownLog(), "[Results]", {"[Timeline]", "30.00"}), "CYourSystem::ReadData #01"},
        {"one timeline line too many", InsertBefore(KnownLog(), "[End of LogFile]", {"40.00"}),
         "CYourSystem::ReadData #01"},
        {"one timeline line short", Remove(KnownLog(), "50.00"), "CYourSystem::ReadData #02"},
        {"no timeline section", Remove(KnownLog(), "[Timeline]"), "CYourSystem::ReadData #02"},
        {"no results section", Remove(KnownLog(), "[Results]"), "CYourSystem::ReadData #01"},
        {"negative frame count", Replace(KnownLog(), "FramesRendered=", "FramesRendered=-3"),
         "CYourSystem::ReadData #01"},
        {"zero total time", Replace(KnownLog(), "AllFrameTime=", "AllFrameTime=0"), "CYourSystem::ReadData #03"},
        {"total time not a number", Replace(KnownLog(), "AllFrameTime=", "AllFrameTime=abc"),
         "CYourSystem::AnalyseResults"},
        {"timeline text that is no number", Replace(KnownLog(), "40.00", "x40"), "CYourSystem::ReadData #05"},
        {"a frame of zero time", Replace(KnownLog(), "50.00", "0.00"), "CYourSystem::ReadData #03"},
        {"10001 frames", Replace(KnownLog(), "FramesRendered=", "FramesRendered=10001"),
         "CYourSystem::AnalyseResults"},
        {"far more frames", Replace(KnownLog(), "FramesRendered=", "FramesRendered=99999999999"),
         "CYourSystem::AnalyseResults"},
        {"empty scene name", Replace(KnownLog(), "ActSceneName=", "ActSceneName="), "CYourSystem::ExtractValueStr"},
        {"empty result", Replace(KnownLog(), "AllVGATime=", "AllVGATime="), "CYourSystem::ExtractValueStr"},
        {"empty date", Replace(KnownLog(), "Date=", "Date="), "CYourSystem::ExtractValueStr"},
        {"empty stage time", Replace(KnownLog(), "   RayRenderPass1=", "   RayRenderPass1="),
         "CYourSystem::ExtractValueStr"},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(c.lines));
        EXPECT_EQ(ReadError(), c.error) << c.what;
    }
}

// The counterpart of the refusals: variations the reader has to put up with. Spaces before a key
// are skipped, blank lines in the timeline don't count as frames, a key counts only inside its own
// section, and unknown sections are passed over. So the FramesRendered=9 under [Other] must not
// replace the 4.
TEST_F(LogReaderTest, TolerantCasesReadAsTheFormatSays) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::function<void(const CYourSystem&)> check;
    } cases[] = {
        {"keys indented by spaces",
         Replace(Replace(KnownLog(), "Screen_X_Size=", "     Screen_X_Size=800"), "Screen_Y_Size=",
                 "  Screen_Y_Size=600"),
         [](const CYourSystem& r) { EXPECT_EQ(r.Settings.Screen_X_Size, 800); }},
        {"scene name of one space", Replace(KnownLog(), "ActSceneName=", "ActSceneName= "),
         [](const CYourSystem& r) { EXPECT_EQ(r.Settings.ActSceneName, " "); }},
        {"empty lines inside the timeline", InsertBefore(KnownLog(), "50.00", {"", "", ""}),
         [](const CYourSystem& r) { EXPECT_EQ(r.Timeline[1], 50.0f); }},
        {"date outside the header", InsertBefore(KnownLog(), "Screen_X_Size=", {"Date=1999-01-01"}),
         [](const CYourSystem& r) { EXPECT_EQ(r.Date, "2004-07-03"); }},
        {"date kept as written", Replace(KnownLog(), "Date=", "Date=2004-13-99 x"),
         [](const CYourSystem& r) { EXPECT_EQ(r.Date, "2004-13-99 x"); }},
        {"10000 frames", LogOfFrames(10000, "40.00", "400000"),
         [](const CYourSystem& r) {
             // 10000 is the largest count accepted, 10001 being refused in the test above. The
             // last entry is checked to show that the timeline is filled to its end.
             EXPECT_EQ(r.FramesRendered, 10000);
             EXPECT_EQ(r.Timeline[9999], 40.0f);
             EXPECT_EQ(r.AvgFPS, 25.0f);
         }},
        {"unknown keys and sections", InsertBefore(KnownLog(), "[Timeline]", {"[Other]", "FramesRendered=9"}),
         [](const CYourSystem& r) { EXPECT_EQ(r.FramesRendered, 4); }},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(c.lines));
        bool ok = false;
        try {
            ok = Read();
        } catch (const CError& e) {
            ADD_FAILURE() << c.what << ": " << e.Text();
            // After an exception the record may be only partly filled, so its check is left out
            // and the loop goes on with the next case.
            continue;
        }
        EXPECT_TRUE(ok) << c.what;
        c.check(*record_);
    }
}

TEST_F(LogReaderTest, BinaryGarbageNeitherCrashesNorPasses) {
    // Since 131 is odd, i * 131 + 7 runs through all 256 byte values in each stretch of 256 steps,
    // sixteen times over in 4096.
    std::string junk;
    // Every byte but the carriage return, which is refused at its line before anything else.
    for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) & 0xFF) == '\r' ? ' ' : char((i * 131 + 7) & 0xFF);
    // The line feed ends the garbage, so the heading stands on a line of its own and is
    // recognised. No frame count came before it, so the single frame time is one too many and
    // gives #01.
    junk += "\n[Timeline]\n1\n";
    WriteLog(junk);
    EXPECT_EQ(ReadError(), "CYourSystem::ReadData #01");
    // Kept as an array and passed with its size, less the terminator, because a std::string made
    // from the bare pointer would end at the first NUL. Here it is enough that the log is refused,
    // whatever the reason.
    static const char kNuls[] = "\0\0\0[Results]\r\nFramesRendered=\0\r\n";
    WriteLog(std::string(kNuls, sizeof kNuls - 1));
    EXPECT_NE(ReadError(), "");
}

// A log cut anywhere inside its last frame time is refused: the piece left still reads as a
// number ("4" of "40.00"). Cut after that line's feed, every frame time is whole.
TEST_F(LogReaderTest, ALogCutInsideItsTimelineIsRefused) {
    const std::string whole = Join(KnownLog());
    // Looks for the last frame time together with its line end, seven bytes: five of text, a
    // carriage return and a line feed. Position last + 7 is therefore the first one after the
    // complete line, and the shortest cut, last + 1, leaves just the "4".
    const size_t last = whole.rfind("40.00\r\n");
    ASSERT_NE(last, std::string::npos);
    for (size_t end = last + 1; end <= whole.size(); ++end) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(whole.substr(0, end));
        const bool inside = end < last + 7;  // before the line feed of the last frame time
        try {
            EXPECT_FALSE(inside) << "cut at " << end << ": accepted " << Read();
        } catch (const CError& e) {
            EXPECT_TRUE(inside) << "cut at " << end << ": " << e.Text();
            EXPECT_EQ(e.Text(), InLog("Internal error: CYourSystem::ReadData #02 !\n"
                                      "The log ends inside frame time 4 of 4: the file was cut."))
                << end;
        }
    }
    // A cut one line earlier leaves three whole frame times of four.
    record_ = std::make_unique<CYourSystem>(analyse_.get());
    // Ends exactly behind the line feed of the third frame time. There is no broken line in it, so
    // it has to be refused by the count, with a reason of its own under the same #02.
    WriteLog(whole.substr(0, last));
    try {
        Read();
        ADD_FAILURE() << "a log of three frame times for four frames was accepted";
    } catch (const CError& e) {
        EXPECT_EQ(e.Text(), InLog("Internal error: CYourSystem::ReadData #02 !\n"
                                  "The log holds 3 frame times for FramesRendered=4: it is incomplete."));
    }
}

// The stage total and the frame times of a log measure the same frames: 160 ms here, of
// which the logged main stages took 105 ms.
TEST_F(LogReaderTest, TheTotalTimeMustAgreeWithTheFrameTimesAndTheStages) {
    const std::string frames = "The frame times of the log add up to 160.00 ms, its AllFrameTime=";
    const std::string stages = "The main stages of the log add up to 105 ms, more than its AllFrameTime=";
    struct Case {
        const char* allFrameTime;
        std::string reason;  // empty: accepted
    } cases[] = {
        {"160", ""}, {"158", ""},  // stages lie inside the frames, a little less than them
        {"105", ""},               // the unlogged stage took nothing
        {"161", frames + "161 does not agree."},  // more stage time than the frames took
        {"320", frames + "320 does not agree."},
        {"104", stages + "104."},  // less than the stages it sums
        {"101", stages + "101."},  // as little as the frames allow
        {"100", frames + "100 does not agree."},  // less: the total of some other run
        {"92", frames + "92 does not agree."},    // a tenth under the frames but the slowest
        {"81", frames + "81 does not agree."},  // just above half of the frames: twice the score
        {"1", frames + "1 does not agree."},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(Replace(KnownLog(), "AllFrameTime=", std::string("AllFrameTime=") + c.allFrameTime)));
        try {
            EXPECT_TRUE(Read()) << c.allFrameTime;
            // Reached only without an exception, so a case with a reason fails here if it was
            // accepted. A case without one that throws fails in the catch block, where the text
            // would hold a reason.
            EXPECT_EQ(c.reason, "") << c.allFrameTime;
            // Pixels times the average frame rate, in thousands and rounded by adding a half. For
            // 158 ms that is 307200 * 4000 / 158 * 0.001 = 7777.2, so 7777. It shows that the
            // score comes from the logged total and not from the sum of the timeline, which would
            // give 7680.
            EXPECT_EQ(record_->Score, int32_t(640.0 * 480.0 * 4000.0 / std::atof(c.allFrameTime) * 0.001 + 0.5))
                << c.allFrameTime;
        } catch (const CError& e) {
            EXPECT_EQ(e.Text(), InLog("Internal error: CYourSystem::ReadData #04 !\n" + c.reason)) << c.allFrameTime;
        }
    }
}

// Every refusal says why under the internal error, in its own words.
TEST_F(LogReaderTest, RefusalsGiveTheirReason) {
    struct Case {
        std::vector<std::string> lines;
        const char* text;
    } cases[] = {
        {InsertBefore(KnownLog(), "[End of LogFile]", {"40.00"}),
         "Internal error: CYourSystem::ReadData #01 !\nThe log holds more frame times than its FramesRendered=4."},
        {Replace(KnownLog(), "50.00", "0.00"),
         "Internal error: CYourSystem::ReadData #03 !\nA frame time or the total time AllFrameTime of the log is 0."},
        {Replace(KnownLog(), "FramesRendered=", "FramesRendered=10001"),
         "Internal error: CYourSystem::AnalyseResults !\nFramesRendered=10001: a log holds at most 10000 frame times."},
        {Replace(KnownLog(), "AllVGATime=", "AllVGATime="),
         "Internal error: CYourSystem::ExtractValueStr !\nThe line \"AllVGATime=\" of the log has no value."},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(c.lines));
        try {
            Read();
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const CError& e) {
            EXPECT_EQ(e.Text(), InLog(c.text));
        }
    }
}

// A value no run of the engine writes is refused, the field and the value quoted as the log
// has them (control characters written out); nothing of it reaches a score.
TEST_F(LogReaderTest, ValuesNoRunWritesAreRefusedAsWritten) {
    // 400 digits, far beyond what a double can hold, so the conversion overflows. The text is
    // quoted with its first 64 characters and "...", which keeps the message short.
    const std::string hugeDigits = "1" + std::string(399, '0');
    // The limits fit together: a frame may take up to 3600000 ms, a total 10000 times that, the
    // other times up to 4294967295. In the first case 30 - 50 + 40 + 40 is 60, so the total agrees
    // with the frames and the sign alone is wrong. 3600000.01 would round to exactly an hour as a
    // float, so the limit has to be applied before narrowing. Strings with a NUL inside are built
    // with an explicit length, which must be adjusted if their text changes.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {"a frame time negated, the total its new sum",
         Replace(Replace(KnownLog(), "50.00", "-50.00"), "AllFrameTime=", "AllFrameTime=60"),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 2 \"-50.00\" of the log is not a time a frame can "
         "take: more than 0 and at most 3600000 ms (an hour)."},
        {"a frame time of 1e30", Replace(KnownLog(), "50.00", "1e30"),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 2 \"1e30\" of the log is not a time a frame can "
         "take: more than 0 and at most 3600000 ms (an hour)."},
        {"a frame time of nan", Replace(KnownLog(), "50.00", "nan"),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 2 \"nan\" of the log is not a time a frame can "
         "take: more than 0 and at most 3600000 ms (an hour)."},
        {"a frame time of inf", Replace(KnownLog(), "30.00", "inf"),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 1 \"inf\" of the log is not a time a frame can "
         "take: more than 0 and at most 3600000 ms (an hour)."},
        {"a frame time of 400 digits", Replace(KnownLog(), "50.00", hugeDigits),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 2 \"" + hugeDigits.substr(0, 64) +
             "...\" of the log is not a time a frame can take: more than 0 and at most 3600000 ms (an hour)."},
        {"a frame just over an hour", Replace(KnownLog(), "50.00", "3600000.01"),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 2 \"3600000.01\" of the log is not a time a frame "
         "can take: more than 0 and at most 3600000 ms (an hour)."},
        {"a NUL inside a frame time", Replace(KnownLog(), "30.00", std::string("28\0.68", 6)),
         "Internal error: CYourSystem::ReadData #05 !\nFrame time 1 \"28\\0.68\" of the log holds a control "
         "character: a run writes none."},
        {"a NUL inside the scene name", Replace(KnownLog(), "ActSceneName=", std::string("ActSceneName=de\0mo", 18)),
         "Internal error: CYourSystem::ReadSettings !\nActSceneName \"de\\0mo\" of the log holds a control character: "
         "a run writes none."},
        {"a tab inside a setting", Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=6\t40"),
         "Internal error: CYourSystem::ReadSettings !\nScreen_X_Size \"6\\x0940\" of the log holds a control "
         "character: a run writes none."},
        {"a control character in the date", Replace(KnownLog(), "Date=", "Date=2004-07\x01-03"),
         "Internal error: CYourSystem::ReadData #05 !\nDate \"2004-07\\x01-03\" of the log holds a control character: "
         "a run writes none."},
        {"a NUL after the frame count", Replace(KnownLog(), "FramesRendered=", std::string("FramesRendered=4\0", 17)),
         "Internal error: CYourSystem::AnalyseResults !\nFramesRendered \"4\\0\" of the log holds a control "
         "character: a run writes none."},
        {"a frame count beyond 32 bits", Replace(KnownLog(), "FramesRendered=", "FramesRendered=2147483648"),
         "Internal error: CYourSystem::AnalyseResults !\nFramesRendered=2147483648: a log holds at most 10000 frame "
         "times."},
        {"a total of 1e30 with a frame of 1e30",
         Replace(Replace(KnownLog(), "50.00", "1e30"), "AllFrameTime=", "AllFrameTime=1000000000000000000000000000000"),
         "Internal error: CYourSystem::AnalyseResults !\nAllFrameTime \"1000000000000000000000000000000\" of the log "
         "is not a time a run can take: more than 0 and at most 36000000000 ms (10000 frames of an hour)."},
        {"a total of nan", Replace(KnownLog(), "AllFrameTime=", "AllFrameTime=nan"),
         "Internal error: CYourSystem::AnalyseResults !\nAllFrameTime \"nan\" of the log is not a time a run can "
         "take: more than 0 and at most 36000000000 ms (10000 frames of an hour)."},
        {"a negative total", Replace(KnownLog(), "AllFrameTime=", "AllFrameTime=-160"),
         "Internal error: CYourSystem::AnalyseResults !\nAllFrameTime \"-160\" of the log is not a time a run can "
         "take: more than 0 and at most 36000000000 ms (10000 frames of an hour)."},
        {"a negative fastest frame", Replace(KnownLog(), "MinFrameTime=", "MinFrameTime=-29"),
         "Internal error: CYourSystem::AnalyseResults !\nMinFrameTime \"-29\" of the log is not a time a run writes: "
         "a number of ms from 0 to 4294967295."},
        {"a stage time of 1e30", Replace(KnownLog(), "   RayRenderPass1=", "   RayRenderPass1=1e30"),
         "Internal error: CYourSystem::ReadDetailedResults !\nRayRenderPass1 \"1e30\" of the log is not a time a run "
         "writes: a number of ms from 0 to 4294967295."},
        {"a main stage time of inf", Replace(KnownLog(), "Volumetric=", "Volumetric=inf"),
         "Internal error: CYourSystem::ReadDetailedResults !\nVolumetric \"inf\" of the log is not a time a run "
         "writes: a number of ms from 0 to 4294967295."},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(c.lines));
        try {
            Read();
            // Shows the score in the failure message, since a wrong score is what an accepted bad
            // value would lead to.
            ADD_FAILURE() << c.what << ": accepted with the score " << record_->Score;
        } catch (const CError& e) {
            EXPECT_EQ(e.Kind, 1) << c.what;
            EXPECT_EQ(e.Text(), InLog(c.text)) << c.what;
        }
    }
}

// What the engine's writer can put into a log at the edges of a run still reads: frames of
// up to an hour, up to 10000 of them, the 32-bit ends of its other times, a frame of less than
// a millisecond as the fastest, a scene name outside ASCII.
TEST_F(LogReaderTest, TheEdgesOfARealRunStillRead) {
    // Counts and times must be changed together. The stage time 4294967295 needs a total at least
    // as large, and 1194 frames of an hour, 4298400000 ms, are the fewest that reach it; its
    // sub-stage may be as large as the stage. In the case of the fast frame the times add up to
    // 130.5 ms and the log has 130. MinFrameTime is 0 there, but the record takes the 0.5 of the
    // timeline.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::function<void(const CYourSystem&)> check;
    } cases[] = {
        {"one frame of an hour", LogOfFrames(1, "3600000.00", "3600000"),
         [](const CYourSystem& r) { EXPECT_EQ(r.Timeline[0], 3600000.0f); }},
        {"10000 frames of an hour", LogOfFrames(10000, "3600000.00", "36000000000"),
         [](const CYourSystem& r) {
             EXPECT_EQ(r.FramesRendered, 10000);
             EXPECT_EQ(r.AllFrameTime, 36000000000.0f);
         }},
        {"times at the 32-bit end",  // the presentations of 1194 frames of up to an hour each
         Replace(Replace(Replace(LogOfFrames(1194, "3600000.00", "4298400000"), "RenderingPass1=",
                                 "RenderingPass1=4294967295"),
                         "   RayRenderPass1=", "   RayRenderPass1=4294967295"),
                 "AllVGATime=", "AllVGATime=4294967295"),
         [](const CYourSystem& r) { EXPECT_EQ(r.AllVGATime, 4294967295.0f); }},
        {"a fastest frame of less than 1 ms",
         Replace(Replace(Replace(KnownLog(), "MinFrameTime=", "MinFrameTime=0"), "30.00", "0.50"), "AllFrameTime=",
                 "AllFrameTime=130"),
         [](const CYourSystem& r) { EXPECT_EQ(r.MinFrameTime, 0.5f); }},
        {"a scene name outside ASCII", Replace(KnownLog(), "ActSceneName=", "ActSceneName=\xe4trium"),
         [](const CYourSystem& r) { EXPECT_EQ(r.Settings.ActSceneName, "\xe4trium"); }},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(c.lines));
        try {
            EXPECT_TRUE(Read()) << c.what;
            c.check(*record_);
        } catch (const CError& e) {
            ADD_FAILURE() << c.what << ": " << e.Text();
        }
    }
}

// The settings and the fastest and slowest frame as a run writes them, and nothing else: the
// sizes of the engine's screen modes, with the letterbox or without (the size factor does not
// show in the log), its one depth, on or off, the blur passes of the depth of field.
TEST_F(LogReaderTest, SettingsNoRunWritesAreRefusedAsWritten) {
    // The texts shared by the expected messages. A value that is wrong by itself is refused in
    // ReadSettings. #06 stands for what shows only later: a missing line or a height that doesn't
    // belong to the width. #07 stands for a fastest or slowest frame that contradicts the
    // timeline.
    const std::string widths = "320, 512, 640, 800, 1024, 1280 or 1600.";
    const std::string settings = "Internal error: CYourSystem::ReadSettings !\n";
    const std::string size = "Internal error: CYourSystem::ReadData #06 !\n";
    const std::string extreme = "Internal error: CYourSystem::ReadData #07 !\n";
    const std::string onOff = "0 or 1 (before: -176 to 207, on but for 0).";
    // Settings are judged as written and not by their number: "0640" and "640 " are refused
    // although both read as 640. Two negative sizes are tried together because their product, and
    // with it the score, would be positive. If only the width is changed to 800, the complaint is
    // about the height, as 480 belongs to 640. With 5000 frames the timeline is full, so
    // MinFrameTime may be lower than its fastest frame and MaxFrameTime higher than its slowest,
    // but not the other way round.
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=6400"),
         settings + "Screen_X_Size \"6400\" of the log is not a value a run writes: " + widths},
        {Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=2147483647"),
         settings + "Screen_X_Size \"2147483647\" of the log is not a value a run writes: " + widths},
        {Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=-320"),
         settings + "Screen_X_Size \"-320\" of the log is not a value a run writes: " + widths},
        {Replace(Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=-320"), "Screen_Y_Size=", "Screen_Y_Size=-360"),
         settings + "Screen_X_Size \"-320\" of the log is not a value a run writes: " + widths},
        {Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=0640"),
         settings + "Screen_X_Size \"0640\" of the log is not a value a run writes: " + widths},
        {Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=640 "),
         settings + "Screen_X_Size \"640 \" of the log is not a value a run writes: " + widths},
        {Replace(KnownLog(), "Screen_Y_Size=", "Screen_Y_Size=-360"),
         size + "Screen_Y_Size \"-360\" of the log is not a height the engine renders at the width 640: 480, or 360 "
                "letterboxed."},
        {Replace(KnownLog(), "Screen_Y_Size=", "Screen_Y_Size=4800"),
         size + "Screen_Y_Size \"4800\" of the log is not a height the engine renders at the width 640: 480, or 360 "
                "letterboxed."},
        {Replace(KnownLog(), "Screen_X_Size=", "Screen_X_Size=800"),  // a height of another mode
         size + "Screen_Y_Size \"480\" of the log is not a height the engine renders at the width 800: 600, or 448 "
                "letterboxed."},
        {Replace(KnownLog(), "Screen_X_Size=", "\tScreen_X_Size=640"),  // a tab: no key
         size + "The log has no Screen_X_Size line: a run writes " + widths},
        {Remove(KnownLog(), "[Settings]"), size + "The log has no Screen_X_Size line: a run writes " + widths},
        {Replace(KnownLog(), "[Settings]", "[settings]"),
         size + "The log has no Screen_X_Size line: a run writes " + widths},
        {Remove(KnownLog(), "Screen_Y_Size="),
         size + "The log has no Screen_Y_Size line: a run writes 480 or 360."},
        {Replace(KnownLog(), "Screen_Bitdepth=", "Screen_Bitdepth=16"),
         settings + "Screen_Bitdepth \"16\" of the log is not a value a run writes: 32."},
        {Replace(KnownLog(), "Screen_Bitdepth=", "Screen_Bitdepth=24"),
         settings + "Screen_Bitdepth \"24\" of the log is not a value a run writes: 32."},
        {Replace(KnownLog(), "Shadows=", "Shadows=208"),
         settings + "Shadows \"208\" of the log is not a value a run writes: " + onOff},
        {Replace(KnownLog(), "Reflections=", "Reflections=-177"),
         settings + "Reflections \"-177\" of the log is not a value a run writes: " + onOff},
        {Replace(KnownLog(), "Shadows=", "Shadows=01"),
         settings + "Shadows \"01\" of the log is not a value a run writes: " + onOff},
        {Replace(KnownLog(), "VolumeLights=", "VolumeLights=16"),
         settings + "VolumeLights \"16\" of the log is not a value a run writes: 0 or 1."},
        {Replace(KnownLog(), "AntiAlias=", "AntiAlias=6"),
         settings + "AntiAlias \"6\" of the log is not a value a run writes: 0 or 1."},
        {Replace(KnownLog(), "Radiosity=", "Radiosity=300"),
         settings + "Radiosity \"300\" of the log is not a value a run writes: " + onOff},
        {Replace(KnownLog(), "DepthOfField=", "DepthOfField=208"),
         settings + "DepthOfField \"208\" of the log is not a value a run writes: 0 to 9 (before: -176 to 207)."},
        {Replace(KnownLog(), "DepthOfField=", "DepthOfField=-177"),
         settings + "DepthOfField \"-177\" of the log is not a value a run writes: 0 to 9 (before: -176 to 207)."},
        {Replace(KnownLog(), "MinFrameTime=", "MinFrameTime=29"),
         extreme + "MinFrameTime \"29\" of the log is not the fastest frame time of its timeline: 30 ms."},
        {Replace(KnownLog(), "MinFrameTime=", "MinFrameTime=31"),
         extreme + "MinFrameTime \"31\" of the log is not the fastest frame time of its timeline: 30 ms."},
        {Replace(KnownLog(), "MaxFrameTime=", "MaxFrameTime=51"),
         extreme + "MaxFrameTime \"51\" of the log is not the slowest frame time of its timeline: 50 ms."},
        {Replace(KnownLog(), "MaxFrameTime=", "MaxFrameTime=40"),
         extreme + "MaxFrameTime \"40\" of the log is not the slowest frame time of its timeline: 50 ms."},
        {Remove(KnownLog(), "MaxFrameTime="), size + "The log has no MaxFrameTime line: a run writes its time in ms."},
        // A full timeline: the run may have gone on, with faster and slower frames.
        {Replace(LogOfFrames(5000, "40.00", "200000"), "MinFrameTime=", "MinFrameTime=41"),
         extreme + "MinFrameTime \"41\" of the log is not the fastest frame time of its timeline: at most 40 ms."},
        {Replace(LogOfFrames(5000, "40.00", "200000"), "MaxFrameTime=", "MaxFrameTime=39"),
         extreme + "MaxFrameTime \"39\" of the log is not the slowest frame time of its timeline: at least 40 ms."},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(c.lines));
        try {
            Read();
            ADD_FAILURE() << "accepted with the score " << record_->Score << ": " << c.text;
        } catch (const CError& e) {
            EXPECT_EQ(e.Kind, 1);
            EXPECT_EQ(e.Text(), InLog(c.text));
        }
    }
}

// Every size the engine renders reads, with every value of each setting.
TEST_F(LogReaderTest, EverySizeAndSettingARunWritesReads) {
    // Each row is a width, its full height and its letterboxed height. The letterboxed one can't
    // be computed from the others: 800 has 448, while three quarters of 600 would be 450.
    const int modes[7][3] = {{320, 240, 180},   {512, 384, 288},   {640, 480, 360},    {800, 600, 448},
                             {1024, 768, 576},  {1280, 1024, 768}, {1600, 1200, 900}};
    for (const auto& m : modes) {
        for (int h : {m[1], m[2]}) {
            // One counter serves all settings: v itself is the number of blur passes and its
            // lowest bit the value of the five switches, so v = 5 means five passes with the
            // switches at 1.
            for (int v = 0; v <= 9; ++v) {
                const std::string flag = std::to_string(v & 1);
                // Starts from the unchanged log each time. Replace returns the edited lines, so
                // the result has to be assigned back or the change is lost.
                std::vector<std::string> lines = KnownLog();
                lines = Replace(lines, "Screen_X_Size=", "Screen_X_Size=" + std::to_string(m[0]));
                lines = Replace(lines, "Screen_Y_Size=", "Screen_Y_Size=" + std::to_string(h));
                for (const char* key : {"Shadows=", "Reflections=", "VolumeLights=", "AntiAlias=", "Radiosity="})
                    lines = Replace(lines, key, key + flag);
                lines = Replace(lines, "DepthOfField=", "DepthOfField=" + std::to_string(v));
                // A full timeline with the slowest frame after it.
                if (v == 9) lines = Replace(LogOfFrames(5000, "40.00", "200000"), "MaxFrameTime=", "MaxFrameTime=900");
                record_ = std::make_unique<CYourSystem>(analyse_.get());
                WriteLog(Join(lines));
                try {
                    ASSERT_TRUE(Read());
                } catch (const CError& e) {
                    FAIL() << m[0] << "x" << h << " " << v << ": " << e.Text();
                }
                // For v = 9 the lines were exchanged for a log of 5000 frames without the size and
                // settings set above. That round checks that such a log is accepted, and there is
                // nothing to compare here.
                if (v == 9) continue;
                EXPECT_EQ(record_->Settings.Screen_Y_Size, h);
                EXPECT_EQ(record_->Settings.DepthOfField, v);
                // The timeline gives 25 frames a second, so the score is width * height * 25 /
                // 1000, and adding 500 first rounds it. For 1024 x 768 this is 19660800 + 500,
                // divided by 1000: 19661, where plain division would give 19660.
                EXPECT_EQ(record_->Score, (m[0] * h * 25 + 500) / 1000) << m[0] << "x" << h;  // rounded
            }
        }
    }
}

// The settings older engines logged as "config.cfg" gave them (any first character: -176 to
// 207) read as what the run used: on for any value but 0, no blur passes below 1.
TEST_F(LogReaderTest, SettingsOlderEnginesLoggedReadAsWhatTheRunUsed) {
    // The ends match a character less '0', which is 48: -128 - 48 is -176 for a signed one and 255
    // - 48 is 207 for an unsigned one. One step further either way, -177 and 208, is refused in
    // the test above.
    for (int v = -176; v <= 207; ++v) {
        std::vector<std::string> lines = KnownLog();
        // VolumeLights and AntiAlias are left out on purpose: for those two only 0 and 1 are
        // accepted.
        for (const char* key : {"Shadows=", "Reflections=", "Radiosity=", "DepthOfField="})
            lines = Replace(lines, key, key + std::to_string(v));
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(lines));
        try {
            ASSERT_TRUE(Read()) << v;
        } catch (const CError& e) {
            FAIL() << v << ": " << e.Text();
        }
        const CBenchSettings& s = record_->Settings;
        // Switches are brought to 0 or 1, so a negative value counts as on. The blur passes below
        // keep their number if it is positive and become 0 otherwise: -5 turns the shadows on but
        // gives no depth of field.
        EXPECT_EQ(s.Shadows, v != 0 ? 1 : 0) << v;
        EXPECT_EQ(s.Reflections, v != 0 ? 1 : 0) << v;
        EXPECT_EQ(s.Radiosity, v != 0 ? 1 : 0) << v;
        EXPECT_EQ(s.DepthOfField, v > 0 ? v : 0) << v;
    }
}

// Every line the engine writes is there once: a log without one, or with one twice, is
// refused and names it, as one without its screen size is.
TEST_F(LogReaderTest, EveryLineTheEngineWritesIsThereOnce) {
    const std::vector<std::string> whole = KnownLog();
    const size_t timeline = Find(whole, "[Timeline]");
    int checked = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const std::string& line = whole[i];
        const bool end = line == "[End of LogFile]";
        // Leaves out blank lines, section headings and everything from the timeline on, where
        // equal frame times may well occur twice. The closing line comes after the timeline but
        // has to be tested, so it is let through separately.
        if (!end && (i >= timeline || line.empty() || line[0] == '[')) continue;
        // Sub-stage keys are indented in the log but named without the indent in the messages. The
        // closing line has no "=" and serves as its own name.
        const std::string stripped = line.substr(line.find_first_not_of(' '));
        const std::string name = end ? line : stripped.substr(0, stripped.find('='));
        SCOPED_TRACE(name);
        std::vector<std::string> without = whole;
        without.erase(without.begin() + long(i));
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(without));
        try {
            Read();
            ADD_FAILURE() << "accepted without it";
        } catch (const CError& e) {
            // Without its frame count the timeline holds too many frames.
            if (name == "FramesRendered") EXPECT_EQ(e.Context, "CYourSystem::ReadData #01");
            else EXPECT_NE(e.Text().find("\nThe log has no " + name + " line: a run writes "), std::string::npos)
                    << e.Text();
        }
        std::vector<std::string> twice = whole;
        // The copy goes directly behind the original, so it is in the same section and counts as
        // the same key. DepthOfField shows why that matters: the same key is allowed once as a
        // setting and once as a stage.
        twice.insert(twice.begin() + long(i) + 1, line);
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(twice));
        try {
            Read();
            ADD_FAILURE() << "accepted twice";
        } catch (const CError& e) {
            EXPECT_NE(e.Text().find("\nThe log has a second " + name + " line: a run writes one.\nThe log: "),
                      std::string::npos)
                << e.Text();
        }
        ++checked;
    }
    // Makes sure that the filter above didn't skip lines that should be tested. The 58 stages are
    // the 14 main stages and their 44 sub-stages, which makes 75 lines in all. A line added to the
    // log format changes this sum.
    EXPECT_EQ(checked, 1 + 10 + 5 + 58 + 1);  // the date, settings, results, stages and the end
}

// A total scaled down scores higher: it may lie below the frames only by what real runs
// leave outside their stages. 1000 frames of 40 ms, the slowest 40: at least 0.93 of 39960
// ms, less a hundredth of each of the fifteen stages a frame and the total's own truncation.
TEST_F(LogReaderTest, ATotalLiesBelowItsFramesOnlyAsFarAsRunsGo) {
    struct Case {
        const char* allFrameTime;
        bool taken;
    } cases[] = {{"40000", true}, {"39900", true}, {"37012", true}, {"37011", false}, {"33816", false}, {"20400", false}};
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(LogOfFrames(1000, "40.00", c.allFrameTime)));
        try {
            // True only if the log was read and was meant to be, so accepting a total that is too
            // low fails here. A refusal skips this line and is judged in the catch block.
            EXPECT_TRUE(Read() && c.taken) << c.allFrameTime;
        } catch (const CError& e) {
            EXPECT_FALSE(c.taken) << c.allFrameTime << ": " << e.Text();
            EXPECT_EQ(e.Text(), InLog(std::string("Internal error: CYourSystem::ReadData #04 !\nThe frame times of the "
                                                  "log add up to 40000.00 ms, its AllFrameTime=") +
                                      c.allFrameTime + " does not agree."));
        }
    }
}

// The sub-stages are timed inside their stage: together they pass it by at most a hundredth
// of a millisecond a frame and a millisecond of truncation (ClearBuffer=1 here, its other
// sub-stages 0.44 ms, 4 frames). The presentations take at most an hour a frame.
TEST_F(LogReaderTest, SubStagesStayWithinTheirStageAndPresentationsWithinTheFrames) {
    const std::string totals = "Internal error: CYourSystem::ReadData #04 !\n";
    struct Case {
        const char* key;
        const char* line;
        std::string text;  // empty: taken
    } cases[] = {
        {"   InitVariables=", "   InitVariables=1.5", ""},
        {"   InitVariables=", "   InitVariables=1.7",
         totals + "The sub-stages of ClearBuffer in the log add up to 2 ms, more than the 1 ms of the stage itself."},
        {"   VolCalcLights=", "   VolCalcLights=100",
         totals + "The sub-stages of Volumetric in the log add up to 101 ms, more than the 12 ms of the stage itself."},
        {"AllVGATime=", "AllVGATime=14400000", ""},
        {"AllVGATime=", "AllVGATime=14400001",
         totals + "AllVGATime \"14400001\" of the log is not a time a run can take: at most 3600000 ms (an hour) for "
                  "each of its 4 frames."},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(Replace(KnownLog(), c.key, c.line)));
        try {
            EXPECT_TRUE(Read()) << c.line;
            EXPECT_EQ(c.text, "") << c.line;
        } catch (const CError& e) {
            EXPECT_EQ(e.Text(), InLog(c.text)) << c.line;
        }
    }
}

// Line ends of a carriage return alone, or one inside a line, are refused as what they are.
TEST_F(LogReaderTest, CarriageReturnsWithoutLineFeedsAreRefusedAsSuch) {
    // Used as a format for snprintf below, so the %d must stay its one placeholder, and the
    // finished text must fit into the 256 bytes there.
    const std::string cr = "Internal error: CYourSystem::ReadData #05 !\nLine %d of the log holds a carriage return "
                           "without a line feed after it: a run ends every line with both.";
    struct Case {
        std::string bytes;
        int line;
    } cases[] = {
        {Join(KnownLog(), "\r"), 1},
        {Join(Replace(KnownLog(), "Shadows=", "Shadows=1\rReflections=1")), 8},
        {Join(Replace(KnownLog(), "30.00", "30.00\r")), int(Find(KnownLog(), "30.00")) + 1},
    };
    for (const Case& c : cases) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(c.bytes);
        char text[256];
        std::snprintf(text, sizeof text, cr.c_str(), c.line);
        try {
            Read();
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CError& e) {
            EXPECT_EQ(e.Text(), InLog(text));
        }
    }
}

// The scene name leads to its description in the run folder: a name that leads out of its
// folder is refused, and nothing is read for it.
TEST_F(LogReaderTest, SceneNamesThatLeadElsewhereAreRefused) {
    // Both kinds of slash are tried, at the beginning and in the middle, along with the two
    // special folder names.
    for (const char* name : {"../../etc", "..", ".", "a/b", "a\\b", "\\etc", "/etc"}) {
        record_ = std::make_unique<CYourSystem>(analyse_.get());
        WriteLog(Join(Replace(KnownLog(), "ActSceneName=", std::string("ActSceneName=") + name)));
        try {
            Read();
            ADD_FAILURE() << "accepted: " << name;
        } catch (const CError& e) {
            EXPECT_EQ(e.Text(), InLog(std::string("Internal error: CYourSystem::ReadSettings !\nActSceneName \"") + name +
                                      "\" of the log is not the name of a scene folder: a run writes one without "
                                      "\"/\" or \"\\\", and not \".\" or \"..\"."));
        }
        // The refusal comes as an exception alone. A box here would mean that something had
        // already been looked up under the refused name.
        EXPECT_TRUE(browser_test::Boxes().empty()) << name;
    }
    record_ = std::make_unique<CYourSystem>(analyse_.get());
    // Two dots inside a longer name are harmless to the path and must be accepted: only a name
    // that consists of "." or ".." is refused, not one that contains them.
    WriteLog(Join(Replace(KnownLog(), "ActSceneName=", "ActSceneName=de..mo")));
    EXPECT_TRUE(Read());
    EXPECT_EQ(record_->Settings.ActSceneName, "de..mo");
}
