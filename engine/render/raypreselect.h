// Frame preparation: line set-up, the global and visible object lists,
// the BSP and mirror preselection stages, and the tables the light preselection fills.
#pragma once
#include <cstdint>

#include "render/raykernels.h"
#include "render/raypreselect_view.h"
#include "scene/SceneTables.h"

inline constexpr int BandCount = 16;

// Per screen line: ray direction to the line's left end, the vector to its right end, its pixel row offset.
extern float LineStartX[MaxScreenLines + 1], LineStartY[MaxScreenLines + 1], LineStartZ[MaxScreenLines + 1];
extern float LineSpanX[MaxScreenLines + 1], LineSpanY[MaxScreenLines + 1], LineSpanZ[MaxScreenLines + 1];
extern int32_t LineRowOffset[MaxScreenLines + 1];

// The four corner rays of the view (0 top left, 1 top right, 2 bottom left, 3 bottom right) and the
// axis-aligned box they cover up to the view range (y stored negated).
struct RayBoxRec {
    float box[6];          // min x, max x, min y, max y, min z, max z
    float lastLeft[3];
    float cornerX[4], cornerY[4], cornerZ[4];
    float recipX[4], recipY[4], recipZ[4];
};
extern RayBoxRec RayBox;

// ---- global object list and per-object frame tables ----
extern int32_t GlobalObjList[MaxObjects];
extern int GlobalObjCount;
// The object's box in the y sense of the view tests: min x, max x, min y, max y, min z, max z.
extern float ObjNormBox[MaxObjects][6];
// Normals (not unit) of the four side planes of the pyramid from the eye through a plane or polygon.
extern float ObjPyramidPos[MaxObjects][4][3];
enum { EYE_DX, EYE_DY, EYE_DZ, EYE_R2X, EYE_R2Y, EYE_R2Z, EYE_X2, EYE_Y2, EYE_Z2 };
extern float ObjEyeDelta[MaxObjects][9];
extern float ObjTexAngle[MaxObjects];     // radians
extern int32_t ObjTexAngleIndex[MaxObjects];  // in 64/pi steps
extern int32_t ShadowCasterList[MaxObjects];
extern int ShadowCasterCount;
extern int32_t SortedShadowList[MaxObjects];
extern int SortedShadowCount;

// ---- visibility and screen ranges ----
extern int32_t ObjLineRange[MaxObjects][2];
extern int32_t ObjColumnRange[MaxObjects][2];
extern int32_t ObjVisibleFlag[MaxObjects][2];
extern int32_t ObjBandMask[MaxObjects];
extern float ObjMirrorDistSq[MaxObjects];
extern int32_t VisibleObjList[MaxObjects];
extern int VisibleObjCount;
extern int32_t UpperHalfObjList[MaxObjects];
extern int UpperHalfObjCount;

// ---- BSP hidden-object removal ----
extern int32_t BspOccluderList[MaxObjects];
extern int BspOccluderCount;
extern uint8_t ObjVisBits[MaxObjects];

// ---- mirror preselection ----
extern int32_t MirrorPlaneList[MaxObjects];
extern int MirrorPlaneCount;
extern int32_t ObjMirrorWeight[MaxObjects];
extern float ObjDissolveScaled[MaxObjects];
extern float PlaneCutBoxes[MaxObjects][6];
// Screen box of an object seen in a mirror: first line, last line, first column, last column.
extern int32_t PlaneCutScreen[MaxObjects][4];
extern int32_t MirrorWallCache[MaxObjects][3];
extern int32_t MirrObjList[MaxObjects];
extern int MirrObjCount;
extern int32_t MirrorObjList[MaxObjects][MaxObjects];
extern int32_t MirrorObjCount[MaxObjects];
extern uint8_t MirrorObjFlags[MaxObjects][MaxObjects];

// ---- light preselection (filled by the light stages; empty until they run) ----
extern int32_t ActiveLightList[MaxLights];
extern int ActiveLightCount;
// Per quadrant (0 top left, 1 top right, 2 bottom left, 3 bottom right) and light: the shadow casters.
extern int32_t ShadowAllTable[4][MaxLights][MaxObjects];
extern int32_t ShadowAllCount[4][MaxLights];
// Per light and object: first line, last line, first column, last column of its shadow on the screen.
extern int32_t LightObjScreenBox[MaxLights][MaxObjects][4];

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
void CalcObjScreenRange(int object, int size, int flag);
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

// Range test radius: the bound radius for cylinders and ellipsoids.
inline bool UsesBoundRadius(int type) { return type == 5 || type == 6 || type == 7 || type == 10 || type == 11; }
// Types whose y enters the view boxes unchanged.
inline bool YCopied(int type) { return type == 1 || type == 10 || type == 11 || type == 15 || type == 16 || type == 17; }
