/*
 * Edits materials by keyboard and shows the state over the rendered frame. EditorKeys changes the
 * shared EditMaterial, and PickEditMaterial fills it from the object at the picture's centre.
 * EditorOverlay finds the page to draw on, draws previews, curves and outlines, and on Space hands
 * over to ApplyEditMaterial, which writes the record into the scene's tables. The centre object
 * comes from the ray records of the last frame, so a frame must have been rendered at the size
 * that is passed in. The drawing helpers use Target and TargetPitch, which EditorOverlay sets
 * before it calls them.
 */
#include "app/Editor.h"

#include <cmath>
#include <initializer_list>

#include "app/PicturePools.h"
#include "app/RunState.h"
#include "platform/LibObjects.h"
#include "render/RayIntersect.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/rayshadow.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"
#include "scene/SideFiles.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"

namespace {

// Just under 4096, so that cutting off the fraction gives 4095 at most.
constexpr float kTexelTop = 4095.999f;
// The far edge of a 128-texel square, kept just inside its last texel, 127.
constexpr float kSquare = 127.999f;

// The values are positional and must follow the field order of EditMaterialRec. The u, v corners
// run (0,0), (0,127.999), (127.999,127.999), (127.999,0), while WindowX and WindowY number the
// window's corners the other way round, along the top edge first.
const EditMaterialRec kStart = {0, 0, 0, 0, 0, 0, 0,   0, 0,   0,   0, 0,   1.0f, 1.0f,   0.0f,
                                100, 100,   0, 0, 0,   0,   1, 1, 1,   0, 0,
                                0.0f, 0.0f, kSquare, kSquare,
                                {0.0f, 0.0f, kSquare, kSquare}, {0.0f, kSquare, kSquare, 0.0f}};

}  // namespace

EditMaterialRec EditMaterial = kStart;
// 0 lets the numpad move the edges of the texture window, 1 the single u, v corners.
int TextureMode = 0;
int EditCorner = 0;
int PreviewScale = 1;

