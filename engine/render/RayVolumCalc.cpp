#include "render/RayVolumCalc.h"

void VolSetupSteamTables(float) {}
void VolSetupLightParams(float) {}
void VolSetupObjParams() {}
void VolSetupObjDist() {}
void VolSetupObjParams2() {}
void VolSetupVerticalInit() {}
void VolCalcMirrorLights(int, int) {}
void VolCalcLights(int, int, int, uint32_t*) {}
