// Frame preparation: view pyramid and line set-up, the global and visible object lists,
// the BSP, mirror and light preselection stages, and the low-level kernels.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

inline constexpr int ViewPyramidEntries = 35;
inline constexpr int MaxScreenLines = 1600;

// The view pyramid in eye space (x, y, z per entry); RenderFrame turns it into world space.
extern float ViewPyramid[ViewPyramidEntries][3];
// Pixel row offset of every screen line (part of the line values).
extern int32_t LineRowOffset[MaxScreenLines];

extern int32_t VisibleObjList[MaxObjects];
extern int VisibleObjCount;
extern int32_t UpperHalfObjList[MaxObjects];
extern int UpperHalfObjCount;
extern int32_t ActiveLightList[MaxLights];
extern int ActiveLightCount;

void SetupViewPyramid(float zoom);
void SetupLineValues(float ignored, float step, float ox, float oy, float oz, float ax, float bx, float cx, float dx,
                     float ay, float by, float cy, float dy, float az, float bz, float cz, float dz, int stride, int n);
void SetupRayBox(int stride, int n, float rightEndFactor);
void SetupGlobalObjTables(int all);
void SetupNormBoxes();
void SetupBspViewPyramidPositions();
void GenActTexture(int frame);
void GenxyzDummy(int pathFrame, float ox, float oy, float oz);
void SortShadowsTables();
void GenObjectVisibility(float vx, float vy, float vz, float ax, float bx, float cx, float dx, float ay, float by,
                         float cy, float dy, float az, float bz, float cz, float dz, int width, int height,
                         const float* acosCentre, int* visibleCount, int* upperHalfCount);
void BspSetupTable();
void BspRemoveUnseen();
void BspSearchHidden();
void BspUpdateLRTopTable();
int CheckCalcMirr(int visibleCount);
void SetupPlaneCutBoxes(int count, const int32_t* list, int b1, int b2, int b3, int b4);
void FlushMirrBspTable();
void SetupObjMirrorTable();
void MirrorSelectTables(int visibleCount);
void LightSelectInit();
void LightSelectShadows(float rangeReduction, int reflecting, int width, int height, float vx, float vy, float vz,
                        const float* acosCentre);
void LightShadowInitTables();
void SetupShadowAllTable(int activeCount, int width, int height);
void SetupShadowQuadTable(int activeCount, int width, int height);
void SetupShadowObjObjTable(int reflecting);

// Low-level kernels.
void SetFpuRounding();
void RestoreFpuControl();
void InitShaGridLineTable(int rows, int bytes, int strideBytes, uint8_t* table);
void ConvertRGB565To555(uint32_t* page, int width, int rows, int pitch);
