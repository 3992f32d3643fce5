// The sdl backend on SDL's dummy video and audio drivers: no display needed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/sdl/sdl.h"

namespace {

// SDL scancodes are the USB HID usage numbers; keycodes of keys without a character are
// the scancode with bit 30 set.
constexpr int NoChar(int scancode) { return scancode | (1 << 30); }
// Lock and modifier bits as SDL keeps them in a key event. They go in as the last argument of
// PushKeyEvent and can be joined with |, as the Ctrl+Alt case does.
constexpr unsigned kModLShift = 0x0001, kModLAlt = 0x0100, kModLCtrl = 0x0040, kModCaps = 0x2000;

// A null value removes the variable, which is not the same as setting it to an empty text. The
// tests use null to take a switch away again.
void SetEnv(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
}

// Starts the sdl backend before each test and stops it after, so window ids, key state and the
// present count belong to one test. A test that must choose the backend itself, or needs none,
// uses plain TEST instead.
class SdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variables have to be in place before Init: the backend is picked and SDL opens its
        // drivers there, so a later change would not reach them.
        SetEnv("SDL_VIDEODRIVER", "dummy");
        SetEnv("SDL_AUDIODRIVER", "dummy");
        SetEnv("LUMENFALL_HOST", "sdl");
        // A fatal failure here makes gtest skip the test body, so no test runs on a backend that
        // did not start. TearDown is still called.
        ASSERT_TRUE(host::Init());
        // Without this check a silent change to the headless backend could let tests pass without
        // touching SDL.
        ASSERT_EQ(host::Kind(), host::BackendKind::Sdl);
        ASSERT_STREQ(host::BackendName(), "sdl");
    }
    void TearDown() override {
        // The backend is stopped while its own settings still stand. Then headless is named again,
        // so a later test that starts the host without choosing does not get sdl by inheritance.
        host::Quit();
        SetEnv("LUMENFALL_HOST", "headless");
    }
    // Gives 0 when the window could not be made, which the callers check before they use the id.
    static host::WindowId Window(int width, int height, bool fullscreen = false) {
        host::WindowDesc d;
        // The literal is split because a hex escape takes as many hex digits as follow: "\xDFe"
        // would be read as one too large character instead of 0xDF and the letter e.
        d.title = "Gr\xF6\xDF" "e";   // Windows-1252 title
        d.width = width;
        d.height = height;
        d.fullscreen = fullscreen;
        return host::CreateWindow(d);
    }
    // Takes messages until none is left and returns them in order of arrival. It also serves to
    // throw away what creating a window has queued, so that the exact counts checked afterwards
    // hold.
    static std::vector<host::Message> Drain() {
        std::vector<host::Message> out;
        host::Message m;
        while (host::PeekMessage(&m)) out.push_back(m);
        return out;
    }
};

// Sends pages through Present and reads the window back, at the first size, after a mode change
// and after a move. Each page must have the size the window has at that moment.
TEST_F(SdlTest, PresentShowsThePageWithItsPitch) {
    host::WindowId w = Window(64, 48);
    ASSERT_NE(w, 0);
    int cw = 0, ch = 0;
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 64);
    EXPECT_EQ(ch, 48);
    // Present counts its pitch in pixels, so a row is 80 values of which 64 are picture. The other
    // 16 keep the filler 0xABCDEF; if the pitch were ignored, the second row would start with
    // filler and the comparison would fail.
    const int pitch = 80;   // pixels past the width are not shown
    std::vector<uint32_t> page(size_t(pitch) * 48, 0xABCDEFu);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) page[size_t(y) * pitch + x] = uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x40u;
    // The pixel at x = 10, y = 3 is 0x280F40: 10 * 4 = 0x28 in red, 3 * 5 = 0x0F in green. The
    // largest values, 252 and 235, still fit a byte, so no channel runs into the next.
    host::Present(w, page.data(), 64, 48, pitch);
    std::vector<uint32_t> shown(64 * 48, 0);
    ASSERT_TRUE(host::sdl::ReadWindowPixels(w, shown.data(), 64, 48));
    // Mismatches are counted, giving one failure with a number instead of up to 3072 lines of
    // output. The top byte read back is masked off, as it carries no colour and the page holds 0
    // there.
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) wrong += (shown[size_t(y) * 64 + x] & 0xFFFFFF) != page[size_t(y) * pitch + x];
    EXPECT_EQ(wrong, 0);
    // The exact count holds only if pages shown by an earlier test are not carried over Init.
    EXPECT_EQ(host::PresentCount(), 1u);

    // A new mode resizes the desktop window; the next page has the new size.
    EXPECT_EQ(host::SetDisplayMode(w, 32, 24, 32), host::DD_OK);
    // The client size must follow the mode before the next page is drawn, since that page is made
    // for 32 x 24.
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 32);
    EXPECT_EQ(ch, 24);
    std::vector<uint32_t> small(32 * 24, 0x00FF8000u);
    host::Present(w, small.data(), 32, 24, 32);
    std::vector<uint32_t> shownSmall(32 * 24, 0);
    ASSERT_TRUE(host::sdl::ReadWindowPixels(w, shownSmall.data(), 32, 24));
    EXPECT_EQ(shownSmall[0] & 0xFFFFFF, 0x00FF8000u);
    // Index 767 is the bottom right pixel. With the top left one it shows that the page reaches
    // both corners and no part of the old, larger picture is left there.
    EXPECT_EQ(shownSmall[32 * 24 - 1] & 0xFFFFFF, 0x00FF8000u);

    // Moving with a new size: the window's output follows, the page fills it.
    host::MoveWindow(w, 5, 7, 50, 40);
    // MoveWindow takes the position first and the size after it, so the client area becomes 50 x
    // 40 and not 5 x 7.
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 50);
    EXPECT_EQ(ch, 40);
    std::vector<uint32_t> moved(50 * 40, 0x000000FFu);
    host::Present(w, moved.data(), 50, 40, 50);
    std::vector<uint32_t> shownMoved(50 * 40, 0);
    ASSERT_TRUE(host::sdl::ReadWindowPixels(w, shownMoved.data(), 50, 40));
    EXPECT_EQ(shownMoved[0] & 0xFFFFFF, 0x000000FFu);
    EXPECT_EQ(shownMoved[50 * 40 - 1] & 0xFFFFFF, 0x000000FFu);

    // Destroying ends the id at once; no message has to be taken first for WindowExists to say so.
    host::DestroyWindow(w);
    EXPECT_FALSE(host::WindowExists(w));
}

