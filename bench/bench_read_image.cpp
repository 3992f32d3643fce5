// Decoding speed of the picture reader: a 2048 x 2048 16-bit picture (the largest
// texture) in each packing, written once with the engine's writer and read back many
// times; prints the median and the fastest read in milliseconds.
//   bench_read_image [runs]       (Release build; runs default 15)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/MemoryManager.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int side = 2048;
    const uint32_t size = uint32_t(side) * side * 2;
    char tmpl[] = "/tmp/lf_bench_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    MemoryManager memory;
    memory.SetMessageMode(0);
    std::vector<uint16_t> picture(2 + size / 2), back(2 + size / 2 + 1);
    Picture* p = reinterpret_cast<Picture*>(picture.data());
    p->width = p->height = int16_t(side);
    // A texture-like mix: smooth areas with runs, and noisy stretches.
    uint32_t seed = 1;
    uint16_t* t = PictureTexels(p);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            bool noisy = ((x >> 6) + (y >> 6)) & 1;
            t[y * side + x] = noisy ? uint16_t(seed >> 16) : uint16_t(((y >> 3) << 11) | ((x >> 5) << 5));
        }
    static const char* names[3] = {"raw", "byte runs", "word runs"};
    for (int compression = 0; compression < 3; ++compression) {
        ErrorCode = 0;
        if (!memory.WriteImage("bench", p, nullptr, compression, 16)) return 1;
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            FILE* f = memory.Open("bench.TBF", "rb");
            auto t0 = std::chrono::steady_clock::now();
            int depth = memory.ReadImage(f, reinterpret_cast<Picture*>(back.data()), nullptr, size);
            auto t1 = std::chrono::steady_clock::now();
            memory.Close(f);
            if (depth != 16) return 1;
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("ReadImage 2048x2048x16 %-9s  file %8ju bytes  median %7.2f ms  best %7.2f ms  (%d runs)\n",
                    names[compression], std::uintmax_t(std::filesystem::file_size("bench.TBF")), ms[ms.size() / 2],
                    ms[0], runs);
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(tmpl);
    return 0;
}
