// svgahi's drawing primitives, blits, bands, fades and text on small 16- and 32-bit pages
// with a guard border around the target: each call against the pixels it must leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "host/host.h"
#include "platform/Datei.h"
#include "platform/NormalWin.h"
#include "platform/svgahi.h"
#include "platform/svgahi_kernel.h"

namespace {

// Border width on every side, so the target's pixel (0, 0) is pixel (2, 2) of the store. At and
// GuardsHit use it as their lowest coordinate, -kGuard.
constexpr int kGuard = 2;
// Both halves are the same, so a 16-bit page reads 0xA5A5 at even and odd pixels alike. No entry
// of kInks has this value, so a guard pixel can't pass for a drawn one.
constexpr uint32_t kGuardValue = 0xA5A5A5A5u;

// Colours by letter: the 16-bit value and, worked out by hand, its 32-bit page pixel.
struct Ink { char letter; uint16_t c16; uint32_t c32; };
// The wide value puts each channel at the top of its byte and leaves the low bits 0: 5-bit 31
// becomes 31 << 3 = 0xF8, 6-bit 63 becomes 63 << 2 = 0xFC. The values must stay distinct within
// each column, since Page::Text looks letters up by colour.
const Ink kInks[] = {
    {'.', 0x0000, 0x000000}, {'R', 0xF800, 0xF80000}, {'G', 0x07E0, 0x00FC00}, {'B', 0x001F, 0x0000F8},
    {'W', 0xFFFF, 0xF8FCF8}, {'Y', 0xFFE0, 0xF8FC00}, {'M', 0xF81F, 0xF800F8},
};
// An unknown letter gives 0, the same value as '.', so a mistyped letter shows up as black and not
// as an error.
uint16_t C(char letter) {
    for (const Ink& i : kInks)
        if (i.letter == letter) return i.c16;
    return 0;
}

// A w x h target inside a guard border of kGuard pixels on every side, and pad more guard
// pixels at the right of every line (a line longer than the target is wide).
class Page {
public:
    Page(int w, int h, int bytesPerPixel, int pad = 0)
        : w_(w), h_(h), bpp_(bytesPerPixel), pad_(pad), pitch_(w + 2 * kGuard + pad) {
        // The size is worked out in bytes and stored in 4-byte words; the extra word covers the
        // remainder of the division. An 8 x 6 page at 16 bits has 12 pixels x 10 lines x 2 = 240
        // bytes, giving 61 words.
        store_.assign(size_t(pitch_) * size_t(h + 2 * kGuard) * size_t(bpp_) / 4 + 1, kGuardValue);
    }
    ScreenDesc Desc() {
        return ScreenDesc{Base() + (size_t(kGuard) * size_t(pitch_) + kGuard) * size_t(bpp_), int16_t(w_), int16_t(h_),
                          int16_t(pitch_ * bpp_), int16_t(bpp_)};
    }
    // Coordinates count from the target's corner and may reach into the guard: -kGuard up to w_ +
    // kGuard + pad_ - 1 across, and up to h_ + kGuard - 1 down. There is no range check. A 16-bit
    // pixel comes back zero-extended, so compare it with 16-bit values.
    uint32_t At(int x, int y) const {
        const uint8_t* p = Base() + (size_t(y + kGuard) * size_t(pitch_) + size_t(x + kGuard)) * size_t(bpp_);
        if (bpp_ == 4) { uint32_t v; std::memcpy(&v, p, 4); return v; }
        uint16_t v; std::memcpy(&v, p, 2); return v;
    }
    void Set(int x, int y, uint32_t v) {
        uint8_t* p = Base() + (size_t(y + kGuard) * size_t(pitch_) + size_t(x + kGuard)) * size_t(bpp_);
        // Copies the low bpp_ bytes of v, which are the 16-bit colour on a little-endian machine.
        std::memcpy(p, &v, size_t(bpp_));
    }
    // Only the target is painted, never the guard. A test can therefore refill between calls, and
    // GuardsHit still reports damage from all the calls before.
    void Fill(char letter) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Set(x, y, bpp_ == 4 ? Wide(letter) : C(letter));
    }
    // The target as letters, one row per line; '?' for a colour without a letter.
    std::string Text() const {
        std::string s;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                char l = '?';
                // The comparison uses the column of kInks that fits the page's depth, so the same
                // expected text serves 16 and 32 bits. Blended or wrongly converted colours match
                // nothing and stay '?'.
                for (const Ink& i : kInks)
                    if ((bpp_ == 4 ? i.c32 : i.c16) == At(x, y)) l = i.letter;
                s += l;
            }
            // The line end makes each row w_ + 1 characters long; row r of an 8-pixel page starts
            // at character r x 9.
            s += '\n';
        }
        return s;
    }
    // Guard pixels that no longer hold the guard value.
    int GuardsHit() const {
        int n = 0;
        for (int y = -kGuard; y < h_ + kGuard; ++y)
            for (int x = -kGuard; x < w_ + kGuard + pad_; ++x) {
                // Everything outside the target counts, including the pad: with w_ = 8 and pad_ =
                // 12, x runs from -2 to 21, all 24 pixels of the line.
                if (x >= 0 && x < w_ && y >= 0 && y < h_) continue;
                n += At(x, y) != (bpp_ == 4 ? kGuardValue : (kGuardValue & 0xFFFF));
            }
        return n;
    }
    static uint32_t Wide(char letter) {
        for (const Ink& i : kInks)
            if (i.letter == letter) return i.c32;
        return 0;
    }

