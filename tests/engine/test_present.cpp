// Presentation on screens of every layout, pixel doubling and screenshots on headless pages.
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/MainLoop.h"
#include "app/Present.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"

namespace {

// Each test gets its own headless host, window and memory manager. The calls under test, such as
// PresentFrame and GetScreenDesc, take no window argument, so the fixture publishes both objects
// through the LibNormalWin and LibMemory globals. A test opens a display with Open or
// OpenAsEngine, writes to the drawing page, presents it and compares the captured frame.
class Present : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        // A fatal failure here skips the test body but still runs TearDown; win_ and mem_ are null
        // then, and deleting null does nothing.
        ASSERT_TRUE(host::Init());
        // The settings are global and several tests write to them, so they are reset here to keep
        // one test's channel shifts or wait flag out of the next.
        ResetEngineSettings();
        win_ = new NormalWin();
        LibNormalWin = win_;
        mem_ = new MemoryManager();
        LibMemory = mem_;
        mem_->SetMessageMode(0);
        host::headless::CaptureFrames(true);
    }
    void TearDown() override {
        // OpenAsEngine leaves the format of its last screen here, for instance 15. Open does not
        // set this global, so a later test would otherwise start with that value.
        DisplayPixelFormat = 16;
        // Teardown reverses SetUp: the objects go first, while the host is still running, and the
        // globals are cleared so that nothing keeps a dangling pointer.
        delete mem_;
        delete win_;
        LibMemory = nullptr;
        LibNormalWin = nullptr;
        host::Quit();
        RunFolder::TearDown();
    }
    // A fatal assertion in a helper leaves only the helper, so the calling test continues even
    // when the window did not open.
    void Open(int w, int h) {
        ASSERT_NE(win_->InitGameWindow("t", "t", w, h, 32, 2), 0);
        DisplayWidth = w;
        DisplayHeight = h;
    }
    // Opens the display the way the engine does: the pixel format is taken right after the
    // window opens, before the 32-bit mode.
    void OpenAsEngine(bool windowed, int w, int h) {
        if (windowed) {
            ASSERT_NE(win_->InitApplicationWindow("t", "t", "", 0, 0, w, h, true), 0);
            DisplayPixelFormat = win_->GetPixelformat();
        } else {
            // Asking for 16 bits makes a display that has only a 15-bit layout report 15 on the
            // next line. Reading the format after SetDirectDrawMode would describe the mode chosen
            // for 32 bits instead.
            ASSERT_NE(win_->InitGameWindow("t", "t", w, h, 16, 2), 0);
            DisplayPixelFormat = win_->GetPixelformat();
            ASSERT_EQ(win_->SetDirectDrawMode(w, h, 32, 0, 2), host::DD_OK);
        }
        EngineSettings.window = windowed ? 1 : 0;
        DisplayWidth = w;
        DisplayHeight = h;
    }
    // The pitch counts 32-bit pixels, not bytes: callers index with y * pitch + x, and a 320-pixel
    // row has pitch 320. Fetch the page again after each PresentFrame, because the address
    // changes.
    uint32_t* Page(int* pitch) {
        ScreenDesc d;
        GetScreenDesc(&d);
        *pitch = d.bytesPerLine;
        return reinterpret_cast<uint32_t*>(d.address);
    }
    NormalWin* win_ = nullptr;
    MemoryManager* mem_ = nullptr;
};

// Every pixel a different mix of all channel bits.
uint32_t PatternPixel(int x, int y, int frame) {
    // The frame number is mixed in so that a page left over from an earlier frame does not match.
    // The arithmetic wraps modulo 2^32, and x, y and frame all zero give 0.
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(frame) * 2246822519u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    // The top byte is cleared because the expected values hold three colour channels only.
    return (v ^ (v >> 15)) & 0x00FFFFFFu;
}

}  // namespace

