/*
 * Checks how CSceneData reads the parts of a scene from its .sdf file and finds the part that
 * holds a frame, with the average frame rates of two runs over it. Each test writes the file into
 * the work folder, calls Load and then queries scene_. Load takes the scene name from the settings
 * of base_, so that name decides which file is opened. Several tests load repeatedly into the one
 * scene_, which works only because a load replaces the parts of the load before.
 */
#include <gtest/gtest.h>

#include <memory>

#include "browser_test_util.h"
#include "log_fixture.h"
#include "model/Error.h"
#include "model/SceneData.h"

class SceneDataTest : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        base_ = std::make_unique<CBenchData>();
        ref_ = std::make_unique<CBenchData>();
        // Names both the folder and the file: "bench" makes Load read scn/bench/bench.sdf, the
        // path WriteSdf writes to.
        base_->Settings.ActSceneName = "bench";
        for (int f = 0; f < 100; ++f) {
            base_->Timeline[f] = 40.0f;  // 25 frames per second
            ref_->Timeline[f] = 20.0f;   // 50
        }
        base_->FramesRendered = ref_->FramesRendered = 100;
    }
    void WriteSdf(const std::vector<std::string>& lines, const char* end = "\r\n") {
        WriteBytes("scn/bench/bench.sdf", log_fixture::Join(lines, end));
    }
    bool Load() { return scene_.LoadSceneData(Work(), *base_); }

    CSceneData scene_;
    std::unique_ptr<CBenchData> base_, ref_;
};

TEST_F(SceneDataTest, PartsAndTheFrameUnderTheMouse) {
    // The parts give their keys in different orders and the second is indented with spaces; both
    // must read alike. The Name under [Other] must not replace that of the part before it.
    WriteSdf({"; scene parts", "[ScenePart]", "Name=Intro", "FirstFrame=0", "LastFrame=49", "", "  [ScenePart]",
              "   FirstFrame=50", "LastFrame=99", "Name=Hall of mirrors", "[Other]", "Name=ignored"});
    ASSERT_TRUE(Load());
    EXPECT_TRUE(scene_.IsLoaded());
    int32_t first[16], last[16];
    ASSERT_TRUE(scene_.GetSceneParts(first, last));
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(last[0], 49);
    EXPECT_EQ(first[1], 50);
    EXPECT_EQ(last[1], 99);
    // Slots after the last part read show -1 as first frame and "N/A" as name.
    EXPECT_EQ(first[2], -1);
    EXPECT_EQ(scene_.PartName[1], "Hall of mirrors");
    EXPECT_EQ(scene_.PartName[2], "N/A");
    ref_->Timeline[60] = 120.0f;  // 50 frames: 49 x 20 + 120 = 1100 ms
    ScenePartAt at;
    ASSERT_TRUE(scene_.GetPartAt(75, *base_, *ref_, &at));
    EXPECT_EQ(at.Name, "Hall of mirrors");
    EXPECT_EQ(at.BaseAvgFPS, 25.0f);
    // The rate comes from the mean frame time, 1100 / 50 = 22 ms or about 45.5 frames per second.
    // Averaging the rates of the single frames would give about 49.2 instead.
    EXPECT_EQ(at.RefAvgFPS, float(1000.0 / (1100.0 / 50.0)));
    ASSERT_TRUE(scene_.GetPartAt(0, *base_, *ref_, &at));
    EXPECT_EQ(at.Name, "Intro");
    EXPECT_FALSE(scene_.GetPartAt(100, *base_, *ref_, &at));
    EXPECT_FALSE(scene_.GetPartAt(-1, *base_, *ref_, &at));
    EXPECT_TRUE(browser_test::Boxes().empty());
}

// Keys count only inside a [ScenePart] block, and the last value given wins: with LastFrame=2
// followed by LastFrame=20, frame 15 is inside and the part is named B. The tab case finds nothing
// because its LastFrame line is ignored, which leaves a part without an end.
TEST_F(SceneDataTest, RulesOfTheDescriptionFile) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int frame;
        const char* part;  // null: no part holds the frame
    } cases[] = {
        {"a part without a last frame holds none", {"[ScenePart]", "FirstFrame=0", "Name=A"}, 0, nullptr},
        {"a part without a name", {"[ScenePart]", "FirstFrame=0", "LastFrame=9"}, 5, "N/A"},
        {"the first of overlapping parts",
         {"[ScenePart]", "FirstFrame=0", "LastFrame=20", "Name=A", "[ScenePart]", "FirstFrame=10", "LastFrame=30",
          "Name=B"},
         15, "A"},
        {"a later value replaces an earlier",
         {"[ScenePart]", "FirstFrame=0", "LastFrame=2", "Name=A", "LastFrame=20", "Name=B"}, 15, "B"},
        {"lines before the first part", {"Name=X", "FirstFrame=0", "LastFrame=99", "[ScenePart]"}, 5, nullptr},
        {"a header must match exactly", {"[sceneparT]", "FirstFrame=0", "LastFrame=99", "Name=A"}, 5, nullptr},
        {"a name of one space", {"[ScenePart]", "FirstFrame=0", "LastFrame=9", "Name= "}, 5, " "},
        {"tab-indented keys are not keys", {"[ScenePart]", "FirstFrame=0", "\tLastFrame=9", "Name=A"}, 5, nullptr},
        {"a part without a first frame starts before the timeline", {"[ScenePart]", "LastFrame=9", "Name=A"}, 5, "A"},
    };
    for (const Case& c : cases) {
        WriteSdf(c.lines);
        ASSERT_TRUE(Load()) << c.what;
        ScenePartAt at;
        const bool found = scene_.GetPartAt(c.frame, *base_, *ref_, &at);
        EXPECT_EQ(found, c.part != nullptr) << c.what;
        // A failed EXPECT does not stop the test, so c.part is checked too: a part found against
        // expectation would otherwise compare a string with a null pointer.
        if (found && c.part) {
            EXPECT_EQ(at.Name, c.part) << c.what;
        }
    }
    // Line feeds alone read the same.
    WriteSdf({"[ScenePart]", "FirstFrame=3", "LastFrame=4", "Name=LF"}, "\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(scene_.PartName[0], "LF");
    EXPECT_EQ(scene_.LastFrame[0], 4);
}

