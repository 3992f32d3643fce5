/*
 * Fills the inherited machine description by questioning a probe. The vendor text chooses the
 * Intel or the AMD readers, which decode signature, feature bits and caches; the naming rules then
 * turn those numbers into a processor name. Clock, memory and operating system follow whatever
 * became of the identification. The order matters: the highest leaf numbers gate the later reads,
 * the signature is needed by the AMD cache reader, the cache size by the Intel naming, and the
 * time-stamp flag by the clock measurement.
 */
#include "SystemAnalyse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Info.h"
#include "StringTable.h"

// One first measurement and up to ten repeats. The array is static, so all analysers share it.
int32_t CSystemAnalyse::ClockSamples[11] = {};

namespace {

// One row for a descriptor byte of leaf 2. A -1 in ways or line means the row has no such value.
struct CacheDescriptor {
    uint8_t code;
    int32_t sizeKB, ways, line, uops;
};

const CacheDescriptor kIntelL1Code[] = {
    {0x06, 8, 4, 32, 0}, {0x08, 16, 4, 32, 0}, {0x70, 12, 8, -1, 1}, {0x71, 16, 8, -1, 1}, {0x72, 32, 8, -1, 1},
};
const CacheDescriptor kIntelL1Data[] = {
    {0x0A, 8, 2, 32, 0}, {0x0C, 16, 4, 32, 0}, {0x66, 8, 4, 64, 0}, {0x67, 16, 4, 64, 0}, {0x68, 32, 4, 64, 0},
};
const CacheDescriptor kIntelL2[] = {
    {0x40, 0, -1, -1, 0},     {0x41, 128, 4, 32, 0},  {0x42, 256, 4, 32, 0}, {0x43, 512, 4, 32, 0},
    {0x44, 1024, 4, 32, 0},   {0x45, 2048, 4, 32, 0}, {0x79, 128, 8, 64, 0}, {0x7A, 256, 8, 64, 0},
    {0x7B, 512, 8, 64, 0},    {0x7C, 1024, 8, 64, 0}, {0x82, 256, 8, 32, 0}, {0x84, 1024, 8, 32, 0},
    {0x85, 2048, 8, 32, 0},
};

// N is deduced from the array, so a table can grow without a change here. A code that is not
// listed gives null, which the caller skips.
template <size_t N>
const CacheDescriptor* FindDescriptor(const CacheDescriptor (&table)[N], uint8_t code) {
    for (const CacheDescriptor& d : table)
        if (d.code == code) return &d;
    return nullptr;
}

void SetCache(CCacheInfo& cache, const CacheDescriptor& d) {
    cache.SizeKB = d.sizeKB;
    cache.Associativity = d.ways;
    cache.LineSize = d.line;
    cache.UopCache = d.uops;
}

// The associativity code of the second-level cache leaf.
int32_t AMDWays(uint32_t code) {
    // 256 stands for fully associative, as in AMDL1Ways, and -1 for a code without a known number
    // of ways.
    switch (code) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 4;
        case 6: return 8;
        case 8: return 16;
        case 15: return 256;
        default: return -1;
    }
}

// The first-level cache leaf gives the number of ways itself, 0xFF for fully associative.
int32_t AMDL1Ways(uint32_t field) {
    if (field == 0xFF) return 256;
    if (field == 0) return -1;
    return int32_t(field);
}

int32_t Bit(uint32_t reg, int bit) { return int32_t((reg >> bit) & 1u); }

// Family and model of the signature in leaf 1's EAX as the processors define them: from base
// family 15 on the family is the base plus the extended family, and the extended model is
// the model's high half where the vendor uses it (Intel from base family 6, AMD from 15).
// The processors of the naming tables have no extended bits set, so they read as before.
void ReadSignature(uint32_t eax, bool extendedModelFrom6, int32_t* family, int32_t* model) {
    // With 0x000106A5 the base family is 6 and the low model 10. If the extended model counts from
    // family 6, its 1 becomes the high half and the model is 16 + 10 = 26; otherwise it stays 10.
    const uint32_t base = (eax >> 8) & 0xF;
    *family = int32_t(base == 15 ? base + ((eax >> 20) & 0xFF) : base);
    const bool extended = base == 15 || (extendedModelFrom6 && base == 6);
    *model = int32_t(((eax >> 4) & 0xF) | (extended ? ((eax >> 16) & 0xF) << 4 : 0u));
}

}  // namespace

