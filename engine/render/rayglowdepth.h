// Object glow and the frame's volumetric flags.
#pragma once
#include <cstdint>

inline constexpr int MaxLightLines = 1280;
extern uint8_t LightLineFlags[MaxLightLines];
// Cleared by the frame pipeline at the start of ObjectGlow.
extern int VolLineDrawn;     // a volumetric or glow line was drawn this frame
extern int VolKernelDrew;
extern int GlowInView;

void RayInitObjectGlow(int width, int height, int stepX, int stepY);
void RayCalcObjectGlow(int width, int height, int stepX, int stepY);
