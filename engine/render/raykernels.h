// Low-level kernels: frame conversion for 15-bit displays, the frame's rounding mode, the clear
// of the first-pass shadow rows, volumetric row clear and block add, and move-to-front of lists.
#pragma once
#include <cstdint>

void SetFpuRounding();
void RestoreFpuControl();
// Clears ceil(bytes / 4) words at the start of ceil(rows / 4) rows, strideBytes apart; rows that
// would start beyond the render buffer's shadow table are left alone.
void InitShaGridLineTable(int rows, int bytes, int strideBytes, uint8_t* table);
// 16-bit RGB565 pixels to RGB555 in place, two per 32-bit word, four pixels at a time.
void ConvertRGB565To555(uint32_t* page, int width, int rows, int pitch);
void ClearVolumetricRow(int lastStep, int offsetBytes, uint8_t* base, int strideBytes);
void AddVolumetricBlock(uint32_t* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x, int redL,
                        int redR, int greenL, int greenR, int blueL, int blueR, int dRedL, int dRedR, int dGreenL,
                        int dGreenR, int dBlueL, int dBlueR);
// The entry at position i moves to the front; entries 0 .. i - 1 move up one place.
inline void MoveToFront(int i, int32_t* list) {
    const int32_t v = list[i];
    for (int k = i; k > 0; --k) list[k] = list[k - 1];
    list[0] = v;
}

// Kernels that nothing in the engine calls; kept complete for the pixel formats they serve.
// AddVolumetricBlock for RGB565 pixels (red and blue gain value / 2048, green value / 1024).
void AddVolumetricBlock16(uint16_t* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x, int redL,
                          int redR, int greenL, int greenR, int blueL, int blueR, int dRedL, int dRedR, int dGreenL,
                          int dGreenR, int dBlueL, int dBlueR);
// Copies ceil(count / 4) * 4 words from each source to its destination.
void CopyTwoBlocks(int count, uint32_t* dst1, const uint32_t* src1, uint32_t* dst2, const uint32_t* src2);
void RollObjectStates(int count, const int32_t* list, int32_t* a, int32_t* b, int on, const int32_t* types,
                      uint8_t* bytes, int32_t* c, int32_t* d);

// Texture position (u in 16.16, v in the caller's fixed point) and three channel
// intensities (16.16, 65536 = 1.0) at one edge of a textured span block.
struct SpanValues {
    int32_t u, v, r, g, b;
};
// Fills rows of width pixels from pixels + rowOffset + x: each row interpolates left to
// right with steps (right - left) >> shift; the RGB565 texel at ((u >> 16) & uMask) +
// ((v >> vShift) & vMask) is scaled per channel by the intensities (above 1.0 counts as
// 1.0, below 0 as 0). After each row the edges grow by their increments and the row offset
// by the pitch.
void FillTexturedSpan16(uint16_t* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x,
                        const uint16_t* texture, int uMask, int vShift, int vMask, SpanValues left, SpanValues right,
                        SpanValues dLeft, SpanValues dRight);
// The same written as 0x00RRGGBB, the 5- and 6-bit channels at the top of their bytes.
void FillTexturedSpan32(uint32_t* pixels, int pitch, int rowOffset, int shift, int width, int rows, int x,
                        const uint16_t* texture, int uMask, int vShift, int vMask, SpanValues left, SpanValues right,
                        SpanValues dLeft, SpanValues dRight);
// Walks count + 1 pixels to the right of pixels. A pixel whose largest channel difference
// (in 8-bit steps) to its left neighbour is at least threshold1, and to the pixel below it at
// least threshold2, becomes (4 * itself + left + right + 2 * below) / 8 per channel. The
// neighbours are read as they were before the walk.
void SmoothEdges16(uint16_t* pixels, int count, int pitch, int threshold1, int threshold2);
void SmoothEdges32(uint32_t* pixels, int count, int pitch, int threshold1, int threshold2);
