// Switches of the headless backend. Each can be set from the environment (for whole
// programs) or called directly (for tests in one process):
//   LUMENFALL_KEYS="5:ESC,12:F1,20:0x41"  key press (down+up) after that many presented frames
//   LUMENFALL_BOX_ANSWERS="OK,NO,2"       answers of the next message boxes, in order;
//                                          unscripted boxes take their first button
//   LUMENFALL_BOX_LOG=file                 every box shown is appended: caption, tab, text (\n as \\n)
//   LUMENFALL_CLOCK="step:N"               the performance counter (1 MHz) advances N per read
//   LUMENFALL_SYSTIME="2026-01-02 03:04:05" fixed UTC system time
//   LUMENFALL_FAIL="displaymode,window,timer"  make those services fail
//   LUMENFALL_DUMP_FRAMES=dir              every presented frame as dir/frame%05d.ppm
//   LUMENFALL_FILE_DIALOG=path             what the open-file dialog answers (unset: cancel)
//   LUMENFALL_DISPLAY_FORMATS="15,24"      the pixel layouts the display offers (default
//                                          "16,32"); frames are captured at its precision
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../host.h"

namespace host::headless {

// Back to the state the environment gives (tests call it between cases).
void Reset();

void ScriptKey(uint64_t atPresent, int vk);
void ScriptMessage(uint64_t atPresent, const Message& m);
void ScriptBoxAnswers(const std::vector<int>& answers);
struct BoxRecord { std::string caption, text; unsigned type; int answer; };
const std::vector<BoxRecord>& Boxes();

void SetClockStep(int64_t ticksPerRead);   // 0: the real clock
bool ClockStep(int64_t* step);
int64_t SteppedCounter();
void AdvanceClock(int64_t ticks);
void SetFixedSystemTime(const SystemTime* st);   // null: the real time
bool FixedSystemTime(SystemTime* st);

void SetFailures(const std::string& commaList);
bool FailNow(const char* service);

void SetFileDialogAnswer(const char* path);      // null: cancel
// Layouts by bits per pixel (15, 16, 24, 32); an empty list gives the default 16 and 32.
void SetDisplayFormats(const std::vector<int>& formats);
void CaptureFrames(bool on);                     // keeps a copy of the last presented frame
const std::vector<uint32_t>& LastFrame(int* width, int* height);
const std::string& LastWave();

}  // namespace host::headless
