// The second render pass: the block decisions and the colour of a pixel.
#pragma once
#include <cstdint>

#include "render/rayrender_block.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"

// Sets the corner masks and common values of four corner records (top left, top right, bottom
// left, bottom right); true when the corners agree (equal fields 0 to 3) and can be filled.
bool SetCommonValues(const RayRecord& c0, const RayRecord& c1, const RayRecord& c2, const RayRecord& c3);

// The colour of a record's pixel: texel under the light, the mirror term, the two clamp kinds.
uint32_t PixelColour(const RayRecord& r, int hit, int mirror, bool tracedClamp);
