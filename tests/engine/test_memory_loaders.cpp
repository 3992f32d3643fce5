// The memory manager's loaders and its remaining calls: each loader's block, the memory
// total after failures, the readers that take a capacity, and the font builder.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "picture_fixture.h"

using namespace picfix;

namespace {

using Loaders = Folder;

// The manager keeps a block's length in the four bytes right before the address it hands out, and
// that length counts those four bytes too: Alloc(100) reads back as 104. memcpy does the read, so
// no aligned uint32_t is assumed there.
uint32_t BlockSize(const void* block) {
    uint32_t size;
    std::memcpy(&size, static_cast<const uint8_t*>(block) - 4, 4);
    return size;
}

// A zeroed picture in caller-owned memory, outside the manager's total. One word holds the
// four-byte width and height, and the extra word at the end covers the rounding down of the
// division: 5 x 2 x 1 gives 1 + 2 + 1 words, 16 bytes for the 14 in use.
struct Pic {
    std::vector<uint32_t> store;
    Pic(int w, int h, int bpp) : store(1 + size_t(w * h * bpp) / 4 + 1, 0) {
        get()->width = int16_t(w);
        get()->height = int16_t(h);
    }
    // The pointer leads into store, so it is good only while this Pic lives and store keeps its
    // size.
    Picture* get() { return reinterpret_cast<Picture*>(store.data()); }
    uint8_t* bytes() { return PictureBytes(get()); }
};

}  // namespace

