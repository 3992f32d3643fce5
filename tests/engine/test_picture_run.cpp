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
