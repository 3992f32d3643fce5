// The browser's targets: a system analysis over a machine of which nothing is known, so
// analysing costs nothing and every input is read the same way.
#pragma once
#include "browser/scripted_probe.h"
#include "model/SystemAnalyse.h"

namespace fuzz {

inline CSystemAnalyse* BlankAnalysis() {
    static BlankProbe probe;
    static CSystemAnalyse analyse(&probe);
    return &analyse;
}

}  // namespace fuzz
