// The software cursor and its save-under, the animated cursor, hot spots and the image
// save and restore they draw with, on pages with a guard border around them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "platform/MemoryManager.h"
#include "platform/MouseKeyboard.h"
#include "platform/NormalWin.h"

namespace {

constexpr int kGuard = 3;

// A visible page of w x h pixels of 2 or 4 bytes inside a guard border of kGuard pixels,
// filled with a pattern that no cursor colour repeats; the drawing target is elsewhere.
class Cursor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host::Init());
        mem_manager_ = new MemoryManager();
        mem_manager_->SetMessageMode(0);
        win_ = new NormalWin();
        mk_ = new MouseKeyboard();
    }
    void TearDown() override {
        delete mk_;
        delete win_;
        EXPECT_EQ(mem_manager_->GetTotal(), 0u) << "a save-under was not given back";
        delete mem_manager_;
        host::Quit();
    }
    void Page(int w, int h, int bytes) {
        w_ = w; h_ = h; bytes_ = bytes;
        stride_ = (w + 2 * kGuard) * bytes;
        mem_.assign(size_t(stride_) * size_t(h + 2 * kGuard), 0);
        uint32_t x = 12345;
        for (uint8_t& b : mem_) { x = x * 1103515245u + 12345u; b = uint8_t(x >> 16); }
        before_ = mem_;
        rec_ = DisplayRec{};
        rec_.windowed = 1;
        rec_.ddraw = 1;
        rec_.page[0] = ScreenDesc{At(0, 0), int16_t(w), int16_t(h), int16_t(w * bytes + 2 * kGuard * bytes), int16_t(bytes)};
        win_->SelectDisplay(&rec_);
        target_.assign(size_t(w) * size_t(h) * size_t(bytes), 0x5A);
        ScreenDesc t{target_.data(), int16_t(w), int16_t(h), int16_t(w * bytes), int16_t(bytes)};
        win_->SetScreen(&t);
        win_->SetClip(0, 0, w, h);
    }
    uint8_t* At(int x, int y) { return mem_.data() + size_t(y + kGuard) * size_t(stride_) + size_t(x + kGuard) * size_t(bytes_); }
    uint32_t Pixel(const std::vector<uint8_t>& m, int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, m.data() + (At(x, y) - mem_.data()), size_t(bytes_));
        return v;
    }
    void Move(int x, int y, uintptr_t keys = 0) {
        NormalWin::WindowProc(1, host::WM_MOUSEMOVE, keys, host::MakeLParam(x, y));
    }
    // The 16-bit colours the tests' cursors use, as they appear on a page of this depth.
    uint32_t Shown(uint16_t c) {
        if (bytes_ == 2) return c;
        switch (c) {
            case 0xFFFF: return 0x00F8FCF8;
            case 0x0841: return 0x00080808;
            case 0xF800: return 0x00F80000;
            case 0x07E0: return 0x0000FC00;
            case 0x001F: return 0x000000F8;
        }
        ADD_FAILURE() << "no known page colour for " << std::hex << c;
        return 0;
    }
    // Every pixel of the buffer, guard included, is as before except under picture p at
    // (x, y), where its non-zero pixels show.
    void ExpectDrawn(const Picture* p, int x, int y, const std::string& what) {
        int wrong = 0;
        for (int py = -kGuard; py < h_ + kGuard; ++py)
            for (int px = -kGuard; px < w_ + kGuard; ++px) {
                uint32_t want = Pixel(before_, px, py);
                bool onPage = px >= 0 && py >= 0 && px < w_ && py < h_;
                int cx = px - x, cy = py - y;
                if (p && onPage && cx >= 0 && cy >= 0 && cx < p->width && cy < p->height) {
                    uint16_t t = PictureTexels(p)[cy * p->width + cx];
                    if (t) want = Shown(t);
                }
                if (Pixel(mem_, px, py) != want && ++wrong <= 3)
                    ADD_FAILURE() << what << ": pixel " << px << "," << py << " is " << std::hex << Pixel(mem_, px, py)
                                  << ", not " << want;
            }
        EXPECT_EQ(wrong, 0) << what;
    }
    void ExpectTargetUntouched() {
        ScreenDesc d;
        win_->GetScreen(&d);
        EXPECT_EQ(d.address, target_.data());
        for (uint8_t b : target_) ASSERT_EQ(b, 0x5A);
    }

    MemoryManager* mem_manager_ = nullptr;
    NormalWin* win_ = nullptr;
    MouseKeyboard* mk_ = nullptr;
    DisplayRec rec_;
    std::vector<uint8_t> mem_, before_, target_;
    int w_ = 0, h_ = 0, bytes_ = 4, stride_ = 0;
};

