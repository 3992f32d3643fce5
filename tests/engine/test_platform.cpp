// The platform library over the headless host: error base, file layer, memory manager,
// drawing target and text, window and display set-up, mouse and keyboard.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine_fixture.h"
#include "platform/Datei.h"
#include "platform/ErrorBase.h"
#include "platform/MemoryManager.h"
#include "platform/MouseKeyboard.h"
#include "platform/NormalWin.h"
#include "platform/WinInfoMsg.h"

namespace {

// Brings up the headless host inside a fresh run folder. The host quits before the folder is taken
// down.
class Platform : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
    }
    void TearDown() override {
        host::Quit();
        RunFolder::TearDown();
    }
};

// Builds a font file: a 20-byte header (magic, data length, six 16-bit fields) and then the glyph
// bytes. The length in the header and the bytes really written are separate arguments, so a test
// can make a file that ends early.
std::string Font(int16_t count, int16_t width, int16_t height, uint32_t length, size_t dataBytes, int16_t colour = 0) {
    std::string f = "TFF";
    f += '\0';
    // Low byte first, as in the 16-bit fields below.
    for (int i = 0; i < 4; ++i) f += char(length >> (8 * i));
    for (int16_t v : {count, int16_t(0), int16_t(count), width, height, colour}) {
        f += char(v & 0xFF);
        f += char((v >> 8) & 0xFF);
    }
    f += std::string(dataBytes, '\x55');
    return f;
}

}  // namespace

// ---- error base ---------------------------------------------------------------------------------

TEST_F(Platform, ErrorTextsByCodeAndLanguage) {
    ErrorBase e;
    struct Case { int16_t code; int16_t language; const char* text; int16_t after; };
    // The literal is split after \xF6 because the two letters f that follow are hex digits and
    // would become part of the escape. Code 25 has no text of its own: asking for it also changes
    // the shared code to 19, while -3 gives an empty text and stays.
    const Case cases[] = {
        {0, 0, "", 0},
        {8, 0, "Datei konnte nicht ge\xF6" "ffnet werden", 8},
        {8, 1, "Couldn't open file ", 8},
        {16, 1, "File is not  >>.VOC<<", 16},
        {20, 0, "Allgemeiner Fehler", 20},
        {25, 0, "Ungenutzter Fehlercode", 19},
        {-3, 1, "", -3},
    };
    for (const Case& c : cases) {
        ErrorCode = c.code;
        e.SetLanguage(c.language);
        EXPECT_STREQ(e.GetErrorText(), c.text) << c.code;
        EXPECT_EQ(ErrorCode, c.after);
    }
}

TEST_F(Platform, ErrorBoxShowsTextAndInfoThenClears) {
    ErrorBase e;
    struct Case { int16_t code; const char* info; const char* text; };
    // The info goes on a line of its own below the error text. The line feed comes with the info,
    // so code 0 with an info starts with one and code 0 without gives an empty box.
    const Case cases[] = {
        {9, "data\\gfx.dat", "Fehler beim Lesen der Datei\ndata\\gfx.dat"},
        {0, "Pool Picture", "\nPool Picture"},
        {0, nullptr, ""},
    };
    for (const Case& c : cases) {
        host::headless::Reset();
        ErrorCode = c.code;
        e.SetErrorInfo(c.info);
        e.ShowError(0);
        ASSERT_EQ(host::headless::Boxes().size(), 1u);
        EXPECT_EQ(host::headless::Boxes()[0].text, c.text);
        // Showing the error uses it up: both code and info are cleared, so a later box does not
        // repeat them.
        EXPECT_EQ(ErrorCode, 0);
        EXPECT_EQ(e.GetErrorInfo(), nullptr);
    }
}

TEST_F(Platform, ConstructionResetsTheSharedErrorState) {
    ErrorCode = 9;
    ErrorLanguage = 1;
    InfoBoxWindow = 5;
    // Code, language and box window are globals and not members, so constructing a second
    // ErrorBase also wipes what the first one had set.
    ErrorBase e;
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(ErrorLanguage, 0);
    EXPECT_EQ(InfoBoxWindow, 0);
    e.SetBoxWindow(7);
    EXPECT_EQ(InfoBoxWindow, 7);
}

