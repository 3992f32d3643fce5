// The settings a benchmark run was made with, named by their results-log keys.
#pragma once
#include <cstdint>
#include <string>

class CBenchSettings {
public:
    CBenchSettings() { Reset(); }
    void Reset();
    // All nine integers and the scene name, the name compared exactly.
    bool operator==(const CBenchSettings& o) const;
    bool operator!=(const CBenchSettings& o) const { return !(*this == o); }

    int32_t AntiAlias;
    int32_t Screen_Bitdepth;  // -1: not given
    int32_t DepthOfField;
    int32_t Reflections;
    int32_t Shadows;
    int32_t VolumeLights;
    int32_t Screen_X_Size;    // -1: not given
    int32_t Screen_Y_Size;    // -1: not given
    int32_t Radiosity;
    std::string ActSceneName;
};
