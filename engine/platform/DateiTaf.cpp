// TAF animations: the header, the chain of frame headers, the end tables, and the
// writer. Every offset in the file counts from the header's position (0 in a TAF file,
// 20 in a colour font). The chain is checked whole before a frame is decoded.
#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/Datei.h"
#include "platform/LeBytes.h"

using namespace lebytes;

namespace {

int BytesPerPixel(int depth) { return depth == 16 ? 2 : 1; }

// A decoder call that reports its own error without disturbing a code set before it.
int Unpack(Datei& d, FILE* f, int compression, uint32_t size, uint8_t* out) {
    int16_t before = ErrorCode;
    ErrorCode = 0;
    uint32_t made = d.read_tbf_image(f, compression, size, out);
    // A decoder that stops short without setting a code still counts as a read error (9), so a cut
    // file is not taken for a full frame.
    int err = ErrorCode ? ErrorCode : (made != size ? 9 : 0);
    ErrorCode = before;
    return err;
}

int Fail(int code) {
    ErrorCode = int16_t(code);
    return 0;
}

// The checked header and chain of a TAF file, opened by name.
struct OpenTaf {
    // After construction err must be tested first: info and frames hold checked values only when
    // it is 0. The destructor closes the file on every way out, so the methods below can return
    // early.
    Datei& d;
    FILE* f = nullptr;
    TafInfo info{};
    std::vector<TafFrameInfo> frames;
    int err = 0;
    OpenTaf(Datei& datei, const char* name) : d(datei) {
        f = d.Open(d.ReaderName(name, "TAF"), "rb");
        if (!f) { err = 8; return; }
        err = ReadTafInfo(f, 0, &info);
        if (err) return;
        frames.resize(size_t(info.count));
        err = WalkTafFrames(f, info, frames.data());
    }
    ~OpenTaf() { if (f) d.Close(f); }
    int Depth() const { return info.depth == 19 ? 8 : info.depth; }
};

int DecodeFrame(Datei& d, FILE* f, const TafInfo& info, const TafFrameInfo& fr, Picture* p, uint32_t capacity) {
    // capacity counts pixel bytes only; the picture's two size fields come on top of it.
    if (fr.size > capacity) return 5;
    if (std::fseek(f, info.base + long(fr.pixels), SEEK_SET) != 0) return 9;
    p->width = int16_t(fr.width);
    p->height = int16_t(fr.height);
    if (int err = Unpack(d, f, fr.compression, fr.size, PictureBytes(p))) return err;
    if (info.depth == 16 && d.GetConvert15()) d.Convert565To555(PictureTexels(p), fr.size);
    return 0;
}

bool Pack(Datei& d, FILE* f, int compression, uint32_t count, const uint8_t* data) {
    int16_t before = ErrorCode;
    ErrorCode = 0;
    // PackPixels is judged by ErrorCode alone, which is why the code is cleared first: one left
    // over from an earlier call would look like a failed write.
    d.PackPixels(f, compression, count, data);
    bool ok = ErrorCode == 0;
    ErrorCode = before;
    return ok;
}

// The frame-header offsets of the last end table (only with two tables).
int ReadTafLastTable(FILE* f, const TafInfo& info, uint32_t* out) {
    if (info.tables < 2) return 15;
    std::vector<uint8_t> raw(size_t(info.count) * 4);
    // The offsets follow the values table. With 3 frames and dataEnd 1000 the values fill bytes
    // 1000 to 1011 and the offsets start at 1012.
    if (!ReadAt(f, info.dataEnd + 4L * info.count, raw.data(), raw.size())) return 9;
    for (int i = 0; i < info.count; ++i) out[i] = Le32(&raw[size_t(i) * 4]);
    return 0;
}

}  // namespace

FILE* OpenBlock(const void* data, size_t size) {
    // An empty block is still a stream: a file cut before its first field.
    if (size == 0 || !data) return std::fopen("/dev/null", "rb");
    // The stream reads straight from the caller's block, so the block must outlive it. Mode rb
    // does not write, which is why const can be cast away.
    return fmemopen(const_cast<void*>(data), size, "rb");
}

