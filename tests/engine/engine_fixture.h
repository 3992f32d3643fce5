// A temporary run folder for whole-engine runs inside the test process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/WinMain.h"
#include "host/headless/headless.h"

namespace fs = std::filesystem;

// One "config.cfg" record as the launcher writes it: 30 characters, CR, LF.
inline std::string Record(const std::string& text) {
    // Text under 29 characters is padded to 29 and closed with a semicolon: "loop=0" gets 23
    // spaces and then the ";". Text of 29 characters or more gets no semicolon and is cut after
    // 30.
    std::string r = text.size() < 29 ? text + std::string(29 - text.size(), ' ') + ";" : text.substr(0, 30);
    // Only a text of exactly 29 characters is still short here; one space fills it up.
    if (r.size() < 30) r += std::string(30 - r.size(), ' ');
    return r + "\r\n";
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << data;
}

// Counts line feeds, so a last line without one is not counted.
inline int LogLines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The value of the first "key=" line after the first line.
inline std::string LogValue(const std::string& log, const std::string& key) {
    // The leading line break ties the key to the start of a line, so a longer key with the same
    // ending does not match.
    size_t p = log.find("\r\n" + key + "=");
    if (p == std::string::npos) return "";
    // The 3 steps over CR, LF and "=".
    p += key.size() + 3;
    // On a last line without CR LF the find gives npos, and substr then stops at the end of the
    // log.
    return log.substr(p, log.find("\r\n", p) - p);
}

class RunFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/lf_engine_XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
        fs::create_directories(dir_ / "data");
        // Values from the calling shell must not steer a run; a test passes its own through Run.
        for (const char* v : {"LUMENFALL_KEYS", "LUMENFALL_BOX_ANSWERS", "LUMENFALL_FAIL", "LUMENFALL_CLOCK",
                              "LUMENFALL_SYSTIME", "LUMENFALL_DUMP_FRAMES"})
            ::unsetenv(v);
        ::setenv("LUMENFALL_HOST", "headless", 1);
        // A coarse stepping clock keeps the five-second warm-up short and the run exact.
        ::setenv("LUMENFALL_CLOCK", "step:100000", 1);
        ::setenv("LUMENFALL_SYSTIME", "2026-01-02 03:04:05", 1);
    }
    void TearDown() override {
        // The working folder is left before it is deleted.
        fs::current_path(old_);
        std::error_code ec;
        // With an error code, a failed removal does not throw out of the teardown.
        fs::remove_all(dir_, ec);
    }
    // A small benchmark config; the given records come after its defaults, so they win.
    void WriteConfig(const std::vector<std::string>& records, bool withEnd = true) {
        std::string cfg;
        for (const char* r : {"scrmode=0", "window=0", "loop=0", "framestep=1", "lengthframe=00010", "screenhalf=0"})
            cfg += Record(r);
        for (const std::string& r : records) cfg += Record(r);
        if (withEnd) cfg += Record("end");
        WriteAll(dir_ / "config.cfg", cfg);
    }
    int Run(const std::vector<std::pair<std::string, std::string>>& env = {}) {
        // Set after SetUp's variables, so a test can replace the clock for this run.
        for (const auto& e : env) ::setenv(e.first.c_str(), e.second.c_str(), 1);
        int rc = WinMain(nullptr, nullptr, "", 1);
        for (const auto& e : env) ::unsetenv(e.first.c_str());
        return rc;
    }
    std::string Log() { return ReadAll(dir_ / "data" / "log.blf"); }
    bool HasLog() { return fs::exists(dir_ / "data" / "log.blf"); }
    static int Lines(const std::string& s) { return LogLines(s); }
    static std::string Value(const std::string& log, const std::string& key) { return LogValue(log, key); }
    fs::path dir_, old_;
};
