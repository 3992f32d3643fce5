// The trace functions.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

// 1 when the object has holes where its texture is 0 (bit 0 of its ".gen" value).
extern uint8_t ObjSeeThrough[MaxObjects];

void RaySetupxyzNull(float ox, float oy, float oz);
