#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/headless/headless.h"
#include "host/host.h"

class HeadlessTest : public ::testing::Test {
protected:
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

TEST_F(HeadlessTest, MoveWindowSetsTheClientSize) {
    host::WindowId w = host::CreateWindow(host::WindowDesc{});
    ASSERT_NE(w, 0);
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
    host::headless::ScriptBoxAnswers({host::IDCANCEL});
    EXPECT_EQ(host::MessageBox(0, "a\nb", "ERROR", host::MB_OKCANCEL), host::IDCANCEL);
    EXPECT_EQ(host::MessageBox(0, "q", "Tallyscope", host::MB_YESNO), host::IDYES);
    EXPECT_EQ(host::MessageBox(0, "i", "INFO", host::MB_OK), host::IDOK);
    ASSERT_EQ(host::headless::Boxes().size(), 3u);
    EXPECT_EQ(host::headless::Boxes()[0].text, "a\nb");
    EXPECT_EQ(host::headless::Boxes()[0].caption, "ERROR");
}

// A program that shows boxes for hours: the record holds the newest boxes, in order, and
// never grows past its bound; the count still sees every box.
TEST_F(HeadlessTest, BoxRecordKeepsTheNewestBoxesWithinItsBound) {
    using host::headless::Boxes;
    using host::headless::kBoxesKept;
    const size_t shown = kBoxesKept * 3 + 7;
    size_t capacityAtBound = 0;
    for (size_t i = 0; i < shown; ++i) {
        if (i + 1 == shown) host::headless::ScriptBoxAnswers({host::IDNO});
        host::MessageBox(0, ("box " + std::to_string(i)).c_str(), "INFO", host::MB_YESNO);
        ASSERT_LE(Boxes().size(), kBoxesKept) << i;
        if (i + 1 == kBoxesKept) capacityAtBound = Boxes().capacity();
    }
    EXPECT_EQ(Boxes().capacity(), capacityAtBound);
    EXPECT_EQ(host::headless::BoxCount(), shown);
    ASSERT_EQ(Boxes().size(), kBoxesKept);
    for (size_t k = 0; k < kBoxesKept; ++k)
        EXPECT_EQ(Boxes()[k].text, "box " + std::to_string(shown - kBoxesKept + k)) << k;
    EXPECT_EQ(Boxes().back().answer, host::IDNO);
    EXPECT_EQ(Boxes()[kBoxesKept - 2].answer, host::IDYES);
    host::headless::Reset();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(host::headless::BoxCount(), 0u);
}

TEST_F(HeadlessTest, SteppingClockIsDeterministic) {
    host::headless::SetClockStep(250);
    EXPECT_EQ(host::PerformanceFrequency(), 1000000);
    int64_t a = host::PerformanceCounter();
    int64_t b = host::PerformanceCounter();
    EXPECT_EQ(b - a, 250);
    host::Sleep(3);  // stepped time passes without waiting
    EXPECT_EQ(host::PerformanceCounter() - b, 3000 + 250);
    host::headless::SetClockStep(0);
    EXPECT_EQ(host::PerformanceFrequency(), 1000000000);
    int64_t c = host::PerformanceCounter();
    EXPECT_GE(host::PerformanceCounter(), c);
}

TEST_F(HeadlessTest, FaultInjectionAndQuit) {
    host::headless::SetFailures("displaymode");
    host::WindowId w = host::CreateWindow(host::WindowDesc{});
    EXPECT_LT(host::SetDisplayMode(w, 640, 480, 32), 0);
    host::headless::SetFailures("");
    EXPECT_EQ(host::SetDisplayMode(w, 640, 480, 32), host::DD_OK);
    host::headless::SetFailures("window");
    EXPECT_EQ(host::CreateWindow(host::WindowDesc{}), 0);
    host::headless::SetFailures("");
    host::PostQuitMessage(3);
    host::Message m;
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST(HostText, Cp1252ToUtf8) {
    char out[32];
    EXPECT_EQ(host::Cp1252ToUtf8("Gr\xF6\xDF" "e \x80", out, sizeof out), 11u);
    EXPECT_STREQ(out, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
    char small[4];
    host::Cp1252ToUtf8("\xF6\xF6\xF6", small, sizeof small);  // never splits a character
    EXPECT_STREQ(small, "\xC3\xB6");
}
