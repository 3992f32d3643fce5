// The engine's three picture pools (textures, effect pictures, menu pictures), loading
// single entries as pictures, and the blits of effect pictures onto the frame.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/Datei.h"
#include "scene/TextureSetup.h"

inline constexpr int MaxPoolPictures = MaxPoolEntries;

extern FILE* TexturePool;
extern FILE* GfxPool;
extern FILE* MenuPool;
extern int GfxCount, MenuCount;
extern Picture* GfxPictures[MaxPoolPictures];
extern Picture* MenuPictures[MaxPoolPictures];

int OpenRayPool();
int OpenGfxPool();
int OpenMenuPool();
// Closes the three pools (end of the program; opening again closes the one kept before).
void ClosePools();
// Whether a kept pool is cut, lengthened or changed where its entries are laid out: its
// offset table does not name its chunks. Entries it misplaces do not load.
bool PoolDamaged(const FILE* pool);
// A new picture from the memory manager, or null with the error text set.
Picture* LoadPoolPicture(FILE* pool, int entry);
Picture* LoadRayPicture(int entry);
// Frees every loaded effect and menu picture.
void FreePoolPictures();

// Blits of GfxPictures[picture]; texels of 0 are transparent. A picture larger than the
// display, or one that did not load, draws nothing.
void DrawPicture(uint32_t* frame, int pitch, int picture);
void DrawPictureCentred(uint32_t* frame, int pitch, int picture);
void DrawPictureCentredClipped(uint32_t* frame, int pitch, int picture, int unused, int columns);
void DrawPictureAlpha(uint32_t* frame, int pitch, int picture, int unused, int strength);
void DrawPictureAt(uint32_t* frame, int pitch, int picture, int x, int y);

// The frame pixel of an RGB565 texel.
inline uint32_t TexelToPixel(uint16_t t) {
    return (uint32_t(t >> 11) << 19) | (uint32_t((t >> 5) & 63) << 10) | (uint32_t(t & 31) << 3);
}

// The loading screen of the scene loader: the cleared page with effect picture 1
// centred and cut to 320 columns, presented.
void DrawLoadingScreen();
