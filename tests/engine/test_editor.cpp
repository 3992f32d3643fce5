// Editor mode: keys on the working values, G and Space between them and the object under
// the centre, the side files written back, and the overlay drawn over the frame.
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>

#include "app/MainLoop.h"
#include "app/PicturePools.h"
#include "render/raypreselect.h"
#include "editor_fixture.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"
#include "scene/raymath.h"

using namespace edfix;

namespace {

// Virtual-key codes of the editor's keys.
enum : int {
    kPgUp = 0x21, kPgDn = 0x22, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kSpace = 0x20,
    kNum1 = 0x61, kNum3 = 0x63, kNum4 = 0x64, kNum5 = 0x65, kNum6 = 0x66, kNumPlus = 0x6B, kNumMinus = 0x6D,
    kNumDot = 0x6E, kF1 = 0x70, kF3 = 0x72, kOem1 = 0xBA, kOemPlus = 0xBB, kOemMinus = 0xBD, kOem2 = 0xBF,
    kOem3 = 0xC0, kOem4 = 0xDB, kOem7 = 0xDE,
};

// The working values of program start, written out here by hand.
EditMaterialRec StartValues() {
    EditMaterialRec m{};
    m.bxy2 = m.bxy1 = 1.0f;
    m.pho = m.dii = 100;
    m.rd1 = m.rd2 = m.rd3 = 1;
    m.x2 = m.y2 = 127.999f;
    m.u[2] = m.u[3] = 127.999f;
    m.v[1] = m.v[2] = 127.999f;
    return m;
}

// A material for the side files that differs from the start values in every value G takes.
EditMaterialRec Stored() {
    EditMaterialRec m = StartValues();
    m.tex = 3, m.glo = 4, m.mir = 6, m.bum = 1, m.pht2 = 2, m.dft2 = 5, m.shg = 2;
    m.pht1 = 1, m.dft1 = 1, m.bmn = 2, m.bupA = 300, m.bupB = 7, m.bxy2 = -1, m.bxy1 = 1, m.add = 2;
    m.pho = 23, m.dii = 27, m.rad = 46;
    m.phm = 16, m.dim = 5, m.ani = 2, m.rd1 = 3, m.rd2 = 4, m.rd3 = 5;
    return m;
}

// What G takes from the side files of Stored(): the tenths and hundredths it wrote as floats
// (7 x 0.1f = 0.69999999, 23 x 0.01f = 0.22999999, 27 x 0.01f = 0.26999998, 46 x 0.01f =
// 0.45999998) come back truncated, one lower.
EditMaterialRec Picked() {
    EditMaterialRec m = Stored();
    m.bupB = 6, m.pho = 22, m.dii = 26, m.rad = 45;
    return m;
}

// ---- the keys alone ---------------------------------------------------------------------------

class EditorKeyTable : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEditorState();
        savedCount_ = TextureCount;
        TextureCount = kPoolCount;
    }
    void TearDown() override {
        TextureCount = savedCount_;
        ResetEditorState();
    }
    // Keys, each with its held-frame count.
    void Press(std::initializer_list<std::pair<int, int>> keys) {
        for (auto k : keys) EditorKeys(k.first, k.second, &runFrame_, &framestep_);
    }
    void Press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) EditorKeys(key, 1, &runFrame_, &framestep_);
    }
    int runFrame_ = 0, framestep_ = 1, savedCount_ = 0;
};

TEST_F(EditorKeyTable, StartValuesAreThoseOfTheTable) {
    const EditMaterialRec want = StartValues();
    EXPECT_EQ(std::memcmp(&EditMaterial, &want, sizeof want), 0);
    EXPECT_EQ(TextureMode, 0);
    EXPECT_EQ(EditCorner, 0);
    EXPECT_EQ(PreviewScale, 1);
}

TEST_F(EditorKeyTable, NumpadMovesGrowWithTheHeldFramesAndAreClamped) {
    // After a frame without a key: 1, 2 and 3 texels.
    Press({{kNum6, 1}, {kNum6, 2}, {kNum6, 3}});
    EXPECT_EQ(EditMaterial.x1, 6.0f);
    EXPECT_EQ(EditMaterial.y1, 0.0f);
    // Below 0 it stays at 0.
    Press({{kNum4, 1}, {kNum4, 2}, {kNum4, 3}, {kNum4, 4}});
    EXPECT_EQ(EditMaterial.x1, 0.0f);
    // Corner 2 (x2, y2) beyond 4096: 4095.999.
    Press(kNumPlus, 2);
    ASSERT_EQ(EditCorner, 2);
    EditMaterial.x2 = 4090.0f;
    Press({{kNum3, 10}});
    EXPECT_EQ(EditMaterial.x2, 4095.999f);
    EXPECT_EQ(EditMaterial.y2, 127.999f + 10.0f);
    // Corner mode: numpad 1 moves corner 2's u and v.
    Press(0x4D);
    Press({{kNum1, 2}});
    EXPECT_EQ(EditMaterial.u[2], 127.999f - 2.0f);
    EXPECT_EQ(EditMaterial.v[2], 127.999f + 2.0f);
    EXPECT_EQ(EditMaterial.x2, 4095.999f);
}

