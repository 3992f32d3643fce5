// Object motion and the eye of the frame.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

extern float EyeX, EyeY, EyeZ;
extern float EyePitch, EyeHeading, EyeBank;
extern uint8_t ObjMoved[MaxObjects];
extern uint8_t ObjMovedPending[MaxObjects];

void MovePrimitives(int frame, int cameraFollowsPath, float rangeReduction, float frameTime);
void SetCameraPos(float x, float y, float z, float pitch, float heading, float bank);
