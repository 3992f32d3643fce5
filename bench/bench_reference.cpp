// The adaptive second pass against a per-pixel reference, on the scenes of the run folder.
//   bench_reference RUN_FOLDER [FRAMES]      (Release build; FRAMES sampled per scene, default 24)
// Each scene is loaded in-process from a temporary copy of the run folder and rendered at
// 640 x 360 (the letterboxed 640 x 480 mode) with shadows and reflections on and the
// post-processing off, so that both pictures are the traced frame alone. For every sampled
// frame of the scene's run:
//   engine     the frame as the benchmark draws it: the coarse first pass every 4 pixels,
//              the adaptive pass filling, interpolating and tracing the rest;
//   reference  the same frame set-up with a grid step of 1: the first pass's trace, shading,
//              light and shadow functions run for every pixel, and the pixel colour written
//              from each pixel's own record.
// Printed per scene: the median thread CPU time of both per frame and their ratio, and the
// share of pixels where a channel of the engine's picture differs from the reference by more
// than 8 (the overlays that both frames draw left out). CPU time of this thread, measured in
// alternation, so that other work on the machine weighs on both sides alike.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "render/rayrender_pass2.h"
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

constexpr int W = 640, H = 360;
constexpr int Tolerance = 8;


// The scene names of a list in scn: a count line, then one name a line.
std::vector<std::string> SceneList(const fs::path& file) {
    std::vector<std::string> names;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return names;
    char line[256];
    int n = 0;
    while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == ';')) s.pop_back();
        if (++n >= 3 && !s.empty()) names.push_back(s);
    }
    std::fclose(f);
    return names;
}

struct Frame {
    double ms;
    std::vector<uint32_t> page;   // the render area, W x H
};

Frame Draw(NormalWin& win, int grid, int animFrame) {
    EngineSettings.gridsize = grid;
    win.ClearScreen(0);
    SetCameraPos(EyeX, EyeY, EyeZ, EyePitch, EyeHeading, EyeBank);
    const double t0 = ThreadMs();
    RenderFrame(W, H, 0, animFrame, 1, 0, float(animFrame));
    Frame f{ThreadMs() - t0, std::vector<uint32_t>(size_t(W) * H)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f.page[size_t(y) * W + x] = FramePos[size_t(y) * FramePitch + x];
    return f;
}

// The reference picture: every traced pixel coloured from its own record. Where the page
// holds something already (the overlays drawn after the passes), the pixel is left out.
void ReferencePicture(Frame& f, std::vector<uint8_t>& overlay) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            overlay[i] = f.page[i] != 0;
            const RayRecord& r = RayRecordGrid[i];
            f.page[i] = r.f[0] >= 0 ? PixelColour(r, r.f[0], r.f[1], true) : 0;
        }
}

bool BenchScene(const fs::path& run, int index, const std::string& scene, const std::string& pool, int samples) {
    const bench::RunCopy copy(run, "ref");
    if (!copy.Ok()) return false;

    ResetSceneTables();
    ResetEngineSettings();
    ResetRunState();
    ReadConfig();
    EngineSettingsRec& s = EngineSettings;
    std::snprintf(s.scene, sizeof s.scene, "scn\\%s\\%s.lws", scene.c_str(), scene.c_str());
    std::snprintf(s.data, sizeof s.data, "data\\%s.dat", pool.c_str());
    ReadSceneConfig();
    s.screenhalf = 0;
    s.shadows = 1;
    s.reflection = 1;
    s.alias = 0;
    s.depthoffield = 0;
    s.volumetric = 0;
    s.editor = 0;
    NormalWin win;
    LibNormalWin = &win;
    bool ok = win.InitGameWindow("bench", "bench", W, H, 32, 2) != 0;
    if (ok) {
        DisplayWidth = W;
        DisplayHeight = H;
        LightShadeThreshold = 0.0f;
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

        std::vector<double> engineMs, referenceMs;
        std::vector<uint8_t> overlay(size_t(W) * H);
        long differing = 0, compared = 0;
        const int length = s.lengthframe > 0 ? s.lengthframe : 1;
        for (int k = 0; k < samples; ++k) {
            const int animFrame = s.startframe + int(int64_t(length) * k / samples);
            Frame engine = Draw(win, 4, animFrame);
            Frame reference = Draw(win, 1, animFrame);
            ReferencePicture(reference, overlay);
            engineMs.push_back(engine.ms);
            referenceMs.push_back(reference.ms);
            // The last grid row and column are the frame's border, which neither pass draws in full.
            for (int y = 0; y < H - 4; ++y)
                for (int x = 0; x < W - 4; ++x) {
                    const size_t i = size_t(y) * W + x;
                    if (overlay[i]) continue;
                    ++compared;
                    for (int c = 0; c < 3; ++c) {
                        const int a = int((engine.page[i] >> (8 * c)) & 255u);
                        const int b = int((reference.page[i] >> (8 * c)) & 255u);
                        if (std::abs(a - b) > Tolerance) {
                            ++differing;
                            break;
                        }
                    }
                }
        }
        const double e = Median(engineMs), r = Median(referenceMs);
        std::printf("%-8s %d frames at %dx%d: engine %.2f ms, per-pixel reference %.2f ms per frame, ratio 1/%.1f; "
                    "pixels off by more than %d: %.3f %%\n",
                    scene.c_str(), samples, W, H, e, r, e > 0 ? r / e : 0.0, Tolerance,
                    compared ? 100.0 * double(differing) / double(compared) : 0.0);
        ClosePools();
        FreeBuffers();
        ResetSceneTables();
    } else {
        std::fprintf(stderr, "bench_reference: no window for scene %d\n", index);
    }
    LibNormalWin = nullptr;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_reference RUN_FOLDER [FRAMES]\n");
        return 2;
    }
    const fs::path run = fs::absolute(argv[1]);
    const int samples = argc > 2 ? std::max(1, std::atoi(argv[2])) : 24;
    if (!bench::InitHeadlessHost()) return 1;
    // One manager for every scene: the pictures of one scene are freed when the next loads.
    MemoryManager memory;
    memory.SetMessageMode(0);
    LibMemory = &memory;
    const std::vector<std::string> scenes = SceneList(run / "scn" / "scenes.ini");
    const std::vector<std::string> pools = SceneList(run / "scn" / "datas.ini");
    int rc = 0;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (!BenchScene(run, int(i), scenes[i], i < pools.size() ? pools[i] : "ray", samples)) rc = 1;
    LibMemory = nullptr;
    host::Quit();
    return rc;
}