// PresentPixels differs from Present in its last two arguments: the pitch is in bytes, followed by
// the bits per pixel. The test sends a 15-bit and then a 24-bit page to the same window.
TEST_F(SdlTest, PagesOfTheOtherLayoutsShowTheirColours) {
    host::WindowId w = Window(8, 2);
    ASSERT_NE(w, 0);
    // Red, green, blue, white and a mix in RGB555; the same in packed red, green, blue bytes.
    const uint16_t p15[2][8] = {{0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4521, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0x7C00}};
    // Each five-bit channel lands in the upper five bits of its byte. 0x4521 splits into red 17,
    // green 9 and blue 1; shifted left by three these are 0x88, 0x48 and 0x08.
    const uint32_t want15[5] = {0xF80000, 0x00F800, 0x0000F8, 0xF8F8F8, 0x884808};
    host::PresentPixels(w, p15, 8, 2, 16, 15);
    std::vector<uint32_t> shown(16, 0);
    ASSERT_TRUE(host::sdl::ReadWindowPixels(w, shown.data(), 8, 2));
    // The mask drops the low three bits of each channel, so a full channel may come back as 0xF8
    // or as 0xFF, depending on how five bits are widened to eight.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shown[i] & 0xF8F8F8, want15[i]) << "15-bit pixel " << i;
    EXPECT_EQ(shown[15] & 0xF8F8F8, 0xF80000u) << "the second row starts 16 bytes on";
    // Eight pixels of three bytes need 24 bytes, but a row here has 30. The six spare bytes make
    // sure the given pitch is used and not one worked out from the width.
    uint8_t p24[2][30] = {};
    const uint32_t want24[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    for (int i = 0; i < 4; ++i) {
        // Red is stored first, so 0x123456 lies in memory as 12 34 56. Were red and blue
        // exchanged, it would read back as 0x563412.
        p24[0][3 * i] = uint8_t(want24[i] >> 16);
        p24[0][3 * i + 1] = uint8_t(want24[i] >> 8);
        p24[0][3 * i + 2] = uint8_t(want24[i]);
    }
    host::PresentPixels(w, p24, 8, 2, 30, 24);
    ASSERT_TRUE(host::sdl::ReadWindowPixels(w, shown.data(), 8, 2));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown[i] & 0xFFFFFF, want24[i]) << "24-bit pixel " << i;
    // Both layouts went through PresentPixels, so it has to add to the same count as Present.
    EXPECT_EQ(host::PresentCount(), 2u);
    host::DestroyWindow(w);
}

