// The light grid made visible: smoothing of the flagged lines' grid points and their bilinear
// addition to the frame, after the glow and volumetric stages have filled LightGrid.
#pragma once
#include <cstdint>

#include "scene/RenderBuffers.h"

// Two 3 x 3 box passes over the grid points of the flagged lines (a lit point spreads over
// the 5 x 5 points around it); the first pass keeps its sums in the record after each point.
void LightSmoothing(int w, int h, int stepX, int stepY, LightRecord* grid, const int32_t* rowOffsets,
                    const uint8_t* flags);
// Adds the light between each pair of flagged grid lines to the frame, block by block, with
// saturation, then clears every grid line's records for the next frame.
void PaintVolumetric(int w, int h, int stepX, int stepY, int shiftX, int shiftY, uint32_t* page, int pitch,
                     LightRecord* grid, uint32_t* frame, const int32_t* rowOffsets, const uint8_t* flags);
