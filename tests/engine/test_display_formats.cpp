// Frames on screens of other layouts: the drawing page of 32-bit pixels reaches a 15-bit,
// 16-bit or packed 24-bit screen as the same picture at the screen's precision, in a
// window and full screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/Present.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"

namespace {

class DisplayFormats : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
        ResetEngineSettings();
        mem_ = new MemoryManager();
        mem_->SetMessageMode(0);
        LibMemory = mem_;
    }
    void TearDown() override {
        DisplayPixelFormat = 16;
        delete win_;
        delete mem_;
        LibMemory = nullptr;
        LibNormalWin = nullptr;
        host::Quit();
        RunFolder::TearDown();
    }
    // Opens the display the way the engine does.
    void Open(bool windowed, int w, int h) {
        win_ = new NormalWin();
        LibNormalWin = win_;
        // The pixel format is taken right after the window opens, before the 32-bit mode.
        if (windowed) {
            ASSERT_NE(win_->InitApplicationWindow("t", "t", "", 0, 0, w, h, true), 0);
            DisplayPixelFormat = win_->GetPixelformat();
        } else {
            ASSERT_NE(win_->InitGameWindow("t", "t", w, h, 16, 2), 0);
            DisplayPixelFormat = win_->GetPixelformat();
            ASSERT_EQ(win_->SetDirectDrawMode(w, h, 32, 0, 2), host::DD_OK);
        }
        EngineSettings.window = windowed ? 1 : 0;
        DisplayWidth = w;
        DisplayHeight = h;
    }
    NormalWin* win_ = nullptr;
    MemoryManager* mem_ = nullptr;
};

// Every pixel a different mix of all channel bits.
uint32_t PatternPixel(int x, int y, int frame) {
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(frame) * 2246822519u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return (v ^ (v >> 15)) & 0x00FFFFFFu;
}

}  // namespace

TEST_F(DisplayFormats, TheScreenShowsThePageAtItsPrecision) {
    struct Case { const char* what; std::vector<int> formats; bool windowed; int bitdepth; int pixelFormat; uint32_t mask; };
    const Case cases[] = {
        {"32-bit, full screen", {16, 32}, false, 32, 16, 0x00FFFFFF},
        {"32-bit, window", {16, 32}, true, 32, 16, 0x00FFFFFF},
        {"15-bit, full screen", {15}, false, 32, 15, 0x00F8F8F8},
        {"15-bit, window", {15}, true, 32, 15, 0x00F8F8F8},
        {"24-bit, full screen", {24}, false, 24, 16, 0x00FFFFFF},
        {"24-bit, window", {24}, true, 24, 16, 0x00FFFFFF},
        {"16-bit, full screen", {16}, false, 32, 16, 0x00F8FCF8},
    };
    // A width whose rows are not a multiple of eight pixels, at a height of few rows.
    const int W = 324, H = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::headless::Reset();
        host::headless::SetDisplayFormats(c.formats);
        host::headless::CaptureFrames(true);
        Open(c.windowed, W, H);
        EXPECT_EQ(DisplayPixelFormat, c.pixelFormat);
        EngineSettings.bitdepth = c.bitdepth;
        // Both drawing pages, twice each.
        for (int frame = 0; frame < 4; ++frame) {
            ScreenDesc d;
            GetScreenDesc(&d);
            ASSERT_NE(d.address, nullptr);
            ASSERT_EQ(d.width, W);
            uint32_t* page = reinterpret_cast<uint32_t*>(d.address);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) page[size_t(y) * size_t(d.bytesPerLine) + size_t(x)] = PatternPixel(x, y, frame);
            const uint64_t before = host::PresentCount();
            PresentFrame(0);
            EXPECT_EQ(host::PresentCount(), before + 1) << "frame " << frame;
            int w = 0, h = 0;
            const std::vector<uint32_t>& shown = host::headless::LastFrame(&w, &h);
            ASSERT_EQ(w, W);
            ASSERT_EQ(h, H);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t want = PatternPixel(x, y, frame) & c.mask, got = shown[size_t(y) * size_t(W) + size_t(x)];
                    if (got != want && ++wrong <= 3)
                        ADD_FAILURE() << "frame " << frame << " pixel " << x << "," << y << ": " << std::hex << got
                                      << ", not " << want;
                }
            EXPECT_EQ(wrong, 0) << "frame " << frame;
        }
        delete win_;
        win_ = nullptr;
        LibNormalWin = nullptr;
    }
}

TEST_F(DisplayFormats, TheFifteenBitCopyConvertsTheRowsAsked) {
    host::headless::SetDisplayFormats({15});
    host::headless::CaptureFrames(true);
    Open(false, 320, 240);
    ScreenDesc d;
    GetScreenDesc(&d);
    uint32_t* page = reinterpret_cast<uint32_t*>(d.address);
    for (int i = 0; i < 320 * 240; ++i) page[i] = 0x00FFFFFF;
    win_->CopyPage15(3);
    int w, h;
    const std::vector<uint32_t>& shown = host::headless::LastFrame(&w, &h);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(shown[2 * 320 + 319], 0x00F8F8F8u);   // the last pixel of the third row
    EXPECT_EQ(shown[3 * 320], 0u);                  // the fourth row stays as it was
    // Each channel alone, and the low bits that a 15-bit screen drops.
    struct Case { uint32_t in, out; };
    const Case cases[] = {{0x00FF0000, 0x00F80000}, {0x0000FF00, 0x0000F800}, {0x000000FF, 0x000000F8},
                          {0x00070707, 0}, {0x00080808, 0x00080808}, {0x00123456, 0x00103050}};
    for (const Case& c : cases) {
        GetScreenDesc(&d);
        reinterpret_cast<uint32_t*>(d.address)[0] = c.in;
        win_->CopyPage15(240);
        EXPECT_EQ(host::headless::LastFrame(&w, &h)[0], c.out) << std::hex << c.in;
    }
    win_->CopyPage15(-5);   // no rows: nothing converted, nothing beyond the page
}

TEST_F(DisplayFormats, ModesOfDepthsTheDisplayLacksTakeTheNearestItHas) {
    struct Case { std::vector<int> formats; int asked, shown; };
    const Case cases[] = {
        {{15}, 16, 15}, {{15}, 32, 15}, {{15, 24}, 16, 15}, {{15, 24}, 32, 24},
        {{24}, 32, 24}, {{16, 32}, 16, 16}, {{16, 32}, 24, 32}, {{16}, 32, 16},
    };
    for (const Case& c : cases) {
        host::headless::SetDisplayFormats(c.formats);
        host::WindowDesc wd;
        host::WindowId w = host::CreateWindow(wd);
        ASSERT_EQ(host::SetDisplayMode(w, 320, 240, c.asked), host::DD_OK);
        EXPECT_EQ(host::GetDisplayFormat(w), c.shown) << c.asked << " on " << c.formats[0];
        host::DestroyWindow(w);
    }
    // The mode list: a 15-bit layout is listed as a 16-bit mode.
    host::headless::SetDisplayFormats({15, 24});
    host::DisplayMode modes[64];
    const int n = host::EnumDisplayModes(modes, 64);
    ASSERT_GT(n, 0);
    int sixteen = 0, twentyFour = 0;
    for (int i = 0; i < n; ++i) {
        sixteen += modes[i].bitsPerPixel == 16;
        twentyFour += modes[i].bitsPerPixel == 24;
    }
    EXPECT_EQ(sixteen, n / 2);
    EXPECT_EQ(twentyFour, n / 2);
}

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
