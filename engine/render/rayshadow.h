// The shadow test.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

// 1 when the object's shadow is tested texel by texel (bit 1 of its ".gen" value).
extern uint8_t ObjSeeThroughShadow[MaxObjects];
