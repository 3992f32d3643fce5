// Pools and TBF/TPF pictures of the file layer: hand-written files, round trips through
// the writers, and damaged files.
#include <cstring>
#include <random>

#include "picture_fixture.h"

using namespace picfix;

namespace {

// A picture block: 4-byte head and pixel bytes, 2-byte aligned.
struct Pic {
    // Words rather than bytes, so the cast to Picture meets its alignment. The first two words are
    // the head and the pixels follow. Both constructors add spare space behind the pixels.
    std::vector<uint16_t> store;
    // An odd pixel byte count is rounded up to a full word: 3 x 3 at one byte needs 2 + 5 + 1 = 8
    // words. All start at zero, and the head is filled in ready for the writers.
    Pic(int w, int h, int bpp) : store(2 + (size_t(w) * size_t(h) * size_t(bpp) + 1) / 2 + 1, 0) {
        get()->width = int16_t(w);
        get()->height = int16_t(h);
    }
    // A target for the readers with room for capacity pixel bytes. The fill makes the last word a
    // guard: it lies behind the pixels even for an odd capacity, where 9 bytes end in word 6 of
    // words 0 to 7. Tests compare store.back() with 0xA5A5 after a read.
    explicit Pic(uint32_t capacity) : store(2 + capacity / 2 + 2, 0xA5A5) {}
    Picture* get() { return reinterpret_cast<Picture*>(store.data()); }
    uint8_t* bytes() { return PictureBytes(get()); }
};

using PoolTest = Folder;

// The picture of a file, read at its start.
int ReadFrom(MemoryManager& m, const std::vector<uint8_t>& file, Pic& out, uint8_t* palette, uint32_t capacity) {
    WriteFile("p.bin", file);
    FILE* f = m.Open("p.bin", "rb");
    // The result is the depth, or 0 when the read fails. The palette may be null, and capacity
    // limits the pixel bytes, so it must not exceed what out was built with.
    int depth = m.ReadImage(f, out.get(), palette, capacity);
    m.Close(f);
    return depth;
}

std::vector<uint8_t> Pixels(Pic& p, size_t n) { return std::vector<uint8_t>(p.bytes(), p.bytes() + n); }

}  // namespace

