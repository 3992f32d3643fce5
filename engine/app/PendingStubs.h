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

// ---- effect script and demo effects (the layer tables are the script's own) ----------------------
enum : int { PicLayer1 = 0, PicLayer2 = 1, EffLayer1 = 0, EffLayer2 = 1, EffLayer3 = 2 };
void ReadEffectScript();
void ExpandEffectScript();
void ApplyPicLayer(uint32_t* page, int pitch, int renderWidth, int renderHeight, int displayHeight, int runFrame,
                   int layer);
void ApplyEffLayer(uint32_t* position, uint32_t* page, int pitch, int renderWidth, int renderHeight,
                   int displayHeight, int width, int height, int runFrame, int layer);
void EffBrighten(int x0, int y0, int x1, int y1, int amount);

// ---- post-processing ------------------------------------------------------------------------------
void AntiAliasFillGrid(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, void* grid, int blockWidth,
                       int blockHeight, int rowLength);
void AntiAliasEdges(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, void* grid, int blockWidth,
                    int blockHeight, int gridWidth, int gridHeight, int unused);
void AntiAliasObjectEdges(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, void* grid, int blockWidth,
                          int blockHeight, int gridWidth, int gridHeight, int unused);
void DepthOfFieldPrepare(int w, int h, uint32_t* frame, int pitch);
void DepthOfFieldBlur(int w, int h, int stepX, int stepY, uint32_t* frame, int pitch, float focus2, float nearLimit,
                      float farLimit);

// ---- editor ---------------------------------------------------------------------------------------
void EditorKeys(int key, int heldKeyFrames, int* runFrame, int* framestep);
void EditorOverlay(int key);