private:
    // Words as backing store keep the base aligned for 32-bit pixels; all pixel access goes
    // through bytes and memcpy.
    uint8_t* Base() { return reinterpret_cast<uint8_t*>(store_.data()); }
    const uint8_t* Base() const { return reinterpret_cast<const uint8_t*>(store_.data()); }
    // pitch_ counts pixels, not bytes; whoever needs a byte offset multiplies by bpp_.
    int w_, h_, bpp_, pad_, pitch_;
    std::vector<uint32_t> store_;
};

// A picture block: the 4-byte head, then the pixels.
std::vector<uint16_t> Picture16(int16_t w, int16_t h, std::initializer_list<uint16_t> px) {
    // Width and height fill one 16-bit word each, so the pixels start at element 2. An empty pixel
    // list leaves just the head, which the caller may then extend.
    std::vector<uint16_t> b{uint16_t(w), uint16_t(h)};
    b.insert(b.end(), px);
    return b;
}
std::vector<uint8_t> Picture8(int16_t w, int16_t h, std::initializer_list<uint8_t> px) {
    // The head is written byte by byte, low byte first, so that it reads as two 16-bit numbers: 3
    // x 2 becomes 3, 0, 2, 0.
    std::vector<uint8_t> b{uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    b.insert(b.end(), px);
    return b;
}
// A view of the vector's own memory, so the vector must stay alive and must not be resized while
// the pointer is in use.
template <class V> const Picture* Pic(const V& v) { return reinterpret_cast<const Picture*>(v.data()); }

// Holds a running host and one library object for each test. The order matters: the library makes
// its text font when it is constructed, so the host comes up first, and TearDown undoes the steps
// in reverse.
class Primitives : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        // If this fails, SetUp returns with lib_ still null; TearDown runs all the same, and
        // deleting a null pointer does nothing.
        ASSERT_TRUE(host::Init());
        lib_ = new svgahi();
    }
    void TearDown() override {
        delete lib_;
        host::Quit();
        RunFolder::TearDown();
    }
    // Points the library at a page and sets clip and draw mode anew, so nothing a previous case
    // set carries over. The page must live until the last draw on it.
    void Target(Page& p) {
        ScreenDesc d = p.Desc();
        lib_->SetScreen(&d);
        // The clip is left, top, right, bottom with the last two exclusive, so width and height
        // open the whole target. SetClip(2, 0, 3, 6) in the table below leaves column 2 alone.
        lib_->SetClip(0, 0, d.width, d.height);
        lib_->SetDrawMode(0);
    }
    svgahi* lib_ = nullptr;
};

}  // namespace

