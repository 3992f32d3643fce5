// The trace functions: the nearest object hit by an eye ray or a reflected ray, per object type.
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
    // Per-ray terms: squares and the ratios Dy/Dx, -Dz/Dx, Dz/Dy, Dx/Dy, Dy/Dz, -Dx/Dz.
    float Dx2, Dy2, Dz2;
    float RatioYX, RatioZX, RatioZY, RatioXY, RatioYZ, RatioXZ;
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

// 1 when the object has holes where its texture is 0 (bit 0 of its ".gen" value).
extern uint8_t ObjSeeThrough[MaxObjects];
// Hit point per object (ray frame), the quadric parameter, barycentrics and quad half.
extern float ObjHitX[MaxObjects], ObjHitY[MaxObjects], ObjHitZ[MaxObjects];
extern float ObjHitT[MaxObjects];
extern float ObjBaryU[MaxObjects], ObjBaryV[MaxObjects];
extern uint8_t ObjQuadHalf[MaxObjects];
// Eye-relative box: x-min, x-max, y-min, y-max, z-min, z-max slots (see RaySetupxyzNull).
extern float ObjEyeBox[MaxObjects][6];
// Cylinders: nonzero when the eye lies inside the radius on at least one cross axis.
extern uint8_t ObjEyeInRadius[MaxObjects];

void RaySetupxyzNull(float ox, float oy, float oz);
// Sets the per-ray terms from RayHitState.RayDir.
void SetRayTerms();
void RayTracePass1(int column);
void RayTraceMirrPass1();
void RayTracePass2(int column);
void RayTraceMirrPass2(int column, int line);