TEST_F(PoolTest, HandWrittenPicturesDecode) {
    struct Case {
        const char* what;
        Bytes file;
        int depth;
        int width, height;
        std::vector<uint8_t> pixels;
    };
    std::vector<uint8_t> palette(768);
    // The product wraps at 256, so entry 37 holds 259 - 256 = 3. Neighbouring bytes differ, which
    // exposes a palette read from the wrong place.
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i * 7);
    // The size in each head is the unpacked size. Byte runs are count and value, and a count of 0
    // yields nothing. A word count with the top bit set is negative: 0xFFFD is -3, so three
    // literal words follow, while 5 repeats the next word five times. TPF holds four planes, plane
    // k having pixels k, k + 4 and so on, counted through the whole picture and not per row: six
    // pixels are stored in the order 0, 4, 1, 5, 2, 3.
    const Case cases[] = {
        {"raw, depth 8", TbfHead("TBF", 8, 0, 4, 2, 2).U8(1).U8(2).U8(3).U8(4), 8, 2, 2, {1, 2, 3, 4}},
        {"byte run of 8", TbfHead("TBF", 8, 1, 8, 4, 2).U8(8).U8(0x11), 8, 4, 2, std::vector<uint8_t>(8, 0x11)},
        {"byte runs with an empty run",
         TbfHead("tbf", 8, 1, 8, 4, 2).U8(3).U8(0xAA).U8(0).U8(0x55).U8(5).U8(0xBB), 8, 4, 2,
         {0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB}},
        {"word runs: three literals, one word five times",
         TbfHead("TBF", 16, 2, 16, 4, 2).U16(0xFFFD).U16(0x1234).U16(0x5678).U16(0x9ABC).U16(5).U16(0xF800), 16, 4, 2,
         {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0, 0xF8, 0, 0xF8, 0, 0xF8, 0, 0xF8, 0, 0xF8}},
        {"raw, depth 16", TbfHead("TBF", 16, 0, 4, 2, 1).U16(0x07E0).U16(0x001F), 16, 2, 1, {0xE0, 0x07, 0x1F, 0x00}},
        {"depth 19 reads the palette, reports 8", TbfHead("TBF", 19, 1, 6, 3, 2).Raw(palette).U8(6).U8(9), 8, 3, 2,
         std::vector<uint8_t>(6, 9)},
        {"planes unpacked", TbfHead("TPF", 8, 0, 6, 3, 2).U8(0).U8(4).U8(1).U8(5).U8(2).U8(3), 8, 3, 2,
         {0, 1, 2, 3, 4, 5}},
        {"planes in runs", TbfHead("TPF", 8, 1, 8, 4, 2).U8(2).U8(7).U8(2).U8(8).U8(1).U8(9).U8(1).U8(6).U8(2).U8(5), 8,
         4, 2, {7, 8, 9, 5, 7, 8, 6, 5}},
    };
    for (const Case& c : cases) {
        Pic p(64);
        std::vector<uint8_t> got(768, 0);
        // ErrorCode is shared state and a value left by an earlier case would make this read fail,
        // so it is cleared before each one.
        ErrorCode = 0;
        EXPECT_EQ(ReadFrom(*memory_, c.file.b, p, got.data(), 64), c.depth) << c.what;
        EXPECT_EQ(ErrorCode, 0) << c.what;
        EXPECT_EQ(p.get()->width, c.width) << c.what;
        EXPECT_EQ(p.get()->height, c.height) << c.what;
        EXPECT_EQ(Pixels(p, c.pixels.size()), c.pixels) << c.what;
        // The case is picked by the word in its description, so rewording that text can silently
        // drop this check.
        if (std::strstr(c.what, "palette")) EXPECT_EQ(got, palette);
    }
}

// With a null palette the reader still has to move past the 768 palette bytes. If it did not, the
// pixels would come out as 0xEE instead of 1 and 2.
TEST_F(PoolTest, PaletteIsSkippedWithoutABuffer) {
    std::vector<uint8_t> palette(768, 0xEE);
    Pic p(16);
    EXPECT_EQ(ReadFrom(*memory_, TbfHead("TBF", 19, 0, 2, 2, 1).Raw(palette).U8(1).U8(2).b, p, nullptr, 16), 8);
    EXPECT_EQ(Pixels(p, 2), (std::vector<uint8_t>{1, 2}));
}

TEST_F(PoolTest, EncoderWritesTheKnownRuns) {
    struct Case {
        const char* what;
        int compression, depth, width, height;
        std::vector<uint8_t> pixels, packed;
    };
    // The exact packed bytes are fixed here, which a round trip alone would not do. A run of 300
    // is split into 254 + 46. In the word case 0xFE 0xFF is -2 in little-endian order, so words 1
    // and 2 follow as literals, then count 2 repeats word 7.
    const Case cases[] = {
        {"byte run", 1, 8, 4, 2, std::vector<uint8_t>(8, 0x11), {8, 0x11}},
        {"byte runs stop at 254", 1, 8, 300, 1, std::vector<uint8_t>(300, 3), {254, 3, 46, 3}},
        {"word literals then a run", 2, 16, 4, 1, {1, 0, 2, 0, 7, 0, 7, 0}, {0xFE, 0xFF, 1, 0, 2, 0, 2, 0, 7, 0}},
        {"raw", 0, 8, 3, 1, {9, 8, 7}, {9, 8, 7}},
    };
    for (const Case& c : cases) {
        Pic p(c.width, c.height, c.depth / 8);
        std::memcpy(p.bytes(), c.pixels.data(), c.pixels.size());
        ASSERT_EQ(memory_->WriteImage("out", p.get(), nullptr, c.compression, c.depth), 1) << c.what;
        std::vector<uint8_t> file = ReadFile(dir_ / "out.TBF");
        // The head carries the unpacked byte count whatever the compression, so it is built from
        // the pixels and not from the packed data.
        Bytes head = TbfHead("TBF", c.depth, c.compression, uint32_t(c.pixels.size()), c.width, c.height);
        ASSERT_GE(file.size(), 16u) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16), head.b) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, file.end()), c.packed) << c.what;
    }
}