namespace {

// The key line of the run loop's step, drawn with the overlay so the frame does not
// cover it.
int KeyLineKey = 0, KeyLineMode = 0;
bool KeyLinePending = false;

// The page the overlay draws on.
uint32_t* Target = nullptr;
// Counted in pixels, not bytes.
int TargetPitch = 0;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A texel position within 0 to 4095.999; NaN becomes 0.
float ClampTexel(float v) {
    // The test is negated because every comparison with NaN is false; written as v < 0 it would
    // let NaN through.
    if (!(v >= 0.0f)) return 0.0f;
    return v >= 4096.0f ? kTexelTop : v;
}

uint32_t Pixel565(uint16_t c) { return TexelToPixel(c); }

// The record of the centre of a w x h render, or -1 where the grid does not hold it.
int CentreObject(int w, int h) {
    if (!RayRecordGrid || w <= 0 || h <= 0 || w > BufferRenderWidth || h > BufferRenderHeight) return -1;
    // Rows are packed at the width of the render, not of the buffer: for 640 x 480 the index is
    // 240 * 640 + 320 = 153920. A wrong w would read the record of some other pixel.
    return RayRecordGrid[size_t(h / 2) * size_t(w) + size_t(w / 2)].f[0];
}

// Also turns away the -1 of CentreObject, and checks the count in use as well as the size of the
// tables.
bool IsObject(int o) { return o >= 0 && o < ObjCount && o < MaxObjects; }

// Returns a reference, so the caller moves the edge itself. Corners 1 and 2 share x2, and 2 and 3
// share y2, so moving one corner takes its neighbours along and the window stays a rectangle.
float& WindowX(int corner) {
    EditMaterialRec& m = EditMaterial;
    return (corner == 1 || corner == 2) ? m.x2 : m.x1;
}
float& WindowY(int corner) {
    EditMaterialRec& m = EditMaterial;
    return corner >= 2 ? m.y2 : m.y1;
}

void StepTexture(int32_t& value, int delta) {
    value = Clamp(value + delta, 0, EditorTextureTop());
}

// The tests are deliberately read in sequence without else: a value that reaches the next range is
// stepped again in the same call. So 80 gives 90, 90 gives 100 and then 150, and 29000 gives 30000
// and then 0. The highest value that remains is 29000, the bound PickEditMaterial uses.
void RadStep(int32_t& v) {
    if (v >= 0 && v < 100) v += 10;
    if (v >= 100 && v < 500) v += 50;
    if (v >= 500 && v < 2000) v += 100;
    if (v >= 2000 && v < 10000) v += 500;
    if (v >= 10000 && v < 30000) v += 1000;
    if (v >= 30000) v = 0;
    v %= 30000;
}

// Cycles the pair (b2, b1) through (1,1), (-1,1), (1,-1), (-1,-1) and back to (1,1); (0,0) enters
// at (1,1). The else chain keeps a call to one step. Any other pair, such as one picked from a
// scene, stays as it is.
void BxyCycle(float& b2, float& b1) {
    if (b2 == -1.0f && b1 == -1.0f) b2 = 1.0f, b1 = 1.0f;
    else if (b2 == 1.0f && b1 == -1.0f) b2 = -1.0f, b1 = -1.0f;
    else if (b2 == -1.0f && b1 == 1.0f) b2 = 1.0f, b1 = -1.0f;
    else if (b2 == 1.0f && b1 == 1.0f) b2 = -1.0f, b1 = 1.0f;
    else if (b2 == 0.0f && b1 == 0.0f) b2 = 1.0f, b1 = 1.0f;
}

void Print(int x, int y, const char* format, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    if (LibNormalWin) LibNormalWin->PrintfXY(x, y, 0xFFFF, 0xFFFF, format, a, b, c, d, e);
}

// One 50 % preview block of picture t at (x0, y0).
void Preview(int t, int x0, int y0, int size, int s, bool marked, uint16_t mark) {
    // A picture that is not loaded leaves its block undrawn, with the frame showing through.
    if (!Target || t < 0 || t >= MaxTextures || !TexPixels[t]) return;
    const uint16_t* texels = TexPixels[t];
    const int wm = TexWidthMask[t], hm = TexHeightMask[t], sh = TexWidthShift[t];
    // A mask left from another picture must not reach past this one.
    size_t limit = 1;
    // Without a picture record the limit stays 1, so only the first texel is read and the others
    // count as 0.
    if (TexPicture[t]) limit = size_t(TexPicture[t]->width) * size_t(TexPicture[t]->height);
    // Texels of 0 are replaced by the mark colour only while gen is not 0; otherwise they are
    // blended like the rest.
    const bool replace = marked && (EditMaterial.gen & 0xFF) != 0;
    const uint32_t markPixel = Pixel565(mark);
    for (int j = 0; j < size; ++j) {
        const int y = y0 + j;
        if (y < 0 || y >= DisplayHeight) continue;
        uint32_t* row = Target + size_t(y) * size_t(TargetPitch);
        // Each preview pixel advances 2 * s texels, so at s = 2 pixel row 10 shows texel row 40.
        // The masks wrap the position, which repeats a small picture across the block.
        const size_t texRow = size_t((2 * s * j) & hm) << sh;
        for (int i = 0; i < size; ++i) {
            const int x = x0 + i;
            if (x < 0 || x >= DisplayWidth) continue;
            const size_t at = texRow + size_t((2 * s * i) & wm);
            const uint16_t texel = at < limit ? texels[at] : 0;
            if (texel == 0 && replace) {
                row[x] = markPixel;
                continue;
            }
            // Averages the frame and the texel. The mask removes the bit each channel receives
            // from its neighbour in the shift, and two halves reach at most 127 + 127 = 254, so no
            // channel carries into the next.
            row[x] = ((row[x] >> 1) & 0x7F7F7F) + ((Pixel565(texel) >> 1) & 0x7F7F7F);
        }
    }
}

// s2 is the number of texels per preview pixel, twice the scale as in Preview, so the lines fall
// on the texels they stand for. At scale 1 texel 128 lies 64 pixels from the preview's corner.
void Outline(float x1, float y1, float x2, float y2, float s2, uint16_t colour) {
    const float ox = float(DisplayWidth - 130), oy = float(DisplayHeight - 130);
    const float ax = ox + x1 / s2, ay = oy + y1 / s2, bx = ox + x2 / s2, by = oy + y2 / s2;
    DrawClippedLine(ax, ay, bx, ay, colour);   // top
    DrawClippedLine(ax, by, bx, by, colour);   // bottom
    DrawClippedLine(ax, ay, ax, by, colour);   // left
    DrawClippedLine(bx, ay, bx, by, colour);   // right
}

}  // namespace

void ResetEditorState() {
    EditMaterial = kStart;
    TextureMode = 0;
    EditCorner = 0;
    PreviewScale = 1;
    KeyLinePending = false;
}

