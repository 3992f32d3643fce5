// The samples of the area lights and of the radiosity lights, laid out each frame by
// SetAreaLightData and SetAreaRadioLightData and read by the light preselection, the light
// drivers and the shadow test.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

inline constexpr int MaxAreaSamples = 9999;
// Per light and sample: offset from the light, colour and radius (0 for the light's own samples).
extern float AreaSampleX[MaxLights][MaxAreaSamples], AreaSampleY[MaxLights][MaxAreaSamples],
    AreaSampleZ[MaxLights][MaxAreaSamples];
extern float AreaSampleColR[MaxLights][MaxAreaSamples], AreaSampleColG[MaxLights][MaxAreaSamples],
    AreaSampleColB[MaxLights][MaxAreaSamples];
extern float AreaSampleRadius[MaxLights][MaxAreaSamples];
// Samples in use this frame (0: a point light) and the samples that get shadow tests.
extern int32_t AreaSampleCount[MaxLights];
extern int32_t AreaShadowSampleCount[MaxLights];
// FrameParity of the first pass when the sample was within reach of a direct / mirrored point.
extern uint8_t AreaSampleStamp[MaxLights][MaxAreaSamples];
extern uint8_t AreaMirrSampleStamp[MaxLights][MaxAreaSamples];
