// Problems met while loading a scene, in one place. Reports go to standard error and
// loading goes on with what it has; a fatal problem is also shown in a box.
#pragma once

// Reports one problem (printf-style). The text is kept as the last report.
void SceneReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Reports a problem after which nothing sensible can be drawn, and ends the program.
[[noreturn]] void SceneFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Number of reports since the start (or the last reset) and the last one's text.
int SceneReportCount();
const char* SceneLastReport();
// Whether any report since the reset contains the given text.
bool SceneReported(const char* text);
void ResetSceneReports();
// Silences stderr output (reports are still counted and kept).
void SetSceneReportQuiet(bool quiet);
