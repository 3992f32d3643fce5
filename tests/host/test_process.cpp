// Program start: a failed start is told, and programs that ended are collected while the
// caller only looks at its message queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/host.h"

namespace fs = std::filesystem;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ASSERT_TRUE(host::Init());
        old_ = fs::current_path();
        char tmpl[] = "/tmp/lf_process_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
    }
    void TearDown() override {
        host::Quit();
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void Script(const std::string& name, const std::string& body) {
        std::ofstream(name) << "#!/bin/sh\n" << body;
        ::chmod(name.c_str(), 0755);
    }
    static std::string Read(const std::string& name) {
        std::ifstream f(name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The state letter of a process from /proc ('Z' for one that ended and was not
    // collected), 0 when there is no such process any more.
    static char ProcState(pid_t pid) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t close = all.rfind(')');
        return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
    }
    // Waits (bounded) until the file exists; the child writes it as its last act.
    static bool WaitFile(const std::string& name) {
        for (int i = 0; i < 1000 && !fs::exists(name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(name);
    }
    fs::path old_, dir_;
};

TEST_F(ProcessTest, StartThatCannotWorkIsToldAndLeavesNothingToCollect) {
    std::ofstream("notexec") << "#!/bin/sh\n";   // not executable
    struct Case { const char* program; } cases[] = {{"missing.exe"}, {"notexec"}, {"."}};
    for (const auto& c : cases) EXPECT_FALSE(host::StartProcess(c.program, nullptr)) << c.program;
    EXPECT_EQ(host::RunningChildren(), 0);
}

TEST_F(ProcessTest, EndedProgramsAreCollectedByTheMessageLoop) {
    // Each child waits until both are started (a start collects what has ended before it),
    // then writes its process number and ends. Nothing else is started afterwards, so only
    // the look at the queue can collect them.
    Script("quick.sh", "while [ ! -e go ]; do sleep 0.01; done\n"
                       "echo $$ > \"pid$1.tmp\"; mv \"pid$1.tmp\" \"pid$1.txt\"\n");
    const char* a1[] = {"1", nullptr};
    const char* a2[] = {"2", nullptr};
    ASSERT_TRUE(host::StartProcess("quick.sh", a1));
    ASSERT_TRUE(host::StartProcess("quick.sh", a2));
    std::ofstream("go") << "";
    ASSERT_TRUE(WaitFile("pid1.txt") && WaitFile("pid2.txt"));
    const pid_t p1 = pid_t(std::stol(Read("pid1.txt"))), p2 = pid_t(std::stol(Read("pid2.txt")));
    // Ended but not collected yet: both are still there, as zombies, once they have exited.
    for (int i = 0; i < 1000 && (ProcState(p1) != 'Z' || ProcState(p2) != 'Z'); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ProcState(p1), 'Z');
    ASSERT_EQ(ProcState(p2), 'Z');
    host::Message m;
    EXPECT_FALSE(host::PeekMessage(&m));
    EXPECT_EQ(ProcState(p1), 0);
    EXPECT_EQ(ProcState(p2), 0);
    EXPECT_EQ(host::RunningChildren(), 0);
}

TEST_F(ProcessTest, RunningProgramIsNotWaitedForAndOthersChildrenAreLeftAlone) {
    // A child of the program's own making, which it waits for itself.
    const pid_t own = ::fork();
    ASSERT_GE(own, 0);
    if (own == 0) ::_exit(7);
    Script("slow.sh", "while [ ! -e go ]; do sleep 0.01; done\necho done > out.txt\n");
    ASSERT_TRUE(host::StartProcess("slow.sh", nullptr));
    for (int i = 0; i < 1000 && ProcState(own) != 'Z'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    host::Message m;
    EXPECT_FALSE(host::PeekMessage(&m));   // returns at once although a child runs
    EXPECT_EQ(host::RunningChildren(), 1);
    // The own child keeps its status for its own wait.
    int status = 0;
    ASSERT_EQ(::waitpid(own, &status, 0), own);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    std::ofstream("go") << "";
    ASSERT_TRUE(WaitFile("out.txt"));
    for (int i = 0; i < 1000 && host::RunningChildren() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(host::RunningChildren(), 0);
}

}  // namespace
