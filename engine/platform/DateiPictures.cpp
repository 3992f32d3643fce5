// Data pools, TBF/TPF pictures and TFF fonts of the file layer. Every field is read and
// written little-endian one by one; every size a file gives is checked against the
// picture it describes and the bytes present before anything is decoded.
#include <strings.h>

#include <cstring>

#include "platform/Datei.h"
#include "platform/WinInfoMsg.h"

namespace {

// Packed data is read and written through one block buffer, in blocks of these sizes.
constexpr int TffHeaderBytes = 20;
// The byte sizes count bytes and the word sizes count words, so the word reader doubles its size.
// Each of them stays below the 65536 bytes of g_block.
constexpr uint32_t ByteBlock = 63990;
constexpr uint32_t WordBlock = 31990;
constexpr uint32_t ByteFlush = 63996;
constexpr uint32_t WordFlush = 32000;
// One buffer serves both readers and writers, so just one of them may be at work at a time; a
// second would overwrite bytes the first still needs.
uint8_t g_block[65536];

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Takes the low 16 bits and drops the rest, so a negative number converted to unsigned is stored
// in two's complement.
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v); Put16(p + 2, v >> 16); }

// Puts the stream back where it was, so it can be called in the middle of reading. Gives -1 if the
// end cannot be reached.
long FileSize(FILE* f) {
    long here = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return size;
}

// Packed bytes, refilled from the stream a block at a time.
struct BlockReader {
    FILE* f;
    uint32_t block;   // bytes per refill
    uint32_t pos = 0, end = 0;
    bool eof = false;
    // A block shorter than asked for marks the end, and the next call then fails without touching
    // the stream. Because whole blocks are taken, the stream afterwards stands past the last byte
    // decoded, not at it.
    bool Refill() {
        if (eof) return false;
        std::memset(g_block, 0, block);
        end = uint32_t(std::fread(g_block, 1, block, f));
        pos = 0;
        if (end < block) eof = true;
        return end > 0;
    }
    bool Byte(uint8_t* out) {
        if (pos >= end && !Refill()) return false;
        *out = g_block[pos++];
        return true;
    }
    // Low byte first. Each half refills by itself, so a word may straddle two blocks; a single
    // byte left at the end counts as no word.
    bool Word(uint16_t* out) {
        uint8_t lo, hi;
        if (!Byte(&lo) || !Byte(&hi)) return false;
        *out = uint16_t(lo | (hi << 8));
        return true;
    }
};

// Byte and Word do not check for space: the caller must flush before the buffer is full. A failed
// write stays recorded in ok while later flushes go on, so one test at the end is enough.
struct BlockWriter {
    FILE* f;
    uint32_t used = 0;
    bool ok = true;
    void Flush() {
        if (used && std::fwrite(g_block, 1, used, f) != used) ok = false;
        used = 0;
    }
    void Byte(uint8_t v) { g_block[used++] = v; }
    void Word(uint16_t v) { Byte(uint8_t(v)); Byte(uint8_t(v >> 8)); }
};

// Depth 19 is 8-bit pixels with a palette in the file, so it takes one byte like depth 8.
int BytesPerPixel(int depth) { return depth == 16 ? 2 : 1; }

}  // namespace

// Just splits the bytes into fields; nothing is judged here. Run CheckTbfHeader on the result
// before using its sizes. The added 0 ends the three magic characters as a string.
TbfHeader ParseTbfHeader(const uint8_t b[TbfHeaderSize]) {
    TbfHeader h;
    std::memcpy(h.magic, b, 3);
    h.magic[3] = 0;
    h.depth = int16_t(Le16(b + 4));
    h.compression = int16_t(Le16(b + 6));
    h.size = Le32(b + 8);
    h.width = int16_t(Le16(b + 12));
    h.height = int16_t(Le16(b + 14));
    return h;
}