TEST_F(Platform, WriteLogAppendsEntriesInOrder) {
    WriteLog("memory.log", " %d byte \n ", 104);
    WriteLog("memory.log", "second \n ");
    EXPECT_EQ(ReadAll(dir_ / "memory.log"), " 104 byte \n second \n ");
    ErrorBase e;
    fs::create_directories(dir_ / "logs");
    // WriteLog is a free function, yet it follows the folder set here, so the folder is shared
    // state too.
    e.SetLogFolder("logs", 0);
    EXPECT_STREQ(e.GetLogFolder(), "logs\\");
    WriteLog("x.log", "in folder");
    EXPECT_EQ(ReadAll(dir_ / "logs" / "x.log"), "in folder");
    // An empty text leaves the folder as it was; only a null pointer, further down, clears it.
    e.SetLogFolder("", 0);
    EXPECT_STREQ(e.GetLogFolder(), "logs\\");
    // With 1 as second argument the logs already in the folder are removed, which is why x.log is
    // gone below. The backslash given here is not doubled.
    e.SetLogFolder("logs\\", 1);
    EXPECT_STREQ(e.GetLogFolder(), "logs\\");
    EXPECT_FALSE(fs::exists(dir_ / "logs" / "x.log"));
    e.SetLogFolder(nullptr, 0);
    EXPECT_STREQ(e.GetLogFolder(), "");
    // A folder that cannot hold the log: skipped silently.
    WriteLog("missing\\y.log", "lost");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// ---- file layer ---------------------------------------------------------------------------------

TEST_F(Platform, OpenCountsAndSearchPath) {
    Datei d;
    d.SetMessageMode(0);
    ErrorCode = 0;
    EXPECT_EQ(d.Open("nothing.dat", "rb"), nullptr);
    EXPECT_EQ(ErrorCode, 8);
    // A failed open is not counted, so the count always matches the files that still need a Close.
    EXPECT_EQ(d.GetOpenCount(), 0);
    WriteAll(dir_ / "pool" / "a.dat", "abc");
    d.SetSearchPath("pool");
    EXPECT_STREQ(d.GetSearchPath(), "pool\\");
    // The leading backslash does not make the name absolute: it is still looked up below the
    // search path, without a doubled separator.
    FILE* f = d.Open("\\a.dat", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d.GetOpenCount(), 1);
    char buf[4] = {};
    EXPECT_EQ(d.Read(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(d.Close(f), 0);
    EXPECT_EQ(d.GetOpenCount(), 0);
    // Closing null reports success and leaves the count at 0 instead of taking it below.
    EXPECT_EQ(d.Close(nullptr), 0);
    EXPECT_EQ(d.GetOpenCount(), 0);
    // Writing never looks below the search path.
    FILE* w = d.Open("a.dat", "wb");
    ASSERT_NE(w, nullptr);
    d.Close(w);
    EXPECT_TRUE(fs::exists(dir_ / "a.dat"));
    EXPECT_EQ(ReadAll(dir_ / "pool" / "a.dat"), "abc");
}

// The length is judged on the whole text, before a line end cuts it; a text that does not
// fit clears the path, and with messages on says so.
TEST_F(Platform, SearchPathLengthIsTheWholeText) {
    Datei d;
    d.SetMessageMode(1);
    host::headless::Reset();
    // A null path stands for the text itself, ending in one backslash; the expected value is
    // worked out in the loop.
    struct Case { const char* what; std::string text; const char* path; bool box; };
    // The limit is 255 characters with the closing backslash. 254 plus the added one fits, 255
    // that already end in one fit, 255 without would make 256. The last text has 306 characters
    // and is refused, though its line end would cut it to four.
    const Case cases[] = {
        {"a short text cut at its line end", "pool\r\nrest", "pool\\", false},
        {"254 characters and the backslash", std::string(254, 'p'), nullptr, false},
        {"255 characters ending in a backslash", std::string(254, 'p') + "\\", nullptr, false},
        {"255 characters without one", std::string(255, 'p'), "", true},
        {"a long text with an early line end", "pool\r\n" + std::string(300, 'x'), "", true},
    };
    for (const Case& c : cases) {
        // A known path first, so that a cleared path can be told from one the call left alone. The
        // box count is read after this, so only the call under test is measured.
        d.SetSearchPath("before");
        const uint64_t boxes = host::headless::BoxCount();
        d.SetSearchPath(c.text.c_str());
        const std::string expect = c.path ? c.path : (c.text.back() == '\\' ? c.text : c.text + "\\");
        EXPECT_EQ(d.GetSearchPath(), expect) << c.what;
        ASSERT_EQ(host::headless::BoxCount() - boxes, c.box ? 1u : 0u) << c.what;
        if (c.box) EXPECT_EQ(host::headless::Boxes().back().text, "SearchPath exceeds maximum PATH-LEN!") << c.what;
    }
    d.SetSearchPath(nullptr);
}

namespace {
int g_hookCalls = 0;
// Asks for another try on the first two calls and gives up on the third, so the counter has to be
// 0 before each use.
int RetryTwice(const char*, const char*) { return ++g_hookCalls <= 2 ? 1 : 0; }
}  // namespace

TEST_F(Platform, RetryHookRepeatsTheOpen) {
    Datei d;
    g_hookCalls = 0;
    d.SetRetryHook(RetryTwice);
    EXPECT_EQ(d.Open("nothing.dat", "rb"), nullptr);
    // Three failed attempts, each followed by one call of the hook; the third answer, 0, ends the
    // loop and Open returns null.
    EXPECT_EQ(g_hookCalls, 3);
    d.SetRetryHook(nullptr);
}

TEST_F(Platform, FilesLeftOpenAreClosedWithTheLayer) {
    WriteAll(dir_ / "a.dat", "abc");
    {
        Datei d;
        d.SetMessageMode(0);
        ASSERT_NE(d.Open("a.dat", "rb"), nullptr);
        // The same file under another case opens as well, and each open counts separately.
        ASSERT_NE(d.Open("A.DAT", "rb"), nullptr);
        EXPECT_EQ(d.GetOpenCount(), 2);
    }
    Datei again;
    EXPECT_EQ(again.GetOpenCount(), 0);
    host::headless::Reset();
    {
        // Messages are on unless switched off, so the destructor of this layer reports the file it
        // has to close. The silent layer above closed its two without a box.
        Datei loud;
        ASSERT_NE(loud.Open("a.dat", "rb"), nullptr);
    }
    ASSERT_EQ(host::headless::Boxes().size(), 1u);
    EXPECT_EQ(host::headless::Boxes()[0].text, "There are still 1 files open! They will be closed.");
}

TEST_F(Platform, PixelConversionAndNames) {
    Datei d;
    struct Case { uint16_t in, out; };
    // Red moves down one bit, from 0xF800 to 0x7C00, and blue stays in place. The lowest green
    // bit, 0x0020, comes out as 0x0001.
    const Case cases[] = {{0xFFFF, 0x7FFF}, {0x0020, 0x0001}, {0x0000, 0x0000}, {0xF800, 0x7C00}, {0x001F, 0x001F}};
    for (const Case& c : cases) {
        uint16_t px = c.in;
        // The 2 covers a single 16-bit pixel, so it is a size in bytes.
        d.Convert565To555(&px, 2);
        EXPECT_EQ(px, c.out) << std::hex << c.in;
    }
    // Only the three letters at the start count, in either case; an unknown type gives -1.
    EXPECT_EQ(d.Identify("tbf..."), 1);
    EXPECT_EQ(d.Identify("TFF"), 3);
    EXPECT_EQ(d.Identify("XYZ"), -1);
    char name[] = "data/sub/x.t/y";
    // The conversion stops at the first dot and returns its position, 10 here. The slash behind
    // the dot therefore stays as it is.
    EXPECT_EQ(d.NormaliseName(name), 10);
    EXPECT_STREQ(name, "data\\sub\\x.t/y");
}

// ---- memory manager -----------------------------------------------------------------------------

TEST_F(Platform, AllocationsKeepTheRunningTotal) {
    MemoryManager m;
    ErrorCode = 0;
    // A request for nothing is an error of its own (code 4) and leaves the total alone.
    EXPECT_EQ(m.Alloc(0), nullptr);
    EXPECT_EQ(ErrorCode, 4);
    EXPECT_EQ(m.GetTotal(), 0u);
    void* a = m.Alloc(100);
    ASSERT_NE(a, nullptr);
    // Each block costs 4 bytes more than was asked for, and the total includes them: 100 becomes
    // 104.
    EXPECT_EQ(m.GetTotal(), 104u);
    EXPECT_EQ(static_cast<uint8_t*>(a)[99], 0);
    // Free returns null, so a caller can free and clear a pointer in one assignment.
    EXPECT_EQ(m.Free(a), nullptr);
    EXPECT_EQ(m.GetTotal(), 0u);
    EXPECT_EQ(m.Free(nullptr), nullptr);
    EXPECT_EQ(m.GetTotal(), 0u);
    // With the 4 extra bytes this size no longer fits in 32 bits. It has to be refused with code 5
    // and not wrap round to a tiny block.
    EXPECT_EQ(m.Alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ErrorCode, 5);
}

TEST_F(Platform, LimitOnlyWarnsAndLeaksAreReported) {
    host::headless::Reset();
    void* leak = nullptr;
    {
        MemoryManager m;
        m.SetLimit(1000);
        // 896 + 4 makes 900, still below the limit of 1000.
        void* a = m.Alloc(896);
        EXPECT_TRUE(host::headless::Boxes().empty());
        // 96 + 4 brings the total to exactly 1000. Reaching the limit already warns, hence the 0
        // in the text, but the block is handed out all the same.
        void* b = m.Alloc(96);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(host::headless::Boxes().size(), 1u);
        EXPECT_EQ(host::headless::Boxes()[0].text, "Memory Limit exceeded with 0 byte!");
        m.Free(a);
        m.Free(b);
        leak = m.Alloc(10);
        // Clears the limit warning so that the only box left is the one from the destructor: 10 +
        // 4 = 14 bytes.
        host::headless::Reset();
    }
    ASSERT_EQ(host::headless::Boxes().size(), 1u);
    EXPECT_EQ(host::headless::Boxes()[0].text, "There are still 14 byte of memory allocated!");
    {
        MemoryManager m;
        m.SetMessageMode(0);
        // This manager did not hand out the block, so its total drops from 0 to -14.
        m.Free(leak);   // the total goes below zero: warned only with messages on
        void* quiet = m.Alloc(10);
        host::headless::Reset();
        m.Free(quiet);
    }
    EXPECT_TRUE(host::headless::Boxes().empty());
}

TEST_F(Platform, FontLoaderChecksTheFontItLoads) {
    MemoryManager m;
    m.SetMessageMode(0);
    struct Case { const char* what; std::string file; int16_t error; uint32_t total; };
    // The good font's total is 20 header bytes + 2040 glyph bytes + 4 for the block = 2064. Code 8
    // is a file that does not open, 9 one that ends too early, 15 one whose contents do not hold
    // together, such as 255 glyphs of 8 bytes against 80 bytes of data.
    const Case cases[] = {
        {"8x8 font of 255 glyphs", Font(255, 8, 8, 2040, 2040), 0, 2064},
        {"missing", "", 8, 0},
        {"short header", std::string("TFF\0\0\0", 6), 9, 0},
        {"short glyph data", Font(255, 8, 8, 2040, 100), 9, 0},
        {"wrong magic", "XYZ" + Font(1, 8, 8, 8, 8).substr(3), 15, 0},
        {"colour font without its animation part", Font(1, 8, 8, 8, 8, 1), 9, 0},
        {"glyphs beyond the data", Font(255, 8, 8, 80, 80), 15, 0},
        {"width not a multiple of 8", Font(1, 5, 8, 8, 8), 15, 0},
    };
    for (const Case& c : cases) {
        // The font of the case before would otherwise still be there for the missing one.
        fs::remove(dir_ / "font.tff");
        if (!c.file.empty()) WriteAll(dir_ / "font.tff", c.file);
        ErrorCode = 0;
        // Starts as a pointer that is neither null nor usable, so a null afterwards proves that
        // the loader wrote it on failure.
        TffFont* font = reinterpret_cast<TffFont*>(1);
        m.tff_adr("font.tff", &font);
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        // A font refused halfway must give its memory back and close its file, so total and open
        // count are both 0.
        EXPECT_EQ(m.GetTotal(), c.total) << c.what;
        EXPECT_EQ(m.GetOpenCount(), 0) << c.what;
        if (c.error == 0) {
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(std::memcmp(font, c.file.data(), 20), 0);
            m.Free(font);
        } else {
            EXPECT_EQ(font, nullptr) << c.what;
        }
    }
}

// ---- drawing target and text --------------------------------------------------------------------

namespace {

// Adds a 320 x 240 window with 32-bit pixels and keeps a pointer to its drawing page, so tests can
// draw through the window and read the pixels directly. The window is deleted before the host it
// lives on quits.
class Drawing : public Platform {
protected:
    void SetUp() override {
        Platform::SetUp();
        win_ = new NormalWin();
        ASSERT_NE(win_->InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        ScreenDesc d;
        win_->GetScreen(&d);
        page_ = reinterpret_cast<uint32_t*>(d.address);
        // Counted in 32-bit pixels, not bytes, so that y * pitch_ + x indexes the page.
        pitch_ = d.bytesPerLine / 4;
    }
    void TearDown() override {
        delete win_;
        Platform::TearDown();
    }
    // The page as text: '#' for lit pixels, '.' for black, over a w x h window.
    std::string Cells(int x0, int y0, int w, int h) {
        std::string s;
        for (int y = y0; y < y0 + h; ++y) {
            // Nothing is checked here: the window asked for has to lie inside the page.
            for (int x = x0; x < x0 + w; ++x) s += page_[y * pitch_ + x] ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    NormalWin* win_ = nullptr;
    uint32_t* page_ = nullptr;
    int pitch_ = 0;
};

}  // namespace

TEST_F(Drawing, TheDisplayIsA32BitPageWithItsPitch) {
    ScreenDesc d;
    EXPECT_EQ(win_->GetScreen(&d), 1280);
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 240);
    EXPECT_EQ(pitch_, 320);
    // Colours are passed in 16-bit 5-6-5 form although the page has 32 bits per pixel; they are
    // widened when drawn.
    EXPECT_EQ(win_->GetPixelformat(), 16);
    EXPECT_EQ(d.bytesPerPixel, 4);
    // The pitch never falls below the width, in the target's own pixels.
    win_->SetScreenSize(320, 200, 480);
    int w, h, bpl;
    win_->GetScreenSize(&w, &h, &bpl);
    EXPECT_EQ(bpl, 1280);
    std::vector<uint16_t> narrow(320 * 200);
    ScreenDesc t{reinterpret_cast<uint8_t*>(narrow.data()), 320, 200, 640, 2};
    win_->SetScreen(&t);
    win_->SetScreenSize(320, 200, 480);
    win_->GetScreenSize(&w, &h, &bpl);
    EXPECT_EQ(bpl, 640);
    // Back to the window's own page, because the narrow buffer ends with this test.
    win_->SetScreen(&d);
}

TEST_F(Drawing, PageFlipsAlternateTheDrawingPage) {
    EXPECT_EQ(win_->GetDrawPageNr(), 2);
    // Only the difference counts, as setting up the window may already have presented something.
    uint64_t before = host::PresentCount();
    win_->FlipPage();
    EXPECT_EQ(win_->GetDrawPageNr(), 3);
    win_->FlipPage();
    EXPECT_EQ(win_->GetDrawPageNr(), 2);
    EXPECT_EQ(host::PresentCount(), before + 2);
}

TEST_F(Drawing, BuiltInFontDrawsACapitalA) {
    // Equal text and background colours mean a transparent background: the gaps in the glyph stay
    // black. A different background colour fills the whole cell.
    win_->PrintfXY(10, 20, 0xFFFF, 0xFFFF, "A");
    EXPECT_EQ(Cells(10, 20, 8, 8),
              ".###....\n"
              "#...#...\n"
              "#...#...\n"
              "#####...\n"
              "#...#...\n"
              "#...#...\n"
              "#...#...\n"
              "........\n");
    // The 5-bit red and blue move up by 3 (31 gives 0xF8) and the 6-bit green by 2 (63 gives
    // 0xFC). The low bits stay 0, so full white is not 0xFFFFFF.
    EXPECT_EQ(page_[(20 + 3) * pitch_ + 10], 0x00F8FCF8u);   // 0xFFFF drawn by the texel rule
}

TEST_F(Drawing, PrintfFormatsLikeTheLibrary) {
    // Each text is compared with the same glyphs drawn one by one.
    struct Case { const char* what; std::string drawn; std::string expect; };
    // Clears the page before each drawing, so the two pictures of a case cannot mix.
    auto draw = [&](const std::function<void()>& f) {
        std::memset(page_, 0, size_t(pitch_) * 240 * 4);
        f();
        return Cells(0, 0, 80, 24);
    };
    // This formatter has its own rules: %5d pads 42 with zeros, %3lu cuts 1234567 to 567, %3s does
    // not pad, and %d keeps the low 16 bits, so 65537 (0x10001) prints 1. The right-hand drawings
    // spell out the result without using the format under test.
    const Case cases[] = {
        {"width 5 pads with zeros", draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "%5d", 42); }),
         draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "00042"); })},
        {"lu keeps the last digits", draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "%3lu", 1234567L); }),
         draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "567"); })},
        {"s with a width", draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "%3s|", "ab"); }),
         draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "ab|"); })},
        {"d takes 16 bits", draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "%d", 65537); }),
         draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "1"); })},
        {"percent", draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "5%%"); }),
         draw([&] {
             win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "5");
             // One text step to the right of the 5. The sign is drawn as a single glyph because in
             // a format text it would start a code.
             win_->SetTextPos(6, 0);
             win_->DrawGlyph('%', 0xFFFF, 0xFFFF);
         })},
        {"line feed: line start, glyph height + 2 lower",
         draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "A\nB"); }),
         draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "A"); win_->PrintfXY(0, 10, 0xFFFF, 0xFFFF, "B"); })},
    };
    for (const Case& c : cases) EXPECT_EQ(c.drawn, c.expect) << c.what;
    // The text step of the built-in font is 6 pixels.
    std::string two = draw([&] { win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "II"); });
    EXPECT_EQ(two.substr(0, 12), ".###...###..");
}