// Screens of other layouts: the drawing page of 32-bit pixels reaches a 15-bit, 16-bit or
// packed 24-bit screen as the same picture at the screen's precision.
TEST_F(Present, TheScreenShowsThePageAtItsPrecision) {
    // The mask keeps the bits the screen can hold. For 0x00123456, a 15-bit screen keeps five bits
    // per channel and shows 0x00103050; a 16-bit one keeps six of green and shows 0x00103450.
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
        // Display formats from the previous case must not carry over. The new formats have to be
        // in place before the window opens, since the mode and pixel format are taken from them.
        host::headless::Reset();
        host::headless::SetDisplayFormats(c.formats);
        host::headless::CaptureFrames(true);
        OpenAsEngine(c.windowed, W, H);
        EXPECT_EQ(DisplayPixelFormat, c.pixelFormat);
        EngineSettings.bitdepth = c.bitdepth;
        // Both drawing pages, twice each.
        for (int frame = 0; frame < 4; ++frame) {
            // The description is fetched anew for each frame because presenting moves drawing to
            // the other page.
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
                    // The captured frame is packed at W pixels per row, while the page above is
                    // indexed by its own pitch.
                    const uint32_t want = PatternPixel(x, y, frame) & c.mask, got = shown[size_t(y) * size_t(W) + size_t(x)];
                    // The counter rises only on a mismatch, and just the first three are printed;
                    // a wholly wrong frame would otherwise report up to 324 x 240 = 77760
                    // failures.
                    if (got != want && ++wrong <= 3)
                        ADD_FAILURE() << "frame " << frame << " pixel " << x << "," << y << ": " << std::hex << got
                                      << ", not " << want;
                }
            EXPECT_EQ(wrong, 0) << "frame " << frame;
        }
    }
}

TEST_F(Present, TheFifteenBitCopyConvertsTheRowsAsked) {
    host::headless::SetDisplayFormats({15});
    host::headless::CaptureFrames(true);
    OpenAsEngine(false, 320, 240);
    ScreenDesc d;
    GetScreenDesc(&d);
    uint32_t* page = reinterpret_cast<uint32_t*>(d.address);
    // The flat loop relies on the pitch being equal to the width, 320.
    for (int i = 0; i < 320 * 240; ++i) page[i] = 0x00FFFFFF;
    // Full screen the copy fills the back buffer; the flip shows it.
    win_->CopyPage15(3);
    win_->Flip();
    int w, h;
    const std::vector<uint32_t>& shown = host::headless::LastFrame(&w, &h);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(shown[2 * 320 + 319], 0x00F8F8F8u);   // the last pixel of the third row
    EXPECT_EQ(shown[3 * 320], 0u);                  // the fourth row stays as it was
    // Each channel alone, and the low bits that a 15-bit screen drops.
    struct Case { uint32_t in, out; };
    // 0x07 lies wholly in the three dropped bits and 0x08 is the lowest bit kept. Dropped bits
    // come back as zero, so full white shows as 0xF8 per channel, not 0xFF.
    const Case cases[] = {{0x00FF0000, 0x00F80000}, {0x0000FF00, 0x0000F800}, {0x000000FF, 0x000000F8},
                          {0x00070707, 0}, {0x00080808, 0x00080808}, {0x00123456, 0x00103050}};
    for (const Case& c : cases) {
        GetScreenDesc(&d);
        reinterpret_cast<uint32_t*>(d.address)[0] = c.in;
        win_->CopyPage15(240);
        win_->Flip();
        EXPECT_EQ(host::headless::LastFrame(&w, &h)[0], c.out) << std::hex << c.in;
    }
    win_->CopyPage15(-5);   // no rows: nothing converted, nothing beyond the page
}

TEST_F(Present, ModesOfDepthsTheDisplayLacksTakeTheNearestItHas) {
    struct Case { std::vector<int> formats; int asked, shown; };
    // With 16 and 32 available, a request for 24 is eight bits from both and takes the deeper one.
    // With only 16, a request for 32 falls back to it.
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
    // An empty list would pass the two counts below as 0 == 0.
    ASSERT_GT(n, 0);
    int sixteen = 0, twentyFour = 0;
    for (int i = 0; i < n; ++i) {
        sixteen += modes[i].bitsPerPixel == 16;
        twentyFour += modes[i].bitsPerPixel == 24;
    }
    // The two layouts share the list equally, so half the entries are 16-bit and half 24-bit.
    EXPECT_EQ(sixteen, n / 2);
    EXPECT_EQ(twentyFour, n / 2);
}


