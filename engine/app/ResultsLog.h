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
// Whether "data\log.blf" (through a link, the file it names) could be written now: false,
// with failure naming the file and the system's reason, for a folder, a pipe, a socket or
// a device there, a link that loops or names a folder that is not there, and a folder the
// user may not write. An earlier run's log (a regular file) passes: RemoveEarlierLog judges it.
bool LogCanBeWritten(std::string* failure = nullptr);
// Removes the log of an earlier run (through a link, the file it names). True when no such
// file is left; a folder or another non-file of that name is not a log and stays. False,
// with failure naming the file and the system's reason, when it cannot be removed.
bool RemoveEarlierLog(std::string* failure = nullptr);
// The start of a benchmark run: its log must be one it can write, and whatever ends the run,
// no earlier run's log may stay to be taken for its result. False, after an "ERROR" box that
// names the file and the reason, when either fails: the run does not start and nothing changes.
bool StartBenchmarkRun();
// The end of a benchmark run: the log when the scene has an object, else no log and an
// "ERROR" box that says why (a run over nothing would enter the database as a result); a
// log that cannot be written is said in the same way.
// True when a log was written.
bool FinishBenchmarkRun();
// The scene name of the log: the scene path without extension, after its last backslash.
std::string LogSceneName(const char* scenePath);