TEST_F(Drawing, CharactersOutsideTheFontTakeNoRoom) {
    // A font of the capitals alone (codes 65 to 90), glyphs taken from the built-in font.
    static uint8_t font[20 + 26 * 8];
    // The built-in header supplies the fields that are not replaced; length and the five values
    // from offset 8 on are then overwritten.
    std::memcpy(font, BuiltInFont, 20);
    const uint32_t length = 26 * 8;
    std::memcpy(font + 4, &length, 4);
    const int16_t header[5] = {26, 65, 90, 8, 8};   // count, first, last, width, height
    std::memcpy(font + 8, header, sizeof header);
    // A glyph takes 8 bytes, one for each row. The built-in glyphs are counted from code 0, so the
    // capital A starts 65 * 8 bytes into the data.
    std::memcpy(font + 20, BuiltInFont + 20 + 65 * 8, 26 * 8);
    win_->SetTextFont(font);
    win_->SetTextStep(6, 0);
    auto draw = [&](const char* text) {
        std::memset(page_, 0, size_t(pitch_) * 240 * 4);
        win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, text);
        return Cells(0, 0, 40, 8);
    };
    // The expectation: A at 0 and C one step (6 pixels) to its right.
    std::memset(page_, 0, size_t(pitch_) * 240 * 4);
    win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, "A");
    win_->PrintfXY(6, 0, 0xFFFF, 0xFFFF, "C");
    const std::string expect = Cells(0, 0, 40, 8);
    struct Case { const char* text; const char* what; };
    const Case cases[] = {{"AC", "both in the font"}, {"AbC", "a small letter"}, {"A C", "a blank"},
                          {"A~C", "the last printable code"}, {"A!bb C", "several"}};
    // Each text must give the same picture as AC: a skipped character does not even move the text
    // position, blanks included.
    for (const Case& c : cases) EXPECT_EQ(draw(c.text), expect) << c.what;
    win_->SetTextFont(BuiltInFont);
    win_->SetTextStep(6, 0);
}

