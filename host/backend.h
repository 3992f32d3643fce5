// The table of functions one backend fills in (headless or sdl). host.cpp owns the
// message queue, timers, key state, clock and processes; a backend owns windows, the
// display, events of the real machine, boxes, audio and the file dialog.
#pragma once
#include "hostfwd.h"

namespace host {

struct Backend {
    const char* name;
    bool (*Init)();
    void (*Quit)();
    WindowId (*CreateWindow)(const WindowDesc&);
    void (*DestroyWindow)(WindowId);
    void (*SetWindowTitle)(WindowId, const char*);
    void (*ShowWindow)(WindowId, bool);
    void (*GetClientSize)(WindowId, int*, int*);
    void (*PumpEvents)();   // moves pending machine events into the queue (PostMessage / SetKeyDown)
    int (*EnumDisplayModes)(DisplayMode*, int);
    int32_t (*SetDisplayMode)(WindowId, int, int, int);
    void (*GetDesktopMode)(DisplayMode*);
    void (*Present)(WindowId, const uint32_t*, int, int, int);
    int (*MessageBox)(WindowId, const char*, const char*, unsigned);
    void (*ShowCursor)(bool);
    void (*SetCursorPos)(WindowId, int, int);
    bool (*PlayWave)(const char*, bool);
    void (*StopWave)();
    bool (*FileDialog)(WindowId, const FileDialogDesc&, char*, size_t);
    void (*WaitEvent)(int timeoutMs);  // sleeps until a machine event may be there
    void (*MoveWindow)(WindowId, int, int, int, int);
    // Sound output: the device calls FillAudio for every block.
    bool (*AudioAvailable)();
    bool (*OpenAudio)(const AudioFormat&);
    void (*CloseAudio)();
    void (*LockAudio)(bool lock);
    int (*GetDisplayFormat)(WindowId);
    void (*PresentPixels)(WindowId, const void*, int, int, int, int);
    // The screens of the machine (at least 1) and the name of one; the refresh rate (Hz) of
    // the screen a window is on.
    int (*ScreenCount)();
    void (*ScreenName)(int index, char* out, size_t size);
    int (*RefreshRate)(WindowId);
    int32_t (*PresentStatus)(WindowId);
    // Shows the menu; true with the chosen id.
    bool (*PopupMenu)(WindowId, int, int, const MenuItem*, int, uint32_t*);
};

// For backends: fills one block of the open sound output (the program's mixer, MIDI, the
// wave-out volume). Silence when nothing feeds it.
void FillAudio(uint8_t* out, int bytes);
// Posts the MIDI end notice when one is due (called while the queue is looked at).
void PollMidiNotice();

const Backend* HeadlessBackend();
const Backend* SdlBackend();          // null when built without SDL

// The CD drive of a backend (headless: the fake drive; sdl: libcdio). Poll runs whenever
// the message queue is looked at and posts the end notices that are due.
struct CdBackend {
    int (*Open)(const char*);
    bool (*Close)(int);
    bool (*SetTimeFormat)(int, uint32_t);
    int (*TrackCount)(int);
    bool (*Play)(int, int, int, WindowId);
    bool (*Pause)(int);
    bool (*Resume)(int, WindowId);
    bool (*Stop)(int);
    bool (*SetVolume)(uint32_t);
    bool (*GetVolume)(uint32_t*);
    void (*Poll)();
};
const CdBackend* HeadlessCd();
const CdBackend* SdlCd();

// Whether LUMENFALL_FAIL names the service (headless: also what the tests set), in either backend.
bool ServiceFails(const char* service);

// For backends: input state kept by the common part.
void SetKeyDown(int vk, bool down);
void SetKeyToggled(int vk, bool on);
void SetCursorState(WindowId w, int x, int y);

// A page of layout 15, 24 or 32 as 0x00RRGGBB pixels, rows without gaps (width x height).
void PixelsToRgb(const void* pixels, int width, int height, int bytesPerLine, int format, uint32_t* out);
// The display modes both backends offer: 320x240 to 1600x1200 at 16 and 32 bits.
int StandardDisplayModes(DisplayMode* out, int max);
// A Unicode code point as a Windows-1252 code; -1 when it has none.
int CodePointToCp1252(uint32_t cp);

}  // namespace host