// Returns 0 or the code for the caller to put into ErrorCode. Callers rely on size being exactly
// the pixel bytes afterwards: 320 by 200 at depth 16 must state 128000.
int CheckTbfHeader(const TbfHeader& h) {
    bool tbf = strncasecmp(h.magic, "TBF", 3) == 0, tpf = strncasecmp(h.magic, "TPF", 3) == 0;
    if (!tbf && !tpf) return 15;
    if (h.depth != 8 && h.depth != 16 && h.depth != 19) return 15;
    // TPF stops at 1 because ReadTpfPixels has no word packing and would read a 2 as unpacked
    // bytes.
    if (h.compression < 0 || h.compression > (tbf ? 2 : 1)) return 15;
    if (h.width <= 0 || h.height <= 0) return 15;
    uint64_t need = uint64_t(h.width) * uint64_t(h.height) * uint64_t(BytesPerPixel(h.depth));
    if (need != h.size) return 15;
    return 0;
}

// A lower bound for refusing files too short for their picture. Method 1 spends two bytes on up to
// 255: 1000 bytes need 4 pairs, so 8 bytes. Method 2 spends four bytes on up to 32767 words:
// 128000 bytes are 64000 words, 2 runs, again 8 bytes.
uint64_t LeastPackedBytes(int compression, uint64_t size) {
    if (compression == 1) return 2 * ((size + 254) / 255);
    if (compression == 2) return 4 * (((size + 1) / 2 + 32766) / 32767);
    return size;
}

int CheckFontHeader(const uint8_t head[20]) {
    if (strncasecmp(reinterpret_cast<const char*>(head), "TFF", 3) != 0) return 15;
    // Just the low 16 bits of the length count. ReadFont and SizeByType reduce it the same way,
    // and the three must agree or the check would cover another length than the one read.
    uint32_t length = Le32(head + 4) % 65536u;
    int count = int16_t(Le16(head + 8)), first = int16_t(Le16(head + 10)), last = int16_t(Le16(head + 12));
    int width = int16_t(Le16(head + 14)), height = int16_t(Le16(head + 16));
    if (Le16(head + 18) != 0) return 15;
    if (count <= 0 || width <= 0 || height <= 0 || width % 8 != 0) return 15;
    // The library's fonts name one code past their glyphs as the last (count 255, codes 0
    // to 255); drawing stops at the glyphs. A range beyond that is a damaged header.
    if (first < 0 || last < first || last - first > count) return 15;
    // One bit per pixel, so a row takes width / 8 bytes: 255 glyphs of 8 by 16 need 4080. The
    // product is taken in 64 bits because three 16-bit fields can exceed 32.
    if (uint64_t(count) * uint64_t(width / 8) * uint64_t(height) > length) return 15;
    return 0;
}

// On success the stream stands at the entry's data, just behind its chunk header, and ReadChunk
// and MaxChunkSize depend on that. The return value is the index really used, which may differ
// from the one asked for, or -1 with ErrorCode set.
int Datei::SeekPoolEntry(FILE* pool, int index) {
    if (!pool) { ErrorCode = 4; return -1; }
    uint8_t head[PoolHeaderSize];
    std::fseek(pool, 0, SEEK_SET);
    if (std::fread(head, 1, PoolHeaderSize, pool) != size_t(PoolHeaderSize)) {
        ErrorCode = 9;
        std::fseek(pool, 0, SEEK_SET);
        return -1;
    }
    // Not a pool: the index comes back as it was, the stream after the eight bytes read.
    if (std::memcmp(head, "CVD", 3) != 0) return index;
    int count = Le16(head + 6);
    long size = FileSize(pool);
    // With no entries, the clamping below would produce index -1.
    if (count == 0 || size < 0) {
        ErrorCode = 9;
        std::fseek(pool, 0, SEEK_SET);
        return -1;
    }
    // An offset table larger than the file: the count is damaged.
    if (uint64_t(size) < uint64_t(PoolHeaderSize) + 4u * uint64_t(count)) {
        ErrorCode = 15;
        std::fseek(pool, 0, SEEK_SET);
        return -1;
    }
    // An index out of range is moved to the nearest entry instead of failing: with 5 entries, 9
    // becomes 4 and -3 becomes 0.
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    uint8_t off[4];
    // The offset table closes the file with four bytes per entry, so it is addressed from the end.
    // In a file of 1000 bytes with 5 entries, entry 1 has its offset at 1000 - 16 = 984.
    std::fseek(pool, size - 4L * long(count - index), SEEK_SET);
    if (std::fread(off, 1, 4, pool) != 4) {
        ErrorCode = 9;
        std::fseek(pool, 0, SEEK_SET);
        return -1;
    }
    uint32_t at = Le32(off);
    // The data of an entry lies after the pool header and its own chunk header, and
    // before the offset table.
    if (at < uint32_t(PoolHeaderSize + ChunkHeaderSize) || uint64_t(at) > uint64_t(size) - 4u * uint64_t(count)) {
        ErrorCode = 15;
        std::fseek(pool, 0, SEEK_SET);
        return -1;
    }
    std::fseek(pool, long(at), SEEK_SET);
    return index;
}

