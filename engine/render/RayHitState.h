// The current ray and its hit, shared by the trace functions, the mapping and shading of the
// hit, the light drivers and the shadow test.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

// What a trace and the shading of its hit share with the light drivers and the shadow test.
struct RayHitStateRec {
    float SecondaryOrigin[3];
    float RayDir[3];
    float PixelDir[3];
    float PixelDirNorm;
    float NearestDist2;
    int32_t HitObject;
    int32_t HitListPos;
    int32_t MirrorHitObject;
    float PrimaryDist2;
    // The list the eye-ray traces walk (the current band list of the first pass, the second
    // pass's list) and the current reflected-ray list.
    const int32_t* TraceList;
    int32_t TraceCount;
    const int32_t* MirrorList;
    int32_t MirrorCount;
    // Shading of the hit (written by the mapping routines, read by the light drivers).
    float HitNormal[3];
    float ReflectDir[3];
    float LightSumR, LightSumG, LightSumB;
    // The light drivers' per-light terms.
    float LightVec[3];
    float LightInvDist;
    float LightDist2;
    int32_t CurRecord;
    int32_t LineHalf;
};
extern RayHitStateRec RayHitState;

// Hit point per object (ray frame), the quadric parameter, barycentrics and quad half.
extern float ObjHitX[MaxObjects], ObjHitY[MaxObjects], ObjHitZ[MaxObjects];
extern float ObjHitT[MaxObjects];
extern float ObjBaryU[MaxObjects], ObjBaryV[MaxObjects];
extern uint8_t ObjQuadHalf[MaxObjects];
