// Functions and tables of work that is not in the engine yet, as do-nothing stand-ins
// with their real names, so the run loop and the frame pipeline call them already.
// Each goes when its real code lands.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/FileSelect.h"
#include "platform/MemoryManager.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"
#include "scene/SideFiles.h"
#include "scene/raymath.h"