// Runs every table entry on a fresh page for each layout and compares the whole target, so stray
// pixels fail a case just as missing ones do. The expected text is the same for all layouts.
TEST_F(Primitives, CallsLeaveTheirPixelsOnBothDepths) {
    // R and G differ in the top row and B sits alone in the lower one, so plain, mirrored, flipped
    // and doubly turned copies all look different. The zeros test the transparent colour.
    const auto pic3x2 = Picture16(3, 2, {C('R'), 0, C('G'), 0, C('B'), 0});
    const auto pic2x2 = Picture16(2, 2, {C('R'), C('G'), C('B'), C('W')});
    const auto pic4x1 = Picture16(4, 1, {C('R'), 0, C('B'), C('W')});
    // Palette indices, turned into colours by the table below: the rows read R, index 0, G and B,
    // R, index 0.
    const auto spr3x2 = Picture8(3, 2, {1, 0, 2, 3, 1, 0});
    const auto spr2x1 = Picture8(2, 1, {1, 2});
    uint16_t table[256] = {};
    // Index 0 gets white, a colour found neither in the sprites' other indices nor in the yellow
    // background. An opaque blit must show W there, a transparent one must leave Y.
    table[0] = C('W'); table[1] = C('R'); table[2] = C('G'); table[3] = C('B');
    svgahi& s = *lib_;
    // The background letter fills the page before draw runs, and expect holds six rows of eight
    // letters, each ended by a line feed.
    struct Case { const char* what; char background; std::function<void()> draw; const char* expect; };
    // The functions capture the pictures, the table and the library by reference and are run once
    // per layout, so they must not change what they capture other than the library's drawing
    // state.
    const Case cases[] = {
        {"horizontal line clipped at left and right", '.', [&] { s.Line(-3, 1, 20, 1, C('R')); },
         "........\nRRRRRRRR\n........\n........\n........\n........\n"},
        {"vertical line clipped at top and bottom", '.', [&] { s.Line(2, -5, 2, 10, C('G')); },
         "..G.....\n..G.....\n..G.....\n..G.....\n..G.....\n..G.....\n"},
        {"one-point line", '.', [&] { s.Line(3, 3, 3, 3, C('W')); },
         "........\n........\n........\n...W....\n........\n........\n"},
        {"sloped line: the points nearest the ideal line", '.', [&] { s.Line(0, 0, 7, 5, C('W')); },
         "W.......\n.WW.....\n...W....\n....W...\n.....WW.\n.......W\n"},
        {"sloped line inside a clip rectangle", '.', [&] { s.SetClip(2, 0, 6, 6); s.Line(7, 5, 0, 0, C('W')); },
         "........\n..W.....\n...W....\n....W...\n.....W..\n........\n"},
        {"line OR mode", 'B', [&] { s.SetDrawMode(1); s.Line(0, 0, 3, 0, C('R')); },
         "MMMMBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\n"},
        {"line AND mode", 'B', [&] { s.SetDrawMode(2); s.Line(0, 0, 3, 0, C('R')); },
         "....BBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\n"},
        {"line XOR mode twice", 'B', [&] { s.SetDrawMode(3); s.Line(0, 0, 3, 0, C('R')); s.Line(2, 0, 3, 0, C('R')); },
         "MMBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\nBBBBBBBB\n"},
        {"rectangle outline: the columns reach one row below the bottom", '.', [&] { s.Rectangle(1, 1, 5, 3, C('W')); },
         "........\n.WWWWW..\n.W...W..\n.WWWWW..\n.W...W..\n........\n"},
        {"rectangle over the top left corner", '.', [&] { s.Rectangle(-2, -2, 3, 2, C('W')); },
         "...W....\n...W....\nWWWW....\n...W....\n........\n........\n"},
        {"rectangle given bottom right first", '.', [&] { s.Rectangle(5, 3, 1, 1, C('W')); },
         "........\n.WWWWW..\n.W...W..\n.WWWWW..\n.W...W..\n........\n"},
        {"XOR rectangle draws each corner once", '.', [&] { s.SetDrawMode(3); s.Rectangle(1, 1, 5, 3, C('W')); },
         "........\n.WWWWW..\n.W...W..\n.WWWWW..\n.W...W..\n........\n"},
        {"filled rectangle", '.', [&] { s.FillRect(1, 1, 4, 3, C('B')); },
         "........\n.BBB....\n.BBB....\n........\n........\n........\n"},
        {"filled rectangle given bottom first", '.', [&] { s.FillRect(1, 3, 4, 1, C('B')); },
         "........\n.BBB....\n.BBB....\n........\n........\n........\n"},
        {"filled rectangle given right first", '.', [&] { s.FillRect(4, 1, 1, 3, C('B')); },
         "........\n.BBB....\n.BBB....\n........\n........\n........\n"},
        {"filled rectangle one column wide", '.', [&] { s.FillRect(2, 0, 2, 2, C('B')); },
         "..B.....\n..B.....\n........\n........\n........\n........\n"},
        {"filled rectangle one row high", '.', [&] { s.FillRect(2, 2, 4, 2, C('B')); },
         "........\n........\n..BB....\n........\n........\n........\n"},
        {"filled rectangle past the bottom right", '.', [&] { s.FillRect(5, 4, 20, 20, C('B')); },
         "........\n........\n........\n........\n.....BBB\n.....BBB\n"},
        {"filled rectangle past the top left", '.', [&] { s.FillRect(-9, -9, 2, 1, C('B')); },
         "BB......\n........\n........\n........\n........\n........\n"},
        {"3-D box", '.', [&] { s.Box3D(1, 1, 5, 4, C('W'), C('B'), C('R')); },
         "........\n.WWWWW..\n.WRRRB..\n.WRRRB..\n.WBBBB..\n........\n"},
        {"circle", '.', [&] { s.Circle(3, 2, 2, C('G')); },
         "..GGG...\n.G...G..\n.G...G..\n.G...G..\n..GGG...\n........\n"},
        {"circle of radius 0", '.', [&] { s.Circle(3, 2, 0, C('G')); },
         "........\n........\n...G....\n........\n........\n........\n"},
        {"circle around the top left corner", '.', [&] { s.Circle(0, 0, 2, C('G')); },
         "..G.....\n..G.....\nGG......\n........\n........\n........\n"},
        {"circle around the bottom right corner", '.', [&] { s.Circle(7, 5, 2, C('G')); },
         "........\n........\n........\n......GG\n.....G..\n.....G..\n"},
        {"filled circle", '.', [&] { s.FillCircle(3, 2, 2, C('G')); },
         "..GGG...\n.GGGGG..\n.GGGGG..\n.GGGGG..\n..GGG...\n........\n"},
        {"filled circle past the right edge", '.', [&] { s.FillCircle(7, 2, 2, C('G')); },
         "......GG\n.....GGG\n.....GGG\n.....GGG\n......GG\n........\n"},
        {"pixel checks the target, not the clip rectangle", '.',
         [&] { s.SetClip(2, 2, 4, 4); s.PutPixel(0, 0, C('W')); s.PutPixel(8, 0, C('W')); s.PutPixel(0, -1, C('W')); },
         "W.......\n........\n........\n........\n........\n........\n"},
        {"section: colour 0 transparent pixel by pixel, odd width", 'Y',
         [&] { s.PutSection(Pic(pic3x2), 1, 1, 0, 0, 3, 2); },
         "YYYYYYYY\nYRYGYYYY\nYYBYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"section mirrored", 'Y', [&] { s.PutSectionMirrored(Pic(pic3x2), 1, 1, 0, 0, 3, 2); },
         "YYYYYYYY\nYGYRYYYY\nYYBYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"section flipped", 'Y', [&] { s.PutSectionFlipped(Pic(pic3x2), 1, 1, 0, 0, 3, 2); },
         "YYYYYYYY\nYYBYYYYY\nYRYGYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"section mirrored and flipped", 'Y', [&] { s.PutSectionMirroredFlipped(Pic(pic3x2), 1, 1, 0, 0, 3, 2); },
         "YYYYYYYY\nYYBYYYYY\nYGYRYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"section cut at the top left", 'Y', [&] { s.PutSection(Pic(pic3x2), -1, -1, 0, 0, 3, 2); },
         "BYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"mirrored section cut at the left", 'Y', [&] { s.PutSectionMirrored(Pic(pic3x2), -1, 0, 0, 0, 3, 2); },
         "YRYYYYYY\nBYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"flipped section cut at the bottom", 'Y', [&] { s.PutSectionFlipped(Pic(pic3x2), 0, 5, 0, 0, 3, 2); },
         "YYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYBYYYYYY\n"},
        {"section cut at the bottom right", 'Y', [&] { s.PutSection(Pic(pic3x2), 6, 5, 0, 0, 3, 2); },
         "YYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYRY\n"},
        {"section beyond the picture is cut to it", 'Y', [&] { s.PutSection(Pic(pic3x2), 0, 0, 1, 1, 4, 4); },
         "BYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"section inside a clip rectangle", 'Y', [&] { s.SetClip(2, 0, 3, 6); s.PutSection(Pic(pic3x2), 1, 1, 0, 0, 3, 2); },
         "YYYYYYYY\nYYYYYYYY\nYYBYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"picture rectangle is opaque", 'Y', [&] { s.PutPictureRect(Pic(pic3x2), 1, 1, 0, 0, 3, 2); },
         "YYYYYYYY\nYR.GYYYY\nY.B.YYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"picture rectangle: a part of it", 'Y', [&] { s.PutPictureRect(Pic(pic3x2), 0, 0, 1, 0, 2, 2); },
         ".GYYYYYY\nB.YYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"picture scaled up", 'Y', [&] { s.PutImageScaled(Pic(pic2x2), 0, 0, 4, 4); },
         "RRGGYYYY\nRRGGYYYY\nBBWWYYYY\nBBWWYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"picture scaled up past the bottom", 'Y', [&] { s.PutImageScaled(Pic(pic2x2), 5, 4, 4, 4); },
         "YYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYRRG\nYYYYYRRG\n"},
        {"picture scaled down, colour 0 transparent", 'Y', [&] { s.PutImageScaled(Pic(pic4x1), 0, 0, 2, 2); s.PutImageScaled(Pic(pic4x1), 0, 3, 3, 1); },
         "RBYYYYYY\nRBYYYYYY\nYYYYYYYY\nRYBYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"picture unscaled without a size", 'Y', [&] { s.PutImageScaled(Pic(pic4x1), 2, 0, 0, 0); s.PutImageScaled(Pic(pic3x2), 0, 2, 0, 0); },
         "YYRYBWYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite skips index 0", 'Y', [&] { s.PutSprite8(1, 1, Pic(spr3x2), table); },
         "YYYYYYYY\nYRYGYYYY\nYBRYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite opaque", 'Y', [&] { s.PutSprite8Opaque(1, 1, Pic(spr3x2), table); },
         "YYYYYYYY\nYRWGYYYY\nYBRWYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite mirrored", 'Y', [&] { s.PutSprite8Mirrored(1, 1, Pic(spr3x2), table); },
         "YYYYYYYY\nYGYRYYYY\nYYRBYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite flipped", 'Y', [&] { s.PutSprite8Flipped(1, 1, Pic(spr3x2), table); },
         "YYYYYYYY\nYBRYYYYY\nYRYGYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite mirrored and flipped", 'Y', [&] { s.PutSprite8MirroredFlipped(1, 1, Pic(spr3x2), table); },
         "YYYYYYYY\nYYRBYYYY\nYGYRYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite cut at the top right", 'Y', [&] { s.PutSprite8Mirrored(6, -1, Pic(spr3x2), table); },
         "YYYYYYYR\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n"},
        {"8-bit sprite scaled", 'Y', [&] { s.PutSprite8Scaled(0, 4, Pic(spr2x1), table, 4, 2); s.PutSprite8Scaled(5, 0, Pic(spr3x2), table, 0, 0); },
         "YYYYYRYG\nYYYYYBRY\nYYYYYYYY\nYYYYYYYY\nRRGGYYYY\nRRGGYYYY\n"},
        {"bitmap text over the top left corner, background unpainted", '.',
         [&] { s.PrintfXY(-2, -3, C('W'), 0xFFFF, "A"); },
         "WWW.....\n..W.....\n..W.....\n..W.....\n........\n........\n"},
        {"bitmap text clipped at the right and bottom, background painted", 'Y',
         [&] { s.SetClip(1, 1, 7, 5); s.PrintfXY(4, 2, C('W'), C('B'), "A"); },
         "YYYYYYYY\nYYYYYYYY\nYYYYBWWY\nYYYYWBBY\nYYYYWBBY\nYYYYYYYY\n"},
        {"one character with a line feed", '.',
         [&] {
             // The step of 6 shows below as the distance between the two '^' characters.
             s.SetTextStep(6, 0);
             // Starting six rows above the page leaves just the foot of the 'I' visible, in row 0.
             s.PutCharXY(0, -6, 'I', C('W'), 0xFFFF);
             // The line feed takes the next character back to the left edge of the 'I' and to a
             // lower line; its two colours draw nothing.
             s.PutChar(10, 0, 0);
             s.PutChar('^', C('R'), 0xFFFF);
             // One step further right its left foot lands in column 1 + 6 = 7, while the tip
             // (column 8) and the right foot (column 9) fall beyond the page.
             s.PutChar('^', C('R'), 0xFFFF);
         },
         ".WWW....\n........\n........\n........\n..R.....\n.R.R...R\n"},
    };
    // The third page is a 16-bit one whose lines hold 24 pixels, three times its width: its
    // line length alone would make it look like a 32-bit page.
    const struct { int bpp, pad; } depths[] = {{2, 0}, {4, 0}, {2, 12}};
    // Line lengths in bytes are 12 x 2 = 24, 12 x 4 = 48 and 24 x 2 = 48, so the last two layouts
    // differ in pixel size but not in line length.
    for (const auto& d : depths) {
        for (const Case& c : cases) {
            Page page(8, 6, d.bpp, d.pad);
            page.Fill(c.background);
            Target(page);
            // Chosen anew for each case, so that text cases don't depend on the order of the
            // table.
            s.SetTextFont(BuiltInFont);
            c.draw();
            s.SetDrawMode(0);
            EXPECT_EQ(page.Text(), c.expect) << c.what << " at " << 8 * d.bpp << " bits, pad " << d.pad;
            EXPECT_EQ(page.GuardsHit(), 0) << c.what << " at " << 8 * d.bpp << " bits, pad " << d.pad;
        }
    }
}

