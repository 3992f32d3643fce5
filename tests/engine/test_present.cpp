// Presentation, pixel doubling and screenshots on headless pages.
#include <gtest/gtest.h>

#include <cstring>

#include "app/MainLoop.h"
#include "app/Present.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"

namespace {

class Present : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
        ResetEngineSettings();
        win_ = new NormalWin();
        LibNormalWin = win_;
        mem_ = new MemoryManager();
        LibMemory = mem_;
        mem_->SetMessageMode(0);
        host::headless::CaptureFrames(true);
    }
    void TearDown() override {
        delete mem_;
        delete win_;
        LibMemory = nullptr;
        LibNormalWin = nullptr;
        host::Quit();
        RunFolder::TearDown();
    }
    void Open(int w, int h) {
        ASSERT_NE(win_->InitGameWindow("t", "t", w, h, 32, 2), 0);
        DisplayWidth = w;
        DisplayHeight = h;
    }
    uint32_t* Page(int* pitch) {
        ScreenDesc d;
        GetScreenDesc(&d);
        *pitch = d.bytesPerLine;
        return reinterpret_cast<uint32_t*>(d.address);
    }
    NormalWin* win_ = nullptr;
    MemoryManager* mem_ = nullptr;
};

}  // namespace

TEST_F(Present, ScreenshotHeaderAndPixels) {
    Open(320, 240);
    int pitch;
    uint32_t* page = Page(&pitch);
    ASSERT_EQ(pitch, 320);
    page[0] = 0x00112233;                       // top-left: last row of the file
    page[239 * pitch + 1] = 0x00AABBCC;         // bottom row, second pixel: first row of the file
    SaveScreenshot(7, 320, 240);
    std::string bmp = ReadAll(dir_ / "shots" / "pic00007.bmp");
    ASSERT_EQ(bmp.size(), 230454u);
    const uint8_t header[54] = {'B', 'M', 0x36, 0x84, 0x03, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                0x40, 1, 0, 0, 0xF0, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                0x00, 0x84, 0x03, 0, 0xA8, 0x29, 0x01, 0, 0xA8, 0x29, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bmp.data(), header, 54), 0);
    EXPECT_EQ(uint8_t(bmp[54 + 3]), 0xCC);
    EXPECT_EQ(uint8_t(bmp[54 + 4]), 0xBB);
    EXPECT_EQ(uint8_t(bmp[54 + 5]), 0xAA);
    size_t top = 54 + 239 * 320 * 3;
    EXPECT_EQ(uint8_t(bmp[top]), 0x33);
    EXPECT_EQ(uint8_t(bmp[top + 1]), 0x22);
    EXPECT_EQ(uint8_t(bmp[top + 2]), 0x11);
}

TEST_F(Present, ScreenshotSizesAndNames) {
    uint8_t h[54];
    ScreenshotHeader(h, 640, 480);
    uint32_t size = uint32_t(h[2]) | uint32_t(h[3]) << 8 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 24;
    uint32_t image = uint32_t(h[34]) | uint32_t(h[35]) << 8 | uint32_t(h[36]) << 16 | uint32_t(h[37]) << 24;
    EXPECT_EQ(size, 921654u);
    EXPECT_EQ(image, 921600u);
    Open(320, 240);
    SaveScreenshot(123456, 320, 240);
    EXPECT_TRUE(fs::exists(dir_ / "shots" / "pic123456.bmp"));
}

TEST_F(Present, PresentingShowsTheDrawingPageWithTheChannelShifts) {
    struct Case { int32_t shifts[4]; uint32_t in; uint32_t shown; };
    const Case cases[] = {
        {{24, 16, 8, 0}, 0x00FF0000, 0x00FF0000},
        {{24, 8, 16, 0}, 0x00FF0000, 0x0000FF00},   // red and green exchanged
        {{0, 0, 8, 16}, 0x00123456, 0x00563412},
    };
    Open(320, 240);
    for (const Case& c : cases) {
        std::memcpy(EngineSettings.bitmode32, c.shifts, sizeof c.shifts);
        int pitch;
        uint32_t* page = Page(&pitch);
        page[5] = c.in;
        uint64_t before = host::PresentCount();
        PresentFrame(0);
        EXPECT_EQ(host::PresentCount(), before + 1);
        int w, h;
        const std::vector<uint32_t>& shown = host::headless::LastFrame(&w, &h);
        ASSERT_EQ(w, 320);
        EXPECT_EQ(shown[5], c.shown);
    }
}

TEST_F(Present, PagesAlternateAndAreNotCopied) {
    Open(320, 240);
    int pitch;
    uint32_t* first = Page(&pitch);
    PresentFrame(0);
    uint32_t* second = Page(&pitch);
    PresentFrame(0);
    EXPECT_NE(first, second);
    EXPECT_EQ(Page(&pitch), first);
    EXPECT_EQ(win_->GetDrawPageNr(), 2);
}

TEST_F(Present, DoublePixelsFillsTwoByTwoBlocks) {
    Open(320, 240);
    int pitch;
    uint32_t* page = Page(&pitch);
    const uint32_t src[2] = {0xA, 0xB};
    DoublePixels(page, src, 2, 1);
    const uint32_t expect[4] = {0xA, 0xA, 0xB, 0xB};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(page[y * pitch + x], expect[x]) << x << "," << y;
    EXPECT_EQ(page[4], 0u);
    EXPECT_EQ(page[2 * pitch], 0u);
}
