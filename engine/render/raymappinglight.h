// Shading vectors, bump and texture mapping of a hit, and the directions of secondary rays.
#pragma once
#include <cstdint>

#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"

// The texture pictures as the texture set-up prepared them (RGB565, row-major, a power-of-two
// width: a position wraps by the masks). A texture without pixels reads as a texel that is
// never 0.
inline uint16_t TexelAt(int tex, int u, int v) {
    if (tex < 0 || tex >= MaxTextures || !TexPixels[tex]) return 0xFFFF;
    return TexPixels[tex][((v & TexHeightMask[tex]) << TexWidthShift[tex]) + (u & TexWidthMask[tex])];
}

// Asks for the line of the texel TexelAt(tex, u, v) would read, for a read after other work.
inline void PrefetchTexel(int tex, int u, int v) {
    if (tex >= 0 && tex < MaxTextures && TexPixels[tex])
        __builtin_prefetch(TexPixels[tex] + ((v & TexHeightMask[tex]) << TexWidthShift[tex]) + (u & TexWidthMask[tex]));
}

// One texture's pixels and masks, taken once for the many texel reads of a fill; reads exactly
// as TexelAt does (a texture without pixels is one texel that is never 0).
struct TexelView {
    const uint16_t* pixels;
    int widthMask, heightMask, widthShift;
    // The masks are never negative, so neither is the index; unsigned spares its widening.
    uint16_t At(int u, int v) const {
        return pixels[unsigned((v & heightMask) << widthShift) + unsigned(u & widthMask)];
    }
    // Asks for the lines of the two texel rows a bilinear read at (u, v) in 16.16 starts on.
    void Prefetch(int32_t u, int32_t v) const {
        const int c = u >> 16, r = v >> 16;
        __builtin_prefetch(&pixels[unsigned((r & heightMask) << widthShift) + unsigned(c & widthMask)]);
        __builtin_prefetch(&pixels[unsigned(((r + 1) & heightMask) << widthShift) + unsigned(c & widthMask)]);
    }
};
inline constexpr uint16_t NoTexturePixel = 0xFFFF;
inline TexelView ViewTexture(int tex) {
    if (tex < 0 || tex >= MaxTextures || !TexPixels[tex]) return {&NoTexturePixel, 0, 0, 0};
    return {TexPixels[tex], TexWidthMask[tex], TexHeightMask[tex], TexWidthShift[tex]};
}

// World position at which the planar texture mapping of an object starts.
extern float ObjTexOrgU[MaxObjects], ObjTexOrgV[MaxObjects];

void CalcTextureCoords(int field, int object);
void CalcMirrTextureCoords(int field, int object);
void CalcShadingVectors(int object, int field);
void BumpVector(int object, float cx, float cy, float cz, float hx, float hy, float hz, float* bx, float* by,
                float* bz);
void RayDirRefract();
// The secondary ray of a hit: from the hit point, a mirror reflection, or for see-through
// kinds 1 to 10 the bent ray through the object; kinds above 1 add the waves.
void StartSecondaryRay(int hit);
void RayDirWaves();
void MirrorReflectDir();
void AddTexturedLight(int light);
void CalcTextureAdd();
// The texture position of a hit as floats in 16.16 units (eye: origin of the eye position).
void TexturePosition(int object, bool eye, float* u, float* v);
