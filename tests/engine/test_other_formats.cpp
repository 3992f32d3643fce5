// The library's other file formats: round trips through our own writers, header bytes
// pinned by hand, hand-written files for the decoders, and damaged files of every format.
#include <algorithm>
#include <cstring>
#include <string>

#include "picture_fixture.h"

using namespace picfix;

namespace {

using Formats = Folder;

// A picture block with guard bytes after the pixels.
struct Pic {
    // Words rather than bytes, so that the block is aligned for the Picture laid over it. It holds
    // one word for width and height, then the pixels, then the guard.
    std::vector<uint32_t> store;
    uint32_t capacity;
    // Here bpp is bytes per pixel, not bits: a 4 x 2 picture with bpp 2 gets 16 pixel bytes. The
    // sizes are set after the block is filled, so they replace the 0xEE pattern in the first word.
    Pic(int w, int h, int bpp) : Pic(uint32_t(w * h * bpp)) {
        get()->width = int16_t(w);
        get()->height = int16_t(h);
    }
    // cap / 4 rounds down and the remainder comes out of the guard: for 15 bytes the block has 3
    // pixel words and 8 more, which leaves 44 - 15 = 29 guard bytes. Width and height stay at the
    // fill pattern, so a reader has to store them before a test can find the right ones.
    explicit Pic(uint32_t cap) : store(1 + cap / 4 + 8, 0xEEEEEEEEu), capacity(cap) {}
    Picture* get() { return reinterpret_cast<Picture*>(store.data()); }
    uint8_t* bytes() { return PictureBytes(get()); }
    std::vector<uint8_t> Pixels(size_t n) { return std::vector<uint8_t>(bytes(), bytes() + n); }
    // Starts at the exact capacity, not at the next whole word, so a single byte written too far
    // is seen. A stray byte that happens to be 0xEE would pass.
    bool GuardIntact() {
        const uint8_t* end = reinterpret_cast<const uint8_t*>(store.data() + store.size());
        for (const uint8_t* p = bytes() + capacity; p < end; ++p)
            if (*p != 0xEE) return false;
        return true;
    }
};

// Pixels with runs, single bytes at and above 0xC0, and one run longer than 63.
void FillPattern(uint8_t* px, size_t n, uint32_t seed) {
    // Each seventh byte, beginning with the first, is a value above 0xC0 that PCX must escape;
    // between them lie runs of up to six equal bytes. The run value rises by 50 every 70 bytes and
    // wraps at 256. With seed 2 the data begins 0xC3, 2, 2, 2, 2, 2, 2, 0xC3.
    for (size_t i = 0; i < n; ++i) px[i] = uint8_t(i % 7 == 0 ? 0xC1 + (seed % 3) : (i / 70) * 50 + seed);
}

std::vector<uint8_t> Palette64() {
    std::vector<uint8_t> p(768);
    // Every value stays within 6 bits, so the palette survives the scaling to 8 bits and back that
    // PCX files apply. As 5 and 64 share no factor, neighbouring entries differ and a shift by one
    // shows.
    for (int i = 0; i < 768; ++i) p[size_t(i)] = uint8_t((i * 5) % 64);
    return p;
}

uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit. There is no range check, so at + 3 must lie inside the vector.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

// ---- PCX ----------------------------------------------------------------------------------------

TEST_F(Formats, PcxRoundTripWithPaletteAndOddWidth) {
    // Both widths are odd, and the writer stores a line length equal to the width, so no pad
    // column makes the picture wider when it is read back.
    for (int w : {5, 131}) {
        Pic src(w, 3, 1);
        FillPattern(src.bytes(), size_t(w) * 3, 2);
        std::vector<uint8_t> palette = Palette64();
        // Written with a foreign extension and read below with none: both names have to lead to
        // the same PCX file.
        ASSERT_EQ(memory_->WritePcx("pic.xyz", src.get(), palette.data(), 8), 1);
        // Sized to exactly the pixels expected, so one byte too many reaches the guard.
        Pic back(uint32_t(w * 3));
        // Cleared before the call, so that what is found afterwards comes from this call and not
        // from an earlier one.
        ErrorCode = 0;
        // The result of a successful read is the depth in bits, not a plain 1; a failed one gives
        // 0.
        EXPECT_EQ(memory_->ReadPcx("pic", back.get(), back.capacity), 8) << w;
        EXPECT_EQ(ErrorCode, 0);
        EXPECT_EQ(back.get()->width, w);
        EXPECT_EQ(back.get()->height, 3);
        EXPECT_EQ(back.Pixels(size_t(w) * 3), src.Pixels(size_t(w) * 3)) << w;
        EXPECT_TRUE(back.GuardIntact());
        // 0xEE is above the 6-bit range, so an entry the reader skipped cannot match.
        std::vector<uint8_t> pal(768, 0xEE);
        EXPECT_EQ(memory_->ReadPalette("pic", pal.data(), 0), 1);
        EXPECT_EQ(pal, palette);
    }
    // Every file opened through memory_ must be closed again by now, on the paths that fail as
    // well as on those that succeed.
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// Deeper pictures go out as one plane of width bytes per 8 bits and come back byte for
// byte; a palette is written only with 8 bits; depths that are no whole planes are refused.
TEST_F(Formats, PcxOfSixteenTwentyFourAndThirtyTwoBits) {
    for (int depth : {16, 24, 32}) {
        const int planes = depth / 8, w = 7, h = 3;
        // The block needs w * planes bytes per line, but the writer wants the width in pixels, so
        // the width is corrected on the next line. At 24 bits that is 21 bytes per line for a
        // width of 7.
        Pic src(w * planes, h, 1);
        src.get()->width = int16_t(w);
        FillPattern(src.bytes(), size_t(w * planes * h), 5);
        ASSERT_EQ(memory_->WritePcx("deep", src.get(), Palette64().data(), depth), 1) << depth;
        std::vector<uint8_t> f = ReadFile(dir_ / "deep.PCX");
        EXPECT_EQ(f[65], planes) << depth;
        EXPECT_EQ(Le16At(f, 66), w) << depth;
        EXPECT_EQ(Le16At(f, 8), w - 1) << depth;
        // Packing at worst doubles the data: 84 bytes at 32 bits become at most 168, and with the
        // header 296. A palette would add 769 bytes and break the bound, although one was handed
        // to the writer.
        EXPECT_LT(f.size(), 128u + 769u) << depth << ": no palette";
        Pic back(uint32_t(w * planes * h));
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadPcx("deep", back.get(), back.capacity), depth);
        EXPECT_EQ(ErrorCode, 0);
        EXPECT_EQ(back.get()->width, w);
        EXPECT_EQ(back.get()->height, h);
        EXPECT_EQ(back.Pixels(size_t(w * planes * h)), src.Pixels(size_t(w * planes * h))) << depth;
    }
    Pic one(2, 2, 1);
    // 0 has no plane, 4 and 12 are no multiple of 8, and 40 would make five whole planes and is
    // refused as well.
    for (int depth : {0, 4, 12, 40}) {
        ErrorCode = 0;
        EXPECT_EQ(memory_->WritePcx("bad", one.get(), nullptr, depth), 0) << depth;
        EXPECT_EQ(ErrorCode, 15) << depth;
    }
    // The refused calls must leave no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(dir_ / "bad.PCX"));
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// Checks the written bytes directly. An error made alike by the writer and the reader would cancel
// out in a round trip but shows here.
TEST_F(Formats, PcxHeaderBytesAndPaletteScaling) {
    Pic src(3, 2, 1);
    // Two lines of three pixels: one run, then a single byte that could be mistaken for a count,
    // followed by a short run.
    const uint8_t px[6] = {7, 7, 7, 0xC5, 1, 1};
    std::memcpy(src.bytes(), px, 6);
    std::vector<uint8_t> palette(768, 0);
    palette[0] = 63;
    palette[1] = 64;   // beyond 6 bits: the brightest, not 0
    palette[2] = 200;
    palette[3] = 32;
    ASSERT_EQ(memory_->WritePcx("k", src.get(), palette.data(), 8), 1);
    std::vector<uint8_t> f = ReadFile(dir_ / "k.PCX");
    // Header, six packed bytes, the marker before the palette and the palette itself: 903 bytes.
    // The checks below index up to 138, so a wrong size has to stop the test here.
    ASSERT_EQ(f.size(), 128u + 6u + 1u + 768u);
    // The largest x and y are inclusive, so 3 x 2 is stored as 2 and 1. The two words after them
    // hold the plain width and height, as do the words at 70 and 72.
    const std::vector<uint8_t> head = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 0};
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 16), head);
    EXPECT_EQ(f[64], 0);
    EXPECT_EQ(f[65], 1);              // planes
    EXPECT_EQ(Le16At(f, 66), 3);      // bytes per line
    EXPECT_EQ(Le16At(f, 68), 1);      // palette info
    EXPECT_EQ(Le16At(f, 70), 3);
    EXPECT_EQ(Le16At(f, 72), 2);
    for (size_t i = 74; i < 128; ++i) ASSERT_EQ(f[i], 0) << i;
    // Line 1: a run of three 7s; line 2: 0xC5 alone is a run of one, then two 1s.
    const std::vector<uint8_t> lines = {0xC3, 7, 0xC1, 0xC5, 0xC2, 1};
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.begin() + 134), lines);
    // The marker follows the packed lines directly, at 128 + 6. Palette values are multiplied by
    // four on the way out, so 63 becomes 252 and 32 becomes 128, while 64 and 200 are held at 255.
    EXPECT_EQ(f[134], 12);
    EXPECT_EQ(f[135], 252);
    EXPECT_EQ(f[136], 255);
    EXPECT_EQ(f[137], 255);
    EXPECT_EQ(f[138], 128);
    std::vector<uint8_t> back(768);
    ASSERT_EQ(memory_->ReadPalette("k", back.data(), 0), 1);
    EXPECT_EQ(back[0], 63);
    // 64 went out as 255, and 255 / 4 is 63: a value beyond 6 bits comes back as the brightest
    // one, not as it was.
    EXPECT_EQ(back[1], 63);
    EXPECT_EQ(back[3], 32);
}

