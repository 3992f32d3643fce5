// Anti-aliasing and depth of field: post-processing of the frame in the drawing page after the
// render passes. Frames are 32-bit 0x00RRGGBB pixels at the frame position with a pitch in pixels.
#pragma once
#include <cstdint>

#include "scene/RenderBuffers.h"

// Completes the object ids (field 0) of the records between the grid points of each block
// whose corners agree. The frame is not touched. The grid is rowLength x gridHeight records
// with its edge past them (GridRecordIndex).
void AntiAliasFillGrid(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, RayRecord* grid, int blockWidth,
                       int blockHeight, int rowLength, int gridHeight);
// Smooths every pixel whose object differs from one of its four neighbours.
void AntiAliasEdges(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, RayRecord* grid, int blockWidth,
                    int blockHeight, int gridWidth, int gridHeight, int unused);
// Smooths the pixels that the second render pass marked with this frame's stamp.
void AntiAliasObjectEdges(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, RayRecord* grid,
                          int blockWidth, int blockHeight, int gridWidth, int gridHeight, int unused);
// Stores the frame's channels into the depth-of-field buffer as channel x 16 + 8.
void DepthOfFieldPrepare(int w, int h, uint32_t* frame, int pitch);
// Blurs each grid block by how far its depth lies from the focus distance.
void DepthOfFieldBlur(int w, int h, int stepX, int stepY, uint32_t* frame, int pitch, float focus2, float nearLimit,
                      float farLimit);

// The stamp of the next frame's second pass: 1 to 32767, never 0, so that no cleared entry of
// the stamp buffer matches it. Clears the stamp buffer when the count wraps.
int NextAAStamp(int stamp);
