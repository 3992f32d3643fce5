// Object motion, the eye of the frame, polygon vertices and the demo effects' random draws.
#pragma once
#include <cstdint>

#include "platform/RuntimeRand.h"

#include "scene/SceneTables.h"

extern float EyeX, EyeY, EyeZ;
extern float EyePitch, EyeHeading, EyeBank;
// Zoom last given to SetupViewPyramid; -1 so that the first frame always rebuilds it.
extern float LastZoom;
extern int CameraShakeCount;
extern int32_t RandomSeed;
extern uint8_t ObjMoved[MaxObjects];
extern uint8_t ObjMovedPending[MaxObjects];
extern uint8_t LightMoved[MaxLights];

// The three effect layers' per-frame kind and parameter tables (indexed by startframe + frame),
// set by the effect script; null when a layer has none. Kind 15 shakes the camera.
extern const int32_t* EffectLayerKind[3];
extern const int32_t* EffectLayerParam[3];

void MovePrimitives(int frame, int cameraFollowsPath, float rangeReduction, float frameTime);
void SetPrimitiveVertices(int object, float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                          float z2, float x3, float y3, float z3, int count);
void TranslatePrimitive(int object, float x, float y, float z);
void SetCameraPos(float x, float y, float z, float pitch, float heading, float bank);
int GetRandom();
// Every object and light counts as moved (scene set-up).
void MarkAllMoved();

// Sign of y per object type: +1 for the types whose y runs opposite to the ray frame's.
inline int TypeYSign(int type) {
    switch (type) {
    case 1: case 5: case 7: case 10: case 11: case 15: case 16: case 17: return 1;
    case 2: case 3: case 4: case 6: case 12: case 13: case 14: return -1;
    default: return 0;
    }
}
