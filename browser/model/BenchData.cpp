/*
 * Copies, compares and hashes one run's record and derives its frame rates and score. A table of
 * member pointers, ScalarFields, drives reset, copy, comparison and hash alike, so these agree on
 * the scalar fields. CalcFPS locates the extreme frames through FindMinMaxFrames, which needs
 * Timeline and FramesRendered filled in; the average also needs AllFrameTime. ComputeScore reads
 * AvgFPS, so it belongs after the rates are known.
 */
#include "BenchData.h"

#include <cstring>

#include "Rounding.h"
#include "StringTable.h"

const char* const MainStageNames[MainStageCount] = {
    "ClearBuffer", "PreselectObjects", "PreselectVisibility", "PreselectMirrorObjects", "PreselectLights",
    "RenderingPass1", "RenderingPass2", "AntiAliasing", "DepthOfField", "ObjectGlow", "VolumetricMirror",
    "Volumetric", "LightSmoothing", "PaintVolumetric",
};

// Places without an initialiser are null pointers, so a row may be walked only up to its
// SubStageCount. Nine is the longest row; SubStageTimes has 20 columns, and those from 9 on have
// no name.
const char* const SubStageNames[MainStageCount][9] = {
    {"InitVariables", "SetupLineValues", "SetupRayBox", "InitShaGridLineTable", "ProceduralSpacesCalc",
     "SetupGlobalObjTables", "CalcTextureAdd", "SetAreaLightData", "SetAreaRadioLightData"},
    {"SetupNormBoxes", "SetupBspViewPyramidPositions", "GenActTexture", "GenxyzDummy", "SortShadowsTables",
     "GenObjectVisibility"},
    {"BspSetupTable", "BspRemoveUnseen", "BspSearchHidden", "BspUpdateLRTopTable"},
    {"PreselectMirrorInitTables", "CheckCalcMirr", "SetupPlaneCutBoxes", "FlushMirrBspTable",
     "SetupObjMirrorTable", "MirrorSelectTables"},
    {"LightSelectInit", "LightSelectShadows", "InitObjOkTable", "LightShadowInitTables", "SetupShadowAllTable",
     "SetupShadowObjObjTable"},
    {"SetupExcludeTable", "RaySetupxyzNull", "RayRenderPass1"},
    {},
    {},
    {},
    {"RayInitObjectGlow", "RayCalcObjectGlow"},
    {"VolSetupSteamTables", "VolSetupLightParams", "VolSetupObjParams", "VolSetupObjDist", "VolCalcMirrorLights"},
    {"VolSetupObjParams2", "VolSetupVerticalInit", "VolCalcLights"},
    {},
    {},
};

// Must be kept in step with the lists above: row 10, VolumetricMirror, has five names and so a 5
// here.
const int SubStageCount[MainStageCount] = {9, 6, 4, 6, 6, 3, 0, 0, 0, 2, 5, 3, 0, 0};

// WriteRecord and ReadEntries walk this table, so changing its order would put the values of
// existing database files into the wrong fields.
float CBenchData::* const ScalarFields[ScalarFieldCount] = {
    &CBenchData::AllFrameTime,     &CBenchData::AllVGATime,          &CBenchData::AntiAliasing,
    &CBenchData::AvgFPS,           &CBenchData::ClearBuffer,         &CBenchData::DepthOfField,
    &CBenchData::LightSmoothing,   &CBenchData::MaxFPS,              &CBenchData::MaxFrameTime,
    &CBenchData::MinFPS,           &CBenchData::MinFrameTime,        &CBenchData::ObjectGlow,
    &CBenchData::PaintVolumetric,  &CBenchData::PreselectLights,     &CBenchData::PreselectMirrorObjects,
    &CBenchData::PreselectObjects, &CBenchData::PreselectVisibility, &CBenchData::RenderingPass1,
    &CBenchData::RenderingPass2,   &CBenchData::Volumetric,          &CBenchData::VolumetricMirror,
};

