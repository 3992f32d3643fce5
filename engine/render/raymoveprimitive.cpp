#include "render/raymoveprimitive.h"

float EyeX = 0, EyeY = 0, EyeZ = 0;
float EyePitch = 0, EyeHeading = 0, EyeBank = 0;
uint8_t ObjMoved[MaxObjects];
uint8_t ObjMovedPending[MaxObjects];

void MovePrimitives(int, int, float, float) {}

void SetCameraPos(float x, float y, float z, float pitch, float heading, float bank) {
    EyeX = x; EyeY = y; EyeZ = z;
    EyePitch = pitch; EyeHeading = heading; EyeBank = bank;
}