TEST_F(SceneDataTest, SixteenPartsAtMost) {
    std::vector<std::string> lines;
    // Part k covers frames 10k to 10k + 9, so any frame tells which part it belongs to.
    for (int k = 0; k < 18; ++k) {
        lines.push_back("[ScenePart]");
        lines.push_back("FirstFrame=" + std::to_string(k * 10));
        lines.push_back("LastFrame=" + std::to_string(k * 10 + 9));
        lines.push_back("Name=P" + std::to_string(k));
    }
    WriteSdf(lines);
    ASSERT_TRUE(Load());
    EXPECT_EQ(scene_.PartName[15], "P15");
    ScenePartAt at;
    // Frame 159 is the last of P15, the sixteenth part. Frame 165 would be in P16, which is
    // dropped without making the load fail.
    EXPECT_TRUE(scene_.GetPartAt(159, *base_, *ref_, &at));
    EXPECT_FALSE(scene_.GetPartAt(165, *base_, *ref_, &at));
}

// The frame asked for is matched against the range as written, but the average runs only over its
// share of the timeline. For -50 to 49 the frame -10 is found, and the rate is 50 frames in 2000
// ms, 25 per second; counting all 100 frames would give 50. A share with no time in it gives a
// rate of 0.
TEST_F(SceneDataTest, RangesOutsideTheTimelineAreCutToIt) {
    struct Case {
        const char* first;
        const char* last;
        int frame;
        float baseFPS;  // 0: no time in the part
    } cases[] = {
        {"-50", "49", -10, 25.0f},             // frames below 0 do not count
        {"-2147483648", "2147483647", 5, 0.0f},  // the whole timeline; 100 frames of 40 ms in 10000
        {"9990", "20000", 15000, 0.0f},          // beyond the run: times 0
        {"20000", "30000", 25000, 0.0f},         // wholly outside: no frame counts
    };
    for (const Case& c : cases) {
        WriteSdf({"[ScenePart]", std::string("FirstFrame=") + c.first, std::string("LastFrame=") + c.last, "Name=X"});
        ASSERT_TRUE(Load());
        ScenePartAt at;
        const bool found = scene_.GetPartAt(c.frame, *base_, *ref_, &at);
        // This range has no frame in common with the timeline, so no part is found even for a
        // frame between its ends, and there is no rate to compare.
        if (std::string(c.first) == "20000") {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found) << c.first;
        if (std::string(c.first) == "-2147483648") {
            // Unused frames count with time 0: 4000 ms over 10000 frames is 0.4 ms each, or 2500
            // per second. The 0 in the table is not used for this case.
            EXPECT_EQ(at.BaseAvgFPS, float(1000.0 / (4000.0 / 10000.0)));
        } else {
            EXPECT_EQ(at.BaseAvgFPS, c.baseFPS) << c.first;
        }
    }
}

TEST_F(SceneDataTest, MissingFileEmptyNameAndForeignSceneNames) {
    EXPECT_FALSE(Load());
    EXPECT_FALSE(scene_.IsLoaded());
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, "Couldn't read: " + Path("scn/bench/bench.sdf").string() + " !");
    int32_t first[16], last[16];
    EXPECT_FALSE(scene_.GetSceneParts(first, last));
    ScenePartAt at;
    EXPECT_FALSE(scene_.GetPartAt(0, *base_, *ref_, &at));

    // An empty value is treated differently from a missing file: Load throws a CError instead of
    // returning false. A single space, as in the rules above, is still a valid name.
    WriteSdf({"[ScenePart]", "Name="});
    try {
        Load();
        // Reached only if Load returns, so a missing exception fails the test.
        ADD_FAILURE();
    } catch (const CError& e) {
        EXPECT_EQ(e.Text(), "Internal error: CSceneData::ExtractValueStr !");
    }
    // A name from a stored record never leads out of the scene folder.
    WriteBytes("secret.sdf", "[ScenePart]\r\nName=secret\r\nFirstFrame=0\r\nLastFrame=9\r\n");
    for (const char* name : {"..", "../..", "..\\x", "a/b", ""}) {
        // Starts each name with no boxes; otherwise the one from the missing file above would be
        // counted as well.
        browser_test::StartHost();
        base_->Settings.ActSceneName = name;
        EXPECT_FALSE(Load()) << name;
        EXPECT_EQ(browser_test::Boxes().size(), 1u) << name;
    }
}
