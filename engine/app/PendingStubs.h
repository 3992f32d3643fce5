// Functions and tables of work that is not in the engine yet, as do-nothing stand-ins
// with their real names, so the run loop and the frame pipeline call them already.
// Each goes when its real code lands.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/MemoryManager.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"
#include "scene/SideFiles.h"
#include "scene/raymath.h"

// ---- library objects built but never used by the engine ----------------------------------
class FileSelect : public ErrorBase {
public:
    explicit FileSelect(MemoryManager* memory) : memory_(memory) {}
private:
    MemoryManager* memory_;
};
class SoundSystem : public ErrorBase {};

// ---- post-processing ------------------------------------------------------------------------------
void LightSmoothing(int w, int h, int stepX, int stepY, void* lightGrid, const int32_t* rowOffsets, uint8_t* flags);
void PaintVolumetric(int w, int h, int stepX, int stepY, int shiftX, int shiftY, uint32_t* page, int pitch,
                     void* lightGrid, uint32_t* frame, const int32_t* rowOffsets, uint8_t* flags);

// ---- editor ---------------------------------------------------------------------------------------
void EditorKeys(int key, int heldKeyFrames, int* runFrame, int* framestep);
void EditorOverlay(int key);