// Checks both directions of the scaling: a page going out to the desktop, and mouse positions
// coming back to the page's own coordinates.
TEST_F(SdlTest, FullscreenShowsTheLogicalSizeScaledWithBars) {
    // The desktop size is asked for and not assumed, because the picture is read back at full
    // desktop size and the sample points are worked out from it.
    host::DisplayMode desk{};
    host::GetDesktopMode(&desk);
    ASSERT_GT(desk.width, 0);
    // A wide logical size on the desktop: the picture is scaled to the full width, with bars.
    host::WindowId w = Window(400, 100, true);
    ASSERT_NE(w, 0);
    int cw = 0, ch = 0;
    // Although the window covers the desktop, the client size stays the logical 400 x 100 that the
    // caller draws in.
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 400);
    EXPECT_EQ(ch, 100);
    std::vector<uint32_t> page(400 * 100, 0x0033CC99u);
    host::Present(w, page.data(), 400, 100, 400);
    // Starts out white, so a bar that reads as 0 was really delivered as black and is not just
    // what the buffer held before.
    std::vector<uint32_t> shown(size_t(desk.width) * size_t(desk.height), 0xFFFFFFu);
    ASSERT_TRUE(host::sdl::ReadWindowPixels(w, shown.data(), desk.width, desk.height));
    auto at = [&](int x, int y) { return shown[size_t(y) * size_t(desk.width) + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(desk.width / 2, desk.height / 2), 0x0033CC99u);
    // Two pixels from the left edge already show the page, so there is no bar at that side. On a
    // desktop of 1024 x 768, for example, the scale is 2.56 and the picture fills rows 256 to 511.
    EXPECT_EQ(at(2, desk.height / 2), 0x0033CC99u);
    // The bars exist only because the desktop is less than four times as wide as high, the shape
    // of the page.
    EXPECT_EQ(at(desk.width / 2, 2), 0u);                 // bar above
    EXPECT_EQ(at(desk.width / 2, desk.height - 3), 0u);   // bar below

    // Clicks arrive in the logical size: the middle of the desktop is the middle of the page.
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 1, true, 1, desk.width / 2, desk.height / 2));
    std::vector<host::Message> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, uint32_t(host::WM_LBUTTONDOWN));
    // On the same 1024 x 768 desktop the click at 512, 384 gives x = 512 / 2.56 = 200 and y = (384
    // - 256) / 2.56 = 50.
    EXPECT_EQ(got[0].lParam, host::MakeLParam(200, 50));
    // The bar is outside the client area: the position is held at its edge.
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 1, false, 1, desk.width / 2, 0));
    // The release must still arrive although it is outside the picture, or a button pressed inside
    // would stay down. Only y is held at 0; x keeps its scaled value of 200.
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lParam, host::MakeLParam(200, 0));
}

// MapKey depends on its two arguments alone, so this runs without Init or a window.
TEST(SdlKeys, MapsPositionsAndLayoutCharacters) {
    // sc and kc are the scancode and keycode going in. sideVk is the left or right form of a
    // modifier and 0 for other keys; ext is what tells apart keys that share a scan code.
    struct Row { const char* what; int sc, kc, vk, sideVk, scan; bool ext; };
    // The scan code follows the position, while a letter's virtual key follows the layout: 'a' on
    // scancode 20 stays 'A' but has scan 0x10. The digit row goes by position when its character
    // is no digit, so '&' on scancode 30 is still '1'. Return and keypad Enter differ in the
    // extended flag alone, and an unknown key gives zeros throughout.
    const Row rows[] = {
        {"A", 4, 'a', 'A', 0, 0x1E, false},
        {"A on the Q position (other layout)", 20, 'a', 'A', 0, 0x10, false},
        {"1", 30, '1', '1', 0, 0x02, false},
        {"1 key giving '&'", 30, '&', '1', 0, 0x02, false},
        {"Escape", 41, 27, host::VK_ESCAPE, 0, 0x01, false},
        {"Return", 40, 13, host::VK_RETURN, 0, 0x1C, false},
        {"Space", 44, ' ', host::VK_SPACE, 0, 0x39, false},
        {"F1", 58, NoChar(58), host::VK_F1, 0, 0x3B, false},
        {"F12", 69, NoChar(69), host::VK_F12, 0, 0x58, false},
        {"Left", 80, NoChar(80), host::VK_LEFT, 0, 0x4B, true},
        {"Page Down", 78, NoChar(78), host::VK_NEXT, 0, 0x51, true},
        {"keypad 5", 93, NoChar(93), host::VK_NUMPAD0 + 5, 0, 0x4C, false},
        {"keypad +", 87, NoChar(87), host::VK_ADD, 0, 0x4E, false},
        {"keypad Enter", 88, NoChar(88), host::VK_RETURN, 0, 0x1C, true},
        {"left Shift", 225, NoChar(225), host::VK_SHIFT, host::VK_LSHIFT, 0x2A, false},
        {"right Ctrl", 228, NoChar(228), host::VK_CONTROL, host::VK_RCONTROL, 0x1D, true},
        {"right Alt", 230, NoChar(230), host::VK_MENU, host::VK_RMENU, 0x38, true},
        {"Caps Lock", 57, NoChar(57), host::VK_CAPITAL, 0, 0x3A, false},
        {"';'", 51, ';', host::VK_OEM_1, 0, 0x27, false},
        {"'-'", 45, '-', host::VK_OEM_MINUS, 0, 0x0C, false},
        {"unknown", 0, 0, 0, 0, 0, false},
    };
    // The row's name is added to each check, since the line number is the same for the whole
    // table.
    for (const Row& r : rows) {
        host::sdl::KeyMapping k = host::sdl::MapKey(r.sc, r.kc);
        EXPECT_EQ(k.vk, r.vk) << r.what;
        EXPECT_EQ(k.sideVk, r.sideVk) << r.what;
        EXPECT_EQ(k.scan, r.scan) << r.what;
        EXPECT_EQ(k.extended, r.ext) << r.what;
    }
}

