/*
 * Loads the frame ranges and names of a scene's parts from its .sdf file and averages two records'
 * frame rates over the part at a given frame. Loading clears the parts, walks the lines and passes
 * those inside a [ScenePart] section to the key reader with a running part index. Loaded turns
 * true only at the very end and both queries refuse without it, so they do not hand out parts half
 * filled by a failed load.
 */
#include "SceneData.h"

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

}  // namespace

// The range -1 to -1 holds no frame from 0 up, so GetPartAt passes over a part the file left
// unset.
void CSceneData::ResetParts() {
    for (int k = 0; k < MaxSceneParts; ++k) {
        FirstFrame[k] = -1;
        LastFrame[k] = -1;
        PartName[k] = GetString(IDS_NA);
    }
}

std::string CSceneData::ExtractValueStr(const std::string& line) {
    std::string value;
    if (!ExtractValue(line, &value)) throw CError(1, "CSceneData::ExtractValueStr");
    return value;
}

void CSceneData::ReadScenePart(const std::string& line, int part) {
    if (part < 0 || part >= MaxSceneParts) return;
    if (StartsWith(line, "FirstFrame=")) FirstFrame[part] = AtoI(ExtractValueStr(line).c_str());
    else if (StartsWith(line, "LastFrame=")) LastFrame[part] = AtoI(ExtractValueStr(line).c_str());
    else if (StartsWith(line, "Name=")) PartName[part] = ExtractValueStr(line);
}

bool CSceneData::LoadSceneData(const std::string& workFolder, const CBenchData& record) {
    ResetParts();
    Loaded = false;
    const std::string& scene = record.Settings.ActSceneName;
    const std::string name = workFolder + "\\scn\\" + scene + "\\" + scene + ".sdf";
    const std::string path = host::ResolvePath(name.c_str());
    std::vector<std::string> lines;
    // The name must pass before the file is read, because the path uses it both as folder and as
    // file name.
    if (!IsPlainSceneName(scene)) {
        CInfo(0, path).Report();
        return false;
    }
    // Three keys a part and room for comments, of generous length each.
    constexpr uint64_t kMostSceneDataBytes = uint64_t(MaxSceneParts * 4 + 1024) * 256;
    if (!ReadTextLinesOrReport(path, &lines, nullptr, kMostSceneDataBytes)) return false;
    int part = -1;
    bool inPart = false;
    for (const std::string& raw : lines) {
        const std::string line = StripLeadingSpaces(raw);
        if (!line.empty() && line[0] == '[') {
            inPart = line == "[ScenePart]";
            // A seventeenth section moves part to 16 and later ones leave it there; ReadScenePart
            // drops that index, so the last part is not overwritten.
            if (inPart && part < MaxSceneParts) ++part;
            continue;
        }
        if (inPart) ReadScenePart(line, part);
    }
    Loaded = true;
    return true;
}

bool CSceneData::GetSceneParts(int32_t first[MaxSceneParts], int32_t last[MaxSceneParts]) const {
    if (!Loaded) return false;
    for (int k = 0; k < MaxSceneParts; ++k) {
        first[k] = FirstFrame[k];
        last[k] = LastFrame[k];
    }
    return true;
}

bool CSceneData::GetPartAt(int frame, const CBenchData& base, const CBenchData& ref, ScenePartAt* out) const {
    if (!Loaded) return false;
    int k = 0;
    while (k < MaxSceneParts && !(FirstFrame[k] <= frame && frame <= LastFrame[k])) ++k;
    if (k == MaxSceneParts) return false;
    // Only frames the timeline holds count; a range reaching outside it is cut to it.
    const int from = FirstFrame[k] < 0 ? 0 : FirstFrame[k];
    const int to = LastFrame[k] > MaxTimelineFrames - 1 ? MaxTimelineFrames - 1 : LastFrame[k];
    double baseSum = 0.0, refSum = 0.0;
    int n = 0;
    for (int f = from; f <= to; ++f) {
        baseSum += base.Timeline[f];
        refSum += ref.Timeline[f];
        ++n;
    }
    // A part that begins past the timeline's end leaves nothing to average, and out stays
    // untouched.
    if (n <= 0) return false;
    out->Name = PartName[k];
    // The mean is taken over frame times, not over rates: frames of 20 and 30 sum to 50, average
    // 25 and give 1000 / 25 = 40 FPS.
    out->BaseAvgFPS = baseSum != 0.0 ? NarrowToFloat(1000.0 / (baseSum / n)) : 0.0f;
    out->RefAvgFPS = refSum != 0.0 ? NarrowToFloat(1000.0 / (refSum / n)) : 0.0f;
    return true;
}
