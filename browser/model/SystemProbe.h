// What the system analysis asks of the machine: the processor identification instruction,
// the time-stamp counter, the performance counter, the physical memory and the operating
// system's version. The machine's own probe answers from the hardware; tests script one.
#pragma once
#include <cstdint>
#include <string>

struct CpuidResult {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Platforms of the version call: the two Windows families keep their numbers; a system
// described by uname is the third kind.
enum : int { PlatformWin9x = 1, PlatformWinNT = 2, PlatformUname = 0x100 };

struct OSVersionInfo {
    int PlatformId = 0;
    int Major = 0, Minor = 0, Build = 0;
    std::string Name;  // PlatformUname only: system name and release
};

class CSystemProbe {
public:
    virtual ~CSystemProbe() = default;
    // False when the processor has no identification instruction.
    virtual bool HasCpuid() = 0;
    virtual CpuidResult Cpuid(uint32_t leaf) = 0;
    virtual uint64_t ReadTimeStamp() = 0;
    virtual int64_t PerformanceFrequency() = 0;  // 0: no performance counter
    virtual int64_t PerformanceCounter() = 0;
    virtual uint64_t TotalPhysicalMemory() = 0;  // bytes
    virtual bool GetVersion(OSVersionInfo* out) = 0;
};

// This machine: the instructions themselves, the host's clock and memory, uname.
CSystemProbe& MachineProbe();