// After the key come three flags: Alt held, key down before, and key released. They set bits 29,
// 30 and 31; the low word is the repeat count 1, the scan code starts at bit 16 and the extended
// flag is bit 24.
TEST(SdlKeys, LParamBits) {
    host::sdl::KeyMapping a = host::sdl::MapKey(4, 'a');
    host::sdl::KeyMapping left = host::sdl::MapKey(80, NoChar(80));
    EXPECT_EQ(host::sdl::KeyLParam(a, false, false, false), intptr_t(0x001E0001));
    EXPECT_EQ(host::sdl::KeyLParam(a, false, true, false), intptr_t(0x401E0001));   // repeat
    // A release sets both top bits, as the key was down before it. With a 64-bit intptr_t the
    // value stays positive: it must not be sign-extended from 32 bits.
    EXPECT_EQ(host::sdl::KeyLParam(a, false, true, true), intptr_t(0xC01E0001u));   // release
    // Left has scan 0x4B, so the parts are 0x004B0000, extended 0x01000000, Alt 0x20000000 and the
    // count 1, together 0x214B0001.
    EXPECT_EQ(host::sdl::KeyLParam(left, true, false, false), intptr_t(0x214B0001)); // extended, Alt
}

// Pushes SDL key events and follows them through the queue into messages and key state. The
// arguments after the window are scancode, keycode, down, repeat and modifier bits. The steps
// share one window and one key state, so a key left down by one step is still down in the next.
TEST_F(SdlTest, KeyEventsBecomeKeyMessagesAndKeyState) {
    host::WindowId w = Window(32, 32);
    ASSERT_NE(w, 0);
    Drain();
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 4, 'a', true, false, 0));
    std::vector<host::Message> got = Drain();
    // A letter's key event gives the key message alone; its character is not part of it, unlike
    // Escape further down.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, w);
    EXPECT_EQ(got[0].message, uint32_t(host::WM_KEYDOWN));
    EXPECT_EQ(got[0].wParam, uintptr_t('A'));
    EXPECT_EQ(got[0].lParam, intptr_t(0x001E0001));
    // The state is asked after the queue was emptied, so the event has surely been handled by
    // then.
    EXPECT_TRUE(host::IsKeyDown('A'));
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 4, 'a', false, false, 0));
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, uint32_t(host::WM_KEYUP));
    EXPECT_FALSE(host::IsKeyDown('A'));

    // Escape also brings its character, as the message translation does.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 41, 27, true, false, 0));
    got = Drain();
    // The order matters as well as the count: the key-down comes first and its character follows.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, uint32_t(host::WM_KEYDOWN));
    EXPECT_EQ(got[1].message, uint32_t(host::WM_CHAR));
    EXPECT_EQ(got[1].wParam, 27u);

    // Alt combinations are system keys; Ctrl+Alt (AltGr) is not.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 27, 'x', true, false, kModLAlt));
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 27, 'x', true, false, kModLAlt | kModLCtrl));
    // Both presses are taken together, so the two results also show that the modifiers travel with
    // each event and the first one's Alt does not colour the second.
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, uint32_t(host::WM_SYSKEYDOWN));
    EXPECT_EQ(got[0].wParam, uintptr_t('X'));
    // Bit 29 tells that Alt was held, which goes together with the system form of the message.
    EXPECT_NE(got[0].lParam & (intptr_t(1) << 29), 0);
    EXPECT_EQ(got[1].message, uint32_t(host::WM_KEYDOWN));

    // Modifiers: the messages carry the generic code, the key state knows the side.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 225, NoChar(225), true, false, kModLShift));
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, uintptr_t(host::VK_SHIFT));
    EXPECT_TRUE(host::IsKeyDown(host::VK_SHIFT));
    EXPECT_TRUE(host::IsKeyDown(host::VK_LSHIFT));
    EXPECT_FALSE(host::IsKeyDown(host::VK_RSHIFT));
    // The release names the same key but no modifier bits. It has to clear the generic code and
    // the left one, otherwise Shift would seem stuck.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 225, NoChar(225), false, false, 0));
    Drain();
    EXPECT_FALSE(host::IsKeyDown(host::VK_SHIFT));
    EXPECT_FALSE(host::IsKeyDown(host::VK_LSHIFT));

    // Caps Lock state follows the lock of each key event.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 4, 'a', true, false, kModCaps));
    Drain();
    EXPECT_TRUE(host::IsKeyToggled(host::VK_CAPITAL));
    // This event belongs to the letter and just lacks the lock bit. That is enough to turn the
    // toggle off, so the state is taken over from the event and not flipped by a press of Caps
    // Lock.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 4, 'a', false, false, 0));
    Drain();
    EXPECT_FALSE(host::IsKeyToggled(host::VK_CAPITAL));

    // A held key repeats as key-down with the previous-state bit.
    ASSERT_TRUE(host::sdl::PushKeyEvent(w, 80, NoChar(80), true, true, 0));
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, uintptr_t(host::VK_LEFT));
    // The value is 0x40000000 for the previous state, 0x01000000 for extended, scan 0x4B and the
    // count 1. Left was not pressed before in this test, so the previous-state bit comes from the
    // event's repeat flag.
    EXPECT_EQ(got[0].lParam, intptr_t(0x414B0001));
}

