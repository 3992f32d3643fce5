// Tracked heap blocks with a running total, an optional warning limit and a leak report
// at exit; and the loaders, one per library file format, that size a file, allocate one
// block for it and read it in. Blocks carry a 4-byte size header; the caller's bytes
// start 16-byte aligned, so the loaders' records may hold pointers.
#pragma once
#include <cstdint>

#include "platform/Datei.h"

// Font record as it lies in the file and in memory: 20-byte header, then the glyphs.
struct TffFont {
    char magic[4];
    uint32_t length;     // glyph-data length in bytes
    int16_t count;
    int16_t first;
    int16_t last;
    int16_t width;
    int16_t height;
    int16_t colour;      // 0 = 1-bit font
    uint8_t data[1];     // glyph data follows
};
inline constexpr int TffHeaderSize = 20;

struct MemoryStatus {
    uint32_t totalPhysical, availablePhysical;
    uint32_t totalPageFile, availablePageFile;
    uint32_t totalVirtual, availableVirtual;
};

// The memory log switch, for the loaders' log lines.
int MemoryLogMode();

class MemoryManager : public Datei {
public:
    MemoryManager();
    ~MemoryManager();

    void* Alloc(uint32_t size);
    void* Free(void* block);
    uint32_t GetTotal();
    void SetLimit(uint32_t limit);
    void SetLogMode(int on);
    void SetMessageMode(int on);
    // Loads a font whole into one block; out is null on failure (ErrorCode set). A font
    // with its colour flag set is a TffColourFont block.
    void tff_adr(const char* name, TffFont** out);

    // The same pair over the global allocator; the release never warns.
    void* AllocGlobal(uint32_t size);
    void* FreeGlobal(void* block);
    // Fills out (when given) with the machine's memory in bytes, each value at most
    // 0xFFFFFFFF; result the available physical memory.
    uint64_t GetMemoryStatus(MemoryStatus* out);
    void ClearBlock(void* address, uint32_t length);
    // Loaders: every block they return is released with Free. Result the depth, or 0
    // with the out pointers null.
    int pcx_adr(const char* name, Picture** picture, uint8_t** palette);
    int image_adr(const char* name, Picture** picture, uint8_t** palette);
    TafAnimation* taf_adr(const char* name);
    TafSequence* taf_seq_adr(const char* name, int sequence, int count);
    // The sound data; length (when given) receives its size.
    uint8_t* voc_adr(const char* name, uint32_t* length = nullptr);
    // 32-bit length, then the file's bytes.
    uint8_t* void_adr(const char* name);
    TmfMusic* tmf_adr(const char* name);
    uint8_t* chunk_adr(FILE* pool, int index);
    uint8_t* SteAdr(const char* name);
    TextTable* SteIndexedADr(const char* name);
    // Writes a 1-bit font of 8-bit glyph pictures (null-terminated list); the cell is the
    // first glyph's size, each glyph read at its own size.
    int MakeFont(const char* name, Picture* const* glyphs, int first);

private:
    // The animation part of a colour font after its 20-byte header; null on failure.
    TffColourFont* ReadColourFont(FILE* f, const uint8_t* head);
};
