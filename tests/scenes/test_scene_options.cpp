// Every option the launcher offers shows in every shipped scene: the launcher writes
// "config.cfg" for the scene's own default buttons, once as they are and once with one
// option switched by its button, the engine renders a few frames across the run from each
// file (effects and all), and the two runs' presented frames must differ visibly. And every
// frame of a whole run of each shipped scene shows the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The share of pixels where some channel differs by more than `by` (by default 2: the
// rounding of a blend or a fog step is not a difference a user sees), over the rows from
// `firstRow` on (`rows` of them; all when negative).
double DifferingShare(const Frame& a, const Frame& b, int by = 2, int firstRow = 0, int rows = -1) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return -1;
    if (rows < 0) rows = a.height - firstRow;
    if (firstRow < 0 || rows < 1 || firstRow + rows > a.height) return -1;
    const size_t from = size_t(firstRow) * size_t(a.width) * 3, to = from + size_t(rows) * size_t(a.width) * 3;
    long n = 0;
    for (size_t i = from; i < to; i += 3) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(uint8_t(a.rgb[i + c])) - int(uint8_t(b.rgb[i + c])));
            worst = d > worst ? d : worst;
        }
        n += worst > by;
    }
    return double(n) / double((to - from) / 3);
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

// A copy of the run folder, the launcher's "config.cfg" and the engine's runs over it.
class LauncherRuns : public RunFolder {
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

    // The engine's benchmark run over that file: `count` frames from the scene's start frame
    // on, `step` apart; the frames it presented last (the loading screens come first).
    std::vector<Frame> EngineFrames(const std::string& cfg, const SceneRun& s, const std::string& tag, int count = 4) {
        WriteAll(dir_ / "config.cfg", cfg);
        // The scene's own settings, with the frames to look at in place of its run length.
        const fs::path own = dir_ / "scn" / s.scene / (std::string(s.scene) + ".cfg");
        std::string sc = ReadAll(own);
        const std::pair<std::string, std::string> set[] = {{"framestep=", std::to_string(s.step)},
                                                           {"startframe=", Five(s.startframe)},
                                                           {"lengthframe=", Five(count * s.step)}};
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
        for (size_t i = files.size() >= size_t(count) ? files.size() - size_t(count) : 0; i < files.size(); ++i)
            frames.push_back(ReadPpm(files[i]));
        return frames;
    }
    static std::string Five(int v) {
        char b[8];
        std::snprintf(b, sizeof b, "%05d", v);
        return b;
    }
};

class SceneOptions : public LauncherRuns, public ::testing::WithParamInterface<Case> {};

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

// Depth of field as a user switches it in the atrium at 640 x 480 with every other option on
// (area lights and radiosity among them): at frames across the run where the effect script
// leaves the picture alone, it blurs visibly, at least 1 % of the render area (the 360 rows
// between the bars) by more than 8 in a channel.
class SceneDepthOfField : public LauncherRuns {};

TEST_F(SceneDepthOfField, VisiblyBlursTheAtriumWithEveryOtherOptionOn) {
    const SceneRun atrium{"atrium", 1, 185, 186};   // frames 185, 371 and 557
    EngineFrames(LauncherConfig(atrium.index, {}), atrium, "settle", 1);
    const std::vector<int> allOn = {BtnMode640, BtnRadiosity};   // radiosity brings the area lights
    std::vector<int> withDepth = allOn;
    withDepth.push_back(BtnDepthOfField);
    const std::string base = LauncherConfig(atrium.index, allOn), variant = LauncherConfig(atrium.index, withDepth);
    for (const char* r : {"scrmode=2 ", "screenhalf=1 ", "shadows=1 ", "reflection=1 ", "alias=6 ", "volumetric=1 ",
                          "arealightmaxnodes=9999", "radiosity=1 ", "depthoffield=0 "})
        ASSERT_NE(base.find(r), std::string::npos) << r;
    ASSERT_NE(variant.find("depthoffield=1 "), std::string::npos);
    const std::vector<Frame> a = EngineFrames(base, atrium, "sharp", 3), b = EngineFrames(variant, atrium, "blurred", 3);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].width, 640);
        ASSERT_EQ(a[i].height, 480);
        const double share = DifferingShare(a[i], b[i], 8, 60, 360);
        std::printf("atrium frame %d: depth of field changes %.2f %% of the render area by more than 8\n",
                    atrium.startframe + int(i) * atrium.step, 100.0 * share);
        EXPECT_GE(share, 0.01) << "animation frame " << atrium.startframe + int(i) * atrium.step;
    }
}

