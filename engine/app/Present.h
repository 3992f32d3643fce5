// Putting the finished drawing page on the screen, pixel doubling, screenshots.
#pragma once
#include <cstdint>
#include <string>

#include "platform/svgahi.h"

void PresentFrame(int unused);
void DoublePixels(uint32_t* destination, const uint32_t* source, int width, int height);
// False when the file could not be written whole; failure then names the file and the
// system's reason (a file left half-written is removed).
bool SaveScreenshot(int index, int width, int height, std::string* failure = nullptr);
// The drawing target with its pitch in 32-bit pixels in the last field.
void GetScreenDesc(ScreenDesc* d);
// The 54-byte header of a 24-bit screenshot of width x height.
void ScreenshotHeader(uint8_t out[54], int width, int height);