namespace {

// A PCX header for an 8-bit picture of one plane.
Bytes PcxHead(int xmax, int ymax, int bpl, int encoding = 1, int ymin = 0, int manufacturer = 10, int planes = 1) {
    // The parts add up to the fixed 128 bytes: 12 up to ymax, 52 of filling, one byte at 64, the
    // planes at 65, the line length at 66 and 60 more of filling. xmin stays 0, so the width is
    // xmax + 1.
    Bytes b;
    b.U8(uint32_t(manufacturer)).U8(5).U8(uint32_t(encoding)).U8(8).U16(0).U16(uint32_t(ymin)).U16(uint32_t(xmax));
    b.U16(uint32_t(ymax)).Fill(52, 0).U8(0).U8(uint32_t(planes)).U16(uint32_t(bpl)).Fill(60, 0);
    return b;
}

}  // namespace

// One table drives both ways into the decoder, a file on disk and the same bytes in memory, and
// both must give the same depth and error code.
TEST_F(Formats, PcxDecodingByHand) {
    struct Case {
        const char* what;
        Bytes file;
        // The value the reader must return: the depth when it succeeds, 0 for every damaged file.
        int depth;
        int16_t error;
        int width, height;
        std::vector<uint8_t> pixels;
    };
    // Failures show three codes: 9 when the data ends too early, 13 when the header is not
    // accepted, 5 when the picture exceeds the block. A run is cut at the end of a whole line over
    // all planes, not of one plane: with three planes of two bytes, 0xC6 fills all six. With 3
    // pixels in lines of 4 bytes the result is 4 wide and its last column is zero.
    const Case cases[] = {
        {"a count byte repeats the next, other bytes stand for themselves", PcxHead(3, 0, 4).U8(0xC3).U8(7).U8(0x41), 8, 0,
         4, 1, {7, 7, 7, 0x41}},
        {"a run crossing the line's end is cut there", PcxHead(2, 1, 3).U8(0xC5).U8(9).U8(1).U8(2).U8(3), 8, 0, 3, 2,
         {9, 9, 9, 1, 2, 3}},
        {"a run crossing the picture's end writes nothing past it", PcxHead(1, 0, 2).U8(0xFF).U8(4), 8, 0, 2, 1, {4, 4}},
        {"odd width: the pad column is zeroed", PcxHead(2, 1, 4).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8), 8, 0, 4,
         2, {1, 2, 3, 0, 5, 6, 7, 0}},
        {"unpacked lines", PcxHead(1, 1, 2, 0).U8(1).U8(2).U8(3).U8(4), 8, 0, 2, 2, {1, 2, 3, 4}},
        {"three planes", PcxHead(1, 0, 2, 1, 0, 10, 3).U8(0xC6).U8(5), 24, 0, 2, 1, {5, 5, 5, 5, 5, 5}},
        {"the file ends inside a run", PcxHead(3, 0, 4).U8(0xC3), 0, 9, 0, 0, {}},
        {"the file ends before the last line", PcxHead(1, 1, 2).U8(1).U8(2).U8(3), 0, 9, 0, 0, {}},
        {"cut in the header", PcxHead(1, 1, 2).U8(1), 0, 9, 0, 0, {}},
        {"not a PCX", PcxHead(1, 1, 2, 1, 0, 11).U8(0xC4).U8(1), 0, 13, 0, 0, {}},
        {"ymax below ymin", PcxHead(1, 2, 2, 1, 5).U8(0xC4).U8(1), 0, 13, 0, 0, {}},
        {"bytes per line below the width", PcxHead(9, 0, 4).U8(0xC4).U8(1), 0, 13, 0, 0, {}},
        {"more than the block holds", PcxHead(99, 0, 100).U8(0xFF).U8(1).U8(0xFF).U8(1), 0, 5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = c.file.b;
        // The row is found by its text. If that text changed, the whole header would stay, the
        // missing pixels would still give 9, and the cut header would go untested without a
        // failure.
        if (std::strcmp(c.what, "cut in the header") == 0) file.resize(100);
        WriteFile(dir_ / "h.PCX", file);
        // A block of just the picture's size, so a run past its end shows in the guard.
        Pic p(uint32_t(c.pixels.empty() ? 64 : c.pixels.size()));
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadPcx("h", p.get(), p.capacity), c.depth) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        EXPECT_TRUE(p.GuardIntact()) << c.what;
        if (c.error == 0) {
            EXPECT_EQ(p.get()->width, c.width) << c.what;
            EXPECT_EQ(p.get()->height, c.height) << c.what;
            EXPECT_EQ(p.Pixels(c.pixels.size()), c.pixels) << c.what;
        }
        // The same bytes as a block in memory.
        ErrorCode = 0;
        // Larger than any good picture in the table, which has at most 8 bytes, yet below the 100
        // bytes of the row that must not fit.
        Pic q(uint32_t(64));
        EXPECT_EQ(memory_->DecodePcx(file.data(), file.size(), q.get(), q.capacity), c.depth) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
    }
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// The type argument picks the file format, so one name can stand for different files. All files
// are written first, with and without a palette, and then read through ReadPalette.
TEST_F(Formats, PaletteReadersOfEachKind) {
    std::vector<uint8_t> palette = Palette64();
    Pic src(2, 2, 1);
    ASSERT_EQ(memory_->WriteImage("t", src.get(), palette.data(), 0, 8), 1);
    // Lists of frames end with a null pointer; the writer gets no count.
    Picture* frames[] = {src.get(), nullptr};
    ASSERT_EQ(memory_->WriteTaf("a", frames, palette.data(), 0, 8, nullptr), 1);
    ASSERT_EQ(memory_->WriteTaf("n", frames, nullptr, 0, 8, nullptr), 1);
    ASSERT_EQ(memory_->WritePcx("nopal", src.get(), nullptr, 8), 1);
    struct Case { const char* name; int type; int ok; int16_t error; };
    // "t" exists only as an image, so type 0 looks for a PCX that is not there and gives 8. A file
    // present but without a palette gives 15 for the animation and 14 for the PCX, and the unknown
    // type 7 gives 15.
    const Case cases[] = {
        {"t", 1, 1, 0}, {"t", 5, 1, 0}, {"a", 2, 1, 0}, {"n", 2, 0, 15},
        {"nopal", 0, 0, 14}, {"t", 0, 0, 8}, {"t.TBF", 7, 0, 15},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got(768, 0xEE);
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadPalette(c.name, got.data(), c.type), c.ok) << c.name << " " << c.type;
        EXPECT_EQ(ErrorCode, c.error) << c.name << " " << c.type;
        // The braces keep the macro's own if and else apart from this if. After a failure nothing
        // is claimed about the buffer.
        if (c.ok) { EXPECT_EQ(got, palette) << c.name; }
    }
}