// Radiosity as a user switches it in each shipped scene at 640 x 480 with every other option
// on, depth of field off and on: it shows, at least 1 % of the render area (the 360 rows between
// the bars) changing by more than 8 in a channel, in every one of seven frames across the run.
// The demo's effect script is left out (it draws its title pictures, fades and filters over the
// frames by run frame, and a run of a few frames would start under its fade from black): the
// frames show the scene alone.
struct RadiosityCase {
    SceneRun scene;
    bool depthOfField;
};

void PrintTo(const RadiosityCase& c, std::ostream* os) {
    *os << c.scene.scene << (c.depthOfField ? ", depth of field on" : ", depth of field off");
}

class SceneRadiosity : public LauncherRuns, public ::testing::WithParamInterface<RadiosityCase> {};

TEST_P(SceneRadiosity, VisiblyChangesTheFramesWithEveryOtherOptionOn) {
    const RadiosityCase c = GetParam();
    const SceneRun s{c.scene.scene, c.scene.index, 0, 95};   // frames 0, 95, ... 570
    EngineFrames(LauncherConfig(s.index, {}), s, "settle", 1);
    auto on = [](const std::string& cfg, const char* record) { return cfg.find(record) != std::string::npos; };
    const std::string defaults = LauncherConfig(s.index, {});
    std::vector<int> clicks = {BtnMode640};
    if (!on(defaults, "arealightmaxnodes=9999")) clicks.push_back(BtnAreaLights);
    if (on(defaults, "radiosity=1 ")) clicks.push_back(BtnRadiosity);
    if (on(defaults, "depthoffield=1 ") != c.depthOfField) clicks.push_back(BtnDepthOfField);
    std::string base = LauncherConfig(s.index, clicks);
    clicks.push_back(BtnRadiosity);
    std::string variant = LauncherConfig(s.index, clicks);
    const std::string depth = c.depthOfField ? "depthoffield=1 " : "depthoffield=0 ";
    for (const std::string& r : {std::string("scrmode=2 "), std::string("screenhalf=1 "), std::string("shadows=1 "),
                                 std::string("reflection=1 "), std::string("alias=6 "), std::string("volumetric=1 "),
                                 std::string("arealightmaxnodes=9999"), depth}) {
        ASSERT_TRUE(on(base, r.c_str())) << r;
        ASSERT_TRUE(on(variant, r.c_str())) << r;
    }
    ASSERT_TRUE(on(base, "radiosity=0 "));
    ASSERT_TRUE(on(variant, "radiosity=1 "));
    for (std::string* cfg : {&base, &variant}) {
        const size_t p = cfg->find("demoeffects=1 ");
        ASSERT_NE(p, std::string::npos);
        cfg->replace(p, 14, "demoeffects=0 ");
    }
    const std::vector<Frame> a = EngineFrames(base, s, "off", 7), b = EngineFrames(variant, s, "on", 7);
    ASSERT_EQ(a.size(), 7u);
    ASSERT_EQ(b.size(), 7u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].width, 640);
        ASSERT_EQ(a[i].height, 480);
        const double share = DifferingShare(a[i], b[i], 8, 60, 360);
        std::printf("%s, depth of field %s, frame %d: radiosity changes %.2f %% of the render area by more than 8\n",
                    s.scene, c.depthOfField ? "on" : "off", s.startframe + int(i) * s.step, 100.0 * share);
        EXPECT_GE(share, 0.01) << s.scene << ", depth of field " << (c.depthOfField ? "on" : "off")
                               << ": animation frame " << s.startframe + int(i) * s.step;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SceneRadiosity,
                         ::testing::Values(RadiosityCase{kScenes[0], false}, RadiosityCase{kScenes[0], true},
                                           RadiosityCase{kScenes[1], false}, RadiosityCase{kScenes[1], true}),
                         [](const ::testing::TestParamInfo<RadiosityCase>& i) {
                             return std::string(i.param.scene.scene) + (i.param.depthOfField ? "_depthoffield" : "");
                         });

