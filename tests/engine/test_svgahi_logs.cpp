// The drawing target's own log "SVGAHI.LOG" with the window's "Normhi.log" under their one
// level setter, svgahi's two information boxes, and colours asked for in pixel format 15
// on the engine's 32-bit pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine_fixture.h"
#include "platform/NormalWin.h"
#include "platform/WinInfoMsg.h"

namespace {

class SvgaLog : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
    }
    void TearDown() override {
        {
            // The levels are the library's: no other test may find them on.
            NormalWin w;
            w.SetLogLevel(0);
        }
        host::headless::SetFailures("");
        host::Quit();
        RunFolder::TearDown();
    }
    std::string Log(const char* name) { return fs::exists(dir_ / name) ? ReadAll(dir_ / name) : std::string("<none>"); }
    static std::string Hex(const void* p) {
        char b[32];
        std::snprintf(b, sizeof b, "%lx", (unsigned long)(uintptr_t)p);
        return b;
    }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(SvgaLog, OneLevelSetsBothModulesLogs) {
    struct Case { int level; int stored; bool trace; bool pixelFormat; bool pages; };
    const Case cases[] = {
        {0, 0, false, false, false},
        {1, 1, true, true, false},
        {10, 10, false, false, true},
        {5, 0, false, false, false},
        {-1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "Normhi.log");
        fs::remove(dir_ / "SVGAHI.LOG");
        NormalWin w;
        w.SetLogLevel(c.level);
        EXPECT_EQ(NormalWin::GetLogLevel(), c.stored) << c.level;
        EXPECT_EQ(svgahi::GetSvgaLogLevel(), c.stored) << c.level;
        ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        w.FlipPage();
        const std::string normhi = Log("Normhi.log"), svga = Log("SVGAHI.LOG");
        EXPECT_EQ(Has(normhi, "SetDirectDrawMode \n "), c.trace) << c.level << normhi;
        EXPECT_EQ(Has(svga, "Pixelformat: 16 (svgahi) \n "), c.pixelFormat) << c.level << svga;
        if (c.pages) {
            // The last four lines: every page's address after the flip.
            const DisplayRec* d = w.GetDisplayRec();
            const std::string last = "Get Primary Surface Adress: " + Hex(d->page[0].address) + " (svgahi) \n " +
                                     "Get Secondary Surface Adress: " + Hex(d->page[1].address) + " (svgahi) \n " +
                                     "Get BackPage1 Adress: " + Hex(d->page[2].address) + " (svgahi) \n " +
                                     "Get BackPage2 Adress: " + Hex(d->page[3].address) + " (svgahi) \n ";
            ASSERT_GE(svga.size(), last.size()) << svga;
            EXPECT_EQ(svga.substr(svga.size() - last.size()), last);
        } else {
            EXPECT_FALSE(Has(svga, "Adress")) << c.level << svga;
        }
        if (!c.trace && !c.pixelFormat && !c.pages) {
            EXPECT_FALSE(fs::exists(dir_ / "Normhi.log")) << c.level;
            EXPECT_FALSE(fs::exists(dir_ / "SVGAHI.LOG")) << c.level;
        }
    }
}

TEST_F(SvgaLog, FailuresOfTheDisplayAreLogged) {
    NormalWin w;
    w.SetLogLevel(1);
    // The screen's layout cannot be read: the pixel format stays what it was.
    host::headless::SetFailures("pixelformat");
    w.SetPixelformat(15);
    ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    EXPECT_EQ(w.GetPixelformat(), 15);
    EXPECT_TRUE(Has(Log("SVGAHI.LOG"), "Get Pixelformat (svgahi)......FAILED \n ")) << Log("SVGAHI.LOG");
    EXPECT_FALSE(Has(Log("SVGAHI.LOG"), "Pixelformat: "));
    host::headless::SetFailures("");
    // A page without an address: logged, and the drawing target stays where it was.
    DisplayRec* d = w.GetDisplayRec();
    ScreenDesc before;
    w.GetScreen(&before);
    ASSERT_EQ(before.address, d->page[2].address);
    d->page[3].address = nullptr;
    w.FlipPage();
    EXPECT_EQ(w.GetDrawPageNr(), 3);
    ScreenDesc after;
    w.GetScreen(&after);
    EXPECT_EQ(after.address, before.address);
    EXPECT_TRUE(Has(Log("SVGAHI.LOG"), "NULL PTR in Surface[3](svgahi::SetPageAdr) \n ")) << Log("SVGAHI.LOG");
}

