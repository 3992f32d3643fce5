/*
 * Works out which texture slots the scene's objects use, loads a picture into each, applies the
 * brightness setting and fills the per-slot tables of texel pointers, masks and shifts.
 * SetupTextures runs these steps in that order and reads the object tables and TextureCount, so
 * both must be filled before it is called. FreeTextures gives the pictures back and points the
 * slots at a shared black texel. The constant colour ramps are built separately by Ramp and share
 * no state with the textures.
 */
#include "scene/TextureSetup.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/LibObjects.h"
#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"

// Only read here. While it is 0, SetupTextures marks slots but loads no picture.
int TextureCount = 0;
uint8_t TexUsed[MaxTextures];
Picture* TexPicture[MaxTextures];
uint16_t* TexPixels[MaxTextures];
// Width minus 1 for a power of two, so that an AND wraps a coordinate: with 256, the mask is 255
// and column 260 becomes 4.
int TexWidthMask[MaxTextures];
int TexWidthShift[MaxTextures];
int TexHeightMask[MaxTextures];

namespace {

struct Key {
    int from, to;   // keys from..to share the colour
    float r, g, b;
};

RampKeys Ramp(std::initializer_list<Key> keys, float fr, float fg, float fb, uint8_t mode) {
    RampKeys k{};
    for (const Key& e : keys)
        for (int n = e.from; n <= e.to; ++n) {
            // Three floats per key: key 9 fills elements 27 to 29, and an entry from 14 to 16
            // fills 42 to 50. The index is not checked, so an entry must stay within the array.
            k.keys[3 * n] = e.r;
            k.keys[3 * n + 1] = e.g;
            k.keys[3 * n + 2] = e.b;
        }
    k.factorR = fr;
    k.factorG = fg;
    k.factorB = fb;
    k.mode = mode;
    return k;
}

// log2 of a power of two from 2 to 2048, else 0.
int SizeShift(int v) {
    for (int s = 1; s <= 11; ++s)
        if (v == (1 << s)) return s;
    return 0;
}

// Stands in for a whole picture only together with masks of 0, which turn every coordinate into
// index 0.
uint16_t MissingTexel = 0;

// Numbers outside the table are ignored, since adding an animation step can lead past the last
// slot.
void Mark(int slot) {
    if (slot >= 0 && slot < MaxTextures) TexUsed[slot] = 1;
}

}  // namespace