// The highest texture number the keys can reach, not the count. With no textures it is 0, which
// keeps the ranges given to Clamp valid.
int EditorTextureTop() {
    const int count = TextureCount < MaxTexturePictures ? TextureCount : MaxTexturePictures;
    return count > 0 ? count - 1 : 0;
}

void StartEditorCamera(host::WindowId window, int startframe) {
    // A negative start frame means frame 0, and one past the tables wraps round to stay within
    // them.
    const int f = startframe >= 0 ? startframe % MaxFrames : 0;
    EyeX = CamFrameX[f];
    EyeY = CamFrameY[f];
    EyeZ = CamFrameZ[f];
    EyePitch = CamFrameP[f];
    EyeHeading = CamFrameH[f];
    EyeBank = CamFrameB[f];
    MouseLookOff = 0;
    // The cursor starts where mouse-look expects it, so the first frame does not turn.
    if (LibInput) LibInput->SetMousePos(window, DisplayWidth / 2, DisplayHeight / 2);
}

// The key passes through every group in turn, and the order counts: moves are clamped before the
// later groups run, and the corner changes only after the move, so numpad plus and minus act on
// the next move. n is the number of texels per move. runFrame and framestep are dereferenced
// unchecked by the keys that use them.
void EditorKeys(int k, int n, int* runFrame, int* framestep) {
    EditMaterialRec& m = EditMaterial;
    KeyLineKey = k;
    // Taken before M can toggle the mode, so the key line shows the mode in which the key arrived.
    KeyLineMode = TextureMode;
    KeyLinePending = true;

    // First group.
    switch (k) {
        case 0x4A: m.bupB = (m.bupB + 1) % 100; break;                  // J
        // Runs from 0 to 19900 in steps of 100, the same range to which PickEditMaterial clamps.
        case 0x4E: m.bupA = (m.bupA + 100) % 20000; break;              // N
        case 0x4D: TextureMode = 1 - TextureMode; break;                // M
        case 0x54: m.tet = (m.tet + 1) % 3; break;                      // T
        default: break;
    }

    // Numpad moves.
    int dx = 0, dy = 0;
    switch (k) {
        case 0x61: dx = -1, dy = 1; break;
        case 0x62: dy = 1; break;
        case 0x63: dx = 1, dy = 1; break;
        case 0x64: dx = -1; break;
        case 0x66: dx = 1; break;
        case 0x67: dx = -1, dy = -1; break;
        case 0x68: dy = -1; break;
        case 0x69: dx = 1, dy = -1; break;
        case 0x65: {
            // Numpad 5 resets the window and the corners to a square that grows with the preview:
            // at scale 4 the side is 4 * 127.999 = 511.996. The corners keep the order of kStart.
            const float side = float(PreviewScale) * kSquare;
            m.x1 = m.y1 = 0.0f;
            m.u[0] = m.u[1] = m.v[0] = m.v[3] = 0.0f;
            m.x2 = m.y2 = m.u[2] = m.u[3] = m.v[1] = m.v[2] = side;
            break;
        }
        default: break;
    }
    // For any other key dx and dy are 0, and the additions below change nothing.
    const float mx = float(dx * n), my = float(dy * n);
    const int corner = EditCorner & 3;
    if (TextureMode == 0) {
        WindowX(corner) += mx;
        WindowY(corner) += my;
    } else {
        m.u[corner] += mx;
        m.v[corner] += my;
    }

    // Clamp.
    for (float* p : {&m.x1, &m.y1, &m.x2, &m.y2}) *p = ClampTexel(*p);
    for (int c = 0; c < 4; ++c) m.u[c] = ClampTexel(m.u[c]), m.v[c] = ClampTexel(m.v[c]);

    // Second group.
    switch (k) {
        case 0x30: if (++m.ani > 32) m.ani = 0; break;
        case 0x31: PreviewScale = 1; break;
        case 0x32: PreviewScale = 2; break;
        case 0x33: PreviewScale = 4; break;
        // Selects 8 first, then alternates between 16 and 8.
        case 0x34: PreviewScale = PreviewScale == 8 ? 16 : 8; break;
        // The three detail values wrap from 15 to 1 and skip 0, matching the lower bound of 1 when
        // picking.
        case 0x70: if (++m.rd1 > 15) m.rd1 = 1; break;                  // F1
        case 0x71: if (++m.rd2 > 15) m.rd2 = 1; break;
        case 0x72: if (++m.rd3 > 15) m.rd3 = 1; break;
        case 0x46: m.add -= 1.0f; break;                                // F
        case 0x56: m.add += 1.0f; break;                                // V
        case 0x4C: if (++m.phm >= 17) m.phm = 0; break;                 // L
        case 0xC0: m.pho = m.pho - 1 < 0 ? 0 : m.pho - 1; break;        // VK_OEM_3
        case 0x50: m.pho = m.pho + 1 > 999 ? 999 : m.pho + 1; break;    // P
        case 0x37: if (++m.dim >= 17) m.dim = 0; break;
        case 0x35: m.dii = m.dii - 1 < 0 ? 0 : m.dii - 1; break;
        case 0x36: m.dii = m.dii + 1 > 999 ? 999 : m.dii + 1; break;
        default: break;
    }

    // The corner the numpad moves.
    int c = EditCorner + (k == 0x6B ? 1 : k == 0x6D ? -1 : 0);
    // Keeps the corner within 0 to 3 in both modes; a step up from 3 returns to 0.
    EditCorner = TextureMode == 0 ? (c & 3) : (c < 0 ? -c : c) % 4;

    // Third group.
    switch (k) {
        case 0x22: StepTexture(m.tex, -1); break;                      // Page Down
        case 0x21: StepTexture(m.tex, 1); break;                       // Page Up
        case 0x59: StepTexture(m.mir, -1); break;                      // Y
        case 0x41: StepTexture(m.mir, 1); break;                       // A
        case 0x58: StepTexture(m.bum, -1); break;                      // X
        case 0x53: StepTexture(m.bum, 1); break;                       // S
        case 0xDE: StepTexture(m.pht2, -1); break;                     // VK_OEM_7
        case 0xBA: StepTexture(m.pht2, 1); break;                      // VK_OEM_1
        case 0xBF: StepTexture(m.dft2, -1); break;                     // VK_OEM_2
        case 0xBB: StepTexture(m.dft2, 1); break;                      // VK_OEM_PLUS
        case 0x38: StepTexture(m.shg, -1); break;
        case 0x39: StepTexture(m.shg, 1); break;
        case 0x28: StepTexture(m.glo, -1); break;                      // Down
        case 0x26: StepTexture(m.glo, 1); break;                       // Up
        case 0xBD: RadStep(m.rad); break;                              // VK_OEM_MINUS
        case 0x4B: BxyCycle(m.bxy2, m.bxy1); break;                    // K
        // Below 50 the key does nothing, so the frame never goes negative here.
        case 0x25: if (*runFrame >= 50) *runFrame -= 50; break;        // Left
        case 0x27: *runFrame += 50; break;                             // Right
        case 0x52: {                                                   // R
            // Turns the texture by handing each corner the u, v of the next one. The first pair is
            // saved because the loop overwrites it before corner 3 needs it.
            const float u0 = m.u[0], v0 = m.v[0];
            for (int q = 0; q < 3; ++q) m.u[q] = m.u[q + 1], m.v[q] = m.v[q + 1];
            m.u[3] = u0, m.v[3] = v0;
            break;
        }
        case 0x47: PickEditMaterial(); break;                          // G
        case 0x42: m.bmn = (m.bmn + 1) % 7; break;                     // B
        // Flips between 0 and 1: (0 - 1) & 1 is 1, and (1 - 1) & 1 is 0.
        case 0x4F: m.pht1 = (m.pht1 - 1) & 1; break;                   // O
        case 0xDB: m.dft1 = (m.dft1 - 1) & 1; break;                   // VK_OEM_4
        // Two flags in one number from 0 to 3: bit 0 ends up in ObjSeeThrough, bit 1 in
        // ObjSeeThroughShadow.
        case 0x48: m.gen = (m.gen + 1) & 3; break;                     // H
        case 0x6E: *framestep = 0; break;                              // numpad .
        default: break;
    }
}