// 35 rows are two whole bands and three rows over. The bands must be filled over the full width,
// and the three remaining rows must keep the background.
TEST_F(Primitives, BandsFillWholeBandsOfSixteenLines) {
    for (int bpp : {2, 4}) {
        Page page(8, 35, bpp);   // narrower pages with this border would pass for 32-bit ones
        page.Fill('Y');
        Target(page);
        lib_->ClearBands(0x0002);
        for (int y = 0; y < 35; ++y) {
            // The value passed fills the first band and the next band gets one less: 2, then 1.
            const uint32_t want16 = y < 16 ? 2 : y < 32 ? 1 : C('Y');
            // The same values as wide pixels: they lie in the blue channel, so 2 << 3 = 0x10 and 1
            // << 3 = 0x08.
            const uint32_t want32 = y < 16 ? 0x10u : y < 32 ? 0x08u : Page::Wide('Y');
            for (int x = 0; x < 8; ++x) EXPECT_EQ(page.At(x, y), bpp == 4 ? want32 : want16) << "row " << y;
        }
        EXPECT_EQ(page.GuardsHit(), 0);
    }
}

// A picture smaller than the target is centred whatever offset is passed; a larger one is read
// from that offset on.
TEST_F(Primitives, BackgroundCentredOrWindowed) {
    const auto small = Picture16(2, 1, {C('R'), 0});
    const auto large = Picture16(9, 7, {});
    std::vector<uint16_t> big = large;
    big.resize(2 + 9 * 7);
    // Every pixel tells its place: picture pixel (x, y) holds y x 9 + x + 1, from 1 to 63. The
    // first two elements are the head and are skipped.
    for (int i = 0; i < 9 * 7; ++i) big[2 + size_t(i)] = uint16_t(i + 1);
    for (int bpp : {2, 4}) {
        Page page(8, 6, bpp);
        page.Fill('Y');
        Target(page);
        // A one-pixel clip, set after Target because Target would open it again. Any blit that
        // obeyed it would fail the comparisons below.
        lib_->SetClip(0, 0, 1, 1);   // the whole-target kernels pay no heed to it
        lib_->PutBackground(Pic(small), 5, 5);
        // The 2 x 1 picture lands at ((8 - 2) / 2, (6 - 1) / 2) = (3, 2), and its black pixel is
        // painted, not skipped.
        EXPECT_EQ(page.Text(), "YYYYYYYY\nYYYYYYYY\nYYYR.YYY\nYYYYYYYY\nYYYYYYYY\nYYYYYYYY\n");
        // From (1, 1) within the 9 x 7 picture only 8 x 6 remain: the target is filled.
        lib_->PutBackground(Pic(big), 1, 1);
        // The numbers can be compared directly only at 16 bits, because a 32-bit page holds them
        // widened.
        if (bpp == 2) {
            EXPECT_EQ(page.At(0, 0), uint32_t(1 * 9 + 1 + 1));
            // Target (7, 5) shows picture pixel (8, 6), the last one: 6 x 9 + 8 + 1 = 63.
            EXPECT_EQ(page.At(7, 5), uint32_t(6 * 9 + 8 + 1));
        }
        // From (4, 3) the picture ends early; the rest of the target stays.
        page.Fill('Y');
        // From (4, 3) on, 5 x 4 pixels are left, so target (4, 3) is the last one written, again
        // with the value 63.
        lib_->PutBackground(Pic(big), 4, 3);
        if (bpp == 2) EXPECT_EQ(page.At(4, 3), uint32_t(6 * 9 + 8 + 1));
        // Character 45 is the start of row 5, which lies below the four rows copied.
        EXPECT_EQ(page.Text().substr(5 * 9), "YYYYYYYY\n");
        EXPECT_EQ(page.GuardsHit(), 0);
    }
    // CopyScreen copies the target's width x height pixels.
    std::vector<uint32_t> from(8 * 6), to(8 * 6 + 1, 7u);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i);
    Page page(8, 6, 4);
    // Only the size of this page matters here: it sets how many pixels CopyScreen moves. The copy
    // runs between the two vectors, destination first.
    Target(page);
    lib_->CopyScreen(to.data(), from.data());
    EXPECT_EQ(to[47], 47u);
    // The element after the 48 copied ones must keep its 7, which shows that the copy stops in
    // time.
    EXPECT_EQ(to[48], 7u);
}

