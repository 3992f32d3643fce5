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
// Removes the log of an earlier run (through a link, the file it names). True when no such
// file is left; a folder or another non-file of that name is not a log and stays. False,
// with failure naming the file and the system's reason, when it cannot be removed.
bool RemoveEarlierLog(std::string* failure = nullptr);
// The start of a benchmark run: whatever ends the run, no earlier run's log may stay to be
// taken for its result. False, after an "ERROR" box that says why, when the earlier log
// cannot be removed: the run does not start.
bool StartBenchmarkRun();
// The end of a benchmark run: the log when the scene has an object, else no log and an
// "ERROR" box that says why (a run over nothing would enter the database as a result); a
// log that cannot be written is said in the same way.
// True when a log was written.
bool FinishBenchmarkRun();
// The scene name of the log: the scene path without extension, after its last backslash.
std::string LogSceneName(const char* scenePath);
