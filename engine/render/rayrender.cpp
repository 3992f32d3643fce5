#include "render/rayrender.h"

void RenderingPass2(int, int, int, int, int, uint32_t*, float) {}