// A picture record in a block of its own.
std::vector<uint8_t> MakePicture(int w, int h, const std::vector<uint16_t>& px) {
    std::vector<uint8_t> b(4 + px.size() * 2);
    Picture* p = reinterpret_cast<Picture*>(b.data());
    p->width = int16_t(w);
    p->height = int16_t(h);
    std::memcpy(b.data() + 4, px.data(), px.size() * 2);
    return b;
}

}  // namespace

TEST_F(Cursor, ShowMoveAndHideRestoreEveryPixel) {
    struct Point { int x, y; };
    struct Case { const char* what; int bytes; std::vector<Point> path; };
    const int W = 40, H = 30;
    const Case cases[] = {
        {"inside", 4, {{5, 5}, {10, 8}, {20, 12}}},
        {"right edge, 3 then 1 columns", 4, {{W - 3, 4}, {W - 1, 10}, {W - 4, H - 2}}},
        {"left and top edges", 4, {{-5, -3}, {-15, 5}, {2, -15}}},
        {"off the page, then in the corner", 4, {{W + 5, 2}, {W - 8, H - 8}, {W - 2, H - 1}}},
        {"overlapping moves", 4, {{10, 10}, {12, 11}, {11, 13}}},
        {"16-bit page, right edge", 2, {{W - 3, 4}, {W - 2, H - 3}, {-4, -4}}},
    };
    for (const Case& c : cases) {
        Page(W, H, c.bytes);
        mk_->SetDefaultCursor(1);
        Move(c.path[0].x, c.path[0].y);
        ExpectDrawn(nullptr, 0, 0, std::string(c.what) + ", before show");
        mk_->ShowMouse();
        EXPECT_EQ(mk_->IsMouseDrawn(), 1);
        ExpectDrawn(BuiltInCursor, c.path[0].x, c.path[0].y, std::string(c.what) + ", shown");
        for (size_t i = 1; i < c.path.size(); ++i) {
            Move(c.path[i].x, c.path[i].y);
            ExpectDrawn(BuiltInCursor, c.path[i].x, c.path[i].y, std::string(c.what) + ", move " + std::to_string(i));
        }
        mk_->HideMouse();
        EXPECT_EQ(mem_, before_) << c.what << ": the page after hide";
        ExpectTargetUntouched();
        mk_->SetDefaultCursor(0);
    }
}

// SaveUnder takes the area anew where the cursor was put last, not where the mouse is now:
// after a frame drawn over the cursor the next hide puts that frame's pixels back there.
TEST_F(Cursor, SaveUnderTakesTheAreaAtTheSavedPosition) {
    const int W = 40, H = 30;
    Page(W, H, 4);
    mk_->SetDefaultCursor(1);
    Move(5, 6);
    mk_->ShowMouse();
    auto paint = [&](uint8_t seed) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W * 4; ++x) At(0, y)[x] = uint8_t(seed + x * 3 + y * 7);
    };
    paint(11);                          // a frame drawn over the cursor
    const std::vector<uint8_t> frame = mem_;
    mk_->SetMousePos(1, 22, 14);        // the mouse moves on without a draw
    mk_->SaveUnder();
    paint(99);                          // the next frame
    const std::vector<uint8_t> next = mem_;
    mk_->HideMouse();
    int wrong = 0;
    for (int y = -kGuard; y < H + kGuard; ++y)
        for (int x = -kGuard; x < W + kGuard; ++x) {
            const bool under = x >= 5 && x < 5 + BuiltInCursor->width && y >= 6 && y < 6 + BuiltInCursor->height;
            if (Pixel(mem_, x, y) != Pixel(under ? frame : next, x, y) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << (under ? " under the saved position" : "");
        }
    EXPECT_EQ(wrong, 0);
    mk_->SetDefaultCursor(0);
}

