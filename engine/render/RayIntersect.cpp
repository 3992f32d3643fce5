#include "render/RayIntersect.h"

uint8_t ObjSeeThrough[MaxObjects];

void RaySetupxyzNull(float, float, float) {}
