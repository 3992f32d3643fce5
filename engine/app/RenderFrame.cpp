#include "app/RenderFrame.h"

#include <cmath>
#include <cstring>

#include "app/Editor.h"
#include "app/Effects.h"
#include "app/MeshRotation.h"
#include "app/PicturePools.h"
#include "app/PostProcessing.h"
#include "app/PostVolumetric.h"
#include "app/RunState.h"
#include "platform/LibObjects.h"
#include "render/Procedural.h"
#include "render/RayCalclight.h"
#include "render/RayIntersect.h"
#include "render/RayVolumCalc.h"
#include "render/raybool.h"
#include "render/rayglowdepth.h"
#include "render/raykernels.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "render/rayrender.h"
#include "scene/EngineSettings.h"
#include "scene/raymath.h"

float StageTime[MainStageCount];
int64_t SubStageTime[SubStageCount];
double AllStageTime = 0;

const char* const MainStageNames[MainStageCount] = {
    "ClearBuffer", "RenderingPass1", "RenderingPass2", "", "PreselectObjects", "ObjectGlow", "Volumetric",
    "LightSmoothing", "PaintVolumetric", "PreselectVisibility", "PreselectMirrorObjects", "PreselectLights",
    "DepthOfField", "VolumetricMirror", "AntiAliasing"};

const char* const SubStageNames[SubStageCount] = {
    "InitVariables", "SetupLineValues", "SetupRayBox", "InitShaGridLineTable", "ProceduralSpacesCalc",
    "SetupGlobalObjTables", "CalcTextureAdd", "SetAreaLightData", "SetAreaRadioLightData", "SetupNormBoxes",
    "SetupBspViewPyramidPositions", "GenActTexture", "GenxyzDummy", "SortShadowsTables", "GenObjectVisibility",
    "BspSetupTable", "BspRemoveUnseen", "BspSearchHidden", "BspUpdateLRTopTable", "PreselectMirrorInitTables",
    "CheckCalcMirr", "SetupPlaneCutBoxes", "FlushMirrBspTable", "SetupObjMirrorTable", "MirrorSelectTables",
    "LightSelectInit", "LightSelectShadows", "InitObjOkTable", "LightShadowInitTables", "SetupShadowAllTable",
    "SetupShadowObjObjTable", "SetupExcludeTable", "RaySetupxyzNull", "RayRenderPass1", "RayInitObjectGlow",
    "RayCalcObjectGlow", "VolSetupSteamTables", "VolSetupLightParams", "VolSetupObjParams", "VolSetupObjDist",
    "VolCalcMirrorLights", "VolSetupObjParams2", "VolSetupVerticalInit", "VolCalcLights"};

namespace {

// Sub-stage ticks of the frame under way; they join the run totals only when the frame
// enters the timeline, so the totals and the frame count describe the same frames.
int64_t g_frameSub[SubStageCount];
// The render width the column table was last filled for.
int g_columnScaleWidth = 0;

}  // namespace

void RotateViewTables(float a, float b, float c) {
    const float k = 0.017453292f;
    float ca = std::cos(a * k), sa = std::sin(a * k);
    float cb = std::cos(b * k), sb = std::sin(b * k);
    float cc = std::cos(c * k), sc = std::sin(c * k);
    for (int e = 0; e < ViewPyramidEntries; ++e) {
        float x = ViewPyramid[e][0], y = ViewPyramid[e][1], z = ViewPyramid[e][2];
        float x1 = x, y1 = -(y * ca + z * sa), z1 = z * ca - y * sa;
        float x2 = x1 * cb - z1 * sb, y2 = -y1, z2 = z1 * cb + x1 * sb;
        ViewWorld[e][0] = x2 * cc + y2 * sc;
        ViewWorld[e][1] = y2 * cc - x2 * sc;
        ViewWorld[e][2] = z2;
    }
    for (int i = 0; i < 4; ++i) {
        int e = 6 + 2 * i;
        float nx = ViewWorld[e][0] - ViewWorld[e - 1][0];
        float ny = ViewWorld[e][1] - ViewWorld[e - 1][1];
        float nz = ViewWorld[e][2] - ViewWorld[e - 1][2];
        ViewPlaneNormal[i][0] = nx;
        ViewPlaneNormal[i][1] = ny;
        ViewPlaneNormal[i][2] = nz;
        ViewPlaneNormalSq[i] = nx * nx + ny * ny + nz * nz;
    }
    // The eye rays start at the pyramid's apex, one unit from the eye on the view axis; the world
    // tables keep y in the opposite sense of the ray frame. Every test that bounds what eye rays
    // can meet measures from this point, so that its planes pass through where the rays begin.
    RayOrigin[0] = EyeX + ViewWorld[0][0];
    RayOrigin[1] = EyeY - ViewWorld[0][1];
    RayOrigin[2] = EyeZ + ViewWorld[0][2];
}

