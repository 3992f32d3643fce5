// One processor cache as the system analysis finds it.
#pragma once
#include <cstdint>

class CCacheInfo {
public:
    CCacheInfo() { Reset(); }
    CCacheInfo(int32_t associativity, int32_t lineSize, int32_t sizeKB, int32_t uopCache)
        : Associativity(associativity), LineSize(lineSize), SizeKB(sizeKB), UopCache(uopCache) {}
    void Reset() {
        Associativity = -1;
        LineSize = -1;
        SizeKB = -1;
        UopCache = 0;
    }
    bool operator==(const CCacheInfo& o) const {
        return Associativity == o.Associativity && LineSize == o.LineSize && SizeKB == o.SizeKB &&
               UopCache == o.UopCache;
    }
    bool operator!=(const CCacheInfo& o) const { return !(*this == o); }

    int32_t Associativity;  // ways; 256 fully associative; -1 not determined
    int32_t LineSize;       // bytes; -1 not determined
    int32_t SizeKB;         // kilobytes, or thousands of micro-operations for a trace cache
    int32_t UopCache;       // 1: a trace cache of micro-operations
};
