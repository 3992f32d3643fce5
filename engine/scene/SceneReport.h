// Problems met while loading a scene, in one place. Reports go to standard error and
// loading goes on with what it has; a fatal problem is also shown in a box.
#pragma once
#include <string>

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

// A report after which the scene is not the one its file describes (a mesh left out, a
// table full, a damaged or cut scene file): its object numbers no longer match its side
// files. The flag is cleared by ResetScenePartial (at the start of each load).
void ScenePartial(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool SceneIsPartial();
void ResetScenePartial();

// While collecting, reports go to a list for the user's box instead of standard error.
// TakeCollectedReports returns the list (each report once, the first kMaxCollected of
// them, then a line with how many more) and ends collecting.
inline constexpr int kMaxCollected = 12;
void CollectSceneReports();
std::string TakeCollectedReports(int* count);
