// Whole demo runs with the shipped effect script: frame dumps with and without the effects.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/MainLoop.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"

namespace {

class EffectsRun : public RunFolder {
protected:
    static constexpr int Step = 7;
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(dir_ / "data" / "log.blf");
    }
    // The first run of a fresh folder rewrites the scene's side files; runs after it load the same.
    void Settle() { Dumps(0); }
    // The frames of one run of the demo scene, every Step-th animation frame up to 400, as the
    // run saves them.
    std::vector<std::string> Dumps(int demoeffects, const std::string& sceneCfg = "scn/demo/demo.cfg") {
        WriteAll(dir_ / sceneCfg, Record("framestep=" + std::to_string(Step)) + Record("startframe=00000") +
                                      Record("lengthframe=00400") + Record("end"));
        WriteConfig({"demoeffects=" + std::to_string(demoeffects), "volumetric=0", "animationsave=1"});
        fs::remove_all(dir_ / "shots");
        fs::remove(dir_ / "data" / "log.blf");
        // A program of its own each time: the engine keeps some state for the life of its process.
        const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
        EXPECT_EQ(std::system(("'" + engine + "' > /dev/null 2>&1").c_str()), 0);
        const std::string log = ReadAll(dir_ / "data" / "log.blf");
        const int n = std::atoi(LogValue(log, "FramesRendered").c_str());
        std::vector<std::string> frames;
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "pic%05d.bmp", i);
            frames.push_back(ReadAll(dir_ / "shots" / name));
        }
        return frames;
    }
};

// A script of our own whose covered frames are counted by hand: a run saves every 7th frame.
TEST_F(EffectsRun, EffectsChangeExactlyTheScriptedFrames) {
    // Columns: tag 0-3, first frame 5-9, type 15-16, count 18-20, base 22-24, step 26; a picture
    // record: first frame 5-9, sign 11, picture 12-13, kind 15-16, count 18-20.
    WriteAll(dir_ / "effects.cfg",
             Record("eff1 00014     02 010 000 2") +   // darken 14 to 23: frames 14 and 21
             Record("eff2 00100     01 015 000 2") +   // brighten 100 to 114: 105 and 112
             Record("pic1 00200  02 03 020") +         // picture 2 added, fading out, 200 to 219: 203, 210, 217
             Record("eff3 00300     05 005 000 2") +   // mosaic 300 to 304: 301
             Record("eff1 00350     99 030 000 2") +   // no such type: nothing
             Record("eff2 00360     02 000 000 2") +   // no frames: nothing
             Record(";ff1 00140     02 010 000 2") +   // a comment
             Record("end") + Record("eff1 00280     02 010 000 2"));   // after the end
    Settle();
    const std::vector<std::string> plain = Dumps(0);
    const std::vector<std::string> fx = Dumps(1);
    const uint32_t frames = 400u / Step + 1;
    ASSERT_EQ(plain.size(), frames);
    ASSERT_EQ(fx.size(), frames);
    const std::set<int> changed = {14, 21, 105, 112, 203, 210, 217, 301};
    for (uint32_t k = 0; k < frames; ++k) {
        const int f = int(k) * Step;
        EXPECT_EQ(plain[k] != fx[k], changed.count(f) == 1) << "animation frame " << f;
    }
}

TEST_F(EffectsRun, TwoRunsGiveIdenticalFrames) {
    // Effects that draw from the runtime generator.
    WriteAll(dir_ / "effects.cfg", Record("eff1 00000     18 400 004 2") + Record("pic1 00000  02 01 400") +
                                       Record("end"));
    Settle();
    const std::vector<std::string> a = Dumps(1);
    const std::vector<std::string> b = Dumps(1);
    ASSERT_EQ(a.size(), 400u / Step + 1);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "frame " << i * Step;
}

