/*
 * Checks the launcher's bitmap reader against files built in memory and against the pictures of
 * the run folder. MakeBmp lays out a complete file through BmpBuilder, and DecodeBitmap turns it
 * into a width, a height and a list of pixels, top row first. One test compares those pixels for
 * the supported depths, and another damages a good file in one place at a time and expects a
 * refusal. The last goes through ReadBitmapFile, which finds files by Windows-style names and
 * returns a picture the caller must delete, or null.
 */
#include <cstring>

#include "LauncherFixture.h"

namespace {

// A bitmap file assembled field by field for the test.
struct BmpBuilder {
    std::vector<uint8_t> b;
    // Low byte first, as the format stores its numbers; U32 builds on this with the low half
    // first, so 0x12345678 is stored as 78 56 34 12.
    void U16(uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
};

// Writes a 14-byte file header, a 40-byte info header, then masks, palette and pixels. Pixel data
// goes in untouched, so the caller pads each row to a multiple of four bytes and picks the row
// order.
std::vector<uint8_t> MakeBmp(int width, int height, int bpp, uint32_t compression, const std::vector<uint32_t>& palette,
                             const std::vector<uint8_t>& pixelData, const std::vector<uint32_t>& masks = {}) {
    BmpBuilder w;
    // Where the pixels begin: 54 for a plain 24-bit file, or 54 + 3 * 4 = 66 with a palette of
    // three colours.
    uint32_t off = 14 + 40 + uint32_t(masks.size() * 4) + uint32_t(palette.size() * 4);
    w.b.push_back('B');
    w.b.push_back('M');
    w.U32(off + uint32_t(pixelData.size()));
    w.U32(0);
    w.U32(off);
    w.U32(40);
    w.U32(uint32_t(width));
    // A negative height marks rows stored from the top down. The cast keeps its two's complement,
    // so -2 is written as 0xFFFFFFFE.
    w.U32(uint32_t(height));
    w.U16(1);
    w.U16(uint32_t(bpp));
    w.U32(compression);
    w.U32(uint32_t(pixelData.size()));
    w.U32(0);
    w.U32(0);
    // The palette count lands at byte 46 of the file, which the damage test below patches.
    w.U32(uint32_t(palette.size()));
    w.U32(0);
    for (uint32_t m : masks) w.U32(m);
    for (uint32_t p : palette) w.U32(p);
    w.b.insert(w.b.end(), pixelData.begin(), pixelData.end());
    return w.b;
}

}  // namespace

TEST(LauncherBitmapDecode, ReadsEachPixelFormat) {
    // Expected pixels are 0x00RRGGBB, while the file stores blue first: bytes 11 22 33 FF give
    // 0x332211 and the fourth byte is dropped. In the 555 case the word 0x7C00 has all five red
    // bits set and must widen to a full 0xFF. In the 1-bit case 0xA0 is 1010 0000, so pixels 0 and
    // 2 are white, and the ninth pixel comes from the top bit of the next byte.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int w, h;
        std::vector<uint32_t> expect;   // top row first
    } cases[] = {
        // 2 x 2, 24 bits, bottom-up: rows padded to 8 bytes; the bottom row comes first.
        {"24-bit bottom-up", MakeBmp(2, 2, 24, 0, {}, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,
                                                          0xFF, 0x00, 0x00, 0x10, 0x20, 0x30, 0, 0}),
         2, 2, {0x0000FF, 0x302010, 0xFF0000, 0x00FF00}},
        {"24-bit top-down", MakeBmp(1, -2, 24, 0, {}, {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}), 1, 2,
         {0x030201, 0x060504}},
        {"32-bit", MakeBmp(2, 1, 32, 0, {}, {0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0x00}), 2, 1,
         {0x332211, 0x665544}},
        {"32-bit bit fields", MakeBmp(1, 1, 32, 3, {}, {0x56, 0x34, 0x12, 0x00}, {0x000000FF, 0x0000FF00, 0x00FF0000}),
         1, 1, {0x563412}},
        {"16-bit 555", MakeBmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), 2, 1, {0xFF0000, 0x0000FF}},
        {"16-bit 565 fields", MakeBmp(1, 1, 16, 3, {}, {0xE0, 0x07, 0, 0}, {0xF800, 0x07E0, 0x001F}), 1, 1, {0x00FF00}},
        {"8-bit palette", MakeBmp(3, 1, 8, 0, {0x000000, 0xABCDEF, 0x123456}, {2, 1, 0, 0}), 3, 1,
         {0x123456, 0xABCDEF, 0x000000}},
        {"8-bit index beyond the palette is black", MakeBmp(1, 1, 8, 0, {0xFFFFFF}, {7, 0, 0, 0}), 1, 1, {0x000000}},
        {"4-bit", MakeBmp(3, 1, 4, 0, std::vector<uint32_t>(16, 0x0), {0x01, 0x20, 0, 0}), 3, 1, {0, 0, 0}},
        {"1-bit", MakeBmp(9, 1, 1, 0, {0x000000, 0xFFFFFF}, {0xA0, 0x80, 0, 0}), 9, 1,
         {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF}},
    };
    // The 4-bit case with a telling palette.
    {
        std::vector<uint32_t> pal(16, 0);
        pal[0] = 0x111111;
        pal[1] = 0x222222;
        pal[2] = 0x333333;
        // Index 8 is the "4-bit" entry, so a case inserted before it would shift this patch onto
        // another one. Bytes 01 20 hold the indices 0, 1, 2, high half first, followed by an
        // unused half.
        cases[8].file = MakeBmp(3, 1, 4, 0, pal, {0x01, 0x20, 0, 0});
        cases[8].expect = {0x111111, 0x222222, 0x333333};
    }
    for (const Case& c : cases) {
        LauncherBitmap bmp;
        ASSERT_TRUE(DecodeBitmap(c.file.data(), c.file.size(), &bmp)) << c.what;
        EXPECT_EQ(bmp.width, c.w) << c.what;
        EXPECT_EQ(bmp.height, c.h) << c.what;
        EXPECT_EQ(bmp.pixels, c.expect) << c.what;
    }
}

