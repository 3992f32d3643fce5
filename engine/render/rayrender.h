// The two render passes.
#pragma once
#include <cstdint>

// Points the 16 column-band list slots at their lists before RaySetupxyzNull.
void SetupColumnBandSlots();
void RayRenderPass1(int width, int height, int lines, int xsplit);
void RenderingPass2(int width, int height, int stepX, int stepY, int pitch, uint32_t* frame, float invWidth);
