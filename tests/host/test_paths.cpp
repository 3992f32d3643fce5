#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    EXPECT_FALSE(fs::exists("shots/deep/a.txt.tmp"));
    // A folder that cannot exist: the write fails and reports it.
    EXPECT_FALSE(host::WriteFileAtomic("shots\\deep\\a.txt\\inner", second, 1));
}
