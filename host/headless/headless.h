// Switches of the headless backend. Each can be set from the environment (for whole
// programs) or called directly (for tests in one process):
//   LUMENFALL_KEYS="5:ESC,12:F1,20:0x41"  key press (down+up) after that many presented frames
//   LUMENFALL_BOX_ANSWERS="OK,NO,2"       answers of the next message boxes, in order;
//                                          unscripted boxes take their first button;
//                                          ESCAPE: Escape pressed on the box (Cancel, or OK
//                                          alone; a Yes/No box stays for the next answer)
//   LUMENFALL_BOX_LOG=file                 every box shown is appended: caption, tab, text (\n as \\n)
//   LUMENFALL_CLOCK="step:N"               the performance counter (1 MHz) advances N per read
//   LUMENFALL_SYSTIME="2026-01-02 03:04:05" fixed UTC system time
//   LUMENFALL_FAIL="displaymode,window,timer"  make those services fail
//   LUMENFALL_DUMP_FRAMES=dir              every presented frame as dir/frame%05d.ppm
//   LUMENFALL_FILE_DIALOG=path             what the open and save dialogs answer (unset: cancel)
//   LUMENFALL_CD="tracks:5,frames:30"      a CD drive with a disc of 5 tracks, each playing
//                                          for 30 presented frames (unset: no drive)
//   LUMENFALL_FAIL="audio,audioformat,soundtimer"  no sound device / every format refused /
//                                          no periodic callback
//   LUMENFALL_FAIL="displaydevice,cooplevel,exclusivelevel,displaycaps,enummodes,desktopmode,
//                   primarysurface,backbuffer,offscreensurface,offscreensurface2,
//                   primarylock,backbufferlock,fliptogdi,colorkey"
//                                          the display object and its steps (host.h)
//   LUMENFALL_FAIL="pixelformat"           the screen's pixel layout cannot be read
//   LUMENFALL_DISPLAY_FORMATS="15,24"      the pixel layouts the display offers (default
//                                          "16,32"; also 4 and 8: a palette desktop that
//                                          offers no mode); frames are captured at its precision
//   LUMENFALL_MENU_ANSWERS="103,0"         what the next popup menus answer, by item id in
//                                          order (0 and unscripted menus: closed without a choice)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../host.h"
#include "switches.h"

namespace host::headless {

// Back to the state the environment gives (tests call it between cases).
void Reset();

void ScriptKey(uint64_t atPresent, int vk);
void ScriptMessage(uint64_t atPresent, const Message& m);
void ScriptBoxAnswers(const std::vector<int>& answers);
// A scripted answer (ScriptBoxAnswers) that is Escape pressed on the box.
inline constexpr int BoxEscape = -27;
// escapes: the Escapes the box took before its answer, each pressing nothing.
struct BoxRecord { std::string caption, text; unsigned type; int answer; WindowId owner = 0; int escapes = 0; };
// The newest boxes shown since Reset, oldest first: at most kBoxesKept of them, so a program
// that shows boxes for hours keeps a fixed record. BoxCount is every box shown since Reset.
inline constexpr size_t kBoxesKept = 100;
const std::vector<BoxRecord>& Boxes();
uint64_t BoxCount();

void SetFileDialogAnswer(const char* path);      // null: cancel
// Every file dialog shown since Reset: the filter list as given (NULs kept, without the
// closing empty text) and whether a path was answered.
struct FileDialogRecord { bool save; std::string title, filter; uint32_t flags; bool chosen; std::string answer; };
const std::vector<FileDialogRecord>& FileDialogs();
// Layouts by bits per pixel (15, 16, 24, 32); an empty list gives the default 16 and 32.
void SetDisplayFormats(const std::vector<int>& formats);
void CaptureFrames(bool on);                     // keeps a copy of the last presented frame
const std::vector<uint32_t>& LastFrame(int* width, int* height);
const std::string& LastWave();
// Whether the wave started last still plays (started and not stopped since).
bool WavePlaying();
// The sound output plays nothing by itself: this takes its next block (the program's mixer
// and MIDI), as a device would. False when no output is open.
bool PullAudio(uint8_t* out, int bytes, AudioFormat* format = nullptr);
// The screens of the machine (one display driver each; default 1).
void SetScreenCount(int count);
// After every present the display reports the page still being taken for that many looks
// at the present status (default 0: taken at once). Left: the looks still to come.
void SetPresentLatency(int looks);
int PresentLooksLeft();
// Popup menus: answers in order (0: closed without a choice) and every menu shown.
void ScriptMenuAnswers(const std::vector<uint32_t>& ids);
struct MenuRecord { int x, y; std::vector<MenuItem> items; std::vector<std::string> texts; uint32_t answer; };
const std::vector<MenuRecord>& Menus();

}  // namespace host::headless