void PickEditMaterial() {
    // The grid holds the last frame at the render size shifted by sizefactor.
    const int sf = EngineSettings.sizefactor;
    const int o = CentreObject(RenderWidth >> sf, RenderHeight >> sf);
    if (!IsObject(o)) return;
    EditMaterialRec& m = EditMaterial;
    const int top = EditorTextureTop();
    // Picking works in two stages. While the seven texture numbers differ, the material is taken
    // and the window left alone; once they agree, another press takes the window, the corners and
    // the texture type instead. This lets a material be copied without losing the window that was
    // set up.
    if (ObjMatTex[o] == m.tex && ObjMatGlo[o] == m.glo && ObjMatBum[o] == m.bum && ObjMatPht2[o] == m.pht2 &&
        ObjMatDft2[o] == m.dft2 && ObjMatShg[o] == m.shg && ObjMatMir[o] == m.mir) {
        m.x1 = ClampTexel(ObjTexX1[o]);
        m.y1 = ClampTexel(ObjTexY1[o]);
        m.x2 = ClampTexel(ObjTexX2[o]);
        m.y2 = ClampTexel(ObjTexY2[o]);
        for (int c = 0; c < 4; ++c) m.u[c] = ClampTexel(ObjTexU[o][c]), m.v[c] = ClampTexel(ObjTexV[o][c]);
        m.tet = Clamp(ObjTexType[o], 0, 2);
        return;
    }
    // Values outside what the keys can reach are taken at the nearest bound, so no number
    // indexes past a table and the overlay shows what Space would write.
    m.tex = Clamp(ObjMatTex[o], 0, top);
    m.glo = Clamp(ObjMatGlo[o], 0, top);
    m.bum = Clamp(ObjMatBum[o], 0, top);
    m.pht2 = Clamp(ObjMatPht2[o], 0, top);
    m.dft2 = Clamp(ObjMatDft2[o], 0, top);
    m.shg = Clamp(ObjMatShg[o], 0, top);
    m.mir = Clamp(ObjMatMir[o], 0, top);
    m.pht1 = Clamp(ObjMatPht1[o], 0, 1);
    m.dft1 = Clamp(ObjMatDft1[o], 0, 1);
    m.bmn = Clamp(ObjMatBmn[o], 0, 6);
    // A value that is not equal to itself is NaN and is taken as 0.
    m.bxy2 = ObjMatBxy2[o] == ObjMatBxy2[o] ? ObjMatBxy2[o] : 0.0f;
    m.bxy1 = ObjMatBxy1[o] == ObjMatBxy1[o] ? ObjMatBxy1[o] : 0.0f;
    m.add = ObjMatAdd[o] == ObjMatAdd[o] ? ObjMatAdd[o] : 0.0f;
    m.phm = Clamp(ObjMatPhm[o], 0, 16);
    m.dim = Clamp(ObjMatDim[o], 0, 16);
    m.ani = Clamp(ObjMatAni[o], 0, 32);
    m.rd1 = Clamp(ObjMatRd1[o], 1, 15);
    m.rd2 = Clamp(ObjMatRd2[o], 1, 15);
    m.rd3 = Clamp(ObjMatRd3[o], 1, 15);
    m.bupA = Clamp(TruncInt(ObjMatBup1[o]), 0, 19900);
    // Stored in tenths and hundredths as floats: the stored value's exact multiple, truncated
    // (0.29 is held as 0.28999999..., which gives 28).
    m.bupB = Clamp(TruncInt(double(ObjMatBup2[o]) * 10.0), 0, 99);
    m.pho = Clamp(TruncInt(double(ObjMatPho[o]) * 100.0), 0, 999);
    m.dii = Clamp(TruncInt(double(ObjMatDii[o]) * 100.0), 0, 999);
    m.rad = Clamp(TruncInt(double(ObjMatRad[o]) * 100.0), 0, 29000);
}