// ---- TAF ----------------------------------------------------------------------------------------

namespace {

// Three frames of different sizes, one of an odd byte count for the word runs.
struct Frames {
    Pic a, b, c;
    // The pointers lead into the blocks of a, b and c. A copy of this object would still point at
    // the original's pictures, so pass it by reference.
    Picture* list[4];
    explicit Frames(int bpp) : a(3, 3, bpp), b(4, 2, bpp), c(70, 2, bpp) {
        // A different seed per picture, so frames returned in the wrong order cannot compare
        // equal.
        FillPattern(a.bytes(), size_t(9 * bpp), 1);
        FillPattern(b.bytes(), size_t(8 * bpp), 2);
        FillPattern(c.bytes(), size_t(140 * bpp), 3);
        list[0] = a.get();
        list[1] = b.get();
        list[2] = c.get();
        list[3] = nullptr;
    }
    // Has no range check: any index other than 0 and 1 gives the third picture.
    Pic& operator[](int i) { return i == 0 ? a : i == 1 ? b : c; }
};

}  // namespace

// Runs 27 combinations. Each file is loaded whole, then frame by frame, then through the readers
// of its tables, and all must agree with the frames that were written.
TEST_F(Formats, TafRoundTripOfEveryTableCountCompressionAndDepth) {
    // The middle value has all bits set, so it is lost if a value is narrowed or taken as an end
    // mark.
    const uint32_t values[3] = {11, 0xFFFFFFFFu, 33};
    std::vector<uint8_t> palette = Palette64();
    // 19 is what the file stores for 8 bits with a palette. The writer is still called with 8, and
    // the readers report 8.
    for (int depth : {8, 16, 19})
        for (int compression : {0, 1, 2})
            for (int tables : {0, 1, 2}) {
                std::string what = "depth " + std::to_string(depth) + " comp " + std::to_string(compression) + " tables " +
                                   std::to_string(tables);
                int bpp = depth == 16 ? 2 : 1;
                Frames fr(bpp);
                ASSERT_EQ(memory_->WriteTaf("anim", fr.list, depth == 19 ? palette.data() : nullptr, compression,
                                            depth == 19 ? 8 : depth, tables ? values : nullptr, tables),
                          1)
                    << what;
                std::vector<uint8_t> file = ReadFile(dir_ / "anim.TAF");
                // The fixed header is 786 bytes long and the checks below read its last word at
                // 784.
                ASSERT_GE(file.size(), 786u) << what;
                EXPECT_EQ(Le16At(file, 4), depth) << what;
                EXPECT_EQ(Le16At(file, 784), tables) << what;
                uint32_t total = memory_->GetTotal();
                TafAnimation* anim = memory_->taf_adr("anim");
                ASSERT_NE(anim, nullptr) << what << " error " << ErrorCode;
                EXPECT_EQ(anim->frameCount, 3);
                EXPECT_EQ(anim->depth, depth == 19 ? 8 : depth);
                // Every frame lies inside the block, after the pointers, and reads back.
                const uint8_t* block = reinterpret_cast<const uint8_t*>(anim);
                uint32_t blockSize = 0;
                // The allocator keeps a block's size in the four bytes before the address it
                // returns. That size counts those four bytes too, so the usable part ends at block
                // + blockSize - 4.
                std::memcpy(&blockSize, block - 4, 4);
                for (int i = 0; i < 3; ++i) {
                    const uint8_t* f = reinterpret_cast<const uint8_t*>(anim->frames[i]);
                    size_t n = size_t(fr[i].get()->width) * size_t(fr[i].get()->height) * size_t(bpp);
                    ASSERT_GE(f, reinterpret_cast<const uint8_t*>(anim->frames) + 3 * sizeof(Picture*)) << what;
                    // A frame is four bytes of width and height followed by its unpacked pixels,
                    // and the last frame must end inside the block as well.
                    ASSERT_LE(f + 4 + n, block + blockSize - 4) << what;
                    EXPECT_EQ(anim->frames[i]->width, fr[i].get()->width) << what;
                    EXPECT_EQ(anim->frames[i]->height, fr[i].get()->height) << what;
                    EXPECT_EQ(std::memcmp(PictureBytes(anim->frames[i]), fr[i].bytes(), n), 0) << what << " frame " << i;
                    // Without a table in the file the loader still fills this array, with zeros.
                    EXPECT_EQ(anim->offsets[i], tables ? values[i] : 0u) << what;
                }
                if (depth == 16) { EXPECT_EQ(anim->palette, nullptr); }
                if (depth == 19) {
                    ASSERT_NE(anim->palette, nullptr);
                    EXPECT_EQ(std::vector<uint8_t>(anim->palette, anim->palette + 768), palette) << what;
                }
                // The total grows by exactly one block: the animation, its pointers, palette and
                // frames are one allocation, so a single Free gives back all of it.
                EXPECT_EQ(memory_->GetTotal(), total + blockSize) << what;
                memory_->Free(anim);
                EXPECT_EQ(memory_->GetTotal(), total) << what;
                // Single frames, by the table of offsets or along the chain.
                for (int i = 0; i < 3; ++i) {
                    // Room for the largest frame, 70 x 2, so the same size serves all three.
                    Pic one(uint32_t(140 * bpp));
                    ErrorCode = 0;
                    EXPECT_EQ(memory_->ReadTafFrame("anim", one.get(), i, one.capacity), depth == 16 ? 16 : 8) << what;
                    size_t n = size_t(fr[i].get()->width) * size_t(fr[i].get()->height) * size_t(bpp);
                    EXPECT_EQ(one.Pixels(n), fr[i].Pixels(n)) << what;
                }
                uint32_t table[3] = {};
                ErrorCode = 0;
                // Values are there with one table or two, while frame offsets need the second
                // table.
                EXPECT_EQ(memory_->ReadTafTable("anim", table, sizeof table), tables ? 1 : 0) << what;
                if (tables) { EXPECT_EQ(std::vector<uint32_t>(table, table + 3), std::vector<uint32_t>(values, values + 3)); }
                ErrorCode = 0;
                EXPECT_EQ(memory_->ReadTafOffsets("anim", table, sizeof table), tables == 2 ? 1 : 0) << what;
                // The first frame starts one gap byte after the 786-byte header.
                if (tables == 2) { EXPECT_EQ(table[0], 787u) << what; }
                uint32_t sizes[3] = {};
                EXPECT_EQ(memory_->TafFrameSizes("anim", sizes, sizeof sizes), 1);
                // The sizes are those of the unpacked pixels, whatever the compression: 140 bytes,
                // or 280 at 16 bits.
                EXPECT_EQ(sizes[2], uint32_t(140 * bpp)) << what;
            }
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

TEST_F(Formats, TafHeaderAndFrameBytes) {
    // Over a file of 0xFF bytes: the gaps the writer leaves must be written as zeros.
    WriteFile(dir_ / "g.TAF", std::vector<uint8_t>(2000, 0xFF));
    Pic a(2, 1, 1), b(1, 1, 1);
    a.bytes()[0] = 5;
    a.bytes()[1] = 6;
    b.bytes()[0] = 7;
    Picture* list[] = {a.get(), b.get(), nullptr};
    const uint32_t values[2] = {0x01020304, 9};
    // "rb+" keeps the old contents. Opening with "wb" would empty the file, and a gap that was
    // skipped instead of written would no longer show up as 0xFF.
    FILE* f = memory_->Open("g.TAF", "rb+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(memory_->WriteTafAt(f, list, nullptr, 0, 8, values, 2), 1);
    // Has to be taken before the file is closed. The file is still 2000 bytes long, so the
    // position after writing is what tells where the animation ends.
    long end = std::ftell(f);
    memory_->Close(f);
    std::vector<uint8_t> file = ReadFile(dir_ / "g.TAF");
    file.resize(size_t(end));
    // Header 786, gap 1; frame 1 at 787: 14 + gap 1 + 2 pixels; frame 2 at 804: 14 + 1 + 1.
    ASSERT_EQ(file.size(), 820u + 16u);
    // The length is given because a plain literal would end at its zero byte, and the fourth byte
    // would go unchecked.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), std::string("TAF\0", 4));
    EXPECT_EQ(Le16At(file, 4), 8);
    EXPECT_EQ(Le16At(file, 6), 2);
    // The sum of the unpacked pixels of all frames, 2 + 1.
    EXPECT_EQ(Le32At(file, 8), 3u);
    for (size_t i = 12; i < 780; ++i) ASSERT_EQ(file[i], 0) << i;
    EXPECT_EQ(Le32At(file, 780), 787u);
    EXPECT_EQ(Le16At(file, 784), 2);
    EXPECT_EQ(file[786], 0);
    // After compression, width and height come two offsets from the start of the animation: the
    // next frame at 0x324 = 804 and the pixels at 0x322 = 802. The header ends at 801, where the
    // gap byte lies.
    const std::vector<uint8_t> frame1 = {0, 0, 2, 0, 1, 0, 0x24, 3, 0, 0, 0x22, 3, 0, 0, 0, 5, 6};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 787, file.begin() + 804), frame1);
    // A next offset of 0 ends the chain. The pixels are at 0x333 = 819, again 14 + 1 after the
    // start of the frame at 804.
    const std::vector<uint8_t> frame2 = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0x33, 3, 0, 0, 0, 7};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 804, file.begin() + 820), frame2);
    // The caller's values come first, then the frame offsets 0x313 = 787 and 0x324 = 804, all with
    // the low byte first.
    const std::vector<uint8_t> tables = {4, 3, 2, 1, 9, 0, 0, 0, 0x13, 3, 0, 0, 0x24, 3, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 820, file.end()), tables);
}