TEST_F(Loaders, BlocksAreAlignedForRecordsWithPointers) {
    // The length field takes four bytes in front of the block, yet the block itself has to start
    // on a multiple of 16. Small and odd sizes show that this holds whatever the size.
    for (uint32_t size : {1u, 3u, 100u, 4096u}) {
        void* p = memory_->Alloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_EQ(BlockSize(p), size + 4);
        memory_->Free(p);
    }
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

TEST_F(Loaders, GlobalPairKeepsTheSameTotal) {
    void* a = memory_->AllocGlobal(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(memory_->GetTotal(), 104u);
    EXPECT_EQ(static_cast<uint8_t*>(a)[99], 0);
    memory_->ClearBlock(nullptr, 10);
    std::memset(a, 0x7F, 100);
    // Clearing 60 of the 100 bytes pins the exact end: byte 59 is zero and byte 60 keeps its 0x7F.
    memory_->ClearBlock(a, 60);
    EXPECT_EQ(static_cast<uint8_t*>(a)[59], 0);
    EXPECT_EQ(static_cast<uint8_t*>(a)[60], 0x7F);
    // A block from Alloc goes back through FreeGlobal: both pairs count in one total, which has to
    // return to zero.
    void* b = memory_->Alloc(10);
    memory_->FreeGlobal(b);
    memory_->FreeGlobal(a);
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

TEST_F(Loaders, MemoryStatusSaturatesAt32Bits) {
    MemoryStatus s;
    // A field that the call leaves unwritten would keep 0xAB in its bytes and show up in the
    // comparisons below.
    std::memset(&s, 0xAB, sizeof s);
    uint64_t available = memory_->GetMemoryStatus(&s);
    uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    // Sizes beyond 32 bits are held at the largest value. A plain cast would turn 4 GB into 0.
    auto cap = [](uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); };
    EXPECT_EQ(s.totalPhysical, cap(physical));
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);
    EXPECT_EQ(s.availablePhysical, cap(available));
    EXPECT_GE(s.totalPageFile, s.totalPhysical);
    // A 64-bit address space is far beyond 32 bits: the field holds the largest value, not a wrapped one.
    EXPECT_EQ(s.totalVirtual, 0xFFFFFFFFu);
    EXPECT_EQ(memory_->GetMemoryStatus(nullptr) > 0, true);
}

TEST_F(Loaders, PcxAndImageLoaders) {
    Pic src(5, 2, 1);
    // The values run 0, 30 and so on to 240, then 270 wraps to 14. 210 and 240 have both top bits
    // set, which marks a run count in PCX, so these two pixels survive only if the writer stores
    // them as runs.
    for (int i = 0; i < 10; ++i) src.bytes()[i] = uint8_t(i * 30);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i % 64);
    ASSERT_EQ(memory_->WritePcx("p", src.get(), palette.data(), 8), 1);
    ASSERT_EQ(memory_->WritePcx("bare", src.get(), nullptr, 8), 1);
    Picture* p = nullptr;
    uint8_t* pal = nullptr;
    EXPECT_EQ(memory_->pcx_adr("p", &p, &pal), 8);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(pal, nullptr);
    // Ten pixels, four bytes of width and height, four bytes of length field.
    EXPECT_EQ(BlockSize(p), 10u + 4u + 4u);
    EXPECT_EQ(std::memcmp(PictureBytes(p), src.bytes(), 10), 0);
    EXPECT_EQ(std::vector<uint8_t>(pal, pal + 768), palette);
    memory_->Free(p);
    memory_->Free(pal);
    // Without a palette in the file: the picture alone, no error left.
    ErrorCode = 0;
    EXPECT_EQ(memory_->pcx_adr("bare", &p, &pal), 8);
    EXPECT_EQ(ErrorCode, 0);
    // pal still held the address freed above, so this passes only if the loader itself writes null
    // when the file has no palette.
    EXPECT_EQ(pal, nullptr);
    memory_->Free(p);
    EXPECT_EQ(memory_->GetTotal(), 0u);
    // A damaged picture: nothing allocated is left.
    std::vector<uint8_t> file = ReadFile(dir_ / "p.PCX");
    // The 128-byte header stays whole and three bytes of data remain. Two lines need at least one
    // two-byte run each, so four bytes would be the least.
    file.resize(131);
    WriteFile(dir_ / "cut.PCX", file);
    ErrorCode = 0;
    EXPECT_EQ(memory_->pcx_adr("cut", &p, &pal), 0);
    EXPECT_EQ(ErrorCode, 9);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(memory_->GetTotal(), 0u);

    // Headers the decoder cannot lay out, or whose lines the file cannot hold even at the
    // tightest runs (63 bytes in two, never across a line), are not sized: the loader
    // allocates nothing for them (255 planes of 65535 bytes would be a 4 GB block).
    struct Head { const char* what; int encoding, bits, planes, ymin, ymax, xmax, bpl; size_t data; uint32_t size; int16_t error; };
    const Head heads[] = {
        {"3 lines of 2 planes of 6 bytes", 1, 8, 2, 4, 6, 4, 6, 64, 3 * 2 * 6 + 4, 0},
        {"255 planes", 1, 8, 255, 0, 256, 4, 65535, 64, 0, 13},
        {"5 planes", 1, 8, 5, 0, 1, 4, 10, 64, 0, 13},
        {"4 bits a plane", 1, 4, 1, 0, 1, 4, 10, 64, 0, 13},
        {"line shorter than the picture", 1, 8, 1, 0, 1, 9, 4, 64, 0, 13},
        {"last line before the first", 1, 8, 1, 9, 2, 4, 10, 64, 0, 13},
        {"40000 lines", 1, 8, 1, 0, 39999, 4, 10, 64, 0, 13},
        {"3 GB of lines in one byte", 1, 8, 3, 0, 32517, 12, 32304, 1, 0, 9},
        {"lines of 127 bytes, 3 runs each", 1, 8, 1, 0, 9, 126, 127, 60, 10 * 127 + 4, 0},
        {"lines of 127 bytes, a byte short of 3 runs each", 1, 8, 1, 0, 9, 126, 127, 59, 0, 9},
        {"raw lines", 0, 8, 2, 0, 2, 4, 6, 36, 3 * 2 * 6 + 4, 0},
        {"raw lines a byte short", 0, 8, 2, 0, 2, 4, 6, 35, 0, 9},
    };
    for (const Head& h : heads) {
        // Runs of 63 bytes of 7, which every line cuts at its end.
        std::vector<uint8_t> pcx(PcxHeaderSize + h.data, 0);
        // 0xFF is a run count of 63 in its low six bits, and the 7 after it is the value repeated.
        for (size_t i = PcxHeaderSize; i < pcx.size(); ++i) pcx[i] = (i - PcxHeaderSize) % 2 ? 7 : 0xFF;
        pcx[0] = 10, pcx[1] = 5, pcx[2] = uint8_t(h.encoding), pcx[3] = uint8_t(h.bits), pcx[65] = uint8_t(h.planes);
        // The 16-bit fields go in low byte first. The first column, bytes 4 and 5, stays 0, so the
        // picture is xmax + 1 wide.
        pcx[6] = uint8_t(h.ymin), pcx[7] = uint8_t(h.ymin >> 8), pcx[10] = uint8_t(h.ymax), pcx[11] = uint8_t(h.ymax >> 8);
        pcx[8] = uint8_t(h.xmax), pcx[9] = uint8_t(h.xmax >> 8), pcx[66] = uint8_t(h.bpl), pcx[67] = uint8_t(h.bpl >> 8);
        WriteFile(dir_ / "head.PCX", pcx);
        ErrorCode = 0;
        EXPECT_EQ(memory_->SizeByType("head", 0), h.size) << h.what;
        EXPECT_EQ(ErrorCode, h.error) << h.what;
        // The loader fails with the same code and leaves nothing; a header it sizes is read.
        ErrorCode = 0;
        EXPECT_EQ(memory_->pcx_adr("head", &p, &pal), h.error ? 0 : 8 * h.planes) << h.what;
        EXPECT_EQ(ErrorCode, h.error) << h.what;
        EXPECT_EQ(p != nullptr, h.error == 0) << h.what;
        // In the refused rows p is null here, so Free has to accept null.
        memory_->Free(p);
        memory_->Free(pal);
        EXPECT_EQ(memory_->GetTotal(), 0u) << h.what;
    }

    ErrorCode = 0;
    ASSERT_EQ(memory_->WriteImage("i8", src.get(), palette.data(), 1, 8), 1);
    Pic wide(3, 1, 2);
    ASSERT_EQ(memory_->WriteImage("i16", wide.get(), nullptr, 2, 16), 1);
    ErrorCode = 0;
    EXPECT_EQ(memory_->image_adr("i8", &p, &pal), 8);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pal, pal + 768), palette);
    EXPECT_EQ(std::memcmp(PictureBytes(p), src.bytes(), 10), 0);
    memory_->Free(p);
    memory_->Free(pal);
    EXPECT_EQ(memory_->image_adr("i16", &p, &pal), 16);
    EXPECT_EQ(pal, nullptr);
    // Three pixels of two bytes, the picture head and the length field. With no palette in the
    // file, nothing else is counted.
    EXPECT_EQ(memory_->GetTotal(), 6u + 4u + 4u);
    memory_->Free(p);
    std::vector<uint8_t> tbf = ReadFile(dir_ / "i16.TBF");
    tbf.resize(tbf.size() - 1);
    WriteFile(dir_ / "cut.TBF", tbf);
    ErrorCode = 0;
    EXPECT_EQ(memory_->image_adr("cut", &p, &pal), 0);
    EXPECT_EQ(ErrorCode, 9);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(pal, nullptr);
    EXPECT_EQ(memory_->GetTotal(), 0u);
    // The loaders close their files on the failing paths too, as with the cut pictures above.
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

