/*
 * Gives a machine description its "nothing known yet" state and compares two descriptions field by
 * field. The constructor runs the same reset that an analysis starts with, so no number is left
 * uninitialised.
 */
#include "SystemData.h"

#include "StringTable.h"

// Numbers start at -1 for unknown, but feature flags at 0, so a flag that was never read looks
// like an absent feature.
void CSystemData::Reset() {
    Has3DNow = 0;
    Has3DNowExt = 0;
    BrandIndex = -1;
    CPUMHz = -1;
    Family = -1;
    Reserved5 = -1;
    MaxExtLeaf = -1;
    MaxStdLeaf = -1;
    MemoryMB = -1;
    HasMMX = 0;
    HasMMXExt = 0;
    Model = -1;
    OSBuild = -1;
    OSMajor = -1;
    OSMinor = -1;
    HasSSE2 = 0;
    HasSSE = 0;
    Stepping = -1;
    HasTSC = 0;
    CPUType = -1;
    CPUName = GetString(IDS_NA);
    OSName = GetString(IDS_NA);
    Vendor = GetString(IDS_NA);
    L1DataCache.Reset();
    L1CodeCache.Reset();
    L2Cache.Reset();
}

// Equality is exact, measured clock included: 2100 and 2101 MHz make two different descriptions. A
// new field has to be added here and in Reset.
bool CSystemData::operator==(const CSystemData& o) const {
    return L1DataCache == o.L1DataCache && L1CodeCache == o.L1CodeCache && L2Cache == o.L2Cache &&
           Has3DNow == o.Has3DNow && Has3DNowExt == o.Has3DNowExt && BrandIndex == o.BrandIndex &&
           CPUMHz == o.CPUMHz && Family == o.Family && Reserved5 == o.Reserved5 && MaxExtLeaf == o.MaxExtLeaf &&
           MaxStdLeaf == o.MaxStdLeaf && MemoryMB == o.MemoryMB && HasMMX == o.HasMMX &&
           HasMMXExt == o.HasMMXExt && Model == o.Model && OSBuild == o.OSBuild && OSMajor == o.OSMajor &&
           OSMinor == o.OSMinor && HasSSE2 == o.HasSSE2 && HasSSE == o.HasSSE && Stepping == o.Stepping &&
           HasTSC == o.HasTSC && CPUType == o.CPUType && CPUName == o.CPUName && OSName == o.OSName &&
           Vendor == o.Vendor;
}