// The arguments of PushMouseButton after the window are the button (1 left, 3 right), down or up,
// the click count and the position.
TEST_F(SdlTest, MouseButtonsBecomeMessagesWithFlags) {
    host::WindowId w = Window(100, 80);
    ASSERT_NE(w, 0);
    Drain();
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 1, true, 1, 10, 20));
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 3, true, 1, 11, 21));
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 1, false, 1, 11, 21));
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 3, false, 1, 11, 21));
    ASSERT_TRUE(host::sdl::PushMouseButton(w, 1, true, 2, 12, 22));   // second click of a double click
    // In each message wParam lists the buttons held after the event: left, then both, then right
    // alone once the left is up, then none. A release therefore leaves out its own button.
    std::vector<host::Message> got = Drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, uint32_t(host::WM_LBUTTONDOWN));
    EXPECT_EQ(got[0].wParam, uintptr_t(host::MK_LBUTTON));
    EXPECT_EQ(got[0].lParam, host::MakeLParam(10, 20));
    EXPECT_EQ(got[1].message, uint32_t(host::WM_RBUTTONDOWN));
    EXPECT_EQ(got[1].wParam, uintptr_t(host::MK_LBUTTON | host::MK_RBUTTON));
    EXPECT_EQ(got[2].message, uint32_t(host::WM_LBUTTONUP));
    EXPECT_EQ(got[2].wParam, uintptr_t(host::MK_RBUTTON));
    EXPECT_EQ(got[3].message, uint32_t(host::WM_RBUTTONUP));
    EXPECT_EQ(got[3].wParam, 0u);
    // A click count of 2 replaces the plain button-down, it does not add to it: five events give
    // five messages. The button still counts as pressed in the key state.
    EXPECT_EQ(got[4].message, uint32_t(host::WM_LBUTTONDBLCLK));
    EXPECT_TRUE(host::IsKeyDown(host::VK_LBUTTON));
    EXPECT_FALSE(host::IsKeyDown(host::VK_RBUTTON));
    int x = 0, y = 0;
    // No motion event was pushed, so the cursor position has to be taken from the last button
    // event.
    host::GetCursorPos(w, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 22);
}

// As the desktop's boxes: Escape (and the close box) is Cancel where there is one, OK in a
// box of OK alone, and nothing in a box with neither (Yes/No, Abort/Retry/Ignore): 0.
TEST(SdlBoxes, StylesMapToButtonsAndAnswers) {
    // The answers stand in button order. An onEscape of 0 means that no button answers Escape.
    struct Row { unsigned type; std::vector<int> answers; int onReturn, onEscape; };
    // The icon bits are joined to some types to show that they do not change the buttons; only the
    // style part of the value selects them.
    const Row rows[] = {
        {host::MB_OK, {host::IDOK}, host::IDOK, host::IDOK},
        {host::MB_OK | host::MB_ICONHAND, {host::IDOK}, host::IDOK, host::IDOK},
        {host::MB_OKCANCEL, {host::IDOK, host::IDCANCEL}, host::IDOK, host::IDCANCEL},
        {host::MB_ABORTRETRYIGNORE, {host::IDABORT, host::IDRETRY, host::IDIGNORE}, host::IDABORT, 0},
        {host::MB_YESNOCANCEL | host::MB_ICONQUESTION, {host::IDYES, host::IDNO, host::IDCANCEL}, host::IDYES,
         host::IDCANCEL},
        {host::MB_YESNO, {host::IDYES, host::IDNO}, host::IDYES, 0},
        {host::MB_YESNO | host::MB_ICONQUESTION, {host::IDYES, host::IDNO}, host::IDYES, 0},
        {host::MB_RETRYCANCEL, {host::IDRETRY, host::IDCANCEL}, host::IDRETRY, host::IDCANCEL},
        {0xE, {host::IDOK}, host::IDOK, host::IDOK},   // unknown type: a plain OK box
    };
    for (const Row& r : rows) {
        // BoxButtons is not told the size of the array, so it must have room for the largest box,
        // three buttons.
        host::BoxButton b[3];
        int n = host::BoxButtons(r.type, b);
        // Has to be fatal: with a wrong count the loop would read entries that were not filled in,
        // or go past the expected answers.
        ASSERT_EQ(n, int(r.answers.size())) << r.type;
        int ret = 0, esc = 0, rets = 0, escs = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(b[i].answer, r.answers[size_t(i)]) << r.type;
            EXPECT_TRUE(b[i].label && *b[i].label);
            // The flags are counted besides being read, since with two default buttons the last
            // would win and the answer alone might still look right.
            if (b[i].onReturn) { ret = b[i].answer; ++rets; }
            if (b[i].onEscape) { esc = b[i].answer; ++escs; }
        }
        EXPECT_EQ(rets, 1) << r.type;
        EXPECT_EQ(escs, r.onEscape ? 1 : 0) << r.type;
        EXPECT_EQ(ret, r.onReturn) << r.type;
        EXPECT_EQ(esc, r.onEscape) << r.type;
        // The answer is also given by a second function, which has to agree with the flags on the
        // buttons.
        EXPECT_EQ(host::BoxEscapeAnswer(r.type), r.onEscape) << r.type;
    }
}