TEST_F(Loaders, ChunkLoaderAndChunkReadersWithCapacity) {
    Bytes voc, tmf;
    voc.Fill(12, 0x3C);
    tmf.Text("TMF", 3).Fill(TmfHeaderSize - 3, 0);
    // The two sample bytes follow the header directly, so the whole chunk is TmfHeaderSize + 2
    // bytes long.
    tmf.b[14] = 2;   // sample 0: two bytes
    tmf.U8(0xAA).U8(0xBB);
    Bytes pool;
    pool.Text("CVD", 3).U8(0).U16(24).U16(3);
    std::vector<uint32_t> at;
    for (auto [data, type] : {std::pair{voc, 4}, std::pair{tmf, 6}, std::pair{Bytes().Fill(5, 1), 1}}) {
        // Each chunk is a length, a type and its data. The offset noted is that of the data, past
        // the six bytes before it: 14 for the first chunk, 14 + 12 + 6 = 32 for the second. The
        // offsets are written after the last chunk.
        pool.U32(uint32_t(data.size())).U16(uint32_t(type));
        at.push_back(uint32_t(pool.size()));
        pool.Raw(data.b);
    }
    for (uint32_t o : at) pool.U32(o);
    WriteFile(dir_ / "mixed.tap", pool.b);
    FILE* f = memory_->Open("mixed.tap", "rb");
    ASSERT_NE(f, nullptr);
    uint8_t* block = memory_->chunk_adr(f, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockSize(block), 12u + 4u);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 12), voc.b);
    memory_->Free(block);

    // capacity counts the bytes of chunk data. For music it leaves out the TmfMusic record in
    // front, so TmfHeaderSize + 1 is one byte short. Too small a buffer gives error 5, while a
    // wrong chunk type gives 16 from the sound reader and 15 from the music reader.
    struct Case { const char* what; int entry; uint32_t capacity; bool music; uint32_t result; int16_t error; };
    const Case cases[] = {
        {"sound", 0, 12, false, 12, 0},
        {"sound larger than the buffer", 0, 11, false, 0, 5},
        {"music chunk read as sound", 1, 1000, false, 0, 16},
        {"music", 1, 1000, true, TmfHeaderSize + 2, 0},
        {"music larger than the buffer", 1, TmfHeaderSize + 1, true, 0, 5},
        {"sound chunk read as music", 0, 1000, true, 0, 15},
    };
    for (const Case& c : cases) {
        // Words of 64 bits align the buffer for the pointers in TmfMusic. The division rounds
        // down, but the four extra words still leave at least 25 bytes of 0xEE behind the
        // capacity.
        std::vector<uint64_t> store((sizeof(TmfMusic) + c.capacity) / 8 + 4, 0xEEEEEEEEEEEEEEEEull);
        uint8_t* buffer = reinterpret_cast<uint8_t*>(store.data());
        // All cases share one stream, and the one before may have stopped anywhere in it, so each
        // seeks its chunk first.
        ASSERT_EQ(memory_->SeekPoolEntry(f, c.entry), c.entry);
        ErrorCode = 0;
        uint32_t got = c.music ? memory_->ReadTmfChunk(f, reinterpret_cast<TmfMusic*>(buffer), c.capacity)
                               : memory_->ReadVocChunk(f, buffer, c.capacity);
        EXPECT_EQ(got, c.result) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        const uint8_t* end = reinterpret_cast<const uint8_t*>(store.data() + store.size());
        // From the capacity on, no byte may change, whether the read succeeds or fails.
        for (const uint8_t* p = (c.music ? TmfData(reinterpret_cast<TmfMusic*>(buffer)) : buffer) + c.capacity; p < end; ++p)
            ASSERT_EQ(*p, 0xEE) << c.what;
        if (c.music && !c.error) {
            TmfMusic* m = reinterpret_cast<TmfMusic*>(buffer);
            ASSERT_NE(m->samples[0], nullptr);
            EXPECT_EQ(m->samples[0][1], 0xBB);
        }
    }
    memory_->Close(f);

    // A chunk length beyond the file.
    Bytes bad = pool;
    // The pool's head is eight bytes, so these are the low three bytes of the first chunk's
    // length: 12 becomes 16777215.
    bad.b[8] = 0xFF;
    bad.b[9] = 0xFF;
    bad.b[10] = 0xFF;
    WriteFile(dir_ / "bad.tap", bad.b);
    f = memory_->Open("bad.tap", "rb");
    ErrorCode = 0;
    EXPECT_EQ(memory_->chunk_adr(f, 0), nullptr);
    EXPECT_EQ(ErrorCode, 15);
    memory_->Close(f);
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

