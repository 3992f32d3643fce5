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
// one part in 2^24 per frame added (twice that here).
// Below the frames lie the frame's set-up before its first stage and what each stage's
// truncation takes (under a hundredth of the fifteen stages each). Runs on the real clock,
// headless and in a window, at every size, gave 0.966 to 0.9998 of the frames; the stepped
// test clock, whose time is all clock reads, gives 0.98. The bound leaves twice the largest
// share measured outside the stages (0.93), 0.15 ms a frame, and one frame held up entirely
// outside them (the system took the processor then): a total below that is not this run's,
// as one scaled down to score higher.
constexpr double kLeastStageShare = 0.93;
bool TotalAgrees(double allFrameTime, double timelineSum, double slowest, int frames) {
    const double slack = timelineSum * double(frames + 2) * std::ldexp(1.0, -23);
    const double least = kLeastStageShare * (timelineSum - slowest) - 0.15 * double(frames) - 1.0;
    return allFrameTime <= std::floor(timelineSum + slack) && allFrameTime >= least;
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

void CYourSystem::Seen(bool* seen, const char* context, const char* name) {
    if (*seen) throw CError(1, context, Reason(IDS_LOG_SECOND_LINE, name));
    *seen = true;
}

namespace {

// What each setting can be in a log: the settings a run takes as on or off, the blur passes
// of the depth of field, the one depth the engine logs, the widths of its screen modes
// (the height is checked with the width, once the log is read). The engine logs on as 1 and
// the passes it ran; engines before it logged the digit of "config.cfg" as read, whose
// first character counts whatever it is (a blank is -16): those logs say on for any value
// but 0, and no passes for one below 1, and read as the value the run used.
enum class SettingKind { Plain, Switch, Passes };
struct SettingKey {
    const char* key;
    int32_t CBenchSettings::* field;
    int lo, hi;
    const char* range;
    SettingKind kind;
};
constexpr int kOldLeast = -128 - '0', kOldMost = 255 - '0';
const SettingKey kSettingKeys[] = {
    {"Screen_X_Size=", &CBenchSettings::Screen_X_Size, 320, 1600, "320, 512, 640, 800, 1024, 1280 or 1600",
     SettingKind::Plain},
    {"Screen_Y_Size=", &CBenchSettings::Screen_Y_Size, 0, 0, nullptr, SettingKind::Plain},
    {"Screen_Bitdepth=", &CBenchSettings::Screen_Bitdepth, 32, 32, "32", SettingKind::Plain},
    {"Shadows=", &CBenchSettings::Shadows, kOldLeast, kOldMost, "0 or 1 (before: -176 to 207, on but for 0)",
     SettingKind::Switch},
    {"Reflections=", &CBenchSettings::Reflections, kOldLeast, kOldMost,
     "0 or 1 (before: -176 to 207, on but for 0)", SettingKind::Switch},
    {"VolumeLights=", &CBenchSettings::VolumeLights, 0, 1, "0 or 1", SettingKind::Plain},
    {"AntiAlias=", &CBenchSettings::AntiAlias, 0, 1, "0 or 1", SettingKind::Plain},
    {"DepthOfField=", &CBenchSettings::DepthOfField, kOldLeast, kOldMost, "0 to 9 (before: -176 to 207)",
     SettingKind::Passes},
    {"Radiosity=", &CBenchSettings::Radiosity, kOldLeast, kOldMost, "0 or 1 (before: -176 to 207, on but for 0)",
     SettingKind::Switch},
};
constexpr int kSettingCount = int(sizeof kSettingKeys / sizeof kSettingKeys[0]);
static_assert(kSettingCount + 1 == 10, "the settings lines and the scene name");

}  // namespace

void CYourSystem::ReadSettings(const std::string& line) {
    static const char* kContext = "CYourSystem::ReadSettings";
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingKey& k = kSettingKeys[i];
        if (StartsWith(line, k.key)) {
            const std::string value = ExtractValueStr(line);
            const std::string field(k.key, std::strlen(k.key) - 1);
            Seen(&SeenSettings[i], kContext, field.c_str());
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
            if (k.kind == SettingKind::Switch) Settings.*k.field = v != 0 ? 1 : 0;
            if (k.kind == SettingKind::Passes && v < 0) Settings.*k.field = 0;
            return;
        }
    }
    if (StartsWith(line, "ActSceneName=")) {
        const std::string value = ExtractValueStr(line);
        Seen(&SeenSettings[kSettingCount], kContext, "ActSceneName");
        CheckText(kContext, "ActSceneName", value);
        // The name leads to the scene's description in the run folder: one folder name, or
        // nothing of the log is taken.
        if (!IsPlainSceneName(value))
            throw CError(1, kContext, Reason(IDS_LOG_BAD_SCENE_NAME, Shown(value).c_str()));
        Settings.ActSceneName = value;
    }
}

