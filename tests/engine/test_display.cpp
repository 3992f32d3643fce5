// The window and display set-up and the pages over the headless host: drivers, levels,
// surfaces and their failure texts, the desktop window's handlers and scroll position,
// flips in every page mode, waits, page blits, contexts and the vertical blank.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "engine_fixture.h"
#include "platform/NormalWin.h"

namespace {

// Exercises the window and display code against a simulated host, with no real screen. Each test
// builds its own NormalWin, sets up a window through it and then compares return codes, ErrorCode,
// the error text, the page records or the last captured frame with fixed values. Failures are
// injected by name through the host and stay in force until the next call that changes them.
// ErrorCode, the window handlers and the host outlive a single NormalWin, so tests set ErrorCode
// to 0 before a step they check and take their own handlers out again. The host starts after the
// run folder is prepared and stops before that folder is torn down.
class Display : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        host::headless::SetClockStep(1);
        // Shown reads the last captured frame, so capture has to be on. A test that calls Reset
        // and then looks at frames turns it on again.
        host::headless::CaptureFrames(true);
        ErrorCode = 0;
    }
    void TearDown() override {
        // Some tests end with a failure still set, and an ASSERT can leave one early. Clearing it
        // here keeps it out of the next test. The test body has returned by now, so its NormalWin
        // is already destroyed when the host quits.
        host::headless::SetFailures("");
        ErrorCode = 0;
        host::Quit();
        RunFolder::TearDown();
    }
    // The frame the screen shows now, as rows of pixels.
    static uint32_t Shown(int x, int y, int* w = nullptr, int* h = nullptr) {
        int fw = 0, fh = 0;
        const std::vector<uint32_t>& f = host::headless::LastFrame(&fw, &fh);
        if (w) *w = fw;
        if (h) *h = fh;
        // Frames are stored row by row without padding, so the index is y * width + x. A point
        // right of or below the frame gives 0xDEADBEEF, which no Pattern value on a 320 by 240
        // page equals. Negative coordinates are not checked.
        return x < fw && y < fh ? f[size_t(y) * size_t(fw) + size_t(x)] : 0xDEADBEEF;
    }
    // Writes four bytes per pixel, so it suits 32-bit pages. Rows are found through bytesPerLine,
    // since a row may be longer than its pixels. The colour argument is a plain function pointer,
    // so a lambda passed here cannot capture anything.
    static void Fill(const ScreenDesc& d, uint32_t (*colour)(int, int)) {
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                reinterpret_cast<uint32_t*>(d.address + size_t(y) * size_t(d.bytesPerLine))[x] = colour(x, y);
    }
};

// Gives every page pixel its own value, with the column above bit 12 and the row below it: (22,
// 18) becomes 0x16012. A shown pixel therefore tells which page pixel it came from, as long as the
// row stays under 4096.
uint32_t Pattern(int x, int y) { return uint32_t(x) << 12 | uint32_t(y); }

// The four numbers are edges, not a position and a size. This one gives a 320 by 240 client area,
// the same as the game windows use.
const GdiRect kRect{0, 0, 320, 240};

}  // namespace

// ---- drivers and levels ----------------------------------------------------------------------

TEST_F(Display, DriversAreListedUpToFiveAndSelected) {
    // Seven screens give five records, the upper limit. The index c.listed used below is thus the
    // first one past the list.
    struct Case { int screens, listed; };
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{7, 5}}) {
        host::headless::SetScreenCount(c.screens);
        NormalWin w;
        ASSERT_EQ(w.GetDriverCount(), c.listed) << c.screens;
        DriverRec first, outside;
        w.GetDriver(&first, 0);
        const uint8_t zero[16] = {};
        EXPECT_EQ(std::memcmp(first.guid, zero, 16), 0);   // the primary display
        EXPECT_STREQ(first.name, "display");
        w.GetDriver(&outside, c.listed);   // past the list: record 0
        EXPECT_STREQ(outside.name, "display");
        // An index past the list selects driver 0 and does not keep the earlier choice.
        w.SelectDriver(c.listed);
        EXPECT_EQ(w.GetSelectedDriver(), 0);
        // With a single display the last driver is the primary one, whose identifier is all zero,
        // so the checks on another driver would not hold.
        if (c.listed > 1) {
            w.SelectDriver(c.listed - 1);
            EXPECT_EQ(w.GetSelectedDriver(), c.listed - 1);
            DriverRec last;
            w.GetDriver(&last, c.listed - 1);
            EXPECT_NE(std::memcmp(last.guid, zero, 16), 0);
            // The selected driver's object opens, and a display set up on it works.
            int object = 0;
            EXPECT_EQ(w.CreateDirectDraw(&object), host::DD_OK);
            EXPECT_NE(object, 0);
            // CreateDirectDraw hands the object to the caller, so it is released here before the
            // window set-up makes its own.
            host::ReleaseDisplayDevice(object);
            EXPECT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        }
    }
}