namespace {

// Indexed by the same rows as MainStageNames: row 5 is RenderingPass1 in both.
float CBenchData::* const kMainStageFields[MainStageCount] = {
    &CBenchData::ClearBuffer,    &CBenchData::PreselectObjects, &CBenchData::PreselectVisibility,
    &CBenchData::PreselectMirrorObjects, &CBenchData::PreselectLights, &CBenchData::RenderingPass1,
    &CBenchData::RenderingPass2, &CBenchData::AntiAliasing,     &CBenchData::DepthOfField,
    &CBenchData::ObjectGlow,     &CBenchData::VolumetricMirror, &CBenchData::Volumetric,
    &CBenchData::LightSmoothing, &CBenchData::PaintVolumetric,
};

}  // namespace

// Reset leaves the two frame indexes alone, so they get their first value here.
CBenchData::CBenchData() : FastestFrame(0), SlowestFrame(0) { Reset(); }

// Assignment skips the frame indexes, so a copy starts with both at 0 until FindMinMaxFrames runs
// on it.
CBenchData::CBenchData(const CBenchData& o) : FastestFrame(0), SlowestFrame(0) { *this = o; }

CBenchData& CBenchData::operator=(const CBenchData& o) {
    // Copying onto itself would hand memcpy overlapping ranges, which is undefined.
    if (this == &o) return *this;
    for (float CBenchData::* f : ScalarFields) this->*f = o.*f;
    std::memcpy(SubStageTimes, o.SubStageTimes, sizeof SubStageTimes);
    FramesRendered = o.FramesRendered;
    Score = o.Score;
    Settings = o.Settings;
    System = o.System;
    Comment = o.Comment;
    Date = o.Date;
    std::memcpy(Timeline, o.Timeline, sizeof Timeline);
    return *this;
}

void CBenchData::Reset() {
    for (float CBenchData::* f : ScalarFields) this->*f = 0.0f;
    for (auto& row : SubStageTimes)
        for (float& cell : row) cell = 0.0f;
    FramesRendered = 0;
    Score = 0;
    Settings.Reset();
    System.Reset();
    Comment = GetString(IDS_NA);
    Date = GetString(IDS_NA);
    for (float& t : Timeline) t = 0.0f;
}

// A NaN in any float makes a record unequal even to its own copy.
bool CBenchData::operator==(const CBenchData& o) const {
    // Cheap fields first: most unequal records differ in a scalar.
    for (float CBenchData::* f : ScalarFields)
        if (!(this->*f == o.*f)) return false;
    if (FramesRendered != o.FramesRendered || Score != o.Score) return false;
    if (Settings != o.Settings || System != o.System) return false;
    for (int r = 0; r < MainStageCount; ++r)
        for (int c = 0; c < SubStageColumns; ++c)
            if (!(SubStageTimes[r][c] == o.SubStageTimes[r][c])) return false;
    // The whole array counts, not just the rendered frames; Reset clears the tail, so old values
    // there cannot make equal runs differ.
    for (int i = 0; i < MaxTimelineFrames; ++i)
        if (!(Timeline[i] == o.Timeline[i])) return false;
    return true;
}

namespace {

struct Hasher {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    // The product carries changes only towards the high bits; adding the old state shifted down
    // brings them back to the low ones.
    void Word(uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); }
    void Float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Word(f == 0.0f ? 0u : u);  // 0 and -0 are equal
    }
    void Text(const std::string& s) {
        // The length goes first so that neighbouring texts stay apart: "ab", "c" and "a", "bc"
        // feed different sequences.
        Word(s.size());
        for (unsigned char c : s) Word(c);
    }
};

}  // namespace