namespace {

// A depth-19 byte-run picture: header, palette of 0x50, packed (4, 9) (4, 8).
Bytes Tbf19() {
    // The picture is 4 x 2: four pixels of 9, then four of 8. Its packed form takes four bytes and
    // its unpacked form eight, which is why the tests below pass different capacities.
    Bytes b = TbfHead("TBF", 19, 1, 8, 4, 2);
    return b.Fill(768, 0x50).U8(4).U8(9).U8(4).U8(8);
}

}  // namespace

TEST_F(Loaders, RawPictureReaderTakesACapacityAndSkipsThePalette) {
    WriteFile(dir_ / "r.TBF", Tbf19().b);
    struct Case { bool palette; uint32_t capacity; int depth; int16_t error; };
    // Four bytes just hold the packed data and three do not. The depth returned is 8, that of the
    // pixels, not the 19 of the file.
    const Case cases[] = {{true, 4, 8, 0}, {false, 4, 8, 0}, {false, 3, 0, 5}, {true, 64, 8, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> block(4 + c.capacity + 8, 0xEE), pal(768, 0);
        FILE* f = memory_->Open("r.TBF", "rb");
        ErrorCode = 0;
        // Without a place for the palette its 768 bytes still have to be passed over, or the block
        // would start with 0x50.
        EXPECT_EQ(memory_->ReadImageRaw(f, reinterpret_cast<Picture*>(block.data()), c.palette ? pal.data() : nullptr,
                                        c.capacity),
                  c.depth);
        memory_->Close(f);
        EXPECT_EQ(ErrorCode, c.error);
        for (size_t i = 4 + c.capacity; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE) << c.capacity;
        if (c.error) continue;
        // The packed bytes, never the palette.
        EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.begin() + 8), (std::vector<uint8_t>{4, 9, 4, 8}));
        EXPECT_EQ(pal[767], c.palette ? 0x50 : 0);
    }
}

