// The memory manager's loaders: each sizes its file, allocates one block and reads the
// file into it. Block layouts are computed from the records' real sizes (pointers are 8
// bytes here), every stored size is checked against the file before the allocation, and
// a loader that fails releases what it allocated.
#include <sys/sysinfo.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/LeBytes.h"
#include "platform/MemoryManager.h"

using namespace lebytes;

namespace {

const char* kRule = "=============================";

constexpr uint64_t Align8(uint64_t v) { return (v + 7) & ~uint64_t(7); }
// The largest block a loader asks for: Alloc adds its header to it.
constexpr uint64_t MaxBlock = 0xFFFFFFF0ull;

// The log lines around a loader, when the memory log is on.
struct LoaderLog {
    bool on;
    LoaderLog(const char* line, const char* name) : on(MemoryLogMode() != 0) {
        if (!on) return;
        WriteLog("memory.log", "%s \n ", kRule);
        WriteLog("memory.log", line, name ? name : "");
    }
    ~LoaderLog() {
        if (on) WriteLog("memory.log", "%s \n %s \n ", ErrorCode ? " ERROR" : " OK", kRule);
    }
};

int Fail(int code) {
    ErrorCode = int16_t(code);
    return 0;
}

// Runs a reader with ErrorCode cleared; its own code, or 0 when it succeeded (the code
// from before the call is kept then).
template <class F>
int Clean(F&& read) {
    int16_t before = ErrorCode;
    ErrorCode = 0;
    read();
    int err = ErrorCode;
    if (!err) ErrorCode = before;
    return err;
}

// Where an animation's fields lie in its record.
// An animation keeps its palette only at depth 8; a colour font always carries the one of
// its header.
struct AnimationFields {
    size_t count, depth, palette, table, frames;
    bool alwaysPalette;
};
constexpr AnimationFields kTafFields{offsetof(TafAnimation, frameCount), offsetof(TafAnimation, depth),
                                     offsetof(TafAnimation, palette), offsetof(TafAnimation, offsets),
                                     offsetof(TafAnimation, frames), false};
constexpr AnimationFields kFontFields{offsetof(TffColourFont, glyphCount), offsetof(TffColourFont, depth),
                                      offsetof(TffColourFont, palette), offsetof(TffColourFont, offsets),
                                      offsetof(TffColourFont, glyphs), true};

template <class T>
void Store(uint8_t* block, size_t at, T value) { std::memcpy(block + at, &value, sizeof value); }

// Reads the animation at base into one block: the record, the frame pointers, the frames,
// the palette (depth 8) and the first end table. Null on failure with ErrorCode set.
uint8_t* LoadAnimation(MemoryManager& m, FILE* f, long base, const AnimationFields& at) {
    TafInfo info;
    if (int err = ReadTafInfo(f, base, &info)) return Fail(err), nullptr;
    std::vector<TafFrameInfo> frames(size_t(info.count));
    if (int err = WalkTafFrames(f, info, frames.data())) return Fail(err), nullptr;
    int depth = info.depth == 19 ? 8 : info.depth;
    uint64_t n = uint64_t(info.count);
    uint64_t framesAt = Align8(at.frames + n * sizeof(Picture*));
    uint64_t paletteAt = framesAt + TafFrameBytes(frames.data(), info.count);
    const bool palette = depth == 8 || at.alwaysPalette;
    uint64_t tableAt = paletteAt + (palette ? PaletteSize : 0);
    uint64_t size = tableAt + 4 * n;
    if (size > MaxBlock) return Fail(15), nullptr;
    uint8_t* block = static_cast<uint8_t*>(m.Alloc(uint32_t(size)));
    if (!block) return nullptr;
    Store(block, at.count, int16_t(info.count));
    Store(block, at.depth, int16_t(depth));
    Store(block, at.palette, palette ? block + paletteAt : static_cast<uint8_t*>(nullptr));
    Store(block, at.table, reinterpret_cast<uint32_t*>(block + tableAt));
    if (palette) std::memcpy(block + paletteAt, info.palette, PaletteSize);
    int err = ReadTafFramesInto(m, f, info, frames.data(), info.count, block + framesAt, paletteAt - framesAt,
                                reinterpret_cast<Picture**>(block + at.frames));
    if (!err) err = ReadTafValues(f, info, 0, info.count, reinterpret_cast<uint32_t*>(block + tableAt));
    if (err) {
        m.Free(block);
        return Fail(err), nullptr;
    }
    return block;
}

// A block of size bytes with the stream's next size - skip bytes after its first skip.
uint8_t* AllocRead(MemoryManager& m, FILE* f, uint32_t size, uint32_t skip) {
    uint8_t* block = static_cast<uint8_t*>(m.Alloc(size));
    if (block && std::fread(block + skip, 1, size - skip, f) != size - skip) {
        m.Free(block);
        return Fail(9), nullptr;
    }
    return block;
}

}  // namespace

