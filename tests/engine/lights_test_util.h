// The shipped demo scene loaded in-process from a copy of the run folder, rendered frame by
// frame into the headless drawing page, with the settings a test chooses.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "render/RayIntersect.h"
#include "render/RayVolumCalc.h"
#include "render/rayglowdepth.h"
#include "render/raykernels.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/rayrender_pass2.h"
#include "render/rayshadow.h"
#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/SideFiles.h"
#include "scene/raymath.h"

namespace lighttest {

constexpr int W = 320, H = 240;

// The frame's own direct volumetric stages once more, in the frame's order, on a cleared light
// grid (the stages after them may change or clear it).
inline void ReplayVolumetric(int w, int h) {
    for (int i = 0; i < w * h; ++i) LightGrid[i] = LightRecord{0, 0, 0, 0};
    std::memset(LightLineFlags, 0, sizeof LightLineFlags);
    VolLineDrawn = VolKernelDrew = 0;
    SetFpuRounding();
    VolSetupSteamTables(0.0f);
    VolSetupLightParams(InvVolNodes);
    VolSetupObjParams();
    VolSetupObjParams2();
    VolSetupVerticalInit();
    VolCalcLights(w, h, FramePitch, FramePos);
    RestoreFpuControl();
}

// Object o made a sphere of radius r at c (the ray frame's y sense), with its derived terms.
inline void PlaceSphere(int o, const float c[3], float r) {
    ObjPosX[o] = c[0]; ObjPosY[o] = -c[1]; ObjPosZ[o] = c[2];
    ObjRadius[o] = r; ObjRadiusSq[o] = r * r;
    ObjBoxMinX[o] = c[0] - r; ObjBoxMaxX[o] = c[0] + r;
    ObjBoxMinY[o] = -c[1] - r; ObjBoxMaxY[o] = -c[1] + r;
    ObjBoxMinZ[o] = c[2] - r; ObjBoxMaxZ[o] = c[2] + r;
    ObjInvRadius[o] = 1.0f / r; ObjInvRadiusSq[o] = 1.0f / (r * r);
    ObjQuarterInvRadSq[o] = 0.25f / (r * r);
}

class DemoScene : public RunFolder {
protected:
    // Copies the run folder, loads its demo scene with the settings that tweak() sets.
    void LoadDemo(const std::function<void()>& tweak) { Load(tweak, ""); }
    // The same with a scene of the test's own, written as "scn\\lit\\lit.lws" into the copy.
    void LoadSceneText(const std::string& lws, const std::function<void()>& tweak) { Load(tweak, lws); }
    void Load(const std::function<void()>& tweak, const std::string& lws) {
        fs::copy(LF_RUN_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ASSERT_TRUE(host::Init());
        // An engine run of an earlier test leaves its scene's tables behind.
        ResetSceneTables();
        std::memset(TexPixels, 0, sizeof TexPixels);
        ResetEngineSettings();
        ResetRunState();
        ReadConfig();
        if (!lws.empty()) {
            fs::create_directories(dir_ / "scn" / "lit");
            WriteAll(dir_ / "scn" / "lit" / "lit.lws", lws);
            std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", "scn\\lit\\lit.lws");
        }
        ReadSceneConfig();
        EngineSettings.screenhalf = 0;
        tweak();
        win_ = new NormalWin();
        LibNormalWin = win_;
        const int dw = dw_ > 0 ? dw_ : w_, dh = dh_ > 0 ? dh_ : h_;
        ASSERT_NE(win_->InitGameWindow("t", "t", dw, dh, 32, 2), 0);
        DisplayWidth = dw;
        DisplayHeight = dh;
        AllocBuffers(dw, dh, dw, dh);
        BuildMathTables();
        SetSceneReportQuiet(true);
        LoadScene(0.0f);
        PrepareSceneObjects();
        SetupViewPyramid(float(EngineSettings.zoomfaktor) * 0.01f);
        loaded_ = true;
    }
    void Unload() {
        if (loaded_) {
            FreeBuffers();
            ResetSceneTables();
            loaded_ = false;
        }
        delete win_;
        win_ = nullptr;
        LibNormalWin = nullptr;
        host::Quit();
        ResetEngineSettings();
    }
    void TearDown() override {
        Unload();
        RunFolder::TearDown();
    }
    // One frame with the given grid step. The picture of a frame without a second pass is made
    // from its records by the pixel writer of the traced pixels.
    std::vector<uint32_t> Render(int frame, int grid) {
        EngineSettings.gridsize = grid;
        win_->ClearScreen(0);
        RenderFrame(w_, h_, sizefactor_, frame, 1, 0, 0.0f);
        std::vector<uint32_t> img(size_t(w_) * h_, 0);
        if (grid == 1) {
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    const RayRecord& r = RayRecordGrid[size_t(y) * w_ + x];
                    if (r.f[0] >= 0) img[size_t(y) * w_ + x] = PixelColour(r, r.f[0], r.f[1], true);
                }
        } else {
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) img[size_t(y) * w_ + x] = FramePos[size_t(y) * FramePitch + x];
        }
        return img;
    }
    NormalWin* win_ = nullptr;
    bool loaded_ = false;
    int w_ = W, h_ = H;   // the render size; a test may set it before LoadDemo
    int dw_ = 0, dh_ = 0; // the display (and buffer) size when larger than the render size
    int sizefactor_ = 0;
};

inline int Channel(uint32_t p, int c) { return int((p >> (16 - 8 * c)) & 255u); }

}  // namespace lighttest