// Returns the bytes written to out, at most size. Data that runs too long sets 15 and data that
// ends early sets 9, but the 9 is set just when ErrorCode is still 0.
uint32_t Datei::read_tbf_image(FILE* f, int compression, uint32_t size, uint8_t* out) {
    if (!f || !out) { ErrorCode = 4; return 0; }
    uint32_t made = 0;
    uint64_t over = 0;   // bytes the runs would have put past size
    if (compression == 1) {
        BlockReader in{f, ByteBlock};
        uint8_t count, value;
        // Pairs of count and value; a count of 0 adds nothing and the loop goes on.
        while (made < size && in.Byte(&count) && in.Byte(&value)) {
            uint32_t n = count;
            if (n > size - made) {
                ErrorCode = 15;
                // The excess must be taken before n is cut. With 2 bytes left and a count of 5,
                // over becomes 3 and n becomes 2.
                over = n - (size - made);
                n = size - made;
            }
            std::memset(out + made, value, n);
            made += n;
        }
    } else if (compression == 2) {
        BlockReader in{f, WordBlock * 2};
        uint16_t control;
        // An odd size ends in half a word: the one pad byte of the last word is dropped.
        auto put = [&](uint16_t w) {
            if (made < size) out[made++] = uint8_t(w);
            if (made < size) out[made++] = uint8_t(w >> 8);
            else ++over;
        };
        while (made < size && in.Word(&control)) {
            // The sign chooses the form: a positive count repeats the one word that follows, a
            // negative one is followed by that many separate words. Widening to 32 bits first lets
            // -32768 be negated.
            int32_t n = int16_t(control);
            uint32_t words = uint32_t(n < 0 ? -n : n);
            // Rounded up so that an odd last byte still gets its word. With size 5 and a run of 4
            // words, room is 3 and over starts at 2; the third word then drops its high half,
            // making 3, which is 8 - 5.
            uint64_t room = (uint64_t(size - made) + 1) / 2;
            if (words > room) {
                ErrorCode = 15;
                over = uint64_t(words - room) * 2;
                words = uint32_t(room);
            }
            if (n < 0) {
                uint16_t w;
                for (uint32_t i = 0; i < words && in.Word(&w); ++i) put(w);
            } else {
                uint16_t w;
                if (!in.Word(&w)) break;
                for (uint32_t i = 0; i < words; ++i) put(w);
            }
        }
    } else {
        made = uint32_t(std::fread(out, 1, size, f));
    }
    // Runs that would have written past the picture (the odd half word included): the
    // output stops at size, and with messages on the overrun is shown.
    if (over && GetMessageMode()) {
        WinInfoMsg("read_tbf_image: Heap corrupted! ");
        WinInfoMsg("pos = %lu, size = %lu diff: %lu", (unsigned long)(size + over), (unsigned long)size,
                   (unsigned long)over);
    }
    // A run past the picture was reported first; a short read says less.
    if (made < size && ErrorCode == 0) ErrorCode = 9;
    return made;
}