TEST_F(Loaders, PaletteOfAPictureKeepsTheStreamWhereItWas) {
    Bytes file;
    // Ten bytes in front of the picture tell a reader that returns to its starting position from
    // one that rewinds to the start of the file.
    file.Fill(10, 0);
    file.Raw(Tbf19().b);
    Bytes plain;
    plain.Fill(10, 0);
    plain.Raw(TbfHead("TBF", 8, 0, 1, 1, 1).U8(3).b);
    Bytes cut;
    const Bytes whole = Tbf19();
    cut.Fill(10, 0);
    // 100 bytes end before the 768 of the palette are complete.
    cut.Raw(std::vector<uint8_t>(whole.b.begin(), whole.b.begin() + 100));
    struct Case { const char* what; Bytes bytes; int result; int16_t error; };
    const Case cases[] = {{"palette", file, 1, 0}, {"no palette", plain, 0, 15}, {"cut", cut, 0, 9}};
    for (const Case& c : cases) {
        WriteFile(dir_ / "p.bin", c.bytes.b);
        FILE* f = memory_->Open("p.bin", "rb");
        std::fseek(f, 10, SEEK_SET);
        std::vector<uint8_t> pal(768, 0);
        ErrorCode = 0;
        EXPECT_EQ(memory_->ReadImagePalette(f, pal.data()), c.result) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        // The position is restored after a failure as well.
        EXPECT_EQ(std::ftell(f), 10) << c.what;
        if (c.result) {
            EXPECT_EQ(pal[0], 0x50);
            // The picture itself can be read next.
            std::vector<uint8_t> block(4 + 8);
            ErrorCode = 0;
            // This reader unpacks, so it needs room for all eight pixels. The last one lies at 4 +
            // 7 = 11.
            EXPECT_EQ(memory_->ReadImage(f, reinterpret_cast<Picture*>(block.data()), nullptr, 8), 8);
            EXPECT_EQ(block[11], 8);
        }
        memory_->Close(f);
    }
}

TEST_F(Loaders, MakeFontReadsEachGlyphAtItsOwnSize) {
    // An 8 x 2 cell; the second glyph is larger (cut), the third smaller (blank beyond it).
    Pic a(8, 2, 1), b(16, 3, 1), c(3, 1, 1);
    const uint8_t rowA[16] = {1, 0, 0, 0, 0, 0, 0, 9, 0, 1, 1, 0, 0, 0, 0, 0};
    std::memcpy(a.bytes(), rowA, 16);
    // Column 1 and the whole of row 1 are set. Read with the cell's width of 8 instead of its own
    // 16, the second row would come out blank rather than 0xFF.
    for (int i = 0; i < 48; ++i) b.bytes()[i] = uint8_t(i % 16 == 1 || i / 16 == 1 ? 1 : 0);
    const uint8_t rowC[3] = {5, 0, 5};
    std::memcpy(c.bytes(), rowC, 3);
    Picture* glyphs[] = {a.get(), b.get(), c.get(), nullptr};
    ASSERT_EQ(memory_->MakeFont("made", glyphs, 48), 1);
    std::vector<uint8_t> file = ReadFile(dir_ / "made.TFF");
    // Three glyphs of two rows, one byte a row, after a 20-byte head.
    ASSERT_EQ(file.size(), 20u + 6u);
    EXPECT_EQ(file[4], 6);
    EXPECT_EQ(file[8], 3);
    EXPECT_EQ(file[10], 48);
    EXPECT_EQ(file[12], 51);
    // One past the last character: 48 + 3.
    EXPECT_EQ(file[14], 8);
    EXPECT_EQ(file[16], 2);
    // The leftmost pixel is the top bit and any value but 0 sets it, so the 9 at the end of the
    // first row gives 0x81.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 20, file.end()), (std::vector<uint8_t>{0x81, 0x60, 0x40, 0xFF, 0xA0, 0x00}));
    // The first glyph sets the cell, and one 6 wide is refused. The glyph 3 wide above passed
    // because it was not the first.
    Pic odd(6, 2, 1);
    Picture* bad[] = {odd.get(), nullptr};
    ErrorCode = 0;
    EXPECT_EQ(memory_->MakeFont("bad", bad, 0), 0);
    EXPECT_EQ(ErrorCode, 15);
}

TEST_F(Loaders, LoadersWriteTheirLogLines) {
    memory_->SetLogMode(1);
    memory_->taf_adr("absent");
    memory_->SetLogMode(0);
    std::vector<uint8_t> log = ReadFile(dir_ / "memory.log");
    std::string text(log.begin(), log.end());
    std::string rule(29, '=');
    // The whole file is compared, so a line logged by any other call would fail the test.
    EXPECT_EQ(text, rule + " \n  taf_adr: absent ..... \n  ERROR \n " + rule + " \n ");
}
