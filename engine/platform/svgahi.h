// The drawing target: display pages in memory, the current target that every drawing
// routine writes to, presenting the drawing page, and bitmap-font text. Pages are owned
// by NormalWin; presenting hands the drawing page to the host once, without a copy.
#pragma once
#include <cstdint>

#include "platform/Datei.h"
#include "platform/ErrorBase.h"

struct Picture;

// A rectangle of the GDI text calls: left and top inside, right and bottom outside.
struct GdiRect {
    int32_t left, top, right, bottom;
};

struct ScreenDesc {
    uint8_t* address;
    int16_t width;
    int16_t height;
    int16_t bytesPerLine;
    // 2: 16-bit pixels; 4: the engine's 32-bit pages. Said by whoever describes the page:
    // the line length cannot tell a wide 16-bit page from a 32-bit one.
    int16_t bytesPerPixel = 2;
};

// The one display record: window, the four page descriptors and the page state.
// Page 0 is what the screen shows, page 1 the back page of the flip chain, pages 2 and
// 3 the drawing pages in memory (page modes 1 and 2), drawn into by turns.
struct DisplayRec {
    host::WindowId window;
    int menu;
    int ddraw;              // the host's display device while one is open (the "DirectDraw object"), else 0
    int surface[4];         // 1 for each of ScreenSurface, the VGA back page, BackPage1, BackPage2 that exists
    int clipper;            // 1 while a clipper binds ScreenSurface to the window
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
    // Memory of the flip chain's own (front and back buffer of page mode 0, or the one
    // RGB555 screen of a 15-bit screen); null where pages 0 and 1 show drawing pages.
    uint8_t* flipMemory[2];
    int16_t frontBuffer;    // which of flipMemory is the front
    // Bit 0: ScreenSurface, bit 1: the VGA back page (full screen), when the host refused
    // their lock; those pages have no address.
    uint8_t lockRefused;
};

