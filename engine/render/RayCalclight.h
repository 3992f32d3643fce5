// Light calculation and the area-light and radiosity samples.
#pragma once

// Light sums below it are not shaded; the run loop sets it to 0 at set-up.
extern float LightShadeThreshold;

void SetAreaLightData();
void SetAreaRadioLightData(const float* cosTable);
// Light at the current first-pass hit and at the point seen in its mirror: the shading vectors
// and the light sums (the per-light loop over the light lists is still to come: the sums stay 0).
void RayCalcLightPass1(int column, int line);
void RayCalcLightMirrPass1();
