// pool-dump: lists a pool's header and entries as the engine's readers see them, or
// saves one entry as a bitmap to look at.
#include <cstdio>
#include <cstdlib>

#include "Lfdata.h"
#include "platform/MemoryManager.h"

namespace {

// Built byte by byte, so neither the machine's byte order nor the pointer's alignment matters.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One entry as a 24-bit bitmap, read with the engine's own readers.
int SaveEntry(MemoryManager& memory, FILE* f, int entry, const char* bmp) {
    ErrorCode = 0;
    if (memory.SeekPoolEntry(f, entry) != entry) {
        std::fprintf(stderr, "lfdata: entry %d not available (code %d)\n", entry, int(ErrorCode));
        return 1;
    }
    // The header is read twice: here to learn h.size for the buffer, then again by ReadImage,
    // which needs the file back at this position.
    long at = memory.Tell(f);
    uint8_t raw[TbfHeaderSize];
    if (memory.Read(raw, 1, TbfHeaderSize, f) != size_t(TbfHeaderSize) || CheckTbfHeader(ParseTbfHeader(raw)) != 0) {
        std::fprintf(stderr, "lfdata: entry %d: damaged header\n", entry);
        return 1;
    }
    TbfHeader h = ParseTbfHeader(raw);
    // Counted in 16-bit words: two for the width and height in front of the pixels, then h.size
    // bytes, with one spare word so an odd size is not cut. A size of 5 gives 2 + 2 + 1 words,
    // leaving 6 bytes for pixels.
    std::vector<uint16_t> block(2 + h.size / 2 + 1);
    Picture* p = reinterpret_cast<Picture*>(block.data());
    memory.Seek(f, at, SEEK_SET);
    int depth = memory.ReadImage(f, p, nullptr, h.size);
    if (depth == 0) {
        std::fprintf(stderr, "lfdata: entry %d: cannot read (code %d)\n", entry, int(ErrorCode));
        return 1;
    }
    LfImage img(p->width, p->height);
    const uint8_t* px = PictureBytes(p);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        uint32_t t = depth == 16 ? uint32_t(px[2 * i] | px[2 * i + 1] << 8) : px[i];
        // Each RGB565 channel moves to the top of its 8-bit place and the low bits stay 0, so
        // 0xFFFF becomes 0xF8FCF8. An 8-bit value is repeated in all three channels as a grey:
        // 0x80 becomes 0x808080.
        img.pixels[i] = depth == 16 ? ((t >> 11) << 19) | (((t >> 5) & 63) << 10) | ((t & 31) << 3) : t * 0x010101u;
    }
    std::vector<uint8_t> bytes = EncodeBmp24(img);
    FILE* out = std::fopen(bmp, "wb");
    bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out) std::fclose(out);
    return ok ? 0 : 1;
}

}  // namespace

int CmdPoolDump(int argc, char** argv) {
    // The count includes the subcommand's own name: 2 means list the pool, 4 means save one entry.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: lfdata pool-dump <pool file> [<entry> <bitmap file>]\n");
        return 2;
    }
    MemoryManager memory;
    memory.SetMessageMode(0);
    FILE* f = memory.Open(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "lfdata: cannot open %s\n", argv[1]);
        return 1;
    }
    uint8_t head[PoolHeaderSize];
    if (memory.Read(head, 1, PoolHeaderSize, f) != size_t(PoolHeaderSize)) {
        std::fprintf(stderr, "lfdata: %s: no pool header\n", argv[1]);
        memory.Close(f);
        return 1;
    }
    if (argc == 4) {
        int r = SaveEntry(memory, f, std::atoi(argv[2]), argv[3]);
        memory.Close(f);
        return r;
    }
    int type = head[4] | head[5] << 8, count = head[6] | head[7] << 8;
    std::printf("%s: magic %.3s, type %d, %d entries\n", argv[1], reinterpret_cast<char*>(head), type, count);
    int bad = 0;
    for (int i = 0; i < count; ++i) {
        // Cleared for each entry, so a code left by an earlier one is not printed against this
        // one.
        ErrorCode = 0;
        int at = memory.SeekPoolEntry(f, i);
        if (at != i) {
            std::printf("%4d  not available (code %d)\n", i, int(ErrorCode));
            ++bad;
            continue;
        }
        long offset = memory.Tell(f);
        uint8_t chunk[ChunkHeaderSize], raw[TbfHeaderSize];
        // The seek to an entry lands on its picture header, just past the chunk header, so step
        // back to read both in one run.
        memory.Seek(f, offset - ChunkHeaderSize, SEEK_SET);
        bool ok = memory.Read(chunk, 1, ChunkHeaderSize, f) == size_t(ChunkHeaderSize) &&
                  memory.Read(raw, 1, TbfHeaderSize, f) == size_t(TbfHeaderSize);
        if (!ok) {
            std::printf("%4d  offset %ld: cut short\n", i, offset);
            ++bad;
            continue;
        }
        TbfHeader h = ParseTbfHeader(raw);
        int check = CheckTbfHeader(h);
        std::printf("%4d  offset %8ld  length %8u  type %d  %.3s depth %2d packing %d  %4d x %-4d  %8u bytes%s\n", i, offset,
                    Le32(chunk), chunk[4] | chunk[5] << 8, h.magic, h.depth, h.compression, h.width, h.height, h.size,
                    check ? "  (damaged)" : "");
        // A damaged entry is still listed with its fields, but counts as bad, and one bad entry is
        // enough to make the exit status 1.
        bad += check != 0;
    }
    memory.Close(f);
    return bad ? 1 : 0;
}