TEST_F(EditorKeyTable, NumpadFiveMakesASquareOfThePreviewScale) {
    Press(0x33);   // 4
    ASSERT_EQ(PreviewScale, 4);
    EditMaterial.x1 = 7.0f;
    EditMaterial.u[1] = 9.0f;
    Press(kNum5);
    const float s = 4 * 127.999f;   // 511.996
    EXPECT_EQ(EditMaterial.x1, 0.0f);
    EXPECT_EQ(EditMaterial.y1, 0.0f);
    EXPECT_EQ(EditMaterial.x2, s);
    EXPECT_EQ(EditMaterial.y2, s);
    const float u[4] = {0, 0, s, s}, v[4] = {0, s, s, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(EditMaterial.u[c], u[c]) << c;
        EXPECT_EQ(EditMaterial.v[c], v[c]) << c;
    }
    // Preview scales: 1, 2, 4 and 8/16 by turns.
    const std::pair<int, int> scales[] = {{0x31, 1}, {0x32, 2}, {0x34, 8}, {0x34, 16}, {0x34, 8}, {0x33, 4}};
    for (auto p : scales) {
        Press(p.first);
        EXPECT_EQ(PreviewScale, p.second) << p.first;
    }
}

TEST_F(EditorKeyTable, CornerSelectionDiffersBetweenTheModes) {
    Press(kNumMinus);
    EXPECT_EQ(EditCorner, 3);
    Press(kNumPlus);
    EXPECT_EQ(EditCorner, 0);
    Press(0x4D);
    ASSERT_EQ(TextureMode, 1);
    Press(kNumMinus);
    EXPECT_EQ(EditCorner, 1);
    Press(kNumPlus, 3);
    EXPECT_EQ(EditCorner, 0);
    // R turns the corners by one.
    EditMaterial.u[0] = 1, EditMaterial.u[1] = 2, EditMaterial.u[2] = 3, EditMaterial.u[3] = 4;
    Press(0x52);
    const float u[4] = {2, 3, 4, 1}, v[4] = {127.999f, 127.999f, 0, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(EditMaterial.u[c], u[c]) << c;
        EXPECT_EQ(EditMaterial.v[c], v[c]) << c;
    }
}

TEST_F(EditorKeyTable, RadiositySteps) {
    // The sequence from 0, written out.
    std::vector<int> want;
    for (int v = 10; v <= 90; v += 10) want.push_back(v);
    for (int v = 150; v <= 450; v += 50) want.push_back(v);
    for (int v = 600; v <= 1900; v += 100) want.push_back(v);
    for (int v = 2500; v <= 9500; v += 500) want.push_back(v);
    for (int v = 11000; v <= 29000; v += 1000) want.push_back(v);
    want.push_back(0);
    for (size_t i = 0; i < want.size(); ++i) {
        Press(kOemMinus);
        ASSERT_EQ(EditMaterial.rad, want[i]) << "step " << i;
    }
}

TEST_F(EditorKeyTable, ValueCyclesAndBounds) {
    struct Case {
        const char* what;
        std::function<void()> before;
        int key, times;
        std::function<bool()> holds;
    };
    EditMaterialRec& m = EditMaterial;
    const Case cases[] = {
        {"ani 32 -> 0", [&] { m.ani = 32; }, 0x30, 1, [&] { return m.ani == 0; }},
        {"ani +1", [] {}, 0x30, 3, [&] { return m.ani == 3; }},
        {"rd1 15 -> 1", [&] { m.rd1 = 15; }, kF1, 1, [&] { return m.rd1 == 1; }},
        {"rd3 +1", [] {}, kF3, 2, [&] { return m.rd3 == 3 && m.rd1 == 1 && m.rd2 == 1; }},
        {"phm 16 -> 0", [&] { m.phm = 16; }, 0x4C, 1, [&] { return m.phm == 0; }},
        {"dim 16 -> 0", [&] { m.dim = 16; }, 0x37, 1, [&] { return m.dim == 0; }},
        {"bmn 6 -> 0", [&] { m.bmn = 6; }, 0x42, 1, [&] { return m.bmn == 0; }},
        {"gen 3 -> 0", [&] { m.gen = 3; }, 0x48, 1, [&] { return m.gen == 0; }},
        {"tet 2 -> 0", [&] { m.tet = 2; }, 0x54, 1, [&] { return m.tet == 0; }},
        {"bup A 19900 -> 0", [&] { m.bupA = 19900; }, 0x4E, 1, [&] { return m.bupA == 0; }},
        {"bup B 99 -> 0", [&] { m.bupB = 99; }, 0x4A, 1, [&] { return m.bupB == 0; }},
        {"pht flag toggles", [] {}, 0x4F, 3, [&] { return m.pht1 == 1; }},
        {"dft flag toggles", [] {}, kOem4, 2, [&] { return m.dft1 == 0; }},
        {"pho at most 999", [&] { m.pho = 998; }, 0x50, 3, [&] { return m.pho == 999; }},
        {"pho at least 0", [&] { m.pho = 1; }, kOem3, 3, [&] { return m.pho == 0; }},
        {"dii at most 999", [&] { m.dii = 999; }, 0x36, 1, [&] { return m.dii == 999; }},
        {"dii at least 0", [&] { m.dii = 0; }, 0x35, 1, [&] { return m.dii == 0; }},
        {"add", [] {}, 0x56, 3, [&] { return m.add == 3.0f; }},
        {"add down", [] {}, 0x46, 2, [&] { return m.add == -2.0f; }},
        {"texture at the last picture", [&] { m.tex = kPoolCount - 1; }, kPgUp, 1, [&] { return m.tex == 7; }},
        {"texture at 0", [] {}, kPgDn, 1, [&] { return m.tex == 0; }},
        {"glow up", [] {}, kUp, 9, [&] { return m.glo == 7; }},
        {"glow down", [&] { m.glo = 3; }, kDown, 1, [&] { return m.glo == 2; }},
        {"mirror", [] {}, 0x41, 2, [&] { return m.mir == 2; }},
        {"mirror down", [&] { m.mir = 2; }, 0x59, 1, [&] { return m.mir == 1; }},
        {"bump", [] {}, 0x53, 1, [&] { return m.bum == 1; }},
        {"bump down", [&] { m.bum = 1; }, 0x58, 2, [&] { return m.bum == 0; }},
        {"second pht", [] {}, kOem1, 1, [&] { return m.pht2 == 1; }},
        {"second pht down", [&] { m.pht2 = 5; }, kOem7, 1, [&] { return m.pht2 == 4; }},
        {"second dft", [] {}, kOemPlus, 8, [&] { return m.dft2 == 7; }},
        {"second dft down", [&] { m.dft2 = 5; }, kOem2, 1, [&] { return m.dft2 == 4; }},
        {"shadow glow", [] {}, 0x39, 2, [&] { return m.shg == 2; }},
        {"shadow glow down", [&] { m.shg = 2; }, 0x38, 3, [&] { return m.shg == 0; }},
    };
    for (const Case& c : cases) {
        ResetEditorState();
        c.before();
        Press(c.key, c.times);
        EXPECT_TRUE(c.holds()) << c.what;
    }
    // The bound follows the pool, and never passes the 512-entry tables.
    ResetEditorState();
    TextureCount = 600;
    m.tex = 510;
    Press(kPgUp, 3);
    EXPECT_EQ(m.tex, 511);
}