// Covers the list of modes and a mode change, including that a refused change has no effect on the
// window.
TEST_F(SdlTest, DisplayModesAndModeErrors) {
    host::DisplayMode modes[64];
    int n = host::EnumDisplayModes(modes, 64);
    // The number is exact, so adding or removing a mode in the host's list means changing it here
    // too.
    ASSERT_EQ(n, 20);
    auto has = [&](int w, int h, int bpp) {
        for (int i = 0; i < n; ++i)
            if (modes[i].width == w && modes[i].height == h && modes[i].bitsPerPixel == bpp) return true;
        return false;
    };
    EXPECT_TRUE(has(320, 240, 16));
    EXPECT_TRUE(has(640, 480, 32));
    EXPECT_TRUE(has(1600, 1200, 32));
    // The second argument is the room in the array. The result is the number written, 3 here, and
    // not the 20 there are.
    EXPECT_EQ(host::EnumDisplayModes(modes, 3), 3);
    host::WindowId w = Window(320, 240, true);
    ASSERT_NE(w, 0);
    EXPECT_EQ(host::SetDisplayMode(w, 640, 480, 32), host::DD_OK);
    int cw = 0, ch = 0;
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480);
    // Three separate reasons for refusal: a depth of 8 bits, a width of zero and a width far too
    // large. All come back as the same error.
    EXPECT_EQ(host::SetDisplayMode(w, 640, 480, 8), host::DDERR_INVALIDMODE);
    EXPECT_EQ(host::SetDisplayMode(w, 0, 480, 32), host::DDERR_INVALIDMODE);
    EXPECT_EQ(host::SetDisplayMode(w, 100000, 480, 32), host::DDERR_INVALIDMODE);
    host::GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 640);   // a failed mode leaves the one before
}