TEST_F(Formats, TafFrameAndSequenceNumbersAreBounded) {
    Frames fr(1);
    const uint32_t values[3] = {1, 2, 3};
    // The number of tables is left to its default, which must include the frame offsets that the
    // sequences below depend on.
    ASSERT_EQ(memory_->WriteTaf("b", fr.list, nullptr, 1, 8, values), 1);
    for (int frame : {-1, 3, 1000}) {
        // Large enough for every frame, the largest having 140 bytes, so the frame number alone
        // can be the reason for the refusal.
        Pic one(uint32_t(200));
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadTafFrame("b", one.get(), frame, one.capacity), 0) << frame;
        EXPECT_EQ(ErrorCode, 15) << frame;
        EXPECT_TRUE(one.GuardIntact());
    }
    // A frame larger than the picture's block.
    Pic small(uint32_t(10));
    ErrorCode = 0;
    EXPECT_EQ(memory_->ReadTafFrame("b", small.get(), 2, small.capacity), 0);
    EXPECT_EQ(ErrorCode, 5);
    EXPECT_TRUE(small.GuardIntact());
    struct Case { int sequence, count; bool ok; };
    // Start and end must both lie within the three frames: 1 with 2 just fits, while 1 with 3
    // begins inside and runs past the end. A sequence of no frames is refused too.
    const Case cases[] = {{0, 3, true}, {1, 2, true}, {2, 1, true}, {-1, 1, false}, {3, 1, false}, {1, 3, false}, {0, 0, false}};
    for (const Case& c : cases) {
        ErrorCode = 0;
        TafSequence* s = memory_->taf_seq_adr("b", c.sequence, c.count);
        EXPECT_EQ(s != nullptr, c.ok) << c.sequence << "," << c.count;
        if (!s) {
            EXPECT_EQ(ErrorCode, 15);
            EXPECT_EQ(memory_->GetTotal(), 0u);
            continue;
        }
        EXPECT_EQ(s->count, c.count);
        for (int i = 0; i < c.count; ++i) {
            // A sequence counts from zero: its frame i is frame c.sequence + i of the file, and
            // its values are shifted in the same way.
            Pic& want = fr[c.sequence + i];
            size_t n = size_t(want.get()->width) * size_t(want.get()->height);
            EXPECT_EQ(s->frames[i]->width, want.get()->width);
            EXPECT_EQ(std::memcmp(PictureBytes(s->frames[i]), want.bytes(), n), 0);
            EXPECT_EQ(s->values[i], values[c.sequence + i]);
        }
        memory_->Free(s);
        EXPECT_EQ(memory_->GetTotal(), 0u);
    }
    // A sequence needs the table of frame offsets.
    ASSERT_EQ(memory_->WriteTaf("one", fr.list, nullptr, 1, 8, values, 1), 1);
    ErrorCode = 0;
    EXPECT_EQ(memory_->taf_seq_adr("one", 0, 1), nullptr);
    EXPECT_EQ(ErrorCode, 15);
}