TEST(LauncherBitmapDecode, RefusesDamagedFiles) {
    // A row of 4 pixels takes 12 bytes and needs no padding, so four rows make 48 bytes and the
    // file 102.
    const std::vector<uint8_t> good = MakeBmp(4, 4, 24, 0, {}, std::vector<uint8_t>(48, 0x7F));
    LauncherBitmap probe;
    // The undamaged file must decode, otherwise the refusals below would prove nothing about the
    // single change in each.
    ASSERT_TRUE(DecodeBitmap(good.data(), good.size(), &probe));
    // Patches a copy of the good file, which itself stays intact. The patched bytes must lie
    // inside the file, as nothing checks the range. Offsets used: 10 pixel offset, 14 header size,
    // 18 width, 22 height, 26 planes, 28 depth, 30 compression.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
        return f;
    };
    // The width bytes 01 10 00 00 are 4097, one above a largest side of 4096. The height bytes 00
    // 00 00 80 are -2147483648, which has no positive counterpart in an int, so a reader must not
    // simply negate it.
    struct Case { const char* what; std::vector<uint8_t> file; } cases[] = {
        {"empty", {}},
        {"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"wrong magic", with(0, {'M', 'B'})},
        {"pixel offset past the end", with(10, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"pixel offset inside the header", with(10, {10, 0, 0, 0})},
        {"header size past the end", with(14, {0xFF, 0xFF, 0, 0})},
        {"header too small", with(14, {12, 0, 0, 0})},
        {"width zero", with(18, {0, 0, 0, 0})},
        {"width negative", with(18, {0xFC, 0xFF, 0xFF, 0xFF})},
        {"width huge", with(18, {0x00, 0x00, 0x01, 0x00})},
        {"width one above the largest side", with(18, {0x01, 0x10, 0x00, 0x00})},
        {"height most negative", with(22, {0x00, 0x00, 0x00, 0x80})},
        {"height huge", with(22, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"two planes", with(26, {2, 0})},
        {"unknown depth", with(28, {7, 0})},
        {"run-length compressed", with(30, {1, 0, 0, 0})},
        {"palette past the end", MakeBmp(1, 1, 8, 0, {}, {0, 0, 0, 0})},
    };
    // The last case claims 200 palette entries that are not there.
    cases[std::size(cases) - 1].file[46] = 200;
    for (const Case& c : cases) {
        LauncherBitmap bmp;
        EXPECT_FALSE(DecodeBitmap(c.file.data(), c.file.size(), &bmp)) << c.what;
    }
}

using LauncherPictures = LauncherFolder;

TEST_F(LauncherPictures, RunFolderPicturesFitTheWindowLayout) {
    CopyRunMedia();
    LauncherBitmap* back = ReadBitmapFile("IMAGES\\BACK.BMP");
    LauncherBitmap* off = ReadBitmapFile("images\\b1.bmp");   // found whatever the case
    LauncherBitmap* on = ReadBitmapFile("IMAGES\\B2.BMP");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    // The buttons' column sits at x 50 of a 640-pixel window and reaches y 473.
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    EXPECT_EQ(off->width, 32);
    EXPECT_EQ(off->height, 32);
    EXPECT_EQ(on->width, 32);
    EXPECT_EQ(on->height, 32);
    EXPECT_NE(off->pixels, on->pixels);
    // The lit lamp is brighter in the middle than the dark one.
    auto luma = [](uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); };
    // Index 16 * 32 + 16 is the pixel in column 16 of row 16, the middle of the lamp. The sum of
    // three channels reaches at most 765, so a lead of 200 is plainly visible.
    EXPECT_GT(luma(on->pixels[16 * 32 + 16]), luma(off->pixels[16 * 32 + 16]) + 200);
    delete back;
    delete off;
    delete on;
    EXPECT_EQ(ReadBitmapFile("IMAGES\\NONE.BMP"), nullptr);
    // The magic is right but the rest is no header: a file that exists and cannot be decoded gives
    // null, just like a missing one.
    Write("IMAGES/BAD.BMP", "BM not really");
    EXPECT_EQ(ReadBitmapFile("IMAGES\\BAD.BMP"), nullptr);
}
