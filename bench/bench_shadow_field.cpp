// Shadows over many objects: a floor with a 10 x 10 field of spheres lit by two shadowed point
// lights, drawn at 640 x 480 through the real loader and pipeline.
//   bench_shadow_field RUN_FOLDER [RUNS] [FRAMES]      (Release build; 7 runs of 40 frames unless given)
// The scene is in metres as users write them: spheres of radius 0.55 to 0.7 set 2.5 units apart,
// the camera 8 units above the floor looking down across them and drifting slowly over the run.
// It is written as scene text into a temporary copy of the run folder and loaded by the engine's
// own loader; shadows on, reflections, anti-aliasing, depth of field and volumetric light off.
// Printed: the median over the runs of each run's median thread CPU time per frame, and the
// runs' fastest and slowest medians. Thread CPU time, so that other work on the machine weighs
// less; for an A/B comparison run two builds alternately on one pinned core.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/PicturePools.h"
#include "app/RenderFrame.h"
#include "app/WinMain.h"
#include "bench/bench_common.h"
#include "host/host.h"
#include "platform/MemoryManager.h"
#include "platform/NormalWin.h"
#include "render/Procedural.h"
#include "render/RayCalclight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"

namespace fs = std::filesystem;

namespace {

using bench::Median;
using bench::ThreadMs;

constexpr int W = 640, H = 480;
constexpr int Length = 200;   // animation frames of the camera's drift


std::string Nums(std::initializer_list<double> v) {
    std::ostringstream o;
    bool first = true;
    for (double d : v) {
        o << (first ? "" : " ") << d;
        first = false;
    }
    return o.str();
}

void Object(std::string& s, const std::string& name, std::initializer_list<double> key) {
    s += "LoadObject obj\\" + name + ".lwo\r\nShowObject 6 7\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n  " +
         Nums(key) + "\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nShadowOptions 7\r\n\r\n";
}

void PointLight(std::string& s, const std::string& xyz, const std::string& colour) {
    s += "AddLight\r\nLightName L\r\nShowLight 0 5\r\nLightMotion (unnamed)\r\n  9\r\n  1\r\n  " + xyz +
         " 0 0 0 1 1 1\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nLightColor " + colour +
         "\r\nLgtIntensity 0.5\r\nLightType 1\r\nFalloff 0\r\nLightRange 100\r\nShadowType 1\r\n\r\n";
}

std::string FieldScene() {
    std::string s = "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLastFrame " + std::to_string(Length) + "\r\nFrameStep 1\r\n\r\n";
    Object(s, "unten", {0, 0, 0, 0, 0, 0, 80, 1, 80});
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            const double r = 0.55 + 0.05 * ((row * 3 + col) % 4);
            Object(s, "sphere", {(col - 4.5) * 2.5, r, (row - 4.5) * 2.5, 0, 0, 0, 2 * r, 2 * r, 2 * r});
        }
    PointLight(s, "-6 9 -4", "255 230 200");
    PointLight(s, "7 11 5", "180 200 255");
    s += "ShowCamera 1 2\r\nCameraMotion (unnamed)\r\n  9\r\n  2\r\n  0 8 -16 0 30 0 1 1 1\r\n  0 0 0 0 0\r\n"
         "  3 8 -14 8 33 0 1 1 1\r\n  " + std::to_string(Length) + " 0 0 0 0\r\n\r\nShowFieldChart 0\r\n";
    return s;
}

// One run: loads the scene afresh and draws the frames; gives each frame's thread CPU time.
bool Run(const fs::path& run, int frames, std::vector<double>* ms) {
    const bench::RunCopy copy(run, "field");
    if (!copy.Ok()) return false;
    fs::create_directories(copy.Dir() / "scn" / "field");
    {
        std::ofstream f(copy.Dir() / "scn" / "field" / "field.lws", std::ios::binary);
        f << FieldScene();
    }

    ResetSceneTables();
    ResetEngineSettings();
    ResetRunState();
    ReadConfig();
    EngineSettingsRec& s = EngineSettings;
    std::snprintf(s.scene, sizeof s.scene, "scn\\field\\field.lws");
    ReadSceneConfig();
    s.screenhalf = 0;
    s.shadows = 1;
    s.reflection = 0;
    s.alias = 0;
    s.depthoffield = 0;
    s.volumetric = 0;
    s.demoeffects = 0;
    s.editor = 0;
    s.gridsize = 4;
    s.zoomfaktor = 100;
    s.distancefalloff = 1000;
    NormalWin win;
    LibNormalWin = &win;
    const bool ok = win.InitGameWindow("bench", "bench", W, H, 32, 2) != 0;
    if (ok) {
        DisplayWidth = W;
        DisplayHeight = H;
        FarDist2 = float(s.distancefalloff) * float(s.distancefalloff);
        AllocBuffers(W, H, W, H);
        BuildMathTables();
        SetSceneReportQuiet(true);
        LoadScene(0.0f);
        PrepareSceneObjects();
        OpenRayPool();
        SetupTextures(0, LoadRayPicture);
        SetupProcedurals();
        SetupViewPyramid(float(s.zoomfaktor) * 0.01f);
        for (int k = 0; k < frames; ++k) {
            const int animFrame = int(int64_t(Length) * k / frames);
            win.ClearScreen(0);
            SetCameraPos(EyeX, EyeY, EyeZ, EyePitch, EyeHeading, EyeBank);
            const double t0 = ThreadMs();
            RenderFrame(W, H, 0, animFrame, 1, 0, float(animFrame));
            ms->push_back(ThreadMs() - t0);
        }
        ClosePools();
        FreeBuffers();
        ResetSceneTables();
    } else {
        std::fprintf(stderr, "bench_shadow_field: no window\n");
    }
    LibNormalWin = nullptr;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_shadow_field RUN_FOLDER [RUNS] [FRAMES]\n");
        return 2;
    }
    const fs::path run = fs::absolute(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;
    if (!bench::InitHeadlessHost()) return 1;
    MemoryManager memory;
    memory.SetMessageMode(0);
    LibMemory = &memory;
    std::vector<double> medians;
    int rc = 0;
    for (int r = 0; r < runs && rc == 0; ++r) {
        std::vector<double> ms;
        if (!Run(run, frames, &ms)) rc = 1;
        else medians.push_back(Median(ms));
    }
    LibMemory = nullptr;
    host::Quit();
    if (rc == 0) {
        std::sort(medians.begin(), medians.end());
        std::printf("shadow field (floor, 100 spheres, 2 shadowed point lights, %dx%d): %.2f ms per frame, "
                    "median of %d runs of %d frames (runs %.2f to %.2f)\n",
                    W, H, Median(medians), runs, frames, medians.front(), medians.back());
    }
    return rc;
}
