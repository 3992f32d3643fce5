// The launcher: scene lists, the bitmap menu with its option buttons, "config.cfg" and
// the start of the engine and the result browser. Free functions over the global state
// below; one window procedure.
#pragma once
#include <cstdint>

#include "LauncherBitmap.h"
#include "host/host.h"

// ---- scene lists -----------------------------------------------------------------------
constexpr int MaxListEntries = 256;
constexpr int NameEntrySize = 32;    // names: at most 31 characters
constexpr int TextEntrySize = 64;    // titles and option rows: at most 63 characters
constexpr int DescriptionLines = 6;
constexpr int DescriptionShown = 61; // characters of a description record that are shown

extern char SceneNames[MaxListEntries][NameEntrySize];
extern int SceneCount;
extern char DataNames[MaxListEntries][NameEntrySize];
extern int DataCount;
extern char SceneTitles[MaxListEntries][TextEntrySize];
extern int TitleCount;
extern char SceneOptionRows[MaxListEntries][TextEntrySize];
extern int OptionRowCount;
extern int CurrentScene;
extern char SceneDescription[DescriptionLines][TextEntrySize];

// Reads one list file ("rb"): line 1 ignored, line 2 the count, then one entry a line.
// Returns the number of entries read (0 when the file does not open). Entries beyond
// what the file holds stay empty; the count is what was really read, at most max.
int ReadSceneList(const char* name, char* table, int entrySize, int max);
// The four lists in their order into the tables above. A scene or pool name that would
// lead out of its folder is reported (one box each) and kept only to be refused later.
void ReadSceneLists();
// A scene or pool name becomes part of a path: one holding '/', '\\' or ".." is refused.
bool SceneNameAllowed(const char* name);
// The current scene's "scn\%s\%s.txt": six 64-byte records, 61 characters shown each.
// Nothing is read for a refused scene name.
void ReadSceneDescription();
// Sets buttons 203-206 and 207-212 from the current scene's option row.
void ApplyOptionRow();

// ---- buttons -----------------------------------------------------------------------------
enum : int {
    BtnBenchmark = 201, BtnResults, BtnMode320, BtnMode512, BtnMode640, BtnMode1024, BtnShadows,
    BtnReflection, BtnAntiAlias, BtnDepthOfField, BtnAreaLights, BtnRadiosity, BtnQuit, BtnDemo,
    BtnNextScene,
    FirstButton = BtnBenchmark, LastButton = BtnNextScene, ButtonCount = 15,
    ButtonSize = 32,
    CmdQuitAlias = 301,   // a second quit id that no control sends
};

// A button's face: "on" shows B2, "off" shows B1. Kept as its own value rather than the
// identity of a picture, so a missing picture cannot turn every button on.
enum class ButtonFace : uint8_t { Off, On };
extern ButtonFace ButtonState[ButtonCount];
extern bool ButtonCreated[ButtonCount];
extern int ButtonX[ButtonCount], ButtonY[ButtonCount];   // client position of each button

inline int ButtonIndex(int id) { return id - FirstButton; }
inline bool IsButtonId(int id) { return id >= FirstButton && id <= LastButton; }
inline bool ButtonOn(int id) { return IsButtonId(id) && ButtonState[ButtonIndex(id)] == ButtonFace::On; }
void SetButton(int id, ButtonFace face);

// ---- window state ------------------------------------------------------------------------
extern host::WindowId LauncherWindow;
extern int TitleFont, TextFont;
extern LauncherBitmap* BmpBack;   // "IMAGES\BACK.BMP"
extern LauncherBitmap* BmpOff;    // "IMAGES\B1.BMP"
extern LauncherBitmap* BmpOn;     // "IMAGES\B2.BMP"
extern int MusicDevice;           // 0 when no music is open
extern int BenchmarkStarted;
extern int QuitFlag;
extern int SoundFlag;             // always 1

// The page the window shows: 32-bit 0x00RRGGBB, the client size.
extern uint32_t* LauncherPage;
extern int LauncherPageWidth, LauncherPageHeight;

// Back to the state at program start (tests call it between cases).
void ResetLauncherState();

