// Light calculation and the area-light and radiosity samples.
#pragma once

// Light sums below it are not shaded; the run loop sets it to 0 at set-up.
extern float LightShadeThreshold;

void SetAreaLightData();
void SetAreaRadioLightData(const float* cosTable);
