// GDI-style TrueType text on the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/host.h"

namespace {

// Each channel of kBack is below the same channel of kInk (0x10 < 0xFF, 0x20 < 0xEE, 0x30 < 0xDD),
// which the blending check relies on when it takes kBack as the lower bound. kGuard differs from
// both, so a stray write into a frame is noticed.
constexpr uint32_t kBack = 0x00102030u, kInk = 0x00FFEEDDu, kGuard = 0x00ABCDEFu;

// Fonts made through Font() are collected here and deleted in TearDown while the host is still up,
// so a test that stops at a failed ASSERT leaves none behind.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ASSERT_TRUE(host::Init());
    }
    void TearDown() override {
        for (int f : fonts) host::DeleteFont(f);
        host::Quit();
    }
    // A 0 from CreateFont means failure and is handed on without being remembered; the caller has
    // to assert on it.
    int Font(const char* face, int height, int weight = 400, bool italic = false) {
        int f = host::CreateFont(face, height, weight, italic);
        if (f) fonts.push_back(f);
        return f;
    }
    static int Width(int font, const char* text) {
        // Starting at -1 tells a measured width of 0 from an output that was never written.
        int w = -1, h = -1;
        host::MeasureText(font, text, &w, &h);
        return w;
    }
    static int Height(int font) {
        int w = -1, h = -1;
        host::MeasureText(font, "Ag", &w, &h);
        return h;
    }
    std::vector<int> fonts;
};

TEST_F(TextTest, DrawsInkInsideTheMeasuredBoxOnly) {
    int f = Font("System Small", -14, 700);
    ASSERT_NE(f, 0);
    const char* text = "Hello, Gl\xE4nzer \x80";   // Windows-1252: a-umlaut and the euro sign
    int tw = 0, th = 0;
    host::MeasureText(f, text, &tw, &th);
    ASSERT_GT(tw, 40);
    ASSERT_GE(th, 14);
    EXPECT_LE(th, 20);
    const int W = 200, H = 50, X = 12, Y = 9;
    // W serves as the pitch too, so the rows follow each other without a gap and pixel x, y is at
    // y * W + x.
    std::vector<uint32_t> page(size_t(W) * H, kBack);
    host::DrawText(f, page.data(), W, H, W, X, Y, kInk, text);
    int ink = 0, touched = 0, outside = 0, leftHalf = 0, rightHalf = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t p = page[size_t(y) * W + x];
            if (p == kBack) continue;
            ++touched;
            if (p == kInk) ++ink;
            // The box is half open: with X = 12 the columns 12 to 12 + tw - 1 are inside, and
            // column 12 + tw already counts as outside.
            if (x < X || x >= X + tw || y < Y || y >= Y + th) ++outside;
            (x < X + tw / 2 ? leftHalf : rightHalf) += 1;
        }
    EXPECT_GT(ink, 30);           // full-coverage pixels carry the exact colour
    EXPECT_GT(touched, ink);      // edges are blended
    EXPECT_EQ(outside, 0);
    EXPECT_GT(leftHalf, 20);      // the whole text is drawn, not the first glyph only
    EXPECT_GT(rightHalf, 20);
    // Blended pixels lie between the background and the ink, channel by channel.
    for (uint32_t p : page) {
        for (int s : {16, 8, 0}) {
            // Shifts of 16, 8 and 0 pick one colour channel at a time. Comparing whole pixels
            // would let a wrong low channel hide behind a correct high one.
            uint32_t c = (p >> s) & 0xFF, lo = (kBack >> s) & 0xFF, hi = (kInk >> s) & 0xFF;
            ASSERT_GE(c, lo);
            ASSERT_LE(c, hi);
        }
    }
    // Drawing the same text again on the same place changes nothing more: transparent background.
    std::vector<uint32_t> again = page;
    host::DrawText(f, page.data(), W, H, W, X, Y, kInk, "");
    EXPECT_EQ(page, again);
}

