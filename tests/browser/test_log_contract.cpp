// The results log as the engine's own writer made it (tests/contract_writer, run by the
// build), read with the browser's reader: the two programs meet only through this file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "browser_test_util.h"
#include "model/YourSystem.h"
#include "scripted_probe.h"

TEST(LogContract, EveryValueTheEngineWritesReachesItsCell) {
    browser_test::StartHost();
    ScriptedProbe probe;
    probe.SetProcessor("GenuineIntel", 2, 0, 6, 8, 3, 2, 0x06800000u);  // no clock: fast
    CSystemAnalyse analyse(&probe);
    CYourSystem r(&analyse);
    ASSERT_TRUE(std::filesystem::exists(LF_CONTRACT_DIR "/data/log.blf"));
    ASSERT_TRUE(r.ReadData(LF_CONTRACT_DIR));
    EXPECT_EQ(r.Date, "2026-16-12");  // day before month, as the log writes it
    EXPECT_EQ(r.Settings.Screen_X_Size, 640);
    EXPECT_EQ(r.Settings.Screen_Y_Size, 480);
    EXPECT_EQ(r.Settings.Shadows, 1);  // 2 in the run: on
    EXPECT_EQ(r.Settings.Reflections, 0);
    EXPECT_EQ(r.Settings.VolumeLights, 1);
    EXPECT_EQ(r.Settings.Radiosity, 1);  // -16 (a blank) in the run: on
    EXPECT_EQ(r.Settings.DepthOfField, 3);
    EXPECT_EQ(r.Settings.AntiAlias, 1);
    EXPECT_EQ(r.Settings.ActSceneName, "atrium");
    EXPECT_EQ(r.FramesRendered, 4);
    EXPECT_EQ(r.AllVGATime, 9.0f);
    EXPECT_EQ(r.AllFrameTime, 4000.0f);  // 201 + ... + 215 ms but 204, and 1084, the unlogged stage
    // The logged main stages in frame order, each with the engine's stage index.
    const int order[14] = {0, 4, 9, 10, 11, 1, 2, 14, 12, 5, 13, 6, 7, 8};
    for (int row = 0; row < MainStageCount; ++row)
        EXPECT_EQ(r.MainStage(row), float(200 + order[row] + 1)) << row;
    int j = 0;
    for (int row = 0; row < MainStageCount; ++row)
        for (int col = 0; col < SubStageCount[row]; ++col, ++j)
            EXPECT_EQ(r.SubStageTimes[row][col], float(j + 1)) << row << "," << col;
    EXPECT_EQ(j, 44);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Timeline[i], 1000.0f);
    EXPECT_EQ(r.AvgFPS, 1.0f);
    EXPECT_EQ(r.Score, 307);  // 640 x 480 pixels at 1 frame per second, in thousands
}
