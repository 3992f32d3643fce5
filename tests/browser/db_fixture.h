// Database files written in tests, field by field from the file layout, for any of the
// versions V1.03 to V1.12; independent of the browser's own writer.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/BenchData.h"

namespace db_fixture {

// Builds the bytes of a database file in memory. Bytes appends little-endian numbers and
// length-prefixed texts to one string; EntryBytes uses it to lay out a record, leaving out the
// fields the chosen version lacks, and FileBytes puts a version text and a count before finished
// entries. SampleRecord supplies filled records to feed in. Fields carry no tags, so the order of
// the appends is the format.
struct Bytes {
    std::string b;
    // Going through unsigned keeps the shifts well defined for negative values: -7 becomes F9 FF
    // FF FF.
    void i32(int32_t v) {
        const uint32_t u = uint32_t(v);
        for (int k = 0; k < 4; ++k) b += char((u >> (8 * k)) & 0xFF);
    }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(int32_t(u));
    }
    // The length takes one byte up to 254, then FF and 16 bits, then three FF and 32 bits: 300
    // characters begin FF 2C 01. A length of 0xFFFE already takes the longest form, since as a
    // 16-bit value it marks wide text.
    void text(const std::string& s) {
        const size_t n = s.size();
        if (n < 255) {
            b += char(n);
        } else if (n < 0xFFFE) {
            b += '\xFF';
            b += char(n & 0xFF);
            b += char(n >> 8);
        } else {
            b += "\xFF\xFF\xFF";
            i32(int32_t(n));
        }
        b += s;
    }
};

// One entry in the layout of version V1.minor.
inline std::string EntryBytes(const CBenchData& r, int minor, const std::string& dropped = "old text") {
    Bytes o;
    // The order is spelled out instead of read from ScalarFields, so a change to that table leaves
    // these bytes as they are.
    const float scalars[21] = {r.AllFrameTime,   r.AllVGATime,      r.AntiAliasing,     r.AvgFPS,
                               r.ClearBuffer,    r.DepthOfField,    r.LightSmoothing,   r.MaxFPS,
                               r.MaxFrameTime,   r.MinFPS,          r.MinFrameTime,     r.ObjectGlow,
                               r.PaintVolumetric, r.PreselectLights, r.PreselectMirrorObjects,
                               r.PreselectObjects, r.PreselectVisibility, r.RenderingPass1,
                               r.RenderingPass2, r.Volumetric,      r.VolumetricMirror};
    for (float f : scalars) o.f32(f);
    o.i32(r.FramesRendered);
    o.i32(r.Score);
    // Stored column by column although the array is indexed row first: the 14 rows of column 0,
    // then those of column 1, 280 floats in all.
    if (minor >= 12)
        for (int c = 0; c < 20; ++c)
            for (int row = 0; row < 14; ++row) o.f32(r.SubStageTimes[row][c]);
    const CBenchSettings& s = r.Settings;
    for (int32_t v : {s.AntiAlias, s.Screen_Bitdepth, s.DepthOfField, s.Reflections, s.Shadows, s.VolumeLights,
                      s.Screen_X_Size, s.Screen_Y_Size})
        o.i32(v);
    if (minor >= 10) {
        o.i32(s.Radiosity);
        o.text(s.ActSceneName);
    }
    const CSystemData& y = r.System;
    o.i32(y.Has3DNow);
    if (minor >= 9) o.i32(y.Has3DNowExt);
    for (int32_t v : {y.BrandIndex, y.CPUMHz, y.Family, y.Reserved5, y.MaxExtLeaf, y.MaxStdLeaf}) o.i32(v);
    for (const CCacheInfo* c : {&y.L1DataCache, &y.L1CodeCache, &y.L2Cache}) {
        o.i32(c->Associativity);
        o.i32(c->LineSize);
        o.i32(c->SizeKB);
        if (minor >= 7) o.i32(c->UopCache);
    }
    for (int32_t v : {y.MemoryMB, y.HasMMX, y.HasMMXExt, y.Model, y.OSBuild, y.OSMajor, y.OSMinor, y.HasSSE2,
                      y.HasSSE, y.Stepping, y.HasTSC, y.CPUType})
        o.i32(v);
    o.text(y.CPUName);
    o.text(y.OSName);
    o.text(y.Vendor);
    o.text(r.Comment);
    o.text(r.Date);
    // Up to V1.05 one more text stands here; no field of the record supplies it, so the caller may
    // choose it.
    if (minor <= 5) o.text(dropped);
    // The frame count written earlier is not capped, but at most 10000 times follow.
    for (int i = 0; i < r.FramesRendered && i < 10000; ++i) o.f32(r.Timeline[i]);
    return o.b;
}

