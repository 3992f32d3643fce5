// The frame pipeline's stage order, gates and brackets, timed with the stepping clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "render_test_util.h"
#include "render/raymoveprimitive.h"
#include "render/rayrender.h"
#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"

namespace {

class Frame : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ASSERT_TRUE(host::Init());
        host::headless::SetClockStep(1000);   // every clock read is 1 ms later
        SetupTimer(host::PerformanceFrequency());
        ResetEngineSettings();
        ResetRunState();
        // An empty scene, whatever an earlier test left in the tables.
        FreeBuffers();
        ResetSceneTables();
        win_ = new NormalWin();
        LibNormalWin = win_;
        ASSERT_NE(win_->InitGameWindow("t", "t", 320, 240, 32, 2), 0);
        DisplayWidth = 320;
        DisplayHeight = 240;
    }
    void TearDown() override {
        delete win_;
        LibNormalWin = nullptr;
        host::Quit();
        RunFolder::TearDown();
    }
    NormalWin* win_ = nullptr;
};

std::set<int> Range(int a, int b) {
    std::set<int> s;
    for (int i = a; i <= b; ++i) s.insert(i);
    return s;
}

}  // namespace

TEST_F(Frame, GatesSkipSubStagesWithTheirBrackets) {
    struct Case { const char* what; void (*set)(); std::set<int> skipped; };
    // The empty scene has no mirror and no occluder in view.
    auto join = [](std::set<int> a, const std::set<int>& b) { a.insert(b.begin(), b.end()); return a; };
    const std::set<int> empty = join({21, 22, 23, 24, 39, 40}, {17, 18});
    const Case cases[] = {
        {"defaults", [] {}, empty},
        {"reflection 0", [] { EngineSettings.reflection = 0; }, empty},
        {"volumetric 0", [] { EngineSettings.volumetric = 0; }, join(empty, Range(34, 43))},
        {"gridsize 8", [] { EngineSettings.gridsize = 8; }, join(empty, Range(36, 43))},
        {"gridsize 1", [] { EngineSettings.gridsize = 1; }, join(empty, Range(36, 43))},
        {"checkvisibles 0", [] { EngineSettings.checkvisibles = 0; }, join(empty, Range(15, 18))},
        // "call only" gates keep their bracket.
        {"area lights and radiosity off", [] { EngineSettings.arealightmaxnodes = 0; EngineSettings.radiosity = 0; },
         empty},
    };
    for (const Case& c : cases) {
        ResetEngineSettings();
        ResetStageTimes();
        FramesRendered = 0;
        c.set();
        RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
        int subs = 0;
        for (int k = 0; k < SubStageCount; ++k) {
            bool skipped = c.skipped.count(k) != 0;
            // A bracket is two reads: 1 ms between them.
            EXPECT_EQ(SubStageTime[k], skipped ? 0 : 1000) << c.what << ": " << SubStageNames[k];
            subs += !skipped;
        }
        // Each main stage: its own closing read plus two per sub-stage inside it.
        EXPECT_FLOAT_EQ(AllStageTime, float(15 + 2 * subs) * 10.0f) << c.what;
        EXPECT_FLOAT_EQ(StageTime[3], 10.0f) << c.what;
        EXPECT_FLOAT_EQ(StageTime[2], 10.0f) << c.what;   // RenderingPass2's bracket, run or not
    }
}

