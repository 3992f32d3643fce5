// The demo's effect script ("effects.cfg") and the picture and effect layers it schedules per
// animation frame, with every effect and picture routine they apply to the frame.
#pragma once

#include <string>
#include <cstdint>

#include <cstddef>

#include "scene/RenderBuffers.h"

enum : int { PicLayer1 = 0, PicLayer2 = 1, EffLayer1 = 0, EffLayer2 = 1, EffLayer3 = 2 };

inline constexpr int EffectEntryCap = 240;     // entries per effect tag, and picture records in all
inline constexpr int EffectFrameCount = 10000;  // frames of the per-frame tables

// Entry tables of the script: picture layers (frame, picture, kind, count) and effect layers
// (frame, type, count, base, step), with the entries read so far.
extern int32_t PicEntryFrame[2][EffectEntryCap], PicEntryPicture[2][EffectEntryCap], PicEntryKind[2][EffectEntryCap],
    PicEntryCount[2][EffectEntryCap];
extern int32_t EffEntryFrame[3][EffectEntryCap], EffEntryType[3][EffectEntryCap], EffEntryCount[3][EffectEntryCap],
    EffEntryBase[3][EffectEntryCap], EffEntryStep[3][EffectEntryCap];
extern int PicEntries, EffEntries[3];

// Per-frame tables, indexed by animation frame.
extern int32_t EffLayerKind[3][EffectFrameCount], EffLayerRamp[3][EffectFrameCount], EffLayerParam[3][EffectFrameCount];
extern int32_t PicLayerPicture[2][EffectFrameCount], PicLayerKind[2][EffectFrameCount], PicLayerFade[2][EffectFrameCount];

// Reads "effects.cfg", else "scn\demo\demo.tbx"; without either no entries.
// note (if given) gets a line for each script that is there but cannot be read.
void ReadEffectScript(std::string* note = nullptr);
// Parses script text (what ReadEffectScript reads) into the entry tables.
void ParseEffectScript(const char* text, size_t size);
// Fills the per-frame tables from the entry tables.
void ExpandEffectScript();

// Whether an effect layer of frame startframe + runFrame draws by the objects of the render records.
bool EffectLayersReadRecords(int runFrame);
// The layers of frame startframe + runFrame. position: the frame position; w, h: the shifted
// render size. Every effect covers that picture and nothing else of the page, at every
// sizefactor; page and the full render and display sizes are not needed for that.
void ApplyEffLayer(uint32_t* position, uint32_t* page, int pitch, int renderWidth, int renderHeight,
                   int displayHeight, int w, int h, int runFrame, int layer);
// Titles are drawn centred on the page; fire and the negative filter cover the picture as it
// stands: its top-left pixel shown, its size w x h (doubled or not).
void ApplyPicLayer(uint32_t* page, int pitch, uint32_t* shown, int w, int h, int runFrame, int layer);

// ---- effect routines: areas are [x0, x1) x [y0, y1) of the frame; channels saturate at 0 and 255 ----
void EffBrighten(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, int amount);
void EffDarken(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, int amount);
// Start and end of the sampled rectangle in 16.16 pixels of the area.
void EffZoomAverage(uint32_t* frame, int pitch, int w, int h, int sx, int sy, int ex, int ey);
void EffZoomAdditive(uint32_t* frame, int pitch, int w, int h, int sx, int sy, int ex, int ey);
void EffMosaic(uint32_t* frame, int pitch, int w, int h);
// Pixels of traced objects as one of eight greys by object number.
void EffIdColours(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow);
// colour: 0x00RRGGBB added (glow) or taken away (darken) once per differing neighbour.
void EffEdgeGlow(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow, uint32_t colour);
void EffEdgeDarken(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow, uint32_t colour);
void EffBloom(uint32_t* frame, int pitch, int w, int h, int v);
void EffBlendPrevious(uint32_t* frame, int pitch, int w, int h, int v);
void EffDisplace(uint32_t* frame, int pitch, int w, int h, int v);
void EffBlur(uint32_t* frame, int pitch, int w, int h, int v);
void EffPosterGrey(uint32_t* frame, int pitch, int w, int h, int mask);
void EffPosterColour(uint32_t* frame, int pitch, int w, int h, int mask);

// ---- picture routines on the display-sized page; pictures are GfxPictures entries ----
void PicAdditive(uint32_t* page, int pitch, int picture, int strength);
void PicZoomAdditive(uint32_t* page, int pitch, int picture, int strength, int zoomPercent);
void PicBurn(uint32_t* page, int pitch, int picture, int spread, int strength);
void PicFire(uint32_t* area, int pitch, int w, int h, int strength);
void PicNegativeFilter(uint32_t* page, int pitch, int x0, int y0, int x1, int y1);