// Fades a two-pixel picture in and out with frame dumping on, then reads the dumped frames back
// and checks both pixels at each of the 64 steps.
TEST_F(Primitives, FadesShowEveryLevel) {
    const std::string dumps = (fs::current_path() / "frames").string();
    fs::create_directories(dumps);
    // SetUp brought the host up without the dump variable, so it is stopped here and started again
    // once the variable is set.
    host::Quit();
    ::setenv("LUMENFALL_DUMP_FRAMES", dumps.c_str(), 1);
    ASSERT_TRUE(host::Init());
    NormalWin win;
    ASSERT_NE(win.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    ScreenDesc d;
    win.GetScreen(&d);
    // Two RGB555 pixels, drawn centred: white and grey at channel level 16.
    const auto pic = Picture16(2, 1, {0x7FFF, 0x4210});
    // Dump files are looked up by the running count of presented frames, so this count is the
    // number of the first fade frame.
    const uint64_t before = host::PresentCount();
    win.FadeIn(Pic(pic), 0, 0);
    win.FadeOut(Pic(pic), 0, 0);
    // Each fade presents 32 frames, one per level. The loop below relies on this total to find its
    // files.
    ASSERT_EQ(host::PresentCount(), before + 64);
    ::unsetenv("LUMENFALL_DUMP_FRAMES");
    auto pixel = [&](uint64_t frame, int x, int y) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05llu.ppm", (unsigned long long)frame);
        std::ifstream f(dumps + name, std::ios::binary);
        std::string head;
        // The PPM head is three lines of text; its length varies with the numbers in it, so the
        // line feeds are counted to find where the pixels start.
        for (int lines = 0; lines < 3;) { char ch = char(f.get()); head += ch; lines += ch == '\n'; }
        // Three bytes per pixel and no padding between rows of 320.
        f.seekg(std::streamoff(head.size()) + std::streamoff((y * 320 + x) * 3));
        unsigned char rgb[3] = {};
        f.read(reinterpret_cast<char*>(rgb), 3);
        return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    };
    for (int step = 0; step < 64; ++step) {
        // Goes 0 to 31 and back to 0. Full level appears twice, at step 31 as the last frame of
        // the fade in and at step 32 as the first of the fade out.
        const int level = step < 32 ? step : 63 - step;
        const uint32_t white = uint32_t(level << 3) * 0x010101u;
        // The grey follows the level up to its own value and then stays: at level 10 both pixels
        // are 0x505050, at level 31 white is 0xF8F8F8 and grey 16 << 3 = 0x808080.
        const uint32_t grey = uint32_t(std::min(level, 16) << 3) * 0x010101u;
        // Centred in 320 x 240, the 2 x 1 picture lies at (159, 119) and (160, 119).
        EXPECT_EQ(pixel(before + uint64_t(step), 159, 119), white) << "step " << step;
        EXPECT_EQ(pixel(before + uint64_t(step), 160, 119), grey) << "step " << step;
    }
}