// The pixels come as four planes, each holding every fourth byte. For size 10, plane 0 fills bytes
// 0, 4 and 8, plane 1 fills 1, 5 and 9, plane 2 fills 2 and 6, plane 3 fills 3 and 7. The test
// against size skips planes a tiny picture does not have.
uint32_t Datei::ReadTpfPixels(FILE* f, int compression, uint32_t size, uint8_t* out) {
    if (!f || !out) { ErrorCode = 4; return 0; }
    uint32_t made = 0;
    if (compression == 1) {
        // One reader spans all planes; a new one for each would lose the bytes already buffered
        // for the next plane.
        BlockReader in{f, ByteBlock};
        for (uint32_t plane = 0; plane < 4 && plane < size; ++plane) {
            uint32_t at = plane;
            uint8_t count, value;
            while (at < size && in.Byte(&count) && in.Byte(&value)) {
                for (uint32_t i = 0; i < count; ++i) {
                    // A run belongs to one plane. What exceeds it is dropped and not carried into
                    // the next.
                    if (at >= size) { ErrorCode = 15; break; }
                    out[at] = value;
                    at += 4;
                    ++made;
                }
            }
        }
    } else {
        for (uint32_t plane = 0; plane < 4 && plane < size; ++plane)
            for (uint32_t at = plane; at < size; at += 4) {
                int c = std::fgetc(f);
                if (c == EOF) break;
                out[at] = uint8_t(c);
                ++made;
            }
    }
    // A run past the picture was reported first; a short read says less.
    if (made < size && ErrorCode == 0) ErrorCode = 9;
    return made;
}

// The stream must stand at the picture's own header, as SeekPoolEntry leaves it. Returns 8 or 16,
// or 0 with ErrorCode set; after a failed pixel read the picture already has its new size and some
// of its pixels.
int Datei::ReadImage(FILE* f, Picture* picture, uint8_t* palette, uint32_t capacity) {
    if (!f || !picture) { ErrorCode = 4; return 0; }
    uint8_t raw[TbfHeaderSize];
    if (std::fread(raw, 1, TbfHeaderSize, f) != size_t(TbfHeaderSize)) {
        ErrorCode = 9;
        return 0;
    }
    TbfHeader h = ParseTbfHeader(raw);
    if (int bad = CheckTbfHeader(h)) { ErrorCode = int16_t(bad); return 0; }
    // The decoders know just the size, not the room behind the picture, so this test is what keeps
    // them inside the buffer.
    if (h.size > capacity) { ErrorCode = 5; return 0; }
    if (h.depth == 19) {
        // Without a palette buffer the bytes are still read, since the pixels start behind them.
        uint8_t skip[PaletteSize];
        if (std::fread(palette ? palette : skip, 1, PaletteSize, f) != size_t(PaletteSize)) ErrorCode = 9;
    }
    // Also a code left from before the call: callers clear it first.
    if (ErrorCode != 0) { ErrorCode = 9; return 0; }
    // Callers see depth 8 for a picture with a palette; 19 exists just in the file.
    int depth = h.depth == 19 ? 8 : h.depth;
    picture->width = h.width;
    picture->height = h.height;
    // The byte counts returned here are not needed, because any shortfall or overrun shows in
    // ErrorCode, tested below.
    if (strncasecmp(h.magic, "TPF", 3) == 0) ReadTpfPixels(f, h.compression, h.size, PictureBytes(picture));
    else read_tbf_image(f, h.compression, h.size, PictureBytes(picture));
    if (depth == 16 && GetConvert15()) Convert565To555(PictureTexels(picture), h.size);
    if (ErrorCode != 0) return 0;
    // The result is ignored because a picture may be the last thing in its file.
    uint8_t next[ChunkHeaderSize];
    (void)std::fread(next, 1, ChunkHeaderSize, f);
    return depth;
}

int Datei::ReadImageFile(const char* name, Picture* picture, uint8_t* palette, uint32_t capacity) {
    if (!picture) { ErrorCode = 4; return 0; }
    FILE* f = Open(ReaderName(name, "TBF"), "rb");
    if (!f) { ErrorCode = 8; return 0; }
    int depth = ReadImage(f, picture, palette, capacity);
    Close(f);
    return depth;
}