// ---- window messages the stand-in layer does not number ------------------------------------
enum : uint32_t { WM_DRAWITEM = 0x002B };
enum : uint32_t { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4, ODS_SELECTED = 0x1 };
enum : uint32_t { BN_CLICKED = 0 };

// What WM_DRAWITEM carries (lParam points to it).
struct LauncherDrawItem {
    uint32_t CtlID;
    uint32_t itemAction;
    uint32_t itemState;
};

// ---- window ------------------------------------------------------------------------------
intptr_t LauncherWndProc(host::WindowId w, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Hands one message of the queue on: mouse messages over a button go to that button
// (which sends WM_COMMAND when it is released over itself), the rest to the window procedure.
void DispatchLauncherMessage(const host::Message& m);
void CreateLauncherButtons();
intptr_t PaintLauncher();
intptr_t DrawLauncherButton(const LauncherDrawItem& item);
void RedrawLauncher();
intptr_t OnLauncherCommand(int id);
void CentreLauncherWindow(host::WindowId w, const LauncherBitmap* bmp);
void CreateLauncherFonts();
LauncherBitmap* LoadLauncherBitmap(const char* name);

// Draws a bitmap into the page at x, y, or centred in the client area when x or y is -1.
void BlitBitmap(const LauncherBitmap* bmp, int x, int y);
// Stretches the bitmap (or its part src) onto the client area (or the part dst).
struct LauncherRect { int left, top, right, bottom; };
void StretchBitmap(const LauncherBitmap* bmp, const LauncherRect* src, const LauncherRect* dst);

// ---- programs and music --------------------------------------------------------------------
// How a program is started; tests replace it to record the program and its arguments.
using StartProgramFn = bool (*)(const char* program, const char* const* args);
extern StartProgramFn LauncherStartProgram;
bool HostStartProgram(const char* program, const char* const* args);
// Starts a command line ("Tallyscope.exe -opt1") without waiting; a program that cannot be
// started is reported ("PROGRAM_START_ERROR: ...") and gives false.
bool RunCommandLine(const char* commandLine);
void StartMusic();
void StopMusic();

// ---- small services over the host ------------------------------------------------------------
enum : uint32_t { MCI_WAIT = 0x2 };   // a play that returns when the sound has ended
// The quit flag, and the quit message with exit code 0.
void QuitLauncher();
// Closes the music device, opens the file and plays it: mode 1 without waiting (the device
// stays open as MusicDevice), mode 0 until it has ended, closing the device afterwards.
void PlayWave(const char* file, int mode);
// A wave file as a device: its id (1 and up), 0 when the file is no readable wave.
int OpenWave(const char* file);
// Plays an open device from the start (MCI_WAIT: until its end); 1 on failure, else 0.
int PlayDevice(int device, uint32_t flags);
// Stops the device when it plays and frees its id; an id that is not open is ignored.
void CloseDevice(int device);
void CloseAllDevices();
// Starts a command line ("Tallyscope.exe -opt1"); bit 0 of flags: waits until the program
// has ended. False when it could not be started.
bool RunProgram(const char* commandLine, int flags);
// Removes and hands on every waiting message of the main window.
void PumpLauncherMessages();
// The system's text for the last error, into buffer (size bytes) and a box "ERROR" with OK.
void SystemErrorBox(host::WindowId window, char* buffer, int size);

// ---- settings file -----------------------------------------------------------------------------
constexpr int ConfigRecordSize = 32;
// The bytes of "config.cfg" for the current buttons and scene. False (out untouched) when the
// scene or pool name does not fit its 32-byte record or is refused.
bool BuildConfigFile(char* out, int capacity, int* size);
bool ConfigNamesFit();
// Replaces "config.cfg" whole; false when nothing was written.
bool WriteConfigFile();
// What the commands write with: WriteConfigFile, and a file that could not be written is
// reported ("CONFIG_WRITE_ERROR: config.cfg"). Names that cannot be written give false
// without a box (the engine start reports them).
bool WriteLauncherConfig();

// ---- program ---------------------------------------------------------------------------------
// The launcher from start to quit; the exit code of the quit message.
int LauncherWinMain();
