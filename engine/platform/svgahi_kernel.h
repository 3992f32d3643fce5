// The block of variables that every drawing routine of svgahi shares: the target, its
// clip rectangle, the draw mode, the pixel format and the text state. Only svgahi's own
// sources include this.
#pragma once
#include <cstdint>

struct DisplayRec;

namespace svgahi_kernel {

extern uint8_t* g_addr;
extern int16_t g_width, g_height;
extern int16_t g_pitch;           // in 16-bit pixels: bytes per line / 2
extern int g_bytesPerPixel;       // 4 on the engine's 32-bit pages
extern int16_t g_clipX1, g_clipX2, g_clipY1, g_clipY2;
extern int g_drawMode;
extern int g_pixelFormat;
extern DisplayRec* g_display;

extern const uint8_t* g_glyphs;
extern int16_t g_glyphW, g_glyphH, g_firstCode, g_lastCode;
extern int16_t g_textX, g_textY, g_stepX, g_stepY, g_lineX, g_nextLineY;

// The library's GDI text font ("System Small"), made on first use; 0 while there is none.
extern int g_gdiFont;
void CreateGdiFont();    // the bold "System Small" of GDI text, -14 pixels
void ReleaseGdiFont();

// A colour of the 16-bit drawing routines on a 32-bit page: the texel rule.
uint32_t To32(uint16_t c);
// A colour that has passed ConvertColour, on a 32-bit page: RGB555 in pixel format 15,
// else the texel rule.
uint32_t ColourTo32(uint16_t c);
int BytesPerLine();
// One pixel of a converted colour, combined by mode (0 store, 1 AND, 2 OR, 3 XOR); no
// bounds check.
void Store(int x, int y, uint16_t colour, int mode);

}  // namespace svgahi_kernel
