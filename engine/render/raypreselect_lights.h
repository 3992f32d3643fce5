// Light preselection: the lights that matter for the view, the shadow casters per light and
// where their shadows can fall, the per-object light lists and the receiver x occluder table.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

// 1 when the light's flare sphere carries a glow texture (the light is added through it).
extern uint8_t LightTextured[MaxLights];
// Per light and object: 0x1F when the object can shadow for the light, else 0.
extern int32_t LightCasterFlag[MaxLights][MaxObjects];
// Per light and object: screen-half bits 1, 2, 4, 8 and bit 16 (mirrored view only), 0 = never matters.
extern int32_t LightQuadFlags[MaxLights][MaxObjects];
// Per light, six terms per object: the light minus the object's reference point and their squares
// (weighted for ellipsoids, the radius terms for cylinders, the face-plane offset for polygons).
// An object's six terms lie together: the shadow test reads all of them per occluder.
extern float LightObjTerms[MaxLights][MaxObjects][6];
// Per light: every shadow caster (used for points seen in mirrors).
extern int32_t ShadowAllCasterList[MaxLights][MaxObjects];
extern int32_t ShadowAllCasterCount[MaxLights];
// Row = receiver, column = occluder. Bit 1: may shadow; bits 2 and 4: the first pass's shadow cache.
extern uint8_t ShadowObjObjTable[MaxObjects][MaxObjects];

extern float ObjLightBox[MaxObjects][6];
extern float ObjLightBoxPrev[MaxObjects][6];
extern float ObjLightRangeMax[MaxObjects], ObjLightRangeMaxPrev[MaxObjects];
extern float ObjShadowReach[MaxObjects], ObjShadowReachPrev[MaxObjects];
extern uint8_t ObjLightChanged[MaxObjects];
extern int32_t ObjAllLightList[MaxObjects][MaxLights];
extern int32_t ObjAllLightCount[MaxObjects];
extern int32_t ObjLightList[MaxObjects][MaxLights];
extern int32_t ObjLightCount[MaxObjects];
extern int32_t ShadowRowStamp[MaxObjects];
extern int32_t ShadowFrameStamp;
extern int32_t AnyLightCasterList[MaxObjects];
extern int AnyLightCasterCount;
extern int32_t MovedCasterList[MaxObjects];
extern int MovedCasterCount;
// Per object: bit l set while its LightObjTerms of light l match the object and the light
// (cleared by every move of either, written again when the light next reaches the object).
extern uint32_t ObjLightTermsCurrent[MaxObjects];
// Per object: the ShadowFrameStamp of the last frame it was in AnyLightCasterList.
extern int32_t CasterStamp[MaxObjects];