const RampKeys RampKeyTable[11] = {
    Ramp({{7, 7, 0.1f, 0.1f, 0.1f}, {9, 9, 0.3f, 0.05f, 0}, {10, 10, 0.2f, 0.2f, 0}, {11, 11, 0.2f, 0.1f, 0},
          {12, 12, 0.15f, 0.05f, 0.02f}, {13, 13, 0.1f, 0.02f, 0.04f}, {14, 14, 0.05f, 0.01f, 0.06f},
          {15, 15, 0.02f, 0, 0.08f}, {16, 16, 0.01f, 0, 0.1f}},
         0, 0, 0, 0),
    Ramp({{8, 8, 0.15f, 0, 0}, {9, 9, 0.7f, 0.56f, 0}, {10, 10, 0, 0.1f, 0.2f}}, 0, 0, 0, 0),
    Ramp({{0, 0, 0.01f, 0.01f, 0.01f}, {1, 1, 0.01f, 0.02f, 0.02f}, {2, 2, 0.03f, 0.05f, 0.05f},
          {3, 3, 0.02f, 0.03f, 0.03f}, {4, 4, 0.02f, 0.04f, 0.04f}, {5, 5, 0.02f, 0.03f, 0.03f},
          {6, 6, 0.02f, 0.02f, 0.02f}, {7, 7, 0.01f, 0.01f, 0.01f}, {8, 8, 0.02f, 0.03f, 0.03f},
          {9, 9, 0.01f, 0.02f, 0.02f}, {10, 10, 0.03f, 0.05f, 0.05f}, {11, 11, 0.01f, 0.01f, 0.01f},
          {12, 12, 0.01f, 0.02f, 0.02f}, {13, 13, 0.01f, 0.01f, 0.01f}, {14, 14, 0.02f, 0.03f, 0.03f},
          {15, 15, 0.01f, 0.01f, 0.01f}, {16, 16, 0.01f, 0.02f, 0.02f}},
         0.66f, 1, 1, 1),
    Ramp({{9, 9, 0.1f, 0.1f, 0.1f}}, 1, 1, 1, 1),
    Ramp({{1, 1, 0, 0, 0.1f}, {2, 2, 0, 0, 0.2f}, {3, 3, 0, 0, 0.4f}, {4, 4, 0, 0, 0.6f}, {5, 5, 0, 0.1f, 0.8f},
          {6, 6, 0, 0.2f, 0.99f}, {7, 7, 0, 0.4f, 0.99f}, {8, 8, 0, 0.6f, 0.99f}, {9, 9, 0.1f, 0.8f, 0.99f},
          {10, 10, 0.2f, 0.99f, 0.99f}, {11, 11, 0.4f, 0.99f, 0.99f}, {12, 12, 0.6f, 0.99f, 0.99f},
          {13, 13, 0.8f, 0.99f, 0.99f}, {14, 16, 0.99f, 0.99f, 0.99f}},
         0, 0, 0, 0),
    Ramp({{1, 1, 0.03f, 0, 0.1f}, {2, 2, 0.15f, 0, 0.3f}, {3, 3, 0.5f, 0, 0.6f}}, 0, 0, 0, 0),
    Ramp({{1, 1, 0, 0.05f, 0}, {2, 2, 0, 0.1f, 0}, {3, 3, 0, 0.2f, 0}, {4, 4, 0, 0.4f, 0}, {5, 5, 0.1f, 0.7f, 0.1f},
          {6, 6, 0.2f, 0.9f, 0.2f}, {7, 7, 0.3f, 0.99f, 0.3f}, {8, 8, 0.4f, 0.99f, 0.4f}, {9, 9, 0.5f, 0.99f, 0.5f},
          {10, 10, 0.6f, 0.99f, 0.6f}, {11, 11, 0.7f, 0.99f, 0.7f}, {12, 12, 0.8f, 0.99f, 0.8f},
          {13, 13, 0.9f, 0.99f, 0.9f}, {14, 16, 0.99f, 0.99f, 0.99f}},
         0, 0, 0, 0),
    Ramp({{1, 1, 0.1f, 0.05f, 0}, {2, 2, 0.22f, 0.1f, 0.02f}, {3, 3, 0.34f, 0.15f, 0.04f}, {4, 4, 0.46f, 0.2f, 0.06f},
          {5, 5, 0.6f, 0.25f, 0.1f}, {6, 6, 0.7f, 0.3f, 0.15f}, {7, 7, 0.85f, 0.35f, 0.2f}, {8, 8, 0.9f, 0.4f, 0.25f},
          {9, 9, 0.9f, 0.45f, 0.3f}, {10, 10, 0.9f, 0.5f, 0.35f}, {11, 11, 0.9f, 0.6f, 0.4f},
          {12, 12, 0.9f, 0.7f, 0.5f}, {13, 13, 0.9f, 0.7f, 0.6f}, {14, 16, 0.9f, 0.7f, 0.7f}},
         0, 0, 0, 0),
    Ramp({{9, 9, 0.5f, 0.55f, 0.65f}, {10, 10, 0.15f, 0.15f, 0.2f}}, 1, 1, 1, 1),
    Ramp({{1, 1, 0.03f, 0.03f, 0.05f}, {2, 2, 0.07f, 0.07f, 0.1f}, {3, 3, 0.15f, 0.15f, 0.2f},
          {4, 4, 0.3f, 0.3f, 0.4f}, {5, 5, 0.6f, 0.6f, 0.7f}, {6, 6, 0.7f, 0.7f, 0.9f}, {7, 11, 0.7f, 0.7f, 0.99f},
          {12, 12, 0.8f, 0.8f, 0.99f}, {13, 13, 0.9f, 0.9f, 0.99f}, {14, 16, 0.99f, 0.99f, 0.99f}},
         0, 0, 0, 0),
    Ramp({{1, 1, 0.1f, 0.05f, 0}, {2, 2, 0.2f, 0.1f, 0}, {3, 3, 0.4f, 0.2f, 0}, {4, 4, 0.6f, 0.3f, 0},
          {5, 5, 0.8f, 0.4f, 0.1f}, {6, 6, 0.9f, 0.5f, 0.2f}, {7, 7, 0.99f, 0.6f, 0.29f}, {8, 8, 0.99f, 0.7f, 0.39f},
          {9, 9, 0.99f, 0.8f, 0.49f}, {10, 10, 0.99f, 0.9f, 0.59f}, {11, 11, 0.99f, 0.99f, 0.69f},
          {12, 12, 0.99f, 0.99f, 0.79f}, {13, 13, 0.99f, 0.99f, 0.89f}, {14, 16, 0.99f, 0.99f, 0.99f}},
         0, 0, 0, 0),
};

