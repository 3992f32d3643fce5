// Buffers whose size follows the render or display size, and the memory of the math
// tables: taken from the heap once per run by AllocBuffers, given back by FreeBuffers.
#pragma once
#include <cstddef>
#include <cstdint>

// One per render pixel: sixteen 32-bit fields (hit object, object seen in the mirror,
// shadow masks, texture positions, light colours, tested lights; see the first pass).
struct RayRecord {
    int32_t f[16];
};
static_assert(sizeof(RayRecord) == 64, "RayRecord is 64 bytes");

// R, G, B and a spare, per render pixel.
struct LightRecord {
    int32_t r, g, b, spare;
};
static_assert(sizeof(LightRecord) == 16, "LightRecord is 16 bytes");

inline constexpr int MaxMotionBlurFrames = 128;

// The grid of the render passes reaches one step past the last pixel column and line, so that
// the last pixels lie inside a block like every other; a step is at most this many pixels.
inline constexpr int GridEdgePad = 16;

// The record (and hit-distance) index of grid position (x, y) of a w x h render: rows below the
// last line follow on as extra rows; columns right of the last one, which would run into the
// next row, are kept apart after them, GridEdgePad to a row.
inline size_t GridRecordIndex(int x, int y, int w, int h) {
    if (x < w) return size_t(y) * size_t(w) + size_t(x);
    return size_t(w) * size_t(h + GridEdgePad) + size_t(y) * GridEdgePad + size_t(x - w);
}
// Records that a w x h render's grid needs, its edge included.
inline size_t GridRecordCount(int w, int h) {
    return size_t(w) * size_t(h + GridEdgePad) + size_t(h + GridEdgePad) * GridEdgePad;
}

// The eye-ray direction of every fourth pixel of every fourth line, the last ones of a render
// whose size the step does not divide included: slot of pixel (x, y) of a w-wide render.
inline size_t ViewDirSlot(int x, int y, int w) {
    return size_t(x >> 2) + size_t((w + 3) >> 2) * size_t(y >> 2);
}
inline size_t ViewDirSlotCount(int w, int h) { return size_t((w + 3) >> 2) * size_t((h + 3) >> 2); }

extern RayRecord* RayRecordGrid;
extern RayRecord* RayRecordGridLw;       // second copy of the pointer, read by the light workers
extern LightRecord* LightGrid;
extern int32_t* DepthOfFieldGrid;        // two accumulators per render pixel
extern float* HitDistGrid;               // primary and secondary squared hit distance per pixel
extern uint8_t* ShaGridLineTable;        // (render lines + GridEdgePad) x 4000 objects
extern uint8_t* ShaGridLineMirrTable;
extern uint32_t* HalfSizeBuffer;         // (w/2) x (h/2) pixels
extern float* ViewDirTable;              // ViewDirSlotCount slots of 4 floats
extern uint32_t* FrameBuffers[4];        // display size, 32-bit pixels
extern uint32_t* MotionBlurBuffers[MaxMotionBlurFrames];
extern uint32_t* MotionBlurSumR;
extern uint32_t* MotionBlurSumG;
extern uint32_t* MotionBlurSumB;
// Motion-blur frames taken by the last AllocBuffers (FreeBuffers gives back as many).
extern int MotionBlurBufferCount;
// Sizes of the last AllocBuffers.
extern int BufferRenderWidth, BufferRenderHeight, BufferDisplayWidth, BufferDisplayHeight;

// w x h render size, W x H display size. Takes every buffer and the table memory; ends
// the program with a message when the heap cannot give them.
void AllocBuffers(int w, int h, int W, int H);
// Gives back the null objects' paths, then every buffer of AllocBuffers.
void FreeBuffers();
// Bytes AllocBuffers takes for the given sizes and motion-blur count.
size_t RenderBufferBytes(int w, int h, int W, int H, int motionblur);