namespace {

// A valid TAF of two frames (2 x 1 raw, 1 x 1 raw) at depth 8 with two tables, byte by byte.
Bytes TafFile(int tables = 2, uint32_t total = 3, uint32_t next = 804, int count = 2) {
    // Arguments change single fields and leave the rest alone, so each file has a chosen fault.
    // Only two tables exist: a count of 3 is stored in the header, but no third table follows.
    Bytes b;
    b.Text("TAF", 3).U8(0).U16(8).U16(uint32_t(count)).U32(total).Fill(768, 0).U32(787).U16(uint32_t(tables)).U8(0);
    // The first frame's header fills 787 to 800, its gap byte is 801 and its pixels are 802 and
    // 803, so the second frame starts at 804.
    b.U16(0).U16(2).U16(1).U32(next).U32(802).U8(0).U8(5).U8(6);
    // This one has its header at 804, its gap at 818 and its pixel at 819. The tables then run
    // from 820 to 836, the end of the file.
    b.U16(0).U16(1).U16(1).U32(0).U32(819).U8(0).U8(7);
    if (tables >= 1) b.U32(10).U32(20);
    if (tables >= 2) b.U32(787).U32(804);
    return b;
}

}  // namespace

TEST_F(Formats, DamagedTafFilesFailWithTheirCode) {
    // The untouched file is loaded first: if it were refused, every damaged variant below would
    // fail for the wrong reason.
    Bytes good = TafFile();
    WriteFile(dir_ / "ok.TAF", good.b);
    TafAnimation* anim = memory_->taf_adr("ok");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(PictureBytes(anim->frames[1])[0], 7);
    EXPECT_EQ(anim->offsets[1], 20u);
    memory_->Free(anim);
    struct Case { const char* what; std::vector<uint8_t> file; int16_t error; };
    // The looping row sets the total to 4 because the first frame counted twice gives 2 + 2. The
    // sum then agrees, and the loop itself has to be noticed.
    std::vector<Case> cases = {
        {"a looping frame chain", TafFile(1, 4, 787).b, 15},
        {"a chain running backwards", TafFile(2, 3, 100).b, 15},
        {"three end tables", TafFile(3).b, 15},
        {"a total the frames do not add up to", TafFile(2, 4).b, 15},
        {"a total of more than 32 bits of frames", TafFile(2, 0xFFFFFFFFu).b, 15},
        {"no frames", TafFile(2, 3, 804, 0).b, 15},
        {"more frames than the file holds", TafFile(2, 3, 804, 3).b, 15},
        {"wrong magic", good.b, 15},
    };
    // Must stay directly behind the table, since back() means another row as soon as more are
    // added.
    cases.back().file[0] = 'X';
    // A run-length frame of 32767 x 32767 bytes: even runs of 255 in two bytes need 8 MB.
    Bytes huge = TafFile(2, 32767u * 32767u + 1);
    huge.b[787] = 1;
    // Width and height lie at 789 and 791 with the low byte first; together with the next line
    // both become 0x7FFF = 32767. Byte 787 turns on run compression.
    huge.b[789] = huge.b[791] = 0xFF;
    huge.b[790] = huge.b[792] = 0x7F;
    cases.push_back({"a packed frame larger than the file can hold", huge.b, 15});
    // Two word-run frames of 32767 bytes over the same four packed bytes: each fits, both
    // do not.
    Bytes shared;
    // The headers lie at 787 and 801 without gaps, so the packed bytes are at 815, where both
    // frames point.
    shared.Text("TAF", 3).U8(0).U16(8).U16(2).U32(2 * 32767).Fill(768, 0).U32(787).U16(2).U8(0);
    shared.U16(2).U16(32767).U16(1).U32(801).U32(815);
    shared.U16(2).U16(32767).U16(1).U32(0).U32(815);
    // One word run: 16384 times the word 0x0909 is 32768 bytes, enough for either frame's 32767.
    shared.U16(16384).U16(0x0909).U32(10).U32(20).U32(787).U32(801);
    cases.push_back({"frames that share their packed pixels", shared.b, 15});
    // Cut at each field: header fields, the first frame header, its pixels, the tables.
    for (size_t cut : {0u, 3u, 4u, 6u, 8u, 12u, 780u, 784u, 785u, 786u, 790u, 800u, 803u, 817u, 820u, 828u, 835u}) {
        std::vector<uint8_t> f(good.b.begin(), good.b.begin() + long(cut));
        // 786 is the first cut that leaves the header whole. Anything shorter ends inside the
        // header and gives 9; from there on the header promises frames or tables that are not
        // there, which gives 15.
        cases.push_back({"cut", f, cut < 786 ? int16_t(9) : int16_t(15)});
    }
    for (const Case& c : cases) {
        WriteFile(dir_ / "bad.TAF", c.file);
        ErrorCode = 0;
        EXPECT_EQ(memory_->taf_adr("bad"), nullptr) << c.what << " " << c.file.size();
        EXPECT_EQ(ErrorCode, c.error) << c.what << " " << c.file.size();
        EXPECT_EQ(memory_->GetTotal(), 0u) << c.what;
        Pic one(uint32_t(16));
        ErrorCode = 0;
        // Frame 1 is the second frame, so the reader has to get past the first one by the chain or
        // by the offsets.
        EXPECT_EQ(memory_->ReadTafFrame("bad", one.get(), 1, one.capacity), 0) << c.what << " " << c.file.size();
        EXPECT_TRUE(one.GuardIntact());
        // The same bytes as a block in memory.
        FILE* block = OpenBlock(c.file.data(), c.file.size());
        ASSERT_NE(block, nullptr);
        TafInfo info;
        int err = ReadTafInfo(block, 0, &info);
        // The count is used only after the header was accepted; after an error nothing is assumed
        // about info.
        std::vector<TafFrameInfo> frames(err ? 0 : size_t(info.count));
        if (!err) err = WalkTafFrames(block, info, frames.data());
        std::fclose(block);
        EXPECT_EQ(err, c.error) << c.what << " " << c.file.size();
    }
    // A table of offsets that names another frame than the chain reaches.
    Bytes wrong = TafFile();
    // The last four bytes are the offset of the second frame. 0x324 becomes 0x313 = 787, a valid
    // position but that of the first frame.
    wrong.b[wrong.size() - 4] = 0x13;
    WriteFile(dir_ / "w.TAF", wrong.b);
    Pic one(uint32_t(16));
    ErrorCode = 0;
    EXPECT_EQ(memory_->ReadTafFrame("w", one.get(), 1, one.capacity), 0);
    EXPECT_EQ(ErrorCode, 15);
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// ---- colour fonts --------------------------------------------------------------------------------

TEST_F(Formats, ColourFontRoundTripAndHeader) {
    // The font is a 20-byte header with an animation behind it, so the writer and loader are tried
    // with the three compressions, and the values come back through the animation's own table.
    Frames fr(1);
    std::vector<uint8_t> palette = Palette64();
    const uint32_t advance[3] = {4, 5, 6};
    for (int compression : {0, 1, 2}) {
        ASSERT_EQ(memory_->WriteColourFont("colour.fnt", 65, fr.list, palette.data(), compression, 8, advance), 1);
        std::vector<uint8_t> file = ReadFile(dir_ / "colour.TFF");
        const std::vector<uint8_t> head = {'T', 'F', 'F', 0};
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), head);
        // The length field leaves out the 20 bytes of the font header.
        EXPECT_EQ(Le32At(file, 4), file.size() - 20);
        EXPECT_EQ(Le16At(file, 8), 3);
        EXPECT_EQ(Le16At(file, 10), 65);
        // 65 for the first glyph plus three glyphs: the end is one past the last.
        EXPECT_EQ(Le16At(file, 12), 68);
        EXPECT_EQ(Le16At(file, 14), 3);
        EXPECT_EQ(Le16At(file, 16), 3);
        EXPECT_EQ(Le16At(file, 18), 1);
        EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 23), "TAF");
        // Offsets count from the end of the font header.
        EXPECT_EQ(Le32At(file, 20 + 780), 787u);
        TffFont* font = nullptr;
        memory_->tff_adr("colour.TFF", &font);
        ASSERT_NE(font, nullptr) << compression << " error " << ErrorCode;
        EXPECT_EQ(std::memcmp(font, file.data(), 20), 0);
        // The same block seen through the colour font's type. This holds because the file just
        // loaded was written as a colour font.
        TffColourFont* c = reinterpret_cast<TffColourFont*>(font);
        EXPECT_EQ(c->glyphCount, 3);
        EXPECT_EQ(c->depth, 8);
        ASSERT_NE(c->palette, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(c->palette, c->palette + 768), palette);
        for (int i = 0; i < 3; ++i) {
            size_t n = size_t(fr[i].get()->width) * size_t(fr[i].get()->height);
            EXPECT_EQ(c->glyphs[i]->width, fr[i].get()->width);
            EXPECT_EQ(std::memcmp(PictureBytes(c->glyphs[i]), fr[i].bytes(), n), 0) << compression << " glyph " << i;
            EXPECT_EQ(c->offsets[i], advance[i]);
        }
        memory_->Free(font);
        EXPECT_EQ(memory_->GetTotal(), 0u);
    }
    // Cut anywhere in the animation part: no font, nothing left allocated.
    std::vector<uint8_t> file = ReadFile(dir_ / "colour.TFF");
    for (size_t cut : {size_t(20), size_t(400), size_t(806), size_t(810), size_t(830), file.size() - 1}) {
        WriteFile(dir_ / "cut.TFF", std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
        // Starts as a value that is not null, so the check below proves that the loader clears the
        // pointer when it fails.
        TffFont* font = reinterpret_cast<TffFont*>(1);
        ErrorCode = 0;
        memory_->tff_adr("cut.TFF", &font);
        EXPECT_EQ(font, nullptr) << cut;
        EXPECT_NE(ErrorCode, 0) << cut;
        EXPECT_EQ(memory_->GetTotal(), 0u) << cut;
    }
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// A colour font always carries the palette of its header, also at 16 bits where the
// glyphs do not use it; the glyphs and the table stay where they were.
TEST_F(Formats, SixteenBitColourFontKeepsItsHeaderPalette) {
    Frames fr(2);
    const uint32_t advance[3] = {7, 8, 9};
    ASSERT_EQ(memory_->WriteColourFont("deep.fnt", 33, fr.list, nullptr, 1, 16, advance), 1);
    std::vector<uint8_t> file = ReadFile(dir_ / "deep.TFF");
    std::vector<uint8_t> palette = Palette64();
    // The palette begins 12 bytes into the animation, behind magic, depth, count and total, and
    // the animation begins after the 20 bytes of the font header. The writer was given no palette,
    // so it is put in by hand.
    std::copy(palette.begin(), palette.end(), file.begin() + 20 + 12);
    WriteFile(dir_ / "deep.TFF", file);
    TffFont* font = nullptr;
    memory_->tff_adr("deep.TFF", &font);
    ASSERT_NE(font, nullptr) << ErrorCode;
    TffColourFont* c = reinterpret_cast<TffColourFont*>(font);
    EXPECT_EQ(c->depth, 16);
    // This is where fonts differ from plain animations, whose palette pointer is null at 16 bits.
    ASSERT_NE(c->palette, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(c->palette, c->palette + 768), palette);
    for (int i = 0; i < 3; ++i) {
        size_t n = size_t(fr[i].get()->width) * size_t(fr[i].get()->height) * 2;
        EXPECT_EQ(std::memcmp(PictureBytes(c->glyphs[i]), fr[i].bytes(), n), 0) << "glyph " << i;
        EXPECT_EQ(c->offsets[i], advance[i]);
    }
    memory_->Free(font);
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

// ---- VOC, raw and whole files --------------------------------------------------------------------

TEST_F(Formats, VocRoundTripHeaderAndDamage) {
    const std::vector<uint8_t> sound = {1, 0x10, 0, 0, 0xA5, 0, 9, 8, 7, 0};
    ASSERT_EQ(memory_->WriteVoc("s", sound.data(), uint32_t(sound.size())), 1);
    std::vector<uint8_t> file = ReadFile(dir_ / "s.VOC");
    Bytes head;
    // These are 26 bytes in all, and the word 26 is the offset of the data. The last word checks
    // the version: the complement of 0x010A plus 0x1234, cut to 16 bits, is 0x1129.
    head.Text("Creative Voice File", 19).U8(0x1A).U16(26).U16(0x010A).U16(0x1129);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 26), head.b);
    uint32_t length = 0;
    uint8_t* data = memory_->voc_adr("s", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, sound.size());
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), sound);
    memory_->Free(data);
    uint8_t h[26];
    // Success is 0 here, while WriteVoc above reports it with 1.
    EXPECT_EQ(memory_->ReadVocHeader("s", h), 0);
    EXPECT_EQ(std::vector<uint8_t>(h, h + 26), head.b);

    struct Case { const char* what; std::vector<uint8_t> file; uint32_t capacity; int16_t error; };
    // Copies the good file and changes one byte. The offset of the data is the word at 20, so
    // setting byte 21 to 1 makes it 0x011A = 282, far beyond the 36 bytes of the file.
    auto with = [&](size_t at, uint8_t v) { std::vector<uint8_t> f = file; f[at] = v; return f; };
    const Case cases[] = {
        {"data offset 0", with(20, 0), 64, 16},
        {"data offset inside the header", with(20, 25), 64, 16},
        {"data offset beyond the file", with(21, 1), 64, 9},
        {"not a VOC", with(0, 'c'), 64, 16},
        {"cut in the header", std::vector<uint8_t>(file.begin(), file.begin() + 21), 64, 9},
        {"more than the buffer holds", file, 9, 5},
    };
    for (const Case& c : cases) {
        WriteFile(dir_ / "d.VOC", c.file);
        // Eight bytes beyond the stated capacity must keep the pattern. The last row offers 9
        // bytes for the 10 of the sound.
        std::vector<uint8_t> buffer(c.capacity + 8, 0xEE);
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadVoc("d", buffer.data(), c.capacity), 0u) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        for (size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << c.what;
        if (c.capacity < 64) continue;   // the loader sizes its own block
        ErrorCode = 0;
        EXPECT_EQ(memory_->voc_adr("d"), nullptr) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        EXPECT_EQ(memory_->GetTotal(), 0u) << c.what;
    }
}