TEST_F(Drawing, FormatCodesFrom128DrawNothingAndTakeNoRoom) {
    // A font of all 256 codes, the built-in glyphs for 32 to 126 and solid blocks elsewhere:
    // a code read as unsigned would find a glyph here.
    static uint8_t font[20 + 256 * 8];
    std::memcpy(font, BuiltInFont, 20);
    const uint32_t length = 256 * 8;
    std::memcpy(font + 4, &length, 4);
    const int16_t header[5] = {256, 0, 255, 8, 8};   // count, first, last, width, height
    std::memcpy(font + 8, header, sizeof header);
    int16_t builtIn[3];
    std::memcpy(builtIn, BuiltInFont + 8, sizeof builtIn);   // its count, first and last code
    // Codes without a real glyph get a solid block, so one that is drawn by mistake cannot go
    // unnoticed.
    for (int code = 0; code < 256; ++code)
        for (int r = 0; r < 8; ++r)
            font[20 + code * 8 + r] = code >= 32 && code <= 126 && code >= builtIn[1] && code <= builtIn[2]
                                          ? BuiltInFont[20 + (code - builtIn[1]) * 8 + r]
                                          : uint8_t(0xFF);
    win_->SetTextFont(font);
    win_->SetTextStep(6, 0);
    auto draw = [&](const std::string& text) {
        std::memset(page_, 0, size_t(pitch_) * 240 * 4);
        win_->PrintfXY(0, 0, 0xFFFF, 0xFFFF, text.c_str());
        return Cells(0, 0, 40, 8);
    };
    const std::string expect = draw("AC");
    // Where char is signed these codes are negative, so they must be dropped before they can index
    // the font.
    for (int code = 128; code < 256; ++code)
        EXPECT_EQ(draw(std::string("A") + char(code) + "C"), expect) << "code " << code;
    // Below 32 a code of the font is drawn in place: the font would show the others too.
    for (int code : {1, 7, 31}) EXPECT_NE(draw(std::string("A") + char(code) + "C"), expect) << "code " << code;
    win_->SetTextFont(BuiltInFont);
    win_->SetTextStep(6, 0);
}

