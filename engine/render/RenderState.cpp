/*
 * Gives the renderer's shared per-frame state its storage; all but the grid values start as zero,
 * false or null until frame set-up fills them.
 */
#include "render/RenderState.h"

float AnimTime, FarDist2, ViewRange, InvFarDist2, FarDist2Scale, InvViewRange;
float FogBase, FogPerDist2, InvRenderWidth, InvRenderHeight, InvVolNodes;
float ShadeScale, ShadeOffset;
float PiConst, InvPi, HalfPi, QuarterPi, TwoOverPiSq, InvPiSq, HalfInvPi;
// Each shift is the base-2 logarithm of its step (4 = 1 << 2, 2 = 1 << 1), so change them
// together.
int GridStepX = 4, GridStepY = 4, HalfStepX = 2, HalfStepY = 2, GridShiftX = 2, GridShiftY = 2, HalfShiftX = 1,
    HalfShiftY = 1;
float ViewWorld[ViewPyramidEntries][3];
float ViewPlaneNormal[4][3];
float ViewPlaneNormalSq[4];
float RayOrigin[3];
int XSplit = 0;
float ColumnScale[ColumnScaleSize];
int AAStamp = 0;
bool EffectsReadRecords = false;
int MirrorsVisible = 0;
uint8_t ObjOkTable[MaxObjects];
uint32_t* FramePage = nullptr;
int FramePitch = 0;
uint32_t* FramePos = nullptr;
int MirrorCounters[4];
