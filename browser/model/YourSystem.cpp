#include "YourSystem.h"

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
    for (const Key& k : kKeys) {
        if (StartsWith(line, k.key)) {
            Settings.*k.field = AtoI(ExtractValueStr(line).c_str());
            return;
        }
    }
    if (StartsWith(line, "ActSceneName=")) Settings.ActSceneName = ExtractValueStr(line);
}

void CYourSystem::AnalyseResults(const std::string& line) {
    if (StartsWith(line, "MinFrameTime=")) {
        MinFrameTime = ToFloat(ExtractValueStr(line));
    } else if (StartsWith(line, "MaxFrameTime=")) {
        MaxFrameTime = ToFloat(ExtractValueStr(line));
    } else if (StartsWith(line, "AllFrameTime=")) {
        AllFrameTime = ToFloat(ExtractValueStr(line));
    } else if (StartsWith(line, "AllVGATime=")) {
        AllVGATime = ToFloat(ExtractValueStr(line));
    } else if (StartsWith(line, "FramesRendered=")) {
        FramesRendered = AtoI(ExtractValueStr(line).c_str());
        if (FramesRendered > MaxTimelineFrames)
            throw CError(1, "CYourSystem::AnalyseResults", Reason(IDS_LOG_FRAME_LIMIT, int(FramesRendered)));
    }
}

void CYourSystem::ReadDetailedResults(const std::string& line) {
    // Each key carries its '=', so "Volumetric=" never takes a "VolumetricMirror=" line.
    for (int row = 0; row < MainStageCount; ++row) {
        std::string key = std::string(MainStageNames[row]) + "=";
        if (StartsWith(line, key.c_str())) {
            MainStage(row) = ToFloat(ExtractValueStr(line));
            return;
        }
    }
    for (int row = 0; row < MainStageCount; ++row) {
        for (int col = 0; col < SubStageCount[row]; ++col) {
            std::string key = std::string(SubStageNames[row][col]) + "=";
            if (StartsWith(line, key.c_str())) {
                SubStageTimes[row][col] = ToFloat(ExtractValueStr(line));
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
    if (!ReadTextLinesOrReport(path, &lines, &lastEnded)) return false;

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
            if (StartsWith(line, "Date")) Date = ExtractValueStr(line);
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