uint64_t MemoryManager::GetMemoryStatus(MemoryStatus* out) {
    struct sysinfo s {};
    if (sysinfo(&s) != 0) return 0;
    uint64_t unit = s.mem_unit ? s.mem_unit : 1;
    uint64_t total = uint64_t(s.totalram) * unit, free = uint64_t(s.freeram) * unit;
    if (out) {
        auto cap = [](uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); };
        // The page file is memory and swap together; the address space is far above 4 GB.
        uint64_t space = uint64_t(1) << 47;
        out->totalPhysical = cap(total);
        out->availablePhysical = cap(free);
        out->totalPageFile = cap(total + uint64_t(s.totalswap) * unit);
        out->availablePageFile = cap(free + uint64_t(s.freeswap) * unit);
        out->totalVirtual = cap(space);
        out->availableVirtual = cap(space - total + free);
    }
    return free;
}

void MemoryManager::ClearBlock(void* address, uint32_t length) {
    if (address) std::memset(address, 0, length);
}

int MemoryManager::pcx_adr(const char* name, Picture** picture, uint8_t** palette) {
    *picture = nullptr;
    if (palette) *palette = nullptr;
    // One question for the sizing and the reading.
    name = AskIfEmpty(name, "PCX");
    LoaderLog log(" pcx_adr: %s ..... \n ", name);
    if (!name) return Fail(8);
    uint32_t size = SizeByType(name, 0);
    if (!size) return 0;
    Picture* p = static_cast<Picture*>(Alloc(size));
    if (!p) return 0;
    int depth = 0;
    if (int err = Clean([&] { depth = ReadPcx(name, p, size - 4); })) {
        Free(p);
        return Fail(err);
    }
    *picture = p;
    if (depth == 8 && palette) {
        uint8_t* pal = static_cast<uint8_t*>(Alloc(PaletteSize));
        // A picture without its palette is still the picture.
        if (pal && Clean([&] { ReadPalette(name, pal, 0); }) == 0) *palette = pal;
        else { Free(pal); ErrorCode = 0; }
    }
    return depth;
}

int MemoryManager::image_adr(const char* name, Picture** picture, uint8_t** palette) {
    *picture = nullptr;
    *palette = nullptr;
    // One question for the sizing and the reading.
    name = AskIfEmpty(name, "TBF");
    LoaderLog log(" image_adr: %s ..... \n ", name);
    if (!name) return Fail(8);
    uint32_t size = SizeByType(name, 1);
    if (!size) return 0;
    Picture* p = static_cast<Picture*>(Alloc(size));
    uint8_t* pal = p ? static_cast<uint8_t*>(Alloc(PaletteSize)) : nullptr;
    if (!pal) {
        Free(p);
        return 0;
    }
    int depth = 0;
    if (int err = Clean([&] { depth = ReadImageFile(name, p, pal, size - 4); })) {
        Free(pal);
        Free(p);
        return Fail(err);
    }
    *picture = p;
    if (depth == 8) *palette = pal;
    else Free(pal);
    return depth;
}

TafAnimation* MemoryManager::taf_adr(const char* name) {
    LoaderLog log(" taf_adr: %s ..... \n ", name);
    FILE* f = Open(ReaderName(name, "TAF"), "rb");
    if (!f) return Fail(8), nullptr;
    uint8_t* block = LoadAnimation(*this, f, 0, kTafFields);
    Close(f);
    return reinterpret_cast<TafAnimation*>(block);
}

TffColourFont* MemoryManager::ReadColourFont(FILE* f, const uint8_t* head) {
    // Offsets in the animation part count from the end of the font header.
    uint8_t* block = LoadAnimation(*this, f, TffHeaderSize, kFontFields);
    if (block) std::memcpy(block, head, TffHeaderSize);
    return reinterpret_cast<TffColourFont*>(block);
}