TEST_F(EditorKeyTable, BumpPairCycle) {
    const float pairs[][4] = {{-1, -1, 1, 1}, {1, -1, -1, -1}, {-1, 1, 1, -1}, {1, 1, -1, 1}, {0, 0, 1, 1},
                              {0.5f, 1, 0.5f, 1}, {0, 1, 0, 1}};
    for (const auto& p : pairs) {
        EditMaterial.bxy2 = p[0];
        EditMaterial.bxy1 = p[1];
        Press(0x4B);
        EXPECT_EQ(EditMaterial.bxy2, p[2]) << p[0] << "," << p[1];
        EXPECT_EQ(EditMaterial.bxy1, p[3]) << p[0] << "," << p[1];
    }
}

TEST_F(EditorKeyTable, FrameKeys) {
    runFrame_ = 49;
    Press(kLeft);
    EXPECT_EQ(runFrame_, 49);
    Press(kRight);
    EXPECT_EQ(runFrame_, 99);
    Press(kLeft);
    EXPECT_EQ(runFrame_, 49);
    Press(kNumDot);
    EXPECT_EQ(framestep_, 0);
}

// ---- the clipped line -----------------------------------------------------------------------

TEST(EditorLine, DrawsOnlyInsideTheDisplayAndEndsInTime) {
    constexpr int W = 32, H = 24, Pitch = 40, Rows = 30;
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        int result;
        std::vector<std::pair<int, int>> pixels;   // empty: see the rule below
        std::function<bool(int, int)> rule;        // which pixels the line sets
    };
    auto none = [](int, int) { return false; };
    const float inf = INFINITY, nan = NAN;
    const Case cases[] = {
        {"four pixels of line 0", 0, 0, 4, 0, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, nullptr},
        {"a point", 10, 10, 10, 10, 0, {}, none},
        {"shorter than a pixel", 10, 10, 10.5f, 10.5f, 0, {}, none},
        {"wholly left", -5, 3, -1, 20, 0, {}, none},
        {"wholly below", 3, 30, 20, 25, 0, {}, none},
        {"vertical", 5, 2, 5, 6, 1, {{5, 2}, {5, 3}, {5, 4}, {5, 5}}, nullptr},
        {"huge ends, row 5", -1e30f, 5, 1e30f, 5, 1, {}, [](int, int y) { return y == 5; }},
        {"huge diagonal", -4e9f, -4e9f, 4e9f, 4e9f, 1, {}, [](int x, int y) { return x == y; }},
        {"infinite end", 3, -inf, 3, inf, 0, {}, none},
        {"NaN end", nan, 3, 10, 3, 0, {}, none},
        {"NaN other end", 2, 3, 10, nan, 0, {}, none},
        {"partly outside", 28, 3, 40, 3, 1, {{28, 3}, {29, 3}, {30, 3}, {31, 3}}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> page(size_t(Pitch) * Rows, 0x123456);
        const auto start = std::chrono::steady_clock::now();
        int r = DrawClippedLineOn(page.data(), Pitch, W, H, c.x0, c.y0, c.x1, c.y1, 0xFFE0);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_LT(secs, 1.0) << c.what;
        for (int y = 0; y < Rows; ++y)
            for (int x = 0; x < Pitch; ++x) {
                bool want = false;
                if (c.rule) want = x < W && y < H && c.rule(x, y);
                else
                    for (auto p : c.pixels) want = want || (p.first == x && p.second == y);
                const uint32_t px = page[size_t(y) * Pitch + size_t(x)];
                ASSERT_EQ(px, want ? 0xF8FC00u : 0x123456u) << c.what << " at " << x << "," << y;
            }
    }
}

// ---- whole editor runs: the side files --------------------------------------------------------

