// What the engine's headless benches share: the thread's CPU clock, the median, and a host
// set up headless with none of the test switches a caller's shell may have left set.
#pragma once
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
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

// A copy of the run folder in a temporary folder, the working folder while it lives, so a
// bench never writes into the real one; removed again at the end.
class RunCopy {
public:
    RunCopy(const std::filesystem::path& run, const char* name) {
        std::string tmpl = std::string("/tmp/lf_bench_") + name + "_XXXXXX";
        if (!mkdtemp(tmpl.data())) return;
        dir_ = tmpl;
        std::filesystem::copy(run, dir_, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir_ / "data");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~RunCopy() {
        if (dir_.empty()) return;
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    RunCopy(const RunCopy&) = delete;
    RunCopy& operator=(const RunCopy&) = delete;
    bool Ok() const { return !dir_.empty(); }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_, old_;
};

}  // namespace bench
