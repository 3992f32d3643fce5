// Every message box of the browser goes through here, so each carries the program's title.
#pragma once
#include <string>

#include "host/host.h"

// Owner window of the browser's boxes; 0 until the main dialog exists.
extern host::WindowId AppBoxOwner;

// Shows text with the title "Tallyscope"; returns the button pressed.
int AppMessageBox(const std::string& text, unsigned type);

// Where the boxes are shown: the browser's window draws them as its own dialogs; null (the
// start) leaves them to the host's box (scripted answers without a display).
using AppBoxShowFn = int (*)(const std::string& text, const std::string& caption, unsigned type);
void SetAppBoxShow(AppBoxShowFn fn);
