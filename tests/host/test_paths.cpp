#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/paths.h"

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_paths_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Scn" / "Demo");
        std::ofstream(dir_ / "Scn" / "Demo" / "Demo.LWS") << "x";
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path dir_, old_;
};

TEST_F(PathsTest, ResolvesBackslashNamesWhateverTheirCase) {
    struct { const char* in; const char* out; } cases[] = {
        {"scn\\demo\\demo.lws", "Scn/Demo/Demo.LWS"},
        {"SCN\\DEMO\\DEMO.LWS", "Scn/Demo/Demo.LWS"},
        {"\\scn\\demo\\demo.lws", "Scn/Demo/Demo.LWS"},     // leading backslash: the working folder
        {"scn\\demo\\new.cfg", "Scn/Demo/new.cfg"},          // a new file keeps its own case
        {"data\\log.blf", "data/log.blf"},                   // nothing exists: unchanged
        {"scn//demo\\\\demo.lws", "Scn/Demo/Demo.LWS"},      // doubled separators
    };
    for (const auto& c : cases) EXPECT_EQ(host::ResolvePath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, OpensAndTestsExistence) {
    EXPECT_TRUE(host::FileExists("scn\\DEMO\\demo.lws"));
    EXPECT_FALSE(host::FileExists("scn\\demo\\missing.lws"));
    FILE* f = host::OpenFile("SCN\\demo\\DEMO.lws", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

TEST_F(PathsTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    ASSERT_TRUE(host::MakeParentDirs("shots\\deep\\pic00000.bmp"));
    EXPECT_TRUE(fs::is_directory("shots/deep"));
    const char first[] = "first version, longer";
    const char second[] = "second";
    ASSERT_TRUE(host::WriteFileAtomic("shots\\deep\\a.txt", first, sizeof first - 1));
    ASSERT_TRUE(host::WriteFileAtomic("SHOTS\\DEEP\\A.TXT", second, sizeof second - 1));
    std::ifstream in("shots/deep/a.txt");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "second");
    EXPECT_EQ(Names("shots/deep"), std::vector<std::string>{"a.txt"});
    // A folder that cannot exist: the write fails and reports it.
    int err = 0;
    EXPECT_FALSE(host::WriteFileAtomic("shots\\deep\\a.txt\\inner", second, 1, &err));
    EXPECT_EQ(err, ENOTDIR);
    // A folder where the file should be: the system's reason, and the folder stays.
    fs::create_directories("shots/deep/b.txt/x");
    EXPECT_FALSE(host::WriteFileAtomic("shots\\deep\\b.txt", second, 1, &err));
    EXPECT_EQ(err, EISDIR);
    EXPECT_TRUE(fs::is_directory("shots/deep/b.txt/x"));
    EXPECT_EQ(Names("shots/deep"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A save of a link writes the file at the end of its chain and leaves every link as it
// was; the temporary is made beside that file, not beside the link.
TEST_F(PathsTest, AtomicWriteThroughLinksKeepsTheLinks) {
    fs::create_directories("store/deep");
    fs::create_directories("links");
    std::ofstream("store/deep/real.cfg") << "old";
    fs::permissions("store/deep/real.cfg", fs::perms(0640));
    struct Link { const char* at; const char* to; } links[] = {
        {"config.cfg", "links/hop"},                  // relative to the working folder
        {"links/hop", "../store/deep/real.cfg"},      // relative to its own folder
    };
    for (const Link& l : links) fs::create_symlink(l.to, l.at);
    // An absolute link at the end of another chain.
    fs::create_symlink(fs::absolute("store/deep/real.cfg"), "abs.cfg");
    const char text[] = "new content";
    ASSERT_TRUE(host::WriteFileAtomic("config.cfg", text, sizeof text - 1));
    for (const Link& l : links) {
        EXPECT_TRUE(fs::is_symlink(l.at)) << l.at;
        EXPECT_EQ(fs::read_symlink(l.at), l.to) << l.at;
    }
    EXPECT_EQ(Read("store/deep/real.cfg"), "new content");
    // The replaced file keeps its permissions.
    EXPECT_EQ(fs::status("store/deep/real.cfg").permissions() & fs::perms::all, fs::perms(0640));
    ASSERT_TRUE(host::WriteFileAtomic("ABS.CFG", "x", 1));
    EXPECT_TRUE(fs::is_symlink("abs.cfg"));
    EXPECT_EQ(Read("store/deep/real.cfg"), "x");
    EXPECT_EQ(Names("store/deep"), std::vector<std::string>{"real.cfg"});
    EXPECT_EQ(Names("links"), std::vector<std::string>{"hop"});
    // A link to a file that does not exist yet: the file is made where it points.
    fs::create_symlink("store/new.txt", "dangling.txt");
    ASSERT_TRUE(host::WriteFileAtomic("dangling.txt", "y", 1));
    EXPECT_TRUE(fs::is_symlink("dangling.txt"));
    EXPECT_EQ(Read("store/new.txt"), "y");
    // Links that lead round in a circle: refused with the system's reason, nothing made.
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    int err = 0;
    EXPECT_FALSE(host::WriteFileAtomic("loop1", "z", 1, &err));
    EXPECT_EQ(err, ELOOP);
    EXPECT_TRUE(fs::is_symlink("loop1"));
    EXPECT_EQ(host::SaveTarget("loop1"), "");
}

// Two saves of one file under way at once each write a temporary of their own; the one
// committed last is the file, and neither leaves anything behind.
TEST_F(PathsTest, SavesUnderWayAtOnceDoNotShareATemporary) {
    host::AtomicFile a, b;
    ASSERT_TRUE(a.Open("shared.dat"));
    ASSERT_TRUE(b.Open("shared.dat"));
    std::fputs("first writer", a.File());
    std::fputs("second", b.File());
    EXPECT_EQ(Names(".").size(), 3u);  // Scn and two temporaries, nothing at the name yet
    ASSERT_TRUE(b.Commit());
    ASSERT_TRUE(a.Commit());
    EXPECT_EQ(Read("shared.dat"), "first writer");
    // One given up leaves the file as it is.
    host::AtomicFile c;
    ASSERT_TRUE(c.Open("shared.dat"));
    std::fputs("dropped", c.File());
    c.Abort();
    EXPECT_EQ(Read("shared.dat"), "first writer");
    EXPECT_EQ(Names("."), (std::vector<std::string>{"Scn", "shared.dat"}));
}