// Every compression at every depth, small and odd sizes and pictures whose packed data
// runs over the 63990-byte and 31990-word blocks, through a file and through a pool.
TEST_F(PoolTest, RoundTripsOfEveryCompressionAndDepth) {
    // The fixed seed gives the same pictures on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    struct Shape { const char* what; int width, height; int pattern; };
    const Shape shapes[] = {
        {"1 x 1", 1, 1, 0},
        {"odd 3 x 3", 3, 3, 0},
        {"noise over the blocks", 300, 257, 0},
        {"runs and literals over the blocks", 512, 300, 1},
        {"one colour, long runs", 700, 200, 2},
    };
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(255 - i);
    // Pattern 0 draws a new random byte for each pixel byte. Pattern 1 makes stretches of 1 to 700
    // bytes, about a third of them noise and the rest one value, so some runs exceed the 254
    // limit. Pattern 2 is a single value. Lengths are in bytes, so at depth 16 a stretch may start
    // in the middle of a word.
    auto fill = [&](std::vector<uint8_t>& px, int pattern) {
        size_t i = 0;
        while (i < px.size()) {
            if (pattern == 2) { px[i++] = 0x42; continue; }
            size_t run = pattern == 1 ? size_t(rng() % 700) + 1 : 1;
            uint8_t v = uint8_t(rng());
            bool literal = pattern == 0 || rng() % 3 == 0;
            for (size_t k = 0; k < run && i < px.size(); ++k) px[i++] = literal ? uint8_t(rng()) : v;
        }
    };
    FILE* pool = memory_->Open("pool.dat", "wb+");
    ASSERT_NE(pool, nullptr);
    // The pool head is 8 bytes with the entry count, still 0, in bytes 6 and 7. The length is
    // given explicitly because the text contains zero bytes. The file is opened for update since
    // each append goes back to change what is already written.
    fwrite("CVD\0\x15\0\0\0", 1, 8, pool);
    struct Entry { std::vector<uint8_t> pixels; int width, height, depth; bool palette; uint32_t offset; };
    std::vector<Entry> entries;
    for (int compression : {0, 1, 2})
        for (int depth : {8, 16, 19})
            for (const Shape& s : shapes) {
                // Depth 19 is not passed to the writer: it is requested by depth 8 together with a
                // palette, and the reader reports it as 8 again.
                const int bpp = depth == 16 ? 2 : 1, writeDepth = depth == 19 ? 8 : depth;
                const uint8_t* pal = depth == 19 ? palette.data() : nullptr;
                std::vector<uint8_t> px(size_t(s.width) * size_t(s.height) * size_t(bpp));
                fill(px, s.pattern);
                Pic p(s.width, s.height, bpp);
                std::memcpy(p.bytes(), px.data(), px.size());
                std::string what = std::string(s.what) + ", compression " + std::to_string(compression) + ", depth " +
                                   std::to_string(depth);
                ErrorCode = 0;
                ASSERT_EQ(memory_->WriteImage("round", p.get(), pal, compression, writeDepth), 1) << what;
                // The block holds exactly the pixels of this picture, so a read that runs over
                // reaches the guard word soon.
                Pic back(uint32_t(px.size()));
                std::vector<uint8_t> gotPalette(768, 0);
                ASSERT_EQ(memory_->ReadImageFile("round", back.get(), gotPalette.data(), uint32_t(px.size())), writeDepth)
                    << what;
                EXPECT_EQ(ErrorCode, 0) << what;
                EXPECT_EQ(back.get()->width, s.width) << what;
                EXPECT_EQ(back.get()->height, s.height) << what;
                EXPECT_TRUE(Pixels(back, px.size()) == px) << what;
                if (pal) EXPECT_EQ(gotPalette, palette) << what;
                // The reader never writes past the picture.
                EXPECT_EQ(back.store.back(), 0xA5A5) << what;
                // Noise of 300 x 257 is at least 77100 bytes and does not shrink, so the file must
                // be larger than one 63990-byte block plus the 16-byte head. This proves that the
                // shape really crosses a block boundary.
                if (s.pattern == 0 && s.width == 300)
                    EXPECT_GT(std::filesystem::file_size(dir_ / "round.TBF"), 63990u + 16u) << what;

                // Must be taken before the append, while the file stands where the new chunk will
                // begin. The chunk header is 6 bytes, so the offset recorded for the entry is
                // chunk + 6, the start of its data.
                long chunk = ftell(pool);
                ASSERT_EQ(memory_->AppendPoolPicture(pool, p.get(), pal, compression, writeDepth), 1) << what;
                entries.push_back({px, s.width, s.height, writeDepth, pal != nullptr, uint32_t(chunk + 6)});
            }
    // The offset table closes the pool: one 4-byte little-endian offset per entry, in entry order.
    // It can be written once the last append has left the file at its end.
    for (const Entry& e : entries) {
        uint8_t o[4] = {uint8_t(e.offset), uint8_t(e.offset >> 8), uint8_t(e.offset >> 16), uint8_t(e.offset >> 24)};
        fwrite(o, 1, 4, pool);
    }
    memory_->Close(pool);

    pool = memory_->Open("pool.dat", "rb");
    // Going backwards shows that a seek does not depend on where the previous read stopped. The
    // test comes before the decrement, so the unsigned index visits 0 and then ends without
    // wrapping.
    for (size_t i = entries.size(); i-- > 0;) {
        const Entry& e = entries[i];
        ErrorCode = 0;
        ASSERT_EQ(memory_->SeekPoolEntry(pool, int(i)), int(i));
        // The entry's chunk header stands just before its data.
        long at = ftell(pool);
        uint8_t ch[6];
        fseek(pool, at - 6, SEEK_SET);
        // Reading the 6 header bytes also brings the file back to the entry's data, where
        // ReadImage below has to start.
        ASSERT_EQ(fread(ch, 1, 6, pool), 6u);
        EXPECT_EQ(ch[4], 1);
        // The top byte is widened to unsigned before the shift, because shifting a large value by
        // 24 would overflow an int.
        uint32_t length = uint32_t(ch[0] | ch[1] << 8 | ch[2] << 16 | uint32_t(ch[3]) << 24);
        // The length covers the data without the 6-byte header, so data start plus length must hit
        // the next chunk. The last entry gets -1 and is not compared, since the offset table
        // follows it.
        long next = i + 1 < entries.size() ? long(entries[i + 1].offset) - 6 : -1;
        if (next > 0) EXPECT_EQ(long(at + long(length)), next) << i;
        Pic back(uint32_t(e.pixels.size()));
        // No palette buffer is passed, so entries written with a palette also check that it is
        // skipped inside a pool.
        EXPECT_EQ(memory_->ReadImage(pool, back.get(), nullptr, uint32_t(e.pixels.size())), e.depth) << i;
        EXPECT_TRUE(Pixels(back, e.pixels.size()) == e.pixels) << i;
    }
    memory_->Close(pool);
}

