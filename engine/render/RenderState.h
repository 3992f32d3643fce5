// The renderer's per-frame state: the values and tables RenderFrame sets up before and during
// the ClearBuffer stage (and the few later stages that change them) and every stage reads.
#pragma once
#include <cstdint>

#include "render/raypreselect_view.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"

extern float AnimTime, FarDist2, ViewRange, InvFarDist2, FarDist2Scale, InvViewRange;
extern float FogBase, FogPerDist2, InvRenderWidth, InvRenderHeight, InvVolNodes;
extern float ShadeScale, ShadeOffset;
extern float PiConst, InvPi, HalfPi, QuarterPi, TwoOverPiSq, InvPiSq, HalfInvPi;
// The grid of the frame's first pass; step 4 from the DepthOfField stage on.
extern int GridStepX, GridStepY, HalfStepX, HalfStepY, GridShiftX, GridShiftY, HalfShiftX, HalfShiftY;
// The view pyramid turned by the camera angles, the side-plane normals (entries 6, 8, 10, 12
// minus the entry before each) with their squared lengths, and where the eye rays start.
extern float ViewWorld[ViewPyramidEntries][3];
extern float ViewPlaneNormal[4][3];
extern float ViewPlaneNormalSq[4];
extern float RayOrigin[3];
extern int XSplit;
// Entry k = k / render width, also for the grid's columns past the last pixel; rewritten in the
// InitObjOkTable sub-stage.
inline constexpr int ColumnScaleSize = MaxScreenLines + GridEdgePad;
extern float ColumnScale[ColumnScaleSize];
extern int AAStamp;
// Set by the frame pipeline when an effect of the frame reads the render records: the second
// pass then marks the sub-blocks it splits, as it does for the smoothings.
extern bool EffectsReadRecords;
// The frame's mirror flag: CheckCalcMirr's result, 0 without reflection.
extern int MirrorsVisible;
extern uint8_t ObjOkTable[MaxObjects];
// The drawing page, its pitch in pixels, and the rendered image's top-left pixel in it.
extern uint32_t* FramePage;
extern int FramePitch;
extern uint32_t* FramePos;
extern int MirrorCounters[4];