// What Space leaves in the side files for object o from the working values m, the textures
// raised by texAdd (bounded by the pool).
void ExpectApplied(SideSet& s, int o, const EditMaterialRec& m, int texAdd = 0) {
    auto tex = [&](int t) { return uint32_t(std::min(t + texAdd, kPoolCount - 1)); };
    auto set1 = [&](const char* e, uint32_t v) { Set(s[e], 1, o, 0, v); };
    auto set2 = [&](const char* e, uint32_t a, uint32_t b) {
        Set(s[e], 2, o, 0, a);
        Set(s[e], 2, o, 1, b);
    };
    set1(".tex", tex(m.tex));
    set1(".glo", tex(m.glo));
    set1(".mir", tex(m.mir));
    set1(".bum", tex(m.bum));
    set1(".shg", tex(m.shg));
    set2(".pht", tex(m.pht2), uint32_t(m.pht1));
    set2(".dft", tex(m.dft2), uint32_t(m.dft1));
    set1(".tet", uint32_t(m.tet));
    set1(".tx1", Bits(m.x1));
    set1(".tx2", Bits(m.x2));
    set1(".ty1", Bits(m.y1));
    set1(".ty2", Bits(m.y2));
    set2(".bup", Bits(float(m.bupB) * 0.1f), Bits(float(m.bupA)));
    set2(".bxy", Bits(m.bxy2), Bits(m.bxy1));
    set1(".pho", Bits(float(m.pho) * 0.01f));
    set1(".dii", Bits(float(m.dii) * 0.01f));
    set1(".rad", Bits(float(m.rad) * 0.01f));
    set1(".phm", uint32_t(m.phm));
    set1(".dim", uint32_t(m.dim));
    set1(".bmn", uint32_t(m.bmn));
    set1(".add", Bits(m.add));
    set1(".ani", uint32_t(m.ani));
    set1(".rd1", uint32_t(m.rd1));
    set1(".rd2", uint32_t(m.rd2));
    set1(".rd3", uint32_t(m.rd3));
    for (int k = 0; k < 4; ++k) {
        Set(s[".uvt"], 8, o, k, Bits(m.u[k]));
        Set(s[".uvt"], 8, o, 4 + k, Bits(m.v[k]));
    }
    s[".gen"][size_t(o) * 4] = char(uint8_t(m.gen));
    // The light files cover the objects from the first light's on: the last ones.
    const int objects = int(s[".tex"].size() / 4), first = objects - int(s[".ltex"].size() / 4);
    if (o >= first) {
        Set(s[".ltex"], 1, o - first, 0, tex(m.tex));
        Set(s[".lglo"], 1, o - first, 0, tex(m.glo));
        Set(s[".lmir"], 1, o - first, 0, tex(m.mir));
    }
}

// Every side file as expected; of ".gen" only the first byte of each record counts, since
// each record carries the values of the next objects in its other bytes.
void ExpectSides(const SideSet& got, const SideSet& want, const std::string& what) {
    for (const char* e : kSideExts) {
        const std::string& g = got.at(e);
        const std::string& w = want.at(e);
        ASSERT_EQ(g.size(), w.size()) << what << " " << e;
        if (std::string(e) == ".gen") {
            for (size_t i = 0; i < g.size(); i += 4) EXPECT_EQ(g[i], w[i]) << what << " .gen record " << i / 4;
            continue;
        }
        if (g == w) continue;
        for (size_t i = 0; i + 4 <= g.size(); i += 4)
            EXPECT_EQ(Get(g, 1, int(i / 4)), Get(w, 1, int(i / 4))) << what << " " << e << " value " << i / 4;
    }
}

// A key script: each key the given number of frames after the one before (the first after
// frame 3), then Esc.
std::string Script(const std::vector<std::pair<int, int>>& keys) {
    std::ostringstream o;
    int frame = 3;
    for (auto k : keys) {
        frame += k.first;
        o << frame << ":0x" << std::hex << k.second << std::dec << ",";
    }
    o << frame + 3 << ":ESC";
    return o.str();
}
// Keys one every other frame, so none counts as held.
std::vector<std::pair<int, int>> Spaced(std::initializer_list<int> keys) {
    std::vector<std::pair<int, int>> v;
    for (int k : keys) v.push_back({2, k});
    return v;
}

class EditorSideFiles : public EditorFolder {
protected:
    // The scene's side files after a run without edits.
    SideSet Baseline(int startframe) {
        WriteEditorConfig(startframe);
        ResetSceneTables();
        EXPECT_EQ(Run({{"LUMENFALL_KEYS", "3:ESC"}}), 0);
        return ReadSides();
    }
    // Runs the script on the given side files; the side files after the run.
    SideSet RunScript(const SideSet& before, int startframe, const std::string& script,
                      std::vector<std::string> config = {}) {
        WriteSides(before);
        WriteEditorConfig(startframe, config);
        ResetSceneTables();
        ResetEditorState();
        EXPECT_EQ(Run({{"LUMENFALL_KEYS", script}}), 0);
        return ReadSides();
    }
};