TEST_F(PoolTest, SeekClampsToTheLastEntry) {
    std::vector<Bytes> five;
    for (int i = 0; i < 5; ++i) five.push_back(TbfHead("TBF", 8, 0, 1, 1, 1).U8(uint8_t(i)));
    WriteFile("five.dat", Pool(five).b);
    FILE* f = memory_->Open("five.dat", "rb");
    // Index 7 of five entries lands on 4, and the return value tells the caller which entry was
    // really chosen. Each picture's single pixel equals its index, so the read below confirms the
    // position.
    EXPECT_EQ(memory_->SeekPoolEntry(f, 7), 4);
    Pic p(4);
    EXPECT_EQ(memory_->ReadImage(f, p.get(), nullptr, 4), 8);
    EXPECT_EQ(p.bytes()[0], 4);
    memory_->Close(f);
}

// Damaged pools: every failure has its code, and none is reported as the entry asked for.
TEST_F(PoolTest, DamagedPoolsFailWithTheirCode) {
    Bytes good = Pool({TbfHead("TBF", 8, 0, 1, 1, 1).U8(1), TbfHead("TBF", 8, 0, 1, 1, 1).U8(2)});
    // Returns a copy of the good pool with the low bytes of value written at the given position in
    // little-endian order, leaving good intact for the next case.
    auto with = [&](size_t at, uint32_t value, int bytes) {
        Bytes b = good;
        for (int i = 0; i < bytes; ++i) b.b[at + size_t(i)] = uint8_t(value >> (8 * i));
        return b;
    };
    Bytes truncatedTable = good;
    // With 4-byte offsets at the end of the file, cutting 6 bytes removes the last offset and half
    // of the one before it.
    truncatedTable.b.resize(good.size() - 6);
    struct Case { const char* what; Bytes file; int16_t error; };
    // Code 9 marks data that ends too early or a pool without entries, and 15 marks contents that
    // contradict the file. A count of 60000 would need a table of 240000 bytes. Offset 3 lies
    // inside the 8-byte head.
    const Case cases[] = {
        {"empty file", Bytes(), 9},
        {"short header", Bytes().Text("CVD", 3).U8(0).U16(21), 9},
        {"no entries", with(6, 0, 2), 9},
        {"count beyond the offset table", with(6, 60000, 2), 15},
        {"offset outside the file", with(good.size() - 4, 0xFFFFFF00u, 4), 15},
        {"offset into the header", with(good.size() - 4, 3, 4), 15},
        {"truncated offset table", truncatedTable, 15},
    };
    for (const Case& c : cases) {
        WriteFile("bad.dat", c.file.b);
        FILE* f = memory_->Open("bad.dat", "rb");
        ErrorCode = 0;
        // Entry 1 is requested because the damaged offsets are those of the last entry. The
        // expected -1 separates failure from the clamping that a healthy pool does.
        EXPECT_EQ(memory_->SeekPoolEntry(f, 1), -1) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        memory_->Close(f);
    }
}