// The counterpart of read_tbf_image, with count in bytes. Success leaves ErrorCode as it was; a
// failed write sets 10.
void Datei::PackPixels(FILE* f, int compression, uint32_t count, const uint8_t* data) {
    if (!f || (!data && count)) { ErrorCode = 4; return; }
    BlockWriter out{f};
    if (compression == 1) {
        uint32_t i = 0;
        while (i < count) {
            // Runs stop at 254, which fits the one-byte count. 600 equal bytes become runs of 254,
            // 254 and 92, six bytes in all.
            uint8_t v = data[i];
            uint32_t n = 1;
            while (i + n < count && n < 254 && data[i + n] == v) ++n;
            // Tested before the pair goes in, so the buffer holds at most 63996 + 2 bytes.
            if (out.used > ByteFlush) out.Flush();
            out.Byte(uint8_t(n));
            out.Byte(v);
            i += n;
        }
    } else if (compression == 2) {
        // The data as words; an odd count ends in a word padded with 0.
        uint32_t words = (count + 1) / 2;
        // Builds word k low byte first, as the reader takes it apart. The bytes 1, 2, 3 give
        // 0x0201 and 0x0003.
        auto word = [&](uint32_t k) -> uint16_t {
            uint32_t b = 2 * k;
            return uint16_t(data[b] | (b + 1 < count ? data[b + 1] << 8 : 0));
        };
        // Counts in words: flushes if n more would pass WordFlush.
        auto room = [&](uint32_t n) { if (out.used / 2 + n > WordFlush) out.Flush(); };
        uint32_t k = 0;
        while (k < words) {
            uint16_t w = word(k);
            if (k + 1 < words && word(k + 1) == w) {
                // The limit of 32766 keeps the count positive as a signed 16-bit number, since the
                // sign tells the two forms apart.
                uint32_t n = 2;
                while (k + n < words && n < 32766 && word(k + n) == w) ++n;
                room(2);
                out.Word(uint16_t(n));
                out.Word(w);
                k += n;
            } else {
                // Differing words up to the next pair of equal ones.
                uint32_t n = 1;
                while (k + n < words && n < 32766 && !(k + n + 1 < words && word(k + n + 1) == word(k + n))) ++n;
                room(1);
                // The words A B C C go out as -2 A B, then 2 C: the scan stops before C because
                // the word after it is equal.
                out.Word(uint16_t(-int32_t(n)));
                for (uint32_t j = 0; j < n; ++j) {
                    // Space is asked for word by word, so a long stretch of differing words may
                    // spread over several flushes.
                    room(1);
                    out.Word(word(k + j));
                }
                k += n;
            }
        }
    } else {
        // Unpacked data goes straight to the file, and the flush below then finds nothing to
        // write.
        if (count && std::fwrite(data, 1, count, f) != count) out.ok = false;
    }
    out.Flush();
    if (!out.ok) ErrorCode = 10;
}

namespace {

// The 16 header bytes (and the palette for depth 19) of a picture about to be written.
bool WriteTbfHead(FILE* f, const Picture* p, const uint8_t* palette, int compression, int depth, uint32_t* size) {
    // The palette decides the stored depth: 8-bit pixels with one are marked 19 and the palette
    // follows the header. For 16-bit pixels a palette passed in is ignored.
    int fileDepth = depth == 8 && palette ? 19 : depth;
    *size = uint32_t(p->width) * uint32_t(p->height) * uint32_t(BytesPerPixel(depth));
    uint8_t h[TbfHeaderSize] = {'T', 'B', 'F', 0};
    Put16(h + 4, uint32_t(fileDepth));
    Put16(h + 6, uint32_t(compression));
    Put32(h + 8, *size);
    Put16(h + 12, uint32_t(uint16_t(p->width)));
    Put16(h + 14, uint32_t(uint16_t(p->height)));
    if (std::fwrite(h, 1, TbfHeaderSize, f) != size_t(TbfHeaderSize)) return false;
    if (fileDepth == 19 && std::fwrite(palette, 1, PaletteSize, f) != size_t(PaletteSize)) return false;
    return true;
}

bool Writable(const Picture* p, int compression, int depth) {
    return p && p->width > 0 && p->height > 0 && (depth == 8 || depth == 16) && compression >= 0 && compression <= 2;
}

}  // namespace

