// The shadow test: how much of one point light, or one area-light sample, reaches a surface
// point through the occluders of a list, with see-through shadows and the first pass's cache.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

// 1 when the object's shadow is tested texel by texel (bit 1 of its ".gen" value).
extern uint8_t ObjSeeThroughShadow[MaxObjects];
// Written by every test: 1/ux, 1/uy, 1/uz of the unit direction from the point to the light.
extern float LightDirRecip[3];
// The receiver's ShadowObjObjTable row for the area variants' cache marks (set by the area workers).
extern uint8_t* AreaReceiverRow;

// Share of its anchor's distance from the light within which a later point walks a kept line
// list instead of the whole one. Smaller shares keep fewer casters per walk and refill more
// often; with the first pass's lists of about 25 to 50 casters, a tenth costs least.
inline constexpr double ShadowKeepReachShare = 0.10;

// The transmission r, g, b is preset to 1 and only multiplied; the blocker (preset -2) gets the
// list position of every occluder that blocked or filtered.
void RayCalcShadowPass1(int count, int light, int* blocker, int32_t* list, uint8_t* shaRow, int column, int line,
                        float* r, float* g, float* b);
void RayCalcShadowPass2(int count, int light, int* blocker, int receiver, const int32_t* quadRow, int32_t* list,
                        float* r, float* g, float* b);
void RayCalcShadowMirrPass1(int count, int light, int* blocker, int receiver, const int32_t* casterRow, int32_t* list,
                            float* r, float* g, float* b);
void RayCalcShadowMirrPass2(int count, int light, int* blocker, int receiver, const int32_t* casterRow, int32_t* list,
                            float* r, float* g, float* b);
void RayCalcShadowAreaPass1(int count, int light, int sample, int* blocker, int32_t* list, uint8_t* shaRow, float* r,
                            float* g, float* b);
void RayCalcShadowAreaPass2(int count, int light, int sample, int* blocker, int receiver, int32_t* list, float* r,
                            float* g, float* b);
void RayCalcShadowAreaMirrPass1(int count, int light, int sample, int* blocker, int receiver, int32_t* list, float* r,
                                float* g, float* b);
void RayCalcShadowAreaMirrPass2(int count, int light, int sample, int* blocker, int receiver, int32_t* list, float* r,
                                float* g, float* b);
// The volumetric light's variant: a point light at L (ray frame) and the point of RayHitState's
// LightVec, LightDist2 and LightInvDist; no cache, no skip rule. Returns the list position of the
// last occluder that blocked or filtered, -2 when none did.
int RayCalcShadowVolumetric(int count, int light, int32_t* list, const float* L, float* r, float* g, float* b);
// The mirrored first pass's shadow tests of the light's whole caster list (ShadowAllCasterList)
// keep, per light and receiver, the casters that pass the cache byte and the caster flag.
// Between begin and end, the caster lists, flags and the receivers' cache bytes change only by
// the pass's own marks and by ShadowCasterMoveToFront; outside, every test walks the whole list.
void ShadowCasterPassBegin();
void ShadowCasterPassEnd();
// Moves entry i of ShadowAllCasterList[light] to the front, and so the kept lists.
void ShadowCasterMoveToFront(int light, int i);
// The first pass's direct tests of a line list (LineShadowLists) keep, per line half and light,
// the casters that can reach the segments of points near an anchor point. The lists were
// rebuilt: nothing kept holds. Between the pass's begin and end the line lists change only by
// the rebuild and by ShadowLineMoveToFront, which moves entry i of LineShadowLists[h][light]
// to the front, and so the kept list.
void ShadowLineListsChanged();
void ShadowLineMoveToFront(int h, int light, int i);
// The same for the second pass's direct tests of the block row's list (Pass2ShadowList), per
// light: between begin and end the list changes only when rebuilt for a block row, after
// which ShadowRowListChanged is called.
void ShadowRowPassBegin();
void ShadowRowPassEnd();
void ShadowRowListChanged();