TEST_F(Drawing, BackgroundAndClipping) {
    win_->PrintfXY(0, 0, 0xFFFF, 0x001F, "A");
    EXPECT_EQ(page_[0], 0x000000F8u);                 // background painted blue
    std::memset(page_, 0, size_t(pitch_) * 240 * 4);
    // The rectangle leaves columns 0 to 2. The painted background lights each pixel it reaches, so
    // the row shows exactly where drawing stopped.
    win_->SetClip(0, 0, 3, 240);
    win_->PrintfXY(0, 0, 0xFFFF, 0x001F, "A");
    EXPECT_EQ(Cells(0, 0, 8, 1), "###.....\n");        // only inside the clip rectangle
    win_->SetClip(0, 0, 320, 240);
    // An 8 x 8 glyph at 316, 236 has room for four columns and four rows; the rest must be
    // dropped, not wrapped to the next row.
    win_->PrintfXY(316, 236, 0xFFFF, 0xFFFF, "A");     // partly off the page: no overrun
    EXPECT_EQ(Cells(316, 236, 4, 1), ".###\n");
}

TEST_F(Drawing, ColoursOnAFifteenBitDisplay) {
    struct Case { uint16_t in, out; };
    // White passes through unchanged here, unlike in Datei's conversion, which makes it 0x7FFF.
    const Case cases[] = {{0x0020, 0x0001}, {0xF800, 0x7C00}, {0x0000, 0x0000}, {0xFFFF, 0xFFFF}};
    win_->SetPixelformat(15);
    for (const Case& c : cases) EXPECT_EQ(win_->ConvertColour(c.in), c.out);
    win_->SetPixelformat(16);
    EXPECT_EQ(win_->ConvertColour(0x0020), 0x0020);
}