TEST_F(Cursor, ChangingThePictureWhileShownKeepsThePageRight) {
    const std::vector<uint8_t> small = MakePicture(5, 4, std::vector<uint16_t>(20, 0xF800));
    const Picture* p = reinterpret_cast<const Picture*>(small.data());
    Page(32, 24, 4);
    mk_->SetDefaultCursor(1);
    Move(28, 6);
    mk_->ShowMouse();
    mk_->SetCursorImage(p, 1);        // the arrow comes off, the new picture goes on
    ExpectDrawn(p, 28, 6, "after the change");
    Move(30, 22);
    ExpectDrawn(p, 30, 22, "moved");
    mk_->HideMouse();
    EXPECT_EQ(mem_, before_);
    // Off: moves and show draw nothing, and the save-under is given back.
    EXPECT_GT(mem_manager_->GetTotal(), 0u);
    mk_->SetDefaultCursor(0);
    EXPECT_EQ(mem_manager_->GetTotal(), 0u);
    mk_->ShowMouse();
    Move(3, 3);
    EXPECT_EQ(mem_, before_);
}

TEST_F(Cursor, AnimationStepsThroughItsFramesAtTheirOffsets) {
    const std::vector<uint8_t> f0 = MakePicture(4, 4, std::vector<uint16_t>(16, 0xF800));
    const std::vector<uint8_t> f1 = MakePicture(6, 3, std::vector<uint16_t>(18, 0x07E0));
    const std::vector<uint8_t> f2 = MakePicture(4, 5, std::vector<uint16_t>(20, 0x001F));
    const Picture* frames[3] = {reinterpret_cast<const Picture*>(f0.data()), reinterpret_cast<const Picture*>(f1.data()),
                                reinterpret_cast<const Picture*>(f2.data())};
    const int16_t offsets[6] = {0, 0, -2, 1, 3, -4};
    struct Case { int16_t bounce, delay; std::vector<int> frames; };
    const Case cases[] = {
        {1, 0, {1, 2, 1, 0, 1, 2}},
        {0, 0, {1, 2, 0, 1, 2, 0}},
        {0, 1, {0, 1, 1, 2, 2, 0}},
    };
    for (const Case& c : cases) {
        Page(40, 30, 4);
        mk_->SetDefaultCursor(1);
        AnimCursorRec a{};
        a.frames = frames;
        a.offsets = offsets;
        a.firstFrame = 0;
        a.lastFrame = 2;
        a.bounce = c.bounce;
        a.delay = c.delay;
        mk_->SetAnimCursor(&a);
        EXPECT_EQ(mk_->GetAnimCursor()->frame, 0);
        Move(20, 15);
        mk_->ShowMouse();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            if (i > 0) Move(20 + int(i), 15);
            const int f = mk_->GetAnimCursor()->frame;
            EXPECT_EQ(f, c.frames[i]) << "bounce " << c.bounce << " delay " << c.delay << " draw " << i;
            ExpectDrawn(frames[f], 20 + int(i) + offsets[2 * f], 15 + offsets[2 * f + 1], "frame " + std::to_string(f));
        }
        mk_->HideMouse();
        EXPECT_EQ(mem_, before_) << "bounce " << c.bounce << " delay " << c.delay;
    }
}

