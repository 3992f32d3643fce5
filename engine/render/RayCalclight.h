// Light calculation: the point-light drivers of both passes, the area-light workers and the
// area-light and radiosity samples.
#pragma once
#include <cstdint>

#include "render/AreaSamples.h"
#include "scene/SceneTables.h"

// A light whose intensity at a point is at or below it adds nothing and is not shadow-tested;
// the run loop sets it to 0 at set-up.
extern float LightShadeThreshold;

// The occluders of one area-worker call; count -1 until the first sample that needs it.
extern int32_t AreaShadowList[MaxObjects];
extern int AreaShadowCount;

void SetAreaLightData();
void SetAreaRadioLightData(const float* cosTable);
int RadioSampleAccept(int light, int base, int index, int object, int red, int green, int blue, int baseR, int baseG,
                      int baseB, float weight, float facing);

// The point-light drivers; area lights in their lists go to the workers below.
void RayCalcLightPass1(int column, int line);
void RayCalcLightMirrPass1();
void RayCalcLightPass2(int split);
void RayCalcLightPass2Inner(int pixel);
void RayCalcLightMirrPass2();

void RayCalcAreaLightPass1(int light, int column);
void RayCalcAreaLightPass2(int light);
void RayCalcAreaLightMirrPass1(int light);
void RayCalcAreaLightMirrPass2(int light);

// One light's intensity at a point (diffuse and specular curves with the light-map weights)
// for the light vector D with 1/|D| = inv, normal N and reflection vector R; texture position
// (u, v) in 16.16 for the light maps.
float LightModelIntensity(int object, const float* D, float inv, const float* N, const float* R, int u, int v);