// Letter shapes depend on the face the host supplies, so the checks use the measured text size,
// colour counts and bounds, not a fixed picture.
TEST_F(Primitives, GdiTextThroughTheHostsTextDrawing) {
    const int font = host::CreateFont("Arial", -12, 400, false);
    ASSERT_NE(font, 0);
    int tw = 0, th = 0;
    host::MeasureText(font, "Hi", &tw, &th);
    // A cell too small would make the pixel counts below meaningless, so the test stops here.
    ASSERT_GT(tw, 2);
    ASSERT_GT(th, 4);
    const int W = 40, H = 24, X = 3, Y = 2;
    for (int bpp : {2, 4}) {
        // Opaque background in blue (0x00BBGGRR 0xFF0000, even): exactly the text cell, then
        // text in red inside it.
        Page page(W, H, bpp);
        page.Fill('Y');
        // The text calls get the page through this descriptor, so Target isn't needed. It points
        // into the page and stays usable after each refill.
        ScreenDesc d = page.Desc();
        lib_->TextOutGDI(&d, X, Y, 0x0000FF, 0xFF0000, "Hi", font);
        int red = 0, blue = 0, other = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t v = page.At(x, y);
                // Right and bottom are exclusive. The whole cell has to be painted, and not a
                // pixel around it.
                const bool inCell = x >= X && x < X + tw && y >= Y && y < Y + th;
                const uint32_t yellow = bpp == 4 ? Page::Wide('Y') : C('Y');
                if (!inCell) { EXPECT_EQ(v, yellow) << x << "," << y; continue; }
                // Text keeps the full 0xFF of a channel on a 32-bit page, unlike the 0xF8 of
                // widened 16-bit colours, so the constants of kInks can't be used here.
                if (v == (bpp == 4 ? 0xFF0000u : 0xF800u)) ++red;
                else if (v == (bpp == 4 ? 0x0000FFu : 0x001Fu)) ++blue;
                else ++other;   // edge pixels blended between the two
            }
        EXPECT_GT(red, 4);
        // Thin strokes cover less than the cell around them; the opposite would point to swapped
        // text and background colours.
        EXPECT_GT(blue, red);
        EXPECT_EQ(page.GuardsHit(), 0);

        // An odd background leaves it; right-aligned into a rectangle, clipped to it.
        page.Fill('Y');
        // Left, top, right, bottom: 20 x 8 pixels, with right and bottom exclusive.
        const GdiRect r{10, 4, 30, 12};
        lib_->DrawTextGDI(&d, &r, 0x000000, 0x000001, "Hi", svgahi::DT_RIGHT, font);
        int inked = 0, rightmost = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // With the background left alone, any pixel that is no longer yellow is ink,
                // blended edges included.
                if (page.At(x, y) == (bpp == 4 ? Page::Wide('Y') : C('Y'))) continue;
                EXPECT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom) << x << "," << y;
                ++inked;
                rightmost = std::max(rightmost, x);
            }
        EXPECT_GT(inked, 4);
        // The last inked column must be 26 to 29; the slack allows for the empty space a glyph may
        // keep at its right.
        EXPECT_GE(rightmost, r.right - 4);
        EXPECT_EQ(page.GuardsHit(), 0);

        // Two lines: the second one cell lower.
        page.Fill('Y');
        const GdiRect all{0, 0, W, H};
        // The first line is empty, so all ink comes from the 'H' on the second.
        lib_->DrawTextGDI(&d, &all, 0x000000, 0x000001, "\nH", 0, font);
        // H means no ink found, and the last check of this block fails if it stays so.
        int top = H;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (page.At(x, y) != (bpp == 4 ? Page::Wide('Y') : C('Y'))) top = std::min(top, y);
        // Two rows of tolerance, since the ink needn't start exactly at the cell's top edge.
        EXPECT_GE(top, th - 2);
        EXPECT_LT(top, H);
    }
    host::DeleteFont(font);
}