// A looping demo plays its titles and fades again on every pass: every frame of every pass
// shows its effects, and the passes repeat pixel for pixel, effect layers included.
TEST_F(EffectsRun, ALoopingDemoShowsItsEffectsOnEveryPass) {
    WriteAll(dir_ / "effects.cfg", Record("pic1 00000  02 03 020") +   // a title fading out, 0 to 19
                                       Record("eff1 00020     02 010 000 2") +   // darken 20 to 29
                                       Record("eff2 00030     01 010 000 2") +   // brighten 30 to 39
                                       Record("end"));
    // Eight frames a pass: 0, 5, ... 35, then the loop is back at 0.
    WriteAll(dir_ / "scn/demo/demo.cfg",
             Record("framestep=5") + Record("startframe=00000") + Record("lengthframe=00040") + Record("end"));
    const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
    auto run = [&](int demoeffects) {
        WriteConfig({"loop=1", "demoeffects=" + std::to_string(demoeffects), "volumetric=0", "animationsave=1"});
        fs::remove_all(dir_ / "shots");
        ::setenv("LUMENFALL_KEYS", "40:ESC", 1);   // counted from the loading screens on
        EXPECT_EQ(std::system(("'" + engine + "' > /dev/null 2>&1").c_str()), 0);
        ::unsetenv("LUMENFALL_KEYS");
        std::vector<std::string> frames;
        for (int i = 0;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "pic%05d.bmp", i);
            if (!fs::exists(dir_ / "shots" / name)) break;
            frames.push_back(ReadAll(dir_ / "shots" / name));
        }
        return frames;
    };
    run(0);   // the first run of the folder rewrites the side files
    const std::vector<std::string> plain = run(0);
    const std::vector<std::string> fx = run(1);
    ASSERT_GE(fx.size(), 24u);   // three passes at least
    ASSERT_EQ(plain.size(), fx.size());
    for (size_t k = 0; k < 8; ++k) EXPECT_NE(fx[k], plain[k]) << "the effects show in frame " << k * 5;
    // The screenshots are 24-bit pictures of 320 x 240, bottom row first; the frame-rate panel
    // from row 212 down shows the times, which differ from pass to pass.
    auto image = [](const std::string& bmp) {
        const size_t row = 320 * 3, below = 240 - 212;
        return bmp.size() < 54 + row * 240 ? std::string() : bmp.substr(54 + row * below, row * 212);
    };
    ASSERT_FALSE(image(fx[0]).empty());
    // A frame is its own whatever came before it: every pass is the one before it, the first
    // (rendered from an empty history) too.
    for (size_t k = 0; k < fx.size(); ++k) {
        const std::string where = "pass " + std::to_string(k / 8 + 1) + ", frame " + std::to_string(k % 8 * 5);
        EXPECT_TRUE(image(fx[k]) != image(plain[k])) << "the effects show in " << where;
        if (k < 8) continue;
        EXPECT_TRUE(image(fx[k]) == image(fx[k - 8])) << where;
        EXPECT_TRUE(image(plain[k]) == image(plain[k - 8])) << where;
    }
}

// The run of a shipped scene as the engine sets it up: the run folder's settings, then the
// scene's own.
struct SceneRun {
    std::string scene;
    int start, length;
};
SceneRun ShippedRun(const std::string& scene) {
    const fs::path demo = fs::path(LF_SOURCE_DIR) / "demo";
    ResetEngineSettings();
    EXPECT_TRUE(ReadConfigFile((demo / "config.cfg").c_str()));
    EXPECT_TRUE(ReadSceneConfigFile((demo / "scn" / scene / (scene + ".cfg")).c_str()));
    SceneRun r{scene, EngineSettings.startframe, EngineSettings.lengthframe};
    ResetEngineSettings();
    return r;
}

// How far the effect layers darken frame f (the fades), 0 to 255.
int Darkening(int f) {
    int d = 0;
    for (int l = 0; l < 3; ++l)
        if (EffLayerKind[l][f] == 2) d += EffLayerRamp[l][f];
    return std::min(d, 255);
}

