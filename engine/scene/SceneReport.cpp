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
char g_last[512];
// Kept for the reported() query; bounded so a broken scene cannot grow it without end.
std::vector<std::string>& History() {
    static std::vector<std::string> h;
    return h;
}
constexpr size_t kHistoryMax = 256;

void Record(const char* fmt, va_list ap) {
    std::vsnprintf(g_last, sizeof g_last, fmt, ap);
    ++g_count;
    if (History().size() < kHistoryMax) History().emplace_back(g_last);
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
bool SceneReported(const char* text) {
    for (const std::string& s : History())
        if (s.find(text) != std::string::npos) return true;
    return false;
}
void ResetSceneReports() {
    g_count = 0;
    g_last[0] = 0;
    History().clear();
}
void SetSceneReportQuiet(bool quiet) { g_quiet = quiet; }