// Success is read off ErrorCode at the end, so any code standing there by then makes the result 0.
int Datei::WriteImage(const char* name, const Picture* picture, const uint8_t* palette, int compression, int depth) {
    if (!name || !picture) { ErrorCode = 4; return 0; }
    if (!Writable(picture, compression, depth)) { ErrorCode = 15; return 0; }
    FILE* f = Open(BuildName(name, "TBF"), "wb");
    if (!f) { ErrorCode = 8; return 0; }
    uint32_t size;
    if (!WriteTbfHead(f, picture, palette, compression, depth, &size)) ErrorCode = 10;
    else PackPixels(f, compression, size, PictureBytes(picture));
    Close(f);
    return ErrorCode == 0;
}

// The stream must stand where the new entry is to begin and must allow both reading and writing.
// The pool's count is raised last, so a failure before that leaves it unchanged. No offset table
// is written here, though SeekPoolEntry needs one at the end of the file.
int Datei::AppendPoolPicture(FILE* pool, const Picture* picture, const uint8_t* palette, int compression, int depth) {
    if (!pool || !picture) { ErrorCode = 4; return 0; }
    if (!Writable(picture, compression, depth)) { ErrorCode = 15; return 0; }
    long chunk = std::ftell(pool);
    // The length is not known until the pixels are packed, so it goes out as 0 and is filled in
    // afterwards.
    uint8_t ch[ChunkHeaderSize] = {0, 0, 0, 0, uint8_t(FILETYPE_TBF), 0};
    if (std::fwrite(ch, 1, ChunkHeaderSize, pool) != size_t(ChunkHeaderSize)) { ErrorCode = 10; return 0; }
    uint32_t size;
    if (!WriteTbfHead(pool, picture, palette, compression, depth, &size)) { ErrorCode = 10; return 0; }
    PackPixels(pool, compression, size, PictureBytes(picture));
    if (ErrorCode) return 0;
    long end = std::ftell(pool);
    uint8_t len[4];
    // The chunk header itself is not counted: an unpacked 10 by 10 picture of depth 8 without a
    // palette gives 16 + 100 = 116.
    Put32(len, uint32_t(end - chunk - ChunkHeaderSize));
    std::fseek(pool, chunk, SEEK_SET);
    if (std::fwrite(len, 1, 4, pool) != 4) { ErrorCode = 10; return 0; }
    uint8_t head[PoolHeaderSize];
    // Besides moving, this seek is required by C between writing to a stream and reading from it;
    // the same holds before the header is written back.
    std::fseek(pool, 0, SEEK_SET);
    if (std::fread(head, 1, PoolHeaderSize, pool) != size_t(PoolHeaderSize)) {
        ErrorCode = 9;
        std::fseek(pool, end, SEEK_SET);
        return 0;
    }
    Put16(head + 6, uint32_t(Le16(head + 6) + 1));
    std::fseek(pool, 0, SEEK_SET);
    if (std::fwrite(head, 1, PoolHeaderSize, pool) != size_t(PoolHeaderSize)) ErrorCode = 10;
    // Back to the end of the new entry, ready for the next append.
    std::fseek(pool, end, SEEK_SET);
    return ErrorCode == 0;
}

// Expects the stream just behind a chunk header, where SeekPoolEntry leaves it, and steps back to
// read the length. An empty chunk also returns 0, so ErrorCode tells it from a failure.
uint32_t Datei::ReadChunk(FILE* f, uint8_t* buffer, uint32_t capacity) {
    if (!f || !buffer) { ErrorCode = 4; return 0; }
    uint8_t ch[ChunkHeaderSize];
    if (std::fseek(f, -long(ChunkHeaderSize), SEEK_CUR) != 0 ||
        std::fread(ch, 1, ChunkHeaderSize, f) != size_t(ChunkHeaderSize)) {
        ErrorCode = 9;
        return 0;
    }
    uint32_t length = Le32(ch);
    if (length > capacity) { ErrorCode = 5; return 0; }
    if (std::fread(buffer, 1, length, f) != length) { ErrorCode = 9; return 0; }
    return length;
}