// Checks the header at base and works out where the frame data ends. Errors come back as the
// result, for the public methods to put into ErrorCode; after one, info may be partly filled.
int ReadTafInfo(FILE* f, long base, TafInfo* info) {
    if (!f || !info) return 4;
    uint8_t h[TafHeaderSize];
    long size = StreamSize(f);
    if (size < 0 || !ReadAt(f, base, h, sizeof h)) return 9;
    if (strncasecmp(reinterpret_cast<const char*>(h), "TAF", 3) != 0) return 15;
    info->depth = LeI16(h + 4);
    info->count = LeI16(h + 6);
    info->total = Le32(h + 8);
    std::memcpy(info->palette, h + 12, sizeof info->palette);
    info->firstFrame = Le32(h + 780);
    info->tables = LeI16(h + 784);
    info->base = base;
    if (info->depth != 8 && info->depth != 16 && info->depth != 19) return 15;
    if (info->count <= 0 || info->tables < 0 || info->tables > 2) return 15;
    uint64_t tables = 4ull * uint64_t(info->tables) * uint64_t(info->count);
    if (uint64_t(size - base) < uint64_t(TafHeaderSize) + tables) return 15;
    // Unlike the offsets in the file, dataEnd counts from the start of the stream: a 5000-byte
    // file with 2 tables for 10 frames gives 5000 - 80 = 4920.
    info->dataEnd = size - long(tables);
    return 0;
}

// Follows the chain from firstFrame and fills one entry per frame; frames must have room for
// info.count of them. DecodeFrame relies on these checks and does not test offsets or picture
// sizes again.
int WalkTafFrames(FILE* f, const TafInfo& info, TafFrameInfo* frames) {
    uint64_t limit = uint64_t(info.dataEnd - info.base), sum = 0;
    // Each frame's header and its pixels at their tightest packing, which frames do not
    // share: more than the data part holds is a damaged chain, not a block to size.
    uint64_t packed = TafHeaderSize;
    uint32_t at = info.firstFrame;
    int bpp = BytesPerPixel(info.depth);
    for (int i = 0; i < info.count; ++i) {
        // The frame header must lie behind the file header and end before the tables. The sum is
        // made in 64 bits, since an offset near 4 GB would wrap round in 32 and pass.
        if (at < uint32_t(TafHeaderSize) || uint64_t(at) + TafFrameHeaderSize > limit) return 15;
        uint8_t h[TafFrameHeaderSize];
        if (!ReadAt(f, info.base + long(at), h, sizeof h)) return 9;
        TafFrameInfo& fr = frames[i];
        fr.compression = LeI16(h);
        fr.width = Le16(h + 2);
        fr.height = Le16(h + 4);
        fr.next = Le32(h + 6);
        fr.pixels = Le32(h + 10);
        fr.at = at;
        // A Picture keeps its sizes in 16 signed bits.
        if (fr.compression < 0 || fr.compression > 2 || fr.width <= 0 || fr.height <= 0 || fr.width > 32767 ||
            fr.height > 32767)
            return 15;
        uint64_t size = uint64_t(fr.width) * uint64_t(fr.height) * uint64_t(bpp);
        uint64_t least = LeastPackedBytes(fr.compression, size);
        if (fr.pixels < at + uint32_t(TafFrameHeaderSize) || fr.pixels > limit) return 15;
        if (fr.pixels + least > limit) return 15;
        packed += TafFrameHeaderSize + least;
        if (packed > limit) return 15;
        sum += size;
        // Stopping once the frames exceed the header's total, and demanding equality after the
        // loop, lets TafSize work from total and count alone.
        if (sum > info.total) return 15;
        fr.size = uint32_t(size);
        // Frames follow one another: a next offset that does not rise loops.
        if (i + 1 < info.count && fr.next <= at) return 15;
        // The last frame's next is neither checked nor followed; WriteTafAt leaves it 0.
        at = fr.next;
    }
    if (sum != info.total) return 15;
    // The table of frame offsets must name the headers the chain reaches.
    if (info.tables == 2) {
        std::vector<uint32_t> offsets(size_t(info.count));
        if (int err = ReadTafLastTable(f, info, offsets.data())) return err;
        for (int i = 0; i < info.count; ++i)
            if (offsets[size_t(i)] != frames[i].at) return 15;
    }
    return 0;
}

