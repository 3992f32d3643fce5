// Every option the launcher offers shows in every shipped scene: the launcher writes
// "config.cfg" for the scene's own default buttons, once as they are and once with one
// option switched by its button, the engine renders a few frames across the run from each
// file (effects and all), and the two runs' presented frames must differ visibly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Launcher.h"
#include "engine/engine_fixture.h"
#include "host/host.h"

namespace {

struct Frame {
    int width = 0, height = 0;
    std::string rgb;
};

Frame ReadPpm(const fs::path& p) {
    Frame f;
    std::string all = ReadAll(p);
    std::istringstream in(all);
    std::string magic;
    int max = 0;
    in >> magic >> f.width >> f.height >> max;
    if (magic != "P6" || f.width <= 0 || f.height <= 0) return {};
    const size_t start = size_t(in.tellg()) + 1, n = size_t(f.width) * size_t(f.height) * 3;
    if (all.size() < start + n) return {};
    f.rgb = all.substr(start, n);
    return f;
}

// The share of pixels where some channel differs by more than 2 (the rounding of a blend
// or a fog step is not a difference a user sees).
double DifferingShare(const Frame& a, const Frame& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return -1;
    long n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(uint8_t(a.rgb[i + c])) - int(uint8_t(b.rgb[i + c])));
            worst = d > worst ? d : worst;
        }
        n += worst > 2;
    }
    return double(n) / double(a.rgb.size() / 3);
}

struct SceneRun {
    const char* scene;
    int index;        // in the launcher's scene lists
    int startframe;   // the frames rendered: startframe, + step, ... (four of them), chosen
    int step;         // where the effect script leaves the scene in view
};
const SceneRun kScenes[] = {{"demo", 0, 100, 150}, {"atrium", 1, 50, 100}};

struct Option {
    const char* name;
    int button;          // the launcher's button of the option; 0 for volumetric light
    int alsoOnInBoth;    // a button both runs have on (radiosity needs the area lights)
};
const Option kOptions[] = {
    {"shadows", BtnShadows, 0},        {"reflection", BtnReflection, 0},
    {"antialias", BtnAntiAlias, 0},    {"depthoffield", BtnDepthOfField, 0},
    {"arealights", BtnAreaLights, 0},  {"radiosity", BtnRadiosity, BtnAreaLights},
    {"volumetric", 0, 0},
};

struct Case {
    SceneRun scene;
    Option option;
};

std::vector<Case> AllCases() {
    std::vector<Case> v;
    for (const SceneRun& s : kScenes)
        for (const Option& o : kOptions) v.push_back({s, o});
    return v;
}

class SceneOptions : public RunFolder, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(dir_ / "data" / "log.blf");
    }

    // The launcher as the user starts it: its scene lists, the default buttons, the scene
    // chosen with "next scene", then the clicks; what it wrote into "config.cfg".
    std::string LauncherConfig(int sceneIndex, const std::vector<int>& clicks) {
        EXPECT_TRUE(host::Init());
        ResetLauncherState();
        fs::remove("config.cfg");
        ReadSceneLists();
        ReadSceneDescription();
        LauncherWindow = host::CreateWindow(host::WindowDesc{"Lumenfall Starter", 0, 0, 640, 480});
        EXPECT_NE(LauncherWindow, 0);
        for (int id = FirstButton; id <= LastButton; ++id) SetButton(id, ButtonFace::Off);
        for (int id : {BtnMode512, BtnShadows, BtnReflection, BtnAntiAlias}) SetButton(id, ButtonFace::On);
        CreateLauncherButtons();
        ApplyOptionRow();
        for (int i = 0; i < sceneIndex; ++i) OnLauncherCommand(BtnNextScene);
        EXPECT_TRUE(WriteConfigFile());
        for (int id : clicks) OnLauncherCommand(id);
        std::string cfg = ReadAll("config.cfg");
        ResetLauncherState();
        host::Quit();
        return cfg;
    }

    // The engine's benchmark run over that file; the frames it rendered, the last `count`
    // frames it presented (the loading screens come first).
    std::vector<Frame> EngineFrames(const std::string& cfg, const SceneRun& s, const std::string& tag) {
        WriteAll(dir_ / "config.cfg", cfg);
        // The scene's own settings, with the frames to look at in place of its run length.
        const fs::path own = dir_ / "scn" / s.scene / (std::string(s.scene) + ".cfg");
        std::string sc = ReadAll(own);
        const std::pair<std::string, std::string> set[] = {
            {"framestep=", std::to_string(s.step)}, {"startframe=", Five(s.startframe)}, {"lengthframe=", Five(4 * s.step)}};
        for (const auto& [key, value] : set) {
            const size_t p = sc.find(key);
            EXPECT_NE(p, std::string::npos) << key;
            if (p != std::string::npos) sc.replace(p, 30, Record(key + value).substr(0, 30));
        }
        WriteAll(own, sc);
        const fs::path dump = dir_ / ("dump_" + tag);
        fs::create_directories(dump);
        // A program of its own each time: the engine keeps some state for the life of its
        // process, and the frames must owe nothing to an earlier run.
        const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
        EXPECT_EQ(std::system(("LUMENFALL_DUMP_FRAMES='" + dump.string() + "' '" + engine + "' > /dev/null 2>&1").c_str()), 0);
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dump)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::vector<Frame> frames;
        for (size_t i = files.size() >= 4 ? files.size() - 4 : 0; i < files.size(); ++i) frames.push_back(ReadPpm(files[i]));
        return frames;
    }
    static std::string Five(int v) {
        char b[8];
        std::snprintf(b, sizeof b, "%05d", v);
        return b;
    }
};

