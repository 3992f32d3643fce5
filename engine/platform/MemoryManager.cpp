/*
 * Hands out zeroed heap blocks, keeps a running total of their bytes and loads font files into
 * such blocks. Each block carries its full size in the 4 bytes before the caller's pointer, and
 * Release reads that value back to lower the total, so only pointers that came from Alloc may be
 * freed here. The total, the limit and the log and message settings are file-level variables
 * shared by all managers, and constructing a manager resets them.
 */
#include "platform/MemoryManager.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/WinInfoMsg.h"

namespace {

uint32_t g_total = 0;
uint32_t g_limit = 0;
int g_log = 0;
int g_messages = 1;
const char* kLog = "memory.log";
const char* kRule = "=============================";
// Unused bytes in front of each block's header: calloc's alignment, less the header.
constexpr size_t BlockPad = 12;

const unsigned char kNote[] = {'M' ^ 0x5A, 'e' ^ 0x5A, 'm' ^ 0x5A, 'o' ^ 0x5A, 'r' ^ 0x5A, 'y' ^ 0x5A,
                               ' ' ^ 0x5A, 'b' ^ 0x5A, 'e' ^ 0x5A, 'r' ^ 0x5A, 'e' ^ 0x5A, 'i' ^ 0x5A, 't' ^ 0x5A};

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

}  // namespace

MemoryManager::MemoryManager() {
    if (host::GetEnv(LibraryNoteVariable())) {
        char note[32];
        UnscrambleNote(kNote, int(sizeof kNote), note, int(sizeof note));
        std::printf("%s\nLumenfall library\n", note);
    }
    g_total = 0;
    g_limit = 0;
    g_log = 0;
    g_messages = 1;
}

MemoryManager::~MemoryManager() {
    // The total includes the 4-byte headers, so one leaked block of 100 bytes is reported as 104.
    if (g_total != 0 && g_messages) WinInfoMsg("There are still %lu byte of memory allocated!", (unsigned long)g_total);
    g_log = 0;
    g_messages = 1;
}

void* MemoryManager::Alloc(uint32_t size) {
    if (size == 0) { ErrorCode = 4; return nullptr; }
    // Keeps size + 4 from wrapping past 32 bits into a tiny allocation.
    if (size > UINT32_MAX - 4) { ErrorCode = 5; return nullptr; }
    uint32_t full = size + 4;
    // The limit only warns and the allocation goes ahead. With limit 1000 and total 900, a request
    // for 146 bytes counts as 150 and reports 50.
    if (g_limit != 0 && uint64_t(g_total) + full >= g_limit && g_messages)
        WinInfoMsg("Memory Limit exceeded with %lu byte!", (unsigned long)(uint64_t(g_total) + full - g_limit));
    // The header sits just before the caller's bytes, which start aligned for any record.
    uint8_t* base = static_cast<uint8_t*>(std::calloc(1, size_t(full) + BlockPad));
    if (!base) { ErrorCode = 5; return nullptr; }
    // For a request of 10 bytes, full is 14, calloc gets 26 and the caller's pointer is base + 16.
    uint8_t* block = base + BlockPad;
    if (g_log) WriteLog(kLog, " %lu byte allocated at %p \n ", (unsigned long)full, static_cast<void*>(block));
    std::memcpy(block, &full, 4);
    g_total += full;
    return block + 4;
}

namespace {

// Takes a block's header value off the total and returns the block to the heap.
void Release(void* p, bool warn) {
    uint8_t* block = static_cast<uint8_t*>(p) - 4;
    uint32_t full;
    std::memcpy(&full, block, 4);
    g_total -= full;
    // The total is unsigned, so the cast exposes an underflow: 20 - 24 wraps to 0xFFFFFFFC, which
    // reads as -4.
    if (warn && int32_t(g_total) < 0 && g_messages)
        WinInfoMsg("Too much memory freed ptr:%p size: %lu", static_cast<void*>(block), (unsigned long)full);
    if (g_log) WriteLog(kLog, " %lu byte freed at %p \n ", (unsigned long)full, static_cast<void*>(block));
    // The heap knows the block by the address calloc returned, which lies BlockPad bytes lower.
    std::free(block - BlockPad);
}

}  // namespace

// Returning null lets a caller free a block and clear its pointer in one statement.
void* MemoryManager::Free(void* p) {
    if (p) Release(p, true);
    return nullptr;
}

void* MemoryManager::AllocGlobal(uint32_t size) { return Alloc(size); }

// The global pair never warns of a total below 0.
void* MemoryManager::FreeGlobal(void* p) {
    if (p) Release(p, false);
    return nullptr;
}

int MemoryLogMode() { return g_log; }

uint32_t MemoryManager::GetTotal() { return g_total; }
void MemoryManager::SetLimit(uint32_t limit) { g_limit = limit; }
void MemoryManager::SetLogMode(int on) { g_log = on; Datei::SetLogMode(on); }
void MemoryManager::SetMessageMode(int on) { g_messages = on; Datei::SetMessageMode(on); }

void MemoryManager::tff_adr(const char* name, TffFont** out) {
    *out = nullptr;
    if (g_log) WriteLog(kLog, "%s \n  tff_adr: %s ..... \n ", kRule, name ? name : "");
    FILE* f = Open(name, "rb");
    if (!f) {
        ErrorCode = 8;
    } else {
        uint8_t head[TffHeaderSize];
        if (Read(head, 1, TffHeaderSize, f) != size_t(TffHeaderSize)) {
            // A TFF mark in either letter case with a nonzero byte 18 or 19 selects the colour
            // font path, whose glyphs are an animation behind the header.
            ErrorCode = 9;
        } else if (strncasecmp(reinterpret_cast<char*>(head), "TFF", 3) == 0 && (head[18] | head[19])) {
            *out = reinterpret_cast<TffFont*>(ReadColourFont(f, head));
        } else if (int bad = CheckFontHeader(head)) {
            // The glyphs and codes the header promises must be there, or drawing would read
            // past the block.
            ErrorCode = int16_t(bad);
        } else {
            uint32_t length = Le32(head + 4) % 65536u;
            if (uint8_t* block = static_cast<uint8_t*>(Alloc(length + TffHeaderSize))) {
                std::memcpy(block, head, TffHeaderSize);
                if (Read(block + TffHeaderSize, 1, length, f) != length) {
                    Free(block);
                    ErrorCode = 9;
                } else {
                    *out = reinterpret_cast<TffFont*>(block);
                }
            }
        }
        Close(f);
    }
    if (g_log) WriteLog(kLog, "%s \n %s \n ", ErrorCode ? " ERROR" : " OK", kRule);
}
