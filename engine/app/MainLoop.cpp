#include "app/MainLoop.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/Editor.h"
#include "app/Effects.h"
#include "app/FrameStats.h"
#include "app/PicturePools.h"
#include "app/Present.h"
#include "app/RenderFrame.h"
#include "app/ResultsLog.h"
#include "app/RunState.h"
#include "app/Startup.h"
#include "platform/LibObjects.h"
#include "platform/RuntimeRand.h"
#include "platform/WinInfoMsg.h"
#include "render/Procedural.h"
#include "render/RayCalclight.h"
#include "render/RayIntersect.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "render/raypreselect_lights.h"
#include "render/rayrender.h"
#include "render/rayshadow.h"
#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/SideFiles.h"
#include "scene/TextureSetup.h"
#include "scene/raymath.h"


namespace {

// A float turned into an int with a defined result for NaN and out-of-range values.
int ToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

int Wrap(int64_t frame, int64_t modulus) {
    int64_t r = frame % modulus;
    return int(r < 0 ? r + modulus : r);
}

void MotionBlur(uint32_t* position, int pitch, int w, int h, int n) {
    if (n > MotionBlurBufferCount || !MotionBlurSumR || !MotionBlurSumG || !MotionBlurSumB) return;
    int slot = MotionBlurCount % n;
    uint32_t weight = uint32_t(65536 / n);
    // Ring frames and sums are packed at the render size they were taken for.
    uint32_t* ring = MotionBlurBuffers[slot];
    if (!ring || w > BufferRenderWidth || h > BufferRenderHeight) return;
    for (int y = 0; y < h; ++y) {
        uint32_t* px = position + size_t(y) * size_t(pitch);
        size_t row = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            size_t i = row + size_t(x);
            uint32_t c = px[x], old = ring[i];
            MotionBlurSumR[i] += ((c >> 16) & 255) - ((old >> 16) & 255);
            MotionBlurSumG[i] += ((c >> 8) & 255) - ((old >> 8) & 255);
            MotionBlurSumB[i] += (c & 255) - (old & 255);
            ring[i] = c;
            uint32_t r = ((MotionBlurSumR[i] * weight) >> 16) & 255;
            uint32_t g = ((MotionBlurSumG[i] * weight) >> 16) & 255;
            uint32_t b = ((MotionBlurSumB[i] * weight) >> 16) & 255;
            px[x] = (r << 16) | (g << 8) | b;
        }
    }
    ++MotionBlurCount;
}

// A picture pool that did not open: its pictures are not shown, the run goes on.
void ReportPool(const char* name, int opened) {
    if (opened) return;
    const char* what = ErrorCode == 8 ? "does not open" : ErrorCode == 9 ? "ends inside its header"
                                                                           : "is not a picture pool";
    SceneReport("picture pool \"%s\" %s: its pictures are not shown", name, what);
    ErrorCode = 0;
}

const char* DamageText(const FILE* pool) {
    return PoolDamaged(pool) ? " is damaged (cut, lengthened or changed)" : "";
}

void ReportPictures(const char* name, const FILE* pool, Picture* const* pictures, int count) {
    int missing = 0, first = -1;
    for (int i = 0; i < count && i < MaxPoolPictures; ++i)
        if (!pictures[i] && missing++ == 0) first = i;
    const char* damage = DamageText(pool);
    if (missing)
        SceneReport("picture pool \"%s\"%s: %d of its %d pictures do not load (the first is %d): they are not shown",
                    name, damage, missing, count, first);
    else if (*damage)
        SceneReport("picture pool \"%s\"%s: its %d pictures load", name, damage, count);
    ErrorCode = 0;
}

// The texture pool's pictures are loaded only where the scene shows them: those are counted.
void ReportTextures(const char* name) {
    if (!TexturePool) return;   // said as a pool that does not open
    const int count = TextureCount < MaxTextures ? TextureCount : MaxTextures;
    int used = 0, missing = 0, first = -1;
    for (int k = 0; k < count; ++k) {
        if (!TexUsed[k]) continue;
        ++used;
        if (!TexPicture[k] && missing++ == 0) first = k;
    }
    const char* damage = DamageText(TexturePool);
    if (missing)
        SceneReport("picture pool \"%s\"%s: %d of the %d pictures the scene uses do not load (the first is %d): "
                    "they are not shown",
                    name, damage, missing, used, first);
    else if (*damage && used)
        SceneReport("picture pool \"%s\"%s: the %d pictures the scene uses load", name, damage, used);
    else if (*damage)
        SceneReport("picture pool \"%s\"%s: the scene uses none of its pictures", name, damage);
    ErrorCode = 0;
}

}  // namespace

