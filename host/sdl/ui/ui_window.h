// The browser's window for its Dear ImGui dialogs: an SDL window with SDL's renderer, the
// ImGui platform and renderer set up over it. No SDL type crosses this interface; the
// caller draws with ImGui between BeginFrame and EndFrame.
// With SDL_VIDEODRIVER=dummy the same window draws into memory (SDL's software renderer),
// and SavePicture still writes what it shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host::ui {

// Creates the window (title in UTF-8, client size in pixels), its renderer and the ImGui
// context with both backends. False when SDL or the window cannot start.
bool Open(const char* titleUtf8, int width, int height);
void Close();
bool IsOpen();
void SetTitle(const char* titleUtf8);
// True when the window shows on a real display, false on the dummy driver.
bool HasDisplay();

// Hands the waiting events to ImGui. wait: sleeps until an event comes or timeoutMs pass.
// True when anything happened that may change the picture.
bool Pump(bool wait, int timeoutMs);
// The window's close box was pressed since the last call.
bool TakeCloseRequest();

void BeginFrame();
// Draws the frame; with present false it stays unshown (for a picture only).
void EndFrame(bool present = true);
// The last frame drawn as a picture file: ".bmp" writes BMP, anything else PNG.
bool SavePicture(const std::string& path);
// The last frame drawn, 0x00RRGGBB, row by row; false when it cannot be read.
bool ReadPixels(uint32_t* out, int width, int height);

// Input as the window's events bring it, queued behind what is waiting (the dummy driver has
// no devices: tests drive the window with these). Positions are client pixels; keys go by
// their names ("Return", "Escape", "End", "Home", "Backspace", "A" ...).
bool PushMouseMove(int x, int y);
// right: the right button, otherwise the left one.
bool PushMouseButton(bool down, int x, int y, bool right = false);
bool PushKey(const char* name, bool down);
bool PushText(const char* utf8);
// The window's close box pressed.
bool PushCloseRequest();

// Text typed into ImGui (UTF-8) back to Windows-1252; characters without a code become '?'.
std::string Utf8ToCp1252(const std::string& utf8);
std::string Cp1252ToUtf8(const std::string& cp1252);

// Writes 0x00RRGGBB pixels as a PNG file (24-bit RGB, compressed by libpng).
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace host::ui