TEST_F(EditorSideFiles, KeyScriptsChangeExactlyThePickedObject) {
    const SideSet base = Baseline(0);
    ASSERT_EQ(base.at(".tex").size(), 386u * 4u);   // the plane, the 384 slices, the backdrop
    struct Case {
        const char* what;
        int startframe;
        std::function<void(SideSet&)> prepare;     // changes to the side files before the run
        std::vector<std::pair<int, int>> keys;     // (frames after the key before, key)
        std::function<void(EditMaterialRec&)> values;   // the working values Space writes
        int group;                                 // objects Space writes from object o on
        int o;
    };
    const Case cases[] = {
        {"Esc without Space", 0, nullptr, Spaced({kPgUp, 0x50, kNum6, 0x4B}), nullptr, 0, 0},
        {"Space with the start values", 0, nullptr, Spaced({kSpace}), [](EditMaterialRec&) {}, 1, 0},
        {"textures and values", 0, nullptr,
         Spaced({kPgUp, kPgUp, kUp, 0x41, 0x53, kOem1, kOemPlus, 0x39, 0x4F, kOem4, 0x42, 0x4E, 0x4A, 0x4B, 0x56,
                 0x50, 0x36, 0x4C, 0x37, 0x30, kOemMinus, kOemMinus, kF1, 0x71, kF3, 0x48, 0x54, kSpace}),
         [](EditMaterialRec& m) {
             m.tex = 2, m.glo = 1, m.mir = 1, m.bum = 1, m.pht2 = 1, m.dft2 = 1, m.shg = 1;
             m.pht1 = 1, m.dft1 = 1, m.bmn = 1, m.bupA = 100, m.bupB = 1, m.bxy2 = -1, m.bxy1 = 1, m.add = 1;
             m.pho = 101, m.dii = 101, m.phm = 1, m.dim = 1, m.ani = 1, m.rad = 20, m.rd1 = m.rd2 = m.rd3 = 2;
             m.gen = 1, m.tet = 1;
         },
         1, 0},
        {"window corners held and clamped", 0, nullptr,
         {{2, kNum6}, {1, kNum6}, {1, kNum6}, {2, kNumPlus}, {2, kNum3}, {2, kSpace}},
         [](EditMaterialRec& m) { m.x1 = 6, m.x2 = 127.999f + 1.0f, m.y1 = 1; }, 1, 0},
        {"corner mode, previous corner, turn", 0, nullptr, Spaced({0x4D, kNumMinus, kNum3, 0x52, kSpace}),
         [](EditMaterialRec& m) {
             // Corner 1 moved to (1, 128.999), then the corners turned by one.
             const float u[4] = {1, 127.999f, 127.999f, 0}, v[4] = {127.999f + 1.0f, 127.999f, 0, 0};
             for (int c = 0; c < 4; ++c) m.u[c] = u[c], m.v[c] = v[c];
         },
         1, 0},
        {"window mode, previous corner is corner 3", 0, nullptr, Spaced({kNumMinus, kNum3, kSpace}),
         [](EditMaterialRec& m) { m.x1 = 1, m.y2 = 127.999f + 1.0f; }, 1, 0},
        {"G takes the material, truncated", 0, [](SideSet& s) { ExpectApplied(s, 0, Stored()); },
         Spaced({0x47, 0x4C, kSpace}),
         [](EditMaterialRec& m) {
             m = Picked();
             m.phm = 0;   // L after G: 16 -> 0
         },
         1, 0},
        {"G twice takes the window second", 0,
         [](SideSet& s) {
             EditMaterialRec m = Stored();
             m.x1 = 10, m.y2 = 4100, m.tet = 2, m.v[1] = -3, m.u[2] = NAN;
             ExpectApplied(s, 0, m);
         },
         Spaced({0x47, 0x47, kSpace}),
         [](EditMaterialRec& m) {
             m = Picked();
             m.x1 = 10, m.y2 = 4095.999f, m.tet = 2, m.v[1] = 0, m.u[2] = 0;
         },
         1, 0},
        {"value cycles through G", 0,
         [](SideSet& s) {
             EditMaterialRec m = Stored();
             m.ani = 32, m.rd1 = 15, m.dim = 16, m.bmn = 6, m.rad = 29000, m.bupB = 99, m.bupA = 19900;
             ExpectApplied(s, 0, m);
         },
         Spaced({0x47, 0x30, kF1, 0x37, 0x42, kOemMinus, 0x4A, 0x4E, kSpace}),
         [](EditMaterialRec& m) {
             m = Picked();
             m.ani = 0, m.rd1 = 1, m.dim = 0, m.bmn = 0, m.rad = 0, m.bupB = 0, m.bupA = 0;
         },
         1, 0},
        {"slice group of a volume", 100, nullptr, Spaced({kPgUp, kUp, kUp, kSpace}),
         [](EditMaterialRec& m) { m.tex = 1, m.glo = 2; }, 64, 65},
        {"slice group at the last picture", 100, nullptr, Spaced({0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, kSpace}),
         [](EditMaterialRec& m) { m.mir = 7; }, 64, 65},
        {"nothing under the centre", 200, nullptr, Spaced({kPgUp, 0x47, kSpace}), nullptr, 0, 0},
        {"Space with sizefactor 1", -1, nullptr, Spaced({kPgUp, kSpace}), nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SideSet before = base;
        if (c.prepare) c.prepare(before);
        std::vector<std::string> config;
        int start = c.startframe;
        if (start < 0) start = 0, config.push_back("sizefactor=1");
        const SideSet after = RunScript(before, start, Script(c.keys), config);
        SideSet want = before;
        if (c.values) {
            EditMaterialRec m = StartValues();
            c.values(m);
            for (int i = 0; i < c.group; ++i) ExpectApplied(want, c.o + i, m, (3 < i && i < c.group - 4) ? 1 : 0);
        }
        if (!c.values) {
            // Nothing edited: every file as it was, byte for byte.
            for (const char* e : kSideExts) EXPECT_EQ(after.at(e), before.at(e)) << c.what << " " << e;
            continue;
        }
        ExpectSides(after, want, c.what);
    }
}

// ---- whole editor runs: the overlay ---------------------------------------------------------

// The frame pixels of a dumped frame (binary PPM) as 0xRRGGBB.
struct Frame {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    int Count(int x0, int y0, int x1, int y1, uint32_t colour) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == colour;
        return n;
    }
};