// The one script plays over every shipped scene: whatever it draws lies inside the scene's
// run; the run opens from black and ends faded out, so that a demo looping back to its first
// frame goes on from dark to dark; between the two fades the picture is never darkened, and
// no frame, the loop's step from the last frame to the first among them, jumps in brightness.
TEST(ShippedEffectScript, FitsTheRunOfEveryShippedScene) {
    const std::string text = ReadAll(fs::path(LF_SOURCE_DIR) / "demo" / "effects.cfg");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.size() % 32, 0u);
    for (size_t p = 0; p < text.size(); p += 32) {
        EXPECT_EQ(text.substr(p + 30, 2), "\r\n") << "record " << p / 32;
        for (size_t i = p; i < p + 30; ++i) EXPECT_TRUE(text[i] >= 32 && text[i] < 127) << "record " << p / 32;
    }
    ParseEffectScript(text.data(), text.size());
    ExpandEffectScript();
    std::set<int> kinds;
    bool title = false;
    int first = EffectFrameCount, last = -1;
    for (int f = 0; f < EffectFrameCount; ++f) {
        bool drawn = false;
        for (int l = 0; l < 3; ++l)
            if (int k = EffLayerKind[l][f]) {
                EXPECT_NE(k, 11) << "switches rendering settings at " << f;
                EXPECT_NE(k, 12) << "switches rendering settings at " << f;
                kinds.insert(k);
                drawn = true;
            }
        for (int l = 0; l < 2; ++l)
            if (PicLayerPicture[l][f]) title = drawn = true;
        if (drawn) first = std::min(first, f), last = f;
    }
    EXPECT_TRUE(title);
    EXPECT_GE(kinds.size(), 6u);
    for (const char* scene : {"demo", "atrium"}) {
        const SceneRun r = ShippedRun(scene);
        const int end = r.start + r.length - 1;   // the run's last frame
        ASSERT_GT(r.length, 60) << scene;
        EXPECT_GE(first, r.start) << scene << ": the script draws before the run";
        EXPECT_LE(last, end) << scene << ": the script draws past the run's last frame " << end;
        EXPECT_GE(Darkening(r.start), 224) << scene << ": the run does not open from black";
        EXPECT_GE(Darkening(end), 224) << scene << ": the run does not end faded out";
        // Darkened frames: one stretch from the first frame, one up to the last.
        int f = r.start;
        while (f <= end && Darkening(f) > 0) ++f;
        int g = end;
        while (g >= r.start && Darkening(g) > 0) --g;
        for (int k = f; k <= g; ++k) EXPECT_EQ(Darkening(k), 0) << scene << ": a fade in the middle of the run at " << k;
        for (int k = r.start; k <= end; ++k) {
            const int next = k < end ? k + 1 : r.start;
            EXPECT_LE(std::abs(Darkening(next) - Darkening(k)), 32)
                << scene << ": a cut from frame " << k << " to frame " << next;
        }
    }
}

}  // namespace

namespace {

// The letterboxed frame (512 x 384, the render area the 288 rows from row 48) with and
// without the effects: outside the render area, where the bars, the corner logo and the
// frame-rate panel are, every presented frame is the same.
class EffectsInRenderArea : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(dir_ / "data" / "log.blf");
    }
    std::vector<std::string> Frames(const char* scene, int demoeffects, int step, int length) {
        const std::string stem = std::string("scn/") + scene + "/" + scene;
        WriteAll(dir_ / (stem + ".cfg"), Record("framestep=" + std::to_string(step)) + Record("startframe=00000") +
                                             Record("lengthframe=" + std::to_string(length + 10000).substr(1)) +
                                             Record("end"));
        WriteConfig({"scrmode=1", "screenhalf=1", "demoeffects=" + std::to_string(demoeffects), "alias=6",
                     std::string("scene:scn\\") + scene + "\\" + scene + ".lws"});
        const fs::path dump = dir_ / ("dump" + std::to_string(demoeffects));
        fs::remove_all(dump);
        fs::create_directories(dump);
        const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
        EXPECT_EQ(std::system(("LUMENFALL_DUMP_FRAMES='" + dump.string() + "' '" + engine + "' > /dev/null 2>&1").c_str()), 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dump)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> frames;
        for (const std::string& n : names) frames.push_back(ReadAll(n));
        return frames;
    }
    // The rows of a dumped 512 x 384 frame outside the render area, and how many of their
    // pixels are lit (the logo and the panel).
    static std::string Bars(const std::string& ppm, int* lit) {
        const std::string head = "P6\n512 384\n255\n";
        EXPECT_EQ(ppm.substr(0, head.size()), head);
        if (ppm.size() < head.size() + 512u * 384u * 3u) return "";
        const size_t row = 512u * 3u;
        std::string bars = ppm.substr(head.size(), 48 * row) + ppm.substr(head.size() + 336 * row, 48 * row);
        *lit = 0;
        for (size_t i = 0; i < bars.size(); i += 3) *lit += bars[i] || bars[i + 1] || bars[i + 2];
        return bars;
    }
    void ExpectCleanBars(const char* scene, int step, int length) {
        const std::vector<std::string> plain = Frames(scene, 0, step, length);
        const std::vector<std::string> fx = Frames(scene, 1, step, length);
        ASSERT_EQ(plain.size(), fx.size());
        ASSERT_GE(plain.size(), size_t(length / step));
        int differing = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            int litPlain = 0, litFx = 0;
            const std::string a = Bars(plain[i], &litPlain), b = Bars(fx[i], &litFx);
            EXPECT_TRUE(a == b) << scene << ": presented frame " << i << " has effects outside the render area";
            EXPECT_EQ(litPlain, litFx) << scene << ": presented frame " << i;
            differing += plain[i] != fx[i];
        }
        // The effects did draw, inside the render area.
        EXPECT_GT(differing, int(plain.size()) / 4) << scene;
    }
};