CSystemData CSystemAnalyse::Analyse() {
    // Clears what an earlier run on the same object left, since the readers skip fields whose leaf
    // the processor does not offer.
    Reset();
    try {
        IdentifyCPU();
        if (Vendor == "GenuineIntel") {
            ReadIntelVersionInfo();
            ReadIntelFeatures();
            ReadIntelCaches();
            if (!NameIntelCPU(*this)) CPUName = GetString(IDS_INTEL_PROCESSOR);
        } else if (Vendor == "AuthenticAMD") {
            ReadAMDVersionInfo();
            ReadAMDFeatures();
            ReadAMDCaches();
            if (!NameAMDCPU(*this)) CPUName = GetString(IDS_AMD_PROCESSOR);
        } else {
            // No feature bits are read on this path, so HasTSC stays 0 and the clock will come out
            // as -1.
            CPUName = Vendor;
        }
    } catch (...) {
        // Lands here when there is no identification instruction. Fields filled before the throw
        // keep their values, and the steps below still run.
        CPUName = GetString(IDS_UNKNOWN_CPU);
    }
    MeasureClock();
    ReadMemory();
    ReadOSVersion();
    // Copies the data part alone; the probe pointer does not go with it.
    return CSystemData(*this);
}

void CSystemAnalyse::IdentifyCPU() {
    if (!Probe->HasCpuid()) throw std::runtime_error("no processor identification");
    CpuidResult r = Probe->Cpuid(0);
    MaxStdLeaf = int32_t(r.eax);
    char vendor[13] = {};
    // The text lies in EBX, EDX, ECX, in that order: "Genu", "ineI", "ntel". The thirteenth byte
    // stays zero and ends it.
    std::memcpy(vendor + 0, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    Vendor = vendor;  // ends at a zero byte, as a C text does
    r = Probe->Cpuid(0x80000000u);
    // A processor with extended leaves answers with the top bit set: 0x80000008 is kept as 8. A
    // smaller answer means there are none, and -1 fails the later tests for leaves 1, 5 and 6.
    MaxExtLeaf = r.eax >= 0x80000000u ? int32_t(r.eax & 0x7FFFFFFFu) : -1;
}

void CSystemAnalyse::ReadIntelVersionInfo() {
    if (MaxStdLeaf < 1) return;
    CpuidResult r = Probe->Cpuid(1);
    BrandIndex = int32_t(r.ebx & 0xFF);
    // Index 0 means that the processor gives no brand, which the description writes as -1.
    if (BrandIndex == 0) BrandIndex = -1;
    Stepping = int32_t(r.eax & 0xF);
    ReadSignature(r.eax, true, &Family, &Model);
    CPUType = int32_t((r.eax >> 12) & 0x3);
}

void CSystemAnalyse::ReadAMDVersionInfo() {
    if (MaxStdLeaf < 1) return;
    CpuidResult r = Probe->Cpuid(1);
    Stepping = int32_t(r.eax & 0xF);
    ReadSignature(r.eax, false, &Family, &Model);
}

void CSystemAnalyse::ReadIntelFeatures() {
    if (MaxStdLeaf < 1) return;
    CpuidResult r = Probe->Cpuid(1);
    HasTSC = Bit(r.edx, 4);
    HasMMX = Bit(r.edx, 23);
    HasSSE = Bit(r.edx, 25);
    HasSSE2 = Bit(r.edx, 26);
}

void CSystemAnalyse::ReadAMDFeatures() {
    if (MaxStdLeaf >= 1) {
        CpuidResult r = Probe->Cpuid(1);
        HasTSC = Bit(r.edx, 4);
        HasMMX = Bit(r.edx, 23);
        HasSSE = Bit(r.edx, 25);
        HasSSE2 = Bit(r.edx, 26);   // the same bit as on Intel's
    }
    if (MaxExtLeaf >= 1) {
        CpuidResult r = Probe->Cpuid(0x80000001u);
        HasMMXExt = Bit(r.edx, 22);
        Has3DNowExt = Bit(r.edx, 30);
        Has3DNow = Bit(r.edx, 31);
    }
}

void CSystemAnalyse::ReadIntelCaches() {
    if (MaxStdLeaf < 2) return;
    L1CodeCache.Reset();
    L1DataCache.Reset();
    L2Cache.Reset();
    bool l2Found = false;
    int times = 1;
    for (int pass = 0; pass < times; ++pass) {
        CpuidResult r = Probe->Cpuid(2);
        // The low byte of EAX tells how often the leaf must be asked for the full list. It is
        // taken from the first pass only; a 0 there ends the loop after that pass.
        if (pass == 0) times = int(r.eax & 0xFF);
        const uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
        for (int k = 0; k < 4; ++k) {
            // A set top bit marks a register that holds no descriptors.
            if (regs[k] & 0x80000000u) continue;
            // Byte 0 of EAX is the repeat count, not a descriptor, so that register starts at byte
            // 1.
            for (int b = (k == 0 ? 1 : 0); b < 4; ++b) {
                uint8_t code = uint8_t(regs[k] >> (8 * b));
                if (code == 0) continue;
                // The three tables have no code in common, so one byte sets at most one cache.
                // Bytes found in none of them are ignored.
                if (const CacheDescriptor* d = FindDescriptor(kIntelL1Code, code)) SetCache(L1CodeCache, *d);
                if (const CacheDescriptor* d = FindDescriptor(kIntelL1Data, code)) SetCache(L1DataCache, *d);
                if (const CacheDescriptor* d = FindDescriptor(kIntelL2, code)) {
                    // The order of the bytes does not matter: 0x40 and 0x7B end as 512 KB either
                    // way, because 0x7B overwrites the 0x40 row or blocks it.
                    if (code == 0x40 && l2Found) continue;  // "no second-level cache" yields to a real one
                    SetCache(L2Cache, *d);
                    if (code != 0x40) l2Found = true;
                }
            }
        }
    }
}

void CSystemAnalyse::ReadAMDCaches() {
    if (MaxExtLeaf >= 5) {
        CpuidResult r = Probe->Cpuid(0x80000005u);
        // An EDX of 0x40020140 reads as 64 KB, 2 ways and 64-byte lines.
        L1CodeCache.SizeKB = int32_t(r.edx >> 24);
        L1CodeCache.LineSize = int32_t(r.edx & 0xFF);
        L1CodeCache.Associativity = AMDL1Ways((r.edx >> 16) & 0xFF);
        L1CodeCache.UopCache = 0;
        L1DataCache.SizeKB = int32_t(r.ecx >> 24);
        L1DataCache.LineSize = int32_t(r.ecx & 0xFF);
        L1DataCache.Associativity = AMDL1Ways((r.ecx >> 16) & 0xFF);
        L1DataCache.UopCache = 0;
    }
    if (MaxExtLeaf >= 6) {
        CpuidResult r = Probe->Cpuid(0x80000006u);
        // This leaf packs its fields differently: an ECX of 0x02008140 is 512 KB with 64-byte
        // lines, and its associativity code 8 means 16 ways.
        L2Cache.SizeKB = int32_t(r.ecx >> 16);
        L2Cache.LineSize = int32_t(r.ecx & 0xFF);
        L2Cache.Associativity = AMDWays((r.ecx >> 12) & 0xF);
        L2Cache.UopCache = 0;
        // For this one signature the reported size is replaced by 64 KB. ReadAMDVersionInfo must
        // have run before, or the test cannot match.
        if (Family == 6 && Model == 3 && Stepping == 0) L2Cache.SizeKB = 64;
    }
}

bool CSystemAnalyse::NameIntelCPU(CSystemData& d) {
    // The table names the processors up to the first Pentium 4 generation. Entries stored
    // before the extended fields were read hold only the low bits of a later processor's
    // family and model, so a processor with more identification leaves is not named from it.
    if (d.MaxStdLeaf > 3) return false;
    // Values that were never read are -1 and match no case, so an incomplete description simply
    // gets no name.
    const int f = d.Family, m = d.Model, b = d.BrandIndex, l2 = d.L2Cache.SizeKB;
    int id = 0;
    if (f == 5) {
        if (m == 1 || m == 2 || m == 3) id = 51;
        else if (m == 4) id = 61;
    } else if (f == 6) {
        switch (m) {
            case 1: id = 53; break;
            case 3: id = 54; break;
            // The same model is told apart by its second-level cache: 0 KB, as descriptor 0x40
            // sets it, 512 KB and more than 512 KB lead to different names. Another size, or an
            // unknown one, leads to none.
            case 5: id = l2 == 0 ? 55 : l2 == 512 ? 54 : l2 > 512 ? 56 : 0; break;
            case 6: id = 55; break;
            case 7: id = l2 == 512 ? 57 : l2 > 512 ? 58 : 0; break;
            case 8: id = b == 1 ? 55 : b == 2 ? 57 : b == 3 ? 58 : 0; break;
            case 10: id = 58; break;
            case 11: id = b == 3 ? 55 : (b == 2 || b == 4) ? 57 : b == 6 ? 221 : 0; break;
            default: break;
        }
    } else if (f == 15) {
        switch (m) {
            case 0: id = b == 8 ? 52 : b == 14 ? 59 : 0; break;
            case 1: id = b == 8 ? 52 : b == 10 ? 55 : b == 14 ? 59 : 0; break;
            case 2: id = b == 9 ? 52 : b == 11 ? 59 : (b == 14 || b == 15) ? 220 : 0; break;
            default: break;
        }
    }
    // 0 is the mark for "no rule matched"; CPUName is not touched, and Analyse then puts in the
    // general Intel name.
    if (id == 0) return false;
    d.CPUName = GetString(id);
    return true;
}

bool CSystemAnalyse::NameAMDCPU(CSystemData& d) {
    // Family and model suffice here, so unlike the Intel rules these need no cache data.
    const int f = d.Family, m = d.Model;
    int id = 0;
    if (f == 5) {
        if (m == 0 || m == 1 || m == 2 || m == 4) id = 70;
        else if (m == 6 || m == 7) id = 71;
        else if (m == 8) id = 72;
        else if (m == 9) id = 73;
    } else if (f == 6) {
        if (m == 1 || m == 2 || m == 4) id = 67;
        else if (m == 3 || m == 7) id = 68;
        else if (m == 6 || m == 8 || m == 10) id = 74;
    }
    if (id == 0) return false;
    d.CPUName = GetString(id);
    return true;
}

bool CSystemAnalyse::MeasureCPUFrequency() {
    // Without a time-stamp counter the performance counter is not even asked, and both cases end
    // as "not measured".
    const int64_t frequency = HasTSC == 1 ? Probe->PerformanceFrequency() : 0;
    if (frequency <= 0) {
        CPUMHz = -1;
        return false;
    }
    // A tenth of a second in performance counter steps.
    const int64_t target = Probe->PerformanceCounter() + frequency / 10;
    const uint64_t first = Probe->ReadTimeStamp();
    while (Probe->PerformanceCounter() <= target) {
    }
    const uint64_t second = Probe->ReadTimeStamp();
    // A counter that stood still or went back measures nothing.
    const uint64_t mhz = second > first ? (second - first) / 100000u : 0;
    // The upper bound keeps the value within CPUMHz's 32 bits. Success therefore always means at
    // least 1, which MeasureClock relies on when it divides by the previous value.
    if (mhz == 0 || mhz > 0x7FFFFFFFu) {
        CPUMHz = -1;
        return false;
    }
    CPUMHz = int32_t(mhz);
    return true;
}

// Repeats the measurement until three in a row agree. Every exception ends in here, so a failed
// clock does not keep Analyse from reading memory and system.
void CSystemAnalyse::MeasureClock() {
    try {
        if (!MeasureCPUFrequency()) {
            CPUMHz = -1;
            return;
        }
        ClockSamples[0] = CPUMHz;
        int run = 1, i = 0;
        do {
            const int32_t previous = CPUMHz;
            if (!MeasureCPUFrequency()) {
                CPUMHz = -1;
                return;
            }
            ClockSamples[i + 1] = CPUMHz;
            // A jump of more than a fifth, such as 2000 to 2500, gives up the whole measurement;
            // the handler below reports it and sets -1.
            if (std::fabs(1.0 - double(CPUMHz) / double(previous)) > 0.2) throw CInfo(3, GetString(IDS_CLOCK_INSTABLE));
            // Each value is compared with the one just before it: 2100, 2101, 2099 differ by 1 and
            // 2, make a run of three and leave 2099 in CPUMHz.
            if (std::abs(int64_t(CPUMHz) - int64_t(previous)) <= 2) ++run;
            else run = 1;
            ++i;
            if (run == 3) return;  // the last measurement stands
        } while (i != 10);
        // No steady run: the value seen most often wins, the earlier one on a tie.
        bool marked[11] = {};
        int32_t best = ClockSamples[0];
        int bestCount = 0;
        for (int k = 0; k <= 7; ++k) {
            // This value was already counted from its first appearance.
            if (marked[k]) continue;
            int count = 0;
            for (int m = k; m <= 10; ++m) {
                if (ClockSamples[m] == ClockSamples[k]) {
                    marked[m] = true;
                    ++count;
                }
            }
            if (count > bestCount) {
                bestCount = count;
                best = ClockSamples[k];
            }
        }
        CPUMHz = best;
    } catch (const CInfo& info) {
        CPUMHz = -1;
        info.Report();
    } catch (...) {
        CPUMHz = -1;
    }
}

void CSystemAnalyse::ReadMemory() {
    const uint64_t mb = Probe->TotalPhysicalMemory() / 1048576u;
    // Rounds up to a multiple of 8, so 510 MB becomes 512 and 512 stays.
    uint64_t rounded = mb % 8 ? mb + (8 - mb % 8) : mb;
    // The greatest multiple of 8 that fits the signed field.
    if (rounded > 0x7FFFFFF8u) rounded = 0x7FFFFFF8u;
    MemoryMB = int32_t(rounded);
}

void CSystemAnalyse::ReadOSVersion() {
    OSVersionInfo v;
    if (!Probe->GetVersion(&v)) {
        // The version numbers keep the -1 from Reset.
        OSName = GetString(IDS_UNKNOWN_OS);
        return;
    }
    OSMajor = v.Major;
    OSMinor = v.Minor;
    switch (v.PlatformId) {
        case PlatformWinNT:
            OSBuild = v.Build;
            if (v.Major <= 4) OSName = GetString(IDS_WINNT);
            else if (v.Major == 5 && v.Minor == 0) OSName = GetString(IDS_WIN2000);
            else if (v.Major == 5 && v.Minor > 0) OSName = GetString(IDS_WINXP);
            else OSName = GetString(IDS_UNKNOWN_OS);
            break;
        case PlatformWin9x:
            // On this family the upper half of the build number repeats the version, so just the
            // low 16 bits are kept.
            OSBuild = v.Build & 0xFFFF;
            if (v.Major == 4 && v.Minor == 0) OSName = GetString(IDS_WIN95);
            else if (v.Major == 4 && v.Minor >= 1 && v.Minor <= 89) OSName = GetString(IDS_WIN98);
            else if (v.Major == 4 && v.Minor >= 90) OSName = GetString(IDS_WINME);
            else OSName = GetString(IDS_UNKNOWN_OS);
            break;
        case PlatformUname:
            OSBuild = v.Build;
            OSName = v.Name.empty() ? GetString(IDS_UNKNOWN_OS) : v.Name;
            break;
        default:
            OSName = GetString(IDS_UNKNOWN_OS);
            break;
    }
}