Frame LastDump(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    Frame f;
    if (files.empty()) return f;
    std::string ppm = ReadAll(files.back());
    std::istringstream in(ppm);
    std::string magic;
    int max;
    in >> magic >> f.w >> f.h >> max;
    size_t start = size_t(in.tellg()) + 1;
    for (size_t i = 0; i < size_t(f.w) * size_t(f.h); ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ppm.data()) + start + 3 * i;
        f.px.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    return f;
}

class EditorOverlayRun : public EditorFolder {
protected:
    Frame RunAndDump(int startframe, const std::vector<std::pair<int, int>>& keys, const char* name) {
        WriteEditorConfig(startframe);
        const fs::path d = dir() / name;
        fs::create_directories(d);
        ResetSceneTables();
        ResetEditorState();
        EXPECT_EQ(Run({{"LUMENFALL_KEYS", Script(keys)}, {"LUMENFALL_DUMP_FRAMES", d.string()}}), 0);
        return LastDump(d);
    }
};

// Frame pixels of the overlay colours (RGB565 widened by the texel rule).
constexpr uint32_t kWhite = 0xF8FCF8, kNearWhite = 0xF8FCF0, kYellow = 0xF8FC00, kGreen = 0x18FC00,
                   kDarkRed = 0xE80000, kRed = 0xF80000, kBlue = 0x0000F8;

TEST_F(EditorOverlayRun, DrawsItsPartsAtTheirPlaces) {
    // Start values over the plane: picture 0 (texel 0x2104, drawn as 0x202020) in the
    // previews, blended 50 % over the black frame.
    Frame f = RunAndDump(0, {}, "a");
    ASSERT_EQ(f.w, 320);
    ASSERT_EQ(f.h, 240);
    EXPECT_EQ(f.at(185, 150), 0u);           // the frame beside the large preview
    EXPECT_EQ(f.at(250, 150), 0x101010u);    // block 1: texture
    EXPECT_EQ(f.at(30, 200), 0x101010u);     // block 3: glow texture
    EXPECT_EQ(f.at(30, 165), 0x101010u);     // block 4: mirror texture
    EXPECT_EQ(f.at(30, 70), 0u);             // block 5 only with a bump model
    EXPECT_EQ(f.at(150, 200), 0u);           // block 2 only with bit 1 of ".gen"
    // The working window (0, 0)-(127.999, 127.999) at half size: lines at 190 and 253,
    // 110 and 173; the plane's own window (0, 0)-(128, 128) reaches 254 and 174.
    EXPECT_EQ(f.at(200, 110), kNearWhite);
    EXPECT_EQ(f.at(200, 173), kNearWhite);
    EXPECT_EQ(f.at(190, 140), kNearWhite);
    EXPECT_EQ(f.at(253, 140), kNearWhite);
    EXPECT_EQ(f.at(254, 140), kYellow);
    EXPECT_EQ(f.at(220, 174), kYellow);
    // The mark of corner 0 at (190, 110): eight steps of 0.75 pixels from each top corner.
    for (auto p : {std::pair<int, int>{187, 107}, {188, 108}, {189, 109}, {191, 111}, {192, 112}, {192, 107},
                   {191, 108}, {188, 111}, {187, 112}})
        EXPECT_EQ(f.at(p.first, p.second), kGreen) << p.first << "," << p.second;
    EXPECT_EQ(f.at(193, 113), 0x101010u);   // the end point is not drawn
    // The centre cross, an object under it; its middle stays the frame's.
    for (auto p : {std::pair<int, int>{160, 114}, {160, 117}, {160, 122}, {160, 125}, {154, 120}, {157, 120},
                   {162, 120}, {165, 120}})
        EXPECT_EQ(f.at(p.first, p.second), kNearWhite) << p.first << "," << p.second;
    for (auto p : {std::pair<int, int>{160, 120}, {160, 118}, {158, 120}, {160, 126}, {166, 120}, {160, 113}})
        EXPECT_EQ(f.at(p.first, p.second), 0u) << p.first << "," << p.second;
    // Texts: the key line at (80, 0) after the frame, the values at the left and right.
    EXPECT_GT(f.Count(80, 0, 260, 8, kWhite), 40);
    EXPECT_GT(f.Count(0, 18, 150, 44, kWhite), 100);
    EXPECT_GT(f.Count(190, 81, 300, 109, kWhite), 80);
    // The light-model curves 0 and 0: one white point per column 0 to 63.
    AllocBuffers(320, 240, 320, 240);
    BuildMathTables();
    for (int x = 0; x < 64; ++x) {
        const int y = 112 + int(32.0f * LightModelCurves[0][x * 64]);
        EXPECT_EQ(f.at(x, y), kWhite) << "column " << x;
    }
    FreeBuffers();
}