inline std::string VersionText(int minor) {
    char v[32];
    std::snprintf(v, sizeof v, "Database-File V1.%02d", minor);
    return v;
}

// The count is written as given, not taken from entries, so a test can announce more or fewer
// entries than follow.
inline std::string FileBytes(const std::string& version, int32_t count, const std::vector<std::string>& entries) {
    Bytes o;
    o.text(version);
    o.i32(count);
    for (const std::string& e : entries) o.b += e;
    return o.b;
}

// A record with every field set, each to a value of its own; n tells records apart.
inline std::unique_ptr<CBenchData> SampleRecord(int n, int frames = 5) {
    auto r = std::make_unique<CBenchData>();
    float v = 1.25f + float(n);
    for (float CBenchData::* f : ScalarFields) {
        (*r).*f = v;
        v += 1.0f;
    }
    // Row 2, column 3 gives 203.5, so swapped indices show up as a different value.
    for (int row = 0; row < MainStageCount; ++row)
        for (int c = 0; c < SubStageColumns; ++c) r->SubStageTimes[row][c] = float(row * 100 + c) + 0.5f;
    r->FramesRendered = frames;
    // Times stay between 20 and 32 and repeat after 13 frames; n = 0 gives 20, 27, 21, 28, 22.
    for (int i = 0; i < frames; ++i) r->Timeline[i] = 20.0f + float((i * 7 + n) % 13);
    r->Score = 1000 + n;
    r->Settings.AntiAlias = 1;
    r->Settings.Screen_Bitdepth = 32;
    r->Settings.DepthOfField = 1;
    r->Settings.Reflections = 1;
    r->Settings.Shadows = 0;
    r->Settings.VolumeLights = 1;
    r->Settings.Screen_X_Size = 640;
    r->Settings.Screen_Y_Size = 480;
    r->Settings.Radiosity = 1;
    r->Settings.ActSceneName = "demo";
    CSystemData& y = r->System;
    y.Has3DNow = 1;
    y.Has3DNowExt = 1;
    y.BrandIndex = 3;
    y.CPUMHz = 1400 + n;
    y.Family = 15;
    y.Reserved5 = -7;
    y.MaxExtLeaf = 4;
    y.MaxStdLeaf = 2;
    y.L1DataCache = CCacheInfo(4, 64, 8, 0);
    y.L1CodeCache = CCacheInfo(8, -1, 12, 1);
    y.L2Cache = CCacheInfo(8, 64, 512, 0);
    y.MemoryMB = 512;
    y.HasMMX = 1;
    y.HasMMXExt = 1;
    y.Model = 9;
    y.OSBuild = 2600;
    y.OSMajor = 5;
    y.OSMinor = 1;
    y.HasSSE2 = 1;
    y.HasSSE = 1;
    y.Stepping = 4;
    y.HasTSC = 1;
    y.CPUType = 0;
    y.CPUName = "Test CPU " + std::to_string(n);
    y.OSName = "Microsoft(r) Windows(r) XP";
    y.Vendor = "TestVendorXY";
    r->Comment = "run " + std::to_string(n);
    r->Date = "2004-07-03";
    return r;
}

}  // namespace db_fixture
