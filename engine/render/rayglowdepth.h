// Object glow: the light of glowing objects, seen directly and in mirrors, written into the
// light grid at the first-pass samples, and the flags of the screen lines that hold light.
#pragma once
#include <cstdint>

inline constexpr int MaxLightLines = 1280;
// 1: the line's light-grid values are smoothed and painted this frame.
extern uint8_t LightLineFlags[MaxLightLines];
// Cleared by the frame pipeline at the start of ObjectGlow.
extern int VolLineDrawn;     // a volumetric or glow line was drawn this frame
extern int VolKernelDrew;
extern int GlowInView;       // a glowing object can be seen, directly or in a mirror
// The same flag under its other name: at least one line was flagged this frame.
inline int& AnyLightLine = VolLineDrawn;
// The line being processed holds light.
extern int LineHasLight;

// Clears the line flags and finds whether any glowing object can be seen this frame.
void RayInitObjectGlow(int width, int height, int stepX, int stepY);
// Writes the glow of every sample (x, y) on the step grid into LightGrid and flags the lines
// within four steps of a line that holds light.
void RayCalcObjectGlow(int width, int height, int stepX, int stepY);