// Writes the record to object o and the rest of its group. The count comes from ObjSliceStart[o],
// read here as the number of objects from o onwards; 0 or less means o alone.
void ApplyEditMaterial(int o) {
    if (!IsObject(o)) return;
    const EditMaterialRec& m = EditMaterial;
    int g = ObjSliceStart[o];
    if (g <= 0) g = 1;
    // A group never reaches past the scene's objects; the places in it stay those of the
    // whole group.
    const int n = g < ObjCount - o ? g : ObjCount - o;
    const int top = EditorTextureTop();
    const int32_t textures[7] = {m.tex, m.glo, m.mir, m.bum, m.pht2, m.dft2, m.shg};
    for (int i = 0; i < n; ++i) {
        const int obj = o + i;
        // The first four and last four places of a group take the edited numbers, the places
        // between them the next ones. In a group of 10 these are places 4 and 5; a group of 8 or
        // fewer has none.
        const int next = (3 < i && i < g - 4) ? 1 : 0;
        int32_t t[7];
        // At the highest texture the next number is clamped back, so the middle places then match
        // the ends.
        for (int q = 0; q < 7; ++q) t[q] = Clamp(textures[q] + next, 0, top);
        ObjTexture[obj] = t[0];
        ObjActTexture[obj][ACT_GLOW] = t[1];
        ObjActTexture[obj][ACT_MIRROR] = t[2];
        ObjActTexture[obj][ACT_BUMP] = t[3];
        ObjActTexture[obj][ACT_PHT] = t[4];
        ObjActTexture[obj][ACT_DFT] = t[5];
        ObjActTexture[obj][ACT_SHG] = t[6];
        ObjMoved[obj] = 1;
        // The same numbers go into the ObjMat tables, which PickEditMaterial compares and reads
        // back; the two sets have to stay in step.
        ObjMatTex[obj] = t[0];
        ObjMatGlo[obj] = t[1];
        ObjMatMir[obj] = t[2];
        ObjMatBum[obj] = t[3];
        ObjMatPht2[obj] = t[4];
        ObjMatDft2[obj] = t[5];
        ObjMatShg[obj] = t[6];
        // The record holds hundredths: 150 is stored as 1.5, and PickEditMaterial multiplies by
        // 100 again.
        ObjMatRad[obj] = float(m.rad) * 0.01f;
        ObjMatRd1[obj] = m.rd1;
        ObjMatRd2[obj] = m.rd2;
        ObjMatRd3[obj] = m.rd3;
        ObjMatAni[obj] = m.ani;
        ObjMatGen[obj] = uint8_t(m.gen);
        ObjMatBmn[obj] = m.bmn;
        ObjMatBup1[obj] = float(m.bupA);
        ObjMatBup2[obj] = float(m.bupB) * 0.1f;
        ObjMatBxy2[obj] = m.bxy2;
        ObjMatBxy1[obj] = m.bxy1;
        ObjMatPht1[obj] = m.pht1;
        ObjMatDft1[obj] = m.dft1;
        ObjTexType[obj] = m.tet;
        ObjTexX1[obj] = m.x1;
        ObjTexY1[obj] = m.y1;
        ObjTexX2[obj] = m.x2;
        ObjTexY2[obj] = m.y2;
        for (int c = 0; c < 4; ++c) ObjTexU[obj][c] = m.u[c], ObjTexV[obj][c] = m.v[c];
        ObjMatAdd[obj] = m.add;
        ObjMatPho[obj] = float(m.pho) * 0.01f;
        ObjMatPhm[obj] = m.phm;
        ObjMatDii[obj] = float(m.dii) * 0.01f;
        ObjMatDim[obj] = m.dim;
        MarkSideFileObject(obj);
        SetupTextureAxes(obj);
    }
    CalcTextureAdd();
    // Both flags are derived anew for every object in the scene, not just the group: a gen of 2
    // sets only the shadow flag, 3 sets both.
    for (int i = 0; i < ObjCount; ++i) {
        ObjSeeThrough[i] = ObjMatGen[i] & 1;
        ObjSeeThroughShadow[i] = (ObjMatGen[i] >> 1) & 1;
    }
}