uint64_t TafFrameBytes(const TafFrameInfo* frames, int count) {
    uint64_t bytes = 0;
    // Each frame takes its pixels, 4 bytes for width and height, and padding up to a multiple of
    // 4: 50 pixel bytes give 57 & ~3 = 56. ReadTafFramesInto steps by the same formula, so the two
    // must change together.
    for (int i = 0; i < count; ++i) bytes += (uint64_t(frames[i].size) + 4 + 3) & ~uint64_t(3);
    return bytes;
}

// Lays the frames one behind the other in area and points pointers at them, so area must live as
// long as the pictures are used. After an error the entries before the failing frame are already
// set.
int ReadTafFramesInto(Datei& d, FILE* f, const TafInfo& info, const TafFrameInfo* frames, int count, uint8_t* area,
                      uint64_t areaBytes, Picture** pointers) {
    if (TafFrameBytes(frames, count) > areaBytes) return 5;
    for (int i = 0; i < count; ++i) {
        Picture* p = reinterpret_cast<Picture*>(area);
        if (int err = DecodeFrame(d, f, info, frames[i], p, frames[i].size)) return err;
        pointers[i] = p;
        area += (uint64_t(frames[i].size) + 4 + 3) & ~uint64_t(3);
    }
    return 0;
}

// The range from first must lie inside the table. A file without tables yields zeros, not an
// error. With dataEnd 4920 and first 5, reading starts at 4940.
int ReadTafValues(FILE* f, const TafInfo& info, int first, int count, uint32_t* out) {
    if (info.tables == 0) {
        std::memset(out, 0, size_t(count) * 4);
        return 0;
    }
    std::vector<uint8_t> raw(size_t(count) * 4);
    if (count && !ReadAt(f, info.dataEnd + 4L * first, raw.data(), raw.size())) return 9;
    for (int i = 0; i < count; ++i) out[i] = Le32(&raw[size_t(i) * 4]);
    return 0;
}

uint32_t Datei::TafSize(const char* name, TafInfo* out) {
    OpenTaf t(*this, name);
    if (t.err) return uint32_t(Fail(t.err));
    if (out) *out = t.info;
    // 8 bytes a frame cover the 4 for its sizes and at most 3 of padding, so the result is never
    // less than ReadTafFrames needs. Two 8-bit frames of 50 bytes give 100 + 16 + 768 = 884, while
    // TafFrameBytes comes to 112.
    uint64_t n = uint64_t(t.info.total) + 8ull * uint64_t(t.info.count);
    uint64_t size = t.info.depth == 16 ? n * 2 : n + 768;
    if (size > 0xFFFFFFF0ull) return uint32_t(Fail(15));
    return uint32_t(size);
}

int Datei::ReadTafFrames(const char* name, uint8_t* area, uint32_t capacity, TafAnimation* animation) {
    if (!area || !animation) return Fail(4);
    OpenTaf t(*this, name);
    if (t.err) return Fail(t.err);
    // The record's frame-pointer table has room for frameCount pointers.
    if (animation->frameCount < t.info.count) return Fail(5);
    if (int err = ReadTafFramesInto(*this, t.f, t.info, t.frames.data(), t.info.count, area, capacity, animation->frames))
        return Fail(err);
    // From here on frameCount is the number of frames read, no longer the room in the table. A
    // record with room for 10 that took a 4-frame file refuses one with 6 until the caller sets
    // frameCount again.
    animation->frameCount = int16_t(t.info.count);
    animation->depth = int16_t(t.Depth());
    return t.Depth();
}

int Datei::ReadTafFrame(const char* name, Picture* picture, int frame, uint32_t capacity) {
    if (!picture) return Fail(4);
    OpenTaf t(*this, name);
    if (t.err) return Fail(t.err);
    if (frame < 0 || frame >= t.info.count) return Fail(15);
    if (int err = DecodeFrame(*this, t.f, t.info, t.frames[size_t(frame)], picture, capacity)) return Fail(err);
    return t.Depth();
}

int Datei::ReadTafRange(const char* name, Picture** pictures, int first, int end, uint32_t capacity) {
    if (!pictures) return Fail(4);
    OpenTaf t(*this, name);
    if (t.err) return Fail(t.err);
    // end is exclusive and is cut to the file before first is tested: first 8 and end 20 in a
    // 10-frame file fill pictures[0] and pictures[1], while first 10 fails with 15. capacity
    // applies to each picture, not to the range.
    if (end > t.info.count) end = t.info.count;
    if (first < 0 || first >= end) return Fail(15);
    for (int i = first; i < end; ++i) {
        if (!pictures[i - first]) return Fail(4);
        if (int err = DecodeFrame(*this, t.f, t.info, t.frames[size_t(i)], pictures[i - first], capacity)) return Fail(err);
    }
    return t.Depth();
}

