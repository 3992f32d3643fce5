// Editor mode: the keys that change a working set of surface values, the overlay that
// shows them over the frame, and the copies between the working set and the object under
// the centre of the screen (G takes, Space gives). The side files carry the edits over to
// the next run, since every run writes them back at its end.
#pragma once
#include <cstdint>

#include "host/host.h"

struct EditMaterialRec {
    // Texture numbers: texture, glow, mirror, bump, second ".pht", second ".dft", shadow glow.
    int32_t tex, glo, mir, bum, pht2, dft2, shg;
    int32_t pht1, dft1;          // the ".pht" and ".dft" flags
    int32_t bmn;
    int32_t bupA, bupB;          // ".bup": A as it is, B in tenths
    float bxy2, bxy1;
    float add;
    int32_t pho, dii;            // hundredths
    int32_t phm, dim, ani;
    int32_t rad;                 // hundredths
    int32_t rd1, rd2, rd3;
    int32_t gen, tet;
    float x1, y1, x2, y2;        // texture window, texels
    float u[4], v[4];            // texture corners, texels
};

extern EditMaterialRec EditMaterial;
extern int TextureMode;    // 0: the numpad moves a window corner, 1: a texture corner
extern int EditCorner;     // 0 to 3
extern int PreviewScale;   // 1, 2, 4, 8 or 16

// Back to the values of program start (the editor state otherwise lives for the process).
void ResetEditorState();

// The editor's step of the run loop, with the frame's key code and the held-key count
// before this frame's update.
void EditorKeys(int key, int heldKeyFrames, int* runFrame, int* framestep);
// The editor's overlay of the frame pipeline, over the frame of render size w x h.
void EditorOverlay(int key, int w, int h, int sizefactor);
// In editor mode the run starts with the mouse steering the camera, from the camera
// path's place at the start frame.
void StartEditorCamera(host::WindowId window, int startframe);

// The highest texture number a key, a slice or a pick may reach.
int EditorTextureTop();
void PickEditMaterial();
void ApplyEditMaterial(int o);
void DrawTextureOverlay(int t, int tg, int tm, int tb, int o, int s);
// 1 when it drew, 0 when the line lies outside the display or is shorter than a pixel.
int DrawClippedLine(float x0, float y0, float x1, float y1, uint16_t colour);
// The same on a given page of width x height pixels.
int DrawClippedLineOn(uint32_t* page, int pitch, int width, int height, float x0, float y0, float x1, float y1,
                      uint16_t colour);