TafSequence* MemoryManager::taf_seq_adr(const char* name, int sequence, int count) {
    LoaderLog log(" taf_seq_adr: %s ..... \n ", name);
    FILE* f = Open(ReaderName(name, "TAF"), "rb");
    if (!f) return Fail(8), nullptr;
    uint8_t* block = nullptr;
    TafInfo info;
    std::vector<TafFrameInfo> frames;
    int err = ReadTafInfo(f, 0, &info);
    if (!err) {
        frames.resize(size_t(info.count));
        err = WalkTafFrames(f, info, frames.data());
    }
    // The sequence starts at the frame the table of frame offsets names (the walk has
    // checked it against the chain) and stays inside the animation.
    if (!err && info.tables != 2) err = 15;
    if (!err && (sequence < 0 || count < 1 || sequence >= info.count || count > info.count - sequence)) err = 15;
    if (!err) {
        uint64_t framesAt = Align8(offsetof(TafSequence, frames) + uint64_t(count) * sizeof(Picture*));
        uint64_t valuesAt = framesAt + TafFrameBytes(&frames[size_t(sequence)], count);
        uint64_t size = valuesAt + 4 * uint64_t(count);
        if (size > MaxBlock) err = 15;
        else if (!(block = static_cast<uint8_t*>(Alloc(uint32_t(size))))) err = ErrorCode;
        else {
            TafSequence* s = reinterpret_cast<TafSequence*>(block);
            s->count = count;
            s->values = reinterpret_cast<uint32_t*>(block + valuesAt);
            err = ReadTafFramesInto(*this, f, info, &frames[size_t(sequence)], count, block + framesAt,
                                    valuesAt - framesAt, s->frames);
            if (!err) err = ReadTafValues(f, info, sequence, count, s->values);
            if (err) block = static_cast<uint8_t*>(Free(block));
        }
    }
    Close(f);
    if (err) Fail(err);
    return reinterpret_cast<TafSequence*>(block);
}

uint8_t* MemoryManager::voc_adr(const char* name, uint32_t* length) {
    if (length) *length = 0;
    // One question for the sizing and the reading.
    name = AskIfEmpty(name, "VOC");
    LoaderLog log(" voc_adr: %s ..... \n ", name);
    if (!name) return Fail(8), nullptr;
    uint32_t size = SizeByType(name, 4);
    if (!size) return Fail(ErrorCode ? ErrorCode : 16), nullptr;
    uint8_t* block = static_cast<uint8_t*>(Alloc(size));
    if (!block) return nullptr;
    uint32_t got = 0;
    if (int err = Clean([&] { got = ReadVoc(name, block, size); })) {
        Free(block);
        return Fail(err), nullptr;
    }
    if (length) *length = got;
    return block;
}

uint8_t* MemoryManager::void_adr(const char* name) {
    LoaderLog log(" void_adr: %s ..... \n ", name);
    FILE* f = Open(name, "rb");
    if (!f) return Fail(8), nullptr;
    long size = StreamSize(f);
    uint8_t* block = nullptr;
    if (size < 0) Fail(9);
    else if (uint64_t(size) + 4 > MaxBlock) Fail(15);
    else if ((block = AllocRead(*this, f, uint32_t(size) + 4, 4))) Put32(block, uint32_t(size));
    Close(f);
    return block;
}

TmfMusic* MemoryManager::tmf_adr(const char* name) {
    // One question for the sizing and the reading.
    name = AskIfEmpty(name, "TMF");
    LoaderLog log(" tmf_adr: %s ..... \n ", name);
    if (!name) return Fail(8), nullptr;
    uint32_t size = SizeByType(name, 6);
    if (!size) return nullptr;
    if (uint64_t(size) + sizeof(TmfMusic) > MaxBlock) return Fail(15), nullptr;
    TmfMusic* music = static_cast<TmfMusic*>(Alloc(uint32_t(size + sizeof(TmfMusic))));
    if (!music) return nullptr;
    if (int err = Clean([&] { ReadTmf(name, music, size); })) {
        Free(music);
        return Fail(err), nullptr;
    }
    return music;
}