TEST_F(Cursor, ImagesSaveTheirVisiblePartWithinTheirCapacity) {
    Page(20, 10, 4);
    // A 6 x 2 image at (17, 8): 3 columns and 2 rows visible.
    std::vector<uint8_t> block(4 + 6 * 2 * 4 + 8, 0xEE);
    Picture* img = reinterpret_cast<Picture*>(block.data());
    ScreenDesc page = rec_.page[0];
    win_->SetScreen(&page);
    EXPECT_EQ(win_->GetImage(img, 17, 8, 6, 2, 4 + 6 * 2 * 4 - 1), 0);    // one byte short
    for (uint8_t b : block) ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(win_->GetImage(img, 17, 8, 3, 2, 1000), 0);                 // narrower than 4
    ASSERT_EQ(win_->GetImage(img, 17, 8, 6, 2, 4 + 6 * 2 * 4), 1);
    EXPECT_EQ(img->width, 6);
    EXPECT_EQ(img->height, 2);
    uint32_t v;
    std::memcpy(&v, block.data() + 4 + (1 * 6 + 2) * 4, 4);               // row 1, column 2 = page (19, 9)
    EXPECT_EQ(v, Pixel(before_, 19, 9));
    for (size_t i = 4 + 6 * 2 * 4; i < block.size(); ++i) EXPECT_EQ(block[i], 0xEE) << "past the image, byte " << i;
    // Put back at another place: only the visible columns, none past the page.
    std::memset(At(0, 0), 0, size_t(stride_) * 10 - size_t(2 * kGuard * 4));
    std::vector<uint8_t> cleared = mem_;
    win_->PutImageOpaque(img, 18, 0);
    for (int y = -kGuard; y < 10 + kGuard; ++y)
        for (int x = -kGuard; x < 20 + kGuard; ++x) {
            uint32_t want = Pixel(cleared, x, y);
            if (y >= 0 && y < 2 && x >= 18 && x < 20) want = Pixel(before_, x - 18 + 17, y + 8);   // columns 1 and 2 of the image
            EXPECT_EQ(Pixel(mem_, x, y), want) << x << "," << y;
        }
}

TEST_F(Cursor, TheScrollOffsetIsAddedToTheMousePosition) {
    Page(40, 30, 4);
    win_->SetViewX(10);
    win_->SetViewY(20);
    Move(5, 7);
    MouseState m;
    mk_->ReadMouseState(&m);
    EXPECT_EQ(m.x, 15);
    EXPECT_EQ(m.y, 27);
    int x, y;
    win_->GetView(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    win_->SetViewX(0);
    win_->SetViewY(0);
}

TEST_F(Cursor, ButtonUpHandlersAndTheClearKeyHandler) {
    Move(1, 1, host::MK_LBUTTON);
    Move(2, 2, host::MK_LBUTTON);
    NormalWin::WindowProc(1, host::WM_LBUTTONDOWN, 0, 0);
    NormalWin::WindowProc(1, host::WM_RBUTTONDOWN, 0, 0);
    MouseKeyboard::OnLButtonUp(1, 0, 0);
    MouseState m;
    mk_->ReadMouseState(&m);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.right, 1);
    EXPECT_EQ(m.drag, 0);
    NormalWin::WindowProc(1, host::WM_RBUTTONDOWN, 0, 0);
    MouseKeyboard::OnRButtonUp(1, 0, 0);
    mk_->ReadMouseState(&m);
    EXPECT_EQ(m.right, 0);
    NormalWin::WindowProc(1, host::WM_KEYDOWN, 'Q', 0);
    EXPECT_EQ(mk_->GetKey(), 'Q');
    EXPECT_EQ(MouseKeyboard::ClearKey(1, 0, 0), 0);
    EXPECT_EQ(mk_->GetKey(), 0);
    EXPECT_EQ(mk_->IsBusy(), 0);
}

