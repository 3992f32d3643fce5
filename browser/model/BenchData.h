// The record of one benchmark run on one machine: frame times and rates, the score, the
// time of every stage, the run's settings, the machine, a comment, the date and the time
// of every frame.
#pragma once
#include <cstdint>
#include <string>

#include "BenchSettings.h"
#include "SystemData.h"

constexpr int MaxTimelineFrames = 10000;
constexpr int MainStageCount = 14;
constexpr int SubStageColumns = 20;

// Main stages in the results log's order: the rows of SubStageTimes.
extern const char* const MainStageNames[MainStageCount];
// The sub-stages of each row, in column order; SubStageCount[row] of them.
extern const char* const SubStageNames[MainStageCount][9];
extern const int SubStageCount[MainStageCount];

class CBenchData {
public:
    CBenchData();
    CBenchData(const CBenchData& o);
    // Copies everything but FastestFrame and SlowestFrame, which the target keeps.
    CBenchData& operator=(const CBenchData& o);

    // Every time 0, no frames, no score, settings and machine reset, texts "N/A".
    // FastestFrame and SlowestFrame keep their values.
    void Reset();
    // Equal run data; Comment, Date, FastestFrame and SlowestFrame take no part.
    bool operator==(const CBenchData& o) const;
    bool operator!=(const CBenchData& o) const { return !(*this == o); }
    // A hash over what equality compares: equal records have equal fingerprints.
    uint64_t Fingerprint() const;

    // The first fastest and the first slowest frame of the timeline.
    void FindMinMaxFrames();
    // Frame times from the timeline and the three frame rates; false when a fastest,
    // slowest or total time is 0 (the rates then keep their values).
    bool CalcFPS();
    // Traced pixels per second in thousands, from the screen size and AvgFPS.
    int32_t ComputeScore() const;

    // The main-stage field of a row of SubStageTimes.
    float& MainStage(int row);
    float MainStage(int row) const;

    float AllFrameTime;
    float AllVGATime;
    float AntiAliasing;
    float AvgFPS;
    float ClearBuffer;
    float DepthOfField;
    float LightSmoothing;
    float MaxFPS;
    float MaxFrameTime;
    float MinFPS;
    float MinFrameTime;
    float ObjectGlow;
    float PaintVolumetric;
    float PreselectLights;
    float PreselectMirrorObjects;
    float PreselectObjects;
    float PreselectVisibility;
    float RenderingPass1;
    float RenderingPass2;
    float Volumetric;
    float VolumetricMirror;
    float SubStageTimes[MainStageCount][SubStageColumns];
    int32_t FramesRendered;
    int32_t Score;
    int32_t FastestFrame;
    int32_t SlowestFrame;
    CBenchSettings Settings;
    CSystemData System;
    std::string Comment;
    std::string Date;
    float Timeline[MaxTimelineFrames];
};

// The 21 scalar times and rates in the record's (alphabetical) order, as the database
// file keeps them.
constexpr int ScalarFieldCount = 21;
extern float CBenchData::* const ScalarFields[ScalarFieldCount];
