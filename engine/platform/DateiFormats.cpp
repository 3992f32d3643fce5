// The readers' file names and the sizing of a file by its type before a loader
// allocates for it.
#include <strings.h>

#include <cstring>

#include "platform/Datei.h"

namespace {

// The shared name buffer of the readers.
char g_name[261];

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

const char* Datei::BuildName(const char* name, const char* ext) {
    if (!name) name = "";
    size_t dot = std::strcspn(name, ".");
    size_t extLen = std::strlen(ext);
    // A name too long for the buffer is cut before its extension, never past the buffer.
    size_t keep = dot;
    if (keep + 1 + extLen >= sizeof g_name) keep = sizeof g_name - 2 - extLen;
    std::memcpy(g_name, name, keep);
    g_name[keep] = '.';
    std::memcpy(g_name + keep + 1, ext, extLen + 1);
    NormaliseName(g_name);
    return g_name;
}

uint32_t Datei::SizeByType(const char* name, int type) {
    const char* ext = nullptr;
    switch (type) {
        case 0: ext = "PCX"; break;
        case 1: case 5: ext = "TBF"; break;
        case 3: ext = "TFF"; break;
        case 4: ext = "VOC"; break;
        case 6: ext = "TMF"; break;
        case 7: ext = "MOD"; break;
        default: break;
    }
    char own[261];
    const char* use = ext ? ReaderName(name, ext) : AskIfEmpty(name, nullptr);
    if (!use) { ErrorCode = 8; return 0; }
    std::snprintf(own, sizeof own, "%s", use);
    if (!ext) NormaliseName(own);
    FILE* f = Open(own, "rb");
    if (!f) { ErrorCode = 8; return 0; }
    uint8_t head[1084] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    long fileSize = std::ftell(f);
    Close(f);
    if (fileSize < 0) { ErrorCode = 9; return 0; }
    uint64_t size = uint64_t(fileSize), result = size;
    switch (type) {
        case 0:
            if (got < 128) { ErrorCode = 9; return 0; }
            if (head[0] != 10 || head[1] != 5) { ErrorCode = 15; return 0; }
            // The decoder's layout, so a header it rejects does not size a block first.
            result = PcxPixelBytes(head);
            if (!result) { ErrorCode = 13; return 0; }
            // A header stating more lines than the file can hold, packed as tightly as
            // the format allows, is a cut or damaged file: no block is sized for it.
            if (size < PcxLeastFileBytes(head)) { ErrorCode = 9; return 0; }
            result += 4;
            break;
        case 1: case 5: {
            if (got < size_t(TbfHeaderSize)) { ErrorCode = 9; return 0; }
            if (strncasecmp(reinterpret_cast<char*>(head), "TBF", 3) != 0 &&
                strncasecmp(reinterpret_cast<char*>(head), "TPF", 3) != 0) { ErrorCode = 15; return 0; }
            // The reader's own header check and a file that can hold the pixels it states,
            // so a block is never sized for a picture the reader would refuse.
            TbfHeader h = ParseTbfHeader(head);
            if (int bad = CheckTbfHeader(h)) { ErrorCode = int16_t(bad); return 0; }
            uint64_t palette = h.depth == 19 ? PaletteSize : 0;
            if (size < TbfHeaderSize + palette + LeastPackedBytes(h.compression, h.size)) { ErrorCode = 9; return 0; }
            result = uint64_t(h.size) + 4;
            break;
        }
        case 3:
            if (got < 20) { ErrorCode = 9; return 0; }
            if (strncasecmp(reinterpret_cast<char*>(head), "TFF", 3) != 0) { ErrorCode = 15; return 0; }
            result = uint64_t(Le32(head + 4) % 65536u) + 20;
            break;
        case 4:
            if (size < 26) { ErrorCode = 9; return 0; }
            result = size - 26;
            break;
        case 7: {
            bool tagged = got >= 1084 && (std::memcmp(head + 1080, "M.K.", 4) == 0 || std::memcmp(head + 1080, "M!K!", 4) == 0 ||
                                          std::memcmp(head + 1080, "FLT4", 4) == 0 || std::memcmp(head + 1080, "FLT8", 4) == 0);
            uint64_t skip = tagged ? 1084 : 604;
            if (size < skip) { ErrorCode = 9; return 0; }
            result = size - skip + 572;
            break;
        }
        default: break;
    }
    // A size a 32-bit loader cannot allocate is a damaged file, not a size.
    if (result > 0xFFFFFFFBull) { ErrorCode = 15; return 0; }
    return uint32_t(result);
}
