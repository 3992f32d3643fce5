// What the engine's headless benches share: the thread's CPU clock, the median, and a host
// set up headless with none of the test switches a caller's shell may have left set.
#pragma once
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/host.h"

namespace bench {

inline double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline bool InitHeadlessHost() {
    ::setenv("LUMENFALL_HOST", "headless", 1);
    for (const char* v : {"LUMENFALL_KEYS", "LUMENFALL_FAIL", "LUMENFALL_CLOCK", "LUMENFALL_DUMP_FRAMES"}) ::unsetenv(v);
    return host::Init();
}

}  // namespace bench
