// The one narrow interface between the three programs and the machine they run on.
// It stands in for the window manager, the display, the message box, the clock, process
// start, audio, the file dialog and the environment. It keeps the Windows numbering the
// programs rely on (message numbers, virtual-key codes, box answers, display result
// codes) so that the code above it stays literal.
//
// Two backends fill in the table of functions: headless (in memory, scripted,
// deterministic: what CI uses) and sdl (a real window). Choice at Init():
// LUMENFALL_HOST=sdl|headless, unset: sdl when a display is reachable (DISPLAY or
// WAYLAND_DISPLAY set); an sdl backend that cannot start falls back to headless unless
// sdl was asked for by name. The sdl backend honours SDL's own variables as well
// (SDL_VIDEODRIVER, SDL_RENDER_DRIVER, SDL_AUDIODRIVER).
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

// ---- Windows numbering kept by the stand-in -------------------------------------------
enum : uint32_t {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ACTIVATEAPP = 0x001C,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
    WM_COMMAND = 0x0111, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    MM_MCINOTIFY = 0x03B9, WM_USER = 0x0400, WM_APP = 0x8000,
};

// Mouse-key flags in the first parameter of mouse messages.
enum : uint32_t { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

// Virtual-key codes (letters and digits are their upper-case ASCII codes).
enum : int {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
    VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D,
    VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

// Message-box styles and answers.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Display result codes (0 is success; failures are negative as 32-bit values).
enum : int32_t {
    DD_OK = 0,
    DDERR_UNSUPPORTED = int32_t(0x80004001u), DDERR_GENERIC = int32_t(0x80004005u),
    DDERR_OUTOFMEMORY = int32_t(0x8007000Eu), DDERR_INVALIDPARAMS = int32_t(0x80070057u),
    DDERR_INVALIDMODE = int32_t(0x88760078u), DDERR_INVALIDOBJECT = int32_t(0x88760082u),
    DDERR_SURFACEBUSY = int32_t(0x887601AEu), DDERR_SURFACELOST = int32_t(0x887601C2u),
    DDERR_WASSTILLDRAWING = int32_t(0x8876021Cu), DDERR_NOEXCLUSIVEMODE = int32_t(0x887600E1u),
    DDERR_EXCLUSIVEMODEALREADYSET = int32_t(0x88760245u), DDERR_DCALREADYCREATED = int32_t(0x8876026Cu),
    DDERR_NOTFOUND = int32_t(0x887600FFu),
};

// Window styles the stand-in honours (others are kept but change nothing).
enum : uint32_t {
    WS_POPUP = 0x80000000u, WS_CAPTION = 0x00C00000u, WS_VSCROLL = 0x00200000u, WS_HSCROLL = 0x00100000u,
    WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u, WS_EX_APPWINDOW = 0x00040000u,
};

// ---- Backend --------------------------------------------------------------------------
enum class BackendKind { Headless, Sdl };
bool Init();                 // picks and starts the backend; false when none could start
void Quit();
BackendKind Kind();
const char* BackendName();

// ---- Windows and messages -------------------------------------------------------------
using WindowId = int;        // 0 is "no window"
struct WindowDesc {
    const char* title = "Default Window";   // Windows-1252
    int x = 0, y = 0, width = 640, height = 480;   // position on the desktop, client size
    // Game window: covers the desktop; its client area keeps width x height (the logical
    // size) and is shown scaled with its aspect kept. Mouse positions arrive in that size.
    bool fullscreen = false;
    bool resizable = false;
    bool visible = true;
    bool hscroll = false, vscroll = false;   // the window has that scroll bar
};
WindowId CreateWindow(const WindowDesc& desc);
void DestroyWindow(WindowId w);
void SetWindowTitle(WindowId w, const char* title);
void ShowWindow(WindowId w, bool show);
bool WindowExists(WindowId w);
void GetClientSize(WindowId w, int* width, int* height);
// Moves a desktop window and sets its client size; a fullscreen window keeps covering the
// desktop and takes the size as its logical size.
void MoveWindow(WindowId w, int x, int y, int width, int height);

struct Message {
    WindowId window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};
// Returns at once; true with a message when one waits. remove=false leaves it queued.
bool PeekMessage(Message* out, bool remove = true);
// The same for the first waiting message of window w (0: any window) numbered first to last,
// wherever it stands in the queue.
bool PeekMessage(Message* out, bool remove, WindowId w, uint32_t first, uint32_t last);
// Blocks until a message waits (or the queue is closed by quit); returns false on WM_QUIT.
// The sdl backend posts: WM_KEYDOWN/WM_KEYUP (WM_SYSKEYDOWN/UP while Alt is held without
// Ctrl) with the generic VK_SHIFT/VK_CONTROL/VK_MENU and the usual lParam bits (repeat
// count 1, scan code, extended bit 24, Alt bit 29, previous state bit 30, transition bit 31);
// WM_CHAR with Windows-1252 codes; mouse messages with MK_* in wParam and client positions
// in lParam; WM_MOUSEWHEEL (delta in the high word of wParam); WM_CLOSE when the window is
// closed (nothing is destroyed by itself); WM_ACTIVATEAPP (1 gained, 0 lost); WM_SIZE after
// a desktop window is resized; WM_PAINT after it is uncovered; WM_MOVE.
bool GetMessage(Message* out);
void PostMessage(WindowId w, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostQuitMessage(int exitCode);
// Periodic WM_TIMER messages (wParam = id); 0 on failure.
int SetTimer(WindowId w, int id, int periodMs);
void KillTimer(WindowId w, int id);
inline intptr_t MakeLParam(int lo, int hi) { return intptr_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)); }

// ---- Scroll bars of a window ------------------------------------------------------------
// The state of a window's scroll bars, as the scroll-bar calls keep it; the window must have
// been made with that bar. The track position is where a dragged thumb stands now.
enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : int { SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
             SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6,
             SB_BOTTOM = 7, SB_ENDSCROLL = 8 };
struct ScrollInfo { int min = 0, max = 0, page = 0, pos = 0, trackPos = 0; };
// False when the window has no such bar. Setting keeps the position inside the range.
bool SetScrollInfo(WindowId w, int bar, const ScrollInfo& info);
bool GetScrollInfo(WindowId w, int bar, ScrollInfo* out);
// A thumb dragged to pos (the backend while the user drags; tests).
void SetScrollTrackPos(WindowId w, int bar, int pos);

// ---- Popup menus ----------------------------------------------------------------------
enum : uint32_t { MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_SEPARATOR = 0x0800 };
struct MenuItem { uint32_t id; const char* text; uint32_t flags; };   // text in Windows-1252
// Shows a popup menu at a client point of the owner and waits for the user. A chosen item
// (enabled, not a separator) is posted to the owner as WM_COMMAND with its id in wParam, as
// a menu without TPM_RETURNCMD does; returns whether one was chosen. Headless: scripted
// answers (host/headless/headless.h); sdl: a message box with one button per item.
bool TrackPopupMenu(WindowId owner, int x, int y, const MenuItem* items, int count);

// ---- Input state ----------------------------------------------------------------------
bool IsKeyDown(int vk);      // GetAsyncKeyState: down right now
bool IsKeyToggled(int vk);   // GetKeyState low bit (Caps Lock and friends)
bool MouseButtonsSwapped();  // SM_SWAPBUTTON
void ShowCursor(bool show);
void SetCursorPos(WindowId w, int clientX, int clientY);
void GetCursorPos(WindowId w, int* clientX, int* clientY);

// ---- Display modes and presenting -----------------------------------------------------
struct DisplayMode { int width, height, bitsPerPixel; };
int EnumDisplayModes(DisplayMode* out, int max);          // count written; -1 when the listing fails
int32_t SetDisplayMode(WindowId w, int width, int height, int bitsPerPixel);  // DD_OK or DDERR_*
void GetDesktopMode(DisplayMode* out);                    // all 0 when it cannot be read
// Shows a page of 32-bit 0x00RRGGBB pixels (pitch in pixels) in the window, scaled to it.
void Present(WindowId w, const uint32_t* pixels, int width, int height, int pitch);
uint64_t PresentCount();     // frames presented since Init()
// Pixel layouts by bits per pixel: 15 (16-bit RGB555 pixels), 16 (RGB565), 24 (bytes red,
// green, blue, packed) and 32 (0x00RRGGBB). The layout the screen shows a window in: that of
// the display mode set last, else the desktop's (sdl: the window's own; headless: see
// LUMENFALL_DISPLAY_FORMATS). A mode of a depth the display lacks gets its nearest one.
// 0 when the layout cannot be read (LUMENFALL_FAIL=pixelformat).
int GetDisplayFormat(WindowId w);
// Shows a page in layout 15, 24 or 32, rows bytesPerLine apart, as Present does.
void PresentPixels(WindowId w, const void* pixels, int width, int height, int bytesPerLine, int format);

// ---- The display device: drivers, cooperative levels, page surfaces, presenting state ------
// The stand-in's side of the display object the library sets its modes and pages up with.
// Fault injection: LUMENFALL_FAIL=displaydevice (no object), cooplevel (no level at all),
// exclusivelevel (only the exclusive one refused), displaycaps, enummodes, desktopmode,
// primarysurface, backbuffer, offscreensurface (every off-screen page), offscreensurface2
// (the second off-screen page of a device and later ones), primarylock, backbufferlock
// (that surface's lock refused), fliptogdi, colorkey.
struct DisplayDriver { uint8_t guid[16]; char name[128]; char description[256]; };
// The primary display first (its GUID all zero); one driver per screen of the machine.
int EnumDisplayDrivers(DisplayDriver* out, int max);
// Opens a device object (out: its id, 1 and up). guid null or all zero: the primary display;
// DDERR_NOTFOUND for a GUID no driver has.
int32_t CreateDisplayDevice(const uint8_t* guid, int* device);
// Gives the exclusive level back when the device holds it.
void ReleaseDisplayDevice(int device);
enum : uint32_t { DDSCL_FULLSCREEN = 0x01, DDSCL_ALLOWREBOOT = 0x02, DDSCL_NORMAL = 0x08, DDSCL_EXCLUSIVE = 0x10 };
// The exclusive level (DDSCL_EXCLUSIVE with DDSCL_FULLSCREEN) belongs to one device at a time:
// another asking gets DDERR_EXCLUSIVEMODEALREADYSET until the holder returns to the normal
// level, is released or its window is destroyed. DDERR_INVALIDPARAMS without a window.
int32_t SetCooperativeLevel(int device, WindowId w, uint32_t flags);
WindowId ExclusiveOwner();   // the window of the device holding the exclusive level, 0: none
struct DisplayCaps { uint32_t size = 380; uint32_t caps = 0; uint32_t videoMemoryTotal = 0; uint32_t videoMemoryFree = 0; };
int32_t GetDisplayCaps(int device, DisplayCaps* driver, DisplayCaps* emulation);
enum : uint32_t { DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10, DDSCAPS_OFFSCREENPLAIN = 0x40,
                  DDSCAPS_PRIMARYSURFACE = 0x200, DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_3DDEVICE = 0x2000 };
// Grants a page surface of the device (the memory is the caller's); by caps: the primary,
// its attached back buffer, or an off-screen page.
int32_t CreateSurface(int device, uint32_t caps, int width, int height);
// Locks a granted page surface (caps: DDSCAPS_PRIMARYSURFACE or DDSCAPS_BACKBUFFER, else an
// off-screen page) and unlocks it at once. The memory is the caller's and never moves: the
// answer is only whether the platform lets it be reached. DD_OK, or DDERR_GENERIC.
int32_t LockSurface(int device, uint32_t caps);
// Full screen: shows the desktop's own surface again. DD_OK, or DDERR_GENERIC.
int32_t FlipToGdiSurface(int device);
enum : uint32_t { DDCKEY_SRCBLT = 0x8 };
// Sets the colour key of a page (DDCKEY_SRCBLT: the source key of blits from it); the
// library's key blit leaves that colour out itself. DD_OK, DDERR_INVALIDPARAMS for another
// kind of key, or DDERR_GENERIC.
int32_t SetColorKey(int device, uint32_t flags, uint32_t key);
// Whether the display has taken the page presented last: DD_OK, or DDERR_WASSTILLDRAWING
// while it is still being taken (sdl: presenting returns once the page is uploaded, so
// always DD_OK; headless: see SetPresentLatency).
int32_t GetPresentStatus(WindowId w);
// The vertical blank of the screen the window is on, from its refresh rate and the clock.
bool InVerticalBlank(WindowId w);
int GetScanLine(WindowId w);
// Waits until the next blank begins (end = false) or ends (end = true).
void WaitVerticalBlank(WindowId w, bool end);

// ---- Message box ----------------------------------------------------------------------
int MessageBox(WindowId owner, const char* text, const char* caption, unsigned type);  // IDOK ...

// Buttons of a message box, left to right, as the desktop's boxes have them.
struct BoxButton {
    int answer;           // IDOK ...
    const char* label;
    bool onReturn;        // taken by Enter
    bool onEscape;        // taken by Escape and by closing the box
};
// Fills up to 3 buttons for the style's MB_TYPEMASK part (unknown types: OK); returns the count.
int BoxButtons(unsigned type, BoxButton out[3]);
// The answer Escape and the box's close box give: Cancel where the box has it, OK in a box
// of OK alone; 0 in a box without either (Yes/No, Abort/Retry/Ignore): there Escape presses
// nothing and the box stays until a button is pressed.
int BoxEscapeAnswer(unsigned type);

// ---- Clock ----------------------------------------------------------------------------
int64_t PerformanceFrequency();
int64_t PerformanceCounter();
struct SystemTime { int year, month, dayOfWeek, day, hour, minute, second, milliseconds; };
SystemTime GetSystemTime();  // UTC
void Sleep(int ms);
uint32_t TickCount();        // milliseconds since start, like GetTickCount

// ---- Processes ------------------------------------------------------------------------
// Starts a program in the current folder without waiting; args may be null. False when it
// could not be started (missing, not executable). The programs started here are collected
// without waiting when they end: by every look at the message queue (PeekMessage,
// GetMessage), by ReapChildren, and at Quit.
bool StartProcess(const char* program, const char* const* args);
// Starts a program as StartProcess does and waits until it has ended; false when it could
// not be started.
bool RunProcess(const char* program, const char* const* args);
// Starts it the same way and gives it up to waitMs to fail: -1 when it could not start or
// ended with a failure (non-zero status, a signal) in that time, 1 when it ended well, 0
// when it still runs (it is then collected as the others are).
int StartProcessChecked(const char* program, const char* const* args, int waitMs);
void ReapChildren();
// Programs started by StartProcess that are still running (collects the ended ones first).
int RunningChildren();

// ---- Audio ----------------------------------------------------------------------------
// Non-blocking, like MCI play without wait; stops what played before. False when the file
// is missing or not a readable WAV, or (sdl) no audio device opens.
bool PlayWave(const char* path, bool loop);
void StopWave();

// ---- Sound output: one device fed by the program's own mixer ----------------------------
// PCM: 8 bits unsigned (silence 0x80) or 16 bits signed little-endian, 1 or 2 channels
// interleaved.
struct AudioFormat { int samplesPerSec = 0; int channels = 0; int bitsPerSample = 0; };
// Called on the audio thread for every block the device wants; it must fill all of it.
using AudioFill = void (*)(void* user, uint8_t* out, int bytes);
// Whether the output device takes that format as it is. False when there is no device
// (sdl: SDL's audio does not start, e.g. an unknown SDL_AUDIODRIVER), or with
// LUMENFALL_FAIL=audio (no device) or audioformat (every format refused).
bool AudioFormatSupported(const AudioFormat& f);
// Whether there is an output device at all (LUMENFALL_FAIL=audio: none).
bool AudioDeviceAvailable();
// Opens the device in that format (closing one that is open) and starts calling fill.
// MIDI that plays is mixed into the same output after fill. False as above.
bool OpenAudioOutput(const AudioFormat& f, AudioFill fill, void* user);
void CloseAudioOutput();
bool AudioOutputOpen(AudioFormat* f = nullptr);
// While locked, fill is not running (recursive; pairs on one thread).
void LockAudioOutput();
void UnlockAudioOutput();
// Output volume of the whole device, 0 ... 0xFFFF per side (wave-out volume).
void SetWaveOutVolume(uint16_t left, uint16_t right);
void GetWaveOutVolume(uint16_t* left, uint16_t* right);

// Periodic callback on a thread of its own (the multimedia timer): fn(user) every periodMs
// ms, never two at once. 0 on failure (LUMENFALL_FAIL=soundtimer). Stop waits until a
// running call has returned.
int StartPeriodicCallback(int periodMs, void (*fn)(void* user), void* user);
void StopPeriodicCallback(int id);

// ---- MIDI: a General MIDI synthesiser rendering into the sound output --------------------
// The soundfont is LUMENFALL_SOUNDFONT when set (empty: none), else the one the system's
// General MIDI soundfont package installs. Without one there is no MIDI output device.
int MidiOutputCount();
// Loads a standard MIDI file; false when there is no device or the file does not load.
// The id is what the end notice carries.
bool MidiOpen(const char* path, WindowId notify, uint32_t deviceId);
void MidiClose();
// From the start (fromStart) or from where a pause left it. False when nothing is open.
bool MidiPlay(bool fromStart);
void MidiPause();
void MidiStop();
bool MidiPlaying();
// Once a play has run to its end: MM_MCINOTIFY to the window, wParam MCI_NOTIFY_SUCCESSFUL (below),
// lParam the device id, posted by the next look at the message queue.
void SetMidiVolume(uint16_t left, uint16_t right);
void GetMidiVolume(uint16_t* left, uint16_t* right);

// ---- File dialog ----------------------------------------------------------------------
// Dialog flags, as the common dialogs number them.
enum : uint32_t {
    OFN_OVERWRITEPROMPT = 0x00000002, OFN_PATHMUSTEXIST = 0x00000800, OFN_FILEMUSTEXIST = 0x00001000,
    OFN_LONGNAMES = 0x00200000,
};
struct FileDialogDesc {
    bool save = false;                // the save variant (else open)
    const char* title = nullptr;      // null or empty: the dialog's own title
    const char* filter = nullptr;     // "Text\0*.txt\0\0" style: description, pattern, ..., empty text
    uint32_t flags = 0;               // OFN_*
};
// Returns false when cancelled (out is then empty). Headless: the answer is scripted (see
// host/headless/headless.h). sdl: LUMENFALL_FILE_DIALOG, read at each call, answers when
// it is set; otherwise a real dialog through zenity, and when zenity is not installed the
// dialog says so on the standard error and is cancelled.
bool FileDialog(WindowId owner, const FileDialogDesc& desc, char* out, size_t outSize);
// The open variant with no flags.
bool OpenFileDialog(WindowId owner, const char* title, const char* filter, char* out, size_t outSize);

// ---- CD audio -------------------------------------------------------------------------
// The drive behind the library's CD player, in the terms of the multimedia device calls:
// a device id, tracks numbered from 1, a play from the start of one track to the start of
// another (trackCount + 1: the end of the disc) that posts MM_MCINOTIFY (wParam one of the
// MCI_NOTIFY_* answers, lParam the device id) to a window when it ends. Headless: a fake
// drive (host/headless/cdfake.h); sdl: the machine's drive through libcdio, its end seen
// by polling while messages are looked at.
enum : uint32_t { MCI_NOTIFY_SUCCESSFUL = 1, MCI_NOTIFY_SUPERSEDED = 2, MCI_NOTIFY_ABORTED = 4, MCI_NOTIFY_FAILURE = 8 };
enum : uint32_t { MCI_FORMAT_MILLISECONDS = 0, MCI_FORMAT_MSF = 2, MCI_FORMAT_TMSF = 10 };
int CdOpen(const char* element);     // the device id (1 and up), 0 when no drive opens; null: default drive
bool CdClose(int device);
bool CdSetTimeFormat(int device, uint32_t format);   // only MCI_FORMAT_TMSF is offered
int CdTrackCount(int device);        // audio and data tracks of the disc; 0 when none
// A play that is running is superseded; false for an empty range or one outside the disc.
bool CdPlay(int device, int fromTrack, int toTrack, WindowId notify);
bool CdPause(int device);
bool CdResume(int device, WindowId notify);   // continues a paused play to its end
bool CdStop(int device);                      // a pending end notice becomes MCI_NOTIFY_ABORTED
// The drive's output volume as the aux device calls give it: left in the low word, right in
// the high word, 0 to 0xFFFF each. False when the drive has no volume control.
bool CdSetVolume(uint32_t volume);
bool CdGetVolume(uint32_t* volume);

// ---- Environment and system -----------------------------------------------------------
const char* GetEnv(const char* name);
uint64_t TotalPhysicalMemory();
uint64_t AvailablePhysicalMemory();

// ---- GDI-style text: TrueType faces (DejaVu stands in for the system fonts) --------------
// Works in both backends. height < 0: character height in pixels, > 0: cell height, 0: a
// default of 16 pixels cell. Faces: "Times New Roman" and other serif names -> DejaVu Serif,
// "Courier", "Courier New" and other fixed-pitch names -> DejaVu Sans Mono, anything else
// ("Arial", "MS Sans Serif", "System", "System Small", ...) -> DejaVu Sans; weight >= 600
// takes the bold face; italic is slanted. Fonts come from /usr/share/fonts/truetype/dejavu.
// (x, y) is the top left of the text cell; MeasureText gives the cell of the whole text
// (sum of the advances x cell height); codes below 32 draw nothing.
int CreateFont(const char* face, int height, int weight, bool italic);   // 0 when none
void DeleteFont(int font);
// Text in Windows-1252, transparent background, into a page of 0x00RRGGBB pixels.
void DrawText(int font, uint32_t* pixels, int width, int height, int pitch, int x, int y, uint32_t rgb,
              const char* text);
void MeasureText(int font, const char* text, int* width, int* height);

// ---- Text conversion at the boundary ----------------------------------------------------
// Windows-1252 to UTF-8; returns bytes written without the terminator (always terminated).
size_t Cp1252ToUtf8(const char* in, char* out, size_t outSize);

}  // namespace host