TEST_F(EffectsInRenderArea, TheShippedScriptLeavesTheBarsAndThePanelAlone) {
    ExpectCleanBars("atrium", 4, ShippedRun("atrium").length);
}

TEST_F(EffectsInRenderArea, EveryEffectAndPictureKindLeavesTheBarsAndThePanelAlone) {
    // Each effect type in turn on every layer, strong, over ten frames (the blur of type 19
    // among them); each picture kind of both picture layers; the two types that switch
    // settings (12 and 13) are left out.
    std::string script;
    int f = 0;
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19}) {
        for (int layer = 1; layer <= 3; ++layer) {
            char rec[40];
            std::snprintf(rec, sizeof rec, "eff%d %05d     %02d 010 200 2", layer, f, type);
            script += Record(rec);
        }
        f += 10;
    }
    for (int kind = 1; kind <= 7; ++kind) {
        for (int layer = 1; layer <= 2; ++layer) {
            char rec[40];
            std::snprintf(rec, sizeof rec, "pic%d %05d  %02d 01 010", layer, f, kind);
            script += Record(rec);
        }
        f += 10;
    }
    WriteAll(dir_ / "effects.cfg", script + Record("end"));
    ExpectCleanBars("demo", 2, f);
}

}  // namespace

namespace {

// A dumped frame (binary PPM) as 0xRRGGBB pixels.
struct Dump {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};
Dump ReadPpm(const std::string& ppm) {
    Dump d;
    int max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &d.w, &d.h, &max, &used) != 3 || d.w <= 0 || d.h <= 0) return {};
    const size_t start = size_t(used) + 1;
    if (ppm.size() < start + size_t(d.w) * size_t(d.h) * 3) return {};
    d.px.resize(size_t(d.w) * size_t(d.h));
    for (size_t i = 0; i < d.px.size(); ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data()) + start + i * 3;
        d.px[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return d;
}

// One way of showing the frame: the screen mode, the letterbox, the sizefactor, the doubling.
struct Showing {
    int scrmode, screenhalf, sizefactor, filtering;
    std::string Name() const {
        return "scrmode " + std::to_string(scrmode) + (screenhalf ? ", letterbox" : "") + ", sizefactor " +
               std::to_string(sizefactor) + (filtering ? ", doubled" : "");
    }
    // Where the user sees the picture on the page: the screen mode's size, the 16:9 height
    // with the letterbox, then shrunk by the sizefactor (or doubled back to full size), in the
    // middle of the display with the letterbox and at its top-left without.
    void Place(int* x, int* y, int* w, int* h, int* panelLine) const {
        const int dw = scrmode == 0 ? 320 : 512, dh = scrmode == 0 ? 240 : 384;
        const int rh = screenhalf ? (scrmode == 0 ? 180 : 288) : dh;
        const int shift = filtering && sizefactor == 1 ? 0 : sizefactor;
        *w = dw >> shift;
        *h = rh >> shift;
        *x = screenhalf ? (dw - *w) / 2 : 0;
        *y = screenhalf ? (dh - *h) / 2 : 0;
        *panelLine = scrmode == 0 ? 212 : 338;   // the frame-rate panel, drawn over everything
    }
};

