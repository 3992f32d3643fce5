/*
 * Turns the bytes of a Windows bitmap into a top-down page of 0x00RRGGBB pixels. ReadBitmapFile
 * gathers the whole file in memory and hands it to DecodeBitmap, which reads the header, prepares
 * either channel masks or a palette, and proves that all pixel rows lie inside the buffer before
 * it touches the output. The small readers build little-endian fields byte by byte, so neither
 * alignment nor the byte order of the machine matters.
 */
#include "LauncherBitmap.h"

#include <cstdio>

#include "host/paths.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

enum : uint32_t { BI_RGB = 0, BI_BITFIELDS = 3 };

// A channel given by a bit mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // Finds the lowest set bit and the length of the run of ones above it: 0x07E0 gives shift 5
    // and bits 6. A zero mask leaves early, because the search for a set bit would not end; Get
    // then yields 0 for that channel.
    void Set(uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint32_t Get(uint32_t v) const {
        if (!bits) return 0;
        uint32_t c = (v & mask) >> shift;
        // Wide channels keep their top 8 bits, so 1023 of 10 bits becomes 255. Narrow ones are
        // scaled with rounding: 16 of 5 bits gives (16 * 255 + 15) / 31 = 132, and the full value
        // 31 gives 255.
        if (bits >= 8) return c >> (bits - 8);
        uint32_t max = (1u << bits) - 1;
        return (c * 255 + max / 2) / max;
    }
};

}  // namespace

bool DecodeBitmap(const uint8_t* d, size_t size, LauncherBitmap* out) {
    // File header (14 bytes), then at least the 40-byte information header.
    if (!d || size < 14 + 40) return false;
    if (d[0] != 'B' || d[1] != 'M') return false;
    uint32_t offBits = U32(d + 10);
    uint32_t infoSize = U32(d + 14);
    // The sum is made in 64 bits, as a header size near 4 GB would wrap round in 32 and pass.
    if (infoSize < 40 || uint64_t(14) + infoSize > size) return false;
    int32_t width = I32(d + 18);
    int32_t height = I32(d + 22);
    uint16_t planes = U16(d + 26);
    uint16_t bpp = U16(d + 28);
    uint32_t compression = U32(d + 30);
    uint32_t clrUsed = U32(d + 46);
    if (planes != 1) return false;
    bool topDown = height < 0;
    // Negated in 64 bits, since the smallest 32-bit height has no positive counterpart.
    int64_t h64 = topDown ? -int64_t(height) : int64_t(height);
    if (width <= 0 || width > MaxBitmapSide || h64 <= 0 || h64 > MaxBitmapSide) return false;
    int w = width, h = int(h64);

    Channel r, g, b;
    if (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        // The masks follow a 40-byte header, or sit inside a longer one.
        size_t at = 14 + 40;
        if (at + 12 > size) return false;
        r.Set(U32(d + at));
        g.Set(U32(d + at + 4));
        b.Set(U32(d + at + 8));
    } else if (compression == BI_RGB) {
        if (bpp == 16) { r.Set(0x7C00); g.Set(0x03E0); b.Set(0x001F); }
        else if (bpp == 32) { r.Set(0x00FF0000); g.Set(0x0000FF00); b.Set(0x000000FF); }
        else if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
    } else {
        return false;
    }

    uint32_t palette[256] = {};
    uint32_t paletteCount = 0;
    if (bpp <= 8) {
        uint32_t maxEntries = 1u << bpp;
        // Zero colours used means a full palette; a larger count than the depth can index is cut
        // to that.
        paletteCount = clrUsed == 0 ? maxEntries : clrUsed;
        if (paletteCount > maxEntries) paletteCount = maxEntries;
        uint64_t at = 14 + uint64_t(infoSize);
        if (at + uint64_t(paletteCount) * 4 > size) return false;
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = d + at + i * 4;
            palette[i] = (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
    }

    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which take 8 words or 32
    // bytes.
    uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
    if (offBits < 14 + infoSize || uint64_t(offBits) + stride * uint64_t(h) > size) return false;

    // Nothing below can refuse the file, so a false result leaves the caller's bitmap as it was.
    out->width = w;
    out->height = h;
    out->pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last row first: with 3 rows, y = 0 reads stored row 2.
        const uint8_t* row = d + offBits + stride * uint64_t(topDown ? y : h - 1 - y);
        uint32_t* dst = &out->pixels[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            uint32_t c = 0;
            switch (bpp) {
                case 1: case 4: case 8: {
                    uint32_t bit = uint32_t(x) * bpp;
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit
                    // 12: byte 1, shift 0, the low half.
                    uint32_t idx = (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
                    c = idx < paletteCount ? palette[idx] : 0;
                    break;
                }
                case 16: {
                    uint32_t v = U16(row + x * 2);
                    c = (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
                    break;
                }
                case 24: {
                    const uint8_t* p = row + x * 3;
                    c = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                    break;
                }
                case 32: {
                    uint32_t v = U32(row + x * 4);
                    c = (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
                    break;
                }
            }
            dst[x] = c;
        }
    }
    return true;
}

LauncherBitmap* ReadBitmapFile(const char* name) {
    FILE* f = host::OpenFile(name, "rb");
    if (!f) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    // Stop well above the largest picture accepted: a huge file is no bitmap of ours.
    const size_t limit = size_t(MaxBitmapSide) * MaxBitmapSide * 4 + 4096;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes.size() + n > limit) { std::fclose(f); return nullptr; }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    std::fclose(f);
    LauncherBitmap* bmp = new LauncherBitmap;
    // An empty file arrives here with size 0 and is refused by the size check. On success the
    // caller owns the bitmap and must delete it.
    if (!DecodeBitmap(bytes.data(), bytes.size(), bmp)) {
        delete bmp;
        return nullptr;
    }
    return bmp;
}
