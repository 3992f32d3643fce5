/*
 * Formats scene problems, counts them and sends them to standard error, to a list for later
 * display, or to a message box. SceneReport and ScenePartial share Record, which keeps the last
 * text and a bounded history; ScenePartial also raises a flag that stays up until
 * ResetScenePartial. CollectSceneReports diverts the output until TakeCollectedReports hands over
 * the list. The state is plain globals without a lock.
 */
#include "scene/SceneReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/WinInfoMsg.h"

namespace {
int g_count;
bool g_quiet;
bool g_partial;
bool g_collecting;
std::vector<std::string> g_collected;
int g_collectedMore;
char g_last[512];
// Kept for the reported() query; bounded so a broken scene cannot grow it without end.
std::vector<std::string>& History() {
    // Built on first use, so a report made during static initialisation already finds it ready.
    static std::vector<std::string> h;
    return h;
}
constexpr size_t kHistoryMax = 256;

// Uses up the caller's va_list; the caller still has to end it. Texts longer than 511 characters
// are cut to fit g_last.
void Record(const char* fmt, va_list ap) {
    std::vsnprintf(g_last, sizeof g_last, fmt, ap);
    ++g_count;
    if (History().size() < kHistoryMax) History().emplace_back(g_last);
    if (g_collecting) {
        for (const std::string& c : g_collected)
            if (c == g_last) return;   // said once
        // Fourteen different texts leave 12 in the list and 2 in g_collectedMore, and
        // TakeCollectedReports then gives a count of 14.
        if ((int)g_collected.size() < kMaxCollected) g_collected.emplace_back(g_last);
        else ++g_collectedMore;
        return;
    }
    // A badly broken scene can report thousands of times; the first hundred tell the story.
    if (!g_quiet && g_count <= 100) std::fprintf(stderr, "scene: %s\n", g_last);
    if (!g_quiet && g_count == 101) std::fprintf(stderr, "scene: further problems are not shown\n");
}
}  // namespace

void SceneReport(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Record(fmt, ap);
    va_end(ap);
}

void ScenePartial(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Record(fmt, ap);
    va_end(ap);
    g_partial = true;
}

bool SceneIsPartial() { return g_partial; }
void ResetScenePartial() { g_partial = false; }

void CollectSceneReports() {
    g_collecting = true;
    g_collected.clear();
    g_collectedMore = 0;
}

std::string TakeCollectedReports(int* count) {
    std::string text;
    for (const std::string& c : g_collected) text += c + "\n";
    if (g_collectedMore) text += "and " + std::to_string(g_collectedMore) + " more\n";
    if (count) *count = (int)g_collected.size() + g_collectedMore;
    g_collecting = false;
    g_collected.clear();
    g_collectedMore = 0;
    return text;
}

// Does not go through Record, so neither the quiet setting nor collecting can hold the message
// back.
void SceneFatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(g_last, sizeof g_last, fmt, ap);
    va_end(ap);
    ++g_count;
    std::fprintf(stderr, "scene: %s\n", g_last);
    // The user sees the engine's window, not its standard error.
    host::MessageBox(InfoBoxWindow, g_last, "ERROR", host::MB_OK | host::MB_ICONHAND);
    std::exit(EXIT_FAILURE);
}

int SceneReportCount() { return g_count; }
const char* SceneLastReport() { return g_last; }
// Searches the history, which holds no more than the first 256 reports since the reset.
bool SceneReported(const char* text) {
    for (const std::string& s : History())
        if (s.find(text) != std::string::npos) return true;
    return false;
}
// Leaves the partial flag, the quiet setting and a running collection as they are.
void ResetSceneReports() {
    g_count = 0;
    g_last[0] = 0;
    History().clear();
}
void SetSceneReportQuiet(bool quiet) { g_quiet = quiet; }
