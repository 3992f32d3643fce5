// Tracked heap blocks with a running total, an optional warning limit and a leak report
// at exit; and the bitmap-font loader. Blocks carry a 4-byte size header.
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

class MemoryManager : public Datei {
public:
    MemoryManager();
    ~MemoryManager();

    // Blocks and their total are the library's own, not one object's: callable without one.
    static void* Alloc(uint32_t size);
    static void* Free(void* block);
    uint32_t GetTotal();
    void SetLimit(uint32_t limit);
    void SetLogMode(int on);
    void SetMessageMode(int on);
    // Loads a 1-bit font whole into one block; out is null on failure (ErrorCode set).
    void tff_adr(const char* name, TffFont** out);
};
