#include "app/ResultsLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/RenderFrame.h"
#include "app/RunState.h"
#include "host/host.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"
#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"

namespace {

// The owner, group and mode of the earlier run's log, removed when the benchmark starts: the
// new log takes them over where the system allows, so its owner can run the next benchmark.
host::FileOwner g_earlierLogOwner;
bool g_haveEarlierLogOwner = false;

// Order of the stage lines: each main stage, then its sub-stages.
struct StageLine { int main; int firstSub; int subCount; };
const StageLine kLines[14] = {
    {0, 0, 9}, {4, 9, 6}, {9, 15, 4}, {10, 19, 6}, {11, 25, 6}, {1, 31, 3}, {2, 0, 0},
    {14, 0, 0}, {12, 0, 0}, {5, 34, 2}, {13, 36, 5}, {6, 41, 3}, {7, 0, 0}, {8, 0, 0},
};

void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) n = 0;
    if (n >= int(sizeof buf)) n = int(sizeof buf) - 1;
    out.append(buf, size_t(n));
    out.append("\r\n");
}

unsigned long Truncate(double v) { return v <= 0.0 ? 0ul : v >= 4294967295.0 ? 4294967295ul : (unsigned long)v; }

}  // namespace

std::string LogSceneName(const char* scenePath) {
    std::string path = scenePath ? scenePath : "";
    size_t end = path.size() >= 4 ? path.size() - 4 : 0;
    path.resize(end);
    // A path written with forward slashes names its folders too: the name is the last part.
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FormatResultsLog() {
    const EngineSettingsRec& s = EngineSettings;
    std::string out;
    out.reserve(4096 + size_t(FramesRendered) * 12);
    double all = 0;
    for (float t : StageTime) all += double(t);

    Line(out, "[Beamtide LogFile]");
    Line(out, "Date=%04d-%02d-%02d", RunDate.year, RunDate.day, RunDate.month);
    Line(out, "%s", "");
    Line(out, "[Settings]");
    Line(out, "Screen_X_Size=%d", RenderWidth);
    Line(out, "Screen_Y_Size=%d", RenderHeight);
    Line(out, "Screen_Bitdepth=32");
    // What the run used: these are on at any value but 0 (a blank or letter in config.cfg
    // reads as some other number), and the log says on as 1.
    Line(out, "Shadows=%d", s.shadows != 0 ? 1 : 0);
    Line(out, "Reflections=%d", s.reflection != 0 ? 1 : 0);
    Line(out, "VolumeLights=%d", s.arealightmaxnodes > 1 ? 1 : 0);
    Line(out, "Radiosity=%d", s.radiosity != 0 ? 1 : 0);
    Line(out, "AntiAlias=%d", s.alias == 6 ? 1 : 0);
    // The blur passes run: none for a count below 1.
    Line(out, "DepthOfField=%d", s.depthoffield > 0 ? s.depthoffield : 0);
    Line(out, "ActSceneName=%s", LogSceneName(s.scene).c_str());
    Line(out, "%s", "");
    Line(out, "[Results]");
    Line(out, "MinFrameTime=%lu", (unsigned long)MinFrameTime);
    Line(out, "MaxFrameTime=%lu", (unsigned long)MaxFrameTime);
    Line(out, "AllFrameTime=%lu", Truncate(all * 0.1));
    Line(out, "AllVGATime=%lu", (unsigned long)AllVGATime);
    Line(out, "FramesRendered=%lu", (unsigned long)FramesRendered);
    Line(out, "%s", "");
    Line(out, "[detailed Results]");
    for (const StageLine& l : kLines) {
        Line(out, "%s=%lu", MainStageNames[l.main], Truncate(double(StageTime[l.main]) * 0.1));
        for (int k = l.firstSub; k < l.firstSub + l.subCount; ++k) {
            double ms = double(SubStageTime[k]) * 10000.0 / double(TimerDivisor) * 0.1;
            Line(out, "   %s=%lu", SubStageNames[k], Truncate(ms));
        }
    }
    Line(out, "%s", "");
    Line(out, "[Timeline]");
    for (uint32_t i = 0; i < FramesRendered && i < uint32_t(MaxTimeline); ++i)
        Line(out, "%lu.%02d", (unsigned long)(Timeline[i] / 100), int(Timeline[i] % 100));
    Line(out, "%s", "");
    Line(out, "[End of LogFile]");
    return out;
}

bool WriteResultsLog(std::string* failure) {
    const char* name = "data\\log.blf";
    // The previous run's log goes first: a log that cannot be written must not leave an
    // older run to be taken for this one, and on a full disk its room goes to the new log.
    // A link stays; the file it names goes.
    const std::string path = host::ResolvePath(name);
    const std::string target = host::SaveTarget(path);
    int removeError = 0;
    host::FileOwner owner;
    if (!target.empty() && host::OwnerOf(target, &owner)) {
        g_earlierLogOwner = owner;
        g_haveEarlierLogOwner = true;
    }
    const host::FileOwner taken = g_earlierLogOwner;
    const host::FileOwner* like = g_haveEarlierLogOwner ? &taken : nullptr;
    g_haveEarlierLogOwner = false;  // used once, by this run's log
    // Only a regular file: a pipe or device of that name is refused by the save below, not
    // removed.
    if (!target.empty() && !host::RemoveRegularFile(target) && errno != ENOENT) removeError = errno;
    std::string log;
    try {
        log = FormatResultsLog();
    } catch (const std::bad_alloc&) {
        if (failure) *failure = "\"" + (target.empty() ? path : target) + "\": not enough memory";
        return false;
    }
    // Written whole, so the browser never reads a half-written log; a run folder without
    // "data" gets one rather than losing the result.
    int err = 0;
    if (host::WriteFileAtomic(name, log.data(), log.size(), &err, like)) return true;
    if (err == ENOENT && host::MakeParentDirs(name) && host::WriteFileAtomic(name, log.data(), log.size(), &err, like))
        return true;
    if (failure) {
        *failure = "\"" + (target.empty() ? path : target) + "\": " + host::ErrorText(err);
        struct stat st{};
        if (removeError && !target.empty() && stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            *failure += std::string("\nThe previous log could not be removed: ") + host::ErrorText(removeError);
    }
    return false;
}

namespace {

// The folder of a POSIX path ("." for a bare name).
std::string FolderOf(const std::string& p) {
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

// Why no file could be made at target, which does not exist yet (0 when one could): its
// folder must be one the user may write. Missing folders of "data\log.blf" itself are made
// by the save, so the nearest one there is must take them; a link's end gets no folders.
int NewFileError(const std::string& target, bool linked) {
    std::string dir = FolderOf(target);
    struct stat st{};
    while (lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT || linked || dir == "." || dir == "/") return errno;
        dir = FolderOf(dir);
    }
    if (stat(dir.c_str(), &st) != 0) return errno;   // a link to nothing
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ? errno : 0;
}

}  // namespace

bool LogCanBeWritten(std::string* failure) {
    const std::string path = host::ResolvePath("data\\log.blf");
    const std::string target = host::SaveTarget(path);
    int err = 0;
    struct stat st{};
    if (target.empty()) err = errno ? errno : ELOOP;
    else if (lstat(target.c_str(), &st) == 0) err = S_ISREG(st.st_mode) ? 0 : host::CheckSaveTarget(target);
    else err = errno == ENOENT ? NewFileError(target, target != path) : errno;
    // An earlier run's log is a regular file: whether it may go is RemoveEarlierLog's to say.
    if (err == 0) return true;
    if (failure) *failure = "\"" + (target.empty() ? path : target) + "\": " + host::ErrorText(err);
    return false;
}

bool RemoveEarlierLog(std::string* failure) {
    const std::string path = host::ResolvePath("data\\log.blf");
    const std::string target = host::SaveTarget(path);
    g_haveEarlierLogOwner = false;  // this run's own earlier log, or none
    // A link that loops names no file: there is no log to read, and none to remove.
    if (target.empty()) return true;
    struct stat st{};
    if (lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // A log the user may not write is not the run's to replace, nor so to remove (the folder
    // would allow it): it stays, and the benchmark, whose result could not be kept, does not run.
    if (host::CheckSaveTarget(target) == EACCES) {
        errno = EACCES;
    } else {
        host::FileOwner owner;
        const bool known = host::OwnerOf(target, &owner);
        if (unlink(target.c_str()) == 0) {
            g_earlierLogOwner = owner;
            g_haveEarlierLogOwner = known;
            return true;
        }
        if (errno == ENOENT) return true;
    }
    if (failure) *failure = "\"" + target + "\": " + host::ErrorText(errno);
    return false;
}

bool StartBenchmarkRun() {
    // Refused before anything runs: a log that cannot be written would be said only after
    // the whole run, and the run would have been for nothing.
    std::string failure, text;
    if (!LogCanBeWritten(&failure))
        text = "The benchmark does not run:\nits results log cannot be written, " + failure + ".";
    else if (!RemoveEarlierLog(&failure))
        text = "The benchmark does not run:\nthe results log of an earlier run cannot be removed, " + failure +
               ".\nIt would be taken for the result of this run.";
    else
        return true;
    host::MessageBox(InfoBoxWindow, text.c_str(), "ERROR", host::MB_OK | host::MB_ICONHAND);
    return false;
}

bool FinishBenchmarkRun() {
    std::string text;
    if (ObjCount <= 0) {
        text = std::string("No results log written:\nthe scene \"") + EngineSettings.scene +
               "\" has no object to render.";
    } else {
        std::string failure;
        if (WriteResultsLog(&failure)) return true;
        text = "No results log written:\n" + failure;
    }
    host::MessageBox(InfoBoxWindow, text.c_str(), "ERROR", host::MB_OK | host::MB_ICONHAND);
    return false;
}
