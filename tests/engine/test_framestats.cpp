// The frame-rate panel and the rectangle fill, on small pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "app/FrameStats.h"
#include "app/MainLoop.h"
#include "app/PicturePools.h"
#include "app/WinMain.h"
#include "host/host.h"
#include "platform/NormalWin.h"

namespace {

// Digit d is a 1 x 1 picture of the colour 0x0800 * (d + 1) (red 8 (d + 1)); the panels
// are 1 x 1 pictures of their own colours.
class FrameStats : public ::testing::Test {
protected:
    // Slots 4 to 13 get the digits 0 to 9 and slots 20 to 25 the panels, each as a single texel,
    // so one lit pixel on the page tells which picture was drawn there. Digit 0 has red 8 rather
    // than black, so a drawn zero differs from an empty pixel.
    void SetUp() override {
        savedW_ = DisplayWidth;
        savedH_ = DisplayHeight;
        DisplayWidth = 1280;
        DisplayHeight = 1024;
        std::memset(GfxPictures, 0, sizeof GfxPictures);
        // Three 16-bit words per slot, for the size and the one texel. GfxPictures keeps pointers
        // into this vector, so it must not be resized after the loop.
        store_.assign(26 * 3, 0);
        for (int i = 4; i <= 25; ++i) {
            Picture* p = reinterpret_cast<Picture*>(&store_[size_t(i) * 3]);
            p->width = 1;
            p->height = 1;
            PictureTexels(p)[0] = i <= 13 ? uint16_t(0x0800 * (i - 3)) : uint16_t(0x0001 * (i - 19));
            GfxPictures[i] = p;
        }
        page_.assign(size_t(pitch_) * 1024, 0);
    }
    void TearDown() override {
        // The table is global and its pointers lead into store_, which goes away with the fixture.
        std::memset(GfxPictures, 0, sizeof GfxPictures);
        DisplayWidth = savedW_;
        DisplayHeight = savedH_;
    }
    // What the panel drew on line y: x -> digit, or -1 - panel number for a panel pixel.
    std::vector<std::pair<int, int>> Line(int y) const {
        // Undoes the colours of SetUp, widened from 5 to 8 bits by the drawing: slot 20 has blue
        // 1, drawn as 8, and gives -1 - 1 - 19 = -21. Digit 5 has red 6, drawn as 48, and gives 6
        // - 1 = 5.
        std::vector<std::pair<int, int>> out;
        for (int x = 0; x < 200; ++x) {
            uint32_t px = page_[size_t(y) * size_t(pitch_) + size_t(x)];
            if (!px) continue;
            if (px & 0xFF0000) out.push_back({x, int(((px >> 16) >> 3) - 1)});
            else out.push_back({x, -1 - int((px & 0xFF) >> 3) - 19});
        }
        return out;
    }
    // In pixels, and the same for every render width tested, so a line is found by the pitch and
    // not by the width.
    int pitch_ = 1280;
    std::vector<uint32_t> page_;
    std::vector<uint16_t> store_;
    int savedW_ = 0, savedH_ = 0;
};

}  // namespace

