// A frame is a function of that frame alone: rendered after any run of frames before it (any
// start, any step, forwards or back), it equals in every pixel of the render area the same frame
// rendered first after loading the scene. Both shipped scenes through the real loader and frame
// pipeline, at the grid steps, sizes (letterboxed, a width that is not a multiple of 16) and
// launcher options that users set.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/MainLoop.h"
#include "app/RunState.h"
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

// The readers of the render records (the alias=7 smoothing, the effects that draw by object,
// depth of field) read only what the frame itself wrote: the same frame reached by runs of
// frame steps 6 and 4 from other starts, and rendered alone after loading, is the same in
// every pixel, for every smoothing, every such effect, every grid step and both scenes.
enum Extra : unsigned { WithDepthOfField = 1, WithGridOnly = 2, WithVolumetric = 4 };
struct RecordCase {
    const char* name;
    friend void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }
    bool atrium;
    int mode;         // display width; the height is the mode's
    int sizefactor;
    bool letterbox;
    int grid;
    int alias;        // 0, 6 or 7
    int effect;       // script type drawn over every frame; 0 none, -1 the shipped demo script
    unsigned extras;  // Extra: depth of field, no second pass, volumetric light
    int frame;        // the frame compared; the runs reach it from frame - 24
};

class RecordHistory : public DemoScene, public ::testing::WithParamInterface<RecordCase> {
protected:
    void LoadCase(const RecordCase& c) {
        dw_ = c.mode;
        dh_ = ModeHeight(c.mode);
        const int h = c.letterbox ? LetterboxHeight(dh_) : dh_;
        w_ = dw_ >> c.sizefactor;
        h_ = h >> c.sizefactor;
        sizefactor_ = c.sizefactor;
        LoadDemo([&c] {
            if (c.atrium) {
                std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", "scn\\atrium\\atrium.lws");
                ReadSceneConfig();
            }
            EngineSettingsRec& s = EngineSettings;
            s.shadows = s.radiosityshadow = 1;
            s.reflection = 1;
            s.alias = c.alias;
            s.depthoffield = (c.extras & WithDepthOfField) ? 1 : 0;
            s.volumetric = s.volumirror = (c.extras & WithVolumetric) ? 1 : 0;
            s.motionblur = 0;
            s.gridonly = (c.extras & WithGridOnly) ? 1 : 0;
            s.demoeffects = c.effect != 0 ? 1 : 0;
            s.screenhalf = c.letterbox ? 1 : 0;
            s.sizefactor = c.sizefactor;
        });
        if (c.effect < 0) {
            ReadEffectScript(nullptr);
        } else if (c.effect > 0) {
            // From the first frame of the runs on, with the demo's own parameter for a glow.
            char rec[40];
            std::snprintf(rec, sizeof rec, "eff1 %05d     %02d 999 100 2   \r\n", c.frame - 24, c.effect);
            ParseEffectScript(rec, std::strlen(rec));
        }
        ExpandEffectScript();
    }
    // One frame and the effect layers over it, as the run loop draws them at the render area.
    std::vector<uint32_t> Frame(const RecordCase& c, int frame) {
        EngineSettings.gridsize = c.grid;
        win_->ClearScreen(0);
        RunFrame = frame;   // from the first frame of the script on, as the run loop counts
        RenderFrame(w_, h_, sizefactor_, frame, 1, 0, 0.0f);
        if (c.effect != 0)
            for (int layer : {EffLayer3, EffLayer2, EffLayer1})
                ApplyEffLayer(FramePos, FramePage, FramePitch, dw_, h_ << sizefactor_, dh_, w_, h_, frame, layer);
        std::vector<uint32_t> img(size_t(w_) * h_, 0);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) img[size_t(y) * w_ + x] = FramePos[size_t(y) * FramePitch + x];
        return img;
    }
    // The frames from frame - 24 in the given steps; the pictures of frame - 12 and frame.
    std::vector<std::vector<uint32_t>> Run(const RecordCase& c, int step) {
        LoadCase(c);
        std::vector<std::vector<uint32_t>> kept;
        for (int f = c.frame - 24; f <= c.frame; f += step) {
            std::vector<uint32_t> img = Frame(c, f);
            if (f == c.frame - 12 || f == c.frame) kept.push_back(std::move(img));
        }
        Unload();
        return kept;
    }
};

