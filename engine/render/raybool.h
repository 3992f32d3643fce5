// Boolean objects: partner tables of objects that cut each other away, and the inside tests
// that decide whether a hit on a boolean object lies in a cut-away part.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

inline constexpr int MaxBoolPartners = 50;

// Per partner kind 1, 2, 3 (index 0, 1, 2): each object's row of partners and its count.
struct ExcludeTableRec {
    int32_t partner[3][MaxObjects][MaxBoolPartners];
    int32_t count[3][MaxObjects];
};
extern ExcludeTableRec ExcludeTable;
extern int32_t BoolObjList[MaxObjects];
extern int BoolObjCount;

void SetupExcludeTable();

// Test point P = (ox - sx, oy + sy, oz - sz). 0 keeps the hit, non-zero cuts it away.
int CheckBoolSphere(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolPlaneY(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolPlaneX(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolPlaneZ(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolCylinderZ(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolCylinderY(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolCylinderX(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolEllipsoid(int object, float sx, float sy, float sz, float ox, float oy, float oz);
int CheckBoolPolygon(int object, float sx, float sy, float sz, float ox, float oy, float oz);
// The member for a hit type (0 for types without a boolean test).
int CheckBoolForType(int type, int object, float sx, float sy, float sz, float ox, float oy, float oz);