namespace {

void SetGrid(int step) {
    GridStepX = GridStepY = HalfStepX = HalfStepY = step;
    if (step > 1) {
        HalfStepX = HalfStepY = step / 2;
        int shift = step == 16 ? 4 : step == 8 ? 3 : step == 4 ? 2 : 0;
        if (shift) {
            GridShiftX = GridShiftY = shift;
            HalfShiftX = HalfShiftY = shift - 1;
        }
    }
}

}  // namespace

void ResetStageTimes() {
    std::memset(StageTime, 0, sizeof StageTime);
    std::memset(SubStageTime, 0, sizeof SubStageTime);
    AllStageTime = 0;
    AAStamp = 0;
}

uint32_t* FramePosition(uint32_t* page, int pitch, int w, int h) {
    if (!page || !EngineSettings.screenhalf) return page;
    return page + size_t((DisplayHeight - h) / 2) * size_t(pitch) + size_t((DisplayWidth - w) / 2);
}

void RenderFrame(int w, int h, int sizefactor, int animFrame, int mouseLookOff, int key, float realFrame) {
    const EngineSettingsRec& s = EngineSettings;
    const int tableFrame = animFrame >= 0 ? animFrame % MaxFrames : 0;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    int64_t mainTicks[MainStageCount];
    std::memset(g_frameSub, 0, sizeof g_frameSub);
    int64_t m0 = 0, t0;
    // One reading closes a stage and opens the next: the stages then add up to the frame
    // but for the set-up before the first, and a log's total can be held to its frames.
#define LF_MAIN_BEGIN() ((void)0)
#define LF_MAIN_END(i) do { const int64_t now = ReadTimer(); mainTicks[i] = now - m0; m0 = now; } while (0)
#define LF_SUB(k, work) do { t0 = ReadTimer(); work; g_frameSub[k] += ReadTimer() - t0; } while (0)

    // ---- frame set-up (not timed) ----
    SetFpuRounding();
    AnimTime = float(animFrame) * 0.01f;
    FarDist2 = FogMaxDist[tableFrame] * FogMaxDist[tableFrame];
    ViewRange = std::sqrt(FarDist2);
    InvFarDist2 = 1.0f / FarDist2;
    FarDist2Scale = 65536.0f / FarDist2;
    InvViewRange = 1.0f / ViewRange;
    FogBase = 1.0f / float(LightCount + 1);
    FogPerDist2 = FogBase / FarDist2;
    InvRenderWidth = 1.0f / float(w);
    InvRenderHeight = 1.0f / float(h);
    // As the scene loader reads it: no positive node count means one node.
    InvVolNodes = 1.0f / float(s.volnodes > 0 ? s.volnodes : 1);
    MovePrimitives(animFrame, mouseLookOff, 0.0f, realFrame);
    RotateViewTables(EyePitch, EyeHeading, EyeBank);
    {
        double fraction = double(int64_t(double(realFrame) * 1000.0) % 1000) * 0.001;
        AnimatePolygonObjects(float(animFrame + fraction));
    }
    const float* wv = ViewWorld[0];
    const float(*c)[3] = ViewWorld;

    // ---- ClearBuffer [0] ----
    m0 = ReadTimer();
    LF_SUB(0, {
        ShadeScale = 1.0f - float(s.ambient) * 0.01f;
        ShadeOffset = float(double(s.ambient) * double(LightCount) * 655.3344140625001);
        PiConst = 3.14159265f;
        InvPi = 1.0f / PiConst;
        HalfPi = PiConst * 0.5f;
        QuarterPi = PiConst * 0.25f;
        TwoOverPiSq = (2.0f / PiConst) * (2.0f / PiConst);
        InvPiSq = InvPi * InvPi;
        HalfInvPi = 0.5f / PiConst;
        ScreenDesc sd;
        LibNormalWin->GetScreen(&sd);
        FramePage = reinterpret_cast<uint32_t*>(sd.address);
        FramePitch = sd.bytesPerLine >> 2;
        SetGrid(s.gridsize);
        // SetupRayBox reads the column table that the frame writes later: on the first frame of a
        // run (or after a change of the render width) fill it first, else the ray box holds only
        // the left rays and mirrors lose what the right part of the view shows in them.
        if (g_columnScaleWidth != w) {
            const float inv = 1.0f / float(w);
            for (int k = 0; k < w + GridEdgePad && k < ColumnScaleSize; ++k) ColumnScale[k] = float(k) * inv;
            g_columnScaleWidth = w;
        }
        XSplit = w / 2;
    });
    LF_SUB(1, SetupLineValues(1.0f / float(w), 1.0f / float(h), wv[0], wv[1], wv[2], c[1][0], c[2][0], c[3][0],
                              c[4][0], c[1][1], c[2][1], c[3][1], c[4][1], c[1][2], c[2][2], c[3][2], c[4][2], w, h));
    LF_SUB(2, SetupRayBox(w, h, s.gridsize != 0 ? float(w) / float(s.gridsize) : float(w)));
    LF_SUB(3, InitShaGridLineTable(h + GridStepY, ObjCount, GridStepY * 4000, ShaGridLineTable));
    LF_SUB(4, ProceduralSpacesCalc(0, AnimTime));
    LF_SUB(5, SetupGlobalObjTables(0));
    LF_SUB(6, CalcTextureAdd());
    LF_SUB(7, if (s.arealightmaxnodes > 0) SetAreaLightData());
    LF_SUB(8, if (s.radiosity != 0) SetAreaRadioLightData(AcosTableCentre));
    LF_MAIN_END(0);

    // ---- PreselectObjects [4] ----
    LF_MAIN_BEGIN();
    LF_SUB(9, SetupNormBoxes());
    LF_SUB(10, SetupBspViewPyramidPositions());
    LF_SUB(11, GenActTexture(animFrame));
    LF_SUB(12, GenxyzDummy(animFrame, wv[0], wv[1], wv[2]));
    LF_SUB(13, SortShadowsTables());
    LF_SUB(14, GenObjectVisibility(wv[0], wv[1], wv[2], c[1][0], c[2][0], c[3][0], c[4][0], c[1][1], c[2][1], c[3][1],
                                   c[4][1], c[1][2], c[2][2], c[3][2], c[4][2], w, h, AcosTableCentre,
                                   &VisibleObjCount, &UpperHalfObjCount));
    LF_MAIN_END(4);

    // ---- PreselectVisibility [9] ----
    LF_MAIN_BEGIN();
    if (s.checkvisibles >= 1) {
        LF_SUB(15, BspSetupTable());
        LF_SUB(16, BspRemoveUnseen());
        // Without an occluder in view nothing is hidden: the lists keep their order and the
        // band masks their values, and the two searches add no time.
        if (BspOccluderCount > 0) {
            LF_SUB(17, BspSearchHidden());
            LF_SUB(18, BspUpdateLRTopTable());
        }
    }
    LF_MAIN_END(9);

    // ---- PreselectMirrorObjects [10] ----
    LF_MAIN_BEGIN();
    LF_SUB(19, {
        std::memset(MirrorCounters, 0, sizeof MirrorCounters);
        std::memset(ObjOkTable, 0, size_t(ObjCount));
    });
    // Without reflection the stage does not run, and the wall list the light preselection
    // reads is empty, as in a run that never had reflection: not the walls of the last frame
    // that had it (a demo effect switches reflection off mid-run).
    LF_SUB(20, {
        if (s.reflection != 0) MirrorsVisible = CheckCalcMirr(VisibleObjCount);
        else {
            MirrorsVisible = 0;
            MirrorPlaneCount = 0;
        }
    });
    if (MirrorsVisible != 0) {
        LF_SUB(21, SetupPlaneCutBoxes(VisibleObjCount, VisibleObjList, w, h, GridStepX, GridStepY));
        LF_SUB(22, FlushMirrBspTable());
        LF_SUB(23, SetupObjMirrorTable());
        LF_SUB(24, MirrorSelectTables(VisibleObjCount));
    }
    LF_MAIN_END(10);

    // ---- PreselectLights [11] ----
    LF_MAIN_BEGIN();
    LF_SUB(25, LightSelectInit());
    LF_SUB(26, LightSelectShadows(0.0f, MirrorsVisible, w, h, wv[0], wv[1], wv[2], AcosTableCentre));
    LF_SUB(27, {
        std::memset(ObjOkTable, 1, size_t(ObjCount));
        const float inv = 1.0f / float(w);
        // The grid's columns past the last pixel as well.
        for (int k = 0; k < w + GridEdgePad && k < ColumnScaleSize; ++k) ColumnScale[k] = float(k) * inv;
    });
    LF_SUB(28, LightShadowInitTables());
    LF_SUB(29, if (MirrorsVisible != 0) SetupShadowAllTable(ActiveLightCount, w, h);
               else SetupShadowQuadTable(ActiveLightCount, w, h));
    LF_SUB(30, SetupShadowObjObjTable(MirrorsVisible));
    LF_MAIN_END(11);

    FramePos = FramePosition(FramePage, FramePitch, w, h);

    // ---- RenderingPass1 [1] ----
    LF_MAIN_BEGIN();
    LF_SUB(31, SetupExcludeTable());
    LF_SUB(32, {
        SetupColumnBandSlots();
        RaySetupxyzNull(RayOrigin[0], RayOrigin[1], RayOrigin[2]);
    });
    LF_SUB(33, RayRenderPass1(w, h, h, XSplit));
    LF_MAIN_END(1);

    // ---- RenderingPass2 [2] ----
    LF_MAIN_BEGIN();
    const bool pass2 = s.gridsize > 1 && s.gridonly == 0;
    // A new stamp every frame, with a second pass or not: a mark of an earlier frame never
    // passes for one of this frame.
    AAStamp = NextAAStamp(AAStamp);
    EffectsReadRecords = s.demoeffects != 0 && EffectLayersReadRecords(RunFrame);
    if (pass2) {
        RenderingPass2(w, h, GridStepX, GridStepY, FramePitch, FramePos, 1.0f / float(w));
    } else {
        // Without a second pass the frame shows the first pass's samples, not nothing.
        DrawGridSamples(w, h, GridStepX, FramePitch, FramePos);
    }
    LF_MAIN_END(2);

    // ---- AntiAliasing [14] ---- (on the edges the second pass found; without it there are none)
    LF_MAIN_BEGIN();
    if (pass2 && s.alias == 7) {
        AntiAliasFillGrid(FramePos, FramePitch, 0, 0, w, h, RayRecordGrid, s.gridsize, s.gridsize, w, h);
        AntiAliasEdges(FramePos, FramePitch, 0, 0, w, h, RayRecordGrid, s.gridsize, s.gridsize, w, h, 0);
    } else if (pass2 && s.alias == 6) {
        AntiAliasObjectEdges(FramePos, FramePitch, 0, 0, w, h, RayRecordGrid, s.gridsize, s.gridsize, w, h, 0);
    }
    LF_MAIN_END(14);

    // ---- DepthOfField [12] ----
    LF_MAIN_BEGIN();
    SetGrid(4);
    GridShiftX = GridShiftY = 2;
    HalfShiftX = HalfShiftY = 1;
    if (s.depthoffield > 0) {
        float focus2 = FogMinDist[tableFrame] * FogMinDist[tableFrame];
        for (int i = 0; i < s.depthoffield; ++i) {
            DepthOfFieldPrepare(w, h, FramePos, FramePitch);
            DepthOfFieldBlur(w, h, GridStepX, GridStepY, FramePos, FramePitch, focus2, FarDist2 * 0.001f,
                             FarDist2 * 0.999f);
        }
    }
    LF_MAIN_END(12);

    // ---- ObjectGlow [5] ----
    LF_MAIN_BEGIN();
    VolLineDrawn = 0;
    VolKernelDrew = 0;
    GlowInView = 0;
    if (s.volumetric != 0) {
        LF_SUB(34, RayInitObjectGlow(w, h, GridStepX, GridStepY));
        LF_SUB(35, RayCalcObjectGlow(w, h, GridStepX, GridStepY));
    }
    LF_MAIN_END(5);

    // ---- VolumetricMirror [13] ----
    const bool volumetric = s.volumetric != 0 && s.gridsize == 4;
    LF_MAIN_BEGIN();
    if (volumetric) {
        LF_SUB(36, VolSetupSteamTables(0.0f));
        LF_SUB(37, VolSetupLightParams(InvVolNodes));
        LF_SUB(38, VolSetupObjParams());
        if (s.volumirror != 0 && MirrorsVisible != 0) {
            LF_SUB(39, VolSetupObjDist());
            LF_SUB(40, VolCalcMirrorLights(w, h));
        }
    }
    LF_MAIN_END(13);

    // ---- Volumetric [6] ----
    LF_MAIN_BEGIN();
    if (volumetric) {
        LF_SUB(41, VolSetupObjParams2());
        LF_SUB(42, VolSetupVerticalInit());
        LF_SUB(43, VolCalcLights(w, h, FramePitch, FramePos));
    }
    LF_MAIN_END(6);

    // ---- LightSmoothing [7] and PaintVolumetric [8] ----
    const bool paint = s.volumetric != 0 && VolLineDrawn != 0;
    LF_MAIN_BEGIN();
    if (paint) LightSmoothing(w, h, GridStepX, GridStepY, LightGrid, LineRowOffset, LightLineFlags);
    LF_MAIN_END(7);
    LF_MAIN_BEGIN();
    if (paint)
        PaintVolumetric(w, h, GridStepX, GridStepY, GridShiftX, GridShiftY, FramePage, FramePitch, LightGrid, FramePos,
                        LineRowOffset, LightLineFlags);
    LF_MAIN_END(8);

    // ---- the unnamed closing bracket [3] ----
    LF_MAIN_BEGIN();
    LF_MAIN_END(3);
#undef LF_MAIN_BEGIN
#undef LF_MAIN_END
#undef LF_SUB

    // ---- stage accounting (not timed) ----
    const bool inTimeline = FramesRendered < uint32_t(MaxTimeline);
    double frameTotal = 0;
    for (int i = 0; i < MainStageCount; ++i) {
        int64_t ms = mainTicks[i] * 1000 / TimerDivisor;
        int64_t hundredths = (mainTicks[i] * 100000 / TimerDivisor) % 100;
        const float stage = float(ms) * 10.0f + float(hundredths) * 0.1f;
        if (inTimeline) StageTime[i] += stage;
        frameTotal += double(stage);
    }
    if (inTimeline)
        for (int k = 0; k < SubStageCount; ++k) SubStageTime[k] += g_frameSub[k];
    AllStageTime += frameTotal;

    // ---- overlays (not timed) ----
    if (FramePage) {
        static const int widths[] = {320, 512, 640, 800, 1024, 1280};
        int logo = 14;
        for (int i = 0; i < 6; ++i)
            if (w == widths[i]) logo = 14 + i;
        DrawPicture(FramePage, FramePitch, logo);
        if (s.editor) EditorOverlay(key, w, h, sizefactor);
    }
    RestoreFpuControl();
}