TEST_F(Present, ScreenshotHeaderAndPixels) {
    Open(320, 240);
    int pitch;
    uint32_t* page = Page(&pitch);
    ASSERT_EQ(pitch, 320);
    page[0] = 0x00112233;                       // top-left: last row of the file
    page[239 * pitch + 1] = 0x00AABBCC;         // bottom row, second pixel: first row of the file
    SaveScreenshot(7, 320, 240);
    std::string bmp = ReadAll(dir_ / "shots" / "pic00007.bmp");
    // 54 header bytes plus 320 x 240 x 3 = 230400 bytes of pixels.
    ASSERT_EQ(bmp.size(), 230454u);
    const uint8_t header[54] = {'B', 'M', 0x36, 0x84, 0x03, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                0x40, 1, 0, 0, 0xF0, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                0x00, 0x84, 0x03, 0, 0xA8, 0x29, 0x01, 0, 0xA8, 0x29, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bmp.data(), header, 54), 0);
    // Pixels are stored blue, green, red, so the second pixel of the first stored row starts at
    // offset 57 with 0xCC.
    EXPECT_EQ(uint8_t(bmp[54 + 3]), 0xCC);
    EXPECT_EQ(uint8_t(bmp[54 + 4]), 0xBB);
    EXPECT_EQ(uint8_t(bmp[54 + 5]), 0xAA);
    // A row takes 320 x 3 = 960 bytes, already a multiple of four, so no padding enters the
    // offset: 54 + 239 x 960 = 229494.
    size_t top = 54 + 239 * 320 * 3;
    EXPECT_EQ(uint8_t(bmp[top]), 0x33);
    EXPECT_EQ(uint8_t(bmp[top + 1]), 0x22);
    EXPECT_EQ(uint8_t(bmp[top + 2]), 0x11);
}

TEST_F(Present, ScreenshotSizesAndNames) {
    uint8_t h[54];
    ScreenshotHeader(h, 640, 480);
    // The fields are little-endian and are put together byte by byte, independent of the host's
    // byte order and alignment. The image takes 640 x 480 x 3 = 921600 bytes, and the file 54
    // more.
    uint32_t size = uint32_t(h[2]) | uint32_t(h[3]) << 8 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 24;
    uint32_t image = uint32_t(h[34]) | uint32_t(h[35]) << 8 | uint32_t(h[36]) << 16 | uint32_t(h[37]) << 24;
    EXPECT_EQ(size, 921654u);
    EXPECT_EQ(image, 921600u);
    Open(320, 240);
    // Five digits is a minimum width: 7 is padded to 00007, while a six-digit number keeps all its
    // digits.
    SaveScreenshot(123456, 320, 240);
    EXPECT_TRUE(fs::exists(dir_ / "shots" / "pic123456.bmp"));
}

