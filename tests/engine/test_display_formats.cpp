// Whole engine runs on screens of other layouts: every frame a 15-bit or packed 24-bit screen
// shows is the 32-bit screen's frame at its precision, in a window and full screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

class DisplayFormatRuns : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteAll(dir_ / "scn/demo/demo.cfg",
                 Record("framestep=1") + Record("startframe=00000") + Record("lengthframe=00006") + Record("end"));
    }
    // The frames one run of the engine program presents, as the headless screen shows them
    // (PPM files without their header).
    std::vector<std::string> Frames(const std::string& formats, int window, int bitdepth) {
        WriteConfig({"window=" + std::to_string(window), "bitdepth=" + std::to_string(bitdepth)});
        const fs::path dump = dir_ / ("frames" + formats + std::to_string(window));
        fs::create_directories(dump);
        fs::remove(dir_ / "data" / "log.blf");
        const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
        const std::string cmd = "LUMENFALL_HOST=headless LUMENFALL_DISPLAY_FORMATS=" + formats + " LUMENFALL_DUMP_FRAMES='" + dump.string() +
                                "' LUMENFALL_CLOCK=step:100000 '" + engine + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << formats;
        std::vector<std::string> frames;
        for (int i = 0;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%05d.ppm", i);
            if (!fs::exists(dump / name)) break;
            const std::string ppm = ReadAll(dump / name);
            const size_t start = ppm.find("255\n");
            frames.push_back(start == std::string::npos ? std::string() : ppm.substr(start + 4));
        }
        return frames;
    }
};

}  // namespace

// Whole runs of the demo scene: every frame a 15-bit or packed 24-bit screen shows is the
// frame of the 32-bit screen at that screen's precision.
TEST_F(DisplayFormatRuns, EveryFrameIsThe32BitFrameAtTheScreensPrecision) {
    // The 32-bit screen's frames, full screen and in a window (which presents its cleared pages first).
    const std::vector<std::string> references[2] = {Frames("32", 0, 32), Frames("32", 1, 32)};
    ASSERT_GE(references[0].size(), 7u);   // the loading screens and the six frames
    struct Case { const char* formats; int window, bitdepth; uint8_t mask; };
    const Case cases[] = {{"15", 0, 32, 0xF8}, {"15", 1, 32, 0xF8}, {"24", 0, 24, 0xFF}, {"24", 1, 24, 0xFF}};
    for (const Case& c : cases) {
        const std::vector<std::string>& reference = references[c.window];
        const std::vector<std::string> shown = Frames(c.formats, c.window, c.bitdepth);
        ASSERT_EQ(shown.size(), reference.size()) << c.formats << " window " << c.window;
        for (size_t f = 0; f < shown.size(); ++f) {
            ASSERT_EQ(shown[f].size(), reference[f].size());
            size_t wrong = 0, lit = 0;
            for (size_t i = 0; i < shown[f].size(); ++i) {
                wrong += uint8_t(shown[f][i]) != (uint8_t(reference[f][i]) & c.mask);
                lit += reference[f][i] != 0;
            }
            EXPECT_EQ(wrong, 0u) << c.formats << " window " << c.window << " frame " << f;
            if (f + 1 == shown.size()) EXPECT_GT(lit, 0u) << "the last frame is black";
        }
    }
}