void CYourSystem::AnalyseResults(const std::string& line) {
    static const char* kContext = "CYourSystem::AnalyseResults";
    if (StartsWith(line, "MinFrameTime=")) {
        MinText = ExtractValueStr(line);
        Seen(&SeenResults[0], kContext, "MinFrameTime");
        MinFrameTime = Time(kContext, "MinFrameTime", MinText, kMaxCountMs, IDS_LOG_BAD_TIME);
        LoggedMin = AtoF(MinText.c_str());
    } else if (StartsWith(line, "MaxFrameTime=")) {
        MaxText = ExtractValueStr(line);
        Seen(&SeenResults[1], kContext, "MaxFrameTime");
        MaxFrameTime = Time(kContext, "MaxFrameTime", MaxText, kMaxCountMs, IDS_LOG_BAD_TIME);
        LoggedMax = AtoF(MaxText.c_str());
    } else if (StartsWith(line, "AllFrameTime=")) {
        const std::string value = ExtractValueStr(line);
        Seen(&SeenResults[2], kContext, "AllFrameTime");
        AllFrameTime = Time(kContext, "AllFrameTime", value, kMaxTotalMs, IDS_LOG_BAD_TOTAL);
        LoggedTotal = AtoF(value.c_str());
    } else if (StartsWith(line, "AllVGATime=")) {
        VgaText = ExtractValueStr(line);
        Seen(&SeenResults[3], kContext, "AllVGATime");
        AllVGATime = Time(kContext, "AllVGATime", VgaText, kMaxCountMs, IDS_LOG_BAD_TIME);
    } else if (StartsWith(line, "FramesRendered=")) {
        const std::string value = ExtractValueStr(line);
        Seen(&SeenResults[4], kContext, "FramesRendered");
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
            Seen(&SeenMain[row], kContext, MainStageNames[row]);
            MainStage(row) = Time(kContext, MainStageNames[row], value, kMaxCountMs, IDS_LOG_BAD_TIME);
            LoggedStages[row] = AtoF(value.c_str());
            return;
        }
    }
    for (int row = 0; row < MainStageCount; ++row) {
        for (int col = 0; col < SubStageCount[row]; ++col) {
            std::string key = std::string(SubStageNames[row][col]) + "=";
            if (StartsWith(line, key.c_str())) {
                const std::string value = ExtractValueStr(line);
                Seen(&SeenSub[row][col], kContext, SubStageNames[row][col]);
                SubStageTimes[row][col] = Time(kContext, SubStageNames[row][col], value, kMaxCountMs, IDS_LOG_BAD_TIME);
                LoggedSubStages[row][col] = AtoF(value.c_str());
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
    VgaText.clear();
    LoggedMin = LoggedMax = -1.0;
    LoggedTotal = 0.0;
    for (double& t : LoggedStages) t = 0.0;
    std::memset(LoggedSubStages, 0, sizeof LoggedSubStages);
    SeenDate = SeenEnd = false;
    std::memset(SeenSettings, 0, sizeof SeenSettings);
    std::memset(SeenResults, 0, sizeof SeenResults);
    std::memset(SeenMain, 0, sizeof SeenMain);
    std::memset(SeenSub, 0, sizeof SeenSub);

    const std::string name = workFolder + "\\Data\\log.blf";
    const std::string path = host::ResolvePath(name.c_str());
    std::vector<std::string> lines;
    bool lastEnded = true;
    // The most a log holds: its sections' lines and a timeline line a frame, of generous
    // length each; a bigger file is no results log and is not read.
    constexpr uint64_t kMostLogBytes = uint64_t(MaxTimelineFrames + 1024) * 256;
    if (!ReadTextLinesOrReport(path, &lines, &lastEnded, kMostLogBytes)) return false;
    try {
        ReadLines(lines, lastEnded);
    } catch (CError& e) {
        // Whatever is wrong, the user is told which file it is in.
        e.Reason += (e.Reason.empty() ? "" : "\n") + std::string("The log: ") + path;
        throw;
    }
    return true;
}

void CYourSystem::ReadLines(std::vector<std::string>& lines, bool lastEnded) {
    // A value of the header or the timeline that no run writes.
    static const char* kValueContext = "CYourSystem::ReadData #05";
    std::string section;
    int timelineCount = 0;
    // The frame times in the hundredths the log writes them in, summed exactly.
    int64_t sumHundredths = 0, fastest = 0, slowest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A last line without its line feed: the file was cut there (between its carriage
        // return and line feed, too).
        const bool cut = i + 1 == lines.size() && !lastEnded;
        if (cut && !lines[i].empty() && lines[i].back() == '\r') lines[i].pop_back();
        // The engine ends every line with CR LF: a carriage return left in a line is none of
        // its (lines ended by CR alone read as one line).
        if (lines[i].find('\r') != std::string::npos)
            throw CError(1, kValueContext, Reason(IDS_LOG_LONE_CR, int(i + 1)));
        std::string line = StripLeadingSpaces(lines[i]);
        if (!line.empty() && line[0] == '[') {
            section = line;
            if (section == "[End of LogFile]") Seen(&SeenEnd, kValueContext, "[End of LogFile]");
            continue;
        }
        if (section == "[Beamtide LogFile]") {
            if (StartsWith(line, "Date")) {
                const std::string value = ExtractValueStr(line);
                Seen(&SeenDate, kValueContext, "Date");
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
    CheckScreenSize();
    CheckEveryLine();
    if (!CalcFPS()) throw CError(1, "CYourSystem::ReadData #03", GetString(IDS_LOG_ZERO_TIME));
    CheckExtremes(fastest / 100, slowest / 100);
    const double sum = double(sumHundredths) / 100.0;
    if (!TotalAgrees(LoggedTotal, sum, double(slowest) / 100.0, FramesRendered))
        throw CError(1, "CYourSystem::ReadData #04", Reason(IDS_LOG_TOTAL_DISAGREES, sum, LoggedTotal));
    // The total is the sum of all fifteen stages, truncated once; each logged stage is its
    // own sum truncated, so the logged ones never add up to more than the total.
    double stages = 0.0;
    for (double t : LoggedStages) stages += t;
    if (stages > LoggedTotal)
        throw CError(1, "CYourSystem::ReadData #04", Reason(IDS_LOG_STAGES_EXCEED, stages, LoggedTotal));
    CheckSubStages();
    CheckPresentation();
    Score = ComputeScore();
}

void CYourSystem::CheckEveryLine() const {
    // The screen size is checked with its own words; every other line the engine writes
    // must be there, so that no value of the record is a reset one taken for the run's.
    static const char* kContext = "CYourSystem::ReadData #06";
    auto missing = [](const char* name, const char* what) {
        throw CError(1, kContext, Reason(IDS_LOG_MISSING_SETTING, name, what));
    };
    if (!SeenDate) missing("Date", "the date of the run");
    for (int i = 2; i < kSettingCount; ++i) {
        if (SeenSettings[i]) continue;
        const SettingKey& k = kSettingKeys[i];
        const std::string field(k.key, std::strlen(k.key) - 1);
        missing(field.c_str(), k.range);
    }
    if (!SeenSettings[kSettingCount]) missing("ActSceneName", "the name of its scene");
    static const char* const kResults[5] = {"MinFrameTime", "MaxFrameTime", "AllFrameTime", "AllVGATime",
                                            "FramesRendered"};
    for (int i = 0; i < 5; ++i)
        if (!SeenResults[i]) missing(kResults[i], i == 4 ? "the number of its frames" : "its time in ms");
    for (int row = 0; row < MainStageCount; ++row) {
        if (!SeenMain[row]) missing(MainStageNames[row], "the stage's time in ms");
        for (int col = 0; col < SubStageCount[row]; ++col)
            if (!SeenSub[row][col]) missing(SubStageNames[row][col], "the sub-stage's time in ms");
    }
    if (!SeenEnd) missing("[End of LogFile]", "it last");
}

void CYourSystem::CheckSubStages() const {
    // The sub-stages are timed inside their stage on the same clock. The stage's time of
    // each frame is truncated to hundredths, theirs are summed whole and truncated once
    // each at the end: they may pass the stage by a hundredth a frame, its own truncation
    // and the float sum's rounding, no more.
    static const char* kContext = "CYourSystem::ReadData #04";
    const double frames = double(FramesRendered);
    for (int row = 0; row < MainStageCount; ++row) {
        double subs = 0.0;
        for (int col = 0; col < SubStageCount[row]; ++col) subs += LoggedSubStages[row][col];
        const double stage = LoggedStages[row];
        const double slack = 1.0 + 0.01 * frames + stage * (frames + 2.0) * std::ldexp(1.0, -23);
        if (subs > stage + slack)
            throw CError(1, kContext, Reason(IDS_LOG_SUBSTAGES_EXCEED, MainStageNames[row], subs, stage));
    }
}

void CYourSystem::CheckPresentation() const {
    // Each frame's presentation is timed apart from the frame and truncated to whole ms;
    // none takes more than the longest frame a log holds.
    if (AtoF(VgaText.c_str()) > kMaxFrameMs * double(FramesRendered))
        throw CError(1, "CYourSystem::ReadData #04",
                     Reason(IDS_LOG_BAD_VGA_TIME, Shown(VgaText).c_str(), int(FramesRendered)));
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
