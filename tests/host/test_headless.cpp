/*
 * Drives the headless host through the calls a program makes and checks what comes back, either
 * from those calls or from the host's records. Scripted keys, answers and failure switches are set
 * first; Present, MessageBox, TrackPopupMenu and the creating calls then act on them with nobody
 * at the screen. What they cause is read from the message queue with PeekMessage, or from Boxes
 * and Menus. This state belongs to the host and not to the fixture, so a test that needs a fresh
 * start midway calls Reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "host/headless/headless.h"
#include "host/host.h"

class HeadlessTest : public ::testing::Test {
protected:
    // The variable must be set before Init, which chooses the backend by it. If an assertion fails
    // here, gtest skips the test's body but still runs TearDown.
    void SetUp() override {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ASSERT_TRUE(host::Init());
        ASSERT_EQ(host::Kind(), host::BackendKind::Headless);
    }
    void TearDown() override { host::Quit(); }
};

TEST_F(HeadlessTest, ScriptedKeysArriveAfterTheirFrame) {
    host::WindowDesc d;
    host::WindowId w = host::CreateWindow(d);
    ASSERT_NE(w, 0);
    // The 2 counts presents: the first Present leaves the queue empty, the second queues the key's
    // down and up together, addressed to the window.
    host::headless::ScriptKey(2, host::VK_ESCAPE);
    uint32_t px[4] = {};
    host::Message m;
    host::Present(w, px, 2, 2, 2);
    EXPECT_FALSE(host::PeekMessage(&m));
    EXPECT_FALSE(host::IsKeyDown(host::VK_ESCAPE));
    host::Present(w, px, 2, 2, 2);
    ASSERT_TRUE(host::PeekMessage(&m, false));  // a peek without removing leaves it
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_KEYDOWN));
    EXPECT_EQ(m.wParam, uintptr_t(host::VK_ESCAPE));
    EXPECT_EQ(m.window, w);
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_KEYUP));
    EXPECT_FALSE(host::PeekMessage(&m));
    EXPECT_EQ(host::PresentCount(), 2u);
}

// A filtered look finds the first message of that window and range wherever it waits; a
// look without removing leaves the queue as it was, one with removing takes only that one.
TEST_F(HeadlessTest, FilteredPeekFindsTheMessageBehindOthers) {
    const host::WindowId a = host::CreateWindow(host::WindowDesc{}), b = host::CreateWindow(host::WindowDesc{});
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // The queue is now 1 (a, user), 2 (b, timer), 3 (a, timer), 4 (a, timer), named by wParam.
    host::PostMessage(a, host::WM_USER, 1);
    host::PostMessage(b, host::WM_TIMER, 2);
    host::PostMessage(a, host::WM_TIMER, 3);
    host::PostMessage(a, host::WM_TIMER, 4);
    host::Message m;
    // Skips 1 for its message and 2 for its window.
    ASSERT_TRUE(host::PeekMessage(&m, false, a, host::WM_TIMER, host::WM_TIMER));
    EXPECT_EQ(m.wParam, 3u);
    // Window 0 stands for any window, so b's timer, which has waited longer, comes before a's.
    ASSERT_TRUE(host::PeekMessage(&m, false, 0, host::WM_TIMER, host::WM_TIMER));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(host::PeekMessage(&m, false, a, host::WM_PAINT, host::WM_PAINT));
    // Takes 3 out of the middle; the loop below shows that 1, 2 and 4 keep their order.
    ASSERT_TRUE(host::PeekMessage(&m, true, a, host::WM_TIMER, host::WM_TIMER));
    EXPECT_EQ(m.wParam, 3u);
    for (uintptr_t want : {1u, 2u, 4u}) {
        ASSERT_TRUE(host::PeekMessage(&m));
        EXPECT_EQ(m.wParam, want);
    }
    EXPECT_FALSE(host::PeekMessage(&m));
}

TEST_F(HeadlessTest, MoveWindowSetsTheClientSize) {
    host::WindowId w = host::CreateWindow(host::WindowDesc{});
    ASSERT_NE(w, 0);
    // The size given is the client size itself; nothing is taken off for a frame.
    host::MoveWindow(w, 100, 50, 320, 200);
    int cw = 0, ch = 0;
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 200);
    host::MoveWindow(w, 0, 0, 0, -5);   // no size: nothing changes
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 200);
}

TEST_F(HeadlessTest, BoxesTakeScriptedAnswersThenTheirFirstButton) {
    // One answer for three boxes: the first box uses it up, and the others fall back to Yes and
    // OK.
    host::headless::ScriptBoxAnswers({host::IDCANCEL});
    EXPECT_EQ(host::MessageBox(0, "a\nb", "ERROR", host::MB_OKCANCEL), host::IDCANCEL);
    EXPECT_EQ(host::MessageBox(0, "q", "Tallyscope", host::MB_YESNO), host::IDYES);
    EXPECT_EQ(host::MessageBox(0, "i", "INFO", host::MB_OK), host::IDOK);
    ASSERT_EQ(host::headless::Boxes().size(), 3u);
    EXPECT_EQ(host::headless::Boxes()[0].text, "a\nb");
    EXPECT_EQ(host::headless::Boxes()[0].caption, "ERROR");
}

// A scripted Escape is what the desktop's boxes make of it: Cancel where there is one, OK
// in a box of OK alone, and nothing in a Yes/No or Abort/Retry/Ignore box, which stays for
// the next answer (or, with none left, its first button).
TEST_F(HeadlessTest, AScriptedEscapeIsCancelOrOkAndPressesNothingInAYesNoBox) {
    using host::headless::BoxEscape;
    // escapes counts the Escapes that pressed nothing in the first box, and left the scripted
    // answers it did not use. In the first case the OK box takes the Escape, so IDYES goes to the
    // next box, although that one has only OK and Cancel: a scripted answer is not matched against
    // the buttons.
    struct Case { unsigned type; std::vector<int> script; int answer, escapes; size_t left; };
    const Case cases[] = {
        {host::MB_OK | host::MB_ICONHAND, {BoxEscape, host::IDYES}, host::IDOK, 0, 1},
        {host::MB_OKCANCEL, {BoxEscape}, host::IDCANCEL, 0, 0},
        {host::MB_YESNOCANCEL, {BoxEscape}, host::IDCANCEL, 0, 0},
        {host::MB_RETRYCANCEL, {BoxEscape}, host::IDCANCEL, 0, 0},
        {host::MB_YESNO | host::MB_ICONQUESTION, {BoxEscape, host::IDYES}, host::IDYES, 1, 0},
        {host::MB_YESNO | host::MB_ICONQUESTION, {BoxEscape, BoxEscape, host::IDNO}, host::IDNO, 2, 0},
        {host::MB_YESNO, {BoxEscape}, host::IDYES, 1, 0},
        {host::MB_ABORTRETRYIGNORE, {BoxEscape, host::IDIGNORE}, host::IDIGNORE, 1, 0},
    };
    for (const Case& c : cases) {
        // Empties the record of the case before, so that Boxes()[0] is this case's first box.
        host::headless::Reset();
        host::headless::ScriptBoxAnswers(c.script);
        EXPECT_EQ(host::MessageBox(0, "q", "Tallyscope", c.type), c.answer) << c.type;
        // An Escape that presses nothing keeps the same box open, so it adds no second record.
        ASSERT_EQ(host::headless::Boxes().size(), 1u);
        EXPECT_EQ(host::headless::Boxes()[0].escapes, c.escapes) << c.type;
        // What the box did not take is left for the next one.
        EXPECT_EQ(host::MessageBox(0, "next", "Tallyscope", host::MB_OKCANCEL),
                  c.left ? c.script.back() : host::IDOK) << c.type;
    }
    // From the environment as a word of its own.
    setenv("LUMENFALL_BOX_ANSWERS", "ESCAPE,NO", 1);
    // Reset reads the variable, so it can be unset before the box is shown. Left set, it would
    // script the boxes of later tests too.
    host::headless::Reset();
    unsetenv("LUMENFALL_BOX_ANSWERS");
    EXPECT_EQ(host::MessageBox(0, "q", "Tallyscope", host::MB_YESNO), host::IDNO);
    EXPECT_EQ(host::headless::Boxes()[0].escapes, 1);
}

// A program that shows boxes for hours: the record holds the newest boxes, in order, and
// never grows past its bound; the count still sees every box.
TEST_F(HeadlessTest, BoxRecordKeepsTheNewestBoxesWithinItsBound) {
    using host::headless::Boxes;
    using host::headless::kBoxesKept;
    // Three times the bound and 7 more, so the record drops old boxes many times and does not end
    // on a multiple of its bound.
    const size_t shown = kBoxesKept * 3 + 7;
    size_t capacityAtBound = 0;
    for (size_t i = 0; i < shown; ++i) {
        // Only the last box is answered No, which shows that answers move along with their texts
        // when old records are dropped.
        if (i + 1 == shown) host::headless::ScriptBoxAnswers({host::IDNO});
        host::MessageBox(0, ("box " + std::to_string(i)).c_str(), "INFO", host::MB_YESNO);
        ASSERT_LE(Boxes().size(), kBoxesKept) << i;
        // The capacity when the record first fills up is the measure: the same value at the end
        // means the storage did not grow with the boxes shown later.
        if (i + 1 == kBoxesKept) capacityAtBound = Boxes().capacity();
    }
    EXPECT_EQ(Boxes().capacity(), capacityAtBound);
    EXPECT_EQ(host::headless::BoxCount(), shown);
    ASSERT_EQ(Boxes().size(), kBoxesKept);
    // With K for the bound, the oldest box kept is number 2K + 7 and the newest 3K + 6.
    for (size_t k = 0; k < kBoxesKept; ++k)
        EXPECT_EQ(Boxes()[k].text, "box " + std::to_string(shown - kBoxesKept + k)) << k;
    EXPECT_EQ(Boxes().back().answer, host::IDNO);
    EXPECT_EQ(Boxes()[kBoxesKept - 2].answer, host::IDYES);
    host::headless::Reset();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(host::headless::BoxCount(), 0u);
}

TEST_F(HeadlessTest, SteppingClockIsDeterministic) {
    // Each read of the counter moves the time on by 250 units, and at this frequency a unit is a
    // microsecond.
    host::headless::SetClockStep(250);
    EXPECT_EQ(host::PerformanceFrequency(), 1000000);
    int64_t a = host::PerformanceCounter();
    int64_t b = host::PerformanceCounter();
    EXPECT_EQ(b - a, 250);
    host::Sleep(3);  // stepped time passes without waiting
    // Sleep(3) adds 3 ms, which is 3000 units, and this read adds its own step of 250.
    EXPECT_EQ(host::PerformanceCounter() - b, 3000 + 250);
    // Step 0 ends stepped time: the counter is now in nanoseconds, and two reads can only be
    // expected not to run backwards.
    host::headless::SetClockStep(0);
    EXPECT_EQ(host::PerformanceFrequency(), 1000000000);
    int64_t c = host::PerformanceCounter();
    EXPECT_GE(host::PerformanceCounter(), c);
}

TEST_F(HeadlessTest, FaultInjectionAndQuit) {
    // A switch stays on until the next SetFailures replaces it, so each one is cleared before the
    // call that has to succeed.
    host::headless::SetFailures("displaymode");
    host::WindowId w = host::CreateWindow(host::WindowDesc{});
    // DirectDraw's errors are negative and DD_OK is 0, so this accepts whichever error the host
    // picks.
    EXPECT_LT(host::SetDisplayMode(w, 640, 480, 32), 0);
    host::headless::SetFailures("");
    EXPECT_EQ(host::SetDisplayMode(w, 640, 480, 32), host::DD_OK);
    host::headless::SetFailures("window");
    EXPECT_EQ(host::CreateWindow(host::WindowDesc{}), 0);
    host::headless::SetFailures("");
    host::PostQuitMessage(3);
    host::Message m;
    // The first message must be the quit, so neither making the window nor setting the mode may
    // leave one in the queue.
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

// The conversion needs no host, so this test does without the fixture.
TEST(HostText, Cp1252ToUtf8) {
    char out[32];
    // Two letters, two characters of 2 bytes, a letter, a space and the euro sign's 3 bytes make
    // 11; the NUL is not counted.
    EXPECT_EQ(host::Cp1252ToUtf8("Gr\xF6\xDF" "e \x80", out, sizeof out), 11u);
    EXPECT_STREQ(out, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
    // The first character takes 2 of the 4 bytes. A second would fill the rest and leave no room
    // for the NUL, so it is dropped whole.
    char small[4];
    host::Cp1252ToUtf8("\xF6\xF6\xF6", small, sizeof small);  // never splits a character
    EXPECT_STREQ(small, "\xC3\xB6");
}

TEST_F(HeadlessTest, ScrollBarsKeepTheirPositionInsideTheRange) {
    host::WindowDesc d;
    d.hscroll = true;
    const host::WindowId w = host::CreateWindow(d);
    host::ScrollInfo i;
    i.max = 320;
    // The page may go no further than where its end meets max, so the last position is 320 - 200 =
    // 120. That is what 500 is cut to, while -7 rises to 0.
    i.page = 200;
    struct Case { int pos, kept; };
    for (const Case& c : {Case{50, 50}, Case{500, 120}, Case{-7, 0}}) {
        i.pos = c.pos;
        ASSERT_TRUE(host::SetScrollInfo(w, host::SB_HORZ, i));
        host::ScrollInfo got;
        ASSERT_TRUE(host::GetScrollInfo(w, host::SB_HORZ, &got));
        EXPECT_EQ(got.pos, c.kept) << c.pos;
        // Setting the position also moves the tracking position, so a reader of either sees the
        // same value.
        EXPECT_EQ(got.trackPos, c.kept) << c.pos;
    }
    // The tracking position can be moved by itself, as in a drag, and has the same limit of 120.
    host::SetScrollTrackPos(w, host::SB_HORZ, 1000);
    host::ScrollInfo got;
    ASSERT_TRUE(host::GetScrollInfo(w, host::SB_HORZ, &got));
    EXPECT_EQ(got.trackPos, 120);
    EXPECT_FALSE(host::SetScrollInfo(w, host::SB_VERT, i));   // made without that bar
    EXPECT_FALSE(host::GetScrollInfo(w, host::SB_VERT, &got));
    host::DestroyWindow(w);
    EXPECT_FALSE(host::GetScrollInfo(w, host::SB_HORZ, &got));
}

// A chosen menu item arrives as WM_COMMAND; a disabled item, a separator or no choice posts nothing.
TEST_F(HeadlessTest, PopupMenusPostTheChosenItem) {
    const host::WindowId w = host::CreateWindow(host::WindowDesc{});
    const host::MenuItem items[] = {{7, "title", host::MF_GRAYED}, {0, "", host::MF_SEPARATOR}, {100, "one", 0},
                                    {101, "two", host::MF_CHECKED}};
    struct Case { uint32_t answer; bool posted; };
    // 101 can be chosen because a check mark does not disable an item. 7 is grayed, 0 is both the
    // separator's id and the answer for no choice, and 55 is not in the menu.
    for (const Case& c : {Case{101, true}, Case{100, true}, Case{7, false}, Case{0, false}, Case{55, false}}) {
        // The answer has to be there before the menu opens, since TrackPopupMenu does not wait for
        // one.
        host::headless::ScriptMenuAnswers({c.answer});
        EXPECT_EQ(host::TrackPopupMenu(w, 3, 4, items, 4), c.posted) << c.answer;
        host::Message m;
        bool command = false;
        // Reads the queue to its end, so that no command is left over to be counted for the next
        // case.
        while (host::PeekMessage(&m, true))
            if (m.message == host::WM_COMMAND) {
                command = true;
                EXPECT_EQ(m.wParam, uintptr_t(c.answer));
                EXPECT_EQ(m.window, w);
            }
        EXPECT_EQ(command, c.posted) << c.answer;
    }
    // The last menu was answered with 55 and posted nothing, yet it is recorded like the others.
    const host::headless::MenuRecord& last = host::headless::Menus().back();
    EXPECT_EQ(last.x, 3);
    EXPECT_EQ(last.texts[3], "two");
}

TEST_F(HeadlessTest, DisplayDevicesAndTheirSurfaces) {
    host::headless::SetScreenCount(2);
    host::DisplayDriver list[4];
    // There is room for four drivers, but the result is the number present.
    ASSERT_EQ(host::EnumDisplayDrivers(list, 4), 2);
    int a = 0, b = 0;
    ASSERT_EQ(host::CreateDisplayDevice(nullptr, &a), host::DD_OK);
    ASSERT_EQ(host::CreateDisplayDevice(list[1].guid, &b), host::DD_OK);
    // An id that neither screen has, to make the lookup fail.
    uint8_t unknown[16] = {9};
    int c = 0;
    EXPECT_EQ(host::CreateDisplayDevice(unknown, &c), host::DDERR_NOTFOUND);
    const host::WindowId w = host::CreateWindow(host::WindowDesc{});
    const uint32_t exclusive = host::DDSCL_EXCLUSIVE | host::DDSCL_FULLSCREEN;
    // Exclusive use must be asked for together with full screen, and even the normal level needs a
    // window.
    EXPECT_EQ(host::SetCooperativeLevel(a, w, host::DDSCL_EXCLUSIVE), host::DDERR_INVALIDPARAMS);
    EXPECT_EQ(host::SetCooperativeLevel(a, 0, host::DDSCL_NORMAL), host::DDERR_INVALIDPARAMS);
    EXPECT_EQ(host::SetCooperativeLevel(a, w, exclusive), host::DD_OK);
    // Exclusive use is held across devices: b is refused while a has it, even for the same window,
    // and gets it once a is released.
    EXPECT_EQ(host::SetCooperativeLevel(b, w, exclusive), host::DDERR_EXCLUSIVEMODEALREADYSET);
    host::ReleaseDisplayDevice(a);
    EXPECT_EQ(host::SetCooperativeLevel(b, w, exclusive), host::DD_OK);
    // A released device's number is dead and does not fall back to another device.
    EXPECT_EQ(host::SetCooperativeLevel(a, w, host::DDSCL_NORMAL), host::DDERR_INVALIDOBJECT);
    // The second off-screen page of a device fails with that switch, the first does not.
    host::headless::SetFailures("offscreensurface2");
    // The primary surface does not count as off-screen, so the third call here is the one that
    // meets the switch.
    EXPECT_EQ(host::CreateSurface(b, host::DDSCAPS_PRIMARYSURFACE, 8, 8), host::DD_OK);
    EXPECT_EQ(host::CreateSurface(b, host::DDSCAPS_OFFSCREENPLAIN, 8, 8), host::DD_OK);
    EXPECT_EQ(host::CreateSurface(b, host::DDSCAPS_OFFSCREENPLAIN, 8, 8), host::DDERR_OUTOFMEMORY);
    // A width of 0 is reported as a bad parameter even while the failure switch is on.
    EXPECT_EQ(host::CreateSurface(b, host::DDSCAPS_OFFSCREENPLAIN, 0, 8), host::DDERR_INVALIDPARAMS);
    host::headless::SetFailures("");
    // b still holds exclusive use here. Destroying the window must give it up, so the owner is
    // checked before b is released.
    host::DestroyWindow(w);
    EXPECT_EQ(host::ExclusiveOwner(), 0);
    host::ReleaseDisplayDevice(b);
}

// A wave is read only from a regular file: a pipe without a writer would hold the program in
// its open for ever (the alarm ends the test then); a folder is no sound.
TEST_F(HeadlessTest, WavesAreReadOnlyFromRegularFiles) {
    // The process number keeps test runs at the same time out of each other's folder.
    const std::string dir = ::testing::TempDir() + "/lf_headless_waves_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string good = dir + "/good.wav", pipe = dir + "/pipe.wav", folder = dir + "/folder.wav";
    FILE* f = std::fopen(good.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The length is given as 12 because the header contains zero bytes, where a string function
    // would stop. Its size field of 4 covers just the word WAVE, so a header without any chunk is
    // enough for PlayWave to accept the file.
    ASSERT_EQ(std::fwrite("RIFF\4\0\0\0WAVE", 1, 12, f), 12u);
    std::fclose(f);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_TRUE(host::PlayWave(good.c_str(), false));
    alarm(20);
    EXPECT_FALSE(host::PlayWave(pipe.c_str(), false));
    // Takes the alarm back; left running, it would end the whole test program during some later
    // test.
    alarm(0);
    EXPECT_FALSE(host::PlayWave(folder.c_str(), false));
    // rmdir removes only empty folders, so the contents go first.
    std::remove(good.c_str());
    std::remove(pipe.c_str());
    rmdir(folder.c_str());
    rmdir(dir.c_str());
}