uint32_t Datei::MaxChunkSize(const char* name, int first, int count) {
    FILE* f = Open(name, "rb");
    if (!f) { ErrorCode = 8; return 0; }
    uint32_t best = 0;
    int at = SeekPoolEntry(f, first);
    if (at >= 0) {
        uint8_t head[PoolHeaderSize];
        std::fseek(f, 0, SEEK_SET);
        int entries = std::fread(head, 1, PoolHeaderSize, f) == size_t(PoolHeaderSize) ? Le16(head + 6) : 0;
        // Reading the count moved the stream, so the entry is sought again. Passing at, not first,
        // keeps the clamped index.
        SeekPoolEntry(f, at);
        for (int i = at; i < at + count && i < entries; ++i) {
            uint8_t ch[ChunkHeaderSize];
            if (std::fseek(f, -long(ChunkHeaderSize), SEEK_CUR) != 0 ||
                std::fread(ch, 1, ChunkHeaderSize, f) != size_t(ChunkHeaderSize)) {
                ErrorCode = 9;
                break;
            }
            uint32_t length = Le32(ch);
            if (length > best) best = length;
            // Skips this entry's data and the next chunk header, landing at the next entry's data
            // as the loop expects. This relies on the entries lying one after another in index
            // order.
            if (std::fseek(f, long(length) + ChunkHeaderSize, SEEK_CUR) != 0) break;
        }
    }
    Close(f);
    return best;
}

// The block receives the 20 header bytes and the glyphs behind them, and capacity covers both.
// After a failure the header may already be in it.
int Datei::ReadFont(const char* name, uint8_t* block, uint32_t capacity) {
    if (!block) { ErrorCode = 4; return 0; }
    FILE* f = Open(ReaderName(name, "TFF"), "rb");
    if (!f) { ErrorCode = 8; return 0; }
    int ok = 0;
    if (capacity < uint32_t(TffHeaderBytes)) {
        ErrorCode = 5;   // not even the header fits
    } else if (std::fread(block, 1, TffHeaderBytes, f) != size_t(TffHeaderBytes)) {
        ErrorCode = 9;
    } else if (int bad = CheckFontHeader(block)) {
        ErrorCode = int16_t(bad);
    } else {
        uint32_t length = Le32(block + 4) % 65536u;
        // The subtraction cannot wrap, because a capacity below the header size was turned away
        // above.
        if (length > capacity - TffHeaderBytes) ErrorCode = 5;
        else if (std::fread(block + TffHeaderBytes, 1, length, f) != length) ErrorCode = 9;
        else ok = 1;
    }
    Close(f);
    return ok;
}

// The glyph length is worked out from count, width and height, not taken from the font's header.
// The caller's block must hold that many bytes behind the 20 of the header.
int Datei::WriteFont(const char* name, const uint8_t* font) {
    if (!font || !name) { ErrorCode = 4; return 0; }
    int count = int16_t(Le16(font + 8)), width = int16_t(Le16(font + 14)), height = int16_t(Le16(font + 16));
    if (count <= 0 || width <= 0 || height <= 0 || width % 8 != 0) { ErrorCode = 15; return 0; }
    uint32_t length = uint32_t(count) * uint32_t(width / 8) * uint32_t(height);
    uint8_t head[TffHeaderBytes];
    std::memcpy(head, font, TffHeaderBytes);
    // Four bytes with the closing 0, so the magic is written the same whatever the block held
    // there.
    std::memcpy(head, "TFF", 4);
    Put32(head + 4, length);
    FILE* f = Open(BuildName(name, "TFF"), "wb");
    if (!f) { ErrorCode = 8; return 0; }
    if (std::fwrite(head, 1, TffHeaderBytes, f) != size_t(TffHeaderBytes) ||
        std::fwrite(font + TffHeaderBytes, 1, length, f) != length)
        ErrorCode = 10;
    Close(f);
    return ErrorCode == 0;
}
