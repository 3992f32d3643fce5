// The drawing target: display pages in memory, the current target that every drawing
// routine writes to, presenting the drawing page, and bitmap-font text. Pages are owned
// by NormalWin; presenting hands the drawing page to the host once, without a copy.
#pragma once
#include <cstdint>

#include "platform/Datei.h"
#include "platform/ErrorBase.h"

struct ScreenDesc {
    uint8_t* address;
    int16_t width;
    int16_t height;
    int16_t bytesPerLine;
};

// The one display record: window, the four page descriptors and the page state.
// Page 0 is what the screen shows, page 1 the back page of the flip chain, pages 2 and
// 3 the drawing pages in memory (page modes 1 and 2), drawn into by turns.
struct DisplayRec {
    host::WindowId window;
    int menu;
    int ddraw;              // 1 while a display (the "DirectDraw object") is set up
    ScreenDesc page[4];
    int16_t visiblePage;
    int16_t drawPage;
    int32_t originX, originY;
    int32_t windowed;       // 1 application surfaces, 0 game surfaces
    uint8_t pageMode;
    int32_t bitsPerPixel;
    // The screen's layout (host::GetDisplayFormat). At 15 the screen pages 0 and 1 are 16-bit
    // RGB555 memory of their own that the 15-bit copy fills; otherwise they are the drawing
    // page shown last. At 24 the screen takes the drawing pages as packed rows of bytes.
    int32_t screenBits;
};

class svgahi : public ErrorBase {
public:
    svgahi();
    ~svgahi();

    DisplayRec* SetDisplay(DisplayRec* rec);
    void SelectDisplay(DisplayRec* rec);
    DisplayRec* GetDisplay();
    int GetScreen(ScreenDesc* out);
    void SetScreen(const ScreenDesc* desc);
    void GetScreenSize(int* width, int* height, int* bytesPerLine);
    void SetScreenSize(int width, int height, int bytesPerLine);
    int GetPixelformat();
    void SetPixelformat(int format);
    void SetClip(int x1, int y1, int x2, int y2);
    void GetClip(int* x1, int* y1, int* x2, int* y2);

    int GetDrawPageNr();
    int GetVisiblePageNr();
    int GetOtherPageNr();
    int IsWindowed();
    int GetPage(ScreenDesc* out, int page);
    void SetPageAdr();
    void BltPage();
    void FlipPage();
    void FlipPage15();
    void CopyPage15(int lines);
    void FlipToGDI();
    void SyncBlt();
    void WaitBltDone(int page);
    void WaitFlipDone();
    void ClearScreen(uint16_t colour);
    // No drawing target any more (its pages were released); drawing then does nothing.
    void ClearTarget();
    // Appends the display result's text at text end; nothing for a non-negative code.
    static void DDErrorText(char* textEnd, int32_t result);

    // Drawing (Parts of the kernel family the engine uses).
    void SetDrawMode(int mode);
    int GetDrawMode();
    uint16_t ConvertColour(uint16_t colour);
    void PutPixel(int x, int y, uint16_t colour);
    uint32_t GetPixel(int x, int y);
    void SetTextFont(const void* font);
    void SetTextStep(int dx, int dy);
    void GetTextInfo(int* dx, int* dy, int* width, int* height);
    void SetTextPos(int x, int y);
    void PrintfXY(int x, int y, uint16_t colour, uint16_t background, const char* format, ...);
    void DrawGlyph(int code, uint16_t colour, uint16_t background);
    static int PadCount(int digits, int* start, int width);

    // The desktop window's scroll position: where the page rectangle starts.
    void SetViewX(int x);
    void SetViewY(int y);
    void GetView(int* x, int* y);

    // Saved images hold pixels of the target's depth (4 bytes on the engine's 32-bit pages),
    // so that putting one back restores the target exactly. GetImage copies the visible part
    // of width x height at (x, y) into its place in the picture (the record keeps the full
    // size); it needs a width of at least 4, a height of at least 1 and 4 + width x height x
    // depth bytes of capacity, else nothing is written and 0 comes back.
    int GetImage(Picture* out, int x, int y, int width, int height, uint32_t capacity);
    // A saved image back at (x, y), clipped, without transparency.
    void PutImageOpaque(const Picture* picture, int x, int y);
    // A 16-bit picture at (x, y), clipped, colour 0 transparent.
    void PutImage(const Picture* picture, int x, int y);

    // The library's one drawing object (the display's), null while none is built.
    static svgahi* Instance();

    float sinTable[360];
    float cosTable[360];
};

// The library's built-in 8 x 8 font (a 1-bit font record: 20-byte header, glyphs 0 to 254).
extern const uint8_t* const BuiltInFont;
