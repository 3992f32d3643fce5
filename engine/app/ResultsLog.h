// The results log "data\log.blf": the run's settings and measured times, read by the
// result browser.
#pragma once
#include <string>

// The whole log as it is written: every line ends with CR LF.
std::string FormatResultsLog();
// Writes it to "data\log.blf"; false when it could not be written (nothing is reported).
bool WriteResultsLog();
// The end of a benchmark run: the log when the scene has an object, else no log and an
// "ERROR" box that says why (a run over nothing would enter the database as a result).
// True when a log was written.
bool FinishBenchmarkRun();
// The scene name of the log: the scene path without extension, after its last backslash.
std::string LogSceneName(const char* scenePath);
