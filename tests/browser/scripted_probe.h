// A machine for the system analysis that answers from a script: identification leaves,
// clock readings that give chosen frequencies, memory and the version call.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "model/SystemProbe.h"

class ScriptedProbe : public CSystemProbe {
public:
    bool cpuid = true;
    std::map<uint32_t, CpuidResult> leaves;
    // Answers of successive calls of one leaf, taken before the fixed answer in leaves.
    std::map<uint32_t, std::deque<CpuidResult>> sequences;
    // Each clock measurement takes the next frequency (MHz); an empty queue repeats the last.
    std::deque<int> mhz;
    int64_t frequency = 1000000;
    uint64_t memory = 512ull << 20;
    bool versionOk = true;
    OSVersionInfo version{PlatformWinNT, 5, 1, 2600, ""};
    int measurements = 0;

    void SetVendor(const char* v) {
        CpuidResult& r = leaves[0];
        std::memcpy(&r.ebx, v, 4);
        std::memcpy(&r.edx, v + 4, 4);
        std::memcpy(&r.ecx, v + 8, 4);
    }
    // Leaf 0 with vendor and highest leaf, leaf 0x80000000 with the highest extended leaf
    // (0: none), leaf 1 with signature, brand and features.
    void SetProcessor(const char* vendor, uint32_t maxStd, uint32_t maxExt, int family, int model, int stepping,
                      uint32_t brand, uint32_t edx, int type = 0) {
        SetVendor(vendor);
        leaves[0].eax = maxStd;
        leaves[0x80000000u].eax = maxExt ? (0x80000000u | maxExt) : 0;
        CpuidResult& one = leaves[1];
        one.eax = uint32_t(stepping) | (uint32_t(model) << 4) | (uint32_t(family) << 8) | (uint32_t(type) << 12);
        one.ebx = brand;
        one.edx = edx;
    }

    bool HasCpuid() override { return cpuid; }
    CpuidResult Cpuid(uint32_t leaf) override {
        auto seq = sequences.find(leaf);
        if (seq != sequences.end() && !seq->second.empty()) {
            CpuidResult r = seq->second.front();
            seq->second.pop_front();
            return r;
        }
        auto it = leaves.find(leaf);
        return it == leaves.end() ? CpuidResult{} : it->second;
    }
    // The first counter read of a measurement starts it; every later read is a tenth of a
    // second and one tick on, so one wait read ends it.
    uint64_t ReadTimeStamp() override {
        if (!stampOpen) {
            stampOpen = true;
            return stamp;
        }
        stampOpen = false;
        int m = mhz.empty() ? last : mhz.front();
        if (!mhz.empty()) mhz.pop_front();
        last = m;
        ++measurements;
        stamp += uint64_t(m) * 100000u + 99999u;  // the part below a whole MHz is dropped
        return stamp;
    }
    int64_t PerformanceFrequency() override { return frequency; }
    int64_t PerformanceCounter() override {
        counter += frequency / 10 + 1;
        return counter;
    }
    uint64_t TotalPhysicalMemory() override { return memory; }
    bool GetVersion(OSVersionInfo* out) override {
        if (versionOk) *out = version;
        return versionOk;
    }

private:
    bool stampOpen = false;
    uint64_t stamp = 1000;
    int last = 0;
    int64_t counter = 0;
};

// A machine of which nothing is known: no identification instruction, so no clock either.
class BlankProbe : public ScriptedProbe {
public:
    BlankProbe() { cpuid = false; }
};