TEST_F(Frame, TheBspSearchRunsOnlyWithAnOccluderInView) {
    // The camera at the origin looks along +z. A sphere and an unseen-by-camera sphere in view;
    // then a wall at z 50 marked as occluder in front of both.
    struct Case { const char* what; bool wall; };
    for (const Case c : {Case{"no occluder", false}, Case{"a wall", true}}) {
        rendertest::Clean();
        AllocBuffers(320, 240, 320, 240);
        BuildMathTables();
        SetupViewPyramid(1.0f);   // the camera stands: the frame does not set up its zoom
        EngineSettings.volumetric = 0;   // its stages thin the visible list further
        ResetStageTimes();
        const int seen = rendertest::Sphere(0, 0, 80, 5);
        const int unseen = rendertest::Sphere(20, 0, 60, 5);
        ObjUnseenByCamera[unseen] = 1;
        int wall = -1;
        if (c.wall) {
            wall = rendertest::Plane(4, 50, -60, 60, -60, 60, -1);
            ObjNoRecvShadow[wall] = 1;
        }
        for (int i = 0; i < ObjCount; ++i) ObjMovedPending[i] = 1;
        RenderFrame(320, 240, 0, 0, 0, 0, 0.0f);
        auto listed = [](const int32_t* list, int n, int o) { return std::find(list, list + n, o) != list + n; };
        // The unseen sphere leaves both lists either way.
        EXPECT_FALSE(listed(VisibleObjList, VisibleObjCount, unseen)) << c.what;
        EXPECT_FALSE(listed(UpperHalfObjList, UpperHalfObjCount, unseen)) << c.what;
        if (!c.wall) {
            // Nothing else changes: the sphere stays, the unseen one keeps the band mask its
            // screen range gave it, and the search and the list update are not run.
            EXPECT_TRUE(listed(VisibleObjList, VisibleObjCount, seen)) << c.what;
            EXPECT_TRUE(listed(UpperHalfObjList, UpperHalfObjCount, seen)) << c.what;
            EXPECT_NE(ObjBandMask[unseen], 0) << c.what;
            EXPECT_EQ(SubStageTime[17], 0) << c.what;
            EXPECT_EQ(SubStageTime[18], 0) << c.what;
        } else {
            EXPECT_TRUE(listed(VisibleObjList, VisibleObjCount, wall)) << c.what;
            EXPECT_FALSE(listed(VisibleObjList, VisibleObjCount, seen)) << c.what;
            EXPECT_EQ(ObjBandMask[seen], 0) << c.what;
            EXPECT_EQ(ObjBandMask[unseen], 0) << c.what;
            EXPECT_EQ(SubStageTime[17], 1000) << c.what;
            EXPECT_EQ(SubStageTime[18], 1000) << c.what;
        }
        FreeBuffers();
        rendertest::Clean();
    }
}

TEST_F(Frame, StageTotalsGrowOnlyForFramesOfTheTimeline) {
    // The log's totals stop with the timeline; the display's total goes on with its count.
    FramesRendered = 4999;
    RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
    const float stages = StageTime[0];
    const double once = AllStageTime;
    EXPECT_GT(once, 0.0);
    FramesRendered = 5000;
    RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
    EXPECT_FLOAT_EQ(StageTime[0], stages);
    EXPECT_EQ(SubStageTime[0], 1000);
    EXPECT_DOUBLE_EQ(AllStageTime, 2.0 * once);   // the stepping clock makes both frames alike
}

TEST_F(Frame, GridValuesAfterTheFrameAreThoseOfStepFour) {
    for (int grid : {1, 4, 8, 16}) {
        EngineSettings.gridsize = grid;
        RenderFrame(320, 240, 0, 0, 1, 0, 0.0f);
        EXPECT_EQ(GridStepX, 4) << grid;
        EXPECT_EQ(GridStepY, 4) << grid;
        EXPECT_EQ(HalfStepX, 2) << grid;
        EXPECT_EQ(GridShiftX, 2) << grid;
        EXPECT_EQ(HalfShiftY, 1) << grid;
    }
}