TEST_P(RecordHistory, TheFrameIsTheSameAfterEveryHistory) {
    const RecordCase& c = GetParam();
    const std::vector<std::vector<uint32_t>> six = Run(c, 6), four = Run(c, 4);
    ASSERT_EQ(six.size(), 2u);
    ASSERT_EQ(four.size(), 2u);
    LoadCase(c);
    if (c.effect != 0) ASSERT_TRUE(EffectLayersReadRecords(c.frame)) << "no effect draws by object at " << c.frame;
    const std::vector<uint32_t> alone = Frame(c, c.frame);
    long lit = 0;
    for (uint32_t p : alone) lit += (p & 0xFFFFFFu) != 0;
    // Glow on black leaves only the edges lit.
    ASSERT_GT(lit, long(w_) * h_ / (c.effect == 9 ? 100 : 4)) << "the frame is mostly black";
    auto expectSame = [&](const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int frame,
                          const char* how) {
        const Mismatch m = Differ(got, want, w_, h_);
        char at[96] = "";
        if (m.count) std::snprintf(at, sizeof at, ", the first at (%d,%d): %06x, not %06x", m.x, m.y, m.got, m.want);
        EXPECT_EQ(m.count, 0) << c.name << ", " << w_ << "x" << h_ << ": frame " << frame << " " << how
                              << " differs in " << m.count << " pixels" << at;
    };
    expectSame(six[0], four[0], c.frame - 12, "in steps of 6 and of 4");
    expectSame(six[1], alone, c.frame, "in steps of 6 and rendered alone");
    expectSame(four[1], alone, c.frame, "in steps of 4 and rendered alone");
}

// Whatever the records and hit distances held before (an earlier run, another grid step, the
// memory as it came), the frame is the one rendered after loading.
TEST_P(RecordHistory, TheFrameIsTheSameWhateverTheRecordsHeld) {
    const RecordCase& c = GetParam();
    LoadCase(c);
    const std::vector<uint32_t> clean = Frame(c, c.frame);
    Unload();
    LoadCase(c);
    const size_t n = GridRecordCount(w_, h_);
    uint32_t v = 12345u;
    auto next = [&v] { return v = v * 1103515245u + 12345u; };
    for (size_t i = 0; i < n; ++i) {
        for (int32_t& f : RayRecordGrid[i].f) f = int32_t(next() >> 1);
        // Object numbers and the marks of nothing hit and not traced.
        RayRecordGrid[i].f[0] = int32_t(next() % 40u) - 2;
        RayRecordGrid[i].f[1] = int32_t(next() % 40u) - 2;
        HitDistGrid[2 * i] = float(next() % 100000u);
        HitDistGrid[2 * i + 1] = float(next() % 100000u);
    }
    const std::vector<uint32_t> after = Frame(c, c.frame);
    const Mismatch m = Differ(after, clean, w_, h_);
    char at[96] = "";
    if (m.count) std::snprintf(at, sizeof at, ", the first at (%d,%d): %06x, not %06x", m.x, m.y, m.got, m.want);
    EXPECT_EQ(m.count, 0) << c.name << ", " << w_ << "x" << h_ << ": frame " << c.frame
                          << " over records of another history differs in " << m.count << " pixels" << at;
}

// The second pass marks the sub-blocks it split not only for alias 6 but wherever the records
// are read, for alias 7 and for an effect that draws by object: the fill of the records tells
// by the marks which quarters hold this frame's records.
class SecondPassMarks : public RecordHistory {};

TEST_F(SecondPassMarks, TheSameSubBlocksAreMarkedForEveryReader) {
    for (int grid : {4, 8, 16}) {
        std::vector<uint8_t> marked[3];
        const int aliases[3] = {6, 0, 7}, effects[3] = {0, 6, 0};
        for (int k = 0; k < 3; ++k) {
            const RecordCase c{"marks", false, 800, 2, false, grid, aliases[k], effects[k], 0, 99};
            LoadCase(c);
            Frame(c, c.frame);
            marked[k].assign(size_t(w_) * h_, 0);
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x)
                    marked[k][size_t(y) * w_ + x] =
                        (FrameBuffers[3][size_t(y) * FramePitch + x] & 0x7FFFu) == uint32_t(AAStamp);
            Unload();
        }
        long n = 0;
        for (uint8_t m : marked[0]) n += m;
        EXPECT_GT(n, 100) << "grid " << grid << ": the second pass split no sub-block";
        EXPECT_TRUE(marked[1] == marked[0]) << "grid " << grid << ": the cartoon effect";
        EXPECT_TRUE(marked[2] == marked[0]) << "grid " << grid << ": alias 7";
    }
}

