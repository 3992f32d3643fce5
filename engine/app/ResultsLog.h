// The results log "data\log.blf": the run's settings and measured times, read by the
// result browser.
#pragma once
#include <string>

// The whole log as it is written: every line ends with CR LF.
std::string FormatResultsLog();
// Writes it to "data\log.blf"; false when it could not be written (nothing is reported).
bool WriteResultsLog();
// The scene name of the log: the scene path without extension, after its last backslash.
std::string LogSceneName(const char* scenePath);