uint8_t* MemoryManager::chunk_adr(FILE* pool, int index) {
    LoaderLog log("chunk_adr ..... \n %s", "");
    if (!pool) return Fail(4), nullptr;
    int at = 0;
    if (int err = Clean([&] { at = SeekPoolEntry(pool, index); })) return Fail(err), nullptr;
    if (at < 0) return Fail(9), nullptr;
    uint32_t length;
    int type;
    if (int err = ReadChunkHead(pool, &length, &type)) return Fail(err), nullptr;
    return AllocRead(*this, pool, length, 0);
}

uint8_t* MemoryManager::SteAdr(const char* name) {
    LoaderLog log(" SteAdr: %s ..... \n ", name);
    FILE* f = Open(name, "rb");
    if (!f) return Fail(8), nullptr;
    uint32_t length = 0;
    uint8_t* block = nullptr;
    if (int err = FindTextEntry(*this, f, &length)) Fail(err);
    else block = AllocRead(*this, f, length, 0);
    Close(f);
    return block;
}

TextTable* MemoryManager::SteIndexedADr(const char* name) {
    LoaderLog log(" SteIndexedADr: %s ..... \n ", name);
    FILE* f = Open(name, "rb");
    if (!f) return Fail(8), nullptr;
    uint32_t length = 0;
    uint8_t c4[4];
    uint8_t* block = nullptr;
    int err = FindTextEntry(*this, f, &length);
    if (!err && (length < 4 || std::fread(c4, 1, 4, f) != 4)) err = 9;
    uint32_t count = err ? 0 : Le32(c4), bytes = length - 4;
    // Every text takes at least its terminator.
    if (!err && count > bytes) err = 15;
    if (!err) {
        uint64_t textAt = Align8(offsetof(TextTable, texts) + uint64_t(count) * sizeof(char*));
        // One NUL after the data ends a last text the data does not end.
        uint64_t size = textAt + bytes + 1;
        if (size > MaxBlock) err = 15;
        else if (!(block = static_cast<uint8_t*>(Alloc(uint32_t(size))))) err = ErrorCode;
        else if (std::fread(block + textAt, 1, bytes, f) != bytes) err = 9;
        else {
            TextTable* t = reinterpret_cast<TextTable*>(block);
            char* text = reinterpret_cast<char*>(block + textAt);
            t->count = int32_t(count);
            uint32_t set = 0;
            if (count) t->texts[set++] = text;
            for (uint32_t i = 0; i < bytes && set < count; ++i)
                if (text[i] == 0) t->texts[set++] = text + i + 1;
            // Texts the data holds no terminator for are empty.
            while (set < count) t->texts[set++] = text + bytes;
        }
        if (err && block) block = static_cast<uint8_t*>(Free(block));
    }
    Close(f);
    if (err) Fail(err);
    return reinterpret_cast<TextTable*>(block);
}

int MemoryManager::MakeFont(const char* name, Picture* const* glyphs, int first) {
    if (!name || !glyphs || !glyphs[0]) return Fail(4);
    int width = glyphs[0]->width, height = glyphs[0]->height, count = 0;
    while (glyphs[count]) ++count;
    if (width <= 0 || height <= 0 || width % 8 != 0 || count > 32767) return Fail(15);
    int rowBytes = width / 8;
    std::vector<uint8_t> font(size_t(TffHeaderSize) + size_t(count) * size_t(rowBytes) * size_t(height), 0);
    std::memcpy(font.data(), "TFF", 4);
    Put32(&font[4], uint32_t(font.size() - TffHeaderSize));
    Put16(&font[8], uint32_t(count));
    Put16(&font[10], uint32_t(first));
    Put16(&font[12], uint32_t(first + count));
    Put16(&font[14], uint32_t(width));
    Put16(&font[16], uint32_t(height));
    uint8_t* cell = &font[TffHeaderSize];
    for (int g = 0; g < count; ++g, cell += size_t(rowBytes) * size_t(height)) {
        // Each glyph at its own size inside the first glyph's cell: cut or left blank.
        const Picture* p = glyphs[g];
        int w = p->width < width ? p->width : width, h = p->height < height ? p->height : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (PictureBytes(p)[size_t(y) * size_t(p->width) + size_t(x)])
                    cell[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return WriteFont(name, font.data());
}