TEST_F(Frame, ViewPyramidTurnsWithTheCamera) {
    struct Case { float pitch, heading, bank; float in[3]; float out[3]; };
    const Case cases[] = {
        {0, 0, 0, {-320, 240, 0}, {-320, 240, 0}},
        {0, 90, 0, {1, 0, 0}, {0, 0, 1}},
        {90, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {0, 0, 90, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        std::memcpy(ViewPyramid[1], c.in, sizeof c.in);
        SetCameraPos(0, 0, 0, c.pitch, c.heading, c.bank);
        // Mouse-look on: the camera keeps the position and angles just set.
        RenderFrame(320, 240, 0, 0, 0, 0, 0.0f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ViewWorld[1][i], c.out[i], 1e-4) << i;
    }
    SetCameraPos(0, 0, 0, 0, 0, 0);
}

TEST_F(Frame, PerFrameValues) {
    EngineSettings.ambient = 20;
    EngineSettings.screenhalf = 1;
    RenderFrame(320, 180, 0, 250, 1, 0, 0.0f);
    EXPECT_FLOAT_EQ(AnimTime, 2.5f);
    EXPECT_FLOAT_EQ(ShadeScale, 0.8f);
    EXPECT_EQ(XSplit, 160);
    EXPECT_FLOAT_EQ(ColumnScale[160], 0.5f);
    ScreenDesc d;
    LibNormalWin->GetScreen(&d);
    // Letterbox: the frame position is centred vertically.
    EXPECT_EQ(FramePos - reinterpret_cast<uint32_t*>(d.address), (240 - 180) / 2 * 320);
    EXPECT_EQ(AAStamp, 1);
}

TEST_F(Frame, WarmUpRunsFiveSecondsOfBlocks) {
    struct Case { int64_t step; int blocks; };
    // 250 blocks are as many as a real five seconds run on a fast machine.
    const Case cases[] = {{1000000, 5}, {300000, 17}, {5000000, 1}, {4999999, 2}, {20000, 250}};
    for (const Case& c : cases) {
        host::headless::SetClockStep(c.step);
        SetupTimer(host::PerformanceFrequency());
        EXPECT_EQ(WarmUp(), c.blocks) << c.step;
    }
}

TEST(EngineTimer, TicksFromTheCounterFrequency) {
    struct Case { int64_t frequency, divisor, scale; };
    const Case cases[] = {
        {3579545, 3579545, 1}, {10000000, 10000000, 1}, {10000001, 100000, 100},
        {3000000000LL, 100000, 30000}, {1000000000LL, 100000, 10000}, {int64_t(1) << 40, 100000, (int64_t(1) << 40) / 100000},
    };
    for (const Case& c : cases) {
        SetupTimer(c.frequency);
        EXPECT_EQ(TimerDivisor, c.divisor) << c.frequency;
        EXPECT_EQ(TimerScale, c.scale) << c.frequency;
    }
}

TEST(EngineSizes, ScreenModesAndLetterbox) {
    struct Case { int mode, w, h, letterbox; bool known; };
    const Case cases[] = {
        {0, 320, 240, 180, true}, {1, 512, 384, 288, true}, {2, 640, 480, 360, true}, {3, 800, 600, 448, true},
        {4, 1024, 768, 576, true}, {5, 1280, 1024, 768, true}, {6, 1600, 1200, 900, true},
        // Outside the table: the nearest mode.
        {-1, 320, 240, 180, false}, {7, 1600, 1200, 900, false},
    };
    for (const Case& c : cases) {
        int w, h;
        EXPECT_EQ(ScreenSizeFor(c.mode, &w, &h), c.known) << c.mode;
        EXPECT_EQ(w, c.w) << c.mode;
        EXPECT_EQ(h, c.h) << c.mode;
        EXPECT_EQ(LetterboxHeight(h), c.letterbox) << c.mode;
    }
}

// ---- known pixels of a small scene through the whole pipeline ----

namespace {

// One sphere, one wall behind it and one light between the eye and the sphere, all on the view
// axis, loaded from scene text by the loader and drawn by RenderFrame into the page. Every
// object shows a white 2 x 2 texture, so that a pixel is its light alone.
class KnownPixels : public RunFolder {
protected:
    // pitch 0: the camera at the origin looks along +z (heading 0). pitch 90: it looks along the
    // y axis instead, and the scene is turned with it (the wall is then a floor, left out).
    void Load(int pitch) {
        const double a = pitch * 3.14159265358979 / 180.0;
        // The view axis of the turned camera: (0, -sin a, cos a) in the scene's y sense.
        auto along = [&](double d) {
            char t[96];
            std::snprintf(t, sizeof t, "0 %.6f %.6f", -std::sin(a) * d, std::cos(a) * d);
            return std::string(t);
        };
        std::string s = "LWSC\r\n1\r\n\r\n";
        auto object = [&](const std::string& name, const std::string& key) {
            s += "LoadObject obj\\" + name + ".lwo\r\nShowObject 6 7\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n  " +
                 key + "\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nShadowOptions 7\r\n\r\n";
        };
        object("Sphere", along(100) + " 0 0 0 40 40 40");
        if (pitch == 0) object("vorne", along(300) + " 0 0 0 1000 1000 0");
        s += "AddLight\r\nLightName L\r\nShowLight 0 5\r\nLightMotion (unnamed)\r\n  9\r\n  1\r\n  " + along(50) +
             " 0 0 0 1 1 1\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nLightColor 255 128 64\r\nLgtIntensity 0.25\r\n"
             "LightType 1\r\nFalloff 0\r\nLightRange 500\r\nShadowType 1\r\n\r\n";
        s += "ShowCamera 1 2\r\nCameraMotion (unnamed)\r\n  9\r\n  1\r\n  0 0 0 0 " + std::to_string(pitch) +
             " 0 1 1 1\r\n  0 0 0 0 0\r\n\r\nShowFieldChart 0\r\n";
        WriteAll(dir_ / "scn" / "k" / "k.lws", s);

        ASSERT_TRUE(host::Init());
        ResetEngineSettings();
        ResetRunState();
        EngineSettings.screenhalf = 0;
        EngineSettings.zoomfaktor = 100;
        EngineSettings.ambient = 10;
        EngineSettings.distancefalloff = 1000;
        EngineSettings.gridsize = 4;
        EngineSettings.reflection = 0;
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "scn\\k\\k.lws");
        win_ = new NormalWin();
        LibNormalWin = win_;
        ASSERT_NE(win_->InitGameWindow("t", "t", W, H, 32, 2), 0);
        DisplayWidth = W;
        DisplayHeight = H;
        FarDist2 = float(EngineSettings.distancefalloff) * float(EngineSettings.distancefalloff);
        AllocBuffers(W, H, W, H);
        BuildMathTables();
        SetSceneReportQuiet(true);
        LoadScene(0.0f);
        PrepareSceneObjects();
        SetupViewPyramid(float(EngineSettings.zoomfaktor) * 0.01f);
        loaded_ = true;
        for (uint16_t& t : white_) t = 0xFFFF;
        TexPixels[1] = white_;
        TexWidthShift[1] = 1;
        TexWidthMask[1] = 1;
        TexHeightMask[1] = 1;
        for (int o = 0; o < ObjCount; ++o) ObjTexture[o] = 1;
    }
    void TearDown() override {
        TexPixels[1] = nullptr;
        if (loaded_) {
            FreeBuffers();
            ResetSceneTables();
        }
        delete win_;
        LibNormalWin = nullptr;
        host::Quit();
        ResetEngineSettings();
        RunFolder::TearDown();
    }
    uint32_t Pixel(int x, int y) const { return FramePos[size_t(y) * size_t(FramePitch) + size_t(x)]; }
    static constexpr int W = 320, H = 240;
    NormalWin* win_ = nullptr;
    bool loaded_ = false;
    uint16_t white_[4];
};

// The expected pixel of a sample on the middle line (y = 120), worked out in double precision
// in the scene's own frame, where the middle line's rays have no vertical part.
struct Expected {
    int object;       // 0 the sphere, 1 the wall
    bool shadowed;    // the sphere stands between the point and the light
    double r, g, b;   // channel values before truncation
};

// A channel worked out in double precision against the engine's single precision: exact where
// the value is not within 0.02 of a whole number, else either neighbour.
void ExpectChannel(uint32_t pixel, int shift, double want, const char* what, int x) {
    const double got = double((pixel >> shift) & 255u);
    const double frac = want - std::floor(want);
    if (frac > 0.02 && frac < 0.98) EXPECT_EQ(got, std::floor(want)) << x << " " << what << " " << want;
    else EXPECT_NEAR(got, std::nearbyint(want) - 0.5, 0.5) << x << " " << what << " " << want;
}

Expected ByHand(int column) {
    // View: zoom 1, so the view plane's half width is 1 at distance 1 from the eye; the ray
    // origin O is the eye moved 1 along the view axis: (0, 0, 1). Sample x looks along
    // (-1 + 2x/320, 0, 1), normalised.
    const double O[3] = {0, 0, 1};
    const double dx = -1.0 + 2.0 * column / 320.0, dl = std::sqrt(dx * dx + 1.0);
    const double u[3] = {dx / dl, 0, 1.0 / dl};
    // Sphere: centre (0, 0, 100), radius 40 / 2 = 20. Nearest root of |O + t u - C|^2 = r^2.
    const double C[3] = {0, 0, 100}, r = 20;
    const double oc[3] = {C[0] - O[0], C[1] - O[1], C[2] - O[2]};
    const double bq = u[0] * oc[0] + u[2] * oc[2];
    const double disc = bq * bq - (oc[0] * oc[0] + oc[2] * oc[2] - r * r);
    Expected e{};
    double P[3], N[3], t;
    if (disc > 0) {
        e.object = 0;
        t = bq - std::sqrt(disc);
        for (int k = 0; k < 3; ++k) P[k] = O[k] + t * u[k];
        for (int k = 0; k < 3; ++k) N[k] = (P[k] - C[k]) / r;   // outward
    } else {
        // Wall "vorne" at z = 300, normal (0, 0, -1) towards the eye.
        e.object = 1;
        t = (300.0 - O[2]) / u[2];
        for (int k = 0; k < 3; ++k) P[k] = O[k] + t * u[k];
        N[0] = 0; N[1] = 0; N[2] = -1;
    }
    // Light: at (0, 0, 50); colour 255, 128, 64 at intensity 0.25: c * 0.25 / 256 * 65536, times
    // the light count 1. Reach 500.
    const double L[3] = {0, 0, 50}, reach2 = 500.0 * 500.0;
    const double col[3] = {255 * 0.25 / 256 * 65536, 128 * 0.25 / 256 * 65536, 64 * 0.25 / 256 * 65536};
    const double D[3] = {L[0] - P[0], L[1] - P[1], L[2] - P[2]};
    const double d2 = D[0] * D[0] + D[1] * D[1] + D[2] * D[2], dn = std::sqrt(d2);
    // Light model: the diffuse index is minus the cosine between the normal and the light
    // direction times 2047, the specular one minus the cosine between the mirrored view ray
    // and the light direction times 2047, both rounded; a curve entry i (from the centre)
    // stands for the cosine (i + 0.5) / 2048.
    const double cosD = (N[0] * D[0] + N[1] * D[1] + N[2] * D[2]) / dn;
    const double un = u[0] * N[0] + u[1] * N[1] + u[2] * N[2];
    const double m[3] = {u[0] - 2 * un * N[0], u[1] - 2 * un * N[1], u[2] - 2 * un * N[2]};
    const double cosS = (m[0] * D[0] + m[1] * D[1] + m[2] * D[2]) / dn;
    const double cd = (std::nearbyint(-cosD * 2047.0) + 0.5) / 2048.0;
    const double cs = (std::nearbyint(-cosS * 2047.0) + 0.5) / 2048.0;
    // Diffuse curve 3 (the default ".dim"), for a cosine below 0: with phi = |pi - acos c|,
    // 1.999 (e^-sqrt(phi) - e^-sqrt(pi/2)) / (1 - e^-sqrt(pi/2)); 0 from cosine 0 on.
    const double k1999 = 1.9989999532699585, pi = 3.1415927410125732, halfPi = 1.5707963705062866;
    auto curve3 = [&](double c) {
        if (c >= 0) return 0.0;
        const double phi = std::fabs(pi - std::acos(c));
        const double e0 = std::exp(-std::sqrt(halfPi));
        return k1999 * (std::exp(-std::sqrt(phi)) - e0) / (1.0 - e0);
    };
    // Specular curve 0 (the default ".phm"): 1.999 c^8 below 0, else 0.
    auto curve0 = [&](double c) { return c >= 0 ? 0.0 : k1999 * std::pow(c, 8); };
    // Weights ".dii" and ".pho" both 1 by default.
    const double I = 1.0 * curve3(cd) * (1.0 * curve0(cs) + 1.0);
    // Shadow: the opaque sphere blocks the light where the segment from P to the light passes
    // within its radius of the centre.
    double s = ((C[0] - P[0]) * D[0] + (C[1] - P[1]) * D[1] + (C[2] - P[2]) * D[2]) / d2;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    const double q[3] = {P[0] + s * D[0] - C[0], P[1] + s * D[1] - C[1], P[2] + s * D[2] - C[2]};
    e.shadowed = e.object == 1 && q[0] * q[0] + q[1] * q[1] + q[2] * q[2] < r * r;
    const double f = e.shadowed ? 0.0 : (1.0 - d2 / reach2) * I;
    // Ambient 10: scale 1 - 0.1, offset 10 x 1 light x 655.3344140625001. Fog: with the far
    // distance 1000 and one light, 1/2 - d^2 x (1/2) / 1000^2, d the distance from O.
    const double dist2 = t * t;
    const double fog = 0.5 - dist2 * 0.5 / 1e6;
    double light[3];
    for (int k = 0; k < 3; ++k) light[k] = std::nearbyint((col[k] * f * 0.9 + 10 * 655.3344140625001) * fog);
    // White texel: channels 31, 63, 31; red and blue >> 13, green >> 14 (none of these saturate).
    e.r = 31 * light[0] / 8192.0;
    e.g = 63 * light[1] / 16384.0;
    e.b = 31 * light[2] / 8192.0;
    return e;
}

}  // namespace

TEST_F(KnownPixels, SphereAndWallOnTheMiddleLine) {
    Load(0);
    ASSERT_EQ(ObjCount, 2);
    ASSERT_EQ(LightCount, 1);
    win_->ClearScreen(0);
    RenderFrame(W, H, 0, 0, 1, 0, 0.0f);
    // Sample columns (multiples of the grid step 4) well inside the sphere, on the lit wall and
    // in the sphere's shadow on the wall, away from the rims of the sphere and of its shadow.
    struct Case { int x, object; bool shadowed; };
    const Case cases[] = {{160, 0, false}, {152, 0, false}, {172, 0, false}, {148, 0, false}, {20, 1, false},
                          {40, 1, false},  {296, 1, false}, {116, 1, true},  {204, 1, true}};
    for (const Case& c : cases) {
        const Expected e = ByHand(c.x);
        ASSERT_EQ(e.object, c.object) << c.x;
        ASSERT_EQ(e.shadowed, c.shadowed) << c.x;
        EXPECT_EQ(RayRecordGrid[size_t(120) * W + c.x].f[0], e.object) << c.x;
        const uint32_t p = Pixel(c.x, 120);
        ExpectChannel(p, 16, e.r, "red", c.x);
        ExpectChannel(p, 8, e.g, "green", c.x);
        ExpectChannel(p, 0, e.b, "blue", c.x);
    }
}

TEST_F(KnownPixels, ACameraLookingDownTheYAxisSeesTheSameSphere) {
    // The scene turned with the camera: along the view axis every distance is what it was, so
    // the sphere's pixels on the middle line are those of the level view. The ray origin lies
    // one unit ahead of the eye on the turned axis; one unit behind it, every distance and with
    // them the fog would be off by 2.
    Load(90);
    ASSERT_EQ(ObjCount, 1);
    win_->ClearScreen(0);
    RenderFrame(W, H, 0, 0, 1, 0, 0.0f);
    for (int x : {160, 152, 172, 148}) {
        const Expected e = ByHand(x);
        ASSERT_EQ(e.object, 0);
        EXPECT_EQ(RayRecordGrid[size_t(120) * W + x].f[0], 0) << x;
        const uint32_t p = Pixel(x, 120);
        ExpectChannel(p, 16, e.r, "red", x);
        ExpectChannel(p, 8, e.g, "green", x);
        ExpectChannel(p, 0, e.b, "blue", x);
    }
}