// A screenshot that cannot be written whole is a failure naming the file and the reason;
// no cut picture is left, and what the user made of that name stays.
TEST_F(Present, ScreenshotsThatCannotBeWritten) {
    enum Make { Nothing, AFile, ADeviceLink, ASmallLimit };
    struct Row {
        const char* what;
        Make make;
        const char* reason;
    };
    const Row rows[] = {
        {"written", Nothing, nullptr},
        {"\"shots\" is a file", AFile, "Not a directory"},
        {"the name links to a device", ADeviceLink, "Not a regular file"},
        // Writes that stop part way, as on a full disk: the file-size limit ends them.
        {"a write that stops part way", ASmallLimit, "File too large"},
    };
    Open(320, 240);
    const fs::path shot = dir_ / "shots" / "pic00003.bmp";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::error_code ec;
        // The previous row may have left a folder or a plain file under this name; both are
        // removed. A link inside is removed itself, not the device it points to.
        fs::remove_all(dir_ / "shots", ec);
        if (r.make == AFile) WriteAll(dir_ / "shots", "mine");
        else fs::create_directory(dir_ / "shots");
        // Opening /dev/full works but writing to it fails for lack of space. The expected reason
        // is a different one, so the link has to be refused for what it is, not for a failed
        // write.
        if (r.make == ADeviceLink) fs::create_symlink("/dev/full", shot);
        struct rlimit old{};
        void (*oldHandler)(int) = SIG_DFL;
        if (r.make == ASmallLimit) {
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            struct rlimit small = old;
            // 100000 bytes is less than the 230454 of a whole picture, so writing stops midway.
            // Only the soft limit is lowered, which lets the process raise it again afterwards.
            small.rlim_cur = 100000;
            // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignoring it
            // before the limit applies makes the write return an error instead.
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        std::string failure;
        const bool saved = SaveScreenshot(3, 320, 240, &failure);
        if (r.make == ASmallLimit) {
            // The limit covers the whole process, so it is lifted right after the call, before the
            // checks below and any file output of the test run.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_EQ(saved, r.reason == nullptr);
        if (!r.reason) {
            EXPECT_EQ(fs::file_size(shot), 230454u);
            continue;
        }
        EXPECT_EQ(failure, std::string("\"shots/pic00003.bmp\": ") + r.reason);
        if (r.make == AFile) EXPECT_EQ(ReadAll(dir_ / "shots"), "mine");
        if (r.make == ADeviceLink) EXPECT_TRUE(fs::is_symlink(shot));
        if (r.make == ASmallLimit) EXPECT_FALSE(fs::exists(shot)) << "a cut picture is left";
    }
}

TEST_F(Present, PresentingShowsTheDrawingPageWithTheChannelShifts) {
    // Entries 1, 2 and 3 are the bit positions at which red, green and blue reach the screen. With
    // 0, 8 and 16, 0x00123456 has 0x12 moved to the bottom and 0x56 to the top, giving 0x00563412.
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
    // A present that copied the page out and went on drawing in the same memory would return one
    // address both times.
    EXPECT_NE(first, second);
    EXPECT_EQ(Page(&pitch), first);
    EXPECT_EQ(win_->GetDrawPageNr(), 2);
}

TEST_F(Present, DoublePixelsFillsTwoByTwoBlocks) {
    Open(320, 240);
    int pitch;
    uint32_t* page = Page(&pitch);
    const uint32_t src[2] = {0xA, 0xB};
    // The source is two pixels wide and one high, so it covers four by two on the page. The zero
    // checks after the loop catch writing past the right or lower edge of that block.
    DoublePixels(page, src, 2, 1);
    const uint32_t expect[4] = {0xA, 0xA, 0xB, 0xB};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(page[y * pitch + x], expect[x]) << x << "," << y;
    EXPECT_EQ(page[4], 0u);
    EXPECT_EQ(page[2 * pitch], 0u);
}

// With waitforblitend the frame is handed over before PresentFrame returns; without it the
// call returns while the display is still taking it (a display that takes three looks).
TEST_F(Present, WaitForBlitEndReturnsOnceTheDisplayTookTheFrame) {
    // The left field is the number of looks the display still needs when PresentFrame returns: 0
    // after waiting, and the full 3 when the call did not look even once.
    struct Case { bool windowed; int wait, left; };
    for (const Case& c : {Case{false, 1, 0}, Case{false, 0, 3}, Case{true, 1, 0}, Case{true, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << "windowed " << c.windowed << " waitforblitend " << c.wait);
        host::headless::Reset();
        OpenAsEngine(c.windowed, 320, 240);
        EngineSettings.bitdepth = 32;
        EngineSettings.waitforblitend = c.wait;
        host::headless::SetPresentLatency(3);
        // Repeating the present shows that a frame still being taken does not hold up or swallow
        // the next: the count rises by one each time, with or without waiting.
        for (int frame = 0; frame < 3; ++frame) {
            const uint64_t before = host::PresentCount();
            PresentFrame(0);
            EXPECT_EQ(host::PresentCount(), before + 1);
            EXPECT_EQ(host::headless::PresentLooksLeft(), c.left) << frame;
        }
    }
}