TEST_F(PoolTest, DamagedPicturesFailWithoutWritingPastThePicture) {
    struct Case { const char* what; Bytes file; int16_t error; };
    // Several heads are built to pass a simpler check: -2 x -2 gives the stated size 4, 2 x 0
    // gives 0, and 0xFFFFFFFE plus the 4-byte head wraps to 2 in 32 bits. Word count 0x8000 is
    // -32768, whose negation does not fit 16 bits. Code 5 means that the picture is valid but
    // larger than the capacity, here 4096 against 64.
    const Case cases[] = {
        {"no pixels", TbfHead("TBF", 8, 0, 4, 2, 2), 9},
        {"header cut short", Bytes().Text("TBF", 3).U8(0).U16(8), 9},
        {"pixels cut short", TbfHead("TBF", 8, 0, 16, 4, 4).Fill(10, 1), 9},
        {"runs cut short", TbfHead("TBF", 8, 1, 16, 4, 4).U8(10).U8(1), 9},
        {"palette cut short", TbfHead("TBF", 19, 0, 1, 1, 1).Fill(100, 0), 9},
        {"wrong magic", TbfHead("TXF", 8, 0, 4, 2, 2).Fill(4, 1), 15},
        {"a font is no picture", TbfHead("TFF", 8, 0, 4, 2, 2).Fill(4, 1), 15},
        {"unknown depth", TbfHead("TBF", 12, 0, 4, 2, 2).Fill(4, 1), 15},
        {"unknown compression", TbfHead("TBF", 8, 3, 4, 2, 2).Fill(4, 1), 15},
        {"size not width x height", TbfHead("TBF", 8, 0, 5, 2, 2).Fill(5, 1), 15},
        {"size not x 2 at depth 16", TbfHead("TBF", 16, 0, 4, 2, 2).Fill(8, 1), 15},
        {"negative width", TbfHead("TBF", 8, 0, 4, -2, -2).Fill(4, 1), 15},
        {"zero height", TbfHead("TBF", 8, 0, 0, 2, 0), 15},
        {"size that wraps with its head", TbfHead("TBF", 16, 0, 0xFFFFFFFEu, 32767, 32767), 15},
        {"byte run past the picture", TbfHead("TBF", 8, 1, 8, 4, 2).U8(200).U8(1), 15},
        {"word run past the picture", TbfHead("TBF", 16, 2, 8, 2, 2).U16(1000).U16(7), 15},
        {"word literals past the picture", TbfHead("TBF", 16, 2, 8, 2, 2).U16(0x8000).Fill(64, 3), 15},
        {"plane run past the picture", TbfHead("TPF", 8, 1, 8, 4, 2).U8(9).U8(1), 15},
        {"bigger than the block it is read into", TbfHead("TBF", 8, 0, 4096, 64, 64).Fill(4096, 1), 5},
    };
    for (const Case& c : cases) {
        Pic p(uint32_t(64));
        ErrorCode = 0;
        EXPECT_EQ(ReadFrom(*memory_, c.file.b, p, nullptr, 64), 0) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        // Runs that overshoot must be refused before they are written, so the guard word is
        // checked after failures too.
        EXPECT_EQ(p.store.back(), 0xA5A5) << c.what;
    }
}