// What the platform refuses: a screen page's lock, the way back to the desktop surface and a
// colour key. Each is logged at level 1 only, and the pages, flips and blits behave the same
// at either level.
TEST_F(SvgaLog, RefusalsOfThePlatformAreLogged) {
    static const char* const kTexts[] = {"Primary Surface Not Locked \n ", "Secondary Surface Not Locked \n ",
                                         "Flip To GDI FAILED!", "out->SetColorKey Failed! \n "};
    struct Case {
        const char* fail;
        bool windowed;
        int text;           // index in kTexts, -1: none of them
        int noAddress;      // the page left without an address, -1: none
    };
    const Case cases[] = {
        {"", false, -1, -1},
        {"primarylock", false, 0, 0},
        {"primarylock", true, 0, 0},
        {"backbufferlock", false, 1, 1},
        {"backbufferlock", true, -1, -1},   // a desktop window has no back page to lock
        {"fliptogdi", false, 2, -1},
        {"fliptogdi", true, -1, -1},        // the desktop surface shows already
        {"colorkey", false, 3, -1},
    };
    const GdiRect window{0, 0, 320, 240};
    for (int level : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fail) + (c.windowed ? " windowed" : " full screen") + " level " +
                         std::to_string(level));
            NormalWin w;
            w.SetLogLevel(level);
            host::headless::SetFailures(c.fail);
            if (c.windowed) {
                ASSERT_NE(w.InitApplicationWindow("t", "t", nullptr, &window, host::WS_POPUP, 0), 0);
            } else {
                ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
            }
            w.FlipPage();
            DisplayRec* d = w.GetDisplayRec();
            for (int p = 0; p < 4; ++p) EXPECT_EQ(d->page[p].address == nullptr, p == c.noAddress) << p;
            // Drawing goes on into the drawing page.
            ScreenDesc target;
            w.GetScreen(&target);
            EXPECT_EQ(target.address, d->page[w.GetDrawPageNr()].address);
            EXPECT_NE(target.address, nullptr);
            // A key blit: the source's first pixel is the key, its second is copied.
            const ScreenDesc src = d->page[2], dst = d->page[3];
            uint32_t* from = reinterpret_cast<uint32_t*>(src.address);
            uint32_t* to = reinterpret_cast<uint32_t*>(dst.address);
            from[0] = 0x00FF00FF; from[1] = 0x00123456;
            to[0] = to[1] = 7;
            const GdiRect r{0, 0, 320, 240};
            const bool keyRefused = std::string(c.fail) == "colorkey";
            EXPECT_EQ(w.BltColorKey(&dst, &r, &src, 0, 0x00FF00FF), keyRefused ? host::DDERR_GENERIC : host::DD_OK);
            EXPECT_EQ(to[0], 7u);
            EXPECT_EQ(to[1], keyRefused ? 7u : 0x00123456u);
            host::headless::SetFailures("");
            const std::string log = Log("SVGAHI.LOG");
            if (level == 0) {
                EXPECT_FALSE(fs::exists(dir_ / "SVGAHI.LOG")) << log;
                continue;
            }
            for (int t = 0; t < 4; ++t) EXPECT_EQ(Has(log, kTexts[t]), t == c.text) << kTexts[t] << "\n" << log;
        }
}

TEST_F(SvgaLog, TheEnginesLevelWritesNoLogs) {
    WriteAll(dir_ / "svgahi.log", "old");
    WriteAll(dir_ / "NORMHI.LOG", "old");
    NormalWin w;   // removes both, whatever their case
    EXPECT_FALSE(fs::exists(dir_ / "svgahi.log"));
    EXPECT_FALSE(fs::exists(dir_ / "NORMHI.LOG"));
    ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    for (int i = 0; i < 3; ++i) w.FlipPage();
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.path().extension() == ".log" || e.path().extension() == ".LOG";
    EXPECT_EQ(files, 0u);
}

// ---- information boxes --------------------------------------------------------------------------

