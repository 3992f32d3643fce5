// Engine start-up: the library objects, the settings, the window, the font and the
// engine timer; then the run loop; then the tear-down in reverse order.
#pragma once

#include "app/RunState.h"
#include "app/Startup.h"
#include "platform/LibObjects.h"

int WinMain(void* instance, void* previous, const char* commandLine, int showCommand);