// The library object makes its bold "System Small" when it is built, and text without a
// font of its own is drawn with exactly that face; the object's end releases it.
TEST_F(Primitives, DefaultGdiFontIsMadeWithTheLibraryObject) {
    ASSERT_NE(svgahi_kernel::g_gdiFont, 0);
    // The same face, height, weight and slant as the library's own font, so both must give the
    // same pixels.
    const int own = host::CreateFont("System Small", -14, 700, false);
    ASSERT_NE(own, 0);
    Page a(60, 24, 4), b(60, 24, 4);
    a.Fill('.');
    b.Fill('.');
    ScreenDesc da = a.Desc(), db = b.Desc();
    // Font 0 asks for the library's default; the call below names the equal font explicitly. The
    // odd background colour leaves the page unpainted behind the letters.
    lib_->TextOutGDI(&da, 2, 2, 0xFFFFFF, 0x000001, "Wg", 0);
    lib_->TextOutGDI(&db, 2, 2, 0xFFFFFF, 0x000001, "Wg", own);
    int differ = 0, inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x) {
            differ += a.At(x, y) != b.At(x, y);
            inked += a.At(x, y) != Page::Wide('.');
        }
    EXPECT_EQ(differ, 0);
    // Two empty pages would also be equal, so some ink has to be there.
    EXPECT_GT(inked, 10);
    host::DeleteFont(own);
    // The object is ended inside the test, so that the release of its font can be seen while the
    // host still runs.
    delete lib_;
    lib_ = nullptr;
    EXPECT_EQ(svgahi_kernel::g_gdiFont, 0);
    // Gives the fixture a live object again, which TearDown then deletes as usual.
    lib_ = new svgahi();
}

