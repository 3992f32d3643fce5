// The description of the machine the browser runs on: processor identification and naming,
// caches, the measured clock, the physical memory and the operating system.
#pragma once
#include <cstdint>

#include "SystemData.h"
#include "SystemProbe.h"

class CSystemAnalyse : public CSystemData {
public:
    // The probe is not owned; by default the machine itself.
    explicit CSystemAnalyse(CSystemProbe* probe = &MachineProbe()) : Probe(probe) {}

    // Runs the whole analysis on the object's own fields and returns a copy of them.
    CSystemData Analyse();

    // The naming rules, also used to bring stored processor names up to date. True with
    // CPUName set, or false with the name left as it was.
    static bool NameIntelCPU(CSystemData& data);
    static bool NameAMDCPU(CSystemData& data);

    // One clock measurement over a tenth of a second into CPUMHz.
    bool MeasureCPUFrequency();

    void IdentifyCPU();
    void ReadIntelVersionInfo();
    void ReadAMDVersionInfo();
    void ReadIntelFeatures();
    void ReadAMDFeatures();
    void ReadIntelCaches();
    void ReadAMDCaches();

    // The clock measurements of the last analysis, MHz.
    static int32_t ClockSamples[11];

private:
    void MeasureClock();
    void ReadMemory();
    void ReadOSVersion();

    CSystemProbe* Probe;
};