// A frame that shows one flat colour: one colour covers more than half of the rows from
// `firstRow` on (`rows` of them), or they hold fewer than 256 different colours. The eye
// inside an object sees such a frame; a frame of the scene holds thousands of colours.
bool FlatFrame(const Frame& f, int firstRow, int rows, double* topShare, size_t* colours) {
    std::map<uint32_t, int> count;
    const size_t from = size_t(firstRow) * size_t(f.width) * 3, to = from + size_t(rows) * size_t(f.width) * 3;
    int top = 0;
    for (size_t i = from; i + 2 < f.rgb.size() && i < to; i += 3) {
        const uint32_t c = uint32_t(uint8_t(f.rgb[i])) << 16 | uint32_t(uint8_t(f.rgb[i + 1])) << 8 | uint8_t(f.rgb[i + 2]);
        top = std::max(top, ++count[c]);
    }
    *topShare = double(top) / double(size_t(f.width) * size_t(rows));
    *colours = count.size();
    return *topShare > 0.5 || count.size() < 256;
}

// Every frame of a whole run of each shipped scene, from its first frame to its last as its
// own settings give them, shows the scene: a headless run at 320 x 240 with the run folder's
// settings and without the demo effects (whose fades start and end the run in black), every
// presented frame dumped.
class SceneWholeRun : public RunFolder, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(dir_ / "data" / "log.blf");
    }
};

TEST_P(SceneWholeRun, NoFrameIsOneFlatColour) {
    const std::string scene = GetParam();
    // The run folder's settings, with the records the run needs in place of theirs.
    std::string cfg = ReadAll(dir_ / "config.cfg");
    const std::pair<std::string, std::string> set[] = {
        {"scrmode=", "0"}, {"window=", "0"}, {"demoeffects=", "0"}, {"loop=", "0"}, {"screenhalf=", "1"},
        {"scene:", "scn\\" + scene + "\\" + scene + ".lws"}};
    for (const auto& [key, value] : set) {
        const size_t p = cfg.find("\n" + key);
        ASSERT_NE(p, std::string::npos) << key;
        cfg.replace(p + 1, 30, Record(key + value).substr(0, 30));
    }
    WriteAll(dir_ / "config.cfg", cfg);
    const fs::path dump = dir_ / "dump";
    fs::create_directories(dump);
    const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
    ASSERT_EQ(std::system(("LUMENFALL_DUMP_FRAMES='" + dump.string() + "' '" + engine + "' > /dev/null 2>&1").c_str()), 0);
    const std::string log = ReadAll(dir_ / "data" / "log.blf");
    const int frames = std::atoi(LogValue(log, "FramesRendered").c_str());
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dump)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // The run's own length, all of it rendered; the loading screens are presented first.
    const std::string own = ReadAll(dir_ / "scn" / scene / (scene + ".cfg"));
    const size_t at = own.find("lengthframe=");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(frames, std::atoi(own.c_str() + at + 12));
    ASSERT_GE(files.size(), size_t(frames));
    int flat = 0;
    for (size_t i = files.size() - size_t(frames); i < files.size(); ++i) {
        const Frame f = ReadPpm(files[i]);
        ASSERT_EQ(f.width, 320);
        ASSERT_EQ(f.height, 240);
        double top = 0;
        size_t colours = 0;
        // The render area: the 180 rows between the bars.
        if (FlatFrame(f, 30, 180, &top, &colours)) {
            ++flat;
            ADD_FAILURE() << scene << ": frame " << i - (files.size() - size_t(frames)) << " is one flat colour ("
                          << colours << " colours, the commonest on " << int(100 * top) << " %)";
        }
        fs::remove(files[i]);
    }
    EXPECT_EQ(flat, 0) << scene;
}

INSTANTIATE_TEST_SUITE_P(Shipped, SceneWholeRun, ::testing::Values("demo", "atrium"));

INSTANTIATE_TEST_SUITE_P(Shipped, SceneRepeat,
                         ::testing::Values(Case{kScenes[0], kOptions[0]}, Case{kScenes[1], kOptions[0]}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.scene.scene); });

INSTANTIATE_TEST_SUITE_P(Shipped, SceneOptions, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.scene.scene) + "_" + i.param.option.name;
                         });

}  // namespace
