// The result database the demo ships: a user's first benchmark, with the launcher's default
// options for either scene or the headless road's settings file, finds runs of its own
// settings under the browser's default filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "browser_test_util.h"
#include "model/Database.h"
#include "scripted_probe.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The key records of a settings file: "key=value", blanks and ";" after the value dropped.
std::map<std::string, std::string> Keys(const std::string& cfg) {
    std::map<std::string, std::string> out;
    std::istringstream in(cfg);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        const size_t eq = line.find_first_of("=:");
        if (eq == std::string::npos) continue;
        std::string v = line.substr(eq + 1);
        v = v.substr(0, v.find_first_of(" ;\r"));
        out[line.substr(0, eq)] = v;
    }
    return out;
}

// What the engine's results log states for a run of this settings file, worked out by hand:
// the screen modes of the file's own comment records, 16:9 letterboxed (384 -> 288, 480 -> 360);
// area lights count from 2 nodes on; anti-aliasing is the value 6.
CBenchSettings LogSettingsOf(const std::string& cfg) {
    auto k = Keys(cfg);
    CBenchSettings s;
    const int mode = std::atoi(k["scrmode"].c_str());
    const bool half = k["screenhalf"] == "1";
    struct Size { int mode, w, h, half; } sizes[] = {{0, 320, 240, 180}, {1, 512, 384, 288}, {2, 640, 480, 360},
                                                     {4, 1024, 768, 576}};
    for (const Size& z : sizes)
        if (z.mode == mode) {
            s.Screen_X_Size = z.w;
            s.Screen_Y_Size = half ? z.half : z.h;
        }
    s.Screen_Bitdepth = 32;
    s.Shadows = std::atoi(k["shadows"].c_str());
    s.Reflections = std::atoi(k["reflection"].c_str());
    s.VolumeLights = std::atoi(k["arealightmaxnodes"].c_str()) > 1 ? 1 : 0;
    s.Radiosity = std::atoi(k["radiosity"].c_str());
    s.AntiAlias = std::atoi(k["alias"].c_str()) == 6 ? 1 : 0;
    s.DepthOfField = std::atoi(k["depthoffield"].c_str());
    // "scene:scn\demo\demo.lws" -> "demo"
    std::string scene = k["scene"];
    const size_t slash = scene.rfind('\\');
    scene = scene.substr(slash == std::string::npos ? 0 : slash + 1);
    s.ActSceneName = scene.substr(0, scene.size() >= 4 ? scene.size() - 4 : 0);
    return s;
}

class ShippedDatabase : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        fs::copy_file(fs::path(LF_SOURCE_DIR) / "demo" / "data" / "Database.ldb", Path("Data/Database.ldb"));
        db_ = std::make_unique<CDatabase>(&analyse_);
        db_->LoadDatabase(Work());
    }
    // Entries the default filter shows for a base run of these settings.
    int Shown(const CBenchSettings& base) {
        db_->SetFilterOn(true);
        db_->SetFilterSettings(base);
        int n = 0;
        for (const CDatabaseEntry* e = db_->First(); e; e = e->Next) n += db_->PassesFilter(e->Record());
        return n;
    }

    BlankProbe probe_;
    CSystemAnalyse analyse_{&probe_};
    std::unique_ptr<CDatabase> db_;
};

TEST_F(ShippedDatabase, DefaultBenchmarksFindRunsOfTheirOwnSettings) {
    ASSERT_TRUE(browser_test::Boxes().empty());
    ASSERT_GT(db_->GetEntryCount(), 0);
    // The launcher's writer is held to these files by its own tests: the start state
    // (first scene) and the second scene's default row.
    const struct {
        const char* what;
        fs::path cfg;
    } cases[] = {
        {"launcher default, first scene", fs::path(LF_SOURCE_DIR) / "tests/launcher/golden/default.cfg"},
        {"launcher default, second scene", fs::path(LF_SOURCE_DIR) / "tests/launcher/golden/nextscene.cfg"},
        {"headless road", fs::path(LF_SOURCE_DIR) / "demo/config.cfg"},
    };
    for (const auto& c : cases) {
        const std::string text = ReadText(c.cfg);
        ASSERT_FALSE(text.empty()) << c.cfg;
        const CBenchSettings s = LogSettingsOf(text);
        EXPECT_GE(Shown(s), 1) << c.what << ": " << s.Screen_X_Size << "x" << s.Screen_Y_Size << " aa "
                               << s.AntiAlias << " dof " << s.DepthOfField << " " << s.ActSceneName;
    }
    // The filter is not open to everything: a setting no shipped run has finds none.
    CBenchSettings none = LogSettingsOf(ReadText(fs::path(LF_SOURCE_DIR) / "demo/config.cfg"));
    none.Screen_X_Size = 1024;
    none.Screen_Y_Size = 576;
    none.Radiosity = 1;
    EXPECT_EQ(Shown(none), 0);
    for (const CDatabaseEntry* e = db_->First(); e; e = e->Next) {
        const CBenchSettings& s = e->Record().Settings;
        std::printf("entry %d: %dx%d shadows %d refl %d vol %d rad %d aa %d dof %d %s\n", e->ID, s.Screen_X_Size,
                    s.Screen_Y_Size, s.Shadows, s.Reflections, s.VolumeLights, s.Radiosity, s.AntiAlias, s.DepthOfField,
                    s.ActSceneName.c_str());
    }
}

}  // namespace