// Writes its own sound files, so it needs no data from outside, and then tries a good file, a
// broken one, a missing one and a pipe.
TEST_F(SdlTest, WavesPlayOrReportBadFiles) {
    std::string dir = ::testing::TempDir();
    std::string good = dir + "/lf_sdl_good.wav", bad = dir + "/lf_sdl_bad.wav";
    {
        // 8-bit mono 8000 Hz, 800 samples of a square wave.
        FILE* f = std::fopen(good.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const uint32_t samples = 800;
        // Puts the bytes out one by one, lowest first, as the WAVE format wants, whatever the byte
        // order of the machine.
        auto u32 = [&](uint32_t v) { unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
        auto u16 = [&](uint16_t v) { unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
        // The RIFF size leaves out its own first 8 bytes: the file has 44 + 800 = 844 bytes and
        // the field holds 836.
        std::fwrite("RIFF", 1, 4, f); u32(36 + samples); std::fwrite("WAVEfmt ", 1, 8, f);
        // The format block: 16 bytes long, PCM, one channel, 8000 samples a second, 8000 bytes a
        // second, one byte per sample frame, 8 bits.
        u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
        std::fwrite("data", 1, 4, f); u32(samples);
        // 8-bit samples are unsigned with silence at 128, so 56 and 200 lie 72 below and above it.
        // The level changes after 20 samples; a full wave takes 40, which is 200 Hz for a tenth of
        // a second.
        for (uint32_t i = 0; i < samples; ++i) std::fputc((i / 20) % 2 ? 200 : 56, f);
        std::fclose(f);
        f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The RIFF and WAVE marks are in the right places, so the file passes a look at its start
        // and must be refused for what follows.
        std::fputs("RIFF....WAVEnot a sound at all", f);
        std::fclose(f);
    }
    EXPECT_TRUE(host::PlayWave(good.c_str(), false));
    EXPECT_TRUE(host::PlayWave(good.c_str(), true));   // replaces the one playing
    host::StopWave();
    EXPECT_FALSE(host::PlayWave(bad.c_str(), false));
    EXPECT_FALSE(host::PlayWave((dir + "/lf_sdl_missing.wav").c_str(), false));
    // A pipe is not opened: with no writer an open would wait for ever (the alarm ends the
    // test then).
    const std::string pipe = dir + "/lf_sdl_pipe.wav";
    // A pipe left by a run that was cut short would make mkfifo fail.
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    alarm(20);
    EXPECT_FALSE(host::PlayWave(pipe.c_str(), false));
    // Takes the alarm back; otherwise its signal would end the whole test program during some
    // later test.
    alarm(0);
    std::remove(pipe.c_str());
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST_F(SdlTest, FileDialogAnswersFromTheEnvironment) {
    char out[64] = "unchanged";
    SetEnv("LUMENFALL_FILE_DIALOG", nullptr);
    // The filter is pairs of a name and a pattern, each ended by a zero, with one more zero to
    // close the list. With the variable unset there is no answer, and the call says so instead of
    // waiting for a user.
    EXPECT_FALSE(host::OpenFileDialog(0, "Open", "Text\0*.txt\0\0", out, sizeof out));
    SetEnv("LUMENFALL_FILE_DIALOG", "data/log.blf");
    // The answer is passed on as it stands: it does not match the *.txt pattern and is accepted
    // all the same.
    EXPECT_TRUE(host::OpenFileDialog(0, "Open", "Text\0*.txt\0\0", out, sizeof out));
    EXPECT_STREQ(out, "data/log.blf");
    char tiny[5] = "xxxx";
    // The path has 12 characters and needs 13 bytes with its end mark; the buffer has 5. It is
    // emptied, so no cut-off path can be mistaken for a real one.
    EXPECT_FALSE(host::OpenFileDialog(0, "Open", nullptr, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");   // a path that does not fit is no answer
    SetEnv("LUMENFALL_FILE_DIALOG", nullptr);
}

// Runs without the fixture because it needs Init to start from settings of its own, once to fall
// back and once to fail.
TEST(SdlChoice, FallsBackToHeadlessUnlessSdlWasAskedFor) {
    const char* oldDisplay = std::getenv("DISPLAY");
    // The text is copied, since the pointer from getenv may no longer be good once DISPLAY is set.
    // After that the pointer is used just to tell whether the variable existed.
    std::string saved = oldDisplay ? oldDisplay : "";
    SetEnv("SDL_VIDEODRIVER", "no-such-driver");
    SetEnv("DISPLAY", ":0");
    SetEnv("LUMENFALL_HOST", nullptr);
    ASSERT_TRUE(host::Init());   // a display that does not start: headless
    EXPECT_EQ(host::Kind(), host::BackendKind::Headless);
    // The first start succeeded and has to be ended before the next Init can choose again.
    host::Quit();
    SetEnv("LUMENFALL_HOST", "sdl");
    EXPECT_FALSE(host::Init());   // asked for by name: no fallback
    SetEnv("LUMENFALL_HOST", "headless");
    // A DISPLAY that was not set before is removed and not left empty, so later tests find the
    // environment as it was.
    SetEnv("DISPLAY", oldDisplay ? saved.c_str() : nullptr);
    SetEnv("SDL_VIDEODRIVER", "dummy");
}

}  // namespace

// The display device on a real backend: the primary display first, the exclusive level for
// the device asking, and a page taken as soon as it is presented.
TEST_F(SdlTest, TheDisplayDeviceOverSdl) {
    host::DisplayDriver list[8];
    const int n = host::EnumDisplayDrivers(list, 8);
    ASSERT_GE(n, 1);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(list[0].guid, zero, 16), 0);
    const host::WindowId w = Window(64, 48, true);
    ASSERT_NE(w, 0);
    int device = 0;
    ASSERT_EQ(host::CreateDisplayDevice(nullptr, &device), host::DD_OK);
    EXPECT_EQ(host::SetCooperativeLevel(device, w, host::DDSCL_EXCLUSIVE | host::DDSCL_FULLSCREEN), host::DD_OK);
    // The owner is reported as the window, not as the device that asked for the level.
    EXPECT_EQ(host::ExclusiveOwner(), w);
    EXPECT_EQ(host::CreateSurface(device, host::DDSCAPS_PRIMARYSURFACE, 64, 48), host::DD_OK);
    uint32_t px[64 * 48] = {};
    host::Present(w, px, 64, 48, 64);
    EXPECT_EQ(host::GetPresentStatus(w), host::DD_OK);
    host::ReleaseDisplayDevice(device);
    // Releasing the device also gives up the exclusive level; there is no separate call back to
    // the normal one.
    EXPECT_EQ(host::ExclusiveOwner(), 0);
}

// Every service LUMENFALL_FAIL names fails on the sdl backend as it does headless, and works
// again once the switch is gone.
TEST_F(SdlTest, EveryFailureSwitchWorksOverSdl) {
    // Each probe uses one service and returns true when it worked. The lambdas capture nothing,
    // which is what lets them be stored as plain function pointers; all they need comes in through
    // the window and the device.
    struct Case { const char* service; bool (*works)(host::WindowId w, int device); };
    static const Case cases[] = {
        {"window", [](host::WindowId, int) {
             const host::WindowId w = Window(32, 24);
             if (w) host::DestroyWindow(w);
             return w != 0;
         }},
        {"displaymode", [](host::WindowId w, int) { return host::SetDisplayMode(w, 320, 240, 32) == host::DD_OK; }},
        {"timer", [](host::WindowId w, int) {
             // The timer is removed again so that it cannot put messages in the queue during the
             // probes that follow.
             const bool ok = host::SetTimer(w, 7, 10) != 0;
             host::KillTimer(w, 7);
             return ok;
         }},
        {"pixelformat", [](host::WindowId w, int) { return host::GetDisplayFormat(w) != 0; }},
        {"audio", [](host::WindowId, int) { return host::AudioDeviceAvailable(); }},
        {"audioformat", [](host::WindowId, int) { return host::AudioFormatSupported(host::AudioFormat{22050, 2, 16}); }},
        {"soundtimer", [](host::WindowId, int) {
             const int id = host::StartPeriodicCallback(10, [](void*) {}, nullptr);
             if (id) host::StopPeriodicCallback(id);
             return id != 0;
         }},
        {"displaydevice", [](host::WindowId, int) {
             int d = 0;
             const bool ok = host::CreateDisplayDevice(nullptr, &d) == host::DD_OK;
             if (d) host::ReleaseDisplayDevice(d);
             return ok;
         }},
        {"cooplevel", [](host::WindowId w, int d) { return host::SetCooperativeLevel(d, w, host::DDSCL_NORMAL) == host::DD_OK; }},
        {"exclusivelevel", [](host::WindowId w, int d) {
             return host::SetCooperativeLevel(d, w, host::DDSCL_EXCLUSIVE | host::DDSCL_FULLSCREEN) == host::DD_OK;
         }},
        {"displaycaps", [](host::WindowId, int d) {
             host::DisplayCaps a, b;
             return host::GetDisplayCaps(d, &a, &b) == host::DD_OK;
         }},
        {"enummodes", [](host::WindowId, int) {
             host::DisplayMode m[64];
             return host::EnumDisplayModes(m, 64) > 0;
         }},
        {"desktopmode", [](host::WindowId, int) {
             // Cleared first, because GetDesktopMode is judged by what it writes: if it writes
             // nothing, the size stays 0 and counts as failed.
             host::DisplayMode m{};
             host::GetDesktopMode(&m);
             return m.width > 0 && m.height > 0;
         }},
        {"primarysurface", [](host::WindowId, int d) { return host::CreateSurface(d, host::DDSCAPS_PRIMARYSURFACE, 64, 48) == host::DD_OK; }},
        {"backbuffer", [](host::WindowId, int d) { return host::CreateSurface(d, host::DDSCAPS_BACKBUFFER, 64, 48) == host::DD_OK; }},
        {"offscreensurface", [](host::WindowId, int d) { return host::CreateSurface(d, host::DDSCAPS_OFFSCREENPLAIN, 64, 48) == host::DD_OK; }},
        {"offscreensurface2", [](host::WindowId, int d) {
             // Here the first page must work even with the switch set, and the second is the one
             // to fail. The separate check keeps a failure of the first from passing as the
             // expected result.
             const bool first = host::CreateSurface(d, host::DDSCAPS_OFFSCREENPLAIN, 64, 48) == host::DD_OK;
             EXPECT_TRUE(first) << "the first off-screen page";
             return first && host::CreateSurface(d, host::DDSCAPS_OFFSCREENPLAIN, 64, 48) == host::DD_OK;
         }},
        {"primarylock", [](host::WindowId, int d) { return host::LockSurface(d, host::DDSCAPS_PRIMARYSURFACE) == host::DD_OK; }},
        {"backbufferlock", [](host::WindowId, int d) { return host::LockSurface(d, host::DDSCAPS_BACKBUFFER) == host::DD_OK; }},
        {"fliptogdi", [](host::WindowId, int d) { return host::FlipToGdiSurface(d) == host::DD_OK; }},
        {"colorkey", [](host::WindowId, int d) { return host::SetColorKey(d, host::DDCKEY_SRCBLT, 0) == host::DD_OK; }},
    };
    // Made before a switch is set, so the probes have a window even while "window" is failing.
    const host::WindowId w = Window(64, 48, true);
    ASSERT_NE(w, 0);
    for (const Case& c : cases) {
        // Three runs for each service: with its own name, where it must fail, and with two other
        // values, where it must go on working.
        for (const char* fail : {c.service, "", "another,list"}) {
            // The switch is taken away before the device is made; with "displaydevice" still set
            // from the run before, the setup itself would fail. The device is new for each run, so
            // pages made by one probe do not count for the next.
            SetEnv("LUMENFALL_FAIL", nullptr);
            int device = 0;
            ASSERT_EQ(host::CreateDisplayDevice(nullptr, &device), host::DD_OK);
            SetEnv("LUMENFALL_FAIL", fail);
            const bool works = c.works(w, device);
            host::ReleaseDisplayDevice(device);
            // This compares pointers and not texts. It works because the first value in the list
            // is c.service itself; a copy of the name would have a different address.
            EXPECT_EQ(works, fail != c.service) << c.service << " with LUMENFALL_FAIL=" << fail;
        }
    }
    // The names are separated by commas and the place in the list does not matter: "window" comes
    // second and still fails.
    SetEnv("LUMENFALL_FAIL", "timer,window");   // one of several
    EXPECT_EQ(Window(32, 24), 0);
    // The environment outlives the test, so a switch left here would make services fail in later
    // ones.
    SetEnv("LUMENFALL_FAIL", nullptr);
}