TEST_F(Cursor, FindHotSpotTakesTheFirstRectangleHoldingThePoint) {
    const int32_t spots[] = {10, 10, 20, 15, 15, 12, 40, 30, 0, 0, 0, 0, -1};
    const int32_t none[] = {-1, 0, 5, 5};
    struct Case { const int32_t* list; int x, y, spot; };
    const Case cases[] = {
        {spots, 20, 12, 0},     // on the right edge
        {spots, 10, 15, 0},     // bottom-left corner
        {spots, 21, 12, 1},     // just past it: the second
        {spots, 40, 30, 1},
        {spots, 41, 30, -1},
        {spots, 0, 0, 2},       // a one-pixel spot
        {spots, 15, 16, 1},
        {none, 0, 0, -1},       // a list that starts with -1
        {nullptr, 0, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MouseKeyboard::FindHotSpot(c.list, c.x, c.y), c.spot) << c.x << "," << c.y;
}

TEST_F(Cursor, HotSpotTextShowsInItsBoxAfterTheDelay) {
    const char* texts[] = {"Lo", "Hi"};
    const int32_t spots[] = {0, 0, 159, 119, -1};
    const int32_t index[] = {7};            // past the table: the last text
    // Built-in font: step 6, glyph height 8; "Hi" is 18 wide; the cursor 16 high.
    struct Case { int x, y, left, top; };
    const Case cases[] = {
        {100, 50, 91, 69},       // centred on x, y + 16 - 4 + 7
        {3, 50, 6, 69},          // would start left of the page
        {158, 50, 136, 69},      // would pass the right edge
        {100, 115, 91, 106},     // would pass the bottom
    };
    for (const Case& c : cases) {
        Page(160, 120, 2);
        HotSpotRecord r{};
        r.texts = texts;
        r.textCount = 2;
        r.spots = spots;
        r.textIndex = index;
        r.delay = 2;
        r.background = int16_t(0xFFFF);
        r.colour = 0x07E0;
        r.fill = 0x001F;
        r.frame = 0xF800;
        mk_->SetHotSpots(&r);
        mk_->SetDefaultCursor(1);
        Move(c.x, c.y);
        mk_->ShowMouse();                    // the first draw: not yet
        const int bx = c.left - 5, by = c.top - 2;
        EXPECT_EQ(Pixel(mem_, bx, by), Pixel(before_, bx, by)) << c.x << ": shown before the delay";
        mk_->HideMouse();
        mk_->ShowMouse();                    // the second draw
        EXPECT_EQ(Pixel(mem_, bx, by), 0xF800u) << c.x << "," << c.y << ": frame corner";
        EXPECT_EQ(Pixel(mem_, c.left + 23, by), 0xF800u) << c.x << ": top-right corner";
        EXPECT_EQ(Pixel(mem_, bx, by + 12), 0xF800u) << c.x << ": bottom-left corner";
        EXPECT_EQ(Pixel(mem_, bx + 1, by + 1), 0x001Fu) << c.x << ": fill";
        EXPECT_EQ(Pixel(mem_, bx - 1, by), Pixel(before_, bx - 1, by)) << c.x << ": left of the box";
        EXPECT_EQ(Pixel(mem_, bx, by - 1), Pixel(before_, bx, by - 1)) << c.x << ": above the box";
        // "H": its first row is set in columns 0 and 4 ("L" has only column 0).
        EXPECT_EQ(Pixel(mem_, c.left, c.top), 0x07E0u) << c.x;
        EXPECT_EQ(Pixel(mem_, c.left + 1, c.top), 0x001Fu) << c.x;
        EXPECT_EQ(Pixel(mem_, c.left + 4, c.top), 0x07E0u) << c.x;
        mk_->HideMouse();
        mk_->ClearHotSpots();
        mk_->SetDefaultCursor(0);
    }
}