void DrawTextureOverlay(int t, int tg, int tm, int tb, int o, int s) {
    const EditMaterialRec& m = EditMaterial;
    const int W = DisplayWidth, H = DisplayHeight;
    // s is a divisor further down, so it must not be 0.
    if (s < 1) s = 1;

    // Texts at the right.
    static const char* const kTypes[3] = {"TextureTyp: xz", "TextureTyp: xy", "TextureTyp: yz"};
    if (m.tet >= 0 && m.tet < 3) Print(W - 130, H - 137, kTypes[m.tet]);
    Print(W - 130, H - 145, "Animate: %d", m.ani);
    Print(W - 130, H - 152, "Radiosity: %d", m.rad);
    Print(W - 130, H - 159, "   Detail: %d/%d/%d", m.rd1, m.rd2, m.rd3);

    // Previews.
    const int gen = m.gen & 0xFF;
    // Bit 0 of gen marks zero texels in red, and bit 1 does so in blue on the shg preview. The
    // glow preview adds the two, so a gen of 3 gives 0xF81F, magenta.
    Preview(t, W - 130, H - 130, 128, s, true, (gen & 1) ? 0xF800 : 0);
    if (gen & 2) Preview(m.shg, W - 194, H - 66, 64, s, true, 0x001F);
    Preview(tg, 0, H - 66, 64, s, true, uint16_t(((gen & 1) ? 0xF800 : 0) + ((gen & 2) ? 0x001F : 0)));
    Preview(tm, 0, H - 130, 64, s, false, 0);
    if (m.bmn != 0) Preview(tb, 0, H - 196, 64, s, false, 0);
    if (m.pht1 != 0) Preview(m.pht2, 64, H - 196, 64, s, false, 0);
    if (m.dft1 != 0) Preview(m.dft2, 64, H - 196, 64, s, false, 0);

    // Light-model curves.
    const float* curves[2] = {nullptr, nullptr};
    if (m.phm >= 0 && m.phm < LightModelCurveCount) curves[0] = LightModelCurves[m.phm];
    if (m.dim >= 0 && m.dim < LightModelCurveCount) curves[1] = LightModelCurves[m.dim];
    const uint32_t curveColour[2] = {Pixel565(0x001F), Pixel565(0xFFFF)};
    // Every fourth entry is plotted, 64 entries to a pixel column, so 16 samples share a column. A
    // unit of the curve is 32 pixels, and larger values lie lower: 1.0 is drawn at H - 96.
    if (Target)
        for (int e = 0; e < LightModelCurveSize; e += 4) {
            const int x = e / 64;
            if (x >= W) break;
            for (int c = 0; c < 2; ++c) {
                if (!curves[c]) continue;
                const int y = H - 128 + TruncInt(32.0f * curves[c][e]);
                if (y >= 0 && y < H) Target[size_t(y) * size_t(TargetPitch) + size_t(x)] = curveColour[c];
            }
        }

    // Texts at the left.
    Print(0, H - 204, "RotAdd: %d", TruncInt(m.add));
    Print(0, H - 210, "LightIntensity: %d/%d", m.dii, m.pho);
    Print(0, H - 216, "LightModel    : %d/%d", m.dim, m.phm);
    Print(0, H - 222, "Bump:%d/%d/%d/%d/%d", m.bmn, m.bupA, m.bupB, TruncInt(m.bxy2), TruncInt(m.bxy1));

    // Outlines over the large preview.
    const float s2 = float(2 * s);
    float cx, cy;
    const int corner = EditCorner & 3;
    if (TextureMode == 0) {
        // The object's stored window goes first in yellow, so the edited window covers it where
        // the two coincide.
        if (IsObject(o)) Outline(ObjTexX1[o], ObjTexY1[o], ObjTexX2[o], ObjTexY2[o], s2, 0xFFE0);
        Outline(m.x1, m.y1, m.x2, m.y2, s2, 0xFFFE);
        cx = (corner == 1 || corner == 2) ? m.x2 : m.x1;
        cy = corner >= 2 ? m.y2 : m.y1;
    } else {
        const float ox = float(W - 130), oy = float(H - 130);
        for (int c = 0; c < 4; ++c) {
            // Wraps from 3 to 0, which closes the outline.
            const int d = (c + 1) & 3;
            DrawClippedLine(ox + m.u[c] / s2, oy + m.v[c] / s2, ox + m.u[d] / s2, oy + m.v[d] / s2, 0xFFFE);
        }
        cx = m.u[corner];
        cy = m.v[corner];
    }
    // Turns the texel position of the active corner into display pixels for the small cross that
    // marks it.
    cx = float(W - 130) + cx / s2;
    cy = float(H - 130) + cy / s2;
    DrawClippedLine(cx - 3, cy - 3, cx + 3, cy + 3, 0x1FE0);
    DrawClippedLine(cx + 3, cy - 3, cx - 3, cy + 3, 0x1FE0);

    // Centre cross: dark red when the centre ray hit no object.
    const float x = float(W / 2), y = float(H / 2);
    const uint16_t cross = o < 0 ? 0xE800 : 0xFFFE;
    DrawClippedLine(x, y - 6, x, y - 2, cross);
    DrawClippedLine(x, y + 2, x, y + 6, cross);
    DrawClippedLine(x - 6, y, x - 2, y, cross);
    DrawClippedLine(x + 2, y, x + 6, y, cross);
}