// Every failing step of a display set-up leaves its text and code 20, no pages, and the
// desktop surface shown again (visible page 0, drawing page 2 while an object exists).
TEST_F(Display, SetUpFailuresLeaveTheirText) {
    // The object field says whether the display object existed when the step failed. Without one,
    // the page numbers in the record stay as they were.
    struct Case { const char* fail; int windowed; const char* text; bool object; };
    // The texts are compared exactly, down to the blank before the first line break, which the
    // full-screen cooperative level text has and the windowed one lacks. A failed back buffer
    // reports the primary surface text.
    const Case cases[] = {
        {"displaydevice", 0, "Direct Draw ERROR!!\n Init Failed (80004005) \n ", false},
        {"displaydevice", 1, "Direct Draw ERROR!!\n Init Failed (80004005) \n ", false},
        {"cooplevel", 0, "Direct Draw ERROR!! \n Set Cooperative Level Failed (80004005) \n ", true},
        {"cooplevel", 1, "Direct Draw ERROR!!\n Set Cooperative Level Failed (80004005) \n ", true},
        {"exclusivelevel", 0, "Direct Draw ERROR!! \n Set Cooperative Level Failed (887600e1) \n ", true},
        {"displaycaps", 0, "Direct Draw ERROR!! \n Set Cooperative Level Failed (80004005) \n ", true},
        {"displaymode", 0, "Couldn't set Display Mode! \n Unknown Errorcode!!: 88760078\n", true},
        {"primarysurface", 0, "Primary Surface Initialization Failed!Out Of Memory!!!\n", true},
        {"primarysurface", 1, "Primary Surface Initialization Failed!Out Of Memory!!!\n", true},
        {"backbuffer", 0, "Primary Surface Initialization Failed!Out Of Memory!!!\n", true},
        {"offscreensurface", 0, "Couldn't get Back Surface_1! \n Out Of Memory!!!\n", true},
        {"offscreensurface2", 0, "Couldn't get Back Surface_2! \n Out Of Memory!!!\n", true},
        {"offscreensurface", 1, "Couldn't get Back Surface_1! \n Out Of Memory!!!\n", true},
        {"offscreensurface2", 1, "Couldn't get Back Surface_2! \n Out Of Memory!!!\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fail) + (c.windowed ? " windowed" : " full screen"));
        host::headless::Reset();
        NormalWin w;
        // A working full-screen set-up comes first, so that pages exist and the failing call has
        // something to take away.
        ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        DisplayRec* rec = w.GetDisplayRec();
        // Page numbers 1 and 3 differ from the 0 and 2 that the failure path writes, so the checks
        // below can tell a reset record from an untouched one.
        rec->visiblePage = 1;
        rec->drawPage = 3;
        host::headless::SetFailures(c.fail);
        ErrorCode = 0;
        EXPECT_NE(w.SetDirectDrawMode(320, 240, 32, c.windowed, 2), host::DD_OK);
        EXPECT_EQ(ErrorCode, 20);
        EXPECT_STREQ(NormalWin::GetErrorTextBuffer(), c.text);
        ScreenDesc d;
        w.GetScreen(&d);
        EXPECT_EQ(d.address, nullptr);
        EXPECT_EQ(rec->drawPage, c.object ? 2 : 3);
        EXPECT_EQ(rec->visiblePage, c.object ? 0 : 1);
        host::headless::SetFailures("");
        // The same set-up without the failure works again.
        ErrorCode = 0;
        EXPECT_EQ(w.SetDirectDrawMode(320, 240, 32, c.windowed, 2), host::DD_OK);
        w.GetScreen(&d);
        EXPECT_NE(d.address, nullptr);
    }
}

// The normal level is not the exclusive one: a refused exclusive level leaves a desktop
// window working, and only one object holds the exclusive level at a time.
TEST_F(Display, TheExclusiveLevelBelongsToOneObject) {
    {
        NormalWin w;
        host::headless::SetFailures("exclusivelevel");
        // The failure is set before the window is made, so a set-up that asked for the exclusive
        // level would fail here with code 20.
        const host::WindowId desk = w.InitApplicationWindow("t", "t", "", &kRect, host::WS_POPUP, 0);
        ASSERT_NE(desk, 0);
        EXPECT_EQ(ErrorCode, 0);
        EXPECT_EQ(host::ExclusiveOwner(), 0);
        // TestDirectDraw asks for the exclusive level, so the same injected failure that the
        // window set-up passed by makes it return 0.
        EXPECT_EQ(w.TestDirectDraw(desk), 0);
        host::headless::SetFailures("");
        ErrorCode = 0;
        EXPECT_EQ(w.TestDirectDraw(desk), 1);
        EXPECT_EQ(host::ExclusiveOwner(), 0);   // the test gives the level back
    }
    host::headless::Reset();
    NormalWin g;
    const host::WindowId game = g.InitGameWindow("t", "t", 320, 240, 32, 2);
    ASSERT_NE(game, 0);
    EXPECT_EQ(host::ExclusiveOwner(), game);
    // This window is made straight through the host and does not belong to g. Testing it while g
    // holds the exclusive level for the game window has to be refused.
    host::WindowDesc other;
    const host::WindowId second = host::CreateWindow(other);
    ErrorCode = 0;
    EXPECT_EQ(g.TestDirectDraw(second), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(NormalWin::GetErrorTextBuffer(), "Direct Draw ERROR!! \n Set Cooperative Level Failed (88760245) \n ");
    EXPECT_EQ(g.GetDisplayRec()->window, game);   // the stored window comes back
    EXPECT_EQ(host::ExclusiveOwner(), game);
    host::DisplayCaps driver, emulation;
    EXPECT_EQ(g.GetCaps(&driver, &emulation), host::DD_OK);
    EXPECT_EQ(driver.size, 380u);
    // Back on a desktop window the level is normal again and another object may take it.
    ErrorCode = 0;
    ASSERT_EQ(g.SetDirectDrawMode(320, 240, 32, 1, 1), host::DD_OK);
    EXPECT_EQ(host::ExclusiveOwner(), 0);
    EXPECT_EQ(g.TestDirectDraw(second), 1);
    g.ReleaseDirectDraw();
    // After the release the call fails and also clears the record: size goes from 380 to 0, so no
    // old capabilities are left to read.
    EXPECT_EQ(g.GetCaps(&driver, &emulation), host::DDERR_INVALIDOBJECT);
    EXPECT_EQ(driver.size, 0u);
    int s = 0;
    EXPECT_EQ(g.create_primary_surface(0, &s), host::DDERR_INVALIDOBJECT);
}

TEST_F(Display, DesktopFormatsBelowSixteenBitsAreRefused) {
    // The formats are bit depths of the simulated desktop. The colour count in the text follows
    // from them: 8 bits give 256 colours, 4 bits give 16.
    struct Case { std::vector<int> formats; const char* fail; int ok; const char* text; };
    const Case cases[] = {
        {{16, 32}, "", 1, ""},
        {{15}, "", 1, ""},
        {{24}, "", 1, ""},
        {{8}, "", 0, "Current Mode has only 256 Colours \n Please change your Desktop to HiColor 16 Bit! \n "},
        {{4}, "", 0, "Current Mode has only 16 Colours \n Please change your Desktop to HiColor 16 Bit! \n "},
        {{16, 32}, "desktopmode", 0, "No valid Screenmode found!"},
    };
    for (const Case& c : cases) {
        host::headless::SetDisplayFormats(c.formats);
        host::headless::SetFailures(c.fail);
        ErrorCode = 0;
        NormalWin w;
        EXPECT_EQ(w.CheckDesktopFormat(), c.ok) << c.text;
        EXPECT_EQ(ErrorCode, c.ok ? 0 : 20) << c.text;
        EXPECT_STREQ(NormalWin::GetErrorTextBuffer(), c.text);
    }
}

TEST_F(Display, ModeListFailures) {
    NormalWin w;
    const S_GpxModes* m = w.GetGpxModes(0, 32);
    // The count is copied because GetGpxModes returns a pointer, and a later call may change what
    // it points to.
    const int16_t listed = m->count;
    ASSERT_GT(listed, 0);
    // No object: the list stays as it was.
    host::headless::SetFailures("displaydevice");
    EXPECT_EQ(w.GetGpxModes(0, 16)->count, listed);
    // Depth 16 was asked for, yet the first entry still has depth 32. This shows that the list of
    // the first call was kept, not a new one of equal length.
    EXPECT_EQ(w.GetGpxModes(0, 16)->mode[0][2], 32);
    // This replaces the earlier failure, so the object can be made again and the listing itself
    // fails. Unlike a missing object, that empties the list and sets code 20.
    host::headless::SetFailures("enummodes");
    ErrorCode = 0;
    EXPECT_EQ(w.GetGpxModes(0, 0)->count, 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(NormalWin::GetErrorTextBuffer(), "Error EnumDisplayModes!Generic ERROR!\n");
}

TEST_F(Display, PlainWindowAndModeAloneSetUpNoPages) {
    NormalWin w;
    // Edges again: 330 - 10 and 260 - 20 give the 320 by 240 client area checked below, and the
    // left edge appears as originX.
    const GdiRect r{10, 20, 330, 260};
    const host::WindowId id = w.InitPlainWindow(nullptr, nullptr, nullptr, &r, 0, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(w.GetDisplay(), w.GetDisplayRec());
    EXPECT_EQ(w.GetDisplayRec()->originX, 10);
    EXPECT_EQ(w.GetDisplayRec()->ddraw, 0);
    EXPECT_EQ(w.GetDisplayRec()->page[2].address, nullptr);
    EXPECT_EQ(NormalWin::GetHandler(host::WM_SIZE), nullptr);   // only the DirectDraw window has them
    int cw = 0, ch = 0;
    host::GetClientSize(id, &cw, &ch);
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 240);
    EXPECT_EQ(w.InitDirectDrawMode(640, 480, 32), host::DD_OK);
    host::GetClientSize(id, &cw, &ch);
    EXPECT_EQ(cw, 640);
    // A refused mode must leave the window alone: the client width stays at the 640 of the last
    // mode that worked.
    host::headless::SetFailures("displaymode");
    EXPECT_EQ(w.InitDirectDrawMode(800, 600, 32), host::DDERR_INVALIDMODE);
    host::GetClientSize(id, &cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(w.GetWindowClass().style, unsigned(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
    // The window was made with null names, and the class name falls back to this text.
    EXPECT_STREQ(w.GetWindowClass().className, "Default Window");
}

// ---- the desktop window ------------------------------------------------------------------

TEST_F(Display, DesktopWindowRegistersItsHandlersAndPaints) {
    NormalWin w;
    const host::WindowId id = w.InitApplicationWindow("t", "t", nullptr, &kRect, 0, 0);
    ASSERT_NE(id, 0);
    for (uint32_t m : {host::WM_DESTROY, host::WM_MOVE, host::WM_SIZE, host::WM_HSCROLL, host::WM_VSCROLL})
        EXPECT_NE(NormalWin::GetHandler(m), nullptr) << m;
    bool painted = false;
    host::Message msg;
    while (host::PeekMessage(&msg, true)) painted = painted || (msg.message == host::WM_PAINT && msg.window == id);
    EXPECT_TRUE(painted);
    host::ScrollInfo h, v;
    ASSERT_TRUE(host::GetScrollInfo(id, host::SB_HORZ, &h));
    ASSERT_TRUE(host::GetScrollInfo(id, host::SB_VERT, &v));
    // The range equals the visible part, so there is nothing to scroll. The furthest position is
    // the range less the visible part, here 320 - 320 = 0.
    EXPECT_EQ(h.max, 320);
    EXPECT_EQ(h.page, 320);
    EXPECT_EQ(v.max, 240);
    EXPECT_EQ(h.pos, 0);
    // The destroy handler ends the message there, releases the display and posts the quit.
    EXPECT_EQ(NormalWin::WindowProc(id, host::WM_DESTROY, 0, 0), 1);
    ScreenDesc d;
    w.GetScreen(&d);
    EXPECT_EQ(d.address, nullptr);
    ASSERT_TRUE(host::PeekMessage(&msg, true));
    EXPECT_EQ(msg.message, uint32_t(host::WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

// A window smaller than the page shows the part of it at the scroll position, one to one.
TEST_F(Display, ScrollingMovesWhatTheWindowShows) {
    NormalWin w;
    const host::WindowId id = w.InitApplicationWindow("t", "t", nullptr, &kRect, 0, 0);
    ASSERT_NE(id, 0);
    DisplayRec* rec = w.GetDisplayRec();
    // Both drawing pages get the same picture, so the expected pixels do not depend on which of
    // the two is being shown.
    Fill(rec->page[2], Pattern);
    Fill(rec->page[3], Pattern);
    host::MoveWindow(id, 0, 0, 200, 100);
    // The size message is passed to the window procedure directly. The handler's work is thus done
    // when the call returns, and no message loop is needed.
    EXPECT_EQ(NormalWin::WindowProc(id, host::WM_SIZE, 0, host::MakeLParam(200, 100)), 0);
    int fw = 0, fh = 0;
    EXPECT_EQ(Shown(0, 0, &fw, &fh), Pattern(0, 0));
    EXPECT_EQ(fw, 200);
    EXPECT_EQ(fh, 100);
    // The x and y fields are the scroll position expected after the step. Steps build on each
    // other, so their order matters.
    struct Step { uint32_t message; int code, track; int x, y; };
    // A line moves by 2 and a page by 20: right goes 0, 2, 22, and down goes 0, 20, then 18 after
    // one line up. The limits are 120 across and 140 down for a window of 200 by 100.
    const Step steps[] = {
        {host::WM_HSCROLL, host::SB_LINERIGHT, 0, 2, 0},
        {host::WM_HSCROLL, host::SB_PAGERIGHT, 0, 22, 0},
        {host::WM_VSCROLL, host::SB_PAGEDOWN, 0, 22, 20},
        {host::WM_VSCROLL, host::SB_LINEUP, 0, 22, 18},
        {host::WM_HSCROLL, host::SB_THUMBTRACK, 500, 120, 18},   // pulled back: 320 - 200
        {host::WM_VSCROLL, host::SB_THUMBTRACK, 77, 120, 77},
        {host::WM_VSCROLL, host::SB_PAGEDOWN, 0, 120, 97},
        {host::WM_VSCROLL, host::SB_THUMBTRACK, 300, 120, 140},  // 240 - 100
        {host::WM_VSCROLL, host::SB_PAGEDOWN, 0, 120, 140},
        {host::WM_HSCROLL, host::SB_THUMBTRACK, 0, 0, 140},
        {host::WM_HSCROLL, host::SB_LINELEFT, 0, 0, 140},        // not below 0
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.message << "/" << s.code << " -> " << s.x << "," << s.y);
        const int bar = s.message == host::WM_HSCROLL ? host::SB_HORZ : host::SB_VERT;
        // While the thumb is dragged the handler takes the position from the scroll bar, as the
        // message carries just the code. The track position therefore has to be set before the
        // message.
        if (s.code == host::SB_THUMBTRACK) host::SetScrollTrackPos(id, bar, s.track);
        EXPECT_EQ(NormalWin::WindowProc(id, s.message, uintptr_t(s.code), 0), 0);
        EXPECT_EQ(Shown(0, 0), Pattern(s.x, s.y));
        // The far corner proves that the part is shown unscaled. At position (22, 20) the window
        // pixel (199, 99) must be page pixel (221, 119).
        EXPECT_EQ(Shown(199, 99), Pattern(s.x + 199, s.y + 99));
        host::ScrollInfo i;
        ASSERT_TRUE(host::GetScrollInfo(id, bar, &i));
        EXPECT_EQ(i.pos, bar == host::SB_HORZ ? s.x : s.y);
    }
    // A move keeps the position; the next page shown keeps it too.
    EXPECT_EQ(NormalWin::WindowProc(id, host::WM_MOVE, 0, host::MakeLParam(50, 60)), 0);
    w.BltPage();
    EXPECT_EQ(Shown(0, 0), Pattern(0, 140));
    // Larger than the page again: the positions go back to 0 and the whole page shows.
    host::MoveWindow(id, 0, 0, 400, 300);
    NormalWin::WindowProc(id, host::WM_SIZE, 0, host::MakeLParam(400, 300));
    EXPECT_EQ(Shown(319, 239, &fw, &fh), Pattern(319, 239));
    // The frame has the size of the page, not of the 400 by 300 window, once the window is the
    // larger one.
    EXPECT_EQ(fw, 320);
    EXPECT_EQ(fh, 240);
}

TEST_F(Display, ThumbTrackingWithoutAScrollBarIsRefused) {
    NormalWin w;
    // A WS_POPUP window has no scroll bars, so thumb tracking has no position to read and returns
    // 1. A line step needs no bar and returns 0.
    const host::WindowId id = w.InitApplicationWindow("t", "t", nullptr, &kRect, host::WS_POPUP, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(NormalWin::WindowProc(id, host::WM_HSCROLL, host::SB_THUMBTRACK, 0), 1);
    EXPECT_EQ(NormalWin::WindowProc(id, host::WM_VSCROLL, host::SB_THUMBTRACK, 0), 1);
    EXPECT_EQ(NormalWin::WindowProc(id, host::WM_HSCROLL, host::SB_LINERIGHT, 0), 0);
}

// ---- flips, blits and waits --------------------------------------------------------------

// Full screen, every page mode: what was drawn reaches the screen by one present.
TEST_F(Display, FullScreenFlipsPresentInEveryPageMode) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        host::headless::Reset();
        host::headless::CaptureFrames(true);
        NormalWin w;
        ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, mode), 0);
        EXPECT_EQ(w.GetFrontPageNr(), 1);
        // Holds the address of the page drawn in the previous round. It is null in the first
        // round, when there is nothing to compare with.
        const uint8_t* before = nullptr;
        for (uint32_t colour : {0x00112233u, 0x00445566u, 0x00778899u}) {
            ScreenDesc d;
            w.GetScreen(&d);
            ASSERT_NE(d.address, nullptr);
            if (before) EXPECT_NE(d.address, before);   // the next frame goes to another page
            // The page may still hold an earlier frame, so it is cleared before the one marked
            // pixel is written.
            Fill(d, [](int, int) { return 0u; });
            reinterpret_cast<uint32_t*>(d.address)[5] = colour;
            const uint64_t presents = host::PresentCount();
            if (mode == 1) {
                w.BltPage();   // into the back buffer: nothing shows yet
                EXPECT_EQ(host::PresentCount(), presents);
            }
            w.FlipPage();
            EXPECT_EQ(host::PresentCount(), presents + 1);
            EXPECT_EQ(Shown(5, 0), colour);
            ScreenDesc front;
            // Page number 0 stands for the page on the screen, so its address must be the one just
            // drawn to.
            ASSERT_EQ(w.GetPage(&front, 0), 1);
            EXPECT_EQ(front.address, d.address);   // the screen now shows that page
            before = d.address;
        }
        EXPECT_EQ(w.GetShowPageNr(), mode == 0 ? 1 : w.GetOtherPageNr());
    }
}

// The waits return once the display has taken the page: with a display that takes three
// looks for it, a wait takes them all; without a present in flight nothing waits.
TEST_F(Display, WaitsLastUntilTheDisplayHasTakenThePage) {
    NormalWin w;
    ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    // After this a present stays in flight until the display has been looked at three times.
    // PresentLooksLeft tells how many of those looks remain, and so whether a wait really waited.
    host::headless::SetPresentLatency(3);
    // The left field is the number of looks remaining after the call. The last case does nothing
    // and is the control: its 3 shows that the count does not run down by itself.
    struct Case { const char* what; void (*wait)(NormalWin&); int left; };
    const Case cases[] = {
        {"blit of the drawing page", [](NormalWin& n) { n.WaitBltDone(n.GetDrawPageNr()); }, 0},
        {"blit of page 9 (taken as 0)", [](NormalWin& n) { n.WaitBltDone(9); }, 0},
        {"flip", [](NormalWin& n) { n.WaitFlipDone(); }, 0},
        {"all", [](NormalWin& n) { n.WaitAll(); }, 0},
        {"sync", [](NormalWin& n) { n.SyncBlt(); }, 0},
        {"sync all", [](NormalWin& n) { n.SyncAll(); }, 0},
        {"no wait", [](NormalWin&) {}, 3},
    };
    for (const Case& c : cases) {
        w.FlipPage();
        EXPECT_EQ(host::headless::PresentLooksLeft(), 3) << c.what;
        c.wait(w);
        EXPECT_EQ(host::headless::PresentLooksLeft(), c.left) << c.what;
    }
    // A desktop window in page mode 1 has no flip to wait for.
    ASSERT_EQ(w.SetDirectDrawMode(320, 240, 32, 1, 1), host::DD_OK);
    w.BltPage();
    w.WaitFlipDone();
    // WaitFlipDone returned without looking, so the page sent by BltPage is still in flight. The
    // blit wait that follows does use up the three looks.
    EXPECT_EQ(host::headless::PresentLooksLeft(), 3);
    w.WaitBltDone(2);
    EXPECT_EQ(host::headless::PresentLooksLeft(), 0);
}

TEST_F(Display, PageRectangleBlitsScaleOntoTheScreen) {
    NormalWin w;
    ASSERT_NE(w.InitApplicationWindow("t", "t", nullptr, &kRect, host::WS_POPUP, 0), 0);
    ScreenDesc d;
    w.GetScreen(&d);
    Fill(d, Pattern);
    // Read before the blit, because BltPageRect also moves drawing on to the other page, from 2 to
    // 3 or back.
    const int page = w.GetDrawPageNr();
    // Ten source pixels cover twenty on the screen, so each is doubled: screen column 12 takes
    // source column (12 - 10) / 2 = 1, and column 29 takes 9. Right and bottom edges are
    // exclusive, so (30, 30) stays 0.
    const GdiRect dst{10, 10, 30, 30}, src{0, 0, 10, 10};
    w.BltPageRect(&dst, &src);
    EXPECT_EQ(w.GetDrawPageNr(), page == 2 ? 3 : 2);
    struct Probe { int x, y; uint32_t want; };
    const Probe probes[] = {
        {10, 10, Pattern(0, 0)}, {11, 11, Pattern(0, 0)}, {12, 10, Pattern(1, 0)},
        {29, 29, Pattern(9, 9)}, {5, 5, 0u}, {30, 30, 0u}, {100, 10, 0u},
    };
    for (const Probe& p : probes) EXPECT_EQ(Shown(p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST_F(Display, ColourKeyBlitsLeaveTheKeyOut) {
    NormalWin w;
    ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    DisplayRec* rec = w.GetDisplayRec();
    const ScreenDesc src = rec->page[2], dst = rec->page[3];
    // Odd columns hold the key colour, and even ones hold 0x100 times their number, which can
    // equal neither the key nor the 7 that fills the target.
    Fill(src, [](int x, int) { return x % 2 ? 0x00FF00FFu : 0x00000100u * uint32_t(x); });
    Fill(dst, [](int, int) { return 7u; });
    const GdiRect r{4, 4, 20, 6};
    EXPECT_EQ(w.BltColorKey(&dst, &r, &src, 0, 0x00FF00FF), host::DD_OK);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(dst.address);
    // bytesPerLine counts bytes, while out is indexed in 32-bit pixels.
    const int pitch = dst.bytesPerLine / 4;
    // The 320 source columns over 16: column c takes source column 20 c (always even).
    EXPECT_EQ(out[4 * pitch + 4], 0u);
    // Target column 5 is column 1 of the rectangle and takes source column 20. The last one, 19,
    // is column 15 and takes 300.
    EXPECT_EQ(out[4 * pitch + 5], 0x00000100u * 20);
    EXPECT_EQ(out[5 * pitch + 19], 0x00000100u * 300);
    EXPECT_EQ(out[3 * pitch + 4], 7u);
    EXPECT_EQ(out[6 * pitch + 4], 7u);
    EXPECT_EQ(out[4 * pitch + 20], 7u);
    // A key that every other column has: those columns keep what was there.
    const GdiRect all{0, 0, 320, 1};
    EXPECT_EQ(w.BltColorKey(&dst, &all, &src, 0, 0x00FF00FF), host::DD_OK);
    EXPECT_EQ(out[1], 7u);
    EXPECT_EQ(out[2], 0x00000200u);
    w.ReleaseDirectDraw();
    EXPECT_EQ(w.BltColorKey(nullptr, nullptr, nullptr, 0, 0), host::DDERR_INVALIDOBJECT);
}

TEST_F(Display, ClearingAllPagesKeepsTheTarget) {
    NormalWin w;
    ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    DisplayRec* rec = w.GetDisplayRec();
    for (int p : {2, 3}) Fill(rec->page[p], Pattern);
    ScreenDesc before, after;
    w.GetScreen(&before);
    // The five red bits of 0xF800 are all set. They become the upper five bits of the 8-bit red,
    // 31 * 8 = 0xF8, and the lower three stay 0.
    w.ClearAllPages(0xF800);   // red as the 16-bit routines give it
    w.GetScreen(&after);
    EXPECT_EQ(after.address, before.address);
    for (int p : {2, 3}) {
        const uint32_t* px = reinterpret_cast<const uint32_t*>(rec->page[p].address);
        // Looks at the first pixel, the end of the first row and the last pixel of the page. The
        // last index counts on rows of exactly 320 pixels with no padding.
        for (int i : {0, 319, 320 * 240 - 1}) EXPECT_EQ(px[i], 0x00F80000u) << p << " " << i;
    }
    EXPECT_EQ(w.RestoreSurfaces(), host::DD_OK);
    w.GetScreen(&after);
    EXPECT_EQ(after.address, before.address);
}

TEST_F(Display, PageContextsAreGivenOutOnceAtATime) {
    NormalWin w;
    ASSERT_NE(w.InitApplicationWindow("t", "t", nullptr, &kRect, host::WS_POPUP, 0), 0);
    const ScreenDesc* dc = w.GetPageDC(2);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->address, w.GetDisplayRec()->page[2].address);
    // The second request for a page already given out is retried before it is refused, and those
    // retries must take at least 800 ticks.
    const uint32_t start = host::TickCount();
    EXPECT_EQ(w.GetPageDC(2), nullptr);   // still given out: refused after the retries
    EXPECT_GE(host::TickCount() - start, 800u);
    EXPECT_NE(w.GetPageDC(3), nullptr);
    EXPECT_EQ(w.GetPageDC(1), nullptr);   // a desktop window has no back buffer
    ScreenDesc other{};
    // A context other than the one given out for the page is refused and leaves the page taken.
    // The right one then frees it, and the same pointer is given out again.
    EXPECT_EQ(w.ReleasePageDC(2, &other), 0);
    EXPECT_EQ(w.ReleasePageDC(2, dc), 1);
    EXPECT_EQ(w.GetPageDC(2), dc);
}

TEST_F(Display, TheVerticalBlankComesAndGoes) {
    NormalWin w;
    ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    for (int round = 0; round < 3; ++round) {
        w.WaitVblStart();
        EXPECT_EQ(w.GetVblStatus(), 1);
        EXPECT_GE(w.GetScanLine(), 240);
        w.WaitVblEnd();
        EXPECT_EQ(w.GetVblStatus(), 0);
        EXPECT_LT(w.GetScanLine(), 240);
    }
    // Two blanks at 60 Hz take at least one period.
    const int64_t t0 = host::PerformanceCounter();
    w.WaitVbl(2);
    EXPECT_GE(host::PerformanceCounter() - t0, host::PerformanceFrequency() / 60);
}

TEST_F(Display, PixelFormatRecordFollowsTheScreen) {
    // GetPixelformat does not follow the bit count: 24-bit and 32-bit screens both report 16, and
    // a 15-bit screen reports 15 although its pixels take 16 bits.
    struct Case { int format; uint32_t bits, red; int pixelFormat; };
    const Case cases[] = {{15, 16, 0x7C00, 15}, {16, 16, 0xF800, 16}, {24, 24, 0xFF0000, 16}, {32, 32, 0xFF0000, 16}};
    for (const Case& c : cases) {
        host::headless::SetDisplayFormats({c.format});
        NormalWin w;
        PixelFormatRecord f;
        // Before a display is set up there is no object to ask, so the call is refused.
        EXPECT_EQ(w.GetPixelFormatRecord(&f), host::DDERR_INVALIDOBJECT);
        ASSERT_NE(w.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        ASSERT_EQ(w.GetPixelFormatRecord(&f), host::DD_OK);
        EXPECT_EQ(f.size, 32u);
        EXPECT_EQ(f.bitCount, c.bits) << c.format;
        EXPECT_EQ(f.redMask, c.red) << c.format;
        EXPECT_EQ(w.GetPixelformat(), c.pixelFormat) << c.format;
    }
}

namespace {
// Handlers are plain functions and cannot carry state of their own, so the count is kept here. The
// test sets it to 0 before it posts.
int g_userMessages = 0;
int CountUser(host::WindowId, uintptr_t, intptr_t) { return ++g_userMessages; }
}  // namespace

namespace {
// Collects one letter per handled message, T for the timer and U for the user message, so that the
// order of delivery can be compared as well as the number.
std::string g_pumped;
int SeenTimer(host::WindowId, uintptr_t, intptr_t) { g_pumped += 'T'; return 0; }
int SeenUser(host::WindowId, uintptr_t, intptr_t) { g_pumped += 'U'; return 0; }
}  // namespace

// The engine's pump hands the window's timer on first, even behind other messages, and
// leaves it queued for the loop that follows, which hands it on again with the rest.
TEST_F(Display, EnginePumpTakesTheTimerFirstAndLeavesItQueued) {
    NormalWin w;
    const host::WindowId id = w.InitApplicationWindow("t", "t", nullptr, &kRect, host::WS_POPUP, 0);
    ASSERT_NE(id, 0);
    host::KillTimer(id, 1);   // the window's own timer would come at any moment
    NormalWin::SetHandler(host::WM_TIMER, SeenTimer);
    NormalWin::SetHandler(host::WM_USER + 2, SeenUser);
    host::Message m;
    // Empties the queue of what the window set-up posted, so that the cases see just their own
    // messages.
    while (host::PeekMessage(&m)) {}
    struct Case { const char* what; std::vector<uint32_t> queue; const char* seen; };
    // In the first case the pump hands on the timer (T), then the loop takes the user message (U)
    // and the timer still in the queue (T). Without a timer each message is seen once.
    const Case cases[] = {
        {"timer behind a message", {host::WM_USER + 2, host::WM_TIMER}, "TUT"},
        {"timer alone", {host::WM_TIMER}, "TT"},
        {"no timer", {host::WM_USER + 2, host::WM_USER + 2}, "UU"},
    };
    for (const Case& c : cases) {
        g_pumped.clear();
        for (uint32_t msg : c.queue) host::PostMessage(id, msg);
        PumpMessages(id);
        EXPECT_EQ(g_pumped, c.seen) << c.what;
        EXPECT_FALSE(host::PeekMessage(&m)) << c.what;
    }
    // Handlers belong to the class and not to this window, so a handler left in place would still
    // be called for windows made later.
    NormalWin::SetHandler(host::WM_TIMER, nullptr);
    NormalWin::SetHandler(host::WM_USER + 2, nullptr);
}

TEST_F(Display, PumpingDispatchesEveryMessageAndKeepsTheQuit) {
    NormalWin w;
    const host::WindowId id = w.InitApplicationWindow("t", "t", nullptr, &kRect, host::WS_POPUP, 0);
    ASSERT_NE(id, 0);
    g_userMessages = 0;
    NormalWin::SetHandler(host::WM_USER + 1, CountUser);
    host::PostMessage(id, host::WM_USER + 1);
    host::PostMessage(id, host::WM_USER + 1);
    host::PostQuitMessage(3);
    // Both user messages are dispatched and the call returns although a quit is queued. The quit
    // must still be there afterwards with its code 3, so that an outer loop can end on it.
    w.PumpMessages();
    EXPECT_EQ(g_userMessages, 2);
    host::Message m;
    ASSERT_TRUE(host::PeekMessage(&m, true));
    EXPECT_EQ(m.message, uint32_t(host::WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    NormalWin::SetHandler(host::WM_USER + 1, nullptr);
    // The buffer is full of x up to its last byte, so the comparison holds only if CopyText writes
    // the ending zero itself. Otherwise the text would run on after "Lumen".
    char text[16] = "xxxxxxxxxxxxxxx";
    svgahi::CopyText(text, "Lumen", 1);
    EXPECT_STREQ(text, "Lumen");
}