TEST_F(Drawing, DrawModesCombinePixels) {
    // Each mode works on the pixel the one before left. Mode 2 turns 0 into 0xF8, mode 1 keeps the
    // shared bit of 0xF8 and 0x80, and mode 3 with 0x80 on 0x80 gives 0, as OR, AND and XOR would.
    page_[0] = 0;
    win_->SetDrawMode(2);
    win_->PutPixel(0, 0, 0x001F);
    EXPECT_EQ(page_[0], 0xF8u);
    win_->SetDrawMode(1);
    win_->PutPixel(0, 0, 0x0010);
    EXPECT_EQ(page_[0], 0x80u);
    win_->SetDrawMode(3);
    win_->PutPixel(0, 0, 0x0010);
    EXPECT_EQ(page_[0], 0u);
    win_->SetDrawMode(0);
    win_->PutPixel(-1, 0, 0xFFFF);
    win_->PutPixel(320, 0, 0xFFFF);
}

TEST_F(Drawing, DisplayErrorTexts) {
    struct Case { int32_t code; const char* text; };
    // Failure codes have the top bit set and are negative as 32-bit values. One without a text of
    // its own is printed in hex, while a positive code such as 5 gives no text.
    const Case cases[] = {
        {int32_t(0x887601C2u), "Surface lost!!!\n"},
        {int32_t(0x80004005u), "Generic ERROR!\n"},
        {int32_t(0x88760001u), "Unknown Errorcode!!: 88760001\n"},
        {5, ""},
    };
    for (const Case& c : cases) {
        char buf[64] = "";
        svgahi::DDErrorText(buf, c.code);
        EXPECT_STREQ(buf, c.text);
    }
}