// Draws a line in three stages: reject what cannot be seen, clip the ends to one pixel outside the
// display, then step along in fixed point. pitch counts pixels. A result of 1 means that the steps
// were run, not that a pixel was set.
int DrawClippedLineOn(uint32_t* page, int pitch, int width, int height, float x0, float y0, float x1, float y1,
                      uint16_t colour) {
    if (!page || width <= 0 || height <= 0) return 0;
    // NaN fails the comparison with itself, so a line with such an end is dropped.
    if (!(x0 == x0 && y0 == y0 && x1 == x1 && y1 == y1)) return 0;
    if ((x0 < 0 && x1 < 0) || (x0 > width && x1 > width) || (y0 < 0 && y1 < 0) || (y0 > height && y1 > height))
        return 0;
    // Ends far outside are first brought onto the line at a pixel beyond the display edge,
    // so the fixed-point steps stay small and few. Infinite ends give no line.
    if (!(std::fabs(x0) < 1e38f && std::fabs(y0) < 1e38f && std::fabs(x1) < 1e38f && std::fabs(y1) < 1e38f)) return 0;
    double ax = x0, ay = y0, bx = x1, by = y1;
    const double loX = -1.0, loY = -1.0, hiX = double(width) + 1.0, hiY = double(height) + 1.0;
    auto code = [&](double x, double y) {
        return (x < loX ? 1 : 0) | (x > hiX ? 2 : 0) | (y < loY ? 4 : 0) | (y > hiY ? 8 : 0);
    };
    for (int pass = 0; pass < 8; ++pass) {
        // Each bit names a border the end lies beyond. A bit common to both ends means the whole
        // line is on that outer side and can be dropped.
        const int ca = code(ax, ay), cb = code(bx, by);
        if ((ca | cb) == 0) break;
        if (ca & cb) return 0;
        const int out = ca ? ca : cb;
        double x, y;
        // No division by zero can occur: the other end does not have this bit, or the test above
        // would have returned, so the two ends differ in this coordinate.
        if (out & 1) x = loX, y = ay + (by - ay) * ((loX - ax) / (bx - ax));
        else if (out & 2) x = hiX, y = ay + (by - ay) * ((hiX - ax) / (bx - ax));
        else if (out & 4) y = loY, x = ax + (bx - ax) * ((loY - ay) / (by - ay));
        else y = hiY, x = ax + (bx - ax) * ((hiY - ay) / (by - ay));
        if (ca) ax = x, ay = y;
        else bx = x, by = y;
    }
    // The passes are limited in number; an end that is still outside after them gives no line.
    if (code(ax, ay) | code(bx, by)) return 0;
    // From here 65536 stands for one pixel, with the fraction in the lower 16 bits.
    const int64_t X0 = int64_t(ax * 65536.0), Y0 = int64_t(ay * 65536.0);
    const int64_t DX = int64_t(bx * 65536.0) - X0, DY = int64_t(by * 65536.0) - Y0;
    const int64_t ix = DX >> 16, iy = DY >> 16;
    // The length in whole pixels serves as the number of steps, each about a pixel long. From
    // (0,0) to (30,40) n is 50, SX 39321 and SY 52428. The loop stops before the end point itself.
    const int64_t n = int64_t(std::sqrt(double(ix * ix + iy * iy)));
    // Ends that nearly coincide can give 0, which would be a division by zero below.
    if (n <= 0) return 0;
    const int64_t SX = DX / n, SY = DY / n;
    const uint32_t c = Pixel565(colour);
    int64_t X = X0, Y = Y0;
    for (int64_t k = 0; k < n; ++k, X += SX, Y += SY) {
        // The ends may lie up to a pixel outside the display, so every point still needs its own
        // test before it is written.
        if (X < 0 || Y < 0) continue;
        const int64_t px = X >> 16, py = Y >> 16;
        if (px < width && py < height) page[size_t(py) * size_t(pitch) + size_t(px)] = c;
    }
    return 1;
}

