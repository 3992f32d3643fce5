// PCX pictures (8 bits per plane, run-length lines) and the palette readers of the
// picture formats. A run never writes past its line; a file that ends early is a short read.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Datei.h"
#include "platform/LeBytes.h"

using namespace lebytes;

namespace {

// The result is 0 so that a caller can set the code and return failure in one statement. Inside
// the if chains below the 0 is dropped and just ErrorCode carries the failure.
int Fail(int code) {
    ErrorCode = int16_t(code);
    return 0;
}

bool IsPcx(const uint8_t* h) { return h[0] == 10 && h[1] == 5; }

}  // namespace

uint64_t PcxPixelBytes(const uint8_t head[PcxHeaderSize]) {
    int bits = head[3], planes = head[65];
    int32_t xmin = LeI16(head + 4), ymin = LeI16(head + 6), xmax = LeI16(head + 8), ymax = LeI16(head + 10);
    int32_t bpl = Le16(head + 66);
    if (bits != 8 || planes < 1 || planes > 4) return 0;
    // The corner coordinates are inclusive, hence the + 1: 0 to 319 is 320 pixels. The 32-bit
    // arithmetic holds even the widest span of two 16-bit values.
    int32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    // A line shorter than the picture or a picture of no lines cannot be laid out.
    if (width <= 0 || height <= 0 || height > 32767 || bpl < width || bpl > 32767) return 0;
    return uint64_t(bpl) * uint64_t(planes) * uint64_t(height);
}

// The header must have passed PcxPixelBytes first; otherwise the height may be negative and turn
// into a huge unsigned number.
uint64_t PcxLeastFileBytes(const uint8_t head[PcxHeaderSize]) {
    uint64_t line = uint64_t(Le16(head + 66)) * uint64_t(head[65]);
    uint64_t height = uint64_t(LeI16(head + 10) - LeI16(head + 6) + 1);
    if (head[2] == 0) return PcxHeaderSize + line * height;
    // A run takes two bytes and covers at most 63, and it stops at the line's end, so each line is
    // rounded up by itself. A line of 100 bytes needs (100 + 62) / 63 = 2 runs, which is 4 bytes.
    return PcxHeaderSize + height * 2 * ((line + 62) / 63);
}

// Returns the bits per pixel (8 to 32) or 0 with ErrorCode set. Capacity counts pixel bytes and is
// checked before the picture is touched. If the data ends early, the size and the pixels decoded
// so far stay in the picture.
int Datei::DecodePcx(const uint8_t* file, size_t size, Picture* picture, uint32_t capacity) {
    if (!file || !picture) return Fail(4);
    if (size < size_t(PcxHeaderSize)) return Fail(9);
    if (!IsPcx(file)) return Fail(13);
    uint64_t need = PcxPixelBytes(file);
    if (!need) return Fail(13);
    int encoding = file[2], planes = file[65];
    int32_t width = LeI16(file + 8) - LeI16(file + 4) + 1, height = LeI16(file + 10) - LeI16(file + 6) + 1;
    int32_t bpl = Le16(file + 66);
    uint32_t line = uint32_t(bpl) * uint32_t(planes);
    if (need > capacity) return Fail(5);
    // The stored width is the bytes per line of one plane, padding included, because the rows are
    // laid out at that pitch. The visible width serves just the padding step below.
    picture->width = int16_t(bpl);
    picture->height = int16_t(height);
    uint8_t* out = PictureBytes(picture);
    size_t pos = PcxHeaderSize;
    if (encoding == 0) {
        size_t have = size - pos < need ? size - pos : size_t(need);
        std::memcpy(out, file + pos, have);
        if (have < need) return Fail(9);
    } else {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = out + size_t(y) * line;
            uint32_t made = 0;
            // The count runs over all planes of the line, so a run may pass from one plane into
            // the next.
            while (made < line) {
                if (pos >= size) return Fail(9);
                uint8_t b = file[pos++];
                // Two set top bits mark a run whose length is in the low six: 0xC5 0x20 gives five
                // bytes of 0x20. A length of 0 writes nothing but still uses up its value byte.
                if ((b & 0xC0) == 0xC0) {
                    if (pos >= size) return Fail(9);
                    uint32_t n = b & 0x3F;
                    // A run that crosses the line's end is cut there.
                    if (n > line - made) n = line - made;
                    std::memset(row + made, file[pos++], n);
                    made += n;
                } else {
                    row[made++] = b;
                }
            }
            // With an odd width and a padded line, the first byte after the pixels of each plane
            // is cleared. For width 99 and 100 bytes per line that is byte 99.
            if (width & 1)
                for (int p = 0; p < planes; ++p)
                    if (width < bpl) row[size_t(p) * size_t(bpl) + size_t(width)] = 0;
        }
    }
    return planes * 8;
}

int Datei::ReadPcx(const char* name, Picture* picture, uint32_t capacity) {
    if (!picture) return Fail(4);
    FILE* f = Open(ReaderName(name, "PCX"), "rb");
    if (!f) return Fail(8);
    long size = StreamSize(f);
    uint8_t* file = size > 0 ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
    int depth = 0;
    // Each failing step sets its code and falls through to the one exit, where the buffer is freed
    // and the file closed.
    if (size < 0) Fail(9);
    else if (size == 0) Fail(9);
    else if (!file) Fail(5);
    else if (std::fread(file, 1, size_t(size), f) != size_t(size)) Fail(9);
    else depth = DecodePcx(file, size_t(size), picture, capacity);
    std::free(file);
    Close(f);
    return depth;
}