class EffectsOnThePicture : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(dir_ / "data" / "log.blf");
    }
    // The frames 0 to length - 1 of a run of the demo scene as presented (the loading
    // screens before them left out).
    std::vector<Dump> Frames(const Showing& sh, const std::vector<std::string>& extra, int length) {
        WriteAll(dir_ / "scn/demo/demo.cfg", Record("framestep=1") + Record("startframe=00000") +
                                                 Record("lengthframe=" + std::to_string(length + 10000).substr(1)) +
                                                 Record("end"));
        std::vector<std::string> cfg = {"scrmode=" + std::to_string(sh.scrmode),
                                        "screenhalf=" + std::to_string(sh.screenhalf),
                                        "sizefactor=" + std::to_string(sh.sizefactor),
                                        "filtering=" + std::to_string(sh.filtering), "volumetric=0",
                                        "scene:scn\\demo\\demo.lws"};
        cfg.insert(cfg.end(), extra.begin(), extra.end());
        WriteConfig(cfg);
        const fs::path dump = dir_ / "dump";
        fs::remove_all(dump);
        fs::create_directories(dump);
        const std::string engine = std::string(LF_RUN_DIR) + "/Lumenfall.dat";
        EXPECT_EQ(std::system(("LUMENFALL_DUMP_FRAMES='" + dump.string() + "' '" + engine + "' > /dev/null 2>&1").c_str()), 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dump)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        std::vector<Dump> frames;
        for (size_t i = names.size() > size_t(length) ? names.size() - size_t(length) : 0; i < names.size(); ++i)
            frames.push_back(ReadPpm(ReadAll(names[i])));
        return frames;
    }
};