int LetterboxHeight(int height) {
    static const int table[][2] = {{240, 180}, {384, 288}, {480, 360}, {600, 448}, {768, 576}, {1024, 768}, {1200, 900}};
    for (const auto& t : table)
        if (t[0] == height) return t[1];
    return height;
}

void PrepareSceneObjects() {
    // Area samples are laid out per frame only while area lights are allowed; without them every
    // light is a point light, whatever samples an earlier run of this process left.
    std::memset(AreaSampleCount, 0, sizeof AreaSampleCount);
    std::memset(AreaShadowSampleCount, 0, sizeof AreaShadowSampleCount);
    if (EngineSettings.showvolsphere)
        for (int i = 0; i < ObjCount; ++i)
            if (ObjType[i] == OBJ_SPHERE) ObjEnabled[i] = 1;
    LoadSceneSideFiles();
    for (int i = 0; i < ObjCount; ++i) {
        ObjMoved[i] = 1;
        SetupTextureAxes(i);
    }
    CalcTextureAdd();
    for (int i = 0; i < ObjCount; ++i) {
        ObjSeeThrough[i] = ObjMatGen[i] & 1;
        ObjSeeThroughShadow[i] = (ObjMatGen[i] >> 1) & 1;
    }
    for (int l = 0; l < LightCount; ++l) {
        LightColR[l] *= float(LightCount);
        LightColG[l] *= float(LightCount);
        LightColB[l] *= float(LightCount);
    }
}

void ShowSceneLoadReport() {
    int count = 0;
    std::string reports = TakeCollectedReports(&count);
    if (count == 0) return;
    if (!reports.empty() && reports.back() == '\n') reports.pop_back();
    std::string text = SceneLoadedWhole ? std::string("Loading scene \"") + EngineSettings.scene + "\":\n"
                                        : std::string("Scene \"") + EngineSettings.scene + "\" loaded only in part:\n";
    text += reports;
    if (!SceneLoadedWhole) text += "\nIts side files are left as they are.";
    host::MessageBox(InfoBoxWindow, text.c_str(), "INFO", host::MB_OK | host::MB_ICONEXCLAMATION);
}

void ResetRunState() {
    RunFrame = 0;
    RunFrameTotal = 0;
    RunActive = 0;
    MouseLookOff = 1;
    ShotIndex = 0;
    MinFrameTime = 999999;
    MaxFrameTime = 0;
    FramesRendered = 0;
    std::memset(Timeline, 0, sizeof Timeline);
    AllVGATime = 0;
    FrameMs = FrameHundredths = 0;
    RunMs = RealFrame = 0;
    FrameStatsCount = 1;
    HeldKeyFrames = 1;
    MotionBlurCount = 0;
    std::memset(&MouseStateRec, 0, sizeof MouseStateRec);
    std::memset(&KeyStateRec, 0, sizeof KeyStateRec);
    ResetStageTimes();
    // What the frames of an earlier run leave in the renderer, as a fresh process has it: the
    // random sequences, the camera's zoom and shake, the last frame's lists (the first frame
    // would clear "left" casters of another scene), the texture origins, which only moved
    // objects recompute, and the first pass's frame parity. (The area samples go with the
    // scene's preparation.)
    RuntimeSrand(1);
    RandomSeed = 0;
    CameraShakeCount = 0;
    LastZoom = -1.0f;
    GlobalObjCount = 0;
    AnyLightCasterCount = 0;
    std::memset(ObjTexOrgU, 0, sizeof ObjTexOrgU);
    std::memset(ObjTexOrgV, 0, sizeof ObjTexOrgV);
    FrameParity = 1;
}

int WarmUp() {
    // Busy floating-point work before the first timed frame; only its block structure and
    // the 5000 ms stop rule matter. The sink keeps the work from being optimised away.
    volatile int sink = 0;
    int blocks = 0;
    int64_t start = ReadTimer();
    uint32_t sum = 0;   // wraps over the seconds of work, as unsigned arithmetic may
    for (;;) {
        for (int i = 0; i < 700; ++i) {
            float root = std::sqrt(float(i));
            for (int j = 0; j < 700; ++j) {
                float e = std::exp(float(sum & 1023) * float(j) * 1e-6f);
                sum += uint32_t(ToInt(root) + ToInt(e));
            }
        }
        sink = int(sum & 0x7FFFFFFF);
        ++blocks;
        int64_t elapsedMs = (ReadTimer() - start) * 1000 / TimerDivisor;
        if (elapsedMs >= 5000) break;
    }
    (void)sink;
    return blocks;
}