TEST_F(EditorOverlayRun, MarksAndTheCrossFollowTheValues) {
    // Picture 7 is black: with bit 0 of ".gen" its texels become the red mark.
    Frame f = RunAndDump(0, Spaced({kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, 0x48, 0x4C, 0x42, 0x4F}), "b");
    ASSERT_EQ(f.w, 320);
    EXPECT_EQ(f.at(250, 150), kRed);
    EXPECT_EQ(f.at(30, 200), 0x101010u);     // the glow picture has no black texel
    EXPECT_EQ(f.at(30, 70), 0x101010u);      // block 5 with bump model 1
    EXPECT_EQ(f.at(90, 70), 0x101010u);      // block 6 with the ".pht" flag: picture 0
    EXPECT_GT(f.Count(0, 100, 63, 150, kBlue), 20);   // light model 1 differs from 0
    // Nothing under the centre: a dark red cross, and no window of an object. With bit 1
    // of ".gen" the shadow-glow block shows, and black glow texels become blue.
    f = RunAndDump(200, Spaced({0x48, 0x48, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kOem4, kOemPlus}), "c");
    ASSERT_EQ(f.w, 320);
    EXPECT_EQ(f.at(160, 114), kDarkRed);
    EXPECT_EQ(f.at(165, 120), kDarkRed);
    EXPECT_EQ(f.at(254, 140), 0x101010u);
    EXPECT_EQ(f.at(150, 200), 0x101010u);
    EXPECT_EQ(f.at(30, 200), kBlue);
    // Block 7 with the ".dft" flag: picture 1, texel 0x3967, drawn as 0x382C38.
    EXPECT_EQ(f.at(90, 70), 0x1C161Cu);
    EXPECT_EQ(f.at(30, 70), 0u);
    // Corner mode, corner 1 moved to (1, 128.999): its mark at (190.5, 174.5), the quad's
    // lower edge from there to (254, 174) in row 174, and no window of the object.
    f = RunAndDump(0, Spaced({0x4D, kNumPlus, kNum3}), "d");
    EXPECT_EQ(f.Count(185, 105, 195, 115, kGreen), 0);
    EXPECT_GT(f.Count(185, 168, 195, 180, kGreen), 8);
    EXPECT_EQ(f.at(200, 174), kNearWhite);
    EXPECT_EQ(f.at(250, 174), kNearWhite);
    EXPECT_EQ(f.at(200, 173), 0x101010u);
    EXPECT_EQ(f.at(254, 140), 0x101010u);
}

// ---- faults kept out ----------------------------------------------------------------------------

TEST_F(EditorSideFiles, ASceneThatDidNotLoadKeepsItsSideFiles) {
    const SideSet base = Baseline(0);
    // The same side files under the name of a scene that is not there.
    for (const auto& f : base) WriteAll(dir() / "scn" / "ed" / ("gone" + f.first), f.second);
    std::vector<std::string> r = {"scene:scn\\ed\\gone.lws", "editor=1", "framestep=0", "lengthframe=00300"};
    WriteConfig(r);
    ResetSceneTables();
    ASSERT_EQ(Run({{"LUMENFALL_KEYS", Script(Spaced({kPgUp, kSpace}))}}), 0);
    for (const auto& f : base) EXPECT_EQ(ReadAll(dir() / "scn" / "ed" / ("gone" + f.first)), f.second) << f.first;
}

TEST_F(EditorSideFiles, GReadsTheCentreOfTheShiftedRender) {
    // With sizefactor 1 the grid holds the half-size render. Looking at nothing, G takes
    // nothing; looking at the plane (texture 3 in its side file), G takes its material.
    SideSet base = Baseline(0);
    EditMaterialRec stored = Stored();
    ExpectApplied(base, 0, stored);
    RunScript(base, 200, Script(Spaced({0x47})), {"sizefactor=1"});
    const EditMaterialRec start = StartValues();
    EXPECT_EQ(std::memcmp(&EditMaterial, &start, sizeof start), 0);
    RunScript(base, 0, Script(Spaced({0x47})), {"sizefactor=1"});
    EXPECT_EQ(EditMaterial.tex, 3);
    EXPECT_EQ(EditMaterial.pho, 22);
}

// G takes the stored tenths and hundredths truncated: a decimal such as 0.29 is held a little
// below as a float, so it gives 28, and Space then writes 0.28 back.
TEST_F(EditorSideFiles, GTruncatesTheStoredTenthsAndHundredths) {
    const SideSet base = Baseline(0);
    struct Field { const char* ext; int values; int EditMaterialRec::*value; float scale; };
    const Field fields[] = {{".bup", 2, &EditMaterialRec::bupB, 0.1f},
                            {".pho", 1, &EditMaterialRec::pho, 0.01f},
                            {".dii", 1, &EditMaterialRec::dii, 0.01f},
                            {".rad", 1, &EditMaterialRec::rad, 0.01f}};
    struct Row { float stored[4]; int picked[4]; };   // in the order of the fields
    const Row rows[] = {
        {{0.7f, 0.29f, 0.57f, 2.3f}, {6, 28, 56, 229}},
        {{9.9f, 0.58f, 1.5f, 1.15f}, {98, 57, 150, 114}},
        {{0.9f, 9.99f, 0.07f, 290.0f}, {8, 998, 7, 29000}},   // 0.07 is held a little above
    };
    for (const Row& r : rows) {
        SideSet before = base;
        ExpectApplied(before, 0, Stored());   // textures unlike the working ones: G takes the material
        for (int f = 0; f < 4; ++f) Set(before[fields[f].ext], fields[f].values, 0, 0, Bits(r.stored[f]));
        const SideSet after = RunScript(before, 0, Script(Spaced({0x47, kSpace})));
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::string(fields[f].ext) + " " + std::to_string(r.stored[f]));
            EXPECT_EQ(EditMaterial.*fields[f].value, r.picked[f]);
            EXPECT_EQ(Get(after.at(fields[f].ext), fields[f].values, 0), Bits(float(r.picked[f]) * fields[f].scale));
        }
    }
}

