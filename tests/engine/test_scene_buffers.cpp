// Render buffers: what they hold at the start, their sizes, and the memory of a whole
// 640 x 480 set-up.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "scene_test_util.h"

namespace {

using namespace scenetest;

TEST(RenderBuffers, StartValuesAndSizes) {
    TablesGuard guard;
    ResetEngineSettings();
    AllocBuffers(640, 480, 640, 480);
    ASSERT_NE(RayRecordGrid, nullptr);
    EXPECT_GE(malloc_usable_size(RayRecordGrid), 19660800u);
    EXPECT_GE(malloc_usable_size(ViewDirTable), 307200u);
    EXPECT_GE(malloc_usable_size(ShaGridLineTable), 480u * 4000u);
    EXPECT_GE(malloc_usable_size(FrameBuffers[3]), 640u * 480u * 4u);
    // Each 64-byte record on one cache line.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(RayRecordGrid) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(LightGrid) % 64, 0u);
    for (int i : {0, 1, 640 * 480 / 2, 640 * 480 - 1}) {
        EXPECT_EQ(RayRecordGrid[i].f[0], -2) << i;
        EXPECT_EQ(RayRecordGrid[i].f[1], -2) << i;
        EXPECT_EQ(RayRecordGrid[i].f[2], 0) << i;
        EXPECT_EQ(RayRecordGrid[i].f[3], 0) << i;
    }
    EXPECT_EQ(RayRecordGridLw, RayRecordGrid);
    EXPECT_EQ(MotionBlurBufferCount, 0);
    EXPECT_EQ(MotionBlurBuffers[0], nullptr);
    EXPECT_EQ(MotionBlurSumG[1234], 0u);
    EXPECT_EQ(LightModelCurveCentre[16], LightModelCurves[16] + 2048);
    FreeBuffers();
    EXPECT_EQ(RayRecordGrid, nullptr);
    EXPECT_EQ(AtanTable, nullptr);
    EXPECT_EQ(FrameBuffers[0], nullptr);
}

TEST(RenderBuffers, LightGridStartsDarkEvenOnReusedMemory) {
    // The glow and volumetric stages only raise records: a grid taken from memory that held
    // anything else must start at 0.
    for (int round = 0; round < 3; ++round) {
        AllocBuffers(16, 16, 32, 32);
        for (int i = 0; i < 16 * 16; ++i) {
            const LightRecord& l = LightGrid[i];
            ASSERT_EQ(l.r | l.g | l.b | l.spare, 0) << "round " << round << ", record " << i;
        }
        std::memset(LightGrid, 0x5A, 16 * 16 * sizeof(LightRecord));
        FreeBuffers();
    }
}

TEST(RenderBuffers, MotionBlurFramesAreTakenAndGivenBackAsAllocated) {
    TablesGuard guard;
    ResetEngineSettings();
    EngineSettings.motionblur = 3;
    AllocBuffers(32, 16, 320, 240);
    EXPECT_EQ(MotionBlurBufferCount, 3);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(MotionBlurBuffers[b][32 * 16 - 1], 0u);
    EXPECT_EQ(MotionBlurBuffers[3], nullptr);
    EngineSettings.motionblur = 7;   // a changed setting does not change what is given back
    FreeBuffers();
    EXPECT_EQ(MotionBlurBuffers[2], nullptr);
    // Allocating twice gives the first set back first.
    AllocBuffers(8, 8, 8, 8);
    AllocBuffers(8, 8, 8, 8);
    EXPECT_EQ(MotionBlurBufferCount, 7);
    FreeBuffers();
}

TEST(RenderBuffers, FreeBuffersGivesBackTheNullObjectPaths) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Null("N", {{"1 2 3 0 0 0 1 1 1", "0 0 0 0 0"}});
    LoadText(s.End().str());
    ASSERT_NE(ObjFrameX[0], nullptr);
    FreeBuffers();
    EXPECT_EQ(ObjFrameX[0], nullptr);
    EXPECT_EQ(ObjFrameZ[0], nullptr);
}

// The whole set-up of a 640 x 480 run in a child process, so its peak is its own.
TEST(RenderBuffers, PeakMemoryOfA640x480SetUp) {
    const std::string demo = std::string(LF_SOURCE_DIR) + "/demo";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        if (chdir(demo.c_str()) != 0) _exit(2);
        SetSceneReportQuiet(true);
        AllocBuffers(640, 480, 640, 480);
        BuildMathTables();
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "scn\\demo\\demo.lws");
        LoadScene(0.0f);
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        const long kb = ru.ru_maxrss;
        const int objects = ObjCount;
        if (write(fds[1], &kb, sizeof kb) != (ssize_t)sizeof kb) _exit(3);
        if (write(fds[1], &objects, sizeof objects) != (ssize_t)sizeof objects) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    long kb = 0;
    int objects = 0;
    ASSERT_EQ(read(fds[0], &kb, sizeof kb), (ssize_t)sizeof kb);
    ASSERT_EQ(read(fds[0], &objects, sizeof objects), (ssize_t)sizeof objects);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(objects, 100);
    std::cout << "peak memory of a 640x480 set-up with the demo scene: " << kb / 1024 << " MB resident; render buffers "
              << RenderBufferBytes(640, 480, 640, 480, 0) / (1024 * 1024) << " MB taken\n";
    RecordProperty("peak_kb", (int)kb);
    EXPECT_LT(kb, 300L * 1024);
}

}  // namespace

namespace {

// A render size the heap cannot give ends the program with a message, not with a null
// buffer written to later.
TEST(RenderBuffersDeathTest, HeapThatCannotGiveTheBuffersStopsTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH(AllocBuffers(1 << 20, 1 << 20, 320, 240), "");   // the sanitizer's allocator stops first
#else
    EXPECT_DEATH(AllocBuffers(1 << 20, 1 << 20, 320, 240), "not enough memory for the ray records");
#endif
}

}  // namespace