RunStatus MainLoop(host::WindowId window) {
    EngineSettingsRec& s = EngineSettings;
    NormalWin& nw = *LibNormalWin;
    MouseKeyboard& input = *LibInput;

    // ---- set-up ----
    // A benchmark's result is the log it writes: from its start on no earlier log is left to
    // be taken for it, whether it ends with Esc, over an empty scene or at its last frame.
    // A bspmode run renders no frame and so has no result: it keeps the last log, as demo
    // and editor runs do.
    const bool benchmark = !s.loop && !s.editor && !s.bspmode;
    if (benchmark && !StartBenchmarkRun()) return kRunFailed;
    std::string effectsNote;
    ReadEffectScript(&effectsNote);
    ExpandEffectScript();
    LightShadeThreshold = 0.0f;
    FarDist2 = s.bspmode ? 50000.0f * 50000.0f : float(s.distancefalloff) * float(s.distancefalloff);
    const int sizefactor = s.sizefactor;
    const int filtering = s.filtering;
    int framestep = s.framestep;
    // A frame speed of 0 would leave a real-time run standing still for ever; the settings
    // reader takes it at 1 already.
    const float framespeed = s.framespeed >= 1.0f ? s.framespeed : 1.0f;

    int rw, rh;
    ScreenSizeFor(s.scrmode, &rw, &rh);
    DisplayWidth = rw > 320 ? rw : 320;
    DisplayHeight = rh > 240 ? rh : 240;
    if (s.screenhalf) rh = LetterboxHeight(rh);
    RenderWidth = rw;
    RenderHeight = rh;

    if (s.window == 0) {
        // A code left by the font load at start-up is not this call's failure.
        ErrorCode = 0;
        if (nw.SetDirectDrawMode(DisplayWidth, DisplayHeight, 32, 0, 2) != host::DD_OK) nw.ErrorExit();
    }
    ScreenDesc sd;
    nw.GetScreen(&sd);
    // Without a display there is nothing to draw on: the run ends before it loads anything.
    if (!sd.address || !host::WindowExists(window)) return kRunFailed;

    input.HideMouse();
    input.HideSysCursor();
    // What fails to load from here on is said once, in one box before the first frame.
    CollectSceneReports();
    if (!effectsNote.empty()) SceneReport("%s", effectsNote.c_str());
    if (!LoadEngineFont()) SceneReport("font \"data\\chars.tff\" does not load: the built-in font is used");
    AllocBuffers(rw, rh, DisplayWidth, DisplayHeight);
    BuildMathTables();
    ReportPool("data\\gfx.dat", OpenGfxPool());
    for (int i = 0; i < GfxCount && i < MaxPoolPictures; ++i) GfxPictures[i] = LoadPoolPicture(GfxPool, i);
    ReportPictures("data\\gfx.dat", GfxPool, GfxPictures, GfxCount);
    ReportPool("data\\menu.dat", OpenMenuPool());
    for (int i = 0; i < MenuCount && i < MaxPoolPictures; ++i) MenuPictures[i] = LoadPoolPicture(MenuPool, i);
    ReportPictures("data\\menu.dat", MenuPool, MenuPictures, MenuCount);
    LoadingScreenHook = DrawLoadingScreen;
    LoadScene(0.0f);
    PrepareSceneObjects();
    ReportPool(s.data, OpenRayPool());
    SetupTextures(s.editor, LoadRayPicture);
    ReportTextures(s.data);
    SetupProcedurals();
    ShowSceneLoadReport();
    SetupViewPyramid(float(s.zoomfaktor) * 0.01f);
    if (s.editor) StartEditorCamera(window, s.startframe);

    RunFrame = 0;
    RunFrameTotal = 0;
    FrameStatsCount = 1;
    RunActive = 1;
    RunMs = 0;
    // A benchmark over no object has no result: its box comes at once, not after a run in black.
    const bool nothing = benchmark && ObjCount <= 0;
    RunStatus status = kRunDone;
    if (nothing) {
        FinishBenchmarkRun();
        status = kRunFailed;
        RunActive = 0;
    } else {
        WarmUp();
    }

    int key = 0;
    if (!s.bspmode && !nothing) {
        // Until its end test a benchmark has no result: a loop left before it was the user's.
        if (benchmark) status = kRunStopped;
        const int64_t runStart = ReadTimer();
        ReadTimer();   // the previous-frame mark
        const int lengthframe = s.lengthframe;
        bool shotsFailed = false;
        while (key != 27) {
            // 1-3: messages, keys and mouse.
            input.HideMouse();
            input.HideSysCursor();
            PumpMessages(window);
            input.ReadKeyState(&KeyStateRec);
            input.ReadMouseState(&MouseStateRec);
            key = KeyStateRec.key;
            // A window closed by the user ends the run as Esc does.
            if (!host::WindowExists(window)) key = 27;
            // 4-5: a black drawing page.
            if (RunActive) nw.ClearScreen(0);
            nw.GetScreen(&sd);
            uint32_t* page = reinterpret_cast<uint32_t*>(sd.address);
            int pitch = sd.bytesPerLine >> 2;
            if (!page) {
                status = kRunFailed;   // the display is gone
                break;
            }
            // 6-7: mouse-look and the camera.
            if (MouseLookOff == 0) {
                int cx = DisplayWidth / 2, cy = DisplayHeight / 2;
                EyePitch += float((cy - MouseStateRec.y) / 3);
                EyeHeading += float((cx - MouseStateRec.x) / 3);
                input.SetMousePos(window, cx, cy);
                float sp = float(s.mousespeed) * 128.0f;
                float vx = ViewWorld[0][0] - ViewWorld[1][0] - ViewWorld[4][0];
                float vy = ViewWorld[0][1] - ViewWorld[1][1] - ViewWorld[4][1];
                float vz = ViewWorld[0][2] - ViewWorld[1][2] - ViewWorld[4][2];
                if (MouseStateRec.right) { EyeX += sp * vx; EyeY -= sp * vy; EyeZ += sp * vz; }
                if (MouseStateRec.left) { EyeX -= sp * vx; EyeY += sp * vy; EyeZ -= sp * vz; }
            }
            SetCameraPos(EyeX, EyeY, EyeZ, EyePitch, EyeHeading, EyeBank);
            // 8-9: keys.
            if (!s.editor) {
                if (key == 32) MouseLookOff = MouseLookOff ? 0 : 1;
            } else {
                const int before = RunFrame;
                EditorKeys(key, HeldKeyFrames, &RunFrame, &framestep);
                RunFrameTotal += RunFrame - before;
            }
            HeldKeyFrames = key != 0 ? HeldKeyFrames + 1 : 1;

            // 10: the frame pipeline, timed as a whole.
            const int animFrame = s.startframe + (lengthframe > 0 ? Wrap(RunFrame, lengthframe) : RunFrame);
            int64_t t0 = ReadTimer();
            RenderFrame(rw >> sizefactor, rh >> sizefactor, sizefactor, animFrame, MouseLookOff, key, RealFrame);
            int64_t t1 = ReadTimer();
            FrameMs = int((t1 - t0) * 1000 / TimerDivisor);
            FrameHundredths = int(((t1 - t0) * 100000 / TimerDivisor) % 100);

            // 11-15: effect layers, brightness, pixel doubling, motion blur. Each layer covers the
            // picture where the frame pipeline drew it, at every sizefactor (the same place as
            // the render passes); once doubled, the picture fills the full render size.
            int fw = rw >> sizefactor, fh = rh >> sizefactor;
            uint32_t* position = FramePosition(page, pitch, fw, fh);
            if (s.demoeffects) {
                ApplyPicLayer(page, pitch, position, fw, fh, RunFrame, PicLayer2);
                for (int layer : {EffLayer3, EffLayer2, EffLayer1})
                    ApplyEffLayer(position, page, pitch, rw, rh, DisplayHeight, fw, fh, RunFrame, layer);
            }
            if (s.addbrightness != 0) EffBrighten(page, pitch, 0, 0, DisplayWidth, DisplayHeight, s.addbrightness);
            if (filtering && sizefactor == 1 && HalfSizeBuffer) {
                for (int y = 0; y < fh; ++y)
                    std::memcpy(HalfSizeBuffer + size_t(y) * size_t(fw), position + size_t(y) * size_t(pitch),
                                size_t(fw) * 4);
                DoublePixels(FramePosition(page, pitch, rw, rh), HalfSizeBuffer, fw, fh);
                fw = rw;
                fh = rh;
                position = FramePosition(page, pitch, fw, fh);
            }
            if (s.motionblur > 0) MotionBlur(position, pitch, fw, fh, s.motionblur);
            if (s.demoeffects) ApplyPicLayer(page, pitch, position, fw, fh, RunFrame, PicLayer1);

            // 16: frame statistics. Only the frames of the timeline enter the run's totals.
            if (uint32_t(FrameMs) < MinFrameTime) MinFrameTime = uint32_t(FrameMs);
            if (uint32_t(FrameMs) > MaxFrameTime) MaxFrameTime = uint32_t(FrameMs);
            bool counted = FramesRendered < uint32_t(MaxTimeline);
            if (counted) {
                ++FramesRendered;
                Timeline[FramesRendered - 1] = uint32_t(FrameMs * 100 + FrameHundredths);
            }

            // 17: frame stepping.
            RunMs = float(double(ReadTimer() - runStart) * 1000.0 / double(TimerDivisor));
            int64_t next;
            if (framestep != 0) {
                next = int64_t(RunFrame) + framestep;
                RunFrameTotal += framestep;
            } else if (!s.editor) {
                double t = double(RunMs) / (1000.0 / double(framespeed));
                next = ToInt(t);
                RunFrameTotal = next;
                float rf = float(t);
                while (rf >= 10000.0f) rf -= 10000.0f;
                RealFrame = rf;
            } else {
                next = RunFrame;
            }
            RunFrame = Wrap(next, MaxFrames);
            // A demo stays within its frames however far a step goes (real time skips
            // frames, a step may exceed the length): one subtraction would not always do.
            if (s.loop && lengthframe > 0) {
                RunFrame = Wrap(RunFrame, lengthframe);
                RunFrameTotal = RunFrame;
            }

            // 18: overlay, screenshot, presentation.
            nw.GetScreen(&sd);
            page = reinterpret_cast<uint32_t*>(sd.address);
            pitch = sd.bytesPerLine >> 2;
            DrawFrameStats(page, pitch, rw, DisplayHeight, FrameStatsCount, int64_t(AllStageTime), FrameMs,
                           FrameHundredths);
            if (s.animationsave && !shotsFailed) {
                std::string failure;
                if (!SaveScreenshot(ShotIndex, DisplayWidth, DisplayHeight, &failure)) {
                    // Said once; the run goes on, its result does not depend on the pictures.
                    shotsFailed = true;
                    const std::string text = "Screenshot not saved:\n" + failure +
                                             "\nThe run goes on without saving screenshots.";
                    host::MessageBox(InfoBoxWindow, text.c_str(), "ERROR", host::MB_OK | host::MB_ICONHAND);
                }
                ++ShotIndex;
            }
            if (RunActive) {
                int64_t p0 = ReadTimer();
                PresentFrame(0);
                int64_t p1 = ReadTimer();
                if (counted) AllVGATime += uint32_t((p1 - p0) * 1000 / TimerDivisor);
            }
            ++FrameStatsCount;

            // 19: end test. A demo runs until Esc. A benchmark ends when the frame counter
            // reaches lengthframe, however it got there (steps, real time, the editor keys;
            // a step back moves the end away again). A counter wrapped at MaxFrames never
            // shows a longer run's end, so its unwrapped twin is tested too.
            // An editor run ends there too, but its frames time editing, not the machine: it
            // leaves the last benchmark's log as it is.
            bool end = !s.loop && (RunFrame >= lengthframe || RunFrameTotal >= lengthframe);
            if (end) {
                key = 27;
                if (RunActive) {
                    if (benchmark) status = FinishBenchmarkRun() ? kRunDone : kRunFailed;
                    RunActive = 0;
                }
            }
        }
    }

    // ---- clean-up ----
    KeyStateRec.key = 0;
    // A scene that loaded only in part numbers its objects differently from its side files:
    // they stay as they are. A whole one gives its values back (unchanged ones byte for byte).
    // A scene without objects has no values to give back.
    if (SceneLoadedWhole && ObjCount > 0) SaveSceneSideFiles();
    FreeProcedurals();
    FreeTextures();
    // The pictures and pools go with the run too: the memory manager and the file layer
    // that hold them do not outlive it.
    LoadingScreenHook = nullptr;
    FreePoolPictures();
    ClosePools();
    FreeBuffers();
    return status;
}
