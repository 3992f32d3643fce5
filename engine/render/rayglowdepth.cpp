#include "render/rayglowdepth.h"

uint8_t LightLineFlags[MaxLightLines];
int VolLineDrawn = 0;
int VolKernelDrew = 0;
int GlowInView = 0;

void RayInitObjectGlow(int, int, int, int) {}
void RayCalcObjectGlow(int, int, int, int) {}
