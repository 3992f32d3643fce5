// The two render passes: the coarse grid pass that fills the ray records, then the adaptive pass.
#pragma once
#include <cstdint>

#include "render/raypreselect.h"
#include "scene/SceneTables.h"

// Per traced line: the objects of each of the 16 column bands.
extern int32_t BandObjList[BandCount][MaxObjects];
extern int32_t BandObjCount[BandCount];
// The slots that name the band lists (set before RaySetupxyzNull each frame).
extern int32_t* ColumnBandSlot[BandCount];
// Per traced line, line half (0 left of the split column, 1 right) and active light: the occluders.
extern int32_t LineShadowLists[2][MaxLights][MaxObjects];
extern int32_t LineShadowCounts[2][MaxLights];
// 1 when a reflected ray of a sample on the line hit an object.
extern uint8_t MirrorLineFlags[MaxScreenLines + 1];
// The first pass's current row of ShaGridLineTable.
extern uint8_t* ShaGridLineRow;
// Steps 1, 2, 1, 2 ... once per frame.
extern uint8_t FrameParity;

void SetupColumnBandSlots();
void RayRenderPass1(int width, int height, int lines, int xsplit);
void RenderingPass2(int width, int height, int stepX, int stepY, int pitch, uint32_t* frame, float invWidth);
// Without a second pass (grid step 1, or gridonly): every pixel drawn from the first pass's
// record of its grid sample (its own at step 1), as the traced pixels are; pixels whose sample
// met nothing are not written.
void DrawGridSamples(int width, int height, int step, int pitch, uint32_t* frame);
