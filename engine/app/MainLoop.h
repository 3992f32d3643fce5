// One benchmark or demo run: set-up, warm-up, frames until Esc or the last frame, the
// results log once, clean-up.
#pragma once
#include <cstdint>

#include "host/host.h"
#include "platform/MouseKeyboard.h"

inline constexpr int MaxTimeline = 5000;

extern int RenderWidth, RenderHeight;       // the run's render size (height after the letterbox)
extern int DisplayWidth, DisplayHeight;
extern int RunFrame;
extern int64_t RunFrameTotal;               // frames advanced in the run, without wrapping
extern int RunActive;
extern int MouseLookOff;
extern int ShotIndex;
extern uint32_t MinFrameTime, MaxFrameTime;
extern uint32_t FramesRendered;
extern uint32_t Timeline[MaxTimeline];
extern uint32_t AllVGATime;
extern int FrameMs, FrameHundredths;
extern float RunMs, RealFrame;
extern int64_t FrameStatsCount;
extern int HeldKeyFrames;
extern int MotionBlurCount;
extern MouseState MouseStateRec;
extern KeyState KeyStateRec;

void MainLoop(host::WindowId window);
// The five-second floating-point warm-up; returns the blocks of 700 x 700 rounds it ran.
int WarmUp();
// The letterboxed height of a render height (the height itself when not in the table).
int LetterboxHeight(int height);
// The run's counters and totals back to their start-of-process values.
void ResetRunState();
// After the scene has loaded: side files, texture axes, see-through flags, light colours.
void PrepareSceneObjects();
// The problems met while the scene and its side files loaded, each once, in one "INFO" box
// naming the scene; nothing when there were none. The run goes on with what loaded.
void ShowSceneLoadReport();