// ---- window, messages, display set-up -----------------------------------------------------------

namespace {
int g_handled = 0;
// The two handlers differ only in their result, which WindowProc returns to its caller, so the
// test can tell which one ran.
int CountAndPass(host::WindowId, uintptr_t, intptr_t) { ++g_handled; return 0; }
int CountAndStop(host::WindowId, uintptr_t, intptr_t) { ++g_handled; return 7; }
}  // namespace

TEST_F(Platform, MessageTableDispatch) {
    NormalWin w;
    struct Case { uint32_t message; MsgHandler handler; intptr_t result; int calls; };
    // 0x8000 is dispatched although it lies far above 2048, so the limit is not a plain comparison
    // with the largest number.
    const Case cases[] = {
        {0x0100, CountAndStop, 7, 1},
        {0x0100, CountAndPass, 0, 1},
        {0x8000, CountAndStop, 7, 1},
        {2048, CountAndStop, 0, 0},    // beyond the table: ignored
        {0x9000, CountAndStop, 0, 0},
    };
    for (const Case& c : cases) {
        g_handled = 0;
        NormalWin::SetHandler(c.message, c.handler);
        EXPECT_EQ(NormalWin::WindowProc(1, c.message, 0, 0), c.result) << c.message;
        EXPECT_EQ(g_handled, c.calls) << c.message;
        // The table is static and outlives the window, so a handler left here would run in later
        // tests.
        NormalWin::SetHandler(c.message, nullptr);
    }
    EXPECT_EQ(NormalWin::GetHandler(4000), nullptr);
}

TEST_F(Platform, FailedDisplayModeEndsInTheErrorBox) {
    struct Case { int answer; bool windowLeft; };
    for (const Case& c : {Case{host::IDOK, false}, Case{host::IDCANCEL, true}}) {
        host::headless::Reset();
        // Failure and answer have to be in place before InitGameWindow, which opens the box itself
        // and waits for the answer. OK ends the program's window, Cancel keeps it.
        host::headless::SetFailures("displaymode");
        host::headless::ScriptBoxAnswers({c.answer});
        NormalWin w;
        host::WindowId id = w.InitGameWindow("t", "t", 640, 480, 16, 2);
        EXPECT_EQ(id != 0, c.windowLeft);
        ASSERT_EQ(host::headless::Boxes().size(), 1u);
        const auto& box = host::headless::Boxes()[0];
        EXPECT_EQ(box.caption, "ERROR");
        EXPECT_EQ(box.type, unsigned(host::MB_OKCANCEL));   // OK and Cancel, no icon
        // Only the start and the last 16 characters are fixed; the display's own error text stands
        // between them.
        EXPECT_EQ(box.text.rfind("Couldn't set Display Mode! \n ", 0), 0u);
        EXPECT_EQ(box.text.substr(box.text.size() - 16), "\n End Program ??");
        EXPECT_STREQ(NormalWin::GetErrorTextBuffer(), "");
        ScreenDesc d;
        w.GetScreen(&d);
        EXPECT_EQ(d.address, nullptr);   // no pages to draw on
        host::headless::SetFailures("");
    }
}

TEST_F(Platform, ErrorExitWithOnlyACode) {
    NormalWin w;
    host::headless::Reset();
    ErrorCode = 20;
    w.ErrorExit();
    ASSERT_EQ(host::headless::Boxes().size(), 1u);
    EXPECT_EQ(host::headless::Boxes()[0].text, "\n End Program ??");
    EXPECT_EQ(host::headless::Boxes()[0].type, unsigned(host::MB_OKCANCEL));
    host::headless::Reset();
    ErrorCode = 0;
    // Without an error code ErrorExit does nothing: no question and no box.
    w.ErrorExit();
    EXPECT_TRUE(host::headless::Boxes().empty());
}

TEST_F(Platform, DisplayModesByBitsPerPixel) {
    NormalWin w;
    for (int filter : {16, 32, 0}) {
        const S_GpxModes* m = w.GetGpxModes(0, filter);
        ASSERT_GT(m->count, 0);
        ASSERT_LE(m->count, 100);
        // A filter of 0 lists the modes of every depth, so there is no single depth to compare
        // with.
        for (int i = 0; filter != 0 && i < m->count; ++i) EXPECT_EQ(m->mode[i][2], filter);
    }
}

