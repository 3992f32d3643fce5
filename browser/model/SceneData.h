// The named parts of one benchmark scene, read from the scene's description file
// "\scn\<name>\<name>.sdf": the timeline shades them, and the read-out names the part
// under the mouse with the average frame rates over it.
#pragma once
#include <cstdint>
#include <string>

#include "BenchData.h"

constexpr int MaxSceneParts = 16;

struct ScenePartAt {
    std::string Name;
    float BaseAvgFPS = 0.0f;  // 0 when the base record has no time in the part
    float RefAvgFPS = 0.0f;   // 0 likewise for the reference
};

class CSceneData {
public:
    CSceneData() { ResetParts(); }

    // Reads the description of the record's scene; false (reported) when it cannot be read.
    bool LoadSceneData(const std::string& workFolder, const CBenchData& record);
    void ReadScenePart(const std::string& line, int part);
    // The text after the first '='; an empty value throws CError.
    static std::string ExtractValueStr(const std::string& line);

    // The 16 (first, last) frame pairs; false when nothing is loaded.
    bool GetSceneParts(int32_t first[MaxSceneParts], int32_t last[MaxSceneParts]) const;
    // The first part that holds the frame, with both records' average frame rates over it.
    bool GetPartAt(int frame, const CBenchData& base, const CBenchData& ref, ScenePartAt* out) const;

    bool IsLoaded() const { return Loaded; }

    bool Loaded = false;
    int32_t FirstFrame[MaxSceneParts];
    int32_t LastFrame[MaxSceneParts];
    std::string PartName[MaxSceneParts];

private:
    void ResetParts();
};