int Datei::ReadTafTable(const char* name, uint32_t* buffer, uint32_t capacity) {
    if (!buffer) return Fail(4);
    OpenTaf t(*this, name);
    if (t.err) return Fail(t.err);
    if (t.info.tables < 1) return Fail(15);
    // capacity is in bytes: 103 bytes hold 25 entries, the odd 3 count for nothing.
    if (capacity / 4 < uint32_t(t.info.count)) return Fail(5);
    if (int err = ReadTafValues(t.f, t.info, 0, t.info.count, buffer)) return Fail(err);
    return 1;
}

int Datei::ReadTafOffsets(const char* name, uint32_t* buffer, uint32_t capacity) {
    if (!buffer) return Fail(4);
    OpenTaf t(*this, name);
    if (t.err) return Fail(t.err);
    if (t.info.tables < 2) return Fail(15);
    if (capacity / 4 < uint32_t(t.info.count)) return Fail(5);
    if (int err = ReadTafLastTable(t.f, t.info, buffer)) return Fail(err);
    return 1;
}

int Datei::TafFrameSizes(const char* name, uint32_t* sizes, uint32_t capacity) {
    if (!sizes) return Fail(4);
    OpenTaf t(*this, name);
    if (t.err) return Fail(t.err);
    if (capacity / 4 < uint32_t(t.info.count)) return Fail(5);
    for (int i = 0; i < t.info.count; ++i) sizes[i] = t.frames[size_t(i)].size;
    return 1;
}

// Unpacks from where the stream stands. The depth comes from the header at position 0, so the
// stream must start with a TAF header; reading it moves the position, which is put back before
// anything is unpacked.
uint32_t Datei::ReadFrameData(FILE* f, int compression, uint32_t size, uint8_t* out) {
    if (!f || !out) return uint32_t(Fail(4));
    long here = std::ftell(f);
    uint8_t h[TafHeaderSize];
    bool ok = ReadAt(f, 0, h, sizeof h);
    std::fseek(f, here, SEEK_SET);
    if (!ok) return uint32_t(Fail(9));
    if (compression < 0 || compression > 2) return uint32_t(Fail(15));
    if (int err = Unpack(*this, f, compression, size, out)) return uint32_t(Fail(err));
    if (LeI16(h + 4) == 16 && GetConvert15()) Convert565To555(reinterpret_cast<uint16_t*>(out), size);
    return size;
}

