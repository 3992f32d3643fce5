/*
 * Answers the system analysis from the real machine: compiler intrinsics for the processor, the
 * host layer for time and memory, and uname for the system. Builds for other processors report no
 * identification instruction, which CSystemAnalyse turns into an unknown processor.
 */
#include "SystemProbe.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "host/headless/headless.h"
#include "host/host.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define LF_HAVE_CPUID 1
#endif

namespace {

class MachineProbeImpl final : public CSystemProbe {
public:
    bool HasCpuid() override {
#ifdef LF_HAVE_CPUID
        return __get_cpuid_max(0, nullptr) != 0;
#else
        return false;
#endif
    }
    CpuidResult Cpuid(uint32_t leaf) override {
        CpuidResult r;
#ifdef LF_HAVE_CPUID
        // The subleaf is fixed at 0, so a leaf with several subleaves shows just its first.
        __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
        (void)leaf;
#endif
        return r;
    }
    uint64_t ReadTimeStamp() override {
        // Under a stepped test clock the time stamps follow it at a fixed 2100 MHz, so the
        // clock measurement, and with it the run's record, is the same in every run.
        int64_t step = 0;
        // ClockStep serves as a test here; the step it stores is not used.
        if (host::Kind() == host::BackendKind::Headless && host::headless::ClockStep(&step))
            return uint64_t(host::PerformanceCounter()) * 2100u;
#ifdef LF_HAVE_CPUID
        return __rdtsc();
#else
        return 0;
#endif
    }
    int64_t PerformanceFrequency() override { return host::PerformanceFrequency(); }
    int64_t PerformanceCounter() override { return host::PerformanceCounter(); }
    uint64_t TotalPhysicalMemory() override { return host::TotalPhysicalMemory(); }
    bool GetVersion(OSVersionInfo* out) override {
        utsname u{};
        if (uname(&u) != 0) return false;
        out->PlatformId = PlatformUname;
        out->Name = std::string(u.sysname) + " " + u.release;
        // The release's leading numbers: "6.1.0-18-amd64" gives 6, 1 and 0.
        const char* p = u.release;
        int* fields[3] = {&out->Major, &out->Minor, &out->Build};
        // Cleared first, so parts the release lacks read as 0: "5.x" gives 5, 0 and 0.
        for (int* f : fields) *f = 0;
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            long v = std::strtol(p, &end, 10);
            // No digits at this place, so strtol did not move and the rest stays 0.
            if (end == p) break;
            *fields[i] = v < 0 || v > 0x7FFFFFFF ? 0 : int(v);
            if (*end != '.') break;
            p = end + 1;
        }
        return true;
    }
};

}  // namespace

CSystemProbe& MachineProbe() {
    // Created on the first call and kept until the program ends, so the pointer CSystemAnalyse
    // takes by default stays valid.
    static MachineProbeImpl probe;
    return probe;
}