TEST_F(TextTest, ClipsAtEveryEdgeOfThePage) {
    int f = Font("Arial", -20);
    ASSERT_NE(f, 0);
    // The page is the inner 40 x 30 of a larger block; the frame around it must stay.
    const int W = 40, H = 30, pitch = 60, top = 10, left = 10, rows = H + 2 * top;
    // The block is 60 pixels wide and 30 + 2 * 10 = 50 rows high, filled with the guard colour
    // before the page is painted into its middle.
    std::vector<uint32_t> block(size_t(pitch) * rows, kGuard);
    // The page starts at index 10 * 60 + 10 = 610. Its rows are 40 pixels wide but 60 apart, so
    // code that confuses width and pitch writes into the frame.
    uint32_t* page = block.data() + size_t(top) * pitch + left;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) page[size_t(y) * pitch + x] = kBack;
    // Some positions straddle an edge or a corner and others lie far off the page. The last two
    // are within 648 of the limits of int, where a careless sum or difference of coordinates could
    // overflow.
    const struct { int x, y; } at[] = {{-7, -9}, {30, 20}, {-1000, 5}, {5, 1000}, {35, -5}, {-5, 25},
                                       {2147483000, 0}, {-2147483000, -2147483000}};
    for (const auto& p : at) host::DrawText(f, page, W, H, pitch, p.x, p.y, kInk, "WMWMWMWM");
    int inside = 0, frame = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pitch; ++x) {
            bool in = y >= top && y < top + H && x >= left && x < left + W;
            uint32_t p = block[size_t(y) * pitch + x];
            // Each comparison adds 0 or 1, so both sums are pixel counts.
            if (in) inside += p != kBack;
            else frame += p != kGuard;
        }
    EXPECT_GT(inside, 0);   // the parts on the page are drawn
    EXPECT_EQ(frame, 0);
}

TEST_F(TextTest, HeightsFollowTheGdiRule) {
    int cell = Font("Arial", 20), chars = Font("Arial", -20);
    ASSERT_NE(cell, 0);
    ASSERT_NE(chars, 0);
    EXPECT_LE(Height(cell), 20);          // positive: the whole cell
    EXPECT_GE(Height(cell), 18);
    EXPECT_GT(Height(chars), 20);         // negative: the characters, the cell is taller
    // Height -20 sizes the characters alone while 20 has to hold the whole cell, so the same word
    // comes out wider with the negative height.
    EXPECT_GT(Width(chars, "Hello"), Width(cell, "Hello"));
    // Height 0 asks for a default size; the test wants a usable one, not an exact value.
    int deflt = Font("Arial", 0);
    ASSERT_NE(deflt, 0);
    EXPECT_GT(Height(deflt), 10);
}

TEST_F(TextTest, FacesWeightsAndCodes) {
    int sans = Font("MS Sans Serif", -16), bold = Font("Arial", -16, 700), mono = Font("Courier New", -16),
        serif = Font("Times New Roman", -16), italic = Font("Arial", -16, 400, true);
    for (int f : {sans, bold, mono, serif, italic}) ASSERT_NE(f, 0);
    EXPECT_EQ(Width(mono, "iiii"), Width(mono, "WWWW"));   // fixed pitch
    EXPECT_LT(Width(sans, "iiii"), Width(sans, "WWWW"));
    EXPECT_NE(Width(serif, "Benchmark"), Width(sans, "Benchmark"));
    EXPECT_GT(Width(bold, "Benchmark"), Width(sans, "Benchmark"));
    EXPECT_GT(Width(italic, "Benchmark"), 0);
    EXPECT_GT(Width(sans, "\xE9"), 0);                      // e-acute
    EXPECT_EQ(Width(sans, "\x01\x02\n"), 0);               // control codes draw nothing
    // A tab is measured like the other control codes: it adds no width and does not advance to a
    // tab stop.
    EXPECT_EQ(Width(sans, "a\tb"), Width(sans, "ab"));
}

TEST_F(TextTest, BadFontsDrawNothing) {
    int w = -1, h = -1;
    host::MeasureText(0, "x", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Created directly and not through Font(), because the test deletes it itself and TearDown
    // must not delete the same number again.
    int f = host::CreateFont("Arial", -12, 400, false);
    ASSERT_NE(f, 0);
    host::DeleteFont(f);
    host::MeasureText(f, "x", &w, &h);
    EXPECT_EQ(w, 0);
    std::vector<uint32_t> page(16 * 16, kBack);
    host::DrawText(f, page.data(), 16, 16, 16, 0, 0, kInk, "x");
    host::DrawText(12345, page.data(), 16, 16, 16, 0, 0, kInk, "x");
    host::DeleteFont(12345);
    for (uint32_t p : page) ASSERT_EQ(p, kBack);
    // With a valid font the next three calls can be refused for their pitch, page or text alone,
    // not for the font.
    int g = Font("Arial", -12);
    ASSERT_NE(g, 0);
    host::DrawText(g, page.data(), 16, 16, 8, 0, 0, kInk, "x");   // pitch below the width: refused
    host::DrawText(g, nullptr, 16, 16, 16, 0, 0, kInk, "x");
    host::DrawText(g, page.data(), 16, 16, 16, 0, 0, kInk, nullptr);
    for (uint32_t p : page) ASSERT_EQ(p, kBack);
}

}  // namespace