TEST_P(SceneOptions, SwitchingTheOptionChangesTheFramesAcrossTheRun) {
    const Case c = GetParam();
    // The first run of a fresh folder rewrites the scene's side files.
    EngineFrames(LauncherConfig(c.scene.index, {}), c.scene, "settle");
    // The area-lights button also switches radiosity off; start from the scene's defaults
    // and press what both runs need first.
    std::string base = LauncherConfig(c.scene.index, {});
    auto on = [&](const std::string& cfg, const char* record) { return cfg.find(record) != std::string::npos; };
    std::vector<int> baseClicks, variantClicks;
    if (c.option.alsoOnInBoth == BtnAreaLights && !on(base, "arealightmaxnodes=9999")) baseClicks.push_back(BtnAreaLights);
    base = LauncherConfig(c.scene.index, baseClicks);
    std::string variant;
    if (c.option.button) {
        variantClicks = baseClicks;
        variantClicks.push_back(c.option.button);
        variant = LauncherConfig(c.scene.index, variantClicks);
    } else {
        // Volumetric light has no button: the launcher always writes it on.
        ASSERT_TRUE(on(base, "volumetric=1 "));
        variant = base;
        variant.replace(variant.find("volumetric=1 "), 13, "volumetric=0 ");
    }
    ASSERT_EQ(base.size(), 90u * 32u);
    ASSERT_EQ(variant.size(), base.size());
    ASSERT_NE(variant, base) << c.option.name << " is not switched by its button";
    if (c.option.alsoOnInBoth) {
        ASSERT_TRUE(on(variant, "arealightmaxnodes=9999"));
    }

    const std::vector<Frame> a = EngineFrames(base, c.scene, "base");
    const std::vector<Frame> b = EngineFrames(variant, c.scene, "variant");
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_FALSE(a[i].rgb.empty());
        const double share = DifferingShare(a[i], b[i]);
        EXPECT_GE(share, 0.01) << c.scene.scene << ", " << c.option.name << ": animation frame "
                               << c.scene.startframe + int(i) * c.scene.step;
    }
}

// What makes the frames differ is the option alone: the same settings twice give the same
// frames, so the comparison above sees nothing but the option.
class SceneRepeat : public SceneOptions {};

TEST_P(SceneRepeat, TheSameSettingsGiveTheSameFrames) {
    const SceneRun s = GetParam().scene;
    const std::string cfg = LauncherConfig(s.index, {});
    EngineFrames(cfg, s, "settle");
    const std::vector<Frame> a = EngineFrames(cfg, s, "first"), b = EngineFrames(cfg, s, "second");
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_FALSE(a[i].rgb.empty());
        EXPECT_EQ(DifferingShare(a[i], b[i]), 0.0) << s.scene << ": frame " << i;
        EXPECT_TRUE(a[i].rgb == b[i].rgb) << s.scene << ": frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SceneRepeat,
                         ::testing::Values(Case{kScenes[0], kOptions[0]}, Case{kScenes[1], kOptions[0]}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.scene.scene); });

INSTANTIATE_TEST_SUITE_P(Shipped, SceneOptions, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.scene.scene) + "_" + i.param.option.name;
                         });

}  // namespace