TEST_F(PoolTest, AnEarlierErrorStopsTheRead) {
    Pic p(8);
    // A pending error is set by hand while the file itself is valid. The read returns 0 and
    // replaces the 8 with 9, which is why the other tests clear ErrorCode before they read.
    ErrorCode = 8;
    WriteFile("p.bin", TbfHead("TBF", 8, 0, 1, 1, 1).U8(5).b);
    FILE* f = memory_->Open("p.bin", "rb");
    EXPECT_EQ(memory_->ReadImage(f, p.get(), nullptr, 8), 0);
    EXPECT_EQ(ErrorCode, 9);
    memory_->Close(f);
}

TEST_F(PoolTest, AppendCountsEntriesAndPatchesTheLength) {
    FILE* pool = memory_->Open("a.dat", "wb+");
    fwrite("CVD\0\x15\0\0\0", 1, 8, pool);
    Pic p(2, 2, 2);
    // The four texels are 0x1111, 0x2222, 0x3333 and 0x4444, so the word compression finds no
    // repeats.
    for (int i = 0; i < 4; ++i) PictureTexels(p.get())[i] = uint16_t(0x1111 * (i + 1));
    ASSERT_EQ(memory_->AppendPoolPicture(pool, p.get(), nullptr, 0, 16), 1);
    ASSERT_EQ(memory_->AppendPoolPicture(pool, p.get(), nullptr, 2, 16), 1);
    long end = ftell(pool);
    memory_->Close(pool);
    std::vector<uint8_t> f = ReadFile(dir_ / "a.dat");
    // The file position after an append equals the file size, so the writer returns to the end
    // after patching and the next append can follow directly.
    ASSERT_EQ(long(f.size()), end);
    EXPECT_EQ(f[6], 2);
    // Chunk 1: length 16 + 8, type 1; chunk 2 starts after it.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 8, f.begin() + 14), (std::vector<uint8_t>{24, 0, 0, 0, 1, 0}));
    // The second chunk starts at 8 + 6 + 24 = 38, and its type byte follows the 4-byte length.
    EXPECT_EQ(f[8 + 6 + 24 + 4], 1);
}