TEST_F(EditorSideFiles, HostileValuesGoThroughGSpaceAndFrames) {
    SideSet base = Baseline(0);
    struct Case { const char* ext; int values, k; uint32_t v; };
    const Case hostile[] = {
        {".tex", 1, 0, 9999u},         {".glo", 1, 0, uint32_t(-5)},  {".ani", 1, 0, 32u},
        {".phm", 1, 0, 40u},           {".dim", 1, 0, uint32_t(-7)},  {".tx2", 1, 0, Bits(1e9f)},
        {".ty2", 1, 0, Bits(NAN)},     {".pho", 1, 0, Bits(NAN)},     {".rad", 1, 0, Bits(1e30f)},
        {".add", 1, 0, Bits(NAN)},     {".bxy", 2, 0, Bits(INFINITY)}, {".bmn", 1, 0, 99u},
        {".tet", 1, 0, 7u},            {".uvt", 8, 2, Bits(-1e20f)},  {".rd1", 1, 0, 0u},
        {".mir", 1, 0, 3u},            {".lmir", 1, 0, 3u},   // one texture differs: G takes the material
    };
    for (const Case& c : hostile) Set(base[c.ext], c.values, 0, c.k, c.v);
    // Frames with the values as loaded, G twice (material, then window), the overlay, Space
    // and frames with the values applied.
    const SideSet after = RunScript(base, 0, Script(Spaced({0x47, 0x47, 0x30, kSpace, 0x37, kSpace})));
    EXPECT_EQ(Get(after.at(".tex"), 1, 0), 0u);       // taken as 0 when loaded
    EXPECT_EQ(Get(after.at(".glo"), 1, 0), 0u);
    EXPECT_EQ(Get(after.at(".ani"), 1, 0), 0u);       // 32, then the 0 key: 0
    EXPECT_EQ(Get(after.at(".phm"), 1, 0), 16u);      // 40 taken as 16
    EXPECT_EQ(Get(after.at(".dim"), 1, 0), 1u);       // -7 taken as 0, then 7: 1
    EXPECT_EQ(Get(after.at(".tx2"), 1, 0), Bits(4095.999f));
    EXPECT_EQ(Get(after.at(".ty2"), 1, 0), Bits(0.0f));
    EXPECT_EQ(Get(after.at(".pho"), 1, 0), Bits(0.0f));
    EXPECT_EQ(Get(after.at(".rad"), 1, 0), Bits(290.0f));
    EXPECT_EQ(Get(after.at(".bmn"), 1, 0), 6u);
    EXPECT_EQ(Get(after.at(".tet"), 1, 0), 2u);
    EXPECT_EQ(Get(after.at(".uvt"), 8, 0, 2), Bits(0.0f));
    EXPECT_EQ(Get(after.at(".rd1"), 1, 0), 1u);
    EXPECT_EQ(Get(after.at(".mir"), 1, 0), 3u);
}

class EditorTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSceneTables();
        ResetEditorState();
        savedCount_ = TextureCount;
    }
    void TearDown() override {
        TextureCount = savedCount_;
        ResetSceneTables();
        ResetEditorState();
    }
    int savedCount_ = 0;
};

TEST_F(EditorTables, SliceGroupEndsWithTheScene) {
    TextureCount = kPoolCount;
    ObjCount = 10;
    for (int i = 0; i < 20; ++i) ObjMatTex[i] = 99, ObjMatPhm[i] = 99;
    ObjSliceStart[5] = 64;
    EditMaterial.tex = 2;
    EditMaterial.phm = 4;
    ApplyEditMaterial(5);
    for (int i = 0; i < 20; ++i) {
        const bool group = i >= 5 && i < 10;
        EXPECT_EQ(ObjMatPhm[i], group ? 4 : 99) << i;
        // Places 4 to 59 of a group of 64 take the next picture.
        EXPECT_EQ(ObjMatTex[i], !group ? 99 : i == 9 ? 3 : 2) << i;
    }
    // Objects outside the scene are no centre object.
    ApplyEditMaterial(10);
    EXPECT_EQ(ObjMatPhm[10], 99);
    ApplyEditMaterial(-2);
}

TEST_F(EditorTables, AnimatedTexturesStayWithinThePictures) {
    ObjCount = 1;
    GlobalObjCount = 1;
    GlobalObjList[0] = 0;
    struct Case { int count, tex, ani, frame, want; };
    const Case cases[] = {
        {512, 511, 32, 31, 511}, {512, 500, 32, 5, 505}, {8, 5, 4, 1, 6}, {8, 5, 4, 3, 7}, {8, 5, 4, 2, 7},
        {0, 0, 3, 2, 0},
    };
    for (const Case& c : cases) {
        TextureCount = c.count;
        ObjMatTex[0] = ObjMatGlo[0] = ObjMatShg[0] = c.tex;
        ObjMatAni[0] = c.ani;
        GenActTexture(c.frame);
        EXPECT_EQ(ObjTexture[0], c.want) << c.count << " " << c.tex << "+" << c.frame;
        EXPECT_EQ(ObjActTexture[0][ACT_GLOW], c.want);
        EXPECT_EQ(ObjActTexture[0][ACT_SHG], c.want);
    }
    GlobalObjCount = 0;
}

}  // namespace
