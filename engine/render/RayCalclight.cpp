#include "render/RayCalclight.h"

#include "app/RenderFrame.h"
#include "render/RayIntersect.h"
#include "render/raymappinglight.h"

float LightShadeThreshold = 0.0f;

void SetAreaLightData() {}
void SetAreaRadioLightData(const float*) {}

void RayCalcLightPass1(int, int) {
    RayHitStateRec& s = RayHitState;
    CalcShadingVectors(s.HitObject, 4);
    s.LightSumR = s.LightSumG = s.LightSumB = 0;
}

void RayCalcLightMirrPass1() {
    RayHitStateRec& s = RayHitState;
    s.LightSumR = s.LightSumG = s.LightSumB = 0;
    if (s.NearestDist2 + s.PrimaryDist2 < FarDist2) CalcShadingVectors(s.MirrorHitObject, 6);
}
