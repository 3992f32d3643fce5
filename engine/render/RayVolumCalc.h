// Volumetric light: set-up stages and the ray march.
#pragma once
#include <cstdint>

void VolSetupSteamTables(float rangeReduction);
void VolSetupLightParams(float stepFactor);
void VolSetupObjParams();
void VolSetupObjDist();
void VolSetupObjParams2();
void VolSetupVerticalInit();
void VolCalcMirrorLights(int width, int height);
void VolCalcLights(int width, int height, int pitch, uint32_t* frame);