int Datei::WriteTafAt(FILE* f, Picture* const* frames, const uint8_t* palette, int compression, int depth,
                      const uint32_t* values, int tables) {
    if (!f || !frames || !frames[0]) return Fail(4);
    if ((depth != 8 && depth != 16) || compression < 0 || compression > 2 || tables < 0 || tables > 2) return Fail(15);
    int n = 0;
    // The list ends at a null pointer. The count goes into a field that ReadTafInfo reads as
    // signed 16 bits, hence the limit of 32767 frames.
    for (; frames[n]; ++n)
        if (n >= 32767 || frames[n]->width <= 0 || frames[n]->height <= 0) return Fail(15);
    // Without values there are no tables at all, even when 2 were asked for, since the offsets
    // table has its place behind a values table.
    if (!values) tables = 0;
    else if (tables == 0) tables = 1;
    long base = std::ftell(f);
    if (base < 0) return Fail(10);
    uint8_t h[TafHeaderSize] = {'T', 'A', 'F', 0};
    int fileDepth = depth == 8 && palette ? 19 : depth;
    Put16(h + 4, uint32_t(fileDepth));
    Put16(h + 6, uint32_t(n));
    if (fileDepth == 19) std::memcpy(h + 12, palette, 768);
    Put32(h + 780, uint32_t(TafFirstFrame));
    Put16(h + 784, uint32_t(tables));
    const uint8_t zero = 0;
    // The header is written again at the end with the total; the gap byte stays 0.
    if (!WriteAll(f, h, sizeof h) || !WriteAll(f, &zero, 1)) return Fail(10);
    std::vector<uint32_t> offsets;
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const Picture* p = frames[i];
        uint32_t size = uint32_t(p->width) * uint32_t(p->height) * uint32_t(BytesPerPixel(depth));
        total += size;
        long at = std::ftell(f) - base;
        if (total > 0xFFFFFFFFull || at > 0x7FFFFFF0L) return Fail(15);
        offsets.push_back(uint32_t(at));
        uint8_t fh[TafFrameHeaderSize] = {};
        Put16(fh, uint32_t(compression));
        Put16(fh + 2, uint32_t(p->width));
        Put16(fh + 4, uint32_t(p->height));
        Put32(fh + 10, uint32_t(at) + TafFrameHeaderSize + 1);
        if (!WriteAll(f, fh, sizeof fh) || !WriteAll(f, &zero, 1)) return Fail(10);
        if (!Pack(*this, f, compression, size, PictureBytes(p))) return Fail(10);
        long end = std::ftell(f) - base;
        // Where the next header starts is known only once these pixels are packed, so the next
        // field, 6 bytes into the frame header, is filled in afterwards. The last frame keeps the
        // 0 from fh.
        if (i + 1 < n) {
            uint8_t next[4];
            Put32(next, uint32_t(end));
            if (std::fseek(f, base + at + 6, SEEK_SET) != 0 || !WriteAll(f, next, 4) ||
                std::fseek(f, base + end, SEEK_SET) != 0)
                return Fail(10);
        }
    }
    // ReadTafInfo finds the tables by counting back from the end of the stream, so the values must
    // come first, the offsets second and nothing after them.
    auto table = [&](const uint32_t* v) {
        std::vector<uint8_t> raw(size_t(n) * 4);
        for (int i = 0; i < n; ++i) Put32(&raw[size_t(i) * 4], v[i]);
        return WriteAll(f, raw.data(), raw.size());
    };
    if (tables >= 1 && !table(values)) return Fail(10);
    if (tables == 2 && !table(offsets.data())) return Fail(10);
    long end = std::ftell(f);
    Put32(h + 8, uint32_t(total));
    if (std::fseek(f, base, SEEK_SET) != 0 || !WriteAll(f, h, sizeof h) || std::fseek(f, end, SEEK_SET) != 0)
        return Fail(10);
    return 1;
}

int Datei::WriteTaf(const char* name, Picture* const* frames, const uint8_t* palette, int compression, int depth,
                    const uint32_t* values, int tables) {
    if (!name || !frames) return Fail(4);
    FILE* f = Open(BuildName(name, "TAF"), "wb");
    if (!f) return Fail(8);
    int ok = WriteTafAt(f, frames, palette, compression, depth, values, tables);
    // Flushing brings out write errors still held in the buffer while they can be reported; an
    // error already set is kept.
    if (std::fflush(f) != 0 && ok) ok = Fail(10);
    Close(f);
    return ok;
}

int Datei::WriteColourFont(const char* name, int first, Picture* const* glyphs, const uint8_t* palette,
                           int compression, int depth, const uint32_t* values) {
    if (!name || !glyphs || !glyphs[0]) return Fail(4);
    int n = 0;
    while (glyphs[n]) ++n;
    FILE* f = Open(BuildName(name, "TFF"), "wb");
    if (!f) return Fail(8);
    uint8_t h[20] = {'T', 'F', 'F', 0};
    int ok = WriteAll(f, h, sizeof h) ? WriteTafAt(f, glyphs, palette, compression, depth, values, 2) : Fail(10);
    if (ok) {
        // The same header fields as a 1-bit font; the length is the animation part's.
        long end = std::ftell(f);
        Put32(h + 4, uint32_t(end - 20));
        Put16(h + 8, uint32_t(n));
        Put16(h + 10, uint32_t(first));
        // One past the last character: first 32 with 96 glyphs gives 128.
        Put16(h + 12, uint32_t(first + n));
        Put16(h + 14, uint32_t(glyphs[0]->width));
        Put16(h + 16, uint32_t(glyphs[0]->height));
        Put16(h + 18, 1);
        if (std::fseek(f, 0, SEEK_SET) != 0 || !WriteAll(f, h, sizeof h) || std::fflush(f) != 0) ok = Fail(10);
    }
    Close(f);
    return ok;
}
