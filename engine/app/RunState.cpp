/*
 * Gives the shared run and process state its storage and the values it holds before start-up fills
 * it in.
 */
#include "app/RunState.h"

int RenderWidth = 0, RenderHeight = 0;
int DisplayWidth = 320, DisplayHeight = 240;
int RunFrame = 0;
int64_t RunFrameTotal = 0;
int RunActive = 0;
int MouseLookOff = 1;
int ShotIndex = 0;
uint32_t MinFrameTime = 999999, MaxFrameTime = 0;
uint32_t FramesRendered = 0;
uint32_t Timeline[MaxTimeline];
uint32_t AllVGATime = 0;
int FrameMs = 0, FrameHundredths = 0;
float RunMs = 0, RealFrame = 0;
int64_t FrameStatsCount = 1;
int HeldKeyFrames = 1;
int MotionBlurCount = 0;
MouseState MouseStateRec;
KeyState KeyStateRec;

host::WindowId EngineWindow = 0;
host::SystemTime RunDate{};
// Both timer values start at 1: ReadTimer divides by TimerScale, so a reading before SetupTimer
// must not meet a zero.
int64_t TimerDivisor = 1;
int64_t TimerScale = 1;
int DisplayPixelFormat = 16;
int ScreenModeAvailable[7];
int WindowWidth = 0, WindowHeight = 0;
TffFont* EngineFont = nullptr;
char TexturePathPrefix[64] = "";
char EffectPathPrefix[64] = "";