TEST_F(Formats, RawAndWholeFiles) {
    const std::vector<uint8_t> bytes = {9, 8, 7, 6, 5};
    WriteFile(dir_ / "raw.bin", bytes);
    std::vector<uint8_t> buffer(16, 0xEE);
    EXPECT_EQ(memory_->ReadRaw("raw.bin", buffer.data(), 3), 3u);
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments. The fourth byte shows that no more than three were written.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), (std::vector<uint8_t>{9, 8, 7, 0xEE}));
    ErrorCode = 0;
    // A short file is an error, yet the bytes that were there are still counted; ReadWholeFile
    // further down returns 0 when the buffer is too small.
    EXPECT_EQ(memory_->ReadRaw("raw.bin", buffer.data(), 9), 5u);
    EXPECT_EQ(ErrorCode, 9);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(memory_->ReadWholeFile("raw.bin", buffer.data(), 5), 5u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), (std::vector<uint8_t>{9, 8, 7, 6, 5, 0xEE}));
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    ErrorCode = 0;
    EXPECT_EQ(memory_->ReadWholeFile("raw.bin", buffer.data(), 4), 0u);
    EXPECT_EQ(ErrorCode, 5);
    EXPECT_EQ(buffer[4], 0xEE);
    uint8_t* block = memory_->void_adr("raw.bin");
    ASSERT_NE(block, nullptr);
    // Five bytes of data, a four-byte length at the front of the block, and the four bytes in
    // which the allocator keeps the size.
    EXPECT_EQ(memory_->GetTotal(), 5u + 4u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 9), (std::vector<uint8_t>{5, 0, 0, 0, 9, 8, 7, 6, 5}));
    memory_->Free(block);
    ErrorCode = 0;
    EXPECT_EQ(memory_->void_adr("absent.bin"), nullptr);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// ---- TMF ----------------------------------------------------------------------------------------

