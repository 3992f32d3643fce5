// The results log "data\log.blf": the run's settings and measured times, read by the
// result browser.
#pragma once
#include <string>

// The whole log as it is written: every line ends with CR LF.
std::string FormatResultsLog();
// Writes it to "data\log.blf" (through a link to the file it names), removing the previous
// log first. False when it could not be written; failure then names the file and the
// system's reason (nothing is reported here).
bool WriteResultsLog(std::string* failure = nullptr);
// The end of a benchmark run: the log when the scene has an object, else no log and an
// "ERROR" box that says why (a run over nothing would enter the database as a result); a
// log that cannot be written is said in the same way.
// True when a log was written.
bool FinishBenchmarkRun();
// The scene name of the log: the scene path without extension, after its last backslash.
std::string LogSceneName(const char* scenePath);
