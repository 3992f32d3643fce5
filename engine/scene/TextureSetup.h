// Texture set-up of a run: loads the texture pictures the scene's objects can show, with the
// masks and shift of their texel addressing; and the key colours of the procedural ramps
// (the volumes and ramps themselves are made beside their animation, render/Procedural).
#pragma once
#include <cstdint>

#include "platform/Datei.h"

inline constexpr int MaxTextures = 512;

// Entries of the texture pool, as the pool's opening read them (0 while none is open).
extern int TextureCount;

extern uint8_t TexUsed[MaxTextures];
extern Picture* TexPicture[MaxTextures];
extern uint16_t* TexPixels[MaxTextures];
extern int TexWidthMask[MaxTextures];
extern int TexWidthShift[MaxTextures];
extern int TexHeightMask[MaxTextures];

// The ramp key colours of slots 0 to 10: 17 keys of r, g, b; factors; mode.
struct RampKeys {
    float keys[51];
    float factorR, factorG, factorB;
    uint8_t mode;
};
extern const RampKeys RampKeyTable[11];

// Pictures come from loadPicture (entry of the texture pool -> picture, or null), for the
// entries below TextureCount: the run loop hands it the texture pool's loader.
void SetupTextures(int editor, Picture* (*loadPicture)(int entry));
// Frees every loaded texture picture (end of a run).
void FreeTextures();
