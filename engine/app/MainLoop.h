// One benchmark or demo run: set-up, warm-up, frames until Esc or the last frame, the
// results log once, clean-up.
#pragma once
#include <cstdint>

#include "app/RunState.h"
#include "host/host.h"

// How a run ends, as the engine's exit status: scripts can tell a benchmark that gave its
// result from one that gave none.
enum RunStatus {
    kRunDone = 0,      // a benchmark's log written; a demo, editor or bspmode run ended
    kRunFailed = 1,    // no result: no display, a log that cannot be written or removed, no object
    kRunStopped = 2,   // a benchmark the user ended (Esc, the window closed) before its last frame
};
RunStatus MainLoop(host::WindowId window);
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
