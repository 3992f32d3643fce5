// The sdl backend's file dialog: zenity's file selection, started as a child process and
// waited for, as a modal dialog is. No SDL header here; the pure parts are open to tests.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "../host.h"

namespace host::sdl {

// The zenity command line for a dialog (texts converted to UTF-8): the save variant with
// its overwrite question, one file filter per description and pattern pair, patterns
// matched without regard to case as the system's file names are.
std::vector<std::string> ZenityArgs(const FileDialogDesc& desc);
// zenity's answer (UTF-8, one line) as a Windows-1252 path in out; false when it is empty,
// has a character Windows-1252 lacks, or does not fit.
bool ZenityAnswer(const std::string& utf8, char* out, size_t outSize);
// Runs the dialog: false when cancelled, when no screen can show it, or when zenity is not
// installed (then it says so on the standard error).
bool RunZenityDialog(const FileDialogDesc& desc, char* out, size_t outSize);

}  // namespace host::sdl
