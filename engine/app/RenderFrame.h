// One frame: per-frame constants, then the 15 timed main stages with their 44 timed
// sub-stages, the stage accounting and the overlays.
#pragma once
#include <cstdint>

#include "render/RenderState.h"

inline constexpr int MainStageCount = 15;
inline constexpr int SubStageCount = 44;

// Run totals, zero at start, never reset during a run. Main stages in tenths of a
// millisecond; sub-stages in engine timer ticks, summed as 64-bit tick differences. They
// cover the frames of the timeline (the first MaxTimeline), so that the log's totals and
// its frame count describe the same frames.
extern float StageTime[MainStageCount];
extern int64_t SubStageTime[SubStageCount];
// All 15 stages of every frame of the run, in tenths of a millisecond: the frame-rate
// display divides it by its frame count, which goes on past the timeline. Double, so that
// a demo left looping for days still adds each frame's few hundred tenths exactly enough.
extern double AllStageTime;

// Names of the results log, by index.
extern const char* const MainStageNames[MainStageCount];
extern const char* const SubStageNames[SubStageCount];

// The view pyramid turned by the camera angles (degrees) into ViewWorld, the side-plane normals,
// and RayOrigin, where the eye rays start (the apex of the pyramid, for the eye as it stands).
void RotateViewTables(float pitch, float heading, float bank);
void RenderFrame(int w, int h, int sizefactor, int animFrame, int mouseLookOff, int key, float realFrame);
// The top-left pixel of a w x h picture on the page: the page's own, centred on the display
// with the letterbox. The frame is drawn there at its render size, whatever the sizefactor,
// and every layer drawn over it afterwards takes the same place.
uint32_t* FramePosition(uint32_t* page, int pitch, int w, int h);
// Back to zero (tests; the engine calls it once at start).
void ResetStageTimes();
