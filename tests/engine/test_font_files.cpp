// TFF fonts through the file layer's writer and reader, and fonts whose header promises
// more than they hold.
#include <cstring>

#include "picture_fixture.h"

using namespace picfix;

namespace {

// The fields add up to a 20-byte header: magic and a zero byte, the 32-bit length at offset 4,
// then six 16-bit values. Each int is cut to 16 bits, so a count of -2 is stored as 0xFFFE.
Bytes FontHead(uint32_t length, int count, int first, int last, int width, int height, int colour = 0) {
    Bytes b;
    b.Text("TFF", 3).U8(0).U32(length).U16(uint16_t(count)).U16(uint16_t(first)).U16(uint16_t(last));
    return b.U16(uint16_t(width)).U16(uint16_t(height)).U16(uint16_t(colour));
}

using FontFiles = Folder;

}  // namespace

TEST_F(FontFiles, WriterRecomputesTheLengthAndTheReaderReadsItBack) {
    // Two 16 x 3 glyphs; the header's length is wrong on purpose.
    Bytes font = FontHead(999, 2, 65, 66, 16, 3);
    // At one bit per pixel a 16 x 3 glyph takes 2 * 3 = 6 bytes, so two take 12. The bytes run
    // from 0x00 to 0xBB without repeating, so a shifted or swapped byte shows in the comparison.
    for (int i = 0; i < 12; ++i) font.U8(uint8_t(0x11 * i));
    ASSERT_EQ(memory_->WriteFont("pair.fnt", font.b.data()), 1);
    std::vector<uint8_t> file = ReadFile(dir_ / "pair.TFF");
    ASSERT_EQ(file.size(), 20u + 12u);
    // The low byte of the length: 12 is the recomputed size, where the 999 passed in would have
    // left 0xE7.
    EXPECT_EQ(file[4], 12);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 20, file.end()), std::vector<uint8_t>(font.b.begin() + 20, font.b.end()));
    // Exactly 20 + 12 bytes, so this also shows that a block with no room to spare is accepted.
    std::vector<uint8_t> block(32, 0xEE);
    ASSERT_EQ(memory_->ReadFont("pair", block.data(), uint32_t(block.size())), 1);
    EXPECT_EQ(block, file);
}

TEST_F(FontFiles, DamagedFontsFailWithTheirCode) {
    struct Case { const char* what; Bytes file; uint32_t capacity; int16_t error; };
    // An 8 x 8 glyph takes 8 bytes, so two glyphs with length 16 make a consistent file of 36
    // bytes, and the rows depart from that. Code 9 stands for a file that ends early, 15 for a
    // header that is refused, 5 for a capacity below what the file needs, such as 30 against 36.
    const Case cases[] = {
        {"short header", Bytes().Text("TFF", 3).U8(0).U32(8), 64, 9},
        {"glyph data cut short", FontHead(16, 2, 0, 1, 8, 8).Fill(10, 1), 64, 9},
        {"glyphs beyond the data", FontHead(8, 2, 0, 1, 8, 8).Fill(8, 1), 64, 15},
        {"codes beyond the glyphs", FontHead(16, 2, 0, 40, 8, 8).Fill(16, 1), 64, 15},
        {"last code before the first", FontHead(16, 2, 9, 3, 8, 8).Fill(16, 1), 64, 15},
        {"negative glyph count", FontHead(16, -2, 0, 1, 8, 8).Fill(16, 1), 64, 15},
        {"width not a multiple of 8", FontHead(16, 2, 0, 1, 6, 8).Fill(16, 1), 64, 15},
        {"a colour font", FontHead(16, 2, 0, 1, 8, 8, 1).Fill(16, 1), 64, 15},
        {"wrong magic", FontHead(16, 2, 0, 1, 8, 8).Fill(16, 1), 64, 15},
        {"more than the block holds", FontHead(16, 2, 0, 1, 8, 8).Fill(16, 1), 30, 5},
        {"a block smaller than the header", FontHead(16, 2, 0, 1, 8, 8).Fill(16, 1), 12, 5},
    };
    for (const Case& c : cases) {
        Bytes file = c.file;
        // FontHead writes the right magic every time, so this row is damaged here, on the copy.
        if (std::strcmp(c.what, "wrong magic") == 0) file.b[0] = 'X';
        WriteFile(dir_ / "f.TFF", file.b);
        // Eight bytes past the stated capacity keep the 0xEE pattern; the loop below finds any
        // write beyond the limit the reader was given.
        std::vector<uint8_t> block(c.capacity + 8, 0xEE);
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadFont("f", block.data(), c.capacity), 0) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        for (size_t i = c.capacity; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE) << c.what;
        EXPECT_EQ(memory_->GetOpenCount(), 0) << c.what;
        // The engine's loader refuses the same fonts; it reads colour fonts, and this one
        // is cut before its animation part.
        if (c.error == 15) {
            TffFont* font = nullptr;
            // ReadFont has just left 15 here, which would otherwise pass for the loader's own
            // code.
            ErrorCode = 0;
            memory_->tff_adr("f.TFF", &font);
            EXPECT_EQ(font, nullptr) << c.what;
            EXPECT_EQ(ErrorCode, std::strcmp(c.what, "a colour font") == 0 ? 9 : 15) << c.what;
        }
    }
    ErrorCode = 0;
    EXPECT_EQ(memory_->ReadFont("absent", std::vector<uint8_t>(64).data(), 64), 0);
    EXPECT_EQ(ErrorCode, 8);
}

// The library's own convention: 255 glyphs for the codes 0 to 255, the last one past the glyphs.
TEST_F(FontFiles, TheLastCodeMayNameOnePastTheGlyphs) {
    // 255 glyphs of 8 bytes give 2040, and codes 0 to 255 are 256, one more than the glyphs. The
    // table above has the refused counterpart, last code 40 with two glyphs.
    WriteFile(dir_ / "f.TFF", FontHead(2040, 255, 0, 255, 8, 8).Fill(2040, 1).b);
    std::vector<uint8_t> block(2060);
    EXPECT_EQ(memory_->ReadFont("f", block.data(), 2060), 1);
}
