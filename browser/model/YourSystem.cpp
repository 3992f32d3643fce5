#include "YourSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Error.h"
#include "Info.h"
#include "Rounding.h"
#include "StringTable.h"
#include "TextConvert.h"
#include "host/paths.h"

namespace {

bool StartsWith(const std::string& line, const char* key) { return line.compare(0, std::strlen(key), key) == 0; }

float ToFloat(const std::string& text) { return NarrowToFloat(AtoF(text.c_str())); }

// The reason of a refused log, formatted from its string.
std::string Reason(int id, ...) {
    char buf[512];
    va_list args;
    va_start(args, id);
    std::vsnprintf(buf, sizeof buf, GetString(id), args);
    va_end(args);
    return buf;
}

// The stages are timed inside each frame, one after the other, and each stage's time is
// truncated to hundredths as the frame's is: the stages of a frame never add up to more than
// the frame, only the float sums the engine keeps them in can carry them past it, by at most
// one part in 2^24 per frame added (twice that here). Below the frames lie the few clock
// reads outside the stages; a total under half of the frames belongs to some other run.
bool TotalAgrees(double allFrameTime, double timelineSum, int frames) {
    const double slack = timelineSum * double(frames + 2) * std::ldexp(1.0, -23);
    return allFrameTime <= std::floor(timelineSum + slack) && allFrameTime >= 0.5 * timelineSum;
}

// The engine's screen modes (width, height, letterboxed height); the log has the rendered
// size before the size factor halves it, so a run logs one of these pairs and nothing else.
struct ScreenMode {
    int width, height, letterboxed;
};
constexpr ScreenMode kScreenModes[] = {
    {320, 240, 180}, {512, 384, 288}, {640, 480, 360}, {800, 600, 448}, {1024, 768, 576}, {1280, 1024, 768},
    {1600, 1200, 900},
};

// The frames the engine keeps in the timeline: the fastest and slowest frame it logs are
// taken over all frames of the run, also those after the timeline was full.
constexpr int kEngineTimelineFrames = 5000;
// The fastest frame time the engine starts from: no frame was faster than that.
constexpr int64_t kEngineFastestStart = 999999;

// The most a run writes. The engine's frame counter could log frames of half a day; no run
// has one of an hour. The total is bounded by the most frames a log holds, each that long;
// every other time is a 32-bit count of milliseconds.
constexpr double kMaxFrameMs = 3600000.0;
constexpr double kMaxTotalMs = kMaxFrameMs * MaxTimelineFrames;
constexpr double kMaxCountMs = 4294967295.0;

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// The value as the log has it, for a reason: control characters written out, a long value cut.
std::string Shown(const std::string& value) {
    std::string out;
    for (unsigned char c : value) {
        if (out.size() >= 64) {
            out += "...";
            break;
        }
        if (c == 0) {
            out += "\\0";
        } else if (IsControl(c)) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool HasControl(const std::string& value) {
    for (unsigned char c : value)
        if (IsControl(c)) return true;
    return false;
}

// A value the reader takes: a run writes no control character into one (a NUL would end
// the number or the name where the reader does not look).
void CheckText(const char* context, const char* field, const std::string& value) {
    if (HasControl(value))
        throw CError(1, context, Reason(IDS_LOG_CONTROL_CHARACTER, field, Shown(value).c_str()));
}

// Whether the value is a time from 0 to most as the conversion reads it: text that does not
// begin with a number, nan, inf and values beyond the range are none. A time of exactly 0 is
// left to the frame statistics, which refuse it where it matters.
bool IsTime(const std::string& value, double most) {
    const char* p = value.c_str();
    while (*p == ' ') ++p;
    if (*p == '+' || *p == '-') ++p;
    const bool number = (*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9');
    const double v = AtoF(value.c_str());
    return number && std::isfinite(v) && v >= 0.0 && v <= most;
}

// A time of "[Results]" or "[detailed Results]", checked and converted.
float Time(const char* context, const char* field, const std::string& value, double most, int reason) {
    CheckText(context, field, value);
    if (!IsTime(value, most)) throw CError(1, context, Reason(reason, field, Shown(value).c_str()));
    return ToFloat(value);
}

}  // namespace

std::string CYourSystem::ExtractValueStr(const std::string& line) {
    std::string value;
    if (!ExtractValue(line, &value))
        throw CError(1, "CYourSystem::ExtractValueStr", Reason(IDS_LOG_NO_VALUE, line.substr(0, 64).c_str()));
    return value;
}

void CYourSystem::ReadSettings(const std::string& line) {
    // What each value can be in a log: the settings a run takes as on or off, the blur passes
    // of the depth of field, the one depth the engine logs, the widths of its screen modes
    // (the height is checked with the width, once the log is read).
    struct Key {
        const char* key;
        int32_t CBenchSettings::* field;
        int lo, hi;
        const char* range;
    };
    static const Key kKeys[] = {
        {"Screen_X_Size=", &CBenchSettings::Screen_X_Size, 320, 1600, "320, 512, 640, 800, 1024, 1280 or 1600"},
        {"Screen_Y_Size=", &CBenchSettings::Screen_Y_Size, 0, 0, nullptr},
        {"Screen_Bitdepth=", &CBenchSettings::Screen_Bitdepth, 32, 32, "32"},
        {"Shadows=", &CBenchSettings::Shadows, 0, 1, "0 or 1"},
        {"Reflections=", &CBenchSettings::Reflections, 0, 1, "0 or 1"},
        {"VolumeLights=", &CBenchSettings::VolumeLights, 0, 1, "0 or 1"},
        {"AntiAlias=", &CBenchSettings::AntiAlias, 0, 1, "0 or 1"},
        {"DepthOfField=", &CBenchSettings::DepthOfField, 0, 9, "0 to 9"},
        {"Radiosity=", &CBenchSettings::Radiosity, 0, 1, "0 or 1"},
    };
    static const char* kContext = "CYourSystem::ReadSettings";
    for (const Key& k : kKeys) {
        if (StartsWith(line, k.key)) {
            const std::string value = ExtractValueStr(line);
            const std::string field(k.key, std::strlen(k.key) - 1);
            CheckText(kContext, field.c_str(), value);
            const int32_t v = AtoI(value.c_str());
            Settings.*k.field = v;
            if (k.field == &CBenchSettings::Screen_Y_Size) {
                ScreenYText = value;
                return;
            }
            // The engine writes each as a plain decimal number.
            bool ok = std::to_string(v) == value && v >= k.lo && v <= k.hi;
            if (ok && k.field == &CBenchSettings::Screen_X_Size) {
                ok = false;
                for (const ScreenMode& m : kScreenModes) ok = ok || m.width == v;
                ScreenXText = value;
            }
            if (!ok) throw CError(1, kContext, Reason(IDS_LOG_BAD_SETTING, field.c_str(), Shown(value).c_str(), k.range));
            return;
        }
    }
    if (StartsWith(line, "ActSceneName=")) {
        const std::string value = ExtractValueStr(line);
        CheckText(kContext, "ActSceneName", value);
        Settings.ActSceneName = value;
    }
}

void CYourSystem::AnalyseResults(const std::string& line) {
    static const char* kContext = "CYourSystem::AnalyseResults";
    if (StartsWith(line, "MinFrameTime=")) {
        MinText = ExtractValueStr(line);
        MinFrameTime = Time(kContext, "MinFrameTime", MinText, kMaxCountMs, IDS_LOG_BAD_TIME);
        LoggedMin = AtoF(MinText.c_str());
    } else if (StartsWith(line, "MaxFrameTime=")) {
        MaxText = ExtractValueStr(line);
        MaxFrameTime = Time(kContext, "MaxFrameTime", MaxText, kMaxCountMs, IDS_LOG_BAD_TIME);
        LoggedMax = AtoF(MaxText.c_str());
    } else if (StartsWith(line, "AllFrameTime=")) {
        const std::string value = ExtractValueStr(line);
        AllFrameTime = Time(kContext, "AllFrameTime", value, kMaxTotalMs, IDS_LOG_BAD_TOTAL);
        LoggedTotal = AtoF(value.c_str());
    } else if (StartsWith(line, "AllVGATime=")) {
        AllVGATime = Time(kContext, "AllVGATime", ExtractValueStr(line), kMaxCountMs, IDS_LOG_BAD_TIME);
    } else if (StartsWith(line, "FramesRendered=")) {
        const std::string value = ExtractValueStr(line);
        CheckText(kContext, "FramesRendered", value);
        FramesRendered = AtoI(value.c_str());
        // The count as the log has it: the conversion holds a larger one at 2147483647.
        if (FramesRendered > MaxTimelineFrames)
            throw CError(1, kContext, Reason(IDS_LOG_FRAME_LIMIT, Shown(value).c_str()));
    }
}

void CYourSystem::ReadDetailedResults(const std::string& line) {
    // Each key carries its '=', so "Volumetric=" never takes a "VolumetricMirror=" line.
    static const char* kContext = "CYourSystem::ReadDetailedResults";
    for (int row = 0; row < MainStageCount; ++row) {
        std::string key = std::string(MainStageNames[row]) + "=";
        if (StartsWith(line, key.c_str())) {
            const std::string value = ExtractValueStr(line);
            MainStage(row) = Time(kContext, MainStageNames[row], value, kMaxCountMs, IDS_LOG_BAD_TIME);
            LoggedStages[row] = AtoF(value.c_str());
            return;
        }
    }
    for (int row = 0; row < MainStageCount; ++row) {
        for (int col = 0; col < SubStageCount[row]; ++col) {
            std::string key = std::string(SubStageNames[row][col]) + "=";
            if (StartsWith(line, key.c_str())) {
                SubStageTimes[row][col] =
                    Time(kContext, SubStageNames[row][col], ExtractValueStr(line), kMaxCountMs, IDS_LOG_BAD_TIME);
                return;
            }
        }
    }
}

bool CYourSystem::ReadData(const std::string& workFolder) {
    System = Analyse->Analyse();
    ScreenXText.clear();
    ScreenYText.clear();
    MinText.clear();
    MaxText.clear();
    LoggedMin = LoggedMax = -1.0;
    LoggedTotal = 0.0;
    for (double& t : LoggedStages) t = 0.0;

    const std::string name = workFolder + "\\Data\\log.blf";
    const std::string path = host::ResolvePath(name.c_str());
    std::vector<std::string> lines;
    bool lastEnded = true;
    // The most a log holds: its sections' lines and a timeline line a frame, of generous
    // length each; a bigger file is no results log and is not read.
    constexpr uint64_t kMostLogBytes = uint64_t(MaxTimelineFrames + 1024) * 256;
    if (!ReadTextLinesOrReport(path, &lines, &lastEnded, kMostLogBytes)) return false;

    // A value of the header or the timeline that no run writes.
    static const char* kValueContext = "CYourSystem::ReadData #05";
    std::string section;
    int timelineCount = 0;
    // The frame times in the hundredths the log writes them in, summed exactly.
    int64_t sumHundredths = 0, fastest = 0, slowest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = StripLeadingSpaces(lines[i]);
        // A last line without its line feed: the file was cut there.
        const bool cut = i + 1 == lines.size() && !lastEnded;
        if (!line.empty() && line[0] == '[') {
            section = line;
            continue;
        }
        if (section == "[Beamtide LogFile]") {
            if (StartsWith(line, "Date")) {
                const std::string value = ExtractValueStr(line);
                CheckText(kValueContext, "Date", value);
                Date = value;
            }
        } else if (section == "[Settings]") {
            ReadSettings(line);
        } else if (section == "[Results]") {
            AnalyseResults(line);
        } else if (section == "[detailed Results]") {
            ReadDetailedResults(line);
        } else if (section == "[Timeline]") {
            if (cut && !line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // A cut frame time still reads as a number ("1" of "11.04"): it is no frame time.
            if (cut && timelineCount < FramesRendered)
                throw CError(1, "CYourSystem::ReadData #02",
                             Reason(IDS_LOG_CUT, timelineCount + 1, int(FramesRendered)));
            if (timelineCount >= FramesRendered)
                throw CError(1, "CYourSystem::ReadData #01", Reason(IDS_LOG_TOO_MANY_FRAMES, int(FramesRendered)));
            if (HasControl(line))
                CheckText(kValueContext, ("Frame time " + std::to_string(timelineCount + 1)).c_str(), line);
            if (!IsTime(line, kMaxFrameMs))
                throw CError(1, kValueContext, Reason(IDS_LOG_BAD_FRAME_TIME, timelineCount + 1, Shown(line).c_str()));
            const int64_t h = std::llround(AtoF(line.c_str()) * 100.0);
            fastest = timelineCount == 0 ? h : std::min(fastest, h);
            slowest = timelineCount == 0 ? h : std::max(slowest, h);
            sumHundredths += h;
            Timeline[timelineCount++] = ToFloat(line);
        }
    }
    if (timelineCount != FramesRendered)
        throw CError(1, "CYourSystem::ReadData #02",
                     Reason(IDS_LOG_TOO_FEW_FRAMES, timelineCount, int(FramesRendered)));
    if (!CalcFPS()) throw CError(1, "CYourSystem::ReadData #03", GetString(IDS_LOG_ZERO_TIME));
    CheckScreenSize();
    CheckExtremes(fastest / 100, slowest / 100);
    const double sum = double(sumHundredths) / 100.0;
    if (!TotalAgrees(LoggedTotal, sum, FramesRendered))
        throw CError(1, "CYourSystem::ReadData #04", Reason(IDS_LOG_TOTAL_DISAGREES, sum, LoggedTotal));
    // The total is the sum of all fifteen stages, truncated once; each logged stage is its
    // own sum truncated, so the logged ones never add up to more than the total.
    double stages = 0.0;
    for (double t : LoggedStages) stages += t;
    if (stages > LoggedTotal)
        throw CError(1, "CYourSystem::ReadData #04", Reason(IDS_LOG_STAGES_EXCEED, stages, LoggedTotal));
    Score = ComputeScore();
    return true;
}

void CYourSystem::CheckScreenSize() const {
    // Only a width of a mode passes ReadSettings; a log without one has no mode at all. A
    // value that is there is never empty (ExtractValueStr refuses that).
    static const char* kContext = "CYourSystem::ReadData #06";
    static const char* kWidths = "320, 512, 640, 800, 1024, 1280 or 1600";
    if (ScreenXText.empty()) throw CError(1, kContext, Reason(IDS_LOG_MISSING_SETTING, "Screen_X_Size", kWidths));
    for (const ScreenMode& m : kScreenModes) {
        if (ScreenXText != std::to_string(m.width)) continue;
        if (ScreenYText == std::to_string(m.height) || ScreenYText == std::to_string(m.letterboxed)) return;
        if (ScreenYText.empty()) {
            const std::string heights = std::to_string(m.height) + " or " + std::to_string(m.letterboxed);
            throw CError(1, kContext, Reason(IDS_LOG_MISSING_SETTING, "Screen_Y_Size", heights.c_str()));
        }
        throw CError(1, kContext, Reason(IDS_LOG_BAD_SCREEN, Shown(ScreenYText).c_str(), m.width, m.height,
                                         m.letterboxed));
    }
    throw CError(1, kContext, Reason(IDS_LOG_BAD_SETTING, "Screen_X_Size", Shown(ScreenXText).c_str(), kWidths));
}

void CYourSystem::CheckExtremes(int64_t fastestMs, int64_t slowestMs) const {
    // The engine logs the whole milliseconds of its fastest and slowest frame. Once the
    // timeline is full the run may go on: faster and slower frames than the timeline's then
    // count too.
    static const char* kContext = "CYourSystem::ReadData #07";
    const bool full = FramesRendered >= kEngineTimelineFrames;
    const int64_t min = std::min(fastestMs, kEngineFastestStart);
    const bool minOk = full ? LoggedMin >= 0.0 && LoggedMin <= double(min) : LoggedMin == double(min);
    const bool maxOk = full ? LoggedMax >= double(slowestMs) : LoggedMax == double(slowestMs);
    const std::string minWant = (full ? "at most " : "") + std::to_string(min);
    const std::string maxWant = (full ? "at least " : "") + std::to_string(slowestMs);
    if (!minOk)
        throw CError(1, kContext,
                     Reason(IDS_LOG_BAD_EXTREME, "MinFrameTime", Shown(MinText).c_str(), "fastest", minWant.c_str()));
    if (!maxOk)
        throw CError(1, kContext,
                     Reason(IDS_LOG_BAD_EXTREME, "MaxFrameTime", Shown(MaxText).c_str(), "slowest", maxWant.c_str()));
}
