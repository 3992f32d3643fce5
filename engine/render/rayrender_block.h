// State of the second render pass shared with its light drivers: the block in hand and the
// occluder lists of the pass.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"

// The block (or sub-block) in hand: field 2 and field 3 of its corners top left, top right,
// bottom left, bottom right, and the values all four share: the object (-1 where they differ),
// the mirror object (-3), and the two shadow masks. A mask may use all 32 bits (one per light),
// so whether the corners' masks differ is a flag of its own.
extern uint32_t CornerMask[4];
extern uint32_t CornerMirrorMask[4];
extern int32_t CommonObj, CommonMirrorObj;
extern uint32_t CommonMask, CommonMirrorMask;
extern bool CommonMaskDiffer, CommonMirrorMaskDiffer;
// The lights any corner of the block tested (OR of field 14).
extern uint32_t LightMaskOr;
// Shadow casters marked on the block row's upper or lower first-pass line.
extern int32_t Pass2ShadowList[MaxObjects];
extern int Pass2ShadowCount;
// Per mirror object: the occluders the first pass's mirrored light drivers met.
extern int32_t MirrorShadowList[MaxObjects][MaxObjects];
extern int32_t MirrorShadowCount[MaxObjects];
// Visible objects reaching the upper / lower half (once per frame).
extern int32_t P2UpperList[MaxObjects];
extern int P2UpperCount;
extern int32_t P2LowerList[MaxObjects];
extern int P2LowerCount;
