#include "render/rayrender.h"

void SetupColumnBandSlots() {}
void RayRenderPass1(int, int, int, int) {}
void RenderingPass2(int, int, int, int, int, uint32_t*, float) {}