void SetupTextures(int editor, Picture* (*loadPicture)(int entry)) {
    if (editor != 0)
        for (uint8_t& u : TexUsed) u = 1;
    for (int i = 0; i < ObjCount; ++i) {
        // A texture animation shows the pictures slot + 0 ... slot + n.
        for (int j = 0; j <= ObjMatAni[i]; ++j) {
            // With number 10 and an animation count of 3, slots 10 to 13 are marked; with count 0,
            // only 10. The base picture is marked unconditionally, the others only if the object's
            // matching value switches them on.
            Mark(ObjMatTex[i] + j);
            if (ObjGlow[i] != 0.0f) Mark(ObjMatGlo[i] + j);
            if (ObjMirror[i] > 0) Mark(ObjMatMir[i] + j);
            if (ObjMatBmn[i] == 1) Mark(ObjMatBum[i] + j);
            // The table ending in 1 holds the switch, the one ending in 2 the picture number.
            if (ObjMatPht1[i] != 0) Mark(ObjMatPht2[i] + j);
            if (ObjMatDft1[i] != 0) Mark(ObjMatDft2[i] + j);
            if (ObjMatGen[i] & 2) Mark(ObjMatShg[i] + j);
        }
    }
    // The setting is a percentage change: 20 gives 1.2, -100 gives 0.
    const double f = 1.0 + double(EngineSettings.texturebrightness) * 0.01;
    const int count = TextureCount < MaxTextures ? TextureCount : MaxTextures;
    for (int k = 0; k < count; ++k) {
        if (!TexUsed[k]) continue;
        // A picture kept from an earlier load is not loaded over without being freed.
        if (TexPicture[k] && LibMemory) TexPicture[k] = static_cast<Picture*>(LibMemory->Free(TexPicture[k]));
        Picture* p = loadPicture(k);
        // Stored even when null, because the last loop recognises an unloaded slot by its null
        // pointer.
        TexPicture[k] = p;
        if (!p) continue;
        if (int s = SizeShift(p->width)) {
            TexWidthMask[k] = p->width - 1;
            TexWidthShift[k] = s;
        }
        if (SizeShift(p->height)) TexHeightMask[k] = p->height - 1;
        // A setting of 0 gives exactly 1.0, so the texels then stay untouched.
        if (f == 1.0) continue;
        // Texels are scaled in place, so this may run only once per load: a second pass at 1.2
        // would amount to 1.44.
        uint16_t* t = PictureTexels(p);
        size_t n = size_t(p->width) * size_t(p->height);
        // Below a factor of 0 every channel is taken as 0.
        auto scale = [f](int v, int hi) {
            double s = f * double(v);
            int r = s <= 0.0 ? 0 : int(s);
            // The cap keeps a channel inside its bits. At 1.5, a red of 25 becomes 37 and is cut
            // to 31; a green above 63 would spill into red.
            return r > hi ? hi : r;
        };
        for (size_t i = 0; i < n; ++i) {
            int r = t[i] >> 11, g = (t[i] >> 5) & 63, b = t[i] & 31;
            t[i] = uint16_t((scale(r, 31) << 11) | (scale(g, 63) << 5) | scale(b, 31));
        }
    }
    // A picture that is not loaded reads as one black texel, so no fetch leaves the tables.
    for (int k = 0; k < MaxTextures; ++k) {
        if (TexPicture[k]) {
            TexPixels[k] = PictureTexels(TexPicture[k]);
        } else {
            TexPixels[k] = &MissingTexel;
            TexWidthMask[k] = TexWidthShift[k] = TexHeightMask[k] = 0;
        }
    }
}

void FreeTextures() {
    for (int k = 0; k < MaxTextures; ++k) {
        if (TexPicture[k] && LibMemory) LibMemory->Free(TexPicture[k]);
        // Cleared so that neither a second call nor the next SetupTextures frees the same picture
        // again.
        TexPicture[k] = nullptr;
        TexPixels[k] = &MissingTexel;
    }
}