TEST_F(PoolTest, SizeByTypeAndNames) {
    WriteFile("raw.bin", std::vector<uint8_t>(600, 1));
    WriteFile("snd.VOC", std::vector<uint8_t>(1026, 1));
    std::vector<uint8_t> mod(10000, 0);
    // The tag at byte 1080 decides how much of a MOD file is left out of the size: 512 bytes with
    // it, 32 without it.
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    WriteFile("tag.MOD", mod);
    WriteFile("plain.MOD", std::vector<uint8_t>(10000, 0));
    WriteFile("pic.TBF", TbfHead("TBF", 16, 0, 8, 2, 2).Fill(8, 0).b);
    // Pictures are sized only when the reader would take their header and the file can
    // hold their pixels at the tightest runs: 255 bytes in two, 32767 words in four.
    Bytes runs = TbfHead("TBF", 8, 1, 510, 255, 2).U8(255).U8(1).U8(255).U8(2);
    WriteFile("runs.TBF", runs.b);
    runs.b.pop_back();
    WriteFile("runscut.TBF", runs.b);
    WriteFile("huge.TBF", TbfHead("TBF", 16, 2, 32767u * 32767u * 2, 32767, 32767).Fill(8, 0).b);
    // 65534 words are two runs of 32767, which need 8 bytes. The next file has 7 and must be
    // refused.
    WriteFile("words.TBF", TbfHead("TBF", 16, 2, 65534u * 2, 32767, 2).Fill(8, 0).b);
    WriteFile("wordscut.TBF", TbfHead("TBF", 16, 2, 65534u * 2, 32767, 2).Fill(7, 0).b);
    WriteFile("lie.TBF", TbfHead("TPF", 8, 0, 0xFFFFFFF0u, 2, 2).Fill(4, 0).b);
    WriteFile("pal.TBF", TbfHead("TBF", 19, 0, 4, 2, 2).Fill(768 + 4, 0).b);
    WriteFile("palcut.TBF", TbfHead("TBF", 19, 0, 4, 2, 2).Fill(768 + 3, 0).b);
    struct Case { const char* name; int type; uint32_t size; int16_t error; };
    // A picture's size is its pixels plus the 4-byte head, without the palette: 8 + 4 = 12 and 510
    // + 4 = 514. The VOC size leaves out 26 bytes. Types other than 200 supply their own
    // extension, so snd.xyz finds snd.VOC and a bare name works as well. Failures return 0 with
    // code 8 for a missing file, 9 for too little data and 15 for a bad head.
    const Case cases[] = {
        {"raw.bin", 200, 600, 0}, {"snd.xyz", 4, 1000, 0}, {"tag", 7, 9488, 0}, {"plain.m", 7, 9968, 0},
        {"pic", 1, 12, 0},        {"missing", 1, 0, 8},    {"runs", 1, 514, 0}, {"runscut", 5, 0, 9},
        {"huge", 1, 0, 9},        {"words", 1, 131072, 0}, {"wordscut", 1, 0, 9}, {"lie", 5, 0, 15},
        {"pal", 1, 8, 0},         {"palcut", 1, 0, 9},
    };
    for (const Case& c : cases) {
        ErrorCode = 0;
        EXPECT_EQ(memory_->SizeByType(c.name, c.type), c.size) << c.name;
        EXPECT_EQ(ErrorCode, c.error) << c.name;
    }
    // Forward slashes become backslashes and an existing extension is replaced, while a name
    // without one gets it appended.
    EXPECT_STREQ(memory_->BuildName("data/pics/logo.pcx", "TBF"), "data\\pics\\logo.TBF");
    EXPECT_STREQ(memory_->BuildName("logo", "TFF"), "logo.TFF");
}
