// Windows bitmap files ("IMAGES\BACK.BMP") read into 32-bit pages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct LauncherBitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, top row first, pitch = width
};

// Largest picture accepted, so a corrupt header cannot ask for gigabytes.
constexpr int MaxBitmapSide = 4096;

// Decodes a bitmap file held in memory: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed
// (16 and 32 also with bit-field masks), bottom-up or top-down. Every field is read on its
// own and checked against the bytes present; false on anything outside that.
bool DecodeBitmap(const uint8_t* data, size_t size, LauncherBitmap* out);
// Reads and decodes a file by its system name; null when it does not open or decode.
LauncherBitmap* ReadBitmapFile(const char* name);
