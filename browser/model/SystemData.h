// The description of one machine: processor, caches, clock, memory, operating system.
#pragma once
#include <cstdint>
#include <string>

#include "CacheInfo.h"

class CSystemData {
public:
    CSystemData() { Reset(); }
    void Reset();
    bool operator==(const CSystemData& o) const;
    bool operator!=(const CSystemData& o) const { return !(*this == o); }

    // In the order the database file keeps them (system fields 0 to 19).
    int32_t Has3DNow;
    int32_t Has3DNowExt;
    int32_t BrandIndex;   // -1: none
    int32_t CPUMHz;       // -1: not measured
    int32_t Family;
    int32_t Reserved5;    // set by nothing; copied, compared and stored
    int32_t MaxExtLeaf;   // without its top bit; -1: none
    int32_t MaxStdLeaf;
    int32_t MemoryMB;     // rounded up to a multiple of 8
    int32_t HasMMX;
    int32_t HasMMXExt;
    int32_t Model;
    int32_t OSBuild;
    int32_t OSMajor;
    int32_t OSMinor;
    int32_t HasSSE2;
    int32_t HasSSE;
    int32_t Stepping;
    int32_t HasTSC;
    int32_t CPUType;
    std::string CPUName;
    std::string OSName;
    std::string Vendor;
    CCacheInfo L1DataCache;
    CCacheInfo L1CodeCache;  // or the trace cache
    CCacheInfo L2Cache;
};