namespace {

// A music record of two patterns and samples of the given lengths (the others empty).
struct Music {
    // Eight-byte units align the block for a record that holds pointers. The division rounds down,
    // and the extra unit makes up for the remainder.
    std::vector<uint64_t> store;
    // The record points into these vectors, so the object has to outlive every use of the record.
    std::vector<std::vector<uint8_t>> samples;
    explicit Music(const std::vector<uint32_t>& lengths) : store((sizeof(TmfMusic) + TmfHeaderSize + 2048) / 8 + 1, 0) {
        TmfMusic* m = get();
        uint8_t* d = TmfData(m);
        std::memcpy(d, "TMF", 3);
        // Fills the header with recognisable bytes. It must run before the sample lengths and the
        // pattern count are set, because it writes over both. Byte 3 keeps the zero that ends the
        // magic.
        for (int i = 4; i < TmfHeaderSize; ++i) d[i] = uint8_t(i * 3);
        // Each sample entry takes 14 bytes from offset 14 on, with its length in four bytes. The
        // fill above left lengths with no data behind them, so they are cleared.
        for (int i = 0; i < TmfSamples; ++i) std::memset(d + 14 + 14 * i, 0, 4);
        // Two patterns of 1024 bytes each, matching the 2048 bytes filled on the next line.
        d[439] = 2;
        for (int i = 0; i < 2048; ++i) d[TmfHeaderSize + i] = uint8_t(i ^ 0x5A);
        // Counts the header and patterns but not the samples, which lie outside this block.
        m->size = TmfHeaderSize + 2048;
        samples.resize(lengths.size());
        for (size_t s = 0; s < lengths.size(); ++s) {
            // Every third slot is used, so lengths 0, 3 and 1024 land in slots 0, 3 and 6 with
            // empty slots between them.
            int slot = int(s) * 3;
            for (int k = 0; k < 4; ++k) d[14 + 14 * slot + k] = uint8_t(lengths[s] >> (8 * k));
            samples[s].resize(lengths[s]);
            for (uint32_t k = 0; k < lengths[s]; ++k) samples[s][k] = uint8_t(k * 7 + s);
            m->samples[slot] = samples[s].empty() ? nullptr : samples[s].data();
        }
    }
    TmfMusic* get() { return reinterpret_cast<TmfMusic*>(store.data()); }
};

}  // namespace

TEST_F(Formats, TmfRoundTripWithSamplesOfEveryLength) {
    Music src({0, 3, 1024});
    ASSERT_EQ(memory_->WriteTmf("song.mod", src.get()), 1);
    std::vector<uint8_t> file = ReadFile(dir_ / "song.TMF");
    // The samples follow the patterns and each other without gaps, and the empty slots take no
    // space.
    ASSERT_EQ(file.size(), size_t(TmfHeaderSize + 2048 + 3 + 1024));
    EXPECT_EQ(std::memcmp(file.data(), TmfData(src.get()), TmfHeaderSize + 2048), 0);
    TmfMusic* m = memory_->tmf_adr("song");
    ASSERT_NE(m, nullptr) << ErrorCode;
    EXPECT_EQ(m->size, file.size());
    EXPECT_EQ(m->samples[0], nullptr);
    ASSERT_NE(m->samples[3], nullptr);
    ASSERT_NE(m->samples[6], nullptr);
    // After loading, the samples lie in the same block as the header. Slot 0 is empty and takes no
    // room, so the first real sample starts right behind the patterns.
    EXPECT_EQ(m->samples[3], TmfData(m) + TmfHeaderSize + 2048);
    EXPECT_EQ(std::vector<uint8_t>(m->samples[3], m->samples[3] + 3), src.samples[1]);
    EXPECT_EQ(std::vector<uint8_t>(m->samples[6], m->samples[6] + 1024), src.samples[2]);
    for (int i = 0; i < TmfSamples; ++i)
        if (i != 3 && i != 6) { EXPECT_EQ(m->samples[i], nullptr) << i; }
    // What was read is written back byte for byte.
    ASSERT_EQ(memory_->WriteTmf("again", m), 1);
    // The loaded record's size includes the samples while the hand-made one's does not, and both
    // have to give the same file.
    EXPECT_EQ(ReadFile(dir_ / "again.TMF"), file);
    memory_->Free(m);
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

TEST_F(Formats, DamagedTmfFilesFailWithTheirCode) {
    Music src({5, 2});
    ASSERT_EQ(memory_->WriteTmf("ok", src.get()), 1);
    std::vector<uint8_t> good = ReadFile(dir_ / "ok.TMF");
    // Changes the length of one sample and leaves the data alone. The good file ends with 5 + 2
    // sample bytes, so raising slot 3 from 2 to 3 asks for one byte too many.
    auto length = [&](int slot, uint32_t v) {
        std::vector<uint8_t> f = good;
        for (int k = 0; k < 4; ++k) f[size_t(14 + 14 * slot + k)] = uint8_t(v >> (8 * k));
        return f;
    };
    struct Case { const char* what; std::vector<uint8_t> file; int16_t error; };
    // With 0xFFFFFFFF added, the lengths 5 and 2 would wrap to 6 in 32 bits, less than the 7 bytes
    // present, so the sum has to be kept wider or checked step by step. A cut inside the header
    // gives 9, later cuts give 15.
    std::vector<Case> cases = {
        {"a sample past the end", length(3, 3), 15},
        {"sample lengths that add up past 32 bits", length(6, 0xFFFFFFFFu), 15},
        {"more patterns than the file holds", good, 15},
        {"wrong magic", good, 15},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 300), 9},
        {"cut in the patterns", std::vector<uint8_t>(good.begin(), good.begin() + 1000), 15},
        {"cut in the samples", std::vector<uint8_t>(good.begin(), good.end() - 1), 15},
    };
    // These two rows are reached by position, so a row inserted above them would shift the damage
    // to another case.
    cases[2].file[439] = 200;
    cases[3].file[1] = 'X';
    for (const Case& c : cases) {
        WriteFile(dir_ / "bad.TMF", c.file);
        ErrorCode = 0;
        EXPECT_EQ(memory_->tmf_adr("bad"), nullptr) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        EXPECT_EQ(memory_->GetTotal(), 0u) << c.what;
    }
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// ---- planes -------------------------------------------------------------------------------------