// Uses the page EditorOverlay set last; before that Target is null and the call returns 0.
int DrawClippedLine(float x0, float y0, float x1, float y1, uint16_t colour) {
    return DrawClippedLineOn(Target, TargetPitch, DisplayWidth, DisplayHeight, x0, y0, x1, y1, colour);
}

void EditorOverlay(int key, int w, int h, int sizefactor) {
    ScreenDesc sd{};
    // Without a screen the function ends here, so Space applies nothing either.
    if (!LibNormalWin || !LibNormalWin->GetScreen(&sd) || !sd.address) return;
    Target = reinterpret_cast<uint32_t*>(sd.address);
    TargetPitch = sd.bytesPerLine >> 2;
    // The line saved by EditorKeys is shown by one overlay only, then cleared.
    if (KeyLinePending) Print(80, 0, "Key: %d  TextureMode:%d", KeyLineKey, KeyLineMode);
    KeyLinePending = false;
    Print(0, 0, "Key: %d", key);
    const int o = CentreObject(w, h);
    const EditMaterialRec& m = EditMaterial;
    DrawTextureOverlay(m.tex, m.glo, m.mir, m.bum, o, PreviewScale);
    // Space writes only when the frame was rendered at full size and its centre hit an object. It
    // comes after the drawing, so this overlay still shows the window the object had before.
    if (sizefactor == 0 && key == 32 && o >= 0) ApplyEditMaterial(o);
}
