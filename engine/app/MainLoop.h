// One benchmark or demo run: set-up, warm-up, frames until Esc or the last frame, the
// results log once, clean-up.
#pragma once
#include <cstdint>

#include "app/RunState.h"
#include "host/host.h"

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
