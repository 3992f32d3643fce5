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

// A ray segment from O along D in the frame of the polygon boxes, for the conservative box
// tests of the reflected-ray trace.
struct RaySegment {
    double o[3], e[3], inv[3];
    double len, maxAbsO;
    double reach, tmax, margin;
    int nearSide[3];    // 1 where the ray runs toward the minimum: it enters the slab at its maximum
    bool axisParallel;  // a direction component is 0
    bool unitDir;       // |D|^2 is 1 within 2^-20: the sphere boxes hold
    float forNearest;   // the squared distance tmax and the margins were set for
    // The four-wide float test (ReachBlockMask): o and 1 / e per axis, o + and - twice the
    // margin, tmax rounded up; usable when no direction component is below 2^-20 (so that an
    // axis plane accepted where K0 * D underflows to -0 lies within 1e-30 of O).
    float fo[3], finv[3], flow[3], fhigh[3], ftmax;
    bool floatOk;
    // False when the ray cannot be tested this way (not finite, zero direction).
    bool Set(const float O[3], const float D[3]);
    // The reach of the segment: hits at a squared distance below nearest.
    void SetReach(float nearest);
    // False only when no polygon inside box can be accepted by the exact test within the reach.
    bool MayReachBox(const float box[6]) const {
        if (axisParallel) return MayReachBoxAxisParallel(box);
        double lo = 0, hi = tmax;
        for (int a = 0; a < 3; ++a) {
            // The entry side of each slab moves out by the margin: box - (o + margin) for a
            // minimum, box - (o - margin) for a maximum.
            const double nearShift = nearSide[a] ? o[a] - margin : o[a] + margin;
            const double farShift = nearSide[a] ? o[a] + margin : o[a] - margin;
            const double t1 = (box[2 * a + nearSide[a]] - nearShift) * inv[a];
            const double t2 = (box[2 * a + 1 - nearSide[a]] - farShift) * inv[a];
            lo = t1 > lo ? t1 : lo;
            hi = t2 < hi ? t2 : hi;
        }
        return lo <= hi;
    }
    bool MayReachBoxAxisParallel(const float box[6]) const;
};

// The box, in the frame of the polygon boxes (x, -y, z of the ray frame), that holds every ray
// point a reflected ray's accepted hit on object o stands for, when the ray's direction has
// unit length within 2^-20 and its reach is at most SphereReachBound. False for objects
// without one (ellipsoids, other types).
bool ObjectReachBox(int o, float box[6]);
// The reach the sphere boxes of the pass allow (set by SetMirrorChunks from the view range).
extern double SphereReachBound;

// The reach boxes of four consecutive list positions, for the four-wide filter of the
// reflected-ray trace: minima and maxima per axis and lane.
struct alignas(16) ReachBlock {
    float lo[3][4], hi[3][4];
};
// Lane k from object o; an object without a reach box gets one that never rejects.
void SetReachLane(ReachBlock& block, int k, int o);
// Bit k is clear only when no hit on the object of lane k can be accepted within the reach of
// seg (its margin doubled to hold the float rounding of the test). Needs seg.floatOk and the
// reach set.
unsigned ReachBlockMask(const RaySegment& seg, const ReachBlock& block);
// Turns on (for the duration of the first pass, over which the mirror lists, the object boxes
// and positions stay put) or off the reach-box filter of the reflected-ray trace.
void SetMirrorChunks(bool on);

void RaySetupxyzNull(float ox, float oy, float oz);
void RayTracePass1(int column);
void RayTraceMirrPass1();
void RayTracePass2(int column);
void RayTraceMirrPass2(int column, int line);
