#include "YourSystem.h"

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

// The stages are timed inside each frame, so their total can exceed the frames' own sum
// only by the truncation of each line and of the total (and the float sums behind them);
// below it lie the few clock reads between the stages. A total under half of the frames
// belongs to some other run.
bool TotalAgrees(double allFrameTime, double timelineSum, int frames) {
    const double slack = 0.01 * frames + 1.0 + 0.001 * timelineSum;
    return allFrameTime <= timelineSum + slack && allFrameTime >= 0.5 * timelineSum;
}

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
    struct Key {
        const char* key;
        int32_t CBenchSettings::* field;
    };
    static const Key kKeys[] = {
        {"Screen_X_Size=", &CBenchSettings::Screen_X_Size}, {"Screen_Y_Size=", &CBenchSettings::Screen_Y_Size},
        {"Screen_Bitdepth=", &CBenchSettings::Screen_Bitdepth}, {"Shadows=", &CBenchSettings::Shadows},
        {"Reflections=", &CBenchSettings::Reflections},       {"VolumeLights=", &CBenchSettings::VolumeLights},
        {"AntiAlias=", &CBenchSettings::AntiAlias},           {"DepthOfField=", &CBenchSettings::DepthOfField},
        {"Radiosity=", &CBenchSettings::Radiosity},
    };
    static const char* kContext = "CYourSystem::ReadSettings";
    for (const Key& k : kKeys) {
        if (StartsWith(line, k.key)) {
            const std::string value = ExtractValueStr(line);
            CheckText(kContext, std::string(k.key, std::strlen(k.key) - 1).c_str(), value);
            Settings.*k.field = AtoI(value.c_str());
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
        MinFrameTime = Time(kContext, "MinFrameTime", ExtractValueStr(line), kMaxCountMs, IDS_LOG_BAD_TIME);
    } else if (StartsWith(line, "MaxFrameTime=")) {
        MaxFrameTime = Time(kContext, "MaxFrameTime", ExtractValueStr(line), kMaxCountMs, IDS_LOG_BAD_TIME);
    } else if (StartsWith(line, "AllFrameTime=")) {
        AllFrameTime = Time(kContext, "AllFrameTime", ExtractValueStr(line), kMaxTotalMs, IDS_LOG_BAD_TOTAL);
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
            MainStage(row) = Time(kContext, MainStageNames[row], ExtractValueStr(line), kMaxCountMs, IDS_LOG_BAD_TIME);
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
            Timeline[timelineCount++] = ToFloat(line);
        }
    }
    if (timelineCount != FramesRendered)
        throw CError(1, "CYourSystem::ReadData #02",
                     Reason(IDS_LOG_TOO_FEW_FRAMES, timelineCount, int(FramesRendered)));
    if (!CalcFPS()) throw CError(1, "CYourSystem::ReadData #03", GetString(IDS_LOG_ZERO_TIME));
    double sum = 0.0;
    for (int i = 0; i < FramesRendered; ++i) sum += double(Timeline[i]);
    if (!TotalAgrees(double(AllFrameTime), sum, FramesRendered))
        throw CError(1, "CYourSystem::ReadData #04", Reason(IDS_LOG_TOTAL_DISAGREES, sum, double(AllFrameTime)));
    Score = ComputeScore();
    return true;
}
