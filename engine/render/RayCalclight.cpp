#include "render/RayCalclight.h"

float LightShadeThreshold = 0.0f;

void SetAreaLightData() {}
void SetAreaRadioLightData(const float*) {}
