// Putting the finished drawing page on the screen, pixel doubling, screenshots.
#pragma once
#include <cstdint>

#include "platform/svgahi.h"

void PresentFrame(int unused);
void DoublePixels(uint32_t* destination, const uint32_t* source, int width, int height);
void SaveScreenshot(int index, int width, int height);
// The drawing target with its pitch in 32-bit pixels in the last field.
void GetScreenDesc(ScreenDesc* d);
// The 54-byte header of a 24-bit screenshot of width x height.
void ScreenshotHeader(uint8_t out[54], int width, int height);