// The pixel layout of a page as the display reports it (32 bytes).
struct PixelFormatRecord {
    uint32_t size, flags, fourCC, bitCount, redMask, greenMask, blueMask, alphaMask;
};
static_assert(sizeof(PixelFormatRecord) == 32, "pixel-format record");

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
    // The drawing page's rectangle src (null: the page rectangle) shown at dst of the screen
    // (null: the screen rectangle), scaled when the sizes differ.
    void BltPageRect(const GdiRect* dst, const GdiRect* src);
    // Full screen: the back buffer becomes what the screen shows.
    void Flip();
    void SyncBlt();
    void SyncAll();
    void WaitBltDone(int page);
    void WaitFlipDone();
    void WaitAll();
    // The source page (null: the drawing page) into rect of the destination (null: the VGA
    // back page), its pixels of the key colour left out.
    int32_t BltColorKey(const ScreenDesc* destination, const GdiRect* rect, const ScreenDesc* source,
                        uint32_t flags, uint32_t keyColour);
    void ClearScreen(uint16_t colour);
    void ClearAllPages(uint16_t colour);
    int32_t RestoreSurfaces();
    void WaitVblStart();
    void WaitVblEnd();
    void WaitVbl(int count);
    int GetVblStatus();
    int GetScanLine();
    // A page's drawing context for the GDI text calls (its descriptor), null when the page
    // has none or another caller holds it past the retry time.
    const ScreenDesc* GetPageDC(int page);
    int ReleasePageDC(int page, const ScreenDesc* context);
    void PumpMessages();
    static void CopyText(char* target, const char* source, int flag);
    int GetFrontPageNr();
    int GetShowPageNr();
    int32_t GetPixelFormatRecord(PixelFormatRecord* out);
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
    void PutCharXY(int x, int y, int code, uint16_t colour, uint16_t background);
    void PutChar(int code, uint16_t colour, uint16_t background);
    void AdvanceText();

    // Primitives, clipped to the clip rectangle; colours are 16-bit and pass ConvertColour.
    void Line(int x1, int y1, int x2, int y2, uint16_t colour);
    void Rectangle(int x1, int y1, int x2, int y2, uint16_t colour);
    void FillRect(int x1, int y1, int x2, int y2, uint16_t colour);
    void Box3D(int x1, int y1, int x2, int y2, uint16_t light, uint16_t dark, uint16_t fill);
    void Circle(int x, int y, int radius, uint16_t colour);
    void FillCircle(int x, int y, int radius, uint16_t colour);
    // A colour fill of a page (null: the drawing page) in the page's own pixel value.
    void FillRectBlt(const ScreenDesc* surface, const GdiRect* rect, uint32_t colour);

    // 16-bit pictures; colour 0 is transparent where said.
    void PutBackground(const Picture* picture, int xOffset, int yOffset);
    void PutPictureRect(const Picture* picture, int x, int y, int sx, int sy, int width, int height);
    void CopyScreen(void* target, const void* source);
    void PutImageScaled(const Picture* picture, int x, int y, int width, int height);
    void PutSection(const Picture* picture, int x, int y, int sx, int sy, int width, int height);
    void PutSectionMirrored(const Picture* picture, int x, int y, int sx, int sy, int width, int height);
    void PutSectionFlipped(const Picture* picture, int x, int y, int sx, int sy, int width, int height);
    void PutSectionMirroredFlipped(const Picture* picture, int x, int y, int sx, int sy, int width, int height);
    // 8-bit pictures through a table of 256 16-bit colours; all but the opaque one skip index 0.
    void PutSprite8Opaque(int x, int y, const Picture* picture, const uint16_t* colours);
    void PutSprite8(int x, int y, const Picture* picture, const uint16_t* colours);
    void PutSprite8Mirrored(int x, int y, const Picture* picture, const uint16_t* colours);
    void PutSprite8Flipped(int x, int y, const Picture* picture, const uint16_t* colours);
    void PutSprite8MirroredFlipped(int x, int y, const Picture* picture, const uint16_t* colours);
    void PutSprite8Scaled(int x, int y, const Picture* picture, const uint16_t* colours, int width, int height);
    void ClearBands(uint16_t colour);
    // 15-bit pictures shown level by level; each level is presented.
    void FadeIn(const Picture* picture, int xOffset, int yOffset);
    void FadeOut(const Picture* picture, int xOffset, int yOffset);

    // GDI text through the host's TrueType text: a page (null: the drawing page in page
    // modes 1 and 2, else the front page), colours 0x00BBGGRR, an odd background draws
    // none; font 0 is the library's bold "System Small".
    enum : uint32_t { DT_LEFT = 0, DT_TOP = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
                      DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100 };
    void TextOutGDI(const ScreenDesc* dc, int x, int y, uint32_t colour, uint32_t background, const char* text,
                    int font);
    void DrawTextGDI(const ScreenDesc* dc, const GdiRect* rect, uint32_t colour, uint32_t background,
                     const char* text, uint32_t format, int font);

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

    // The log level of "SVGAHI.LOG" (0, 1 or 10; NormalWin::SetLogLevel sets it): 1 logs
    // failures and the pixel format, 10 only the page addresses after each flip.
    static void SetSvgaLogLevel(int level);
    static int GetSvgaLogLevel();
    // Information boxes of the drawing target: the display goes back to the desktop first.
    // InfoMsg owns its boxes by the display's window (none without a display); InfoMsgOwner
    // by the window given, and titles its "WinInfoMsg: StringTooLarge" box "ERROR". Texts as
    // WinInfoMsg: at most 255 characters. The answer of the last box.
    int InfoMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int InfoMsgOwner(host::WindowId owner, const char* format, ...) __attribute__((format(printf, 3, 4)));

    float sinTable[360];
    float cosTable[360];
};

// The library's built-in 8 x 8 font (a 1-bit font record: 20-byte header, glyphs 0 to 254).
extern const uint8_t* const BuiltInFont;