// The whole file is built in memory before it is opened, so a refused depth or size leaves an
// existing file alone. Returns 1 or 0.
int Datei::WritePcx(const char* name, const Picture* picture, const uint8_t* palette, int depth) {
    if (!name || !picture) return Fail(4);
    // One plane of width bytes for every 8 bits of a pixel: 16- and 32-bit pictures go out
    // as two and four planes of their bytes, and read back as they were.
    if ((depth != 8 && depth != 16 && depth != 24 && depth != 32) || picture->width <= 0 || picture->height <= 0)
        return Fail(15);
    int planes = depth / 8;
    uint32_t w = uint32_t(picture->width), h = uint32_t(picture->height);
    uint8_t head[PcxHeaderSize] = {10, 5, 1, 8};
    // The first corner stays 0 from the initialiser, and the last one is inclusive: width 640 is
    // written as 639.
    Put16(head + 8, w - 1);
    Put16(head + 10, h - 1);
    Put16(head + 12, w);
    Put16(head + 14, h);
    head[65] = uint8_t(planes);
    Put16(head + 66, w);
    Put16(head + 68, 1);
    Put16(head + 70, w);
    Put16(head + 72, h);
    std::vector<uint8_t> data(head, head + PcxHeaderSize);
    uint32_t line = w * uint32_t(planes);
    const uint8_t* px = PictureBytes(picture);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = px + size_t(y) * line;
        // Runs stop at the line's end because the decoder cuts a longer one there and would lose
        // the rest.
        for (uint32_t x = 0; x < line;) {
            uint8_t v = row[x];
            uint32_t n = 1;
            while (x + n < line && n < 63 && row[x + n] == v) ++n;
            // A lone byte of 0xC0 or more would be read as a run length, so it goes out as a run
            // of one: 0xC8 becomes 0xC1 0xC8.
            if (n == 1 && v < 0xC0) data.push_back(v);
            else { data.push_back(uint8_t(0xC0 + n)); data.push_back(v); }
            x += n;
        }
    }
    if (depth == 8 && palette) {
        data.push_back(12);
        // 6-bit values to 8 bits; a value beyond 6 bits stays the brightest, never wraps.
        for (int i = 0; i < 768; ++i) data.push_back(palette[i] >= 64 ? 255 : uint8_t(palette[i] * 4));
    }
    FILE* f = Open(BuildName(name, "PCX"), "wb");
    if (!f) return Fail(8);
    // Flushing here brings a late write error to light while it can still be reported.
    int ok = WriteAll(f, data.data(), data.size()) && std::fflush(f) == 0 ? 1 : Fail(10);
    Close(f);
    return ok;
}

// PCX entries are scaled down to 6 bits; those of the other two formats are copied as stored.
int Datei::ReadPalette(const char* name, uint8_t* palette, int type) {
    if (!palette) return Fail(4);
    const char* ext = type == 0 ? "PCX" : type == 1 || type == 5 ? "TBF" : type == 2 ? "TAF" : nullptr;
    if (!ext) return Fail(15);
    FILE* f = Open(ReaderName(name, ext), "rb");
    if (!f) return Fail(8);
    int ok = 0;
    if (type == 0) {
        uint8_t h[PcxHeaderSize];
        long size = StreamSize(f);
        uint8_t tail[769];
        if (!ReadAt(f, 0, h, sizeof h)) Fail(9);
        else if (!IsPcx(h) || h[3] != 8 || h[65] != 1) Fail(15);
        else if (size < long(PcxHeaderSize + 769) || !ReadAt(f, size - 769, tail, sizeof tail) || tail[0] != 12) Fail(14);
        else {
            // Undoes the scaling of WritePcx: 63 is stored as 252 and comes back as 63, and a
            // clamped 255 gives 63 too.
            for (int i = 0; i < 768; ++i) palette[i] = uint8_t(tail[1 + i] / 4);
            ok = 1;
        }
    } else if (type == 2) {
        uint8_t h[TafHeaderSize];
        if (!ReadAt(f, 0, h, sizeof h)) Fail(9);
        else if (strncasecmp(reinterpret_cast<char*>(h), "TAF", 3) != 0 || LeI16(h + 4) != 19) Fail(15);
        else { std::memcpy(palette, h + 12, 768); ok = 1; }
    } else {
        uint8_t h[TbfHeaderSize];
        // The palette follows the header in the file, so the read further down goes on from where
        // this one ends.
        if (!ReadAt(f, 0, h, sizeof h)) Fail(9);
        else if ((Identify(reinterpret_cast<char*>(h)) != 1 && Identify(reinterpret_cast<char*>(h)) != 5) ||
                 LeI16(h + 4) != 19)
            Fail(15);
        else if (std::fread(palette, 1, 768, f) != 768) Fail(9);
        else ok = 1;
    }
    Close(f);
    return ok;
}
