// The frame-rate panel drawn on every frame, and the rectangle fill of the drawing page.
#pragma once
#include <cstdint>

// Panel picture and line for a render width; digits are the effect pictures 4 + digit.
// frameCount frames took stageTime tenths of a millisecond in all (64-bit: a looping demo
// may run for days).
void DrawFrameStats(uint32_t* page, int pitch, int renderWidth, int displayHeight, int64_t frameCount,
                    int64_t stageTime, int frameMs, int frameHundredths);
// Corners inclusive, clamped to the display; blend set: half the colour over half the pixel.
void FillScreenRect(int x1, int y1, int x2, int y2, int r, int g, int b, int blend);
