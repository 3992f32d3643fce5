// A fresh working folder per test, the headless host, and the launcher's state reset.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Launcher.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/WinInfoMsg.h"

namespace fs = std::filesystem;

// Base for launcher tests. The launcher names its files relative to the working folder, so SetUp
// moves into a new temporary one and TearDown moves back and deletes it.
class LauncherFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ::unsetenv("LUMENFALL_FAIL");
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        ResetLauncherState();
        InfoBoxWindow = 0;
        old_ = fs::current_path();
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/lf_launcher_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
    }
    void TearDown() override {
        ResetLauncherState();
        InfoBoxWindow = 0;
        host::headless::SetFailures("");
        // The process leaves the folder before it is deleted. The removal takes an error code, so
        // a failure there does not throw out of TearDown.
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        host::Quit();
    }

    // Creates missing parent folders and replaces an existing file. Binary mode keeps the bytes as
    // given, "\r\n" included.
    static void Write(const std::string& name, const std::string& bytes) {
        fs::path p(name);
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A file that is missing reads as an empty string, so a test that must tell the two apart has
    // to check for existence itself.
    static std::string Read(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The project's own scene lists and texts, as they are shipped.
    static void CopyDemoScenes() {
        const fs::path src = fs::path(LF_SOURCE_DIR) / "demo" / "scn";
        fs::create_directories("scn");
        fs::copy(src, "scn", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The pictures and the music the data builder made for the run folder.
    static void CopyRunMedia() {
        for (const char* d : {"IMAGES", "WAVES"}) {
            fs::create_directories(d);
            fs::copy(fs::path(LF_RUN_DIR) / d, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    // The last line gets its ending too: {"head", "1"} becomes "head\r\n1\r\n".
    static std::string Crlf(std::initializer_list<std::string> lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\r\n";
        return s;
    }

    fs::path old_, dir_;
};

// Records the programs the launcher starts instead of starting them.
struct StartedProgram {
    std::string program;
    std::vector<std::string> args;
};
// The list is static and outlives a single test, so tests that count starts clear it first.
inline std::vector<StartedProgram>& Started() {
    static std::vector<StartedProgram> s;
    return s;
}
// The argument list ends with a null pointer and may itself be null. Strings are copied, and the
// result true makes the start look successful to the launcher.
inline bool RecordStart(const char* program, const char* const* args) {
    StartedProgram p{program, {}};
    for (const char* const* a = args; a && *a; ++a) p.args.push_back(*a);
    Started().push_back(p);
    return true;
}

// Centre of each button of a 640-pixel-wide window: the column starts at
// x = 640 / 20 * 11 + 8 - 310 = 50.
inline std::pair<int, int> ButtonCentre(int id) {
    static const int pos[15][2] = {{0, 0},   {0, 32},  {0, 78},  {0, 111}, {0, 144}, {0, 177}, {0, 223}, {0, 257},
                                   {0, 291}, {0, 325}, {0, 359}, {0, 393}, {0, 441}, {291, 0}, {291, 32}};
    // Valid ids are 201 to 215; nothing checks the range. Id 215 is the last entry, {291, 32},
    // which gives the centre 50 + 291 + 16 = 357, 32 + 16 = 48.
    const auto* p = pos[id - 201];
    return {50 + p[0] + 16, p[1] + 16};
}
// Queues press and release at the same point, in this order; the button flag is set in the press
// and cleared in the release.
inline void ScriptClick(int id) {
    auto [x, y] = ButtonCentre(id);
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MakeLParam(x, y)});
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONUP, 0, host::MakeLParam(x, y)});
}