TEST_F(Platform, WindowedDisplayHasItsPagesAtOnce) {
    NormalWin w;
    host::WindowId id = w.InitApplicationWindow("t", "t", "", 0, 0, 512, 384, true);
    ASSERT_NE(id, 0);
    ScreenDesc d;
    w.GetScreen(&d);
    EXPECT_EQ(d.width, 512);
    EXPECT_EQ(d.height, 384);
    EXPECT_EQ(w.IsWindowed(), 1);
    EXPECT_EQ(InfoBoxWindow, id);
}

// ---- mouse and keyboard ---------------------------------------------------------------------------

TEST_F(Platform, MouseDragAndButtons) {
    NormalWin w;
    MouseKeyboard mk;
    struct Step { uintptr_t keys; int x, y; int firstX, drag; };
    // A drag starts at the first move with one button held: x = 10 sets the start, the move to 12
    // keeps it and turns drag on. Shift or no button resets the start to -1, so the right button
    // at 16 begins a new one.
    const Step steps[] = {
        {host::MK_LBUTTON, 10, 20, 10, 0},
        {host::MK_LBUTTON, 12, 22, 10, 1},
        {host::MK_LBUTTON | host::MK_SHIFT, 14, 24, -1, 0},   // a modifier too: no button held
        {host::MK_RBUTTON, 16, 26, 16, 0},
        {0, 18, 28, -1, 0},
    };
    for (const Step& s : steps) {
        NormalWin::WindowProc(1, host::WM_MOUSEMOVE, s.keys, host::MakeLParam(s.x, s.y));
        MouseState m;
        mk.ReadMouseState(&m);
        EXPECT_EQ(m.x, s.x);
        EXPECT_EQ(m.y, s.y);
        EXPECT_EQ(m.firstX, s.firstX) << s.x;
        EXPECT_EQ(m.drag, s.drag) << s.x;
    }
    // Both messages are remembered until the next read, so a click shorter than the time between
    // two reads is not lost.
    NormalWin::WindowProc(1, host::WM_LBUTTONDOWN, 0, 0);
    NormalWin::WindowProc(1, host::WM_LBUTTONDBLCLK, 0, 0);
    MouseState m;
    mk.ReadMouseState(&m);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.doubleClick, 1);
    mk.ReadMouseState(&m);   // refreshed from the buttons, which are up
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.doubleClick, 0);
    host::headless::SetFailures("swapbuttons");
    host::PostMessage(1, host::WM_KEYDOWN, host::VK_RBUTTON, 0);
    host::Message msg;
    // Draining the queue without passing anything to WindowProc: only the host's own button state
    // changes, no handler runs.
    while (host::PeekMessage(&msg)) {}
    mk.ReadMouseState(&m);
    // The first read hands out the state stored earlier and then refreshes it from the host; the
    // second shows the refreshed buttons.
    mk.ReadMouseState(&m);
    EXPECT_EQ(m.left, 1);    // the physical right button, swapped
    EXPECT_EQ(m.right, 0);
    host::headless::SetFailures("");
    // Moves the host's cursor as well as the stored position, so the next read does not jump back.
    mk.SetMousePos(1, 160, 120);
    mk.ReadMouseState(&m);
    EXPECT_EQ(m.x, 160);
    int cx, cy;
    host::GetCursorPos(1, &cx, &cy);
    EXPECT_EQ(cx, 160);
}

TEST_F(Platform, KeysAreDeliveredOnce) {
    NormalWin w;
    MouseKeyboard mk;
    // Shift goes through the host's queue alone, so it counts as held but does not arrive as a key
    // itself.
    host::PostMessage(1, host::WM_KEYDOWN, host::VK_SHIFT, 0);
    host::Message msg;
    while (host::PeekMessage(&msg)) {}
    NormalWin::WindowProc(1, host::WM_KEYDOWN, 'A', 0);
    KeyState k;
    mk.ReadKeyState(&k);
    EXPECT_EQ(k.key, 'A');
    EXPECT_EQ(k.shift, 1);
    EXPECT_EQ(k.ctrl, 0);
    // Reading empties the whole state, modifiers included, so one key press acts once.
    mk.ReadKeyState(&k);
    EXPECT_EQ(k.key, 0);
    EXPECT_EQ(k.shift, 0);
    // The destructor takes its handlers out of the table.
    { MouseKeyboard other; }
    EXPECT_EQ(NormalWin::GetHandler(host::WM_KEYDOWN), nullptr);
}

TEST_F(Platform, SystemCursorIsHiddenOnce) {
    MouseKeyboard mk;
    EXPECT_EQ(mk.IsSysCursorShown(), 1);
    mk.HideSysCursor();
    // Hiding twice needs only one show to undo it: this is a flag, not a counter like the one
    // behind the Windows ShowCursor call.
    mk.HideSysCursor();
    EXPECT_EQ(mk.IsSysCursorShown(), 0);
    mk.ShowSysCursor();
    EXPECT_EQ(mk.IsSysCursorShown(), 1);
}
