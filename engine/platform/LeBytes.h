// Little-endian fields of the library's file formats, and the small stream helpers the
// format readers share.
#pragma once
#include <cstdint>
#include <cstdio>

namespace lebytes {

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t LeI16(const uint8_t* p) { return int16_t(Le16(p)); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void Put32(uint8_t* p, uint32_t v) { Put16(p, v); Put16(p + 2, v >> 16); }

// Size of the stream; the position is kept. -1 when it cannot be found.
inline long StreamSize(FILE* f) {
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return size;
}

// Reads n bytes at an absolute position.
inline bool ReadAt(FILE* f, long at, void* out, size_t n) {
    return at >= 0 && std::fseek(f, at, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

inline bool WriteAll(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

}  // namespace lebytes