// RemoveDuplicates compares two records only when their fingerprints match. A field hashed here
// but ignored by equality would hide duplicates; one compared but not hashed only costs extra
// comparisons.
uint64_t CBenchData::Fingerprint() const {
    Hasher k;
    for (float CBenchData::* f : ScalarFields) k.Float(this->*f);
    k.Word(uint32_t(FramesRendered));
    k.Word(uint32_t(Score));
    const CBenchSettings& s = Settings;
    for (int32_t v : {s.AntiAlias, s.Screen_Bitdepth, s.DepthOfField, s.Reflections, s.Shadows, s.VolumeLights,
                      s.Screen_X_Size, s.Screen_Y_Size, s.Radiosity})
        k.Word(uint32_t(v));
    k.Text(s.ActSceneName);
    const CSystemData& y = System;
    for (int32_t v : {y.Has3DNow, y.Has3DNowExt, y.BrandIndex, y.CPUMHz, y.Family, y.Reserved5, y.MaxExtLeaf,
                      y.MaxStdLeaf, y.MemoryMB, y.HasMMX, y.HasMMXExt, y.Model, y.OSBuild, y.OSMajor, y.OSMinor,
                      y.HasSSE2, y.HasSSE, y.Stepping, y.HasTSC, y.CPUType})
        k.Word(uint32_t(v));
    for (const CCacheInfo* c : {&y.L1DataCache, &y.L1CodeCache, &y.L2Cache})
        for (int32_t v : {c->Associativity, c->LineSize, c->SizeKB, c->UopCache}) k.Word(uint32_t(v));
    k.Text(y.CPUName);
    k.Text(y.OSName);
    k.Text(y.Vendor);
    for (const auto& row : SubStageTimes)
        for (float cell : row) k.Float(cell);
    for (float t : Timeline) k.Float(t);
    return k.h;
}

void CBenchData::FindMinMaxFrames() {
    FastestFrame = 0;
    SlowestFrame = 0;
    if (FramesRendered < 1) return;
    // FramesRendered may exceed the array, so the scan stops at its end.
    const int n = FramesRendered < MaxTimelineFrames ? FramesRendered : MaxTimelineFrames;
    float lowest = 3.4028235e38f;
    float highest = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Strict comparisons keep the first of equal frames: times 20, 10, 10, 40 give fastest 1
        // and slowest 3.
        if (Timeline[i] < lowest) {
            lowest = Timeline[i];
            FastestFrame = i;
        }
        if (Timeline[i] > highest) {
            highest = Timeline[i];
            SlowestFrame = i;
        }
    }
}

bool CBenchData::CalcFPS() {
    FindMinMaxFrames();
    // Without rendered frames both indexes are 0, so the first timeline slot is read. These two
    // times are stored even when the result is false.
    MinFrameTime = Timeline[FastestFrame];
    MaxFrameTime = Timeline[SlowestFrame];
    if (MaxFrameTime == 0.0f || MinFrameTime == 0.0f || AllFrameTime == 0.0f) return false;
    // The shortest frame gives the highest rate. Times 20, 10, 10, 40 with a total of 80 over 4
    // frames give MaxFPS 100, MinFPS 25 and AvgFPS 50.
    MaxFPS = NarrowToFloat(1000.0 / double(MinFrameTime));
    MinFPS = NarrowToFloat(1000.0 / double(MaxFrameTime));
    AvgFPS = NarrowToFloat(1000.0 / (double(AllFrameTime) / double(FramesRendered)));
    return true;
}

int32_t CBenchData::ComputeScore() const {
    // 800 by 600 at 50 FPS comes to just above 24000, as 0.001f is slightly more than a
    // thousandth. Working in double keeps the size product from overflowing an int.
    const double product = double(Settings.Screen_X_Size) * double(Settings.Screen_Y_Size) * double(AvgFPS) *
                           double(0.001f);
    return TruncToInt(RoundFloat(product, 0));
}

// The row is not checked and must lie between 0 and MainStageCount - 1. Writing through the
// reference changes the named field itself.
float& CBenchData::MainStage(int row) { return this->*kMainStageFields[row]; }
float CBenchData::MainStage(int row) const { return this->*kMainStageFields[row]; }