// Script types 6 (cartoon), 7 (edge glow), 8 (smoothing) and 9 (glow on black) draw by object.
const RecordCase RecordCases[] = {
    // name, atrium, mode, sizefactor, letterbox, grid, alias, effect, extras, frame
    {"demo_alias7_grid4", false, 800, 2, false, 4, 7, 0, 0, 99},
    {"demo_alias7_grid8", false, 800, 2, false, 8, 7, 0, 0, 160},
    {"demo_alias7_grid16", false, 800, 2, false, 16, 7, 0, 0, 420},
    {"demo_alias7_grid4_640x360", false, 640, 0, true, 4, 7, 0, 0, 250},
    {"demo_alias7_grid8_320x180", false, 320, 0, true, 8, 7, 0, 0, 330},
    {"demo_alias0_cartoon_grid4", false, 800, 2, false, 4, 0, 6, 0, 215},
    {"demo_alias0_edgeglow_grid8", false, 320, 0, true, 8, 0, 7, 0, 310},
    {"demo_alias0_smoothing_grid16", false, 800, 2, true, 16, 0, 8, 0, 130},
    {"demo_alias0_glowonblack_grid4", false, 800, 2, false, 4, 0, 9, 0, 480},
    {"demo_alias6_cartoon_grid16", false, 800, 2, false, 16, 6, 6, 0, 60},
    {"demo_alias6_edgeglow_grid4", false, 800, 2, true, 4, 6, 7, 0, 300},
    {"demo_alias6_smoothing_grid8", false, 800, 2, false, 8, 6, 8, 0, 390},
    {"demo_alias7_glowonblack_grid8", false, 800, 2, false, 8, 7, 9, 0, 200},
    {"demo_alias7_cartoon_grid8", false, 320, 0, true, 8, 7, 6, 0, 520},
    {"demo_alias7_edgeglow_grid16", false, 800, 2, false, 16, 7, 7, 0, 90},
    {"demo_shipped_script_cartoon", false, 800, 2, false, 4, 6, -1, 0, 222},
    {"demo_shipped_script_edgeglow", false, 640, 0, true, 4, 7, -1, 0, 312},
    {"demo_alias7_depthoffield_grid8", false, 800, 2, false, 8, 7, 0, WithDepthOfField, 240},
    {"demo_alias0_depthoffield_grid16", false, 800, 2, true, 16, 0, 0, WithDepthOfField, 350},
    {"demo_gridonly_cartoon_grid8", false, 800, 2, false, 8, 0, 6, WithGridOnly, 150},
    {"demo_alias7_depthoffield_volumetric_grid4", false, 800, 2, false, 4, 7, 0,
     WithDepthOfField | WithVolumetric, 470},
    {"demo_alias6_volumetric_cartoon_grid4", false, 320, 0, true, 4, 6, 6, WithVolumetric, 110},
    {"demo_alias7_volumetric_glow_grid8", false, 800, 2, false, 8, 7, 7, WithVolumetric, 280},
    {"demo_alias0_edgeglow_grid1", false, 800, 2, false, 1, 0, 7, 0, 170},
    {"atrium_alias7_edgeglow_grid8_sizefactor1", true, 640, 1, true, 8, 7, 7, 0, 230},
    {"atrium_alias7_grid4", true, 800, 2, false, 4, 7, 0, 0, 120},
    {"atrium_alias7_grid8", true, 320, 0, true, 8, 7, 0, 0, 300},
    {"atrium_alias7_grid16", true, 800, 2, false, 16, 7, 0, 0, 200},
    {"atrium_alias0_cartoon_grid8", true, 800, 2, false, 8, 0, 6, 0, 260},
    {"atrium_alias6_edgeglow_grid16", true, 800, 2, true, 16, 6, 7, 0, 80},
    {"atrium_alias0_smoothing_grid4", true, 320, 0, true, 4, 0, 8, 0, 360},
    {"atrium_alias6_glowonblack_grid8", true, 800, 2, false, 8, 6, 9, 0, 180},
    {"atrium_alias7_cartoon_grid16", true, 800, 2, false, 16, 7, 6, 0, 40},
    {"atrium_alias7_edgeglow_grid4", true, 800, 2, false, 4, 7, 7, 0, 330},
    {"atrium_alias7_depthoffield_grid16", true, 800, 2, false, 16, 7, 0, WithDepthOfField, 150},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordHistory, ::testing::ValuesIn(RecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

}  // namespace