// With a null descriptor the text must land in the window object's own page, the one GetScreen
// describes.
TEST_F(Primitives, GdiTextWithoutAContextTakesTheDrawingPage) {
    NormalWin win;
    ASSERT_NE(win.InitGameWindow("t", "t", 320, 240, 32, 2), 0);
    ScreenDesc d;
    win.GetScreen(&d);
    // The window was opened with 32 bits, and the count below takes its lines as 320 pixels with
    // no gap between them.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(d.address);
    win.TextOutGDI(nullptr, 10, 10, 0xFFFFFF, 0x000001, "Lumenfall", 0);
    int lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) lit += px[y * 320 + x] != 0;
    // The odd background colour paints nothing, so on a black page the lit pixels are those of the
    // letters.
    EXPECT_GT(lit, 20);
}

// The fill value is written as it is, with no conversion from 16-bit colour, so the caller has to
// pass it in the page's own format.
TEST_F(Primitives, ColourFillBlitTakesThePagesOwnPixelValue) {
    for (int bpp : {2, 4}) {
        const uint32_t value = bpp == 4 ? Page::Wide('G') : C('G');
        Page page(8, 6, bpp);
        page.Fill('.');
        ScreenDesc d = page.Desc();
        // Right and bottom are exclusive: of columns 5 to 11 and rows -2 to 1, columns 5 to 7 and
        // rows 0 to 1 remain.
        const GdiRect r{5, -2, 12, 2};   // cut at the top and the right
        lib_->FillRectBlt(&d, &r, value);
        EXPECT_EQ(page.Text(), ".....GGG\n.....GGG\n........\n........\n........\n........\n") << bpp;
        // A null rectangle stands for the whole target, and the guard must still be whole
        // afterwards.
        lib_->FillRectBlt(&d, nullptr, value);
        EXPECT_EQ(page.Text(), "GGGGGGGG\nGGGGGGGG\nGGGGGGGG\nGGGGGGGG\nGGGGGGGG\nGGGGGGGG\n") << bpp;
        EXPECT_EQ(page.GuardsHit(), 0);
    }
}
