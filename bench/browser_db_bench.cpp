// Loading and saving a full result database (999 entries of 10000 frames each, about
// 40 MB) and the duplicate checks over it. Prints the median of several runs.
//   browser_db_bench [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "model/Database.h"
#include "model/SystemAnalyse.h"

namespace {

// Fills one database with distinct records, then repeatedly saves it, loads it into a new one and
// runs the equality searches there, timing every step by wall clock. The probe answers that the
// machine has nothing to report, so the analyser the database needs gets no real hardware data.
// Each pass must save before it loads, and the results are checked: a wrong entry count ends the
// program with 1, a wrong search result aborts it. The files live in a temporary folder that is
// removed after the figures are printed.
class NoMachine : public CSystemProbe {
public:
    bool HasCpuid() override { return false; }
    CpuidResult Cpuid(uint32_t) override { return {}; }
    uint64_t ReadTimeStamp() override { return 0; }
    int64_t PerformanceFrequency() override { return 0; }
    int64_t PerformanceCounter() override { return 0; }
    uint64_t TotalPhysicalMemory() override { return 0; }
    bool GetVersion(OSVersionInfo*) override { return false; }
};

// Distinct records that differ only late in the timeline, so that every equality test
// reads the whole record.
std::unique_ptr<CBenchData> Record(int n) {
    auto r = std::make_unique<CBenchData>();
    r->FramesRendered = MaxTimelineFrames;
    for (int i = 0; i < MaxTimelineFrames; ++i) r->Timeline[i] = 20.0f + float(i % 17);
    // Entry 5 ends in 20.005 and entry 998 in 20.998; steps of 0.001 are far coarser than float
    // precision near 20, so no two records coincide.
    r->Timeline[MaxTimelineFrames - 1] = 20.0f + float(n) / 1000.0f;
    r->AllFrameTime = 250000.0f;
    r->CalcFPS();
    r->Settings.Screen_X_Size = 640;
    r->Settings.Screen_Y_Size = 480;
    r->Settings.ActSceneName = "demo";
    r->System.CPUName = "Bench CPU";
    r->Comment = "entry " + std::to_string(n);
    return r;
}

// Takes a copy, so the caller's order is kept. The list must not be empty; an even count gives the
// upper middle value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ::setenv("LUMENFALL_HOST", "headless", 1);
    if (!host::Init()) return 1;
    // The process id keeps benches running at the same time out of each other's folders.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lf_db_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Data");
    const std::string work = dir.string();

    NoMachine probe;
    CSystemAnalyse analyse(&probe);
    auto db = std::make_unique<CDatabase>(&analyse);
    // This figure includes building each record with its timeline, not just adding it.
    const double fill = TimeMs([&] {
        for (int n = 0; n < MaxDatabaseEntries; ++n) db->AddDatabaseEntry(*Record(n));
    });

    std::vector<double> save, load, find, dups, fresh;
    for (int k = 0; k < runs; ++k) {
        save.push_back(TimeMs([&] { db->SaveDatabase(work); }));
        // A new database for each pass makes every load start from empty and leaves db unchanged
        // for the next save.
        auto loaded = std::make_unique<CDatabase>(&analyse);
        load.push_back(TimeMs([&] { loaded->LoadDatabase(work); }));
        if (loaded->GetEntryCount() != MaxDatabaseEntries) {
            std::fprintf(stderr, "loaded %d entries\n", loaded->GetEntryCount());
            return 1;
        }
        // What the machine takes to make 40 MB of new memory usable: the floor of a load,
        // which must hold that much.
        fresh.push_back(TimeMs([&] {
            // The vector writes zeros over the whole block, which makes the system supply the
            // memory. Reading a byte back gives the block a use, so the work is less likely to be
            // optimised away.
            std::vector<unsigned char> block(size_t(40) << 20);
            if (block[12345] != 0) std::abort();
        }));
        auto last = Record(MaxDatabaseEntries - 1);
        // The sought record equals only the last entry, so the search has to get past the 998
        // before it.
        find.push_back(TimeMs([&] {
            if (loaded->FindEqualEntry(*last, 0) != MaxDatabaseEntries - 1) std::abort();
        }));
        // All entries differ, so any removal would be a wrong match.
        dups.push_back(TimeMs([&] {
            if (loaded->RemoveDuplicates() != 0) std::abort();
        }));
    }
    // Must be read before the folder is removed; it is the file left by the last save.
    const auto bytes = std::filesystem::file_size(dir / "Data" / "Database.ldb");
    std::printf("database of %d entries, %.1f MB\n", MaxDatabaseEntries, double(bytes) / 1048576.0);
    std::printf("  fill (999 adds)         %8.1f ms\n", fill);
    std::printf("  save (median of %d)      %8.1f ms\n", runs, Median(save));
    std::printf("  load (median of %d)      %8.1f ms\n", runs, Median(load));
    std::printf("  (40 MB of new memory    %8.1f ms)\n", Median(fresh));
    std::printf("  find last equal entry   %8.1f ms\n", Median(find));
    std::printf("  remove duplicates       %8.1f ms\n", Median(dups));
    std::filesystem::remove_all(dir);
    host::Quit();
    return 0;
}
