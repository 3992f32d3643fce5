// What every fuzz target shares: a run folder of its own as the working folder,
// the headless host, and the input written as the file the reader opens by its name.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/paths.h"

namespace fuzz {

namespace fs = std::filesystem;

// The run folder: the one scripts/fuzz made for this run (LF_FUZZ_DIR, which it removes
// afterwards), else a new one that is left behind. Files the reader looks for beside its
// input (meshes, side files) are copied in from demo/ by the target.
inline const fs::path& RunFolder() {
    static const fs::path dir = [] {
        fs::path d;
        if (const char* given = std::getenv("LF_FUZZ_DIR")) {
            d = given;
            fs::create_directories(d);
        } else {
            // In memory where the machine has it: every input is written and read back.
            std::string tmpl = fs::is_directory("/dev/shm") ? "/dev/shm/lf_fuzz_XXXXXX" : "/tmp/lf_fuzz_XXXXXX";
            d = mkdtemp(tmpl.data());
        }
        fs::current_path(d);
        return d;
    }();
    return dir;
}

// Headless host: message boxes take their first button, nothing is drawn.
inline void Start() {
    ::setenv("LUMENFALL_HOST", "headless", 1);
    RunFolder();
    host::Init();
}

inline void WriteBytes(const std::string& systemName, const uint8_t* data, size_t size) {
    const std::string path = host::ResolvePath(systemName.c_str());
    host::MakeParentDirs(systemName.c_str());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

inline void Remove(const std::string& systemName) { host::RemoveFile(systemName.c_str()); }

// Removes a folder of the run folder with all it holds (what a reader wrote beside its file).
inline void RemoveFolder(const std::string& systemName) {
    std::error_code ec;
    fs::remove_all(host::ResolvePath(systemName.c_str()), ec);
}

// Copies a folder of demo/ (the sources of the run folder) into the run folder.
inline void CopyDemo(const std::string& relative) {
    const fs::path from = fs::path(LF_SOURCE_DIR) / "demo" / relative;
    const fs::path to = RunFolder() / relative;
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Reads little-endian fields off the front of the input; what runs out reads as 0.
struct Input {
    const uint8_t* data;
    size_t size;
    uint32_t U8() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    uint32_t U16() { return U8() | (U8() << 8); }
};

}  // namespace fuzz
