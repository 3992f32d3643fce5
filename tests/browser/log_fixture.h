// Results logs written by hand, line by line as the engine writes them: every line ends
// with a carriage return and a line feed, the last one included.
#pragma once
#include <string>
#include <vector>

namespace log_fixture {

// 640 x 480, four frames of 30, 50, 40 and 40 ms: 160 ms in all, 25 frames per second.
// Main stage k (in log order) took k + 1 ms (105 ms of the total); the n-th sub-stage line
// (n + 1) / 100 ms, so that the sub-stages of each stage stay within it.
inline std::vector<std::string> KnownLog() {
    return {
        "[Beamtide LogFile]",
        "Date=2004-07-03",
        "",
        "[Settings]",
        "Screen_X_Size=640",
        "Screen_Y_Size=480",
        "Screen_Bitdepth=32",
        "Shadows=1",
        "Reflections=1",
        "VolumeLights=0",
        "Radiosity=0",
        "AntiAlias=1",
        "DepthOfField=2",
        "ActSceneName=demo",
        "",
        "[Results]",
        "MinFrameTime=30",
        "MaxFrameTime=50",
        "AllFrameTime=160",
        "AllVGATime=12",
        "FramesRendered=4",
        "",
        "[detailed Results]",
        "ClearBuffer=1",
        "   InitVariables=0.01",
        "   SetupLineValues=0.02",
        "   SetupRayBox=0.03",
        "   InitShaGridLineTable=0.04",
        "   ProceduralSpacesCalc=0.05",
        "   SetupGlobalObjTables=0.06",
        "   CalcTextureAdd=0.07",
        "   SetAreaLightData=0.08",
        "   SetAreaRadioLightData=0.09",
        "PreselectObjects=2",
        "   SetupNormBoxes=0.10",
        "   SetupBspViewPyramidPositions=0.11",
        "   GenActTexture=0.12",
        "   GenxyzDummy=0.13",
        "   SortShadowsTables=0.14",
        "   GenObjectVisibility=0.15",
        "PreselectVisibility=3",
        "   BspSetupTable=0.16",
        "   BspRemoveUnseen=0.17",
        "   BspSearchHidden=0.18",
        "   BspUpdateLRTopTable=0.19",
        "PreselectMirrorObjects=4",
        "   PreselectMirrorInitTables=0.20",
        "   CheckCalcMirr=0.21",
        "   SetupPlaneCutBoxes=0.22",
        "   FlushMirrBspTable=0.23",
        "   SetupObjMirrorTable=0.24",
        "   MirrorSelectTables=0.25",
        "PreselectLights=5",
        "   LightSelectInit=0.26",
        "   LightSelectShadows=0.27",
        "   InitObjOkTable=0.28",
        "   LightShadowInitTables=0.29",
        "   SetupShadowAllTable=0.30",
        "   SetupShadowObjObjTable=0.31",
        "RenderingPass1=6",
        "   SetupExcludeTable=0.32",
        "   RaySetupxyzNull=0.33",
        "   RayRenderPass1=0.34",
        "RenderingPass2=7",
        "AntiAliasing=8",
        "DepthOfField=9",
        "ObjectGlow=10",
        "   RayInitObjectGlow=0.35",
        "   RayCalcObjectGlow=0.36",
        "VolumetricMirror=11",
        "   VolSetupSteamTables=0.37",
        "   VolSetupLightParams=0.38",
        "   VolSetupObjParams=0.39",
        "   VolSetupObjDist=0.40",
        "   VolCalcMirrorLights=0.41",
        "Volumetric=12",
        "   VolSetupObjParams2=0.42",
        "   VolSetupVerticalInit=0.43",
        "   VolCalcLights=0.44",
        "LightSmoothing=13",
        "PaintVolumetric=14",
        "",
        "[Timeline]",
        "30.00",
        "50.00",
        "40.00",
        "40.00",
        "",
        "[End of LogFile]",
    };
}

inline std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string out;
    for (const std::string& l : lines) out += l + end;
    return out;
}

// The first line that begins with text.
inline size_t Find(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, text.size(), text) == 0) return i;
    return lines.size();
}

inline std::vector<std::string> Replace(std::vector<std::string> lines, const std::string& begin,
                                        const std::string& by) {
    lines.at(Find(lines, begin)) = by;
    return lines;
}

inline std::vector<std::string> Remove(std::vector<std::string> lines, const std::string& begin) {
    lines.erase(lines.begin() + long(Find(lines, begin)));
    return lines;
}

inline std::vector<std::string> InsertBefore(std::vector<std::string> lines, const std::string& begin,
                                             const std::vector<std::string>& add) {
    lines.insert(lines.begin() + long(Find(lines, begin)), add.begin(), add.end());
    return lines;
}

// A log of n frames of the given time each (ms with two decimals), the fastest and slowest
// frame its whole milliseconds.
inline std::vector<std::string> LogOfFrames(int n, const char* frameTime, const char* allFrameTime) {
    std::vector<std::string> lines = KnownLog();
    const std::string ms = std::string(frameTime).substr(0, std::string(frameTime).find('.'));
    // The engine's fastest frame starts at 999999 ms.
    lines = Replace(lines, "MinFrameTime=", "MinFrameTime=" + (ms.size() > 6 ? std::string("999999") : ms));
    lines = Replace(lines, "MaxFrameTime=", "MaxFrameTime=" + ms);
    lines = Replace(lines, "FramesRendered=", "FramesRendered=" + std::to_string(n));
    lines = Replace(lines, "AllFrameTime=", std::string("AllFrameTime=") + allFrameTime);
    size_t t = Find(lines, "[Timeline]") + 1;
    lines.erase(lines.begin() + long(t), lines.begin() + long(t + 4));
    lines.insert(lines.begin() + long(t), size_t(n), frameTime);
    return lines;
}

}  // namespace log_fixture
