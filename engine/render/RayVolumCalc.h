// Volumetric light: set-up stages and the ray march.
#pragma once
#include <cstdint>

#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"

// Per light, eight occluder lists, one per octant around the light: index x part + 2 * z part
// + 4 * y part, a part 1 on the side of smaller coordinates than the light's.
inline constexpr int SteamOctants = 8;
extern int32_t SteamTables[MaxLights][SteamOctants][MaxObjects];
extern int32_t SteamCounts[MaxLights][SteamOctants];
// Per line of the direct pass: the active spheres that reach the screen left (right) of XSplit.
extern int32_t VolLeftList[MaxObjects], VolRightList[MaxObjects];
extern int VolLeftCount, VolRightCount;

void VolSetupSteamTables(float rangeReduction);
void VolSetupLightParams(float stepFactor);
void VolSetupObjParams();
void VolSetupObjDist();
void VolSetupObjParams2();
void VolSetupVerticalInit();
void VolCalcMirrorLights(int width, int height);
void VolCalcLights(int width, int height, int pitch, uint32_t* frame);

// A type-1 object of the global list that the builders left disabled: a flare sphere.
bool IsFlareSphere(int object);
// Raises each channel of the record whose value is below the given one to nearest(value);
// 1 when any channel was raised.
int VolRaiseRecord(LightRecord& record, float r, float g, float b);
// Whether object o can stand in the volume of radius R around light l (L its position).
bool VolOccluderInRange(int o, const float* L, float R);

// The kernels: object, record index, entry and exit parameters, entry point E, exit point X
// (ray frame), scale s; cases 3 and 5 also the colour. 1 when they raised the record.
int VolCalcLightCase1(int o, int record, float t1, float t2, const float* E, const float* X, float s);
int VolCalcLightCase2(int o, int record, float t1, float t2, const float* E, const float* X, float s);
int VolCalcLightCase3(int o, int record, float t1, float t2, const float* E, const float* X, float s, float cr,
                      float cg, float cb);
int VolCalcLightCase5(int o, int record, float t1, float t2, const float* E, const float* X, float s, float cr,
                      float cg, float cb);
int VolCalcLightCase6(int o, int record, float t1, float t2, const float* E, const float* X, float s);
int VolCalcLightCase7(int o, int record, float t1, float t2, const float* E, const float* X, float s);
int VolCalcLightCase4(int o, int record, float t1, float t2, const float* E, const float* X, float s);
// The light that reaches point P of sphere o's volume from its centre through the occluders of
// the owning light's octant list (r, g, b preset to 1). 1 when an occluder blocked or filtered.
int VolTransmission(int o, const float* P, float* r, float* g, float* b);
