// Whole runs over the run folder's own pools and font: the loading screen shows its
// picture, every frame carries the corner logo and the frame-rate panel.
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/MainLoop.h"
#include "engine_fixture.h"

namespace {

class PictureRun : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        for (const char* f : {"gfx.dat", "ray.dat", "menu.dat", "chars.tff"})
            fs::copy_file(fs::path(LF_RUN_DIR) / "data" / f, dir_ / "data" / f, fs::copy_options::overwrite_existing);
        fs::copy(fs::path(LF_RUN_DIR) / "scn", dir_ / "scn", fs::copy_options::recursive);
        fs::copy(fs::path(LF_RUN_DIR) / "Objects", dir_ / "Objects", fs::copy_options::recursive);
    }
};

// A 24-bit bottom-up screenshot's pixel as 0xRRGGBB.
uint32_t ShotPixel(const std::string& bmp, int width, int height, int x, int y) {
    size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    size_t at = 54 + size_t(height - 1 - y) * stride + size_t(x) * 3;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
}

// A dumped frame's pixel (binary PPM, "P6 w h 255" header).
uint32_t PpmPixel(const std::string& ppm, int x, int y) {
    std::istringstream in(ppm);
    std::string magic;
    int w, h, max;
    in >> magic >> w >> h >> max;
    size_t start = size_t(in.tellg()) + 1;
    size_t at = start + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return uint32_t(uint8_t(ppm[at])) << 16 | uint32_t(uint8_t(ppm[at + 1])) << 8 | uint8_t(ppm[at + 2]);
}

uint32_t Rgb565(int r, int g, int b) {
    return uint32_t(((r * 31 + 127) / 255) << 3) << 16 | uint32_t(((g * 63 + 127) / 255) << 2) << 8 |
           uint32_t(((b * 31 + 127) / 255) << 3);
}

}  // namespace

TEST_F(PictureRun, FramesShowThePanelTheLogoAndTheLoadingPicture) {
    WriteConfig({"scene:scn\\demo\\demo.lws", "framestep=1", "lengthframe=00003", "animationsave=1"});
    // The scene's own settings would make the run long.
    fs::remove(dir_ / "scn" / "demo" / "demo.cfg");
    fs::create_directories(dir_ / "dump");
    ASSERT_EQ(Run({{"LUMENFALL_DUMP_FRAMES", (dir_ / "dump").string()}}), 0);
    std::string shot = ReadAll(dir_ / "shots" / "pic00001.bmp");
    ASSERT_EQ(shot.size(), 54u + 320u * 240u * 3u);
    // The panel of the 320-wide render at line 212: its border, and the digits' places.
    EXPECT_EQ(ShotPixel(shot, 320, 240, 0, 212), Rgb565(70, 96, 150));
    EXPECT_EQ(ShotPixel(shot, 320, 240, 207, 227), Rgb565(70, 96, 150));
    int digitPixels = 0;
    for (int x0 : {41, 53, 61, 122, 134, 142})
        for (int y = 213; y < 227; ++y)
            for (int x = x0 + 1; x < x0 + 6; ++x) digitPixels += (ShotPixel(shot, 320, 240, x, y) >> 16) > 0xC0;
    EXPECT_GT(digitPixels, 6 * 10);
    // The corner logo of the 320-wide render.
    int logo = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 60; ++x) logo += ShotPixel(shot, 320, 240, x, y) != 0;
    EXPECT_GT(logo, 100);

    // The first presented frame is the loading screen: its picture centred on a cleared page.
    std::string first = ReadAll(dir_ / "dump" / "frame00000.ppm");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(PpmPixel(first, 160, 120), 0u);
    EXPECT_EQ(PpmPixel(first, 2, 2), 0u);
    EXPECT_NE(PpmPixel(first, 1, 71), 0u);   // the picture's left edge, rows 70 to 169
}

namespace {

// The panel of a 320-wide render on the last frame a looping demo presented before Esc.
std::vector<uint32_t> LoopPanel(uint64_t escAt) {
    host::Quit();
    ::setenv("LUMENFALL_KEYS", (std::to_string(escAt) + ":ESC").c_str(), 1);
    EXPECT_TRUE(host::Init());
    ::unsetenv("LUMENFALL_KEYS");
    host::headless::CaptureFrames(true);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    int w = 0, h = 0;
    const std::vector<uint32_t>& frame = host::headless::LastFrame(&w, &h);
    std::vector<uint32_t> panel;
    if (w != 320 || h != 240) return panel;
    for (int y = 212; y < 228; ++y)
        for (int x = 0; x < 160; ++x) panel.push_back(frame[size_t(y) * 320 + size_t(x)]);
    return panel;
}

// One digit's 8 x 16 cell of the panel, its right edge at x0 + 7.
std::vector<uint32_t> Cell(const std::vector<uint32_t>& panel, int x0) {
    std::vector<uint32_t> c;
    for (int y = 0; y < 16; ++y)
        for (int x = x0; x < x0 + 8; ++x) c.push_back(panel[size_t(y) * 160 + size_t(x)]);
    return c;
}

}  // namespace

TEST_F(PictureRun, TheAverageRateOfALoopingDemoStaysRightPastTheTimeline) {
    // An empty scene on the fixture's clock, 100 ms per read: every frame brackets 87 reads
    // in its stages (15 main stages, 36 sub-stages without a mirror or an occluder) and takes
    // 89 reads, so the average is 1000 / 8700 ms = 0.11 frames per second and the last
    // frame's rate 1000 / 8900 ms = 0.11 too, however long the demo has looped. The timeline
    // stops at 5000 frames; an average that stopped with it would read 0.14 after 6500.
    WriteConfig({"scene:scn\\none\\none.lws", "loop=1", "framestep=1", "lengthframe=00100"});
    const std::vector<uint32_t> early = LoopPanel(20);
    const std::vector<uint32_t> late = LoopPanel(6500);
    ASSERT_EQ(early.size(), 16u * 160u);
    ASSERT_EQ(late.size(), early.size());
    EXPECT_EQ(FramesRendered, 5000u);
    EXPECT_GT(FrameStatsCount, 6500);
    EXPECT_EQ(late, early);
    // 0.11 twice: the units show one digit, the tenths and hundredths another, in the
    // average and in the last frame's rate.
    const auto zero = Cell(late, 122), one = Cell(late, 134);
    EXPECT_NE(one, zero);
    EXPECT_EQ(Cell(late, 142), one);
    EXPECT_EQ(Cell(late, 41), zero);
    EXPECT_EQ(Cell(late, 53), one);
    EXPECT_EQ(Cell(late, 61), one);
}