// Runs of the same frames with and without the layers: outside the picture (the bars, the
// logo corner of the letterbox, the rest of the page) every pixel stays as it was.
// Returns the pixels inside the picture, above the frame-rate panel, that changed.
int ChangedOnThePicture(const Showing& sh, const Dump& plain, const Dump& fx, const std::string& where,
                        int (*expect)(uint32_t before, uint32_t got) = nullptr) {
    int x0, y0, w, h, panel;
    sh.Place(&x0, &y0, &w, &h, &panel);
    EXPECT_EQ(fx.w, plain.w) << where;
    EXPECT_EQ(fx.h, plain.h) << where;
    if (fx.w != plain.w || fx.h != plain.h || plain.px.empty()) return 0;
    int outside = 0, changed = 0, unlike = 0;
    std::string first, firstUnlike;
    for (int y = 0; y < plain.h; ++y)
        for (int x = 0; x < plain.w; ++x) {
            const bool on = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            const uint32_t a = plain.At(x, y), b = fx.At(x, y);
            if (!on) {
                if (a != b && outside++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
                continue;
            }
            if (y >= panel) continue;
            changed += a != b;
            if (expect && !expect(a, b) && unlike++ == 0) firstUnlike = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    EXPECT_EQ(outside, 0) << where << ": pixels outside the picture changed, the first at " << first;
    EXPECT_EQ(unlike, 0) << where << ": the picture is not covered, the first pixel left at " << firstUnlike;
    return changed;
}

const Showing kShowings[] = {
    {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 1}, {0, 0, 2, 0}, {0, 1, 2, 0},
    {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0}, {1, 0, 2, 0}, {1, 1, 2, 0},
};

// Every effect type of the script (the two that switch render settings draw nothing), fire on
// both picture layers and the negative filter: at every sizefactor, letterboxed or not, each
// covers the picture where it is drawn and leaves the rest of the page as it is. The fade
// (darken by 255) blackens and the brightening by 255 whitens every pixel of the picture.
TEST_F(EffectsOnThePicture, EveryEffectCoversThePictureWhereItIsDrawn) {
    struct Layer {
        std::string name, record;
        int (*expect)(uint32_t, uint32_t);
        bool screenModeZeroOnly = false;
    };
    std::vector<Layer> layers;
    int f = 0;
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19}) {
        char rec[40];
        std::snprintf(rec, sizeof rec, "eff%d %05d     %02d 002 200 2", type % 3 + 1, f, type);
        int (*expect)(uint32_t, uint32_t) = nullptr;
        if (type == 1) expect = [](uint32_t, uint32_t p) { return int(p == 0xFFFFFFu); };
        if (type == 2) expect = [](uint32_t, uint32_t p) { return int(p == 0u); };
        layers.push_back({"effect type " + std::to_string(type), rec, expect});
        f += 2;
    }
    for (const char* kind : {"04", "06"})
        for (int layer = 1; layer <= 2; ++layer) {
            char rec[40];
            std::snprintf(rec, sizeof rec, "pic%d %05d  01 %s 002", layer, f, kind);
            layers.push_back({std::string("picture kind ") + kind + " of pic" + std::to_string(layer), rec, nullptr,
                              std::string(kind) == "06"});
            f += 2;
        }
    // A title centred on the page under the effects, in both runs: where the picture is
    // smaller than the title, the title's rest lies outside the picture and stays as it is.
    char title[40];
    std::snprintf(title, sizeof title, "pic2 00000  02 07 %03d", 2 * 17);
    std::string script;
    for (const Layer& l : layers) script += Record(l.record);
    const int length = f;
    for (const Showing& sh : kShowings) {
        SCOPED_TRACE(sh.Name());
        WriteAll(dir_ / "effects.cfg", Record(title) + Record("end"));
        const std::vector<Dump> plain = Frames(sh, {"demoeffects=1"}, length);
        WriteAll(dir_ / "effects.cfg", Record(title) + script + Record("end"));
        const std::vector<Dump> fx = Frames(sh, {"demoeffects=1"}, length);
        ASSERT_EQ(plain.size(), size_t(length));
        ASSERT_EQ(fx.size(), size_t(length));
        for (size_t i = 0; i < layers.size(); ++i) {
            const Layer& l = layers[i];
            int changed = 0;
            for (int k = 0; k < 2; ++k) {
                const size_t frame = 2 * i + size_t(k);
                // Only the first frame of a fade or brightening goes the whole way (255).
                changed += ChangedOnThePicture(sh, plain[frame], fx[frame],
                                               l.name + ", frame " + std::to_string(frame), k == 0 ? l.expect : nullptr);
            }
            if (!l.screenModeZeroOnly || sh.scrmode == 0) EXPECT_GT(changed, 0) << l.name << " draws nothing on the picture";
        }
    }
}

// Motion blur over the picture alone: its first frame, from sums at zero, halves every
// pixel of the picture, and the title's rest outside the picture stays sharp and bright.
TEST_F(EffectsOnThePicture, MotionBlurCoversThePictureWhereItIsDrawn) {
    WriteAll(dir_ / "effects.cfg", Record("pic2 00000  02 07 004") + Record("end"));
    for (const Showing& sh : kShowings) {
        SCOPED_TRACE(sh.Name());
        const std::vector<Dump> plain = Frames(sh, {"demoeffects=1"}, 4);
        const std::vector<Dump> blurred = Frames(sh, {"demoeffects=1", "motionblur=2"}, 4);
        ASSERT_EQ(plain.size(), 4u);
        ASSERT_EQ(blurred.size(), 4u);
        int (*halved)(uint32_t, uint32_t) = [](uint32_t before, uint32_t got) {
            return int(got == ((before >> 1) & 0x7F7F7Fu));
        };
        int changed = 0;
        for (size_t k = 0; k < 4; ++k)
            changed += ChangedOnThePicture(sh, plain[k], blurred[k], "frame " + std::to_string(k),
                                           k == 0 ? halved : nullptr);
        EXPECT_GT(changed, 0);
    }
}

}  // namespace
