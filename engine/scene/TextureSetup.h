// Texture and procedural set-up of a run: loads the texture pictures the scene's objects
// can show, with the masks and shift of their texel addressing, and creates the
// procedural volumes and colour ramps.
#pragma once
#include <cstdint>

#include "platform/Datei.h"

inline constexpr int MaxTextures = 512;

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

void SetupTextures(int editor);
void SetupProcedurals();
void FreeProcedurals();
// Frees every loaded texture picture (end of a run).
void FreeTextures();
