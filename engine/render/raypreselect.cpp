#include "render/raypreselect.h"

float ViewPyramid[ViewPyramidEntries][3];
int32_t LineRowOffset[MaxScreenLines];
int32_t VisibleObjList[MaxObjects];
int VisibleObjCount = 0;
int32_t UpperHalfObjList[MaxObjects];
int UpperHalfObjCount = 0;
int32_t ActiveLightList[MaxLights];
int ActiveLightCount = 0;

void SetupViewPyramid(float) {}
void SetupLineValues(float, float, float, float, float, float, float, float, float, float, float, float, float, float,
                     float, float, float, int, int) {}
void SetupRayBox(int, int, float) {}
void SetupGlobalObjTables(int) {}
void SetupNormBoxes() {}
void SetupBspViewPyramidPositions() {}
void GenActTexture(int) {}
void GenxyzDummy(int, float, float, float) {}
void SortShadowsTables() {}
void GenObjectVisibility(float, float, float, float, float, float, float, float, float, float, float, float, float,
                         float, float, int, int, const float*, int* visibleCount, int* upperHalfCount) {
    *visibleCount = VisibleObjCount;
    *upperHalfCount = UpperHalfObjCount;
}
void BspSetupTable() {}
void BspRemoveUnseen() {}
void BspSearchHidden() {}
void BspUpdateLRTopTable() {}
int CheckCalcMirr(int) { return 0; }
void SetupPlaneCutBoxes(int, const int32_t*, int, int, int, int) {}
void FlushMirrBspTable() {}
void SetupObjMirrorTable() {}
void MirrorSelectTables(int) {}
void LightSelectInit() {}
void LightSelectShadows(float, int, int, int, float, float, float, const float*) {}
void LightShadowInitTables() {}
void SetupShadowAllTable(int, int, int) {}
void SetupShadowQuadTable(int, int, int) {}
void SetupShadowObjObjTable(int) {}

void SetFpuRounding() {}
void RestoreFpuControl() {}
void InitShaGridLineTable(int, int, int, uint8_t*) {}
void ConvertRGB565To555(uint32_t*, int, int, int) {}