TEST_F(Formats, PlanesRoundTripThroughTheTpfReader) {
    // Every fourth pixel belongs to the same plane, so 1 and 3 leave some planes empty and 13
    // gives planes of 4, 3, 3 and 3.
    for (uint32_t size : {1u, 3u, 4u, 13u, 2000u})
        for (int compression : {0, 1}) {
            std::vector<uint8_t> px(size);
            // The first 1100 pixels are equal, which is 275 in each plane and more than one count
            // byte can hold. After that, values in a plane change with every pixel, so all runs
            // have length one.
            for (uint32_t i = 0; i < size; ++i) px[i] = uint8_t(i < 1100 ? 3 : i % 5);
            FILE* f = memory_->Open("planes.bin", "wb");
            memory_->WritePlanes(f, compression, size, px.data());
            memory_->Close(f);
            ErrorCode = 0;
            f = memory_->Open("planes.bin", "rb");
            // The bytes behind the pixels show whether a run is carried past the requested size.
            std::vector<uint8_t> back(size + 4, 0xEE);
            memory_->ReadTpfPixels(f, compression, size, back.data());
            memory_->Close(f);
            EXPECT_EQ(ErrorCode, 0) << size << " " << compression;
            EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + long(size)), px) << size << " " << compression;
            EXPECT_EQ(back[size], 0xEE);
        }
    // Known bytes: planes of 5 pixels 1 2 3 4 1 -> (2,1) (1,2) (1,3) (1,4).
    const uint8_t px[5] = {1, 2, 3, 4, 1};
    FILE* f = memory_->Open("k.bin", "wb");
    // Each pair is a count and then a value. The first plane holds pixels 0 and 4, both 1, which
    // makes its pair (2,1).
    memory_->WritePlanes(f, 1, 5, px);
    memory_->Close(f);
    EXPECT_EQ(ReadFile(dir_ / "k.bin"), (std::vector<uint8_t>{2, 1, 1, 2, 1, 3, 1, 4}));
}

// ---- text pools ---------------------------------------------------------------------------------

TEST_F(Formats, TextPoolRoundTripAndBytes) {
    const char* texts[] = {"Hallo", "", "Welt!"};
    ASSERT_EQ(memory_->WriteTextPool("texts.tcf", texts, 3), 1);
    Bytes want;
    // The entry starts at 16 with the count, and its length is 4 + 6 + 1 + 6 = 17: the count and
    // the three texts with their terminators. The word at the end of the file, written next, is
    // the entry's offset.
    want.Text("CVD", 3).U8(0).U16(26).U16(1).U32(17).U16(26).U16(0).U32(3).Text("Hallo", 6).U8(0).Text("Welt!", 6);
    want.U32(16);
    EXPECT_EQ(ReadFile(dir_ / "texts.tcf"), want.b);
    TextTable* t = memory_->SteIndexedADr("texts.tcf");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(t->texts[i], texts[i]);
    memory_->Free(t);
    char buffer[8];
    for (int i = 0; i < 3; ++i) {
        // Filled with letters, so that the terminator has to come from the reader.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(memory_->ReadText("texts.tcf", i, buffer, 8), 1);
        EXPECT_STREQ(buffer, texts[i]);
    }
    // Cut to the buffer; a number beyond the count leaves it empty.
    EXPECT_EQ(memory_->ReadText("texts.tcf", 2, buffer, 4), 1);
    EXPECT_STREQ(buffer, "Wel");
    EXPECT_EQ(memory_->ReadText("texts.tcf", 3, buffer, 8), 0);
    EXPECT_STREQ(buffer, "");
    uint8_t* raw = memory_->SteAdr("texts.tcf");
    ASSERT_NE(raw, nullptr);
    // The raw loader gives the entry as stored, count word first, so these are bytes 16 to 32 of
    // the file.
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + 17), std::vector<uint8_t>(want.b.begin() + 16, want.b.begin() + 33));
    memory_->Free(raw);
    std::vector<uint8_t> block(17 + 4, 0xEE);
    // The result is the number of texts, not of bytes. 17 is the exact size of the entry, and the
    // call below with 16 is refused.
    EXPECT_EQ(memory_->ReadEntryBlock("texts.tcf", block.data(), 17), 3u);
    EXPECT_EQ(block[17], 0xEE);
    ErrorCode = 0;
    EXPECT_EQ(memory_->ReadEntryBlock("texts.tcf", block.data(), 16), 0u);
    EXPECT_EQ(ErrorCode, 5);
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

TEST_F(Formats, DamagedTextPools) {
    // Length, count and offset are passed apart from the texts, so each of them can disagree with
    // the data. A consistent pool has a length of four plus the bytes of its texts.
    auto pool = [](uint32_t length, uint32_t count, const std::string& texts, uint32_t offset = 16) {
        Bytes b;
        b.Text("CVD", 3).U8(0).U16(26).U16(1).U32(length).U16(26).U16(0).U32(count).Text(texts.data(), texts.size());
        return b.U32(offset);
    };
    // Fewer terminators than texts: the missing texts are empty, inside the block.
    WriteFile(dir_ / "few.tcf", pool(4 + 5, 3, std::string("ab\0cd", 5)).b);
    // The second text has no terminator, and the next byte in the file is the 16 of the closing
    // offset. "cd" comes out right only if reading stops at the entry's length and a terminator is
    // added.
    TextTable* t = memory_->SteIndexedADr("few.tcf");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 3);
    EXPECT_STREQ(t->texts[0], "ab");
    EXPECT_STREQ(t->texts[1], "cd");
    EXPECT_STREQ(t->texts[2], "");
    const uint8_t* block = reinterpret_cast<const uint8_t*>(t);
    uint32_t size;
    std::memcpy(&size, block - 4, 4);
    // Even the pointer of a missing text must lead into the block, as callers read from it until
    // the first zero.
    for (int i = 0; i < 3; ++i) EXPECT_LT(reinterpret_cast<const uint8_t*>(t->texts[i]), block + size - 4);
    memory_->Free(t);
    struct Case { const char* what; Bytes file; int16_t error; };
    // 0x40000000 entries of four bytes wrap to 0 in 32 bits, so the count has to be held against
    // the data before a size is computed from it. A length of 2 cannot even hold the count and
    // gives 9, not 15.
    const Case cases[] = {
        {"a count the data cannot hold", pool(4 + 3, 0x40000000u, std::string("ab\0", 3)), 15},
        {"a length beyond the file", pool(0xFFFFFFF0u, 1, std::string("ab\0", 3)), 15},
        {"an entry offset outside the file", pool(7, 1, std::string("ab\0", 3), 9999), 15},
        {"not a pool", pool(7, 1, std::string("ab\0", 3)), 15},
        {"no count", pool(2, 1, std::string("ab\0", 3)), 9},
    };
    for (const Case& c : cases) {
        Bytes f = c.file;
        // As the builder writes a correct magic, this row is valid until its first byte is changed
        // here.
        if (std::strcmp(c.what, "not a pool") == 0) f.b[0] = 'X';
        WriteFile(dir_ / "bad.tcf", f.b);
        ErrorCode = 0;
        EXPECT_EQ(memory_->SteIndexedADr("bad.tcf"), nullptr) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        EXPECT_EQ(memory_->GetTotal(), 0u) << c.what;
        // The raw entry loader does not read the count; the pool and the length it does.
        if (c.error == 15 && !std::strstr(c.what, "count")) {
            // Rows whose text contains "count" are left out by the condition above, so the wording
            // of a row decides whether it is tried here.
            ErrorCode = 0;
            EXPECT_EQ(memory_->SteAdr("bad.tcf"), nullptr) << c.what;
            EXPECT_EQ(ErrorCode, 15) << c.what;
        }
        char buffer[4] = {'x', 'x', 'x', 'x'};
        ErrorCode = 0;
        memory_->ReadText("bad.tcf", 0, buffer, 4);
        // Any code will do: reading one text may come upon the damage at another step than loading
        // the whole pool.
        EXPECT_NE(ErrorCode, 0) << c.what;
    }
    EXPECT_EQ(memory_->GetTotal(), 0u);
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}
