// The state of the engine's process and of its run, shared by the run loop, the frame, the
// presentation, the effects, the editor and the results log: the render and display sizes,
// the frame counters and the timeline, the input records, the window, the engine timer and
// the font.
#pragma once
#include <cstdint>

#include "host/host.h"
#include "platform/MemoryManager.h"
#include "platform/MouseKeyboard.h"

inline constexpr int MaxTimeline = 5000;

// ---- the run (back to their start values by ResetRunState) ----
extern int RenderWidth, RenderHeight;       // the run's render size (height after the letterbox)
extern int DisplayWidth, DisplayHeight;
extern int RunFrame;
extern int64_t RunFrameTotal;               // RunFrame as it moves, without the wrap at MaxFrames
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

// ---- the process (set by the start-up) ----
extern host::WindowId EngineWindow;
extern host::SystemTime RunDate;
extern int64_t TimerDivisor;        // engine timer ticks per second
extern int64_t TimerScale;          // counter counts per tick
extern int DisplayPixelFormat;
extern int ScreenModeAvailable[7];
extern int WindowWidth, WindowHeight;
extern TffFont* EngineFont;
extern char TexturePathPrefix[64];
extern char EffectPathPrefix[64];

// One reading of the engine timer: the performance counter in ticks of 1/TimerDivisor s.
inline int64_t ReadTimer() { return host::PerformanceCounter() / TimerScale; }
