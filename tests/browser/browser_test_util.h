// Shared set-up of the browser model's tests: the headless host, a fresh work folder per
// test, and the boxes shown.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/host.h"

namespace browser_test {

// Prepares the headless host and a folder on disk for each test. StartHost initialises the host
// once per process and resets it on every call; a failed Init leaves the flag unset, so the next
// call tries again. WorkFolderTest runs it in SetUp before making the folder, and TearDown deletes
// the folder.
inline void StartHost() {
    static bool started = false;
    if (!started) {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ASSERT_TRUE(host::Init());
        started = true;
    }
    host::headless::Reset();
}

// A work folder of its own, removed afterwards.
class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHost();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name together keep tests running at the same time in separate
        // processes out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("lf_browser_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "Data");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Work() const { return dir_.string(); }
    std::filesystem::path Path(const std::string& rel) const { return dir_ / rel; }

    void WriteBytes(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(Path(rel).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are written out on
        // return.
        std::ofstream(Path(rel), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& rel) const {
        std::ifstream in(Path(rel), std::ios::binary);
        // A missing file reads as an empty string.
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    std::filesystem::path dir_;
};

inline const std::vector<host::headless::BoxRecord>& Boxes() { return host::headless::Boxes(); }

inline std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : Boxes()) out.push_back(b.text);
    return out;
}

}  // namespace browser_test