TEST_F(SvgaLog, InformationBoxesOfTheDrawingTarget) {
    const std::string long256(256, 'x');
    struct Box { const char* caption; std::string text; unsigned icon; };
    struct Case {
        const char* what;
        bool display;
        std::function<int(NormalWin&)> show;
        host::WindowId owner;   // -1: the display's window
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"no display: no owner", false, [](NormalWin& w) { return w.InfoMsg("value %d", 42); }, 0,
         {{"INFO", "value 42", host::MB_ICONEXCLAMATION}}},
        {"with a display: its window", true, [](NormalWin& w) { return w.InfoMsg("%s", "text"); }, -1,
         {{"INFO", "text", host::MB_ICONEXCLAMATION}}},
        {"255 characters: one box", true, [](NormalWin& w) { return w.InfoMsg("%s", std::string(255, 'y').c_str()); },
         -1, {{"INFO", std::string(255, 'y'), host::MB_ICONEXCLAMATION}}},
        {"256 characters: the warning first, then the text cut", false,
         [&](NormalWin& w) { return w.InfoMsg("%s", long256.c_str()); }, 0,
         {{"INFO", "WinInfoMsg: StringTooLarge", host::MB_ICONHAND}, {"INFO", std::string(255, 'x'), host::MB_ICONEXCLAMATION}}},
        {"the owner given", true, [](NormalWin& w) { return w.InfoMsgOwner(77, "n=%u", 7u); }, 77,
         {{"INFO", "n=7", host::MB_ICONEXCLAMATION}}},
        {"the owner given: its warning is titled ERROR", false,
         [&](NormalWin& w) { return w.InfoMsgOwner(78, "%s", long256.c_str()); }, 78,
         {{"ERROR", "WinInfoMsg: StringTooLarge", host::MB_ICONHAND}, {"INFO", std::string(255, 'x'), host::MB_ICONEXCLAMATION}}},
    };
    for (const Case& c : cases) {
        NormalWin w;
        host::WindowId window = 0;
        if (c.display) {
            window = w.InitGameWindow("t", "t", 320, 240, 32, 2);
            ASSERT_NE(window, 0) << c.what;
            w.FlipPage();
            ASSERT_EQ(w.GetDrawPageNr(), 3) << c.what;
        }
        host::headless::Reset();
        host::headless::ScriptBoxAnswers({host::IDOK, host::IDCANCEL});
        const int answer = c.show(w);
        const auto& shown = host::headless::Boxes();
        ASSERT_EQ(shown.size(), c.boxes.size()) << c.what;
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].caption, c.boxes[i].caption) << c.what;
            EXPECT_EQ(shown[i].text, c.boxes[i].text) << c.what;
            EXPECT_EQ(shown[i].type & 0xF0, c.boxes[i].icon) << c.what;
            EXPECT_EQ(shown[i].owner, c.owner == -1 ? window : c.owner) << c.what;
        }
        EXPECT_EQ(answer, shown.back().answer) << c.what;
        // The display is back on the desktop surface: the drawing page starts again at 2.
        if (c.display) EXPECT_EQ(w.GetDrawPageNr(), 2) << c.what;
    }
}

// ---- colours in pixel format 15 on a 32-bit page ------------------------------------------------

TEST_F(SvgaLog, ColoursInPixelFormat15ComeOutAsThatColour) {
    NormalWin w;
    ASSERT_NE(w.InitGameWindow("t", "t", 64, 32, 32, 2), 0);
    ScreenDesc d;
    w.GetScreen(&d);
    const uint32_t* page = reinterpret_cast<const uint32_t*>(d.address);
    const int pitch = d.bytesPerLine / 4;
    // Each call draws the colour at (1, 1).
    struct Draw { const char* what; std::function<void(uint16_t)> draw; };
    const Draw draws[] = {
        {"pixel", [&](uint16_t c) { w.PutPixel(1, 1, c); }},
        {"line", [&](uint16_t c) { w.Line(0, 1, 5, 1, c); }},
        {"rectangle", [&](uint16_t c) { w.Rectangle(1, 1, 4, 4, c); }},
        // The full block, no background; as an argument, since a format's codes from 128 on draw nothing.
        {"text", [&](uint16_t c) { w.PrintfXY(0, 0, c, 0xFFFF, "%s", "\xDB"); }},
        {"clear", [&](uint16_t c) { w.ClearScreen(c); }},
        {"bands", [&](uint16_t c) { w.ClearBands(c); }},
    };
    // 8-bit channels worked out by hand: five bits each in format 15, green six in 16.
    struct Case { int format; uint16_t colour; uint32_t pixel; };
    const Case cases[] = {
        {15, 0xF800, 0xF80000}, {15, 0x07E0, 0x00F800}, {15, 0x001F, 0x0000F8}, {15, 0x0020, 0x000008},
        {16, 0xF800, 0xF80000}, {16, 0x07E0, 0x00FC00}, {16, 0x001F, 0x0000F8}, {16, 0x0020, 0x000400},
    };
    for (const Draw& dr : draws)
        for (const Case& c : cases) {
            w.SetPixelformat(16);
            w.ClearScreen(0);
            w.SetPixelformat(c.format);
            dr.draw(c.colour);
            EXPECT_EQ(page[pitch + 1], c.pixel) << dr.what << " format " << c.format << " colour " << std::hex << c.colour;
        }
    w.SetPixelformat(16);
}
