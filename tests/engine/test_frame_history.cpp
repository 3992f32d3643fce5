// A frame is a function of that frame alone: rendered after any run of frames before it (any
// start, any step, forwards or back), it equals in every pixel of the render area the same frame
// rendered first after loading the scene. Both shipped scenes through the real loader and frame
// pipeline, at the grid steps, sizes (letterboxed, a width that is not a multiple of 16) and
// launcher options that users set.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "lights_test_util.h"

namespace {

using namespace lighttest;

enum Option : unsigned {
    Shadows = 1, Reflection = 2, Alias = 4, DepthOfField = 8, AreaLights = 16, Radiosity = 32, Volumetric = 64,
    // The launcher's buttons for the scenes' defaults: shadows, reflection and anti-aliasing, with
    // volumetric light as the launcher writes it.
    Launcher = Shadows | Reflection | Alias | Volumetric,
    All = Launcher | DepthOfField | AreaLights | Radiosity,
};

struct HistoryCase {
    const char* name;
    friend void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }
    bool atrium;
    int mode;        // display width; the height is the mode's
    int sizefactor;
    bool letterbox;
    int grid;
    unsigned options;
    int start, step, frames;
};

int ModeHeight(int w) { return w == 320 ? 240 : w == 512 ? 384 : w == 640 ? 480 : w == 800 ? 600 : 768; }

void Settings(const HistoryCase& c) {
    if (c.atrium) {
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", "scn\\atrium\\atrium.lws");
        ReadSceneConfig();
    }
    EngineSettingsRec& s = EngineSettings;
    const unsigned o = c.options;
    s.shadows = (o & Shadows) ? 1 : 0;
    s.radiosityshadow = s.shadows;
    s.reflection = (o & Reflection) ? 1 : 0;
    s.alias = (o & Alias) ? 6 : 0;
    s.depthoffield = (o & DepthOfField) ? 1 : 0;
    s.arealightmaxnodes = (o & AreaLights) ? 9999 : 0;
    s.radiosity = (o & Radiosity) ? 1 : 0;
    s.volumetric = (o & Volumetric) ? 1 : 0;
    s.volumirror = s.volumetric;
    s.motionblur = 0;
    s.screenhalf = c.letterbox ? 1 : 0;
    s.sizefactor = c.sizefactor;
}

class FrameHistory : public DemoScene, public ::testing::WithParamInterface<HistoryCase> {
protected:
    void LoadCase(const HistoryCase& c) {
        dw_ = c.mode;
        dh_ = ModeHeight(c.mode);
        const int h = c.letterbox ? LetterboxHeight(dh_) : dh_;
        w_ = dw_ >> c.sizefactor;
        h_ = h >> c.sizefactor;
        sizefactor_ = c.sizefactor;
        LoadDemo([&c] { Settings(c); });
    }
};

// Differing pixels of two pictures of the render area, and the first of them.
struct Mismatch {
    long count = 0;
    int x = -1, y = -1;
    uint32_t got = 0, want = 0;
};
Mismatch Differ(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w, int h) {
    Mismatch m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = got[size_t(y) * w + x] & 0xFFFFFFu, b = want[size_t(y) * w + x] & 0xFFFFFFu;
            if (a == b) continue;
            if (m.count++ == 0) { m.x = x; m.y = y; m.got = a; m.want = b; }
        }
    return m;
}

TEST_P(FrameHistory, EveryFrameOfARunEqualsTheSameFrameRenderedFirst) {
    const HistoryCase& c = GetParam();
    LoadCase(c);
    std::vector<int> frames;
    std::vector<std::vector<uint32_t>> run;
    for (int k = 0; k < c.frames; ++k) {
        frames.push_back(c.start + k * c.step);
        run.push_back(Render(frames.back(), c.grid));
    }
    long lit = 0;
    for (uint32_t p : run.back()) lit += (p & 0xFFFFFFu) != 0;
    ASSERT_GT(lit, long(w_) * h_ / 2) << "the frame is mostly black";
    // The first frame of the run is itself a first frame: the others against fresh loads.
    for (size_t k = 1; k < frames.size(); ++k) {
        Unload();
        LoadCase(c);
        const std::vector<uint32_t> fresh = Render(frames[k], c.grid);
        const Mismatch m = Differ(run[k], fresh, w_, h_);
        char at[96] = "";
        if (m.count) std::snprintf(at, sizeof at, ", the first at (%d,%d): %06x, fresh %06x", m.x, m.y, m.got, m.want);
        EXPECT_EQ(m.count, 0) << c.name << ", " << w_ << "x" << h_ << ": frame " << frames[k] << " after frame "
                              << frames[k - 1] << " differs from it rendered first in " << m.count << " pixels" << at;
    }
}

const HistoryCase Cases[] = {
    // The launcher's defaults: 640 x 480 letterboxed to 640 x 360, grid 4.
    {"demo_launcher_defaults", false, 640, 0, true, 4, Launcher, 398, 1, 3},
    {"demo_grid8_step7", false, 320, 0, false, 8, Shadows | Reflection, 0, 7, 3},
    {"demo_grid16_backwards", false, 320, 0, false, 16, Shadows | Reflection, 300, -10, 3},
    {"demo_grid4_backwards_letterbox", false, 512, 0, true, 4, Shadows | Reflection, 451, -3, 3},
    // 800 x 600 at size factor 2: 200 columns, not a multiple of 16.
    {"demo_width200_grid4", false, 800, 2, false, 4, Shadows | Reflection, 120, 5, 3},
    {"demo_width200_grid8_letterbox", false, 800, 2, true, 8, Launcher, 560, 13, 3},
    {"demo_depthoffield", false, 320, 0, false, 4, Shadows | Reflection | DepthOfField, 200, 2, 3},
    {"demo_arealights", false, 320, 0, false, 4, Shadows | Reflection | AreaLights, 290, 9, 3},
    {"demo_radiosity", false, 320, 0, false, 4, Shadows | Reflection | Radiosity, 50, 1, 3},
    {"demo_volumetric_alias_grid4", false, 320, 0, false, 4, Launcher, 470, -1, 3},
    {"demo_everything_grid16", false, 320, 0, true, 16, All, 100, 25, 3},
    {"atrium_launcher_defaults", true, 640, 0, true, 4, Launcher, 150, 1, 3},
    {"atrium_grid8_backwards", true, 320, 0, false, 8, Shadows | Reflection, 400, -7, 3},
    {"atrium_width200_grid16", true, 800, 2, false, 16, Shadows | Reflection, 30, 4, 3},
    {"atrium_everything_grid4", true, 320, 0, true, 4, All, 250, 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameHistory, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<HistoryCase>& i) { return std::string(i.param.name); });

}  // namespace
