// The trace functions: the nearest object hit by an eye ray or a reflected ray, per object type.
#pragma once
#include <cstdint>

#include "render/RayHitState.h"
#include "scene/SceneTables.h"

// 1 when the object has holes where its texture is 0 (bit 0 of its ".gen" value).
extern uint8_t ObjSeeThrough[MaxObjects];
// Eye-relative box: x-min, x-max, y-min, y-max, z-min, z-max slots (see RaySetupxyzNull).
extern float ObjEyeBox[MaxObjects][6];
// Cylinders: nonzero when the eye lies inside the radius on at least one cross axis.
extern uint8_t ObjEyeInRadius[MaxObjects];

// A ray segment from O along D in the frame of the polygon boxes, for the conservative chunk
// test of the reflected-ray trace.
struct RaySegment {
    double o[3], e[3], inv[3];
    double len, maxAbsO;
    double tmax, margin;
    double nearShift[3], farShift[3];
    int nearSide[3];    // 1 where the ray runs toward the minimum: it enters the slab at its maximum
    bool axisParallel;  // a direction component is 0
    float forNearest;   // the squared distance tmax and margin were set for
    // False when the ray cannot be tested this way (not finite, zero direction).
    bool Set(const float O[3], const float D[3]);
    // The reach of the segment: hits at a squared distance below nearest.
    void SetReach(float nearest);
    // False only when no polygon inside box can be accepted by the exact test within the reach.
    bool MayReachBox(const float box[6]) const {
        if (axisParallel) return MayReachBoxAxisParallel(box);
        double lo = 0, hi = tmax;
        for (int a = 0; a < 3; ++a) {
            const double t1 = (box[2 * a + nearSide[a]] - nearShift[a]) * inv[a];
            const double t2 = (box[2 * a + 1 - nearSide[a]] - farShift[a]) * inv[a];
            lo = t1 > lo ? t1 : lo;
            hi = t2 < hi ? t2 : hi;
        }
        return lo <= hi;
    }
    bool MayReachBoxAxisParallel(const float box[6]) const;
};
// Turns on (for the duration of the first pass, over which the mirror lists and the object
// boxes stay put) or off the chunk test of the reflected-ray trace.
void SetMirrorChunks(bool on);

void RaySetupxyzNull(float ox, float oy, float oz);
void RayTracePass1(int column);
void RayTraceMirrPass1();
void RayTracePass2(int column);
void RayTraceMirrPass2(int column, int line);