// Both rates are in hundredths with the fraction cut off: a = 1000000 * n / T, and r = 100000 / f
// or, in the cases with f = 0, 10000000 / c. The last five digits fit, so 1428571 shows as 28571.
// Places are 8 apart, but 12 between units and tenths (41 to 53, 122 to 134).
TEST_F(FrameStats, DigitsStandAtTheirPlaces) {
    using L = std::vector<std::pair<int, int>>;
    // With T, f and c all 0 both rates must read 0.00, so three zeros stay.
    struct Case { const char* what; int rw, H, n, T, f, c, y; L line; };
    const Case cases[] = {
        // a = 810 (8.10 frames per second), r = 5000 (50.00).
        {"three and four digits", 320, 240, 1, 1234, 20, 0, 212,
         {{0, -21}, {33, 5}, {41, 0}, {53, 0}, {61, 0}, {122, 8}, {134, 1}, {142, 0}}},
        // a = 12345, r = 10000000 / 7 = 1428571: five digits shown of each.
        {"five digits", 640, 480, 1000, 81004, 0, 7, 422,
         {{0, -23}, {25, 2}, {33, 8}, {41, 5}, {53, 7}, {61, 1}, {106, 1}, {114, 2}, {122, 3}, {134, 4}, {142, 5}}},
        // a = r = 100000 (1000.00 frames per second): the upper digits stand by the whole
        // rate, so the two zeros above the hundreds are drawn too.
        {"a thousand frames a second", 320, 240, 1, 10, 1, 0, 212,
         {{0, -21}, {25, 0}, {33, 0}, {41, 0}, {53, 0}, {61, 0}, {106, 0}, {114, 0}, {122, 0}, {134, 0}, {142, 0}}},
        // a = 1000000 / 9 = 111111, r = 10000000 / 99 = 101010.
        {"above a thousand", 320, 240, 1, 9, 0, 99, 212,
         {{0, -21}, {25, 0}, {33, 1}, {41, 0}, {53, 1}, {61, 0}, {106, 1}, {114, 1}, {122, 1}, {134, 1}, {142, 1}}},
        {"another width: panel 20 above the bottom", 1600, 1000, 1, 1234, 20, 0, 984,
         {{0, -21}, {33, 5}, {41, 0}, {53, 0}, {61, 0}, {122, 8}, {134, 1}, {142, 0}}},
        {"nothing measured yet", 1280, 1024, 1, 0, 0, 0, 899,
         {{0, -26}, {41, 0}, {53, 0}, {61, 0}, {122, 0}, {134, 0}, {142, 0}}},
    };
    for (const Case& c : cases) {
        page_.assign(page_.size(), 0);
        DrawFrameStats(page_.data(), pitch_, c.rw, c.H, c.n, c.T, c.f, c.c);
        EXPECT_EQ(Line(c.y), c.line) << c.what;
        // Counts the whole page, since Line sees one row and 200 columns: a stray pixel elsewhere
        // fails here.
        int lit = 0;
        for (uint32_t px : page_) lit += px != 0;
        EXPECT_EQ(lit, int(c.line.size())) << c.what;
    }
}

// The height stays 1024 throughout, so for these widths the line must come from the width alone.
TEST_F(FrameStats, EveryWidthHasItsPanelAndLine) {
    const int widths[][3] = {{320, 20, 212}, {512, 21, 338}, {640, 22, 422}, {800, 23, 527}, {1024, 24, 674}, {1280, 25, 899}};
    for (const auto& w : widths) {
        page_.assign(page_.size(), 0);
        DrawFrameStats(page_.data(), pitch_, w[0], 1024, 1, 10, 1, 0);
        ASSERT_FALSE(Line(w[2]).empty()) << w[0];
        EXPECT_EQ(Line(w[2]).front(), std::make_pair(0, -1 - w[1])) << w[0];
    }
}

TEST(FillScreen, ClampsAndBlends) {
    ASSERT_TRUE(host::Init());
    {
    // Destroyed in reverse order at the end of the block, the window before the memory manager and
    // both before host::Quit.
    MemoryManager memory;
    NormalWin win;
    MemoryManager* savedMemory = LibMemory;
    NormalWin* savedWin = LibNormalWin;
    LibNormalWin = &win;
    LibMemory = &memory;
    int savedW = DisplayWidth, savedH = DisplayHeight;
    ASSERT_NE(win.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    DisplayWidth = 320;
    DisplayHeight = 240;
    ScreenDesc d;
    win.GetScreen(&d);
    uint32_t* page = reinterpret_cast<uint32_t*>(d.address);
    const int pitch = d.bytesPerLine / 4;
    auto count = [&](uint32_t v) {
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) n += page[y * pitch + x] == v;
        return n;
    };
    win.ClearScreen(0);
    // White, so that the black pixels counted below are those the fills wrote.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) page[y * pitch + x] = 0x00FFFFFF;
    FillScreenRect(0, 5, 5000, 5, 0, 0, 0, 0);
    EXPECT_EQ(count(0), 320);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(page[5 * pitch + x], 0u);
    // Reversed in x, then in y: neither may draw, or the count below would pass 321.
    FillScreenRect(10, 3, 5, 3, 0, 0, 0, 0);
    FillScreenRect(0, 9, 10, 8, 0, 0, 0, 0);
    FillScreenRect(-50, -50, -1, -1, 0, 0, 0, 0);
    EXPECT_EQ(count(0), 321);   // the corner pixel of the last call, clamped
    // Blending needs a known pixel beneath: red 255 over black gives 255 / 2 = 127, or 0x7F.
    FillScreenRect(0, 7, 0, 7, 0, 0, 0, 0);
    FillScreenRect(0, 7, 0, 7, 255, 0, 0, 1);
    EXPECT_EQ(page[7 * pitch], 0x007F0000u);
    FillScreenRect(300, 200, 319, 239, 10, 20, 30, 0);
    EXPECT_EQ(count(0x000A141E), 20 * 40);
    LibNormalWin = savedWin;
    LibMemory = savedMemory;
    DisplayWidth = savedW;
    DisplayHeight = savedH;
    }
    host::Quit();
}
