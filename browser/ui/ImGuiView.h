// Shows the dialog layer in the browser's window with Dear ImGui: the modal runs, the popup
// menus and the painting of the dialogs. Without a display the same drawing goes to SDL's
// dummy driver, so the main dialog can still be saved as a picture.
#pragma once
#include <functional>
#include <string>
#include <vector>

class CDialog;

namespace view {

// Opens the window for a dialog of that client size; false when no window can be had.
bool Start(const char* titleUtf8, int width, int height);
void Stop();
// The window's runners for modal dialogs, popup menus and message boxes.
void InstallRunners();
// Draws these dialogs, the first at the bottom, as the modal stack would show them, in
// memory (pictures of dialogs without a run).
void RenderStack(const std::vector<CDialog*>& dialogs);

// One frame of the window's run over these dialogs, the first at the bottom: the waiting
// input (host::ui's Push functions) is handed over, the frame drawn in memory and what its
// input asked for carried out, as the modal run does between two frames.
void StepFrame(const std::vector<CDialog*>& dialogs);

// Called before each turn of the window's runs (modal dialogs, menus), where input is
// taken: tests hand the window their input there, a step at a time. Null: none.
void SetFrameHook(std::function<void()> hook);
// The dialog at the top of the window's modal stack; null when none runs.
CDialog* TopDialog();
// A popup menu is being shown.
bool MenuShown();
// Where the client area of the dialog was drawn last, in window pixels; false when it was not.
bool DialogOrigin(const CDialog* dlg, int* x, int* y);

// Draws the dialogs of the modal stack once (in memory when not shown).
void RenderOnce(bool present);
bool SavePicture(const std::string& path);

// The headless run: the main dialog is drawn once and saved to picturePath (when the window
// could start), then the commands are carried out in order as if their buttons were
// pressed; every other modal dialog is answered with OK at once.
void InstallHeadlessRunner(const std::string& picturePath, const std::vector<int>& commands);

}  // namespace view
